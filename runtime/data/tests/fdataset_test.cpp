// The engine's data set against a feeder in memory: the cursor's position machine in event and
// row mode, end tests, moves and bookmarks, editing through the feeder, master-detail, data
// sources and links, blob fields.

#include "runtime/data/tests/feeder.h"

#include "runtime/data/fdataset/fdataset.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace fdataset_test {
namespace {

using datatest::Feeder;
using datatest::Listener;

// One step of a walk and what the data set shows after it.
struct Step {
    const char *operation;
    TFDataSet::TPosition position;
    const char *recordNumber;
    const char *value;     // field "Name"
    const char *asked;     // the feeder events asked, joined by ","
    const char *heard;     // the notifications, joined by ","
};

void runWalk(bool rowMode, const std::vector<Step> &steps)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Name")});
    Feeder feeder;
    feeder.rows = {{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}};
    feeder.attach(ds, rowMode);
    TFDataSource source;
    source.SetDataSet(&ds);
    Listener listener(source);
    const std::map<std::string, std::function<void()>> operations = {
        {"Open", [&] { ds.Open(); }},
        {"First", [&] { ds.First(); }},
        {"Next", [&] { ds.Next(); }},
        {"Prior", [&] { ds.Prior(); }},
        {"Eof", [&] { ds.Eof(); }},
        {"Last", [&] { ds.Last(); }},
        {"Close", [&] { ds.Close(); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.operation);
        feeder.takeLog();
        listener.take();
        operations.at(step.operation)();
        EXPECT_EQ(ds.Position(), step.position);
        EXPECT_EQ(ds.RecordNumber(), QString::fromLatin1(step.recordNumber));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->GetAsString(), QString::fromLatin1(step.value));
        EXPECT_EQ(feeder.takeLog().join(QLatin1Char(',')), QString::fromLatin1(step.asked));
        EXPECT_EQ(listener.take().join(QLatin1Char(',')), QString::fromLatin1(step.heard));
    }
}

TEST(FDataSetCursor, EventModeWalk)
{
    using P = TFDataSet::TPosition;
    runWalk(false, {
        {"Open", P::posFirst, "", "A", "Open,First", "6:0,1:0"},
        // At the first record a second First asks and tells nothing.
        {"First", P::posFirst, "", "A", "", ""},
        {"Next", P::posInside, "1", "B", "Next", "3:1"},
        // The end is asked once per position.
        {"Eof", P::posInside, "1", "B", "CheckEOF", ""},
        {"Eof", P::posInside, "1", "B", "", ""},
        {"Next", P::posInside, "2", "C", "Next", "3:1"},
        {"Next", P::posInside, "3", "C", "Next", "3:1"},
        {"Eof", P::posEnd, "3", "C", "CheckEOF", ""},
        // Once the end has answered true, Next does nothing until the position changes.
        {"Next", P::posEnd, "3", "C", "", ""},
        // Back from the end: the end test is asked again as the test for the beginning.
        {"Prior", P::posInside, "2", "C", "Prior,CheckEOF", "1:0"},
        {"First", P::posFirst, "", "A", "First", "1:0"},
        {"Prior", P::posFirst, "", "A", "", ""},
        {"Close", P::posFirst, "", "A", "Close", "6:0"},
    });
}

TEST(FDataSetCursor, RowModeWalk)
{
    using P = TFDataSet::TPosition;
    runWalk(true, {
        {"Open", P::posFirst, "", "A", "Open,First", "6:0,1:0"},
        {"Next", P::posInside, "1", "B", "NextRow", "3:1"},
        // Row mode sets the end-test flag itself: Eof asks nothing.
        {"Eof", P::posInside, "1", "B", "", ""},
        {"Next", P::posInside, "2", "C", "NextRow", "3:1"},
        // No row came: the fields and the record number stay, the position is the end.
        {"Next", P::posEnd, "2", "C", "NextRow", "3:1"},
        {"Next", P::posEnd, "2", "C", "", ""},
        {"Prior", P::posInside, "1", "B", "PriorRow", "1:0"},
        {"Prior", P::posFirst, "0", "A", "PriorRow", "1:0"},
        {"Prior", P::posFirst, "0", "A", "", ""},
    });
}

TEST(FDataSetCursor, LastWalksToTheEnd)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Name")});
    Feeder feeder;
    feeder.rows = {{QStringLiteral("A")}, {QStringLiteral("B")}};
    feeder.attach(ds);
    ds.Open();
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecordNumber(), QStringLiteral("2"));
}

