// Preparation: master-detail over data sources, page breaks, totals, two passes, events, ranges
// and prepared reports saved and loaded.
#include "platform/report/reportobjects.h"
#include "platform/report/reportprepared.h"
#include "platform/report/tests/reportfixtures.h"
#include "platform/report/tests/tabledata.h"

#include <gtest/gtest.h>

namespace {

// Every text item of every page as "page:y:text".
QStringList texts(const TfrPreparedReport &prepared)
{
    // The position is printed in its shortest form, such as 28.35 or 40. The text is filled in
    // last, so a percent sign in it cannot be taken for a place marker. Pictures and lines are
    // left out.
    QStringList out;
    for (int p = 0; p < prepared.count(); ++p)
        for (const TfrDisplayItem &item : prepared.pages[p].items)
            if (item.kind == TfrDisplayItem::Text)
                out << QStringLiteral("%1:%2:%3").arg(p + 1).arg(item.rect.y()).arg(item.text);
    return out;
}

TEST(ReportPrepare, ThreeLevelsWithPageBreaksTotalsAndTotalPages)
{
    SalesData data;
    auto report = salesReport(data);
    ASSERT_TRUE(report->PrepareReport());
    // The totals restart with each group: 5 + 7 = 12 for order 10, 3 for order 11, 4 + 6 + 1 = 11
    // for order 20, and 26 for the whole report. The title prints once, so the header moves up
    // from 30 to 10 on the second page. "of 2" on page 1 needs the page count before the page is
    // written, hence the two passes.
    const QStringList expected{
        "1:10:Sales",           "1:30:Header",          "1:40:Ann",           "1:60:Order 10",
        "1:80:1. pen 5",        "1:90:2. ink 7",        "1:100:Order total 12", "1:110:Order 11",
        "1:130:1. pad 3",       "1:140:Order total 3",  "1:150:Orders: 2",    "1:170:Page 1 of 2",
        "2:10:Header",          "2:20:Bob",             "2:40:Order 20",      "2:60:1. cup 4",
        "2:70:2. mug 6",        "2:80:3. jar 1",        "2:90:Order total 11", "2:100:Orders: 1",
        "2:110:Customers 2",    "2:130:Grand 26",       "2:170:Page 2 of 2",
    };
    EXPECT_EQ(texts(report->Prepared()), expected);
    // Items sit in the column at the left margin; every data set was opened and finished as often.
    EXPECT_EQ(report->Prepared().pages[0].items[0].rect.x(), 10);
    // A data set left open, or closed twice, would make these counts differ.
    EXPECT_EQ(data.customers.inits, data.customers.finishes);
    EXPECT_EQ(data.items.inits, data.items.finishes);
    // Two passes: three orders' items were walked in each.
    EXPECT_EQ(data.items.inits, 2 * 3);
    EXPECT_TRUE(report->FinalPass);
}

TEST(ReportPrepare, EventsComeInOrderAndTheirAnswersApply)
{
    // Declared before the report, which reaches it by pointer through OnFindDataSource.
    TableSource names({"Name"}, {{"Ann"}, {"Bob"}});
    TfrReport report;
    report.OnFindDataSource = [&](const QString &n) { return n == QLatin1String("T") ? &names : nullptr; };
    TfrPage *page = report.Pages().first();
    addBand(page, "PH", TfrBand::btPageHeader, 10, "H");
    addBand(page, "MD", TfrBand::btMasterData, 10, "[Name] [Extra]")->DataSet = QStringLiteral("T");
    // This band gets no text, so the log below shows its begin and end with no BeforePrint between
    // them.
    addBand(page, "PF", TfrBand::btPageFooter, 10, {});
    QStringList log;
    auto &e = report.Events;
    e.OnBeginDoc = [&] { log << "BeginDoc"; };
    e.OnEndDoc = [&] { log << "EndDoc"; };
    e.OnBeginPage = [&](int n) { log << QStringLiteral("BeginPage %1").arg(n); };
    e.OnEndPage = [&](int n) { log << QStringLiteral("EndPage %1").arg(n); };
    e.OnBeginBand = [&](TfrBand *b) { log << "BeginBand " + b->Name(); };
    e.OnEndBand = [&](TfrBand *b) { log << "EndBand " + b->Name(); };
    e.OnProgress = [&](int n) { log << QStringLiteral("Progress %1").arg(n); };
    // The handler gets the lines by reference and may replace them for this one printing; the
    // view's own Memo stays as it was, which the end of the test checks.
    e.OnBeforePrint = [&](QStringList &memo, TfrView *view) {
        log << "BeforePrint " + view->Name();
        if (memo == QStringList{"H"})
            memo = QStringList{"Changed", "twice"};
    };
    // The event is asked before the field's value is used, so it can override a field as well as
    // supply a name that the data set lacks. The request is logged first, so the count is 2 on the
    // second record: Ann prints from the field, Bob is replaced by 12.0, printed as "12".
    e.OnGetValue = [&](const QString &name, QVariant &value) {
        log << "GetValue " + name;
        if (name == QLatin1String("Extra"))
            value = QStringLiteral("x");
        if (name == QLatin1String("Name") && log.count("GetValue Name") == 2)
            value = 12.0;
    };
    ASSERT_TRUE(report.PrepareReport());
    // Within a band the order is begin, BeforePrint, the values of its text, end. The page footer
    // comes before EndPage, and the progress is reported once the page is finished.
    const QStringList expected{
        "BeginDoc",       "BeginPage 1",    "BeginBand PH",   "BeforePrint PHMemo", "EndBand PH",
        "BeginBand MD",   "BeforePrint MDMemo", "GetValue Name", "GetValue Extra", "EndBand MD",
        "BeginBand MD",   "BeforePrint MDMemo", "GetValue Name", "GetValue Extra", "EndBand MD",
        "BeginBand PF",   "EndBand PF",     "EndPage 1",      "Progress 1",       "EndDoc",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(texts(report.Prepared()),
              (QStringList{"1:28.35:Changed\ntwice", "1:38.35:Ann x", "1:48.35:12 x"}));
    // The template kept its own lines.
    EXPECT_EQ(qobject_cast<TfrMemoView *>(report.FindObject("PHMemo"))->Memo, QStringList{"H"});
}

TEST(ReportPrepare, TerminatedStopsPreparation)
{
    TableSource names({"Name"}, {{"Ann"}, {"Bob"}, {"Cy"}});
    TfrReport report;
    report.OnFindDataSource = [&](const QString &) { return &names; };
    addBand(report.Pages().first(), "MD", TfrBand::btMasterData, 10, "[Name]")->DataSet = QStringLiteral("T");
    // Set at the end of the first band, so Ann is already on the page and the two later records
    // are not printed.
    report.Events.OnEndBand = [&](TfrBand *) { report.Terminated = true; };
    // Stopping is reported by the result, not by an exception. What was printed so far stays
    // readable, and the data set is still finished as often as it was opened.
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_EQ(texts(report.Prepared()), QStringList{"1:28.35:Ann"});
    EXPECT_EQ(names.inits, names.finishes);
}

TEST(ReportPrepare, RangesStartAndEndAtTheCurrentRecord)
{
    // The cursor stands on "b", the second of four rows, when preparation starts. From the current
    // record to the end gives b, c, d; from the first to the current gives a, b. A count of 0 does
    // not limit the ranges that end otherwise.
    const struct {
        TfrBand::TRangeBegin begin;
        TfrBand::TRangeEnd end;
        int count;
        QStringList printed;
    } cases[] = {
        {TfrBand::rbFirst, TfrBand::reLast, 0, {"a", "b", "c", "d"}},
        {TfrBand::rbCurrent, TfrBand::reLast, 0, {"b", "c", "d"}},
        {TfrBand::rbFirst, TfrBand::reCurrent, 0, {"a", "b"}},
        {TfrBand::rbCurrent, TfrBand::reCurrent, 0, {"b"}},
        {TfrBand::rbFirst, TfrBand::reCount, 3, {"a", "b", "c"}},
    };
    for (const auto &c : cases) {
        // Each case needs its own source, since preparing moves the cursor and counts the freed
        // bookmarks.
        TableSource rows({"V"}, {{"a"}, {"b"}, {"c"}, {"d"}});
        rows.moveTo(1);
        TfrReport report;
        report.OnFindDataSource = [&](const QString &) { return &rows; };
        TfrBand *band = addBand(report.Pages().first(), "MD", TfrBand::btMasterData, 10, "[V]");
        band->DataSet = QStringLiteral("T");
        band->RangeBegin = c.begin;
        band->RangeEnd = c.end;
        band->RangeEndCount = c.count;
        ASSERT_TRUE(report.PrepareReport());
        QStringList printed;
        for (const TfrDisplayItem &item : report.Prepared().pages[0].items)
            printed << item.text;
        EXPECT_EQ(printed, c.printed) << c.begin << "/" << c.end;
        // These ranges have to remember the record by a bookmark, as the cursor moves while the
        // rows print.
        const bool marked = c.begin == TfrBand::rbCurrent || c.end == TfrBand::reCurrent;
        // A range at the current record leaves the data set where it stood.
        if (marked) {
            EXPECT_EQ(rows.position(), 1);
        }
        // At least one bookmark must be given back when the range needs one; the exact number is
        // left to the engine. For the other ranges the check holds for any count.
        EXPECT_GE(rows.freed, marked ? 1 : 0);
    }
    // A band without a data set prints once, or RangeEndCount times.
    TfrReport report;
    // LINE# counts the printings of the band from 1, so it shows the repeats although there is no
    // record to read.
    TfrBand *band = addBand(report.Pages().first(), "MD", TfrBand::btMasterData, 10, "[LINE#]");
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(texts(report.Prepared()), QStringList{"1:28.35:1"});
    band->RangeEnd = TfrBand::reCount;
    band->RangeEndCount = 3;
    // Preparing again replaces the earlier pages: the result holds three lines, not four.
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(texts(report.Prepared()), (QStringList{"1:28.35:1", "1:38.35:2", "1:48.35:3"}));
}

TEST(ReportPrepare, NewPageAfterAndColumns)
{
    TableSource rows({"V"}, {{"a"}, {"b"}, {"c"}});
    TfrReport report;
    report.OnFindDataSource = [&](const QString &) { return &rows; };
    TfrPage *page = report.Pages().first();
    TfrBand *band = addBand(page, "MD", TfrBand::btMasterData, 10, "[V] [PAGE#]");
    band->DataSet = QStringLiteral("T");
    band->NewPageAfter = true;
    ASSERT_TRUE(report.PrepareReport());
    // No empty page after the last record.
    EXPECT_EQ(texts(report.Prepared()), (QStringList{"1:28.35:a 1", "2:28.35:b 2", "3:28.35:c 3"}));

    // Two columns of two bands each: the third record opens the second column.
    band->NewPageAfter = false;
    // Twice the 28.35 margin plus 20 leaves room for exactly two bands of 10, so the third record
    // has to go elsewhere.
    page->Height = 28.35 * 2 + 20;
    page->Columns = 2;
    page->ColumnGap = 10;
    QList<int> columns;
    // The width is passed by reference, and the value set here decides where the next column
    // starts.
    report.Events.OnPrintColumn = [&](int col, double &width) {
        columns << col;
        width = 100;
    };
    ASSERT_TRUE(report.PrepareReport());
    ASSERT_EQ(report.Prepared().count(), 1);
    const auto &items = report.Prepared().pages[0].items;
    ASSERT_EQ(items.size(), 3);
    // Left margin, the first column's 100 and the gap of 10 put the second column at 138.35, back
    // at the top of the page.
    EXPECT_EQ(items[2].rect.topLeft(), QPointF(28.35 + 100 + 10, 28.35));
    // The event comes once for each column used, numbered from 1, not once for each band.
    EXPECT_EQ(columns, (QList<int>{1, 2}));
}

TEST(ReportPrepare, PicturesFromBlobFieldsAndNullFields)
{
    // The table source holds text, so the row keeps the picture as base64 and BlobData() decodes
    // it again. The source takes the field for a blob because its name starts with "Pic". The
    // second row's empty text counts as null.
    const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    TableSource rows({"Pic"}, {{QString::fromLatin1(png.toBase64())}, {QString()}});
    TfrReport report;
    report.OnFindDataSource = [&](const QString &) { return &rows; };
    // No text for this band, so that the items counted below come from the picture view alone.
    TfrBand *band = addBand(report.Pages().first(), "MD", TfrBand::btMasterData, 10, {});
    band->DataSet = QStringLiteral("T");
    auto *picture = new TfrPictureView;
    picture->DataField = QStringLiteral("T.\"Pic\"");
    band->AddView(picture);
    ASSERT_TRUE(report.PrepareReport());
    const auto &items = report.Prepared().pages[0].items;
    // Two records but one item: a null field leaves nothing on the page, not an empty picture.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, TfrDisplayItem::Picture);
    EXPECT_EQ(items[0].picture, png);
}

TEST(ReportPrepare, ErrorsNameTheirCause)
{
    TfrReport report;
    // Without a data set the band still prints once, which is enough to evaluate the unknown name.
    TfrBand *band = addBand(report.Pages().first(), "MD", TfrBand::btMasterData, 10, "[Nowhere]");
    try {
        report.PrepareReport();
        FAIL() << "prepared";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.message().contains("Unknown name \"Nowhere\"")) << e.what();
    }
    // The memo still holds the unknown name, so this message also shows that the data set is
    // looked up before the text is evaluated.
    band->DataSet = QStringLiteral("Missing");
    try {
        report.PrepareReport();
        FAIL() << "prepared";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.message().contains("\"Missing\"")) << e.what();
    }
    band->DataSet.clear();
    // A function that the report does not know is an error as long as no OnUserFunction handler
    // answers for it.
    qobject_cast<TfrMemoView *>(band->Views().first())->Memo = QStringList{"[Shout(1)]"};
    EXPECT_THROW(report.PrepareReport(), EReportError);
    report.Events.OnUserFunction = [](const QString &name, const QVariant &p1, const QVariant &, const QVariant &,
                                      QVariant &value) { value = name + p1.toString(); };
    // The same report prepares normally after three failures. The function's name reaches the
    // handler in capitals, so "Shout" with 1 gives "SHOUT1".
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(texts(report.Prepared()), QStringList{"1:28.35:SHOUT1"});
}

