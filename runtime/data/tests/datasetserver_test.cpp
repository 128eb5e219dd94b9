// The data set wrappers against the test server: the sample feeder (Sample.PersonFeeder) drives a
// data set in event mode and in row mode, loading rows through nested callbacks while the data set
// waits in its events; posts read the values back and save them; field definitions get server
// peers; stream fields move their data in chunks; closed wrappers are no longer called.

#include "runtime/engine/tests/playfixture.h"

#include "runtime/data/dbwrappers/mdataset.h"

#include "core/cachelist.h"

#include <gtest/gtest.h>

namespace datasetserver_test {
namespace {

class DataSetServerTest : public playtest::PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        // A third person, so that a walk has an inside.
        execute("s ^Sample.PersonD(3)=$lb(\"\",\"Jones\",50),^Sample.PersonD=3");
    }
    // A data set on the server in DS, fed by the sample feeder in FD.
    TMDataSet &feed(bool rowMode)
    {
        execute("s DS=##class(%TMDataSet).%New($lb(0,0))");
        execute("s FD=##class(Sample.PersonFeeder).%New() d FD.Attach(DS," + QByteArray(rowMode ? "1" : "0") + ")");
        auto *wrapper = dynamic_cast<TMDataSet *>(HandleRegistry::find(eval("DS.Address").toInt()));
        if (!wrapper)
            throw std::runtime_error("no data set wrapper");
        return *wrapper;
    }
    static QString value(TFDataSet &ds, const char *name) { return ds.FieldValue(QString::fromLatin1(name)); }
    // The names met walking forward from the first record, then backwards from the end.
    static QStringList walk(TFDataSet &ds)
    {
        QStringList names;
        for (ds.First(); !ds.Eof(); ds.Next())
            names << value(ds, "Name");
        for (ds.Prior(); !ds.Bof(); ds.Prior())
            names << value(ds, "Name");
        names << value(ds, "Name");
        return names;
    }
};

