#pragma once
// TButtonGrid: the grid server applications show lists of records in. It adds to the draw grid
// typed columns (TGridColumns), a row store (TCells: one $LIST of cell texts per row with the key
// of the record it shows), colours on four layers (cell, row, column, grid), a header row with the
// column captions, sorting by several columns (a click on a header button sorts by its column,
// another click turns the order), searches, and an update mode for loading many rows.
//
// Three numberings of rows:
//   store row  0-based index in the row store;
//   grid row   the row on screen; with ShowHeader row 0 is the header and grid row r shows store
//              row r - 1, without it grid row r shows store row r. Every operation that takes a
//              grid row maps it the same way (HeaderRows());
//   RowCount   the data rows shown, header excluded, at least 1 (an empty grid shows one blank
//              placeholder row).
//
// The grid is empty (IsEmpty) while its store holds no row: after creation, ClearGrid, or when
// the last row was deleted. The first row added then takes the placeholder's place.
//
// Between BeginUpdate and EndUpdate nothing repaints and RowCount stays as it is; EndUpdate sets
// it once from the store. The two do not nest.

#include "platform/vcl/cells.h"
#include "platform/vcl/drawgrid.h"
#include "platform/vcl/gridcolumns.h"
#include "platform/vcl/vcllayout.h"

#include <QLocale>

#include <functional>
#include <memory>

namespace vcl {

class TButtonGrid : public TDrawGrid {
    Q_OBJECT

public:
    explicit TButtonGrid(QWidget *parent = nullptr);
    ~TButtonGrid() override;

    // ---- Shape --------------------------------------------------------------------------------
    // Data rows shown (the header not counted). Writing 0 or less is ignored.
    int RowCount() const;
    void SetRowCount(int value);
    // The number of columns drawn; kept equal to the number of columns by every column change.
    int ColCount() const { return FColCount; }
    void SetColCount(int value);
    bool ShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool value);
    // 1 with a header row, 0 without: grid row = store row + HeaderRows().
    int HeaderRows() const { return FShowHeader ? 1 : 0; }
    TGridColumns *Columns() const { return FColumns; }
    // The published alignment of a streamed design: it reads the grid's alignment, and writing
    // it leaves the grid unaligned (a design places the grid by its bounds).
    Align PublishedAlign() const;
    void SetPublishedAlign(Align value);
    // Copies the other collection's columns and lays them out.
    void SetColumns(const TGridColumns &columns);
    // Joins a row's texts for IndexOfString.
    QChar Delimiter = QLatin1Char('~');
    // The locale cells are shown and compared in (the system's when the grid is made).
    const QLocale &FormatLocale() const { return FFormatLocale; }
    void SetFormatLocale(const QLocale &locale);
    TCells &Cells() { return *FCells; }
    const TCells &Cells() const { return *FCells; }

    // ---- Columns ------------------------------------------------------------------------------
    // One order for the arguments everywhere, the one server code sends: caption, width,
    // alignment, column type, state.
    TGridColumn *AddColumn(const QString &caption, int width, TAlignment alignment, TColumnType type,
                           TColumnState state);
    QList<TColumnType> ColumnTypes() const;

    // ---- Rows ---------------------------------------------------------------------------------
    void AddObject(const QByteArray &rowData, const QString &object);
    // At store row `index`.
    void InsertObject(int index, const QByteArray &rowData, const QString &object);
    // The grid row `row`.
    void DeleteRow(int row);
    void ClearGrid();
    void AppendBlankRow();
    void InsertBlankRow(int row);
    bool IsEmpty() const { return FCells->RowCount() == 0; }

    void BeginUpdate() { FUpdating = true; }
    void EndUpdate();
    bool IsUpdating() const { return FUpdating; }

    // Column 0 is the object key, column n the text of column n - 1 ("element n"); rows are grid
    // rows. Reading outside the store gives the empty text (the header row reads as the first
    // data row); writing a row outside it raises.
    QString GetCells(int col, int row) const;
    void SetCells(int col, int row, const QString &value);
    // The $LIST of a grid row's cells; raises for a row outside the store.
    QByteArray GetRow(int row) const;
    void SetRow(int row, const QByteArray &rowData);
    // The current row (a grid row), as in every grid.
    using TDrawGrid::SetRow;

    // ---- Searches -----------------------------------------------------------------------------
    // The store row of the first row with that object key; -1 when none has it.
    int FindRow(const QString &object) const;
    // Makes the first data row whose cell `col` (as GetCells) begins with `text` (letter case
    // ignored) the current row; nothing happens when none does.
    void LocateRow(int col, const QString &text);
    // The first grid row after `fromRow` whose object key is the integer `number`; -1 when none
    // (keys that are no integer never match). -1 also for an empty grid.
    int IndexOfObject(qint64 number, int fromRow) const;
    // The first grid row after `fromRow` whose object key and every column's text, joined by
    // Delimiter, equal `text`; -1 when none.
    int IndexOfString(const QString &text, int fromRow) const;

    // ---- Sorting ------------------------------------------------------------------------------
    // Sorts by column `col` (its type decides how), earlier keys breaking ties; choosing the same
    // column again turns its order. -1 does nothing; -n (n >= 2) starts column n descending. The
    // row that was current stays current.
    void SortByColumn(int col);
    int SortedColumn() const { return FSortedColumn; }

    // ---- Colours ------------------------------------------------------------------------------
    // By grid row; reading a row beyond the store gives not set, a row before it raises.
    void GetRowColors(int row, TColor *font, TColor *back) const;
    void SetRowColors(int row, TColor font, TColor back);
    void GetColColors(int col, TColor *font, TColor *back) const;
    void SetColColors(int col, TColor font, TColor back);
    void GetCellColors(int row, int col, TColor *font, TColor *back) const;
    void SetCellColors(int row, int col, TColor font, TColor back);
    // The colours a data cell is drawn in: cell, row, column, then the grid's own; a selected
    // cell is always highlighted text on highlight.
    QColor CellTextColor(int col, int row, TGridDrawState state) const;
    QColor CellBackgroundColor(int col, int row, TGridDrawState state) const;

    // ---- Drawing and export -------------------------------------------------------------------
    // The grid's own drawing of a cell: the header caption, or the typed text in its colours.
    void DrawTypedCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state);
    // Writes a text into a cell as the grid's typed drawing does (filling the cell first).
    static void DrawCellText(QPainter &painter, const QRect &rect, TAlignment alignment, const QString &text);
    // The grid as text: a line of captions, then a line per data row, cells followed by a tab,
    // lines ending in CR LF; numbers without group separators.
    QString ClipboardText() const;

    // Raised after ClearGrid, with the grid.
    std::function<void(TButtonGrid *sender)> OnClearGrid;

protected:
    void ColWidthsChanged() override;
    void FixedCellClick(int col, int row) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void columnsUpdated(TGridColumn *item);
    void syncWidthsFromGrid();
    void repaintUnlessUpdating();
    // Store row of a grid row: the same rule for every operation.
    int storeRow(int gridRow) const { return gridRow - HeaderRows(); }
    void growRowCount();

    TGridColumns *FColumns;
    std::unique_ptr<TCells> FCells;
    int FColCount = 0;
    bool FShowHeader = false;
    bool FUpdating = false;
    int FSortedColumn = -1;
    int FLayingOut = 0;
    QLocale FFormatLocale;
};

} // namespace vcl
