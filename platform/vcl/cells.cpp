#include "platform/vcl/cells.h"

#include "platform/vcl/cellformat.h"

#include "core/servertext.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <cmath>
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

// A cell's value as its column type reads it. Numbers stored as number elements are read as
// numbers; everything else as the text the server sent.
long double numberAt(const TCellRow &row, int element, const QLocale &locale)
{
    long double value = 0;
    if (row.GetPieceNumber(element, &value))
        return value;
    return cellNumber(QByteArrayView(row.GetPiece(element)), locale);
}

qint64 integerAt(const TCellRow &row, int element)
{
    // The integer part, as the text before the point gives it; numbers too large for that text
    // form take the text's way.
    long double value = 0;
    if (row.GetPieceNumber(element, &value) && std::fabs(value) < 1e15L)
        return static_cast<qint64>(value);
    return cellInteger(QByteArrayView(row.GetPiece(element)));
}

std::pair<qint64, qint64> horologAt(const TCellRow &row, int element)
{
    std::pair<qint64, qint64> value;
    cellHorolog(QByteArrayView(row.GetPiece(element)), &value.first, &value.second);
    return value;
}

int compareCells(TColumnType type, const TCellRow &a, const TCellRow &b, int element, const QLocale &locale,
                 const QCollator &collator)
{
    switch (type) {
    case ctInteger:
        return compareValues(integerAt(a, element), integerAt(b, element));
    case ctDouble:
    case ctCurrency:
        return compareValues(numberAt(a, element, locale), numberAt(b, element, locale));
    case ctDate:
        return compareValues(horologAt(a, element), horologAt(b, element));
    case ctString:
        break;
    }
    const int c = collator.compare(fromServer(a.GetPiece(element)), fromServer(b.GetPiece(element)));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// One key's values, worked out once per row and only for rows the sort asks about: the keys below
// the top one break ties only, and most rows never need them.
class KeyColumn {
public:
    KeyColumn(const std::vector<std::unique_ptr<TCellRow>> &rows, int key, TColumnType type, const QLocale &locale,
              const QCollator &collator)
        : FRows(rows), FElement(qAbs(key)), FType(type), FDescending(key < 0), FLocale(locale), FCollator(collator),
          FReady(rows.size(), 0)
    {
        switch (type) {
        case ctInteger: FIntegers.resize(rows.size()); break;
        case ctDouble:
        case ctCurrency: FNumbers.resize(rows.size()); break;
        case ctDate: FDates.resize(rows.size()); break;
        case ctString: FStrings.resize(rows.size()); break;
        }
    }

    int compare(size_t a, size_t b)
    {
        ensure(a);
        ensure(b);
        int c = 0;
        switch (FType) {
        case ctInteger: c = compareValues(FIntegers[a], FIntegers[b]); break;
        case ctDouble:
        case ctCurrency: c = compareValues(FNumbers[a], FNumbers[b]); break;
        case ctDate: c = compareValues(FDates[a], FDates[b]); break;
        case ctString: {
            const int s = FStrings[a]->compare(*FStrings[b]);
            c = s < 0 ? -1 : (s > 0 ? 1 : 0);
            break;
        }
        }
        return FDescending ? -c : c;
    }

private:
    void ensure(size_t i)
    {
        if (FReady[i])
            return;
        FReady[i] = 1;
        const TCellRow &row = *FRows[i];
        switch (FType) {
        case ctInteger: FIntegers[i] = integerAt(row, FElement); break;
        case ctDouble:
        case ctCurrency: FNumbers[i] = numberAt(row, FElement, FLocale); break;
        case ctDate: FDates[i] = horologAt(row, FElement); break;
        case ctString: FStrings[i].emplace(FCollator.sortKey(fromServer(row.GetPiece(FElement)))); break;
        }
    }

    const std::vector<std::unique_ptr<TCellRow>> &FRows;
    int FElement;
    TColumnType FType;
    bool FDescending;
    const QLocale &FLocale;
    const QCollator &FCollator;
    std::vector<char> FReady;
    std::vector<qint64> FIntegers;
    std::vector<long double> FNumbers;
    std::vector<std::pair<qint64, qint64>> FDates;
    std::vector<std::optional<QCollatorSortKey>> FStrings;
};

} // namespace
} // namespace cells_p

int TCells::CompareRows(const TCellRow &a, const TCellRow &b, const TIntegerStack &keys,
                        const QList<TColumnType> &types, const QLocale &locale)
{
    const QCollator collator = cells_p::collatorFor(locale);
    for (int key : keys.Items()) {
        const TColumnType type = cells_p::typeOfKey(key, types);
        int c = cells_p::compareCells(type, a, b, qAbs(key), locale, collator);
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
    const QCollator collator = cells_p::collatorFor(locale);
    std::vector<cells_p::KeyColumn> columns;
    columns.reserve(size_t(FKeys.Count()));
    for (int key : FKeys.Items())
        columns.emplace_back(FRows, key, cells_p::typeOfKey(key, types), locale, collator);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&columns](size_t a, size_t b) {
        for (cells_p::KeyColumn &column : columns) {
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
