// The button grid: its numbering with and without a header, the empty state, searches, sorting,
// colours by layer, the column layout, its text for the clipboard and its row keys.

#include "platform/vcl/buttongrid.h"

#include "gridtesting.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vcl::buttongridtest {
namespace {

using gridtesting::row;

const QLocale english(QLocale::English, QLocale::UnitedStates);

class ButtonGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.SetFormatLocale(english);
        grid.resize(420, 300);
        grid.show();
    }
    void addColumns()
    {
        grid.AddColumn(QStringLiteral("Name"), 80, taLeftJustify, ctString, csWrite);
        grid.AddColumn(QStringLiteral("Qty"), 50, taRightJustify, ctInteger, csRead);
        grid.AddColumn(QStringLiteral("Price"), 70, taRightJustify, ctDouble, csRead);
        grid.AddColumn(QStringLiteral("When"), 90, taCenter, ctDate, csRead);
        grid.AddColumn(QStringLiteral("Cost"), 60, taRightJustify, ctCurrency, csRead);
    }
    void addRows()
    {
        grid.AddObject(row({"pear", 3, 1.5, "60000,3600", "10"}), QStringLiteral("10"));
        grid.AddObject(row({"Apple", 12, 1234567.25, "60000", "2.5"}), QStringLiteral("20"));
        grid.AddObject(row({"fig", 3, 0.25, "59999", "7"}), QStringLiteral("30"));
    }
    QStringList names()
    {
        QStringList out;
        for (int s = 0; s < grid.Cells().RowCount(); ++s)
            out << grid.Cells().Cell(1, s);
        return out;
    }

    TButtonGrid grid;
};

TEST_F(ButtonGridTest, ANewGridShowsAHeaderAndOneBlankPlaceholderRow)
{
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.TDrawGrid::RowCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_TRUE(grid.ShowHeader());
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.SortedColumn(), -1);
    EXPECT_EQ(grid.Delimiter, QLatin1Char('~'));

    // Without a header the placeholder is the only grid row; with it again the header comes back.
    grid.SetShowHeader(false);
    EXPECT_EQ(grid.TDrawGrid::RowCount(), 1);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.RowCount(), 1);
    grid.SetShowHeader(true);
    EXPECT_EQ(grid.TDrawGrid::RowCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.RowCount(), 1);
    grid.SetRowCount(0);
    EXPECT_EQ(grid.RowCount(), 1) << "0 rows is refused";

    // A streamed design's Align leaves the grid unaligned.
    setAlign(&grid, Align::Client);
    EXPECT_EQ(grid.PublishedAlign(), Align::Client);
    grid.SetPublishedAlign(Align::Top);
    EXPECT_EQ(grid.PublishedAlign(), Align::None);
}

TEST_F(ButtonGridTest, EmptyStateFollowsTheRowsTheStoreHolds)
{
    addColumns();
    int cleared = 0;
    grid.OnClearGrid = [&](TButtonGrid *sender) {
        EXPECT_EQ(sender, &grid);
        ++cleared;
    };
    // The first row takes the placeholder's place; the second is a row more.
    grid.AddObject(row({"a"}), QStringLiteral("1"));
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.GetCells(1, 1), QStringLiteral("a"));
    grid.AddObject(row({"b"}), QStringLiteral("2"));
    EXPECT_EQ(grid.RowCount(), 2);
    // Deleting the last row leaves the placeholder and the empty state.
    grid.DeleteRow(1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_FALSE(grid.IsEmpty());
    grid.DeleteRow(1);
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_THROW(grid.DeleteRow(1), std::out_of_range) << "the placeholder is no row";

    grid.InsertObject(0, row({"c"}), QStringLiteral("3"));
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_EQ(grid.RowCount(), 1);
    grid.InsertBlankRow(1);
    EXPECT_EQ(grid.RowCount(), 2);
    grid.ClearGrid();
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(cleared, 1);
    grid.AppendBlankRow();
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_EQ(grid.RowCount(), 1);
    grid.AppendBlankRow();
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Row(), 2) << "the appended row becomes current";
}

TEST_F(ButtonGridTest, RowsAddedWhileUpdatingCountOnceAtTheEnd)
{
    addColumns();
    grid.BeginUpdate();
    for (int i = 0; i < 50; ++i)
        grid.AddObject(row({"x", i}), QString::number(i));
    EXPECT_EQ(grid.RowCount(), 1) << "no row count change per row";
    EXPECT_TRUE(grid.IsUpdating());
    // A delete while updating never mistakes the grid for empty: the rows stay.
    grid.DeleteRow(1);
    grid.AddObject(row({"y", 99}), QStringLiteral("99"));
    grid.EndUpdate();
    EXPECT_FALSE(grid.IsUpdating());
    EXPECT_EQ(grid.RowCount(), 50);
    EXPECT_EQ(grid.GetCells(1, 50), QStringLiteral("y"));
    // Outside an update every added row shows at once.
    grid.AddObject(row({"z", 100}), QStringLiteral("100"));
    EXPECT_EQ(grid.RowCount(), 51);
}

