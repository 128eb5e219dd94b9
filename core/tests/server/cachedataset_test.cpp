// The row store, typed conversions, navigation, search and editing of the server query data
// sets, in memory (no query runs): a small descendant fills rows with AddRow.

#include "core/cachedataset.h"
#include "core/delphifloat.h"
#include "core/prompts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MemoryDataSet : public TMCacheDataSet {
public:
    explicit MemoryDataSet(const QList<QByteArray> &rows = {})
    {
        for (const QByteArray &row : rows)
            AddRow(row, '~');
    }
    ~MemoryDataSet() override { closeBeforeDestruction(); }
    void define(const QList<QPair<QString, TFieldType>> &fields)
    {
        FieldDefs().Clear();
        for (const auto &f : fields)
            FieldDefs().Add(f.first, f.second, f.second == ftString ? 40 : 0);
    }
    using TMCacheDataSet::currentIndex;

protected:
    void InternalOpen() override {}
    void InternalPost(const TRecordBuffer &, bool) override {}
    void InternalDelete(int) override {}
};

// Restores the user's decimal separator after a test that changes it.
struct SeparatorScope {
    explicit SeparatorScope(char separator) { setKorvelDecimalSeparator(separator); }
    ~SeparatorScope() { resetKorvelDecimalSeparator(); }
};

TDateTime dt(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return DateTimeFromQt(QDateTime(QDate(y, m, d), QTime(h, min, s)));
}

} // namespace

TEST(CacheDataSet, DefaultFieldsReadPiecesInOrder)
{
    MemoryDataSet ds({"a~b~c"});
    EXPECT_EQ(ds.FieldDefs().Count(), 10);
    EXPECT_EQ(ds.FieldDefs()[9].Name(), QStringLiteral("F9"));
    EXPECT_EQ(ds.FieldDefs()[0].Size(), 40);
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("F0"))->AsString(), QStringLiteral("a"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("F2"))->AsString(), QStringLiteral("c"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("F3"))->AsString(), QString());
    EXPECT_EQ(ds.CacheQueries().SelectQuery(), QStringLiteral(" q \"\""));
}

TEST(CacheDataSet, PiecesReadAsTheirFieldTypes)
{
    const struct {
        TFieldType type;
        QByteArray piece;
        QVariant expected; // invalid: a conversion error
    } cases[] = {
        {ftInteger, "12", QVariant::fromValue<qlonglong>(12)},
        {ftInteger, "-7", QVariant::fromValue<qlonglong>(-7)},
        {ftInteger, "", QVariant()},
        {ftInteger, "12x", QVariant()},
        {ftSmallint, "40000", QVariant()},
        {ftBoolean, "1", true},
        {ftBoolean, "0", false},
        {ftBoolean, "2", true},
        {ftBoolean, "yes", QVariant()},
        {ftFloat, "1.5", 1.5},
        {ftFloat, "-.25", -0.25},
        {ftFloat, "1,5", QVariant()},
        {ftCurrency, "12.3456", 12.3456},
        {ftDateTime, "61000,3600", dt(2008, 1, 5, 1)},
        {ftDate, "61000,3600", dt(2008, 1, 5)},
        {ftTime, "61000,3600", dt(1899, 12, 30, 1)},
        {ftDateTime, "1,0", dt(1841, 1, 1)},
        {ftDate, "61000", QVariant()},
        {ftDate, "x,1", QVariant()},
    };
    for (const auto &c : cases) {
        MemoryDataSet ds({"key~" + c.piece});
        ds.define({{QStringLiteral("K"), ftString}, {QStringLiteral("V"), c.type}});
        ds.Open();
        TField *field = ds.FieldByName(QStringLiteral("V"));
        const QString label = QStringLiteral("%1 over '%2'").arg(fieldTypeName(c.type), QLatin1String(c.piece));
        if (!c.expected.isValid()) {
            EXPECT_THROW(field->Value(), EConvertError) << label.toStdString();
            continue;
        }
        if (c.type == ftCurrency)
            EXPECT_DOUBLE_EQ(field->AsFloat(), c.expected.toDouble()) << label.toStdString();
        else if (c.expected.typeId() == QMetaType::Double)
            EXPECT_NEAR(field->AsFloat(), c.expected.toDouble(), 1e-9) << label.toStdString();
        else
            EXPECT_EQ(field->Value(), c.expected) << label.toStdString();
    }
}

