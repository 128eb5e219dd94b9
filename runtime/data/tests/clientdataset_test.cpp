// The client data set: rows kept here, navigation that asks no feeder, bookmarks that stay the
// row index whichever way the cursor came.

#include "runtime/data/tests/feeder.h"

#include "runtime/data/fdataset/clientdataset.h"

#include <gtest/gtest.h>

namespace clientdataset_test {
namespace {

using datatest::Feeder;
using datatest::Listener;

class ClientDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        datatest::defineFields(ds, {QStringLiteral("Id"), QStringLiteral("Name")});
        source.SetDataSet(&ds);
    }
    void addRows(int count)
    {
        for (int i = 1; i <= count; ++i)
            ds.AddRow(Feeder::encode({QString::number(i), QStringLiteral("Row %1").arg(i)}));
    }
    QString name() { return ds.FieldByName(QStringLiteral("Name"))->GetAsString(); }

    TClientDataSet ds;
    TFDataSource source;
    Listener listener{source};
};

TEST_F(ClientDataSetTest, AddRowOpensAndShowsTheFirstRowOnly)
{
    EXPECT_FALSE(ds.Active());
    addRows(1);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(name(), QStringLiteral("Row 1"));
    addRows(2);
    EXPECT_EQ(name(), QStringLiteral("Row 1"));
    EXPECT_EQ(ds.RowCount(), 3);
    EXPECT_FALSE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
}

TEST_F(ClientDataSetTest, NextPastTheLastRowKeepsItShowingAndPriorComesBack)
{
    addRows(2);
    listener.take();
    ds.Next();
    EXPECT_EQ(listener.take(), QStringList(QStringLiteral("1:0")));
    EXPECT_EQ(name(), QStringLiteral("Row 2"));
    EXPECT_FALSE(ds.Eof());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(name(), QStringLiteral("Row 2"));
    EXPECT_TRUE(listener.take().isEmpty());
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(name(), QStringLiteral("Row 2"));
    ds.Prior();
    EXPECT_EQ(name(), QStringLiteral("Row 1"));
    EXPECT_TRUE(ds.Bof());
    // Nothing before the first row.
    ds.Prior();
    EXPECT_EQ(name(), QStringLiteral("Row 1"));
    EXPECT_EQ(ds.GetBookmark(), QString());
}

TEST_F(ClientDataSetTest, BookmarksAreTheRowIndexAfterEveryKindOfMove)
{
    addRows(5);
    ds.Last();
    EXPECT_EQ(name(), QStringLiteral("Row 5"));
    const QString last = ds.GetBookmark();
    EXPECT_EQ(last, QStringLiteral("4"));
    ds.Prior();
    ds.Prior();
    const QString third = ds.GetBookmark();
    EXPECT_EQ(third, QStringLiteral("2"));
    ds.First();
    ds.GotoBookmark(last);
    EXPECT_EQ(name(), QStringLiteral("Row 5"));
    ds.GotoBookmark(third);
    EXPECT_EQ(name(), QStringLiteral("Row 3"));
    ds.MoveBy(10);
    EXPECT_TRUE(ds.Eof());
    ds.GotoBookmark(third);
    EXPECT_EQ(name(), QStringLiteral("Row 3"));
    ds.GotoBookmark(QString());
    EXPECT_EQ(name(), QStringLiteral("Row 1"));
}

TEST_F(ClientDataSetTest, ClearAndCloseEmptyTheFields)
{
    addRows(2);
    listener.take();
    ds.Clear();
    EXPECT_EQ(listener.take(), QStringList(QStringLiteral("1:0")));
    EXPECT_EQ(name(), QString());
    EXPECT_TRUE(ds.Eof());
    addRows(1);
    EXPECT_EQ(name(), QStringLiteral("Row 1"));
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RowCount(), 0);
    EXPECT_EQ(name(), QString());
    // Re-opened, it shows nothing until rows come again.
    ds.Open();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(name(), QString());
}

TEST_F(ClientDataSetTest, ValuesSetOnTheCurrentRowLastUntilItIsLoadedAgain)
{
    addRows(2);
    ds.SetFieldValue(ds.FieldByName(QStringLiteral("Name")), QStringLiteral("changed"));
    EXPECT_EQ(name(), QStringLiteral("changed"));
    // Never editing: a setter changes nothing.
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("typed"));
    EXPECT_EQ(name(), QStringLiteral("changed"));
    ds.Next();
    ds.Prior();
    EXPECT_EQ(name(), QStringLiteral("Row 1"));
}

} // namespace
} // namespace clientdataset_test