TEST(FDataSetCursor, RowModeLoadsElementsInDefinitionOrder)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Feeder feeder;
    // The second row is shorter than the definitions: the missing element reads empty.
    feeder.rows = {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, {QStringLiteral("x")}};
    feeder.attach(ds, true);
    ds.Open();
    ds.Next();
    EXPECT_EQ(ds.FieldValue(QStringLiteral("A")), QStringLiteral("x"));
    EXPECT_EQ(ds.FieldValue(QStringLiteral("B")), QString());
    EXPECT_EQ(ds.FieldValue(QStringLiteral("C")), QString());
    EXPECT_THROW(ds.FieldValue(QStringLiteral("D")), EDatabaseError);
}

TEST(FDataSetCursor, MoveByCountsTheMovesMadeAndTellsOnce)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Name")});
    Feeder feeder;
    feeder.rows = {{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}};
    feeder.attach(ds);
    TFDataSource source;
    source.SetDataSet(&ds);
    Listener listener(source);
    ds.Open();
    listener.take();

    ds.MoveBy(0);
    EXPECT_TRUE(listener.take().isEmpty());
    // The end turns true after the third Next: that move counts.
    ds.MoveBy(5);
    EXPECT_EQ(listener.take(), QStringList({QStringLiteral("3:3"), QStringLiteral("1:0")}));
    EXPECT_TRUE(ds.Eof());
    ds.MoveBy(-2);
    EXPECT_EQ(listener.take(), QStringList({QStringLiteral("3:-2"), QStringLiteral("1:0")}));
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Name")), QStringLiteral("B"));
}

TEST(FDataSetCursor, GotoBookmarkComparesRecordNumbers)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Name")});
    Feeder feeder;
    feeder.rows = {{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}, {QStringLiteral("D")}};
    feeder.attach(ds);
    TFDataSource source;
    source.SetDataSet(&ds);
    Listener listener(source);
    ds.Open();
    const QString first = ds.GetBookmark();
    ds.MoveBy(2);
    const QString third = ds.GetBookmark();
    listener.take();

    ds.GotoBookmark(third);
    EXPECT_EQ(listener.take(), QStringList(QStringLiteral("3:0")));

    // The first record's bookmark is "" while a walk back arrives at "0": the same record. The
    // feeder's begin test never says so here, so a walk comparing texts would not stop.
    ds.GotoBookmark(first);
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Name")), QStringLiteral("A"));
    EXPECT_EQ(listener.take(), QStringList(QStringLiteral("3:-2")));

    ds.GotoBookmark(QStringLiteral("3"));
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Name")), QStringLiteral("D"));
    EXPECT_EQ(listener.take(), QStringList(QStringLiteral("3:3")));
}

TEST(FDataSetEditing, SettersWriteOnlyWhileTheFeederLetsEdit)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Name")});
    Feeder feeder;
    feeder.rows = {{QStringLiteral("A")}, {QStringLiteral("B")}};
    feeder.allowEdit = false;
    feeder.attach(ds);
    ds.Open();
    TFField *name = ds.FieldByName(QStringLiteral("Name"));
    name->SetAsString(QStringLiteral("changed"));
    EXPECT_EQ(name->GetAsString(), QStringLiteral("A"));
    EXPECT_FALSE(ds.IsEditing());

    feeder.allowEdit = true;
    name->SetAsString(QStringLiteral("changed"));
    EXPECT_EQ(name->GetAsString(), QStringLiteral("changed"));
    EXPECT_TRUE(ds.IsEditing());
    // Editing already: no second OnEdit.
    feeder.takeLog();
    name->SetAsInteger(7);
    EXPECT_TRUE(feeder.takeLog().isEmpty());
}

TEST(FDataSetEditing, APendingEditThatNeitherPostsNorCancelsBlocksMoves)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Name")});
    Feeder feeder;
    feeder.rows = {{QStringLiteral("A")}, {QStringLiteral("B")}};
    feeder.allowPost = false;
    feeder.allowCancel = false;
    feeder.attach(ds);
    ds.Open();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x"));
    feeder.takeLog();
    ds.Next();
    EXPECT_EQ(feeder.takeLog(), QStringList({QStringLiteral("Post"), QStringLiteral("Cancel")}));
    EXPECT_EQ(ds.RecordNumber(), QString());
    ds.Close();
    EXPECT_TRUE(ds.Active());
    feeder.takeLog();

    feeder.allowPost = true;
    ds.Next();
    EXPECT_EQ(feeder.takeLog(), QStringList({QStringLiteral("Post"), QStringLiteral("Next")}));
    EXPECT_FALSE(ds.IsEditing());
    EXPECT_EQ(ds.RecordNumber(), QStringLiteral("1"));
}