// Every operation that takes a grid row maps it the same way, with the header and without it.
TEST_F(ButtonGridTest, RowOperationsNumberRowsAsGetCellsDoes)
{
    addColumns();
    addRows();
    for (const bool header : {true, false}) {
        SCOPED_TRACE(header ? "with header" : "without header");
        grid.SetShowHeader(header);
        const int h = header ? 1 : 0;
        ASSERT_EQ(grid.HeaderRows(), h);
        ASSERT_EQ(grid.RowCount(), 3);
        EXPECT_EQ(grid.GetCells(0, h), QStringLiteral("10"));
        EXPECT_EQ(grid.GetCells(1, h + 1), QStringLiteral("Apple"));
        EXPECT_EQ(grid.GetRow(h + 2), row({"fig", 3, 0.25, "59999", "7"}));
        EXPECT_THROW(grid.GetRow(h + 3), std::out_of_range);

        grid.SetRowColors(h + 1, clRed, clYellow);
        TColor font = 0;
        TColor back = 0;
        grid.GetRowColors(h + 1, &font, &back);
        EXPECT_EQ(font, clRed);
        EXPECT_EQ(back, clYellow);
        EXPECT_EQ(grid.Cells().Row(1).FontColor, clRed);
        grid.GetRowColors(h + 3, &font, &back);
        EXPECT_EQ(font, clNotSet) << "beyond the last row";
        EXPECT_EQ(back, clNotSet);
        if (header) {
            EXPECT_THROW(grid.GetRowColors(0, &font, &back), std::out_of_range);
        }

        grid.SetCellColors(h + 2, 1, clBlue, clAqua);
        grid.GetCellColors(h + 2, 1, &font, &back);
        EXPECT_EQ(font, clBlue);
        EXPECT_EQ(grid.Cells().CellBackColor(2, 1), clAqua);

        EXPECT_EQ(grid.IndexOfObject(30, -1), h + 2);
        EXPECT_EQ(grid.IndexOfObject(10, -1), h);
        EXPECT_EQ(grid.IndexOfObject(10, h), -1) << "searching starts after fromRow";
        EXPECT_EQ(grid.IndexOfObject(30, h + 2), -1);
        EXPECT_EQ(grid.IndexOfString(QStringLiteral("20~Apple~12~1234567.25~60000~2.5"), -1), h + 1);

        grid.SetRow(h);
        grid.LocateRow(1, QStringLiteral("FI"));
        EXPECT_EQ(grid.Row(), h + 2);
        grid.LocateRow(1, QStringLiteral("zzz"));
        EXPECT_EQ(grid.Row(), h + 2) << "no match leaves the current row";

        grid.SetCells(1, h, QStringLiteral("PEAR"));
        EXPECT_EQ(grid.Cells().Cell(1, 0), QStringLiteral("PEAR"));
        grid.SetCells(1, h, QStringLiteral("pear"));
        EXPECT_THROW(grid.SetCells(1, h + 3, QStringLiteral("new")), std::out_of_range);

        // A blank row inserted at the first data row, and deleted again.
        grid.InsertBlankRow(h);
        EXPECT_EQ(grid.Cells().Cell(1, 0), QString());
        EXPECT_EQ(grid.RowCount(), 4);
        grid.DeleteRow(h);
        EXPECT_EQ(grid.GetCells(1, h), QStringLiteral("pear"));
        EXPECT_EQ(grid.RowCount(), 3);
    }
}

TEST_F(ButtonGridTest, SearchesTellNoMatchFromTheFirstRowAndReadEveryColumn)
{
    addColumns();
    addRows();
    EXPECT_EQ(grid.FindRow(QStringLiteral("10")), 0);
    EXPECT_EQ(grid.FindRow(QStringLiteral("30")), 2);
    EXPECT_EQ(grid.FindRow(QStringLiteral("missing")), -1);

    // The last column takes part in the joined text.
    EXPECT_EQ(grid.IndexOfString(QStringLiteral("30~fig~3~0.25~59999~7"), 0), 3);
    EXPECT_EQ(grid.IndexOfString(QStringLiteral("30~fig~3~0.25~59999"), 0), -1);
    grid.Delimiter = QLatin1Char('|');
    EXPECT_EQ(grid.IndexOfString(QStringLiteral("30|fig|3|0.25|59999|7"), 0), 3);

    // Keys that are no integer are passed over, not a failure.
    grid.SetCells(0, 1, QStringLiteral("ten"));
    EXPECT_EQ(grid.IndexOfObject(30, 0), 3);
    EXPECT_EQ(grid.IndexOfObject(10, 0), -1);
    grid.ClearGrid();
    EXPECT_EQ(grid.IndexOfObject(0, -1), -1) << "an empty grid holds no object";
}

