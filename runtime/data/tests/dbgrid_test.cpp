// The data grid over a client data set of 25 rows, 10 rows in view: the window it reads, how keys
// and the scroll bar move the data set and the window, the indicator bar, and where cell texts go.

#include "runtime/data/tests/feeder.h"

#include "runtime/data/dbcontrols/dbgrid.h"
#include "runtime/data/fdataset/clientdataset.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace dbgrid_test {
namespace {

using datatest::Feeder;

class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        datatest::defineFields(ds, {QStringLiteral("Id"), QStringLiteral("Name")});
        ds.FieldDefs().Items(0).SetFieldType(ftInteger);
        source.SetDataSet(&ds);
        grid.SetDefaultRowHeight(20);
        grid.SetColumns({QStringLiteral("Id=No."), QStringLiteral("Name=Name"), QStringLiteral("Missing=Gone")});
        grid.resize(300, 400);
        grid.show();
        // Room for ten rows and a few pixels more.
        grid.resize(300, grid.height() - grid.viewport()->height() + 10 * 20 + 5);
        grid.SetDataSource(&source);
    }
    void fill(int rows)
    {
        for (int i = 1; i <= rows; ++i)
            ds.AddRow(Feeder::encode({QString::number(i), QStringLiteral("Row %1").arg(i)}));
    }
    // The Id column of the window, as numbers.
    std::vector<int> window() const
    {
        std::vector<int> ids;
        for (const auto &row : grid.Cache())
            ids.push_back(row.texts.value(0).toInt());
        return ids;
    }
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> out;
        for (int i = from; i <= to; ++i)
            out.push_back(i);
        return out;
    }
    int currentId() { return ds.FieldValue(QStringLiteral("Id")).toInt(); }

    TClientDataSet ds;
    TFDataSource source;
    TDBGrid grid;
};

TEST_F(DBGridTest, OpeningShowsTheFirstWindowAndReturnsToTheFirstRow)
{
    ASSERT_EQ(grid.RowsPerWindow(), 10);
    fill(25);
    grid.FillWindow();
    EXPECT_EQ(window(), range(1, 10));
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(grid.RowCount(), 11);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.CellText(1, 3), QStringLiteral("Row 3"));
    // A column naming no field shows empty cells; beyond the cache everything is empty.
    EXPECT_EQ(grid.CellText(2, 3), QString());
    EXPECT_EQ(grid.CellText(0, 11), QString());
    EXPECT_EQ(grid.IndicatorBar()->value(), 0);
}

TEST_F(DBGridTest, TheCurrentRecordsRowIsMarkedInEveryColumn)
{
    fill(25);
    grid.FillWindow();
    // Whether a cell shows the highlight: a pixel near its bottom-left corner, where no text is.
    const auto marked = [this](int col, int row) {
        const QImage shot = grid.viewport()->grab().toImage();
        const QRect cell = grid.CellRect(col, row);
        return shot.pixelColor(cell.left() + 1, cell.bottom() - 1) == grid.palette().color(QPalette::Highlight);
    };
    EXPECT_TRUE(marked(0, 1));
    EXPECT_TRUE(marked(2, 1));
    EXPECT_FALSE(marked(0, 2));
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(currentId(), 2);
    EXPECT_FALSE(marked(1, 1));
    EXPECT_TRUE(marked(1, 2));
    // Without row selection in the options the current record's row is still marked whole.
    grid.SetOptions(grid.Options() & ~vcl::gridOptionBit(vcl::goRowSelect));
    EXPECT_TRUE(marked(0, 2));
    EXPECT_TRUE(marked(2, 2));
    EXPECT_FALSE(marked(2, 3));
}