TEST(CacheDataSet, FieldTextIsTheServerForm)
{
    SeparatorScope comma(',');
    const struct {
        TFieldType type;
        QByteArray piece;
        QByteArray text;
    } cases[] = {
        {ftDateTime, "61000,3600", "61000,3600"},
        {ftDate, "61000,3600", "61000,0"},
        {ftTime, "61000,3600", "-672046,3600"},
        {ftInteger, "007", "7"},
        {ftBoolean, "5", "1"},
        {ftFloat, "2.50", "2.5"},
        {ftCurrency, "3.10", "3.1"},
        {ftString, "a\"b", "a\"b"},
        {ftBlob, "42", "42"},
        {ftMemo, "43", "43"},
    };
    for (const auto &c : cases) {
        MemoryDataSet ds({"k~" + c.piece});
        ds.define({{QStringLiteral("K"), ftString}, {QStringLiteral("V"), c.type}});
        ds.Open();
        EXPECT_EQ(ds.GetFieldText(ds.FieldByName(QStringLiteral("V"))), c.text) << c.piece.constData();
    }
}

TEST(CacheDataSet, TypedWritesStoreTheirServerText)
{
    SeparatorScope comma(',');
    const struct {
        TFieldType type;
        QVariant value;
        QByteArray piece;
    } cases[] = {
        {ftString, QStringLiteral("x~y"), "x~y"},
        {ftInteger, 42, "42"},
        {ftBoolean, true, "1"},
        {ftBoolean, false, "0"},
        {ftFloat, 0.1, "0.1"},
        {ftFloat, 1234.5678, "1234.5678"},
        {ftFloat, 0.1 + 0.2, "0.30000000000000004"},
        {ftFloat, 1e20, "1E20"},
        {ftFloat, -1.5e-7, "-1.5E-7"},
        {ftCurrency, 12.5, "12.5"},
        {ftDate, dt(2008, 1, 5, 13), "61000,0"},
        {ftDateTime, dt(2008, 1, 5, 1, 0, 30), "61000,3630"},
        {ftTime, dt(1899, 12, 30, 1), "-672046,3600"},
    };
    for (const auto &c : cases) {
        MemoryDataSet ds({"k~old~tail"});
        ds.define({{QStringLiteral("K"), ftString}, {QStringLiteral("V"), c.type}});
        ds.Open();
        ds.Edit();
        TField *field = ds.FieldByName(QStringLiteral("V"));
        field->SetValue(c.value);
        ASSERT_TRUE(ds.Post());
        EXPECT_EQ(ds.RowPieces(0), (QByteArrayList{"k", c.piece, "tail"})) << c.piece.constData();
        EXPECT_EQ(ds.RowStatus(0), 1);
        // What was written reads back as the same value.
        if (c.type == ftFloat)
            EXPECT_EQ(field->AsFloat(), c.value.toDouble()) << c.piece.constData();
        else
            EXPECT_EQ(ds.GetFieldText(field), c.piece) << c.piece.constData();
    }
}

TEST(CacheDataSet, CancelRestoresTheEditedValues)
{
    MemoryDataSet ds({"a~1~x", "b~2~y"});
    ds.define({{QStringLiteral("Name"), ftString}, {QStringLiteral("N"), ftInteger}});
    ds.Open();
    ds.Next();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("changed"));
    ds.FieldByName(QStringLiteral("N"))->SetAsInteger(99);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N"))->AsInteger(), 99);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("b"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N"))->AsInteger(), 2);
    EXPECT_EQ(ds.RowPieces(1), (QByteArrayList{"b", "2", "y"}));
    EXPECT_EQ(ds.RowStatus(1), 0);
}

