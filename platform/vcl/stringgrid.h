#pragma once
// TStringGrid: a draw grid that keeps a text and an integer object per cell, draws the texts
// itself (before OnDrawCell) and edits them in place. Cell data follows moved rows and columns and
// is dropped with rows and columns the grid loses.

#include "platform/vcl/drawgrid.h"

#include <QList>
#include <QString>

namespace vcl {

class TStringGrid : public TDrawGrid {
    Q_OBJECT

public:
    explicit TStringGrid(QWidget *parent = nullptr);

    // A cell outside the grid raises std::out_of_range ("Grid index out of range").
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &value);
    qint64 Objects(int col, int row) const;
    void SetObjects(int col, int row, qint64 value);

protected:
    void DrawCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state) override;
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString &value) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void RowMoved(int fromIndex, int toIndex) override;
    void SizeChanged(int oldColCount, int oldRowCount) override;

private:
    struct Cell {
        QString text;
        qint64 object = 0;
    };
    void check(int col, int row) const;
    Cell &cell(int col, int row);
    const Cell *findCell(int col, int row) const;

    // Row by row; a row holds cells up to the last one written.
    QList<QList<Cell>> FData;
};

} // namespace vcl
