#include "platform/vcl/stringgrid.h"

#include <QPainter>

#include <stdexcept>

namespace vcl {

TStringGrid::TStringGrid(QWidget *parent) : TDrawGrid(parent) {}

void TStringGrid::check(int col, int row) const
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        throw std::out_of_range("Grid index out of range");
}

TStringGrid::Cell &TStringGrid::cell(int col, int row)
{
    check(col, row);
    if (FData.size() <= row)
        FData.resize(row + 1);
    QList<Cell> &cells = FData[row];
    if (cells.size() <= col)
        cells.resize(col + 1);
    return cells[col];
}

const TStringGrid::Cell *TStringGrid::findCell(int col, int row) const
{
    if (row >= FData.size() || col >= FData.at(row).size())
        return nullptr;
    return &FData.at(row).at(col);
}

QString TStringGrid::Cells(int col, int row) const
{
    check(col, row);
    const Cell *c = findCell(col, row);
    return c ? c->text : QString();
}

void TStringGrid::SetCells(int col, int row, const QString &value)
{
    cell(col, row).text = value;
    InvalidateCell(col, row);
}

qint64 TStringGrid::Objects(int col, int row) const
{
    check(col, row);
    const Cell *c = findCell(col, row);
    return c ? c->object : 0;
}

void TStringGrid::SetObjects(int col, int row, qint64 value)
{
    cell(col, row).object = value;
}

void TStringGrid::DrawCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state)
{
    if (DefaultDrawing()) {
        FillCell(painter, col, row, rect, state);
        if (const Cell *c = findCell(col, row); c && !c->text.isEmpty()) {
            const QPalette &pal = palette();
            painter.setPen(pal.color((state & gdFixed) ? QPalette::ButtonText
                                     : (state & gdSelected) ? QPalette::HighlightedText
                                                           : QPalette::Text));
            DrawStr(painter, rect, c->text, taLeftJustify);
        }
    }
    if (OnDrawCell)
        OnDrawCell(col, row, rect, state, painter);
}

QString TStringGrid::GetEditText(int col, int row)
{
    QString value = Cells(col, row);
    if (OnGetEditText)
        OnGetEditText(col, row, value);
    return value;
}

void TStringGrid::SetEditText(int col, int row, const QString &value)
{
    SetCells(col, row, value);
    TDrawGrid::SetEditText(col, row, value);
}

void TStringGrid::ColumnMoved(int fromIndex, int toIndex)
{
    for (QList<Cell> &cells : FData) {
        const int needed = qMax(fromIndex, toIndex) + 1;
        if (cells.size() < needed)
            cells.resize(needed);
        cells.move(fromIndex, toIndex);
    }
    TDrawGrid::ColumnMoved(fromIndex, toIndex);
}

void TStringGrid::RowMoved(int fromIndex, int toIndex)
{
    const int needed = qMax(fromIndex, toIndex) + 1;
    if (FData.size() < needed)
        FData.resize(needed);
    FData.move(fromIndex, toIndex);
    TDrawGrid::RowMoved(fromIndex, toIndex);
}

void TStringGrid::SizeChanged(int oldColCount, int oldRowCount)
{
    if (FData.size() > RowCount())
        FData.resize(RowCount());
    if (ColCount() < oldColCount) {
        for (QList<Cell> &cells : FData) {
            if (cells.size() > ColCount())
                cells.resize(ColCount());
        }
    }
    TDrawGrid::SizeChanged(oldColCount, oldRowCount);
}

} // namespace vcl