TEST_F(ButtonGridTest, SortingByColumnsTurnsOrdersBreaksTiesAndKeepsTheCurrentRecord)
{
    addColumns();
    addRows();
    grid.AddObject(row({"kiwi", 12, 2, "60000,7200", "1"}), QStringLiteral("40"));
    grid.SetRow(4); // kiwi
    grid.SortByColumn(1); // Qty ascending
    EXPECT_EQ(grid.SortedColumn(), 1);
    EXPECT_EQ(names(), (QStringList{"pear", "fig", "Apple", "kiwi"})) << "equal quantities keep their order";
    EXPECT_EQ(grid.GetCells(0, grid.Row()), QStringLiteral("40")) << "the current record stays current";
    grid.SortByColumn(1); // Qty descending
    EXPECT_EQ(names(), (QStringList{"Apple", "kiwi", "pear", "fig"}));
    grid.SortByColumn(0); // Name ascending, ties by Qty descending (none here)
    EXPECT_EQ(names(), (QStringList{"Apple", "fig", "kiwi", "pear"}));
    grid.SortByColumn(3); // dates: by day, then by seconds
    EXPECT_EQ(names(), (QStringList{"fig", "Apple", "pear", "kiwi"}));
    grid.SortByColumn(0); // column 0 turns too
    EXPECT_EQ(names(), (QStringList{"pear", "kiwi", "fig", "Apple"}));
    EXPECT_EQ(grid.Cells().Keys().Items(), (QList<int>{-1, 4, -2}));
    EXPECT_EQ(grid.GetCells(0, grid.Row()), QStringLiteral("40"));

    // -1 does nothing at all; a negative column asks for descending directly.
    grid.SortByColumn(-1);
    EXPECT_EQ(grid.SortedColumn(), 0);
    grid.SortByColumn(-2);
    EXPECT_EQ(names(), (QStringList{"Apple", "kiwi", "pear", "fig"}));

    // Keys of columns that are gone are dropped, not a failure of every later sort.
    delete grid.Columns()->Items(4);
    EXPECT_NO_THROW(grid.SortByColumn(0));
}

TEST_F(ButtonGridTest, SortingOneRowOnlyRemembersTheColumn)
{
    addColumns();
    grid.AddObject(row({"only"}), QStringLiteral("1"));
    grid.SortByColumn(2);
    EXPECT_EQ(grid.SortedColumn(), 2);
    EXPECT_EQ(grid.Cells().Keys().Count(), 0);
}

TEST_F(ButtonGridTest, ColoursComeFromTheFirstLayerThatIsSet)
{
    addColumns();
    addRows();
    const QPalette pal = grid.palette();
    const auto rgb = [&](TColor c) { return ColorToQColor(c, pal); };
    grid.SetColor(clSilver);
    // Nothing set: the grid's colour and the font's colour.
    EXPECT_EQ(grid.CellBackgroundColor(1, 1, 0), rgb(clSilver));
    EXPECT_EQ(grid.CellTextColor(1, 1, 0), pal.color(QPalette::Text));
    grid.SetColColors(1, clNavy, clWhite);
    EXPECT_EQ(grid.CellBackgroundColor(1, 1, 0), rgb(clWhite));
    EXPECT_EQ(grid.CellTextColor(1, 1, 0), rgb(clNavy));
    grid.SetRowColors(1, clGreen, clYellow);
    EXPECT_EQ(grid.CellBackgroundColor(1, 1, 0), rgb(clYellow));
    EXPECT_EQ(grid.CellTextColor(1, 1, 0), rgb(clGreen));
    EXPECT_EQ(grid.CellBackgroundColor(0, 2, 0), rgb(clSilver)) << "another row keeps the grid's colour";
    grid.SetCellColors(1, 1, clRed, clAqua);
    EXPECT_EQ(grid.CellBackgroundColor(1, 1, 0), rgb(clAqua));
    EXPECT_EQ(grid.CellTextColor(1, 1, 0), rgb(clRed));
    EXPECT_EQ(grid.CellBackgroundColor(2, 1, 0), rgb(clYellow)) << "the next cell of the row";
    // A selected cell is highlight on highlight whatever is set.
    EXPECT_EQ(grid.CellBackgroundColor(1, 1, gdSelected), pal.color(QPalette::Highlight));
    EXPECT_EQ(grid.CellTextColor(1, 1, gdSelected), pal.color(QPalette::HighlightedText));
    TColor font = 0;
    TColor back = 0;
    grid.GetColColors(1, &font, &back);
    EXPECT_EQ(font, clNavy);
    EXPECT_THROW(grid.GetColColors(9, &font, &back), std::out_of_range);
}

