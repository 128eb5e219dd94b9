#include "testsupport.h"

namespace {

class NavigationTest : public ::testing::TestWithParam<int> {};

TEST_P(NavigationTest, CursorWalksEveryRecordOnceAndStopsAtTheEnds)
{
    const int n = GetParam();
    KMemoryDataSet ds;
    defineItems(ds, n);
    ds.Open();
    TField *id = ds.FieldByName(QStringLiteral("ID"));

    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.Eof(), n == 0);
    EXPECT_EQ(ds.IsEmpty(), n == 0);
    EXPECT_EQ(ds.RecordCount(), n);
    EXPECT_EQ(ds.RecNo(), n == 0 ? 0 : 1);
    EXPECT_EQ(id->IsNull(), n == 0);

    QList<int> expected;
    for (int i = 1; i <= n; ++i)
        expected.append(i);
    EXPECT_EQ(walkIds(ds), expected);

    // Next at the end stays on the last record.
    EXPECT_TRUE(ds.Eof());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), n);
    if (n > 0) {
        EXPECT_EQ(id->AsInteger(), n);
    }

    // And back.
    QList<int> backwards;
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    while (!ds.Bof()) {
        backwards.prepend(id->AsInteger());
        ds.Prior();
    }
    EXPECT_EQ(backwards, expected);
    EXPECT_EQ(ds.RecNo(), n == 0 ? 0 : 1);

    // MoveBy goes as far as it can and says how far.
    ds.First();
    EXPECT_EQ(ds.MoveBy(n + 5), n == 0 ? 0 : n - 1);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.MoveBy(-(n + 5)), n == 0 ? 0 : -(n - 1));
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.MoveBy(0), 0);

    // RecNo outside 1..count changes nothing; inside it moves.
    ds.SetRecNo(0);
    ds.SetRecNo(n + 1);
    EXPECT_EQ(ds.RecNo(), n == 0 ? 0 : 1);
    if (n >= 2) {
        ds.SetRecNo(n);
        EXPECT_EQ(id->AsInteger(), n);
        EXPECT_EQ(ds.RecNo(), n);
    }
}

INSTANTIATE_TEST_SUITE_P(RowCounts, NavigationTest, ::testing::Values(0, 1, 2, 5));

TEST(Navigation, ClosedDataSetRefusesToMoveAndReadsNull)
{
    KMemoryDataSet ds;
    defineItems(ds, 3);
    EXPECT_FALSE(ds.Active());
    EXPECT_THROW(ds.First(), EDatabaseError);
    EXPECT_THROW(ds.Next(), EDatabaseError);
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 0);

    ds.Open();
    TField *name = ds.FieldByName(QStringLiteral("name"));
    EXPECT_EQ(name->AsString(), QStringLiteral("Item1"));
    // The data set's own fields go with the close; the rows stay for the next open.
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Item1"));
}

TEST(Navigation, MovesNotifyLinksWithTheirDistanceAndFireScrollEvents)
{
    KMemoryDataSet ds;
    defineItems(ds, 5);
    TDataSource source(&ds);
    RecordingLink link;
    link.SetDataSource(&source);
    QStringList log;
    ds.Open();
    EXPECT_EQ(link.events, QStringList{QStringLiteral("active:1")});
    link.events.clear();

    recordEvents(ds, log);
    ds.MoveBy(3);
    ds.Prior();
    ds.SetRecNo(5);
    ds.First();
    EXPECT_EQ(link.events, (QStringList{QStringLiteral("check"), QStringLiteral("scrolled:3"),
                                        QStringLiteral("check"), QStringLiteral("scrolled:-1"),
                                        QStringLiteral("check"), QStringLiteral("scrolled:2"),
                                        QStringLiteral("check"), QStringLiteral("changed")}));
    EXPECT_EQ(log.count(QStringLiteral("BeforeScroll")), 4);
    EXPECT_EQ(log.count(QStringLiteral("AfterScroll")), 4);

    // A move that cannot go anywhere tells the links nothing.
    link.events.clear();
    ds.Prior();
    EXPECT_EQ(link.events, QStringList{QStringLiteral("check")});

    link.events.clear();
    ds.Close();
    EXPECT_EQ(link.events, QStringList{QStringLiteral("active:0")});
}

TEST(Navigation, GridWindowFollowsTheCurrentRecord)
{
    KMemoryDataSet ds;
    defineItems(ds, 10);
    TDataSource source(&ds);
    RecordingLink grid;
    grid.SetBufferCount(3);
    grid.SetDataSource(&source);
    ds.Open();
    TField *id = ds.FieldByName(QStringLiteral("ID"));

    struct Step {
        int moveBy;
        int currentId;
        int activeRecord;
        int topId;
    };
    const Step steps[] = {{0, 1, 0, 1}, {2, 3, 2, 1}, {1, 4, 2, 2}, {4, 8, 2, 6}, {-1, 7, 1, 6},
                          {-3, 4, 0, 4}, {9, 10, 2, 8}};
    for (const Step &s : steps) {
        ds.MoveBy(s.moveBy);
        SCOPED_TRACE(s.currentId);
        EXPECT_EQ(id->AsInteger(), s.currentId);
        EXPECT_EQ(grid.ActiveRecord(), s.activeRecord);
        EXPECT_EQ(grid.RecordCount(), 3);
        // Paint the window's rows, then return the fields to the current record.
        const int active = grid.ActiveRecord();
        for (int row = 0; row < grid.RecordCount(); ++row) {
            grid.SetActiveRecord(row);
            EXPECT_EQ(id->AsInteger(), s.topId + row);
        }
        grid.SetActiveRecord(active);
        EXPECT_EQ(id->AsInteger(), s.currentId);
    }
}

} // namespace