TEST(FDataSetEditing, PostWithoutAnEditStaysBrowsing)
{
    TRDataSet ds;
    Feeder feeder;
    feeder.attach(ds);
    ds.Open();
    feeder.takeLog();
    EXPECT_FALSE(ds.Post());
    EXPECT_FALSE(ds.Cancel());
    EXPECT_FALSE(ds.IsEditing());
    EXPECT_TRUE(feeder.takeLog().isEmpty());
}

TEST(FDataSetMasterDetail, DetailReopensWhenTheMasterMoves)
{
    TRDataSet master;
    datatest::defineFields(master, {QStringLiteral("Id")});
    Feeder masterFeeder;
    masterFeeder.rows = {{QStringLiteral("1")}, {QStringLiteral("2")}};
    masterFeeder.attach(master);
    TFDataSource masterSource;
    masterSource.SetDataSet(&master);

    TRDataSet detail;
    Feeder detailFeeder;
    detailFeeder.attach(detail);
    detail.SetMasterSource(&masterSource);
    master.Open();
    detail.Open();
    detailFeeder.takeLog();
    master.Next();
    EXPECT_EQ(detailFeeder.takeLog(), QStringList({QStringLiteral("Close"), QStringLiteral("Open"), QStringLiteral("First")}));
    EXPECT_TRUE(detail.Active());

    // An inactive detail stays closed.
    detail.Close();
    detailFeeder.takeLog();
    master.First();
    EXPECT_TRUE(detailFeeder.takeLog().isEmpty());
}

TEST(FDataSetMasterDetail, ARefusedCycleKeepsTheOldMaster)
{
    TRDataSet a, b, c, old;
    TFDataSource sourceA, sourceB, sourceC, sourceOld;
    sourceA.SetDataSet(&a);
    sourceB.SetDataSet(&b);
    sourceC.SetDataSet(&c);
    sourceOld.SetDataSet(&old);
    b.SetMasterSource(&sourceA);
    c.SetMasterSource(&sourceB);
    a.SetMasterSource(&sourceOld);

    // a -> c -> b -> a would close a cycle.
    try {
        a.SetMasterSource(&sourceC);
        ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cyclical dependence does not allowed."));
    }
    EXPECT_EQ(a.MasterSource(), &sourceOld);
    // The old link still works: a record change of the old master reaches a.
    Feeder feederA;
    feederA.attach(a);
    Feeder feederOld;
    feederOld.rows = {{}, {}};
    feederOld.attach(old);
    a.Open();
    old.Open();
    feederA.takeLog();
    old.Next();
    EXPECT_EQ(feederA.takeLog(), QStringList({QStringLiteral("Close"), QStringLiteral("Open"), QStringLiteral("First")}));
    // A data set cannot follow itself either.
    EXPECT_THROW(a.SetMasterSource(&sourceA), EDatabaseError);
    EXPECT_EQ(a.MasterSource(), &sourceOld);
}