TEST(ReportPrepare, VariablesStandForTheirExpressionsWhereTheyAreUsed)
{
    TableSource names({"Name", "Amount"}, {{"Ann", "10"}, {"Bob", "4"}});
    TfrReport report;
    report.OnFindDataSource = [&](const QString &n) { return n == QLatin1String("T") ? &names : nullptr; };
    // A variable may use fields, other variables, and is found ignoring case; a field of the
    // same name wins over a variable.
    report.Variables = {{QStringLiteral("Rate"), QStringLiteral("0.5")},
                        {QStringLiteral("Share"), QStringLiteral("[Amount] * [rate]")},
                        {QStringLiteral("Name"), QStringLiteral("'hidden'")},
                        {QStringLiteral("Nothing"), QString()}};
    // Share is worked out anew for each record: 10 * 0.5 = 5 for Ann and 4 * 0.5 = 2 for Bob.
    // Nothing has an empty expression and prints as empty text; the bar at the end makes the blank
    // before it visible.
    addBand(report.Pages().first(), "MD", TfrBand::btMasterData, 10, "[Name] [SHARE] [Nothing]|")->DataSet =
        QStringLiteral("T");
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(texts(report.Prepared()), (QStringList{"1:28.35:Ann 5 |", "1:38.35:Bob 2 |"}));

    // A needs B, and B needs A again through "[a]", as names ignore case. Such a circle must end
    // in an error instead of endless expansion.
    report.Variables = {{QStringLiteral("A"), QStringLiteral("[B] + 1")}, {QStringLiteral("B"), QStringLiteral("[a]")}};
    qobject_cast<TfrMemoView *>(report.FindObject(QStringLiteral("MDMemo")))->Memo = QStringList{"[A]"};
    try {
        report.PrepareReport();
        FAIL() << "prepared";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.message().contains("refers to itself")) << e.what();
    }
}