TEST_F(DataSetServerTest, EventModeLoadsRowsThroughNestedCallbacks)
{
    TMDataSet &wrapper = feed(false);
    TFDataSet &ds = wrapper.DataSetRef();
    QStringList names;
    ds.GetFieldNames(names);
    EXPECT_EQ(names, QStringList({QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Age")}));

    execute("d DS.Open()");
    ASSERT_TRUE(ds.Active());
    ASSERT_NE(ds.FieldByName(QStringLiteral("Age")), nullptr);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Age"))->ClassName(), QStringLiteral("TFIntegerField"));
    EXPECT_EQ(value(ds, "Name"), QStringLiteral("Smith"));
    EXPECT_EQ(eval("DS.Active"), QByteArray("True"));
    // In event mode the Next that finds the end is a move of its own: the step back from there
    // arrives at the last person again.
    EXPECT_EQ(walk(ds), QStringList({QStringLiteral("Smith"), QStringLiteral("Meyer"), QStringLiteral("Jones"),
                                     QStringLiteral("Jones"), QStringLiteral("Meyer"), QStringLiteral("Smith")}));
    // The server reads the row back: numbers travel as numbers.
    ds.Next();
    const TCacheList row(eval("DS.GetValues()"));
    EXPECT_EQ(row.Count(), 3);
    EXPECT_EQ(row.GetPiece(1), QByteArray("2"));
    EXPECT_EQ(row.GetPiece(2), QByteArray("Meyer"));
    EXPECT_EQ(eval("$lb(2,\"Meyer\",37)=DS.GetValues()"), QByteArray("1"));
    EXPECT_EQ(eval("DS.GetValue(3)"), QByteArray("37"));
}

TEST_F(DataSetServerTest, RowModeAsksForWholeRows)
{
    TMDataSet &wrapper = feed(true);
    TFDataSet &ds = wrapper.DataSetRef();
    ds.Open();
    EXPECT_EQ(walk(ds), QStringList({QStringLiteral("Smith"), QStringLiteral("Meyer"), QStringLiteral("Jones"),
                                     QStringLiteral("Meyer"), QStringLiteral("Smith")}));
    // At the end the reply's element 3 is empty: the fields and the bookmark stay.
    ds.Last();
    const QString bookmark = ds.GetBookmark();
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.GetBookmark(), bookmark);
    EXPECT_EQ(value(ds, "Name"), QStringLiteral("Jones"));
    ds.GotoBookmark(QStringLiteral("1"));
    EXPECT_EQ(value(ds, "Name"), QStringLiteral("Meyer"));
}

TEST_F(DataSetServerTest, APostReadsTheEditedValuesBackAndSavesThem)
{
    TMDataSet &wrapper = feed(false);
    TFDataSet &ds = wrapper.DataSetRef();
    ds.Open();
    ds.Next();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Meier"));
    ds.FieldByName(QStringLiteral("Age"))->SetAsInteger(38);
    EXPECT_TRUE(ds.IsEditing());
    EXPECT_TRUE(ds.Post());
    EXPECT_FALSE(ds.IsEditing());
    EXPECT_EQ(eval("$lg(^Sample.PersonD(2),2)"), QByteArray("Meier"));
    EXPECT_EQ(eval("$lg(^Sample.PersonD(2),3)"), QByteArray("38"));

    // A cancelled edit shows the stored row again.
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("typed"));
    EXPECT_TRUE(ds.Cancel());
    EXPECT_EQ(value(ds, "Name"), QStringLiteral("Meier"));
}

TEST_F(DataSetServerTest, WithoutBindingsTheFirstEndTestAnswersTrueAndEditingIsRefused)
{
    execute("s DS=##class(%TMDataSet).%New($lb(0,0))");
    execute("s d=DS.FieldDefs.Add(),d.FieldName=\"Name\"");
    auto *wrapper = dynamic_cast<TMDataSet *>(HandleRegistry::find(eval("DS.Address").toInt()));
    ASSERT_NE(wrapper, nullptr);
    TFDataSet &ds = wrapper->DataSetRef();
    ds.Open();
    EXPECT_TRUE(ds.Eof());
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(value(ds, "Name"), QString());
    // The feeder loads what it likes: too short a row empties the fields beyond it.
    execute("d DS.SetValues($lb(\"a\"))");
    EXPECT_EQ(value(ds, "Name"), QStringLiteral("a"));
    execute("d DS.SetValue(1,\"b\")");
    EXPECT_EQ(eval("DS.GetValue(1)"), QByteArray("b"));
    // An index outside the fields is a method failure: an empty result.
    EXPECT_EQ(eval("DS.GetValue(2)"), QByteArray());
}

TEST_F(DataSetServerTest, FieldDefinitionsGetServerPeers)
{
    execute("s DS=##class(%TMDataSet).%New($lb(0,0))");
    execute("s A=DS.FieldDefs.Add(),A.FieldName=\"Second\",A.FieldType=\"ftFloat\",A.Size=8");
    execute("s B=DS.FieldDefs.Insert(0),B.FieldName=\"First\"");
    auto *wrapper = dynamic_cast<TMDataSet *>(HandleRegistry::find(eval("DS.Address").toInt()));
    ASSERT_NE(wrapper, nullptr);
    const TFFieldDefs &defs = wrapper->DataSetRef().FieldDefs();
    ASSERT_EQ(defs.Count(), 2);
    EXPECT_EQ(defs.Items(0).FieldName(), QStringLiteral("First"));
    EXPECT_EQ(defs.Items(1).FieldType(), ftFloat);
    EXPECT_EQ(defs.Items(1).Size(), 8);
    EXPECT_EQ(eval("DS.FieldDefs.GetItem(0).FieldName"), QByteArray("First"));
    EXPECT_EQ(eval("DS.FieldDefs.GetItem(1).FieldType"), QByteArray("ftFloat"));
    EXPECT_EQ(eval("DS.FieldDefs.Count"), QByteArray("2"));
    // A definition the client made itself has no peer to answer with.
    wrapper->DataSetRef().FieldDefs().Add();
    EXPECT_EQ(eval("DS.FieldDefs.GetItem(2)"), QByteArray());
}

TEST_F(DataSetServerTest, MasterSourceAndDataSetReadAsReferenceNumbers)
{
    execute("s M=##class(%TMDataSet).%New($lb(0,0)),S=##class(%TMDataSource).%New($lb(0,0)),D=##class(%TMDataSet).%New($lb(0,0))");
    EXPECT_EQ(eval("S.DataSet"), QByteArray("0"));
    EXPECT_EQ(eval("D.MasterSource"), QByteArray("0"));
    execute("s S.DataSet=M,D.MasterSource=S");
    EXPECT_EQ(eval("S.DataSet"), eval("+M"));
    EXPECT_EQ(eval("D.MasterSource"), eval("+S"));
    // M following its own detail's source would close a cycle: refused, nothing changes.
    execute("s S2=##class(%TMDataSource).%New($lb(0,0)),S2.DataSet=D");
    execute("s M.MasterSource=S2");
    EXPECT_EQ(eval("M.MasterSource"), QByteArray("0"));
    execute("s D.MasterSource=\"\"");
    EXPECT_EQ(eval("D.MasterSource"), QByteArray("0"));
}

TEST_F(DataSetServerTest, StreamFieldsMoveTheirDataInChunks)
{
    execute("s DS=##class(%TMDataSet).%New($lb(0,0))");
    execute("s d=DS.FieldDefs.Add(),d.FieldName=\"Notes\",d.FieldType=\"ftMemo\"");
    execute("s ST=##class(%Library.GlobalBinaryStream).%New() d ST.Write(\"stored text\")");
    auto *wrapper = dynamic_cast<TMDataSet *>(HandleRegistry::find(eval("DS.Address").toInt()));
    ASSERT_NE(wrapper, nullptr);
    TFDataSet &ds = wrapper->DataSetRef();
    ds.Open();
    auto *notes = static_cast<TFBlobField *>(ds.FieldByName(QStringLiteral("Notes")));
    execute("d DS.SetValue(1,+ST)");
    EXPECT_EQ(notes->CachedData(), QByteArray("stored text"));

    QByteArray big(40000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    notes->SaveToServer(big);
    EXPECT_EQ(eval("ST.Size"), QByteArray("40000"));
    EXPECT_EQ(eval("$e(ST.Read(30),27,30)"), QByteArray("abcd"));

    // A value that is no object reference never reaches a command.
    execute("s ^KRVTest=0");
    EXPECT_THROW(ds.SetFieldValue(notes, QStringLiteral("0 s ^KRVTest=1")), std::exception);
    EXPECT_EQ(eval("^KRVTest"), QByteArray("0"));
    EXPECT_THROW(notes->SaveToServer("x"), std::exception);
    EXPECT_EQ(eval("^KRVTest"), QByteArray("0"));
}

TEST_F(DataSetServerTest, AClosedWrapperIsNoLongerCalled)
{
    // A data set placed on a form belongs to the form and outlives its wrapper.
    EnsureApplication(*dm, dm.get());
    execute("s F=##class(%TMForm).%New($lb(MApplication.Address,0))");
    execute("s DS=##class(%TMDataSet).%New($lb(F.Address,0))");
    execute("s FD=##class(Sample.PersonFeeder).%New() d FD.Attach(DS,0)");
    auto *wrapper = dynamic_cast<TMDataSet *>(HandleRegistry::find(eval("DS.Address").toInt()));
    ASSERT_NE(wrapper, nullptr);
    const QPointer<TFDataSet> ds = wrapper->DataSet();
    ds->Open();
    ds->Next();
    execute("d DS.%Close()");
    ASSERT_FALSE(ds.isNull());
    // The data set lives on without its feeder: nothing is asked, nothing breaks.
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(value(*ds, "Name"), QStringLiteral("Meyer"));
    ds->First();
    EXPECT_EQ(value(*ds, "Name"), QStringLiteral("Meyer"));
}

} // namespace
} // namespace datasetserver_test
