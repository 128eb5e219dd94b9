// The binding between the engine's data sets and the report engine: the single steps, and a
// master-detail report over two data sets fed in event mode.
#include "runtime/reports/reportbinding.h"

#include "platform/report/reportobjects.h"
#include "platform/report/reportprepared.h"
#include "runtime/data/fdataset/clientdataset.h"
#include "runtime/data/fdataset/fdatasource.h"
#include "runtime/data/tests/feeder.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace reportbinding_test {
namespace {

// Runs the binding without a server, first by calling its single-step functions, then by putting a
// TFDataSetSource between a data set and a TfrReport. addDef only describes a field; the field
// itself comes into being with InitFields or when the data set opens. In the report tests the
// engine asks OnFindDataSource for the source a band's DataSet names, drives it through the rows
// and leaves the resulting texts in Prepared(), where the tests read them by index. The source
// holds a guarded pointer, so it can outlive its data set.
TFFieldDef &addDef(TFDataSet &ds, const char *name, TFieldType type)
{
    TFFieldDef &def = ds.FieldDefs().Add();
    def.SetFieldName(QString::fromLatin1(name));
    def.SetFieldType(type);
    return def;
}

TEST(ReportBinding, BlobTypesAndBlobContents)
{
    TFDataSet ds;
    addDef(ds, "Memo", ftMemo);
    addDef(ds, "Bytes", ftBytes);
    addDef(ds, "Graphic", ftGraphic);
    addDef(ds, "Text", ftString);
    // Builds the fields from the definitions. Without it FieldByName would have no field to give,
    // and a null field counts as no blob.
    ds.InitFields();
    EXPECT_FALSE(ReportFieldIsBlob(nullptr));
    EXPECT_TRUE(ReportFieldIsBlob(ds.FieldByName("Memo")));
    EXPECT_TRUE(ReportFieldIsBlob(ds.FieldByName("Graphic")));
    EXPECT_FALSE(ReportFieldIsBlob(ds.FieldByName("Bytes")));
    EXPECT_FALSE(ReportFieldIsBlob(ds.FieldByName("Text")));

    // A blob field's cached data go into a stream, which is left at its start, and into a
    // picture view; other targets are left alone.
    ds.OnReadStream = [](TFDataSet &, const QString &value, QByteArray &data) { data = "data of " + value.toLatin1(); };
    // The field's value is just "17"; OnReadStream turns it into "data of 17". Finding that text
    // in a target therefore proves that the fetched data arrived, not the value.
    ds.SetFieldValue(ds.FieldByName("Graphic"), QStringLiteral("17"));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ReportAssignBlob(ds.FieldByName("Graphic"), &buffer);
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(buffer.data(), QByteArray("data of 17"));
    TfrPictureView picture;
    ReportAssignBlob(ds.FieldByName("Graphic"), &picture);
    EXPECT_EQ(picture.Picture, QByteArray("data of 17"));
    QObject other;
    // Two ways of doing nothing: a plain QObject is neither a picture view nor a QIODevice, and a
    // string field is no TFBlobField, so the second call returns before it touches the buffer.
    ReportAssignBlob(ds.FieldByName("Graphic"), &other);
    ReportAssignBlob(ds.FieldByName("Text"), &buffer);
    EXPECT_EQ(buffer.data(), QByteArray("data of 17"));
}

TEST(ReportBinding, BookmarksCompareAndFieldNamesReportFailures)
{
    TFDataSet ds;
    // A server-fed data set answers every comparison with 0; record numbers still decide.
    ds.OnCompareBookmark = [](TFDataSet &, const QString &, const QString &) { return 0; };
    // An empty text converts to the default 0, which makes it the same record as "0".
    EXPECT_TRUE(ReportBookmarksEqual(ds, QString(), QStringLiteral("0")));
    EXPECT_TRUE(ReportBookmarksEqual(ds, QStringLiteral("3"), QStringLiteral("3")));
    EXPECT_FALSE(ReportBookmarksEqual(ds, QStringLiteral("3"), QStringLiteral("4")));

    // Held by pointer so that the data set can be destroyed while the source still refers to it.
    auto gone = std::make_unique<TFDataSet>();
    addDef(*gone, "A", ftString);
    addDef(*gone, "B", ftInteger);
    TFDataSetSource source(gone.get());
    QStringList names;
    QString error;
    EXPECT_TRUE(source.GetFieldNames(names, &error));
    EXPECT_EQ(names, (QStringList{"A", "B"}));
    gone.reset();
    // With the data set gone, a query fails softly: no names but a reason, and Eof is true so that
    // a loop ends. Moving has no sensible answer and throws.
    EXPECT_FALSE(source.GetFieldNames(names, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(source.Eof());
    EXPECT_THROW(source.First(), EReportError);
}

TEST(ReportBinding, AMasterDetailReportOverTheEnginesDataSets)
{
    // Declared first and so destroyed last: the report and both sources go before the data sets
    // they read.
    QObject form;
    auto *master = new TFDataSet(&form);
    master->SetLogicalName(QStringLiteral("Customers"));
    addDef(*master, "Id", ftInteger);
    addDef(*master, "Name", ftString);
    datatest::Feeder masterFeed;
    masterFeed.rows = {{"1", "Ann"}, {"2", "Bob"}};
    masterFeed.attach(*master);

    auto *source = new TFDataSource(&form);
    source->SetDataSet(master);
    auto *detail = new TFDataSet(&form);
    detail->SetLogicalName(QStringLiteral("Orders"));
    addDef(*detail, "No", ftInteger);
    addDef(*detail, "Amount", ftFloat);
    detail->SetMasterSource(source);
    datatest::Feeder detailFeed;
    detailFeed.attach(*detail);
    // On opening, the detail's feeder loads the rows of the master's current customer.
    detail->OnOpen = [&](TFDataSet &) {
        const QString id = master->FieldValue(QStringLiteral("Id"));
        detailFeed.rows = id == QLatin1String("1") ? std::vector<QStringList>{{"10", "5.5"}, {"11", "2"}}
                                                   : std::vector<QStringList>{{"20", "4"}};
        detailFeed.at = -1;
    };

    TFDataSetSource customers(master), orders(detail);
    TfrReport report;
    report.OnFindDataSource = [&](const QString &name) -> TfrDataSource * {
        return name == QLatin1String("Customers") ? &customers : name == QLatin1String("Orders") ? &orders : nullptr;
    };
    // Puts a single memo in the band, so that one printed band gives one item and the items below
    // can be counted off by index.
    auto addMemoBand = [&](TfrBand::TBandType type, const char *dataSet, const char *text) {
        auto *band = new TfrBand(report.Pages().first());
        band->BandType = type;
        band->DataSet = QString::fromLatin1(dataSet);
        auto *memo = new TfrMemoView;
        memo->Memo = QStringList{QString::fromLatin1(text)};
        band->AddView(memo);
    };
    addMemoBand(TfrBand::btMasterData, "Customers", "[Name]");
    addMemoBand(TfrBand::btDetailData, "Orders", "[No]: [Orders.\"Amount\"]");
    addMemoBand(TfrBand::btDetailFooter, "", "[SUM([Amount])]");
    ASSERT_TRUE(report.PrepareReport());
    QStringList printed;
    for (const TfrDisplayItem &item : report.Prepared().pages[0].items)
        printed << item.text;
    // Ann, her orders 10 and 11, their sum 5.5 + 2 = 7.5, then Bob, order 20 and the sum 4. Bob's
    // row appears only if the detail is opened again after the master has moved, because its rows
    // are chosen in OnOpen.
    EXPECT_EQ(printed.size(), 7);
    EXPECT_EQ(printed[0], QStringLiteral("Ann"));
    // Compares just the order number, leaving the display format of the amount out of the test.
    EXPECT_EQ(printed[1].left(4), QStringLiteral("10: "));
    EXPECT_EQ(printed[3], QStringLiteral("7.5"));
    EXPECT_EQ(printed[4], QStringLiteral("Bob"));
    // The sum starts again for the second customer; carried over it would be 11.5.
    EXPECT_EQ(printed[6], QStringLiteral("4"));
    // The report opened the data sets and closed what it opened.
    EXPECT_FALSE(master->Active());
}

TEST(ReportBinding, AClientDataSetKeepsItsRowsThroughTwoPasses)
{
    TClientDataSet ds;
    addDef(ds, "V", ftString);
    ds.AddRow(datatest::Feeder::encode({"a"}));
    ds.AddRow(datatest::Feeder::encode({"b"}));
    // Already active before the report starts, so Init opens nothing and Finish must leave the
    // data set alone.
    ASSERT_TRUE(ds.Active());
    TFDataSetSource source(&ds);
    TfrReport report;
    report.OnFindDataSource = [&](const QString &) { return &source; };
    auto *band = new TfrBand(report.Pages().first());
    band->DataSet = QStringLiteral("T");
    auto *memo = new TfrMemoView;
    // The page total is known only after a complete pass, so the rows are read twice. Had the
    // first pass closed the data set, its rows would be gone for the second.
    memo->Memo = QStringList{QStringLiteral("[V] of [TOTALPAGES]")};
    band->AddView(memo);
    ASSERT_TRUE(report.PrepareReport());
    ASSERT_EQ(report.Prepared().pages[0].items.size(), 2);
    EXPECT_EQ(report.Prepared().pages[0].items[1].text, QStringLiteral("b of 1"));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RowCount(), 2);
}

} // namespace
} // namespace reportbinding_test