TEST(ReportPrepare, PreparedReportsSaveAndLoad)
{
    SalesData data;
    auto report = salesReport(data);
    ASSERT_TRUE(report->PrepareReport());
    auto *picture = new TfrPictureView;
    // Ten bytes that are no real picture: the test is about carrying them unchanged, including one
    // outside ASCII. The length is given explicitly.
    picture->Picture = QByteArray("\x89PNG bytes", 10);
    report->FindObject("Title")->findChild<TfrMemoView *>();
    qobject_cast<TfrBand *>(report->FindObject("Title"))->AddView(picture);
    // The picture was added after the first preparation, so the pages must be built again to
    // contain it.
    ASSERT_TRUE(report->PrepareReport());
    const QByteArray saved = report->Prepared().save();
    TfrPreparedReport loaded;
    loaded.load(saved);
    EXPECT_EQ(loaded.pages, report->Prepared().pages);
    // Saving what was loaded gives the same bytes, so nothing is lost or reordered on the way.
    EXPECT_EQ(loaded.save(), saved);
    EXPECT_THROW(loaded.load(QByteArray("<KorvelReport format=\"1\"/>")), EReportError);
    // The refused document left the pages loaded before in place.
    EXPECT_EQ(loaded.count(), 2);
}

TEST(ReportPrepare, CompositeRunsItsReportsInTurn)
{
    SalesData data;
    auto sales = salesReport(data);
    TfrReport cover;
    addBand(cover.Pages().first(), "T", TfrBand::btReportTitle, 10, "Cover");
    TfrCompositeReport composite;
    composite.AddReport(&cover);
    // The list takes plain pointers and the unique_ptr keeps the report; both reports are declared
    // before the composite and so outlive it.
    composite.AddReport(sales.get());
    // Adding the composite to itself must have no effect; running it as one of its own reports
    // would not come to an end.
    composite.AddReport(&composite);
    ASSERT_TRUE(composite.PrepareReport());
    ASSERT_EQ(composite.Prepared().count(), 3);
    EXPECT_EQ(composite.Prepared().pages[0].items[0].text, QStringLiteral("Cover"));
    // The cover takes index 0, so the second sales page lies at index 2 here and at index 1 in its
    // own report.
    EXPECT_EQ(composite.Prepared().pages[2], sales->Prepared().pages[1]);
    composite.ClearReportList();
    // An empty list is no error: preparation succeeds, and the pages of the earlier run are gone.
    ASSERT_TRUE(composite.PrepareReport());
    EXPECT_EQ(composite.Prepared().count(), 0);
}

} // namespace