TEST(CacheDataSet, BlobFieldValuesCannotBeWrittenDirectly)
{
    MemoryDataSet ds({"k~12"});
    ds.define({{QStringLiteral("K"), ftString}, {QStringLiteral("B"), ftMemo}});
    ds.Open();
    ds.Edit();
    EXPECT_THROW(ds.FieldByName(QStringLiteral("B"))->SetAsBytes("content"), EDatabaseError);
    EXPECT_EQ(ds.GetFieldText(ds.FieldByName(QStringLiteral("B"))), "12");
}

TEST(CacheDataSet, NavigationRecordNumbersAndBookmarks)
{
    MemoryDataSet ds({"r0", "r1", "r2", "r3", "r4"});
    ds.Open();
    TField *f0 = ds.FieldByName(QStringLiteral("F0"));
    EXPECT_EQ(f0->AsString(), QStringLiteral("r0"));
    ds.Last();
    EXPECT_EQ(f0->AsString(), QStringLiteral("r4"));
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(f0->AsString(), QStringLiteral("r4"));
    ds.SetRecNo(1);
    EXPECT_EQ(ds.RecNo(), 1);
    for (int bad : {0, 6}) {
        ds.SetRecNo(3);
        ds.SetRecNo(bad);
        EXPECT_EQ(f0->AsString(), QStringLiteral("r2")) << bad;
    }
    const TBookmark mark = ds.GetBookmark();
    EXPECT_EQ(mark.size(), 4);
    ds.First();
    ds.DeleteRow(0);
    ds.GotoBookmark(mark);
    EXPECT_EQ(f0->AsString(), QStringLiteral("r2"));
    EXPECT_EQ(ds.RecNo(), 2);

    // A new record goes to the end, wherever the cursor was.
    ds.SetRecNo(2);
    ds.Insert();
    f0->SetAsString(QStringLiteral("new"));
    ds.Post();
    EXPECT_EQ(ds.RowCount(), 5);
    EXPECT_EQ(ds.RowPieces(4), QByteArrayList{"new"});
    EXPECT_EQ(ds.RowStatus(4), 2);
    EXPECT_EQ(f0->AsString(), QStringLiteral("new"));
}

TEST(CacheDataSet, LocateAndLookupCompareTheRowTexts)
{
    MemoryDataSet ds({"a~x", "x~z", "x~y", "abc~q"});
    ds.define({{QStringLiteral("Name"), ftString}, {QStringLiteral("Type"), ftString}});
    ds.Open();
    const struct {
        const char *fields;
        QVariant keys;
        TLocateOptions options;
        int row; // -1: not found
    } cases[] = {
        {"Name;Type", QVariantList{QStringLiteral("x"), QStringLiteral("y")}, {}, 2},
        {"Name", QStringLiteral("AB"), loPartialKey | loCaseInsensitive, 3},
        {"Name", QStringLiteral("AB"), loPartialKey, -1},
        {"Name", QStringLiteral("ab"), {}, -1},
        {"Name", QStringLiteral("ab"), loPartialKey, 3},
        {"Name", QStringLiteral("A"), loCaseInsensitive, 0},
        {"Name;Type", QVariantList{QStringLiteral("x")}, {}, -1},
        {"Name;Type", QStringLiteral("x"), {}, -1},
    };
    for (const auto &c : cases) {
        ds.SetRecNo(2);
        const bool found = ds.Locate(QLatin1String(c.fields), c.keys, c.options);
        EXPECT_EQ(found, c.row >= 0) << c.fields << " " << c.keys.toString().toStdString();
        EXPECT_EQ(ds.currentIndex(), c.row >= 0 ? c.row : 1) << c.fields;
    }
    EXPECT_THROW(ds.Locate(QStringLiteral("Nope"), QStringLiteral("x")), EDatabaseError);

    ds.SetRecNo(1);
    const QVariant hit = ds.Lookup(QStringLiteral("Name"), QStringLiteral("x"), QStringLiteral("Type;Name"));
    EXPECT_EQ(hit.toList(), (QVariantList{QStringLiteral("z"), QStringLiteral("x")}));
    const QVariant miss = ds.Lookup(QStringLiteral("Name"), QStringLiteral("nobody"), QStringLiteral("Type"));
    EXPECT_EQ(miss.typeId(), QMetaType::Bool);
    EXPECT_FALSE(miss.toBool());
    EXPECT_EQ(ds.currentIndex(), 0) << "lookup does not move";
}

