#include "platform/vcl/cells.h"

#include "platform/vcl/cellformat.h"

#include "core/servertext.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vcl {

void raiseListIndex(int index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

// ---- TColorsArray -------------------------------------------------------------------------------

void TColorsArray::SetCount(int count)
{
    count = qMax(0, count);
    if (count < FItems.size())
        FItems.resize(count);
    while (FItems.size() < count)
        FItems.append(clNotSet);
}

TColor TColorsArray::Item(int index) const
{
    return index >= 0 && index < FItems.size() ? FItems.at(index) : clNotSet;
}

void TColorsArray::SetItem(int index, TColor color)
{
    if (index < 0)
        raiseListIndex(index);
    if (index >= FItems.size())
        SetCount(index + 1);
    FItems[index] = color;
}

// ---- TIntegerStack ------------------------------------------------------------------------------

void TIntegerStack::Push(int value)
{
    FItems.removeAll(value);
    FItems.removeAll(-value);
    FItems.prepend(value);
}

// ---- TCells -------------------------------------------------------------------------------------

TCells::TCells(int blankRows)
{
    for (int i = 0; i < blankRows; ++i)
        FRows.push_back(std::make_unique<TCellRow>());
}

TCellRow &TCells::rowRef(int index)
{
    if (index < 0 || index >= RowCount())
        raiseListIndex(index);
    return *FRows[size_t(index)];
}

const TCellRow &TCells::Row(int index) const
{
    if (index < 0 || index >= RowCount())
        raiseListIndex(index);
    return *FRows[size_t(index)];
}

void TCells::AddRow(const QString &key, const QByteArray &data)
{
    FRows.push_back(std::make_unique<TCellRow>(data, key));
}

void TCells::InsertRow(int index, const QByteArray &data, const QString &key)
{
    if (index < 0 || index > RowCount())
        raiseListIndex(index);
    FRows.insert(FRows.begin() + index, std::make_unique<TCellRow>(data, key));
}

void TCells::InsertBlankRow(int index)
{
    InsertRow(index, QByteArray(), QString());
}

void TCells::DeleteRow(int index)
{
    rowRef(index);
    FRows.erase(FRows.begin() + index);
}

void TCells::AddOrReplace(const QString &key, const QByteArray &data)
{
    if (FRows.empty()) {
        AddRow(key, data);
        return;
    }
    for (const auto &row : FRows) {
        if (row->Key == key) {
            row->SetData(data);
            return;
        }
    }
}

QByteArray TCells::RowData(int index) const
{
    return Row(index).Data();
}

void TCells::SetRowData(int index, const QByteArray &data)
{
    rowRef(index).SetData(data);
}

QString TCells::Cell(int col, int row) const
{
    if (row < 0 || row >= RowCount())
        return QString();
    const TCellRow &r = *FRows[size_t(row)];
    return col == 0 ? r.Key : fromServer(r.GetPiece(col));
}

void TCells::SetCell(int col, int row, const QString &text)
{
    TCellRow &r = rowRef(row);
    if (col == 0)
        r.Key = text;
    else
        r.SetPieceText(col, toServer(text));
}

void TCells::SetRowColors(int row, TColor font, TColor back)
{
    TCellRow &r = rowRef(row);
    r.FontColor = font;
    r.BackColor = back;
}

void TCells::SetCellColors(int row, int col, TColor font, TColor back)
{
    TCellRow &r = rowRef(row);
    r.CellFontColors.SetItem(col, font);
    r.CellBackColors.SetItem(col, back);
}

TColor TCells::CellFontColor(int row, int col) const
{
    return row >= 0 && row < RowCount() ? FRows[size_t(row)]->CellFontColors.Item(col) : clNotSet;
}

TColor TCells::CellBackColor(int row, int col) const
{
    return row >= 0 && row < RowCount() ? FRows[size_t(row)]->CellBackColors.Item(col) : clNotSet;
}

int TCells::IndexOf(const TCellRow *row) const
{
    for (size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i].get() == row)
            return int(i);
    }
    return -1;
}

// ---- Sorting ------------------------------------------------------------------------------------

