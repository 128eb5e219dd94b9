#pragma once
// The button grid's row store. Every row is one $LIST value of cell texts (element n is the text
// of column n - 1) with the key of the record the row shows (the object key) and its colours:
// a row font and background colour and, per cell, a font and background colour, each of which
// may be "not set" (clNotSet) and then defers to the next layer (row, column, grid).
//
// Rows are counted from 0 here ("store rows"); the grid maps its own row numbers onto them.
// An index that names no row raises std::out_of_range with "List index out of bounds (%d)".
//
// Sorting is by several columns at once. The key stack holds one entry per column, the most
// recently chosen on top; an entry is the column number plus one, negative for a descending
// order, so every column (column 0 too) can sort either way. Rows that compare equal under every
// key keep their order.

#include "platform/vcl/gridtypes.h"

#include "core/cachelist.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

namespace vcl {

// Colours by column, growing on demand; an index never written reads as not set.
class TColorsArray {
public:
    int Count() const { return int(FItems.size()); }
    // Larger fills the new places with not set.
    void SetCount(int count);
    TColor Item(int index) const;
    // Writing beyond the end grows the list first.
    void SetItem(int index, TColor color);

private:
    QList<TColor> FItems;
};

// Integers with the top at index 0; pushing a value first removes it (and its negation), so each
// magnitude is in the stack once.
class TIntegerStack {
public:
    int Count() const { return int(FItems.size()); }
    int Item(int index) const { return FItems.at(index); }
    bool Contains(int value) const { return FItems.contains(value); }
    void Push(int value);
    void Clear() { FItems.clear(); }
    const QList<int> &Items() const { return FItems; }

private:
    QList<int> FItems;
};

// One row: its cells as a $LIST, its object key and its colours.
class TCellRow : public TCacheList {
public:
    TCellRow() = default;
    TCellRow(const QByteArray &data, const QString &key) : TCacheList(data), Key(key) {}

    QString Key;
    TColor FontColor = clNotSet;
    TColor BackColor = clNotSet;
    TColorsArray CellFontColors;
    TColorsArray CellBackColors;
};

class TCells {
public:
    // A store with `blankRows` rows without cells.
    explicit TCells(int blankRows = 0);

    int RowCount() const { return int(FRows.size()); }
    const TCellRow &Row(int index) const;

    void AddRow(const QString &key, const QByteArray &data);
    // At index (0 .. RowCount); beyond that raises.
    void InsertRow(int index, const QByteArray &data, const QString &key);
    void InsertBlankRow(int index);
    void DeleteRow(int index);
    // With no rows, adds the row; otherwise gives the data to the first row with that key (no row
    // is added when none has it).
    void AddOrReplace(const QString &key, const QByteArray &data);

    QByteArray RowData(int index) const;
    void SetRowData(int index, const QByteArray &data);
    // Column 0 is the object key, column n >= 1 element n. Reading a row beyond the end gives the
    // empty text; writing one raises.
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);

    // Row colours, and cell colours by column (0-based).
    void SetRowColors(int row, TColor font, TColor back);
    void SetCellColors(int row, int col, TColor font, TColor back);
    TColor CellFontColor(int row, int col) const;
    TColor CellBackColor(int row, int col) const;

    // The index of the row object (after a sort moved it); -1 when it is not in the store.
    int IndexOf(const TCellRow *row) const;

    // ---- Sorting ------------------------------------------------------------------------------
    TIntegerStack &Keys() { return FKeys; }
    const TIntegerStack &Keys() const { return FKeys; }
    // Makes column `col` the primary key: a column already on the stack turns its direction; a new
    // one starts ascending, or descending when `descending`.
    void PushSortColumn(int col, bool descending = false);
    // Sorts by the key stack; `types` gives each column's type. A key whose column is not in
    // `types` raises (nothing is moved then).
    void Sort(const QList<TColumnType> &types, const QLocale &locale);
    // The order of two rows under the keys: < 0, 0 or > 0.
    static int CompareRows(const TCellRow &a, const TCellRow &b, const TIntegerStack &keys,
                           const QList<TColumnType> &types, const QLocale &locale);

private:
    TCellRow &rowRef(int index);

    std::vector<std::unique_ptr<TCellRow>> FRows;
    TIntegerStack FKeys;
};

// "List index out of bounds (%d)".
[[noreturn]] void raiseListIndex(int index);

} // namespace vcl