TEST(FDataSetLinks, DestroyedSourcesAndDataSetsLeaveNoReferences)
{
    auto master = std::make_unique<TRDataSet>();
    auto masterSource = std::make_unique<TFDataSource>();
    masterSource->SetDataSet(master.get());
    TRDataSet detail;
    detail.SetMasterSource(masterSource.get());
    Listener first(*masterSource), second(*masterSource);
    QStringList order;
    first.link.OnDataSourceDestroyed = [&](TFDataLink &) { order << QStringLiteral("first"); };
    second.link.OnDataSourceDestroyed = [&](TFDataLink &) { order << QStringLiteral("second"); };

    master.reset();
    EXPECT_EQ(masterSource->DataSet(), nullptr);
    masterSource.reset();
    // Last first; the detail has forgotten its master.
    EXPECT_EQ(order, QStringList({QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(detail.MasterSource(), nullptr);
    EXPECT_EQ(first.link.DataSource(), nullptr);

    // A data set destroyed while a detail follows it through a source that lives on.
    auto other = std::make_unique<TRDataSet>();
    TFDataSource otherSource;
    otherSource.SetDataSet(other.get());
    detail.SetMasterSource(&otherSource);
    other.reset();
    EXPECT_EQ(otherSource.DataSet(), nullptr);
    detail.Open();
    EXPECT_TRUE(detail.Active());
}

TEST(FDataSetLinks, SuspendedSourcesTellNothingAndLinksHearInOrder)
{
    TRDataSet ds;
    Feeder feeder;
    feeder.rows = {{}, {}};
    feeder.attach(ds);
    TFDataSource source;
    source.SetDataSet(&ds);
    QStringList order;
    TFDataLink one, two;
    one.OnNotify = [&](TFDataLink &, int code, qintptr) { if (code == fdeCursorMove) order << QStringLiteral("one"); };
    two.OnNotify = [&](TFDataLink &, int code, qintptr) { if (code == fdeCursorMove) order << QStringLiteral("two"); };
    one.SetDataSource(&source);
    two.SetDataSource(&source);
    source.AddLink(&one);
    ds.Open();
    ds.Next();
    EXPECT_EQ(order, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    order.clear();
    source.DisableNotify();
    ds.Prior();
    ds.Next();
    source.EnableNotify();
    EXPECT_TRUE(order.isEmpty());
}

TEST(FDataSetFields, NamesOfNewDefinitions)
{
    TRDataSet ds;
    TFFieldDefs &defs = ds.FieldDefs();
    EXPECT_EQ(defs.Add().FieldName(), QStringLiteral("Field1"));
    defs.Items(0).SetFieldName(QStringLiteral("Field7"));
    defs.Add().SetFieldName(QStringLiteral("Fieldx"));
    defs.Add().SetFieldName(QStringLiteral("field20"));
    EXPECT_EQ(defs.Add().FieldName(), QStringLiteral("Field8"));
    TFFieldDef &inserted = defs.Insert(0);
    EXPECT_EQ(inserted.FieldName(), QStringLiteral("Field9"));
    EXPECT_EQ(defs.Items(0).FieldName(), QStringLiteral("Field9"));
    EXPECT_EQ(inserted.FieldType(), ftString);
    EXPECT_EQ(inserted.Size(), 50);
    EXPECT_THROW(defs.Insert(9), EDatabaseError);
    QStringList names;
    ds.GetFieldNames(names);
    EXPECT_EQ(names.size(), 5);
    EXPECT_EQ(names.first(), QStringLiteral("Field9"));
}

TEST(FDataSetFields, TypeCodesChooseTheFieldClass)
{
    const std::vector<std::pair<TFieldType, const char *>> cases = {
        {ftUnknown, "TFStringField"}, {ftString, "TFStringField"}, {ftSmallint, "TFIntegerField"},
        {ftInteger, "TFIntegerField"}, {ftWord, "TFIntegerField"}, {ftLargeint, "TFIntegerField"},
        {ftBoolean, "TFBooleanField"}, {ftFloat, "TFDoubleField"}, {ftCurrency, "TFCurrencyField"},
        {ftBCD, "TFStringField"}, {ftDate, "TFDateField"}, {ftTime, "TFTimeField"},
        {ftDateTime, "TFDateTimeField"}, {ftBytes, "TFStreamField"}, {ftAutoInc, "TFStringField"},
        {ftBlob, "TFBlobField"}, {ftMemo, "TFStreamField"}, {ftDBaseOle, "TFStreamField"},
        {ftTypedBinary, "TFStringField"}, {ftADT, "TFStreamField"}, {ftDataSet, "TFStreamField"},
        {ftOraBlob, "TFStringField"},
    };
    TRDataSet ds;
    for (const auto &[type, name] : cases) {
        TFFieldDef &def = ds.FieldDefs().Add();
        def.SetFieldType(type);
    }
    ds.Open();
    ASSERT_EQ(ds.Fields().Count(), int(cases.size()));
    for (int i = 0; i < int(cases.size()); ++i)
        EXPECT_EQ(ds.Fields().GetField(i)->ClassName(), QString::fromLatin1(cases[size_t(i)].second)) << int(cases[size_t(i)].first);
    EXPECT_EQ(ds.Fields().GetField(int(cases.size())), nullptr);
}

// A data set with one field of the type, holding the value text.
class OneField {
public:
    OneField(TFieldType type, const QString &value)
    {
        TFFieldDef &def = ds.FieldDefs().Add();
        def.SetFieldType(type);
        ds.OnEdit = [](TFDataSet &, bool &complete) { complete = true; };
        ds.Open();
        field = ds.Fields().GetField(0);
        ds.SetFieldValue(field, value);
    }
    TRDataSet ds;
    TFField *field = nullptr;
};

TEST(FDataSetFields, ValuesReadFromTheirTexts)
{
    EXPECT_TRUE(OneField(ftBoolean, QStringLiteral("false")).field->GetAsBoolean());
    EXPECT_FALSE(OneField(ftBoolean, QStringLiteral("0")).field->GetAsBoolean());
    EXPECT_FALSE(OneField(ftBoolean, QStringLiteral("False")).field->GetAsBoolean());
    EXPECT_TRUE(OneField(ftBoolean, QString()).field->GetAsBoolean());
    EXPECT_EQ(OneField(ftCurrency, QStringLiteral("1.23456")).field->GetAsCurrency(), Currency::fromScaled(12346));
    EXPECT_EQ(OneField(ftCurrency, QStringLiteral("1.23455")).field->GetAsCurrency(), Currency::fromScaled(12346));
    EXPECT_EQ(OneField(ftCurrency, QStringLiteral("abc")).field->GetAsCurrency(), Currency());
    EXPECT_EQ(OneField(ftInteger, QStringLiteral("12x")).field->GetAsInteger(), 0);
    EXPECT_EQ(OneField(ftInteger, QStringLiteral(" -42 ")).field->GetAsInteger(), -42);
    EXPECT_EQ(OneField(ftInteger, QStringLiteral("99999999999")).field->GetAsInteger(), 0);
    EXPECT_DOUBLE_EQ(OneField(ftFloat, QStringLiteral("2.5E3")).field->GetAsFloat(), 2500.0);
    EXPECT_DOUBLE_EQ(OneField(ftFloat, QStringLiteral("x")).field->GetAsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(OneField(ftDateTime, QStringLiteral("58074,43200")).field->GetAsDateTime(), 36526.5);
    EXPECT_DOUBLE_EQ(OneField(ftDateTime, QString()).field->GetAsDateTime(), -21548.0);
    EXPECT_DOUBLE_EQ(OneField(ftDateTime, QStringLiteral("x,y")).field->GetAsDateTime(), -21548.0);
}

TEST(FDataSetFields, SettersWriteTheWireFormat)
{
    OneField f(ftString, QString());
    const std::vector<std::pair<std::function<void(TFField &)>, const char *>> cases = {
        {[](TFField &x) { x.SetAsBoolean(true); }, "True"},
        {[](TFField &x) { x.SetAsBoolean(false); }, "False"},
        {[](TFField &x) { x.SetAsInteger(-17); }, "-17"},
        {[](TFField &x) { x.SetAsFloat(1.5); }, "1.5"},
        {[](TFField &x) { x.SetAsFloat(1e20); }, "1E20"},
        {[](TFField &x) { x.SetAsFloat(0.1 + 0.2); }, "0.3"},
        {[](TFField &x) { x.SetAsCurrency(Currency::fromScaled(12300)); }, "1.23"},
        {[](TFField &x) { x.SetAsDateTime(36526.0); }, "58074,0"},
        {[](TFField &x) { x.SetAsDateTime(36526.75); }, "58074,64800"},
    };
    for (const auto &[set, text] : cases) {
        set(*f.field);
        EXPECT_EQ(f.field->GetAsString(), QString::fromLatin1(text));
    }
}

TEST(FDataSetFields, LocaleShapesDisplayTextsNotValues)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    OneField f(ftFloat, QStringLiteral("1234.5"));
    EXPECT_EQ(f.field->GetDisplayText(), QStringLiteral("1.234,5"));
    f.field->SetAsFloat(1.5);
    EXPECT_EQ(f.field->GetAsString(), QStringLiteral("1.5"));
    EXPECT_EQ(OneField(ftCurrency, QStringLiteral("-1234567.25")).field->GetDisplayText(), QStringLiteral("-1.234.567,25"));
    EXPECT_EQ(OneField(ftDate, QStringLiteral("58074,0")).field->GetDisplayText(), QLocale().toString(QDate(2000, 1, 1), QLocale::ShortFormat));
    QLocale::setDefault(saved);
    EXPECT_EQ(OneField(ftDate, QString()).field->GetDisplayText(), QString());
    EXPECT_EQ(OneField(ftInteger, QStringLiteral("abc")).field->GetDisplayText(), QStringLiteral("0"));
    EXPECT_EQ(OneField(ftBoolean, QStringLiteral("x")).field->GetDisplayText(), QStringLiteral("True"));
    EXPECT_EQ(OneField(ftBlob, QString()).field->GetDisplayText(), QStringLiteral("TFBlobField data request"));
}

TEST(FDataSetFields, IsNullAnswersFromTheValue)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Name")});
    ds.Open();
    TFField *field = ds.Fields().GetField(0);
    EXPECT_TRUE(field->IsNull());
    ds.SetFieldValue(field, QStringLiteral("0"));
    EXPECT_FALSE(field->IsNull());
    ds.SetFieldValue(field, QString());
    EXPECT_TRUE(field->IsNull());
}

QByteArray pictureBytes(const char *format)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(FDataSetBlobs, LoadingAValueReadsItsDataOnce)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Photo")}, ftBlob);
    datatest::defineFields(ds, {QStringLiteral("Notes")}, ftMemo);
    QStringList asked;
    const QByteArray jpeg = pictureBytes("JPG");
    const QByteArray png = pictureBytes("PNG");
    ds.OnReadBlob = [&](TFDataSet &, const QString &value, QByteArray &data) {
        asked << QStringLiteral("blob ") + value;
        data = value.startsWith(QLatin1String("17:JPG")) ? jpeg : png;
    };
    ds.OnReadStream = [&](TFDataSet &, const QString &value, QByteArray &data) {
        asked << QStringLiteral("stream ") + value;
        data = "hello";
    };
    QStringList written;
    ds.OnWriteBlob = [&](TFDataSet &, const QString &value, const QByteArray &data) { written << value + QLatin1Char('=') + QString::number(data.size()); };
    ds.OnWriteStream = [&](TFDataSet &, const QString &value, const QByteArray &data) { written << value + QLatin1Char('=') + QString::fromLatin1(data); };
    ds.Open();
    auto *photo = static_cast<TFBlobField *>(ds.Fields().GetField(0));
    auto *notes = static_cast<TFBlobField *>(ds.Fields().GetField(1));

    ds.SetFieldValue(photo, QStringLiteral("17:JPG"));
    EXPECT_TRUE(photo->CachedData().startsWith("BM"));
    EXPECT_FALSE(QImage::fromData(photo->CachedData(), "BMP").isNull());
    ds.SetFieldValue(photo, QStringLiteral("17:PNG"));
    EXPECT_EQ(photo->CachedData(), png);
    // An empty value keeps the data there were and asks nothing.
    ds.SetFieldValue(photo, QString());
    EXPECT_EQ(photo->CachedData(), png);
    ds.SetFieldValue(notes, QStringLiteral("5@%Stream"));
    EXPECT_EQ(asked, QStringList({QStringLiteral("blob 17:JPG"), QStringLiteral("blob 17:PNG"), QStringLiteral("stream 5@%Stream")}));

    QBuffer copy;
    copy.open(QIODevice::ReadWrite);
    notes->CopyTo(copy);
    EXPECT_EQ(copy.pos(), 0);
    EXPECT_EQ(copy.data(), QByteArray("hello"));

    photo->SaveToServer("abc");
    ds.SetFieldValue(photo, QStringLiteral("9"));
    photo->SaveToServer("abcd");
    notes->SaveToServer("new");
    EXPECT_EQ(written, QStringList({QStringLiteral("9=4"), QStringLiteral("5@%Stream=new")}));
    // Writing does not change what is cached.
    EXPECT_EQ(notes->CachedData(), QByteArray("hello"));
}

TEST(FDataSetName, LogicalNameRenamesOnlyToAFreeValidName)
{
    QObject form;
    auto *taken = new QObject(&form);
    taken->setObjectName(QStringLiteral("Taken"));
    auto *ds = new TRDataSet(&form);
    ds->SetLogicalName(QStringLiteral("Orders"));
    EXPECT_EQ(ds->LogicalName(), QStringLiteral("Orders"));
    for (const char *bad : {"taken", "1abc", "a b"}) {
        ds->SetLogicalName(QString::fromLatin1(bad));
        EXPECT_EQ(ds->LogicalName(), QStringLiteral("Orders")) << bad;
    }
}

} // namespace
} // namespace fdataset_test
