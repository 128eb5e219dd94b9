// The row store: rows, keys, colour arrays, the key stack, and comparing and sorting rows by
// typed columns.

#include "platform/vcl/cells.h"

#include "core/cachelist.h"

#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace vcl::cellstest {
namespace {

QByteArray row(std::initializer_list<TCacheList::Value> values)
{
    return TCacheList::Build(values);
}

const QLocale english(QLocale::English, QLocale::UnitedStates);

TEST(Cells, RowsKeysAndCellsByStoreRow)
{
    TCells cells;
    EXPECT_EQ(cells.RowCount(), 0);
    cells.AddRow(QStringLiteral("7"), row({"Ada", 36}));
    cells.AddRow(QStringLiteral("9"), row({"Grace", 85}));
    cells.InsertRow(1, row({"Edsger", 72}), QStringLiteral("8"));
    cells.InsertBlankRow(3);
    ASSERT_EQ(cells.RowCount(), 4);
    EXPECT_EQ(cells.Cell(0, 1), QStringLiteral("8"));
    EXPECT_EQ(cells.Cell(1, 1), QStringLiteral("Edsger"));
    EXPECT_EQ(cells.Cell(2, 2), QStringLiteral("85"));
    EXPECT_EQ(cells.Cell(1, 3), QString());
    EXPECT_EQ(cells.Cell(1, 99), QString()) << "a row beyond the end reads empty";

    // Writing keeps the element types the server reads back.
    cells.SetCell(3, 0, QStringLiteral("12"));
    cells.SetCell(0, 0, QStringLiteral("key"));
    EXPECT_EQ(cells.Row(0).Key, QStringLiteral("key"));
    EXPECT_EQ(cells.RowData(0), row({"Ada", 36, 12}));

    cells.DeleteRow(1);
    EXPECT_EQ(cells.Cell(1, 1), QStringLiteral("Grace"));
    cells.SetRowData(2, row({"last"}));
    EXPECT_EQ(cells.Cell(1, 2), QStringLiteral("last"));

    // Rows that do not exist fail, and nothing changes.
    EXPECT_THROW(cells.DeleteRow(3), std::out_of_range);
    EXPECT_THROW(cells.InsertRow(4, QByteArray(), QString()), std::out_of_range);
    EXPECT_THROW(cells.SetCell(1, -1, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(cells.RowData(3), std::out_of_range);
    EXPECT_EQ(cells.RowCount(), 3);
}

TEST(Cells, AddOrReplaceAddsOnlyToAnEmptyStore)
{
    TCells cells;
    cells.AddOrReplace(QStringLiteral("1"), row({"a"}));
    EXPECT_EQ(cells.RowCount(), 1);
    cells.AddOrReplace(QStringLiteral("1"), row({"b"}));
    cells.AddOrReplace(QStringLiteral("2"), row({"c"}));
    EXPECT_EQ(cells.RowCount(), 1);
    EXPECT_EQ(cells.Cell(1, 0), QStringLiteral("b"));
}

TEST(Cells, ColourArraysGrowOnDemandAndReadNotSetBeyond)
{
    TColorsArray colors;
    EXPECT_EQ(colors.Item(5), clNotSet);
    colors.SetItem(3, clRed);
    EXPECT_EQ(colors.Count(), 4);
    EXPECT_EQ(colors.Item(0), clNotSet);
    EXPECT_EQ(colors.Item(3), clRed);
    colors.SetCount(6);
    EXPECT_EQ(colors.Item(5), clNotSet);
    EXPECT_THROW(colors.SetItem(-1, clRed), std::out_of_range);

    TCells cells;
    cells.AddRow(QString(), row({"a", "b"}));
    cells.SetCellColors(0, 1, clRed, clYellow);
    cells.SetRowColors(0, clBlue, clWhite);
    EXPECT_EQ(cells.CellFontColor(0, 1), clRed);
    EXPECT_EQ(cells.CellBackColor(0, 1), clYellow);
    EXPECT_EQ(cells.CellFontColor(0, 0), clNotSet);
    EXPECT_EQ(cells.CellBackColor(7, 1), clNotSet);
    EXPECT_EQ(cells.Row(0).FontColor, clBlue);
    EXPECT_THROW(cells.SetRowColors(1, clRed, clRed), std::out_of_range);
}

TEST(Cells, KeyStackHoldsEachColumnOnceWithItsDirection)
{
    TIntegerStack stack;
    stack.Push(3);
    stack.Push(5);
    stack.Push(-3);
    EXPECT_EQ(stack.Items(), (QList<int>{-3, 5}));

    TCells cells;
    // Choosing a column again turns its order; column 0 too.
    cells.PushSortColumn(0);
    EXPECT_EQ(cells.Keys().Items(), QList<int>{1});
    cells.PushSortColumn(0);
    EXPECT_EQ(cells.Keys().Items(), QList<int>{-1});
    cells.PushSortColumn(2);
    cells.PushSortColumn(0);
    EXPECT_EQ(cells.Keys().Items(), (QList<int>{1, 3}));
    // A column asked for descending starts so, and turns from there.
    cells.PushSortColumn(4, true);
    EXPECT_EQ(cells.Keys().Item(0), -5);
    cells.PushSortColumn(4, true);
    EXPECT_EQ(cells.Keys().Item(0), 5);
}

TEST(Cells, CompareRowsByEachColumnType)
{
    const struct {
        TColumnType type;
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        {ctString, "apple", "Banana", -1},
        {ctString, "ABC", "abc", 0},
        {ctInteger, "9", "10", -1},
        {ctInteger, "10.9", "10.1", 0}, // only the part before the point counts
        {ctInteger, "abc", "0", 0},
        {ctInteger, "-3", "2", -1},
        {ctDouble, "9.5", "10", -1},
        {ctDouble, "2.25", "2.3", -1},
        {ctDouble, "x", "0", 0},
        {ctCurrency, "100.01", "100.001", 1},
        {ctDate, "60000", "59999", 1},
        {ctDate, "60000,7200", "60000,3600", 1},
        {ctDate, "60000", "60000,0", 0},
        {ctDate, "60000,1", "60001", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.a << " vs " << c.b);
        TIntegerStack ascending;
        ascending.Push(1);
        const TCellRow a(row({c.a}), QString());
        const TCellRow b(row({c.b}), QString());
        const QList<TColumnType> types{c.type};
        const int result = TCells::CompareRows(a, b, ascending, types, english);
        EXPECT_EQ((result > 0) - (result < 0), c.expected);
        TIntegerStack descending;
        descending.Push(-1);
        const int reversed = TCells::CompareRows(a, b, descending, types, english);
        EXPECT_EQ((reversed > 0) - (reversed < 0), -c.expected);
    }
    // A key whose column is gone fails.
    TIntegerStack keys;
    keys.Push(4);
    const TCellRow r(row({"a"}), QString());
    EXPECT_THROW(TCells::CompareRows(r, r, keys, {ctString}, english), std::out_of_range);
}

// Sorting works on values worked out once per row; it must order exactly as CompareRows does, keep
// rows that compare equal in their order, and honour every key in the stack.
TEST(Cells, SortAgreesWithCompareRowsAndIsStable)
{
    const QList<TColumnType> types{ctString, ctInteger, ctDouble, ctDate, ctCurrency};
    QRandomGenerator random(20240611);
    const char *names[] = {"alpha", "Beta", "gamma", "ALPHA", "delta"};
    TCells cells;
    for (int i = 0; i < 400; ++i) {
        const QByteArray date = QByteArray::number(60000 + random.bounded(4)) + ',' + QByteArray::number(random.bounded(3) * 60);
        cells.AddRow(QString::number(i), row({names[random.bounded(5)], int(random.bounded(5)), random.bounded(4) / 2.0,
                                             date, QByteArray::number(random.bounded(3)) + QByteArrayLiteral(".5")}));
    }
    // Keys: date descending, then name, then integer descending (top first).
    cells.PushSortColumn(1, true);
    cells.PushSortColumn(0);
    cells.PushSortColumn(3, true);
    ASSERT_EQ(cells.Keys().Items(), (QList<int>{-4, 1, -2}));

    std::vector<const TCellRow *> expected;
    for (int i = 0; i < cells.RowCount(); ++i)
        expected.push_back(&cells.Row(i));
    const TIntegerStack keys = cells.Keys();
    std::stable_sort(expected.begin(), expected.end(), [&](const TCellRow *a, const TCellRow *b) {
        return TCells::CompareRows(*a, *b, keys, types, english) < 0;
    });
    cells.Sort(types, english);
    for (int i = 0; i < cells.RowCount(); ++i)
        ASSERT_EQ(&cells.Row(i), expected[size_t(i)]) << "row " << i;
    // Equal rows keep the order they were added in (their keys rise).
    for (int i = 1; i < cells.RowCount(); ++i) {
        if (TCells::CompareRows(cells.Row(i - 1), cells.Row(i), keys, types, english) == 0) {
            EXPECT_LT(cells.Row(i - 1).Key.toInt(), cells.Row(i).Key.toInt());
        }
    }
}

TEST(Cells, ColumnZeroSortsBothWays)
{
    TCells cells;
    for (const char *name : {"b", "c", "a"})
        cells.AddRow(QString(), row({name}));
    cells.PushSortColumn(0);
    cells.Sort({ctString}, english);
    EXPECT_EQ(cells.Cell(1, 0), QStringLiteral("a"));
    cells.PushSortColumn(0);
    cells.Sort({ctString}, english);
    EXPECT_EQ(cells.Cell(1, 0), QStringLiteral("c"));
    EXPECT_EQ(cells.Cell(1, 2), QStringLiteral("a"));
}

} // namespace
} // namespace vcl::cellstest
