#pragma once
// TDBGrid: a read-only grid over an engine data set. The data set is a sequential cursor whose
// rows live on the server or in a client list, so the grid keeps no rows of its own: it holds one
// window of rows that just fills its client height (display texts and bookmarks only), read by
// moving the data set itself, and turns every scroll key and scroll-bar action into a move of the
// data set. A data set of any length therefore costs one window.
//
// The window. FillWindow reads forward from the current record (at most one window), tops the
// window up backwards when the end came first, and returns to the record that was current, with
// the data source's notifications held back so that no other control sees the walk. When the
// current record is already cached below the top row the window stays and only the current row
// moves; a current record at the top or outside the window refills it.
//
// The vertical scroll bar is an indicator of the cursor's place, not of the row count: range 0 to
// 4, position 0 at the first record, 4 past the last, 2 elsewhere. Its line and page actions move
// the data set by a record or a window; the thumb at 0 goes to the first record, at 1 or 3 a window
// back or forward.
//
// Columns are "FieldName=Caption" lines; a column naming no field shows empty cells. Numeric
// fields are drawn right-aligned, every other column centred.

#include "runtime/data/fdataset/fdataset.h"

#include "platform/vcl/drawgrid.h"

#include <QPointer>
#include <QScrollBar>
#include <QStringList>

#include <memory>
#include <vector>

enum class TDBCellAlign { Left, Right, Center };

// Where a cell's text starts: one pixel in from the side it leans on, centred by rounding both
// halves; a text wider than its cell starts two pixels in, whatever the alignment.
int DBGridTextX(int cellLeft, int cellWidth, int textWidth, TDBCellAlign align);

class TDBGrid : public vcl::TDrawGrid {
    Q_OBJECT
public:
    struct TRowData {
        QStringList texts; // one display text per column
        QString bookmark;
    };

    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TFDataSource *DataSource() const { return FDataSource.data(); }
    void SetDataSource(TFDataSource *source);
    TFDataSet *DataSet() const;

    const QStringList &Columns() const { return FColumns; }
    // The column count follows: the larger of 1 and the number of lines.
    void SetColumns(const QStringList &lines);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    // Rows per window: the client height divided by the default row height.
    int RowsPerWindow() const;
    const std::vector<TRowData> &Cache() const { return FCache; }
    // The 0-based index of the cached row with that bookmark (record numbers compared); -1 when
    // none is cached.
    int RowOfBookmark(const QString &bookmark) const;
    void FillWindow();
    void SyncRow();
    void UpdateScrollBar();
    QScrollBar *IndicatorBar() const { return FBar; }
    // The text of a data cell (empty beyond the cache) and its alignment.
    QString CellText(int col, int row) const;
    TDBCellAlign CellAlign(int col) const;

protected:
    void DrawCell(QPainter &painter, int col, int row, const QRect &rect, vcl::TGridDrawState state) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void linkEvent(int code, qintptr info);
    void resetRowCount();
    TRowData cacheRow(TFDataSet &ds) const;
    bool usable() const;
    void scrollAction(int action);
    // Runs a move the grid starts itself: busy meanwhile, so its notifications do not resync.
    template <typename F>
    void busyMove(F &&move);

    QPointer<TFDataSource> FDataSource;
    std::unique_ptr<TFDataLink> FLink;
    QStringList FColumns;
    std::vector<TRowData> FCache;
    bool FBusy = false;
    bool FReadOnly = false;
    QScrollBar *FBar = nullptr;
};