void TCells::PushSortColumn(int col, bool descending)
{
    const int entry = col + 1;
    if (FKeys.Contains(entry))
        FKeys.Push(-entry);
    else if (FKeys.Contains(-entry))
        FKeys.Push(entry);
    else
        FKeys.Push(descending ? -entry : entry);
}

namespace cells_p {
namespace {

QCollator collatorFor(const QLocale &locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

TColumnType typeOfKey(int key, const QList<TColumnType> &types)
{
    const int col = qAbs(key) - 1;
    if (col < 0 || col >= types.size())
        raiseListIndex(col);
    return types.at(col);
}

template <typename T>
int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::pair<qint64, qint64> horologOf(const QString &text)
{
    std::pair<qint64, qint64> value;
    cellHorolog(text, &value.first, &value.second);
    return value;
}

int compareCells(TColumnType type, const QString &a, const QString &b, const QLocale &locale,
                 const QCollator &collator)
{
    switch (type) {
    case ctInteger:
        return compareValues(cellInteger(a), cellInteger(b));
    case ctDouble:
    case ctCurrency:
        return compareValues(cellNumber(a, locale), cellNumber(b, locale));
    case ctDate:
        return compareValues(horologOf(a), horologOf(b));
    case ctString:
        break;
    }
    const int c = collator.compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// One key's values for every row, worked out once before the sort compares them.
struct KeyColumn {
    TColumnType type = ctString;
    bool descending = false;
    std::vector<qint64> integers;
    std::vector<long double> numbers;
    std::vector<std::pair<qint64, qint64>> dates;
    std::vector<QCollatorSortKey> strings;

    int compare(size_t a, size_t b) const
    {
        int c = 0;
        switch (type) {
        case ctInteger: c = compareValues(integers[a], integers[b]); break;
        case ctDouble:
        case ctCurrency: c = compareValues(numbers[a], numbers[b]); break;
        case ctDate: c = compareValues(dates[a], dates[b]); break;
        case ctString: {
            const int s = strings[a].compare(strings[b]);
            c = s < 0 ? -1 : (s > 0 ? 1 : 0);
            break;
        }
        }
        return descending ? -c : c;
    }
};

} // namespace
} // namespace cells_p

int TCells::CompareRows(const TCellRow &a, const TCellRow &b, const TIntegerStack &keys,
                        const QList<TColumnType> &types, const QLocale &locale)
{
    const QCollator collator = cells_p::collatorFor(locale);
    for (int key : keys.Items()) {
        const TColumnType type = cells_p::typeOfKey(key, types);
        const int element = qAbs(key);
        int c = cells_p::compareCells(type, fromServer(a.GetPiece(element)), fromServer(b.GetPiece(element)), locale,
                                      collator);
        if (key < 0)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

void TCells::Sort(const QList<TColumnType> &types, const QLocale &locale)
{
    const size_t n = FRows.size();
    if (n < 2 || FKeys.Count() == 0)
        return;
    // Every key's values are read and converted once per row; the comparisons then only compare.
    const QCollator collator = cells_p::collatorFor(locale);
    std::vector<cells_p::KeyColumn> columns;
    for (int key : FKeys.Items()) {
        cells_p::KeyColumn column;
        column.type = cells_p::typeOfKey(key, types);
        column.descending = key < 0;
        const int element = qAbs(key);
        for (const auto &row : FRows) {
            const QString text = fromServer(row->GetPiece(element));
            switch (column.type) {
            case ctInteger: column.integers.push_back(cellInteger(text)); break;
            case ctDouble:
            case ctCurrency: column.numbers.push_back(cellNumber(text, locale)); break;
            case ctDate: column.dates.push_back(cells_p::horologOf(text)); break;
            case ctString: column.strings.push_back(collator.sortKey(text)); break;
            }
        }
        columns.push_back(std::move(column));
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&columns](size_t a, size_t b) {
        for (const cells_p::KeyColumn &column : columns) {
            const int c = column.compare(a, b);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    std::vector<std::unique_ptr<TCellRow>> sorted;
    sorted.reserve(n);
    for (size_t i : order)
        sorted.push_back(std::move(FRows[i]));
    FRows = std::move(sorted);
}

} // namespace vcl
