#include "testsupport.h"

#include <functional>

namespace {

QList<QVariantList> allRows(const KMemoryDataSet &ds)
{
    QList<QVariantList> rows;
    for (int i = 0; i < ds.RowCount(); ++i)
        rows.append(ds.Row(i));
    return rows;
}

struct Fixture {
    // The logs outlive the data set: closing it on destruction still reports to them.
    QStringList log;
    QStringList sourceLog;
    KMemoryDataSet ds;
    TDataSource source{&ds};
    RecordingLink link;
    Fixture(int rows = 3)
    {
        defineItems(ds, rows);
        link.SetDataSource(&source);
        ds.Open();
        link.events.clear();
        recordEvents(ds, log);
        source.OnStateChange = [this](TDataSource &s) { sourceLog << QStringLiteral("state:%1").arg(s.State()); };
        source.OnDataChange = [this](TDataSource &, TField *f) {
            sourceLog << (f ? QStringLiteral("data:") + f->FieldName() : QStringLiteral("data"));
        };
        source.OnUpdateData = [this](TDataSource &) { sourceLog << QStringLiteral("updatedata"); };
    }
    TField *field(const char *name) { return ds.FieldByName(QLatin1String(name)); }
};

TEST(Editing, EditAndPostGoThroughStatesAndNotifyInOrder)
{
    Fixture f;
    f.ds.Next();
    f.link.events.clear();
    f.log.clear();
    f.sourceLog.clear();

    ASSERT_TRUE(f.ds.Edit());
    EXPECT_EQ(f.ds.State(), dsEdit);
    EXPECT_TRUE(f.link.Editing());
    f.field("Name")->SetAsString(QStringLiteral("Changed"));
    EXPECT_TRUE(f.ds.Modified());
    // The store keeps the old value until the post.
    EXPECT_EQ(f.ds.Row(1).at(1).toString(), QStringLiteral("Item2"));
    ASSERT_TRUE(f.ds.Post());
    EXPECT_EQ(f.ds.State(), dsBrowse);
    EXPECT_FALSE(f.ds.Modified());
    EXPECT_EQ(f.ds.Row(1).at(1).toString(), QStringLiteral("Changed"));
    EXPECT_EQ(f.field("Name")->AsString(), QStringLiteral("Changed"));
    EXPECT_EQ(f.ds.RecNo(), 2);

    EXPECT_EQ(f.log, (QStringList{QStringLiteral("BeforeEdit"), QStringLiteral("AfterEdit"),
                                  QStringLiteral("BeforePost"), QStringLiteral("AfterPost")}));
    EXPECT_EQ(f.link.events, (QStringList{QStringLiteral("editing:1"), QStringLiteral("field:Name"),
                                          QStringLiteral("update"), QStringLiteral("editing:0"),
                                          QStringLiteral("changed")}));
    EXPECT_EQ(f.sourceLog, (QStringList{QStringLiteral("state:%1").arg(dsEdit), QStringLiteral("data:Name"),
                                        QStringLiteral("updatedata"), QStringLiteral("state:%1").arg(dsBrowse),
                                        QStringLiteral("data")}));
}

TEST(Editing, CancelRestoresEveryEditedValue)
{
    Fixture f;
    f.ds.Last();
    const QList<QVariantList> before = allRows(f.ds);
    f.ds.Edit();
    f.field("Name")->SetAsString(QStringLiteral("Other"));
    f.field("Price")->SetAsFloat(99.25);
    f.field("ID")->Clear();
    EXPECT_EQ(f.field("Price")->AsFloat(), 99.25);
    ASSERT_TRUE(f.ds.Cancel());
    EXPECT_EQ(f.ds.State(), dsBrowse);
    EXPECT_FALSE(f.ds.Modified());
    EXPECT_EQ(f.field("Name")->AsString(), QStringLiteral("Item3"));
    EXPECT_EQ(f.field("Price")->AsFloat(), 4.5);
    EXPECT_EQ(f.field("ID")->AsInteger(), 3);
    EXPECT_EQ(allRows(f.ds), before);
}

TEST(Editing, InsertPlacesBeforeCurrentAppendAtEndAndCancelLeavesNoTrace)
{
    Fixture f(4);
    f.ds.SetRecNo(2);
    ASSERT_TRUE(f.ds.Insert());
    EXPECT_EQ(f.ds.State(), dsInsert);
    EXPECT_TRUE(f.field("ID")->IsNull());
    EXPECT_EQ(f.ds.RecNo(), 0);
    f.field("ID")->SetAsInteger(100);
    ASSERT_TRUE(f.ds.Post());
    EXPECT_EQ(f.ds.RecNo(), 2);
    EXPECT_EQ(f.field("ID")->AsInteger(), 100);
    EXPECT_EQ(walkIds(f.ds), (QList<int>{1, 100, 2, 3, 4}));

    f.ds.SetRecNo(2);
    ASSERT_TRUE(f.ds.Append());
    f.field("ID")->SetAsInteger(200);
    f.ds.Post();
    EXPECT_EQ(f.ds.RecNo(), 6);
    EXPECT_EQ(walkIds(f.ds), (QList<int>{1, 100, 2, 3, 4, 200}));

    f.ds.SetRecNo(3);
    const QList<QVariantList> before = allRows(f.ds);
    f.ds.Insert();
    f.field("ID")->SetAsInteger(300);
    f.ds.Cancel();
    EXPECT_EQ(allRows(f.ds), before);
    EXPECT_EQ(f.ds.RecNo(), 3);
    EXPECT_EQ(f.field("ID")->AsInteger(), 2);
}

TEST(Editing, MovingWhileEditingPostsChangesAndDropsUntouchedRecords)
{
    Fixture f;
    f.ds.Edit();
    f.field("Name")->SetAsString(QStringLiteral("Kept"));
    f.ds.Next();
    EXPECT_EQ(f.ds.State(), dsBrowse);
    EXPECT_EQ(f.ds.Row(0).at(1).toString(), QStringLiteral("Kept"));

    // A new record nobody typed into (defaults from OnNewRecord are not typing) is dropped.
    f.ds.OnNewRecord = [](TDataSet &ds) { ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Default")); };
    f.ds.Append();
    EXPECT_EQ(f.field("Name")->AsString(), QStringLiteral("Default"));
    EXPECT_FALSE(f.ds.Modified());
    f.ds.First();
    EXPECT_EQ(f.ds.RecordCount(), 3);
}

TEST(Editing, DeleteKeepsTheCursorOnTheFollowingRecord)
{
    Fixture f(3);
    f.ds.SetRecNo(2);
    ASSERT_TRUE(f.ds.Delete());
    EXPECT_EQ(f.field("ID")->AsInteger(), 3);
    EXPECT_FALSE(f.ds.Eof());
    ASSERT_TRUE(f.ds.Delete());
    // The last record went: the cursor is on the new last one, at the end.
    EXPECT_EQ(f.field("ID")->AsInteger(), 1);
    EXPECT_TRUE(f.ds.Eof());
    ASSERT_TRUE(f.ds.Delete());
    EXPECT_TRUE(f.ds.IsEmpty());
    EXPECT_TRUE(f.ds.Bof());
    EXPECT_TRUE(f.ds.Eof());
    EXPECT_THROW(f.ds.Delete(), EDatabaseError);
    // Editing an empty data set starts a new record.
    ASSERT_TRUE(f.ds.Edit());
    EXPECT_EQ(f.ds.State(), dsInsert);
}

// Every operation with a Before* event: vetoed by the flag and by EAbort, it leaves state,
// cursor, values and rows untouched and tells the links nothing about a change.
struct VetoCase {
    const char *name;
    std::function<void(Fixture &)> prepare;
    std::function<TDataSetVetoEvent &(TDataSet &)> event;
    std::function<void(Fixture &)> operation;
};

class VetoTest : public ::testing::TestWithParam<VetoCase> {};

TEST_P(VetoTest, VetoedOperationLeavesEverythingAsItWas)
{
    for (const bool byException : {false, true}) {
        SCOPED_TRACE(byException ? "EAbort" : "flag");
        Fixture f(4);
        f.ds.SetRecNo(2);
        GetParam().prepare(f);
        const TDataSetState state = f.ds.State();
        const int recNo = f.ds.RecNo();
        const QString name = f.ds.Active() ? f.field("Name")->AsString() : QString();
        const QList<QVariantList> rows = allRows(f.ds);
        f.link.events.clear();
        GetParam().event(f.ds) = [byException](TDataSet &, bool &allow) {
            if (byException)
                Abort();
            allow = false;
        };
        if (byException) {
            EXPECT_THROW(GetParam().operation(f), EAbort);
        } else {
            EXPECT_NO_THROW(GetParam().operation(f));
        }
        EXPECT_EQ(f.ds.State(), state);
        EXPECT_EQ(f.ds.RecNo(), recNo);
        if (f.ds.Active()) {
            EXPECT_EQ(f.field("Name")->AsString(), name);
        }
        EXPECT_EQ(allRows(f.ds), rows);
        f.link.events.removeAll(QStringLiteral("check"));
        f.link.events.removeAll(QStringLiteral("update"));
        EXPECT_EQ(f.link.events, QStringList());
    }
}

const auto noPreparation = [](Fixture &) {};
const auto editName = [](Fixture &f) {
    f.ds.Edit();
    f.field("Name")->SetAsString(QStringLiteral("Pending"));
};

INSTANTIATE_TEST_SUITE_P(
    Operations, VetoTest,
    ::testing::Values(
        VetoCase{"Edit", noPreparation, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeEdit; },
                 [](Fixture &f) { EXPECT_FALSE(f.ds.Edit()); }},
        VetoCase{"Insert", noPreparation, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeInsert; },
                 [](Fixture &f) { EXPECT_FALSE(f.ds.Insert()); }},
        VetoCase{"Append", noPreparation, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeInsert; },
                 [](Fixture &f) { EXPECT_FALSE(f.ds.Append()); }},
        VetoCase{"Post", editName, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforePost; },
                 [](Fixture &f) { EXPECT_FALSE(f.ds.Post()); }},
        VetoCase{"Cancel", editName, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeCancel; },
                 [](Fixture &f) { EXPECT_FALSE(f.ds.Cancel()); }},
        VetoCase{"Delete", noPreparation, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeDelete; },
                 [](Fixture &f) { EXPECT_FALSE(f.ds.Delete()); }},
        VetoCase{"DeleteWhileEditing", editName, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeDelete; },
                 [](Fixture &f) { EXPECT_FALSE(f.ds.Delete()); }},
        VetoCase{"Scroll", noPreparation, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeScroll; },
                 [](Fixture &f) { EXPECT_EQ(f.ds.MoveBy(2), 0); }},
        VetoCase{"MoveWithPendingEdit", editName, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforePost; },
                 [](Fixture &f) { f.ds.Next(); }},
        VetoCase{"Close", noPreparation, [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeClose; },
                 [](Fixture &f) { f.ds.Close(); }},
        VetoCase{"Open", [](Fixture &f) { f.ds.Close(); },
                 [](TDataSet &d) -> TDataSetVetoEvent & { return d.BeforeOpen; }, [](Fixture &f) { f.ds.Open(); }}),
    [](const ::testing::TestParamInfo<VetoCase> &info) { return std::string(info.param.name); });