TEST_F(DBGridTest, KeysMoveTheDataSetAndTheWindowFollows)
{
    fill(25);
    grid.FillWindow();
    // Down inside the window moves the current row only.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(window(), range(1, 10));
    EXPECT_EQ(grid.IndicatorBar()->value(), 2);
    // Down at the last cached row: the current record becomes the first cached one.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(currentId(), 10);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(currentId(), 11);
    EXPECT_EQ(window(), range(11, 20));
    EXPECT_EQ(grid.Row(), 1);
    // Page Down moves a window less one.
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_EQ(currentId(), 20);
    // Near the end the window is topped up backwards; the move that found the end leaves the
    // cursor past the last row, which the window shows as its last row, not twice.
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(currentId(), 25);
    EXPECT_EQ(window(), range(16, 25));
    EXPECT_EQ(grid.Row(), 10);
    EXPECT_EQ(grid.IndicatorBar()->value(), 4);
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(window(), range(1, 10));
    // End goes to the last row.
    QTest::keyClick(&grid, Qt::Key_End);

    EXPECT_EQ(currentId(), 25);
    EXPECT_EQ(window(), range(16, 25));
    EXPECT_EQ(grid.Row(), 10);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(currentId(), 24);
    EXPECT_EQ(grid.Row(), 9);
}

TEST_F(DBGridTest, AShortDataSetShowsEveryRowWhateverTheCurrentOne)
{
    fill(5);
    ds.Next();
    ds.Next();
    ASSERT_EQ(currentId(), 3);
    grid.FillWindow();
    EXPECT_EQ(window(), range(1, 5));
    EXPECT_EQ(currentId(), 3);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.RowCount(), 6);
}

TEST_F(DBGridTest, TheScrollBarIndicatesThePlaceAndMovesByLineAndPage)
{
    fill(25);
    grid.FillWindow();
    QScrollBar *bar = grid.IndicatorBar();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 4);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(bar->value(), 2);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(currentId(), 11);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(currentId(), 10);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(bar->value(), 0);
    // Past the last row the bar stands at 4.
    ds.MoveBy(30);
    EXPECT_TRUE(ds.Eof());
    grid.UpdateScrollBar();
    EXPECT_EQ(bar->value(), 4);
}

TEST_F(DBGridTest, BookmarksNotCachedAreToldApartFromTheTopRow)
{
    fill(25);
    grid.FillWindow();
    EXPECT_EQ(grid.RowOfBookmark(QString()), 0);
    EXPECT_EQ(grid.RowOfBookmark(QStringLiteral("0")), 0);
    EXPECT_EQ(grid.RowOfBookmark(QStringLiteral("9")), 9);
    EXPECT_EQ(grid.RowOfBookmark(QStringLiteral("10")), -1);
    EXPECT_EQ(grid.RowOfBookmark(QStringLiteral("x")), 0);
}

TEST_F(DBGridTest, ClosingAndClearingRefillOrKeepTheWindow)
{
    fill(3);
    grid.FillWindow();
    EXPECT_EQ(window(), range(1, 3));
    // Without a data source the grid keeps what it showed and keys keep their grid meaning.
    grid.SetDataSource(nullptr);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(window(), range(1, 3));
}

TEST(DBGridText, PlacementInTheCell)
{
    const struct {
        int left, width, text;
        TDBCellAlign align;
        int x;
    } cases[] = {
        {10, 64, 20, TDBCellAlign::Left, 11},   {10, 64, 20, TDBCellAlign::Right, 53},
        {10, 64, 20, TDBCellAlign::Center, 32}, {10, 65, 21, TDBCellAlign::Center, 32},
        {10, 64, 64, TDBCellAlign::Right, 9},   {10, 64, 65, TDBCellAlign::Right, 12},
        {10, 64, 65, TDBCellAlign::Center, 12}, {10, 67, 21, TDBCellAlign::Center, 34},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DBGridTextX(c.left, c.width, c.text, c.align), c.x) << c.width << " " << c.text << " " << int(c.align);
}

TEST(DBGridText, NumbersLeanRightOtherColumnsAreCentred)
{
    TClientDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Amount")}, ftCurrency);
    datatest::defineFields(ds, {QStringLiteral("Name")});
    TFDataSource source;
    source.SetDataSet(&ds);
    TDBGrid grid;
    grid.SetColumns({QStringLiteral("Amount=Amount"), QStringLiteral("Name=Name"), QStringLiteral("None=None")});
    grid.SetDataSource(&source);
    ds.Open();
    EXPECT_EQ(grid.CellAlign(0), TDBCellAlign::Right);
    EXPECT_EQ(grid.CellAlign(1), TDBCellAlign::Center);
    EXPECT_EQ(grid.CellAlign(2), TDBCellAlign::Center);
}

} // namespace
} // namespace dbgrid_test
