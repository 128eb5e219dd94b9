#include "testsupport.h"

namespace {

// (ID, Name, Type) rows for the searches.
void definePeople(KMemoryDataSet &ds)
{
    ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("Name"), ftString);
    ds.FieldDefs().Add(QStringLiteral("Type"), ftString);
    ds.AppendRow({1, QStringLiteral("abc"), QStringLiteral("y")});
    ds.AppendRow({2, QStringLiteral("x"), QStringLiteral("z")});
    ds.AppendRow({3, QStringLiteral("x"), QStringLiteral("y")});
    ds.AppendRow({4, QStringLiteral("ABD"), QStringLiteral("y")});
    ds.AppendRow({5, QVariant(), QStringLiteral("n")});
}

struct LocateCase {
    const char *fields;
    QVariant values;
    TLocateOptions options;
    int foundId; // 0: not found
};

TEST(Search, LocateMatchesEveryKeyWithItsOptions)
{
    const LocateCase cases[] = {
        {"Name;Type", QVariantList{QStringLiteral("x"), QStringLiteral("y")}, {}, 3},
        {"Name; Type", QVariantList{QStringLiteral("x"), QStringLiteral("q")}, {}, 0},
        {"Name", QStringLiteral("AB"), TLocateOptions(loPartialKey) | loCaseInsensitive, 1},
        {"Name", QStringLiteral("AB"), loPartialKey, 4},
        {"Name", QStringLiteral("AB"), {}, 0},
        {"Name", QStringLiteral("abd"), loCaseInsensitive, 4},
        {"Name", QStringLiteral("abd"), {}, 0},
        {"ID", 4, {}, 4},
        {"ID", QStringLiteral("2"), {}, 2},   // converted to the field's type
        {"ID", QStringLiteral("two"), {}, 0}, // cannot be an ID: matches nothing
        {"ID", 2.0, {}, 2},
        {"Name", QVariant(), {}, 5},           // null finds the null
        {"Name;Type", QStringLiteral("x"), {}, 0},  // two fields need two values
        {"Name", QVariantList{QStringLiteral("x"), QStringLiteral("y")}, {}, 0},
        {"ID", QVariantList{3}, {}, 3},
    };
    KMemoryDataSet ds;
    definePeople(ds);
    ds.Open();
    TField *id = ds.FieldByName(QStringLiteral("ID"));
    for (const LocateCase &c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " / " + c.values.toString().toStdString());
        ds.SetRecNo(2);
        const bool found = ds.Locate(QLatin1String(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.foundId != 0);
        EXPECT_EQ(id->AsInteger(), found ? c.foundId : 2);
    }
    EXPECT_THROW(ds.Locate(QStringLiteral("Nope"), 1), EDatabaseError);
}

TEST(Search, LookupAnswersWithoutMoving)
{
    KMemoryDataSet ds;
    definePeople(ds);
    ds.Open();
    ds.SetRecNo(4);
    QStringList log;
    recordEvents(ds, log);
    EXPECT_EQ(ds.Lookup(QStringLiteral("ID"), 2, QStringLiteral("Name")), QVariant(QStringLiteral("x")));
    EXPECT_EQ(ds.Lookup(QStringLiteral("Name;Type"), QVariantList{QStringLiteral("x"), QStringLiteral("y")},
                        QStringLiteral("ID;Type")),
              QVariant(QVariantList{3, QStringLiteral("y")}));
    EXPECT_FALSE(ds.Lookup(QStringLiteral("ID"), 42, QStringLiteral("Name")).isValid());
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_THROW(ds.Lookup(QStringLiteral("ID"), 2, QStringLiteral("Nope")), EDatabaseError);
}

TEST(Search, FilterHidesRecordsFromEveryCursorOperation)
{
    KMemoryDataSet ds;
    defineItems(ds, 6);
    QList<TDataSetState> statesSeen;
    ds.OnFilterRecord = [&statesSeen](TDataSet &d, bool &accept) {
        statesSeen.append(d.State());
        accept = d.FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 0;
    };
    ds.Open();
    // Without Filtered the handler is not asked.
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_TRUE(statesSeen.isEmpty());

    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(walkIds(ds), (QList<int>{2, 4, 6}));
    EXPECT_EQ(statesSeen.count(dsFilter), statesSeen.size());
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_FALSE(ds.Locate(QStringLiteral("ID"), 3));
    EXPECT_TRUE(ds.Locate(QStringLiteral("ID"), 6));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.Lookup(QStringLiteral("ID"), 5, QStringLiteral("Name")).isValid());

    // A record edited out of the filter leaves the view; the cursor goes to the next one.
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(41);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 6);

    ds.SetFiltered(false);
    EXPECT_EQ(walkIds(ds), (QList<int>{1, 2, 3, 41, 5, 6}));
}

TEST(Search, BookmarksSurviveInsertsAndDeletesOfOtherRecords)
{
    KMemoryDataSet ds;
    defineItems(ds, 5);
    ds.Open();
    TField *id = ds.FieldByName(QStringLiteral("ID"));
    ds.SetRecNo(4);
    const TBookmark fourth = ds.GetBookmark();
    ds.SetRecNo(2);
    const TBookmark second = ds.GetBookmark();
    EXPECT_LT(ds.CompareBookmarks(second, fourth), 0);
    EXPECT_GT(ds.CompareBookmarks(fourth, second), 0);
    EXPECT_EQ(ds.CompareBookmarks(fourth, fourth), 0);

    ds.First();
    ds.Delete(); // record 1
    ds.Insert(); // a new first record
    id->SetAsInteger(10);
    ds.Post();
    ds.Last();
    ds.Delete(); // record 5
    EXPECT_TRUE(ds.BookmarkValid(fourth));
    ds.GotoBookmark(fourth);
    EXPECT_EQ(id->AsInteger(), 4);
    EXPECT_EQ(ds.RecNo(), 4); // 10, 2, 3, 4
    EXPECT_LT(ds.CompareBookmarks(second, fourth), 0);

    // The record's own bookmark dies with it.
    ds.GotoBookmark(second);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(second));
    EXPECT_THROW(ds.GotoBookmark(second), EDatabaseError);
    EXPECT_THROW(ds.GotoBookmark(TBookmark("junk")), EDatabaseError);
    EXPECT_EQ(id->AsInteger(), 3);
}

} // namespace