TEST(Editing, FailedChecksKeepTheEditOpen)
{
    Fixture f;
    f.field("Name")->SetRequired(true);
    // Writing outside edit mode is refused.
    EXPECT_THROW(f.field("Name")->SetAsString(QStringLiteral("x")), EDatabaseError);

    f.ds.Append();
    f.field("ID")->SetAsInteger(9);
    EXPECT_THROW(f.ds.Post(), EDatabaseError);
    EXPECT_EQ(f.ds.State(), dsInsert);
    EXPECT_EQ(f.field("ID")->AsInteger(), 9);

    // A validation failure keeps the old value and reaches the writer.
    f.field("Price")->OnValidate = [](TField &field) {
        if (field.AsFloat() < 0)
            throw EDravexUserError(QStringLiteral("Price must not be negative"));
    };
    f.field("Price")->SetAsFloat(5);
    EXPECT_THROW(f.field("Price")->SetAsFloat(-1), EDravexUserError);
    EXPECT_EQ(f.field("Price")->AsFloat(), 5.0);
    f.field("Name")->SetAsString(QStringLiteral("New"));
    EXPECT_TRUE(f.ds.Post());
    EXPECT_EQ(f.ds.Row(3), (QVariantList{9, QStringLiteral("New"), 5.0}));

    // A read-only field or data set refuses writes.
    f.field("ID")->SetReadOnly(true);
    f.ds.Edit();
    EXPECT_THROW(f.field("ID")->SetAsInteger(1), EDatabaseError);
    f.ds.Cancel();
    f.ds.SetReadOnly(true);
    EXPECT_THROW(f.ds.Edit(), EDatabaseError);
    EXPECT_EQ(f.ds.State(), dsBrowse);
}

TEST(Editing, FieldChangeEventsComeAfterTheLinks)
{
    Fixture f;
    QStringList order;
    f.field("Name")->OnChange = [&](TField &field) { order << QStringLiteral("OnChange:") + field.AsString(); };
    f.source.OnDataChange = [&](TDataSource &, TField *field) {
        if (field)
            order << QStringLiteral("OnDataChange:") + field->AsString();
    };
    f.ds.Edit();
    f.field("Name")->SetAsString(QStringLiteral("Z"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("OnDataChange:Z"), QStringLiteral("OnChange:Z")}));
    EXPECT_EQ(f.link.events.last(), QStringLiteral("field:Name"));
}

} // namespace