TEST_F(ButtonGridTest, ColumnsLayTheGridOutAndKeepTheWidthsTheUserGives)
{
    addColumns();
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.TDrawGrid::ColCount(), 5);
    EXPECT_EQ(grid.ColWidths(0), 80);
    EXPECT_EQ(grid.ColWidths(3), 90);

    // Hidden: width 0 in the grid and in the column; shown: the width it had.
    TGridColumn *qty = grid.Columns()->Items(1);
    qty->SetVisible(false);
    EXPECT_EQ(grid.ColWidths(1), 0);
    EXPECT_EQ(qty->Width(), 0);
    qty->SetVisible(true);
    EXPECT_EQ(grid.ColWidths(1), 50);
    EXPECT_EQ(qty->Width(), 50);
    // A width the user drags reaches the column.
    grid.SetColWidths(2, 95);
    EXPECT_EQ(grid.Columns()->Items(2)->Width(), 95);
    grid.Columns()->Items(0)->SetWidth(33);
    EXPECT_EQ(grid.ColWidths(0), 33);

    // A column inserted in front, then every column gone.
    grid.Columns()->Insert(0)->SetCaption(QStringLiteral("First"));
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.Columns()->Items(1)->Caption(), QStringLiteral("Name"));
    grid.Columns()->Clear();
    EXPECT_EQ(grid.ColCount(), 0);
    EXPECT_EQ(grid.TDrawGrid::ColCount(), 1);

    // A copy of another collection.
    TGridColumns other;
    other.Add()->SetCaption(QStringLiteral("A"));
    other.Add()->SetWidth(120);
    grid.SetColumns(other);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.ColWidths(1), 120);
    EXPECT_EQ(grid.Columns()->Items(0)->Caption(), QStringLiteral("A"));
}

TEST_F(ButtonGridTest, ClipboardTextHasTabsLineEndsAndNoGroupSeparators)
{
    addColumns();
    grid.AddObject(row({"Ada", 1234, 1234567.5, "0", "1234.5"}), QStringLiteral("1"));
    grid.AddObject(row({"Bob", "", "", "", ""}), QStringLiteral("2"));
    grid.Columns()->Items(4)->SetVisible(false); // hidden columns are written too
    EXPECT_EQ(grid.ClipboardText(), QStringLiteral("Name\tQty\tPrice\tWhen\tCost\r\n"
                                                   "Ada\t1234\t1234567.5\t12/31/1840\t1234.5\r\n"
                                                   "Bob\t\t\t\t\r\n"));
}

TEST_F(ButtonGridTest, RowKeysAppendInsertAndDeleteWhileEditable)
{
    addColumns();
    addRows();
    grid.setFocus();
    // Not editable: the keys only move.
    grid.SetRow(3);
    gridtesting::pressKey(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.RowCount(), 3);

    grid.SetOptions(grid.Options() | gridOptionBit(goEditing));
    gridtesting::pressKey(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.GetCells(1, 4), QString());
    grid.SetRow(2);
    gridtesting::pressKey(&grid, Qt::Key_Insert);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.GetCells(1, 2), QString());
    EXPECT_EQ(grid.GetCells(1, 3), QStringLiteral("Apple"));
    gridtesting::pressKey(&grid, Qt::Key_Delete);
    gridtesting::pressKey(&grid, Qt::Key_Delete);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.GetCells(1, 2), QStringLiteral("fig"));
    // An empty grid has no row to delete: the key does nothing.
    grid.ClearGrid();
    EXPECT_NO_THROW(gridtesting::pressKey(&grid, Qt::Key_Delete));
    EXPECT_TRUE(grid.IsEmpty());
}

TEST_F(ButtonGridTest, HeaderButtonsSortByTheirColumn)
{
    addColumns();
    addRows();
    int clicks = 0;
    grid.OnFixedCellClick = [&](int col, int row) {
        EXPECT_EQ(col, 0);
        EXPECT_EQ(row, 0);
        ++clicks;
    };
    gridtesting::clickCell(grid, 0, 0);
    EXPECT_EQ(grid.SortedColumn(), -1) << "without fixed buttons the header is no button";
    grid.SetFixedButtons(true);
    gridtesting::clickCell(grid, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid.SortedColumn(), 0);
    EXPECT_EQ(names(), (QStringList{"Apple", "fig", "pear"}));
    gridtesting::clickCell(grid, 0, 0);
    EXPECT_EQ(names(), (QStringList{"pear", "fig", "Apple"}));
}

} // namespace
} // namespace vcl::buttongridtest