TEST(CacheDataSet, FilterHandlerHidesRowsWhetherOrNotFiltered)
{
    MemoryDataSet ds({"1~keep", "2~drop", "3~keep", "4~drop", "5~keep"});
    ds.OnFilterRecord = [](TDataSet &d, bool &accept) {
        accept = d.FieldByName(QStringLiteral("F1"))->AsString() == QLatin1String("keep");
    };
    ds.Open();
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 3);
    QStringList seen;
    for (ds.First(); !ds.Eof(); ds.Next())
        seen << ds.FieldByName(QStringLiteral("F0"))->AsString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")}));
    EXPECT_FALSE(ds.Locate(QStringLiteral("F0"), QStringLiteral("2")));
    EXPECT_TRUE(ds.Locate(QStringLiteral("F0"), QStringLiteral("5")));
    EXPECT_FALSE(ds.Lookup(QStringLiteral("F0"), QStringLiteral("4"), QStringLiteral("F1")).toBool());
}

TEST(CacheDataSet, BuildQueryCodeSetsFieldsAndMasterValues)
{
    MemoryDataSet ds({"ab\"c~5"});
    ds.define({{QStringLiteral("F0"), ftString}, {QStringLiteral("F1"), ftInteger}});
    ds.CacheQueries().SetUpdateQuery(QStringLiteral(" d Save(F0,F1)"));
    ds.CacheQueries().SetSelectQuery(QStringLiteral(" s x=1\r\n q x"));
    ds.Open();
    EXPECT_EQ(ds.BuildQueryCode(qkUpdate), QByteArray(" n F0\n s F0=\"ab\"\"c\"\n n F1\n s F1=\"5\"\n d Save(F0,F1)"));
    EXPECT_EQ(ds.BuildQueryCode(qkSelect), QByteArray(" s x=1\n q x"));

    // Master values go to their parameters for every kind; line ends in values cannot break
    // the code's lines.
    MemoryDataSet master({"m1~line 1\nline \"2\"\r"});
    master.define({{QStringLiteral("Id"), ftString}, {QStringLiteral("Text"), ftString}});
    master.Open();
    TDataSource source(&master);
    TMasterField *link = ds.MasterFields().Add();
    link->SetDataSource(&source);
    link->SetFieldName(QStringLiteral("Text"));
    link->SetParamName(QStringLiteral("P1"));
    EXPECT_EQ(ds.BuildQueryCode(qkSelect),
              QByteArray(" n P1\n s P1=\"line 1\"_$c(10)_\"line \"\"2\"\"\"_$c(13)\n s x=1\n q x"));
    link->SetFieldName(QStringLiteral("Missing"));
    EXPECT_THROW(ds.BuildQueryCode(qkSelect), EDatabaseError);
    ds.MasterFields().Clear();

    // Names that are no local names are reduced to one.
    ds.SetName(QStringLiteral("CLQ 1\")"));
    EXPECT_EQ(ds.serverName(), "CLQ1");
    ds.SetName(QString());
    EXPECT_EQ(ds.serverName(), "MListQuery");
}

TEST(CacheDataSet, BasePostAndDeleteChangeNothing)
{
    class Base : public TMCacheDataSet {
    public:
        Base() { AddRow("a~b", '~'); }
        ~Base() override { closeBeforeDestruction(); }

    protected:
        void InternalOpen() override {}
    } ds;
    ScopedUserPrompts scope(std::make_unique<SilentUserPrompts>());
    auto *prompts = static_cast<SilentUserPrompts *>(userPrompts());
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("F0"))->SetAsString(QStringLiteral("z"));
    EXPECT_THROW(ds.Post(), EAbort);
    ds.Cancel();
    EXPECT_EQ(ds.RowPieces(0), (QByteArrayList{"a", "b"}));
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().first().text, QStringLiteral("Internal Post"));
    EXPECT_THROW(ds.Delete(), EAbort);
    EXPECT_EQ(ds.RowCount(), 1);
}
