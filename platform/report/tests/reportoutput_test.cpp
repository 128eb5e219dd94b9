// Printing, PDF, the exports (against golden files) and the preview window.
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "platform/report/tests/reportfixtures.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// A file that cannot be opened reads as empty, so a missing golden file shows as a mismatch with
// the export, and a print job that left no file counts as 0 pages.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number of pages of a PDF written by Qt (one "/Type /Page" object per page).
int pdfPages(const QByteArray &pdf)
{
    // The character class after "Page" keeps the page tree node "/Type /Pages" out of the count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // Latin-1 turns each byte into one character, so the binary streams in the PDF cannot upset
    // the conversion.
    return int(QString::fromLatin1(pdf).count(page));
}

// The sales report with a few awkward texts: a quote, a comma, a brace, markup and a non-ASCII
// letter, which each format must escape in its own way.
std::unique_ptr<TfrReport> exportReport(SalesData &data)
{
    auto report = salesReport(data);
    qobject_cast<TfrMemoView *>(report->FindObject("TitleMemo"))->Memo =
        QStringList{"Sales, \"quoted\" {braced} <b>&amp; Zoë", "second line"};
    // A right-aligned column with two decimals beside the item texts, so that the exports have to
    // place a second text on the same row.
    auto *amount = new TfrMemoView;
    amount->SetName("Right");
    amount->Left = 210;
    amount->Width = 60;
    amount->Alignment = TfrMemoView::taRightJustify;
    amount->Memo = QStringList{"[FORMATFLOAT('0.00', [Amount])]"};
    qobject_cast<TfrBand *>(report->FindObject("Item"))->AddView(amount);
    auto *line = new TfrLineView;
    line->Width = 280;
    line->Height = 0;
    qobject_cast<TfrBand *>(report->FindObject("Summary"))->AddView(line);
    return report;
}

TEST(ReportOutput, ExportsMatchTheirGoldenFiles)
{
    SalesData data;
    auto report = exportReport(data);
    ASSERT_TRUE(report->PrepareReport());
    const QString golden = QStringLiteral(KORVEL_SOURCE_ROOT "/platform/report/tests/golden/");
    TfrTextExport text;
    TfrCSVExport csv;
    TfrHTMExport htm;
    TfrHTML2Export html;
    TfrRTFExport rtf;
    TfrXMLExcelExport xls;
    const QList<TfrExportFilter *> filters{&text, &csv, &htm, &html, &rtf, &xls};
    // No call here hands the filters over: Available() has to know them from their construction.
    // The comparison is by pointer and order, so the list must follow the order of the
    // declarations above.
    EXPECT_EQ(TfrExportFilter::Available(), filters);
    QTemporaryDir dir;
    for (TfrExportFilter *filter : filters) {
        // The extension alone tells the written files apart, so it must differ for each filter, as
        // "htm" and "html" do.
        const QString name = QStringLiteral("sales.") + filter->Extension();
        const QString written = dir.filePath(name);
        filter->ExportToFile(report->Prepared(), written);
        if (qEnvironmentVariableIsSet("KORVEL_UPDATE_GOLDEN"))
            QFile::copy(written, golden + name);
        // The comparison is byte for byte. It does not stop the loop, so one run shows each format
        // that differs, by its file name.
        EXPECT_EQ(readFile(written), readFile(golden + name)) << name.toStdString();
    }
    // A file that cannot be written is an error with the name in it.
    try {
        csv.ExportToFile(report->Prepared(), dir.filePath("missing/folder/x.csv"));
        FAIL() << "written";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.message().contains("x.csv")) << e.what();
    }
}

TEST(ReportOutput, PageRanges)
{
    // An empty range means the whole report and "2-" runs to the last page. Pages outside the
    // report are dropped without an error: "3-9" of 4 gives 3 and 4, "0,5" of 4 gives none. The
    // order written is kept, so "3,1" prints backwards.
    const struct {
        const char *range;
        int count;
        QList<int> pages;
    } cases[] = {
        {"", 3, {1, 2, 3}},
        {"2", 3, {2}},
        {"1,3", 3, {1, 3}},
        {" 2 - 3 ", 3, {2, 3}},
        {"2-", 4, {2, 3, 4}},
        {"3-9", 4, {3, 4}},
        {"0,5", 4, {}},
        {"3,1", 3, {3, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportOutput::parsePageRange(QString::fromLatin1(c.range), c.count), c.pages) << c.range;
    // Bad syntax throws, unlike a page number out of range. A range needs its start, so "-3" is
    // refused although "2-" is accepted.
    for (const char *bad : {"a", "1;2", "-3", "1,,2", "1-2-3"})
        EXPECT_THROW(ReportOutput::parsePageRange(QString::fromLatin1(bad), 5), EReportError) << bad;
}

TEST(ReportOutput, PdfAndPrintingWriteTheSelectedPagesAndCopies)
{
    SalesData data;
    auto report = exportReport(data);
    ASSERT_TRUE(report->PrepareReport());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("sales.pdf");
    ReportOutput::writePdf(report->Prepared(), pdf);
    const QByteArray bytes = readFile(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    // The memo and the line added by exportReport() must not push the report beyond its two pages;
    // the page counts of the jobs below rest on this too.
    EXPECT_EQ(pdfPages(bytes), 2);
    // The temporary folder is deleted at the end of the test; the variable holds the path to which
    // the PDF is copied for a look at it.
    if (qEnvironmentVariableIsSet("KORVEL_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KORVEL_KEEP_PDF"));
    EXPECT_THROW(ReportOutput::writePdf(report->Prepared(), dir.filePath("no/such/dir.pdf")), EReportError);

    // The pages written are the selected pages times the copies: "1-2" twice gives 4. Page 7 of a
    // two-page report selects nothing, which still counts as a successful job with 0 pages.
    const struct {
        const char *range;
        int copies;
        int pages;
    } jobs[] = {{"", 1, 2}, {"2", 3, 3}, {"1-2", 2, 4}, {"7", 1, 0}};
    for (const auto &job : jobs) {
        QPrinter printer(QPrinter::HighResolution);
        // The job's index in the array makes the file name unique, which works because the loop
        // variable is a reference into the array.
        const QString out = dir.filePath(QStringLiteral("print%1-%2.pdf").arg(&job - jobs).arg(job.copies));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        ASSERT_TRUE(ReportOutput::print(report->Prepared(), printer, QString::fromLatin1(job.range), job.copies));
        EXPECT_EQ(pdfPages(readFile(out)), job.pages) << job.range << " x" << job.copies;
    }
}

TEST(ReportOutput, PreviewZoomsFindsAndReportsClicks)
{
    SalesData data;
    auto report = exportReport(data);
    ASSERT_TRUE(report->PrepareReport());
    report->InitialZoom = TfrReport::pzOnePage;
    report->PreviewButtons = TfrReport::TPreviewButtons(TfrReport::pbZoom | TfrReport::pbFind | TfrReport::pbExit);
    QList<TfrView *> clicked;
    report->Events.OnObjectClick = [&](TfrView *view) { clicked << view; };
    TfrPreviewForm preview(report.get());
    // The zooms that fit a page depend on the window, so its size is fixed and it is shown before
    // the first scale is read. That first scale comes from InitialZoom, set before the form was
    // built.
    preview.resize(800, 600);
    preview.show();
    // One page fits the window, two pages side by side are smaller, the page width fits without
    // a horizontal scroll bar, and 100% is the screen's size of a point.
    const double onePage = preview.scale();
    preview.setZoom(TfrPreviewForm::ZoomTwoPages);
    EXPECT_LT(preview.scale(), onePage);
    preview.setZoom(TfrPreviewForm::ZoomPageWidth);
    EXPECT_LE(preview.pageStrip()->width(), preview.pageStrip()->parentWidget()->width());
    // The lower bound shows that the width is really used: the strip may be less than 40 pixels
    // narrower than its parent.
    EXPECT_GT(preview.pageStrip()->width(), preview.pageStrip()->parentWidget()->width() - 40);
    preview.setZoom(100);
    // A point is 1/72 inch, so a screen of 96 dpi gives a scale of 96 / 72 = 1.33.
    EXPECT_DOUBLE_EQ(preview.scale(), preview.logicalDpiX() / 72.0);
    // Buttons the report does not name are hidden.
    EXPECT_FALSE(preview.button(TfrReport::pbPrint)->isVisibleTo(&preview));
    EXPECT_TRUE(preview.button(TfrReport::pbExit)->isVisibleTo(&preview));

    preview.setZoom(200);
    EXPECT_EQ(preview.currentPage(), 1);
    // The search ignores case: "grand" finds "Grand 26" in the summary and makes its page the
    // current one.
    EXPECT_TRUE(preview.find("grand"));
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_FALSE(preview.find("nowhere"));

    // The title memo sits at (10, 10) on page 1.
    preview.setZoom(100);
    // Read after the zoom was set, since the click position depends on it. The point lies 5 points
    // inside the memo's corner: at 96 dpi, 15 points are 20 pixels beyond the gap around the page.
    const double s = preview.scale();
    const QPoint onTitle(int(TfrPreviewForm::PageGap + 15 * s), int(TfrPreviewForm::PageGap + 15 * s));
    EXPECT_EQ(preview.viewAt(onTitle), report->FindObject("TitleMemo")->Handle());
    EXPECT_EQ(preview.viewAt(QPoint(1, 1)), 0);
    QTest::mouseClick(preview.pageStrip(), Qt::LeftButton, {}, onTitle);
    QTest::mouseClick(preview.pageStrip(), Qt::LeftButton, {}, QPoint(1, 1));
    // The click in the gap adds nothing, and the view reported is the template's own object, not a
    // copy made for the page.
    EXPECT_EQ(clicked, QList<TfrView *>{qobject_cast<TfrView *>(report->FindObject("TitleMemo"))});
}

} // namespace
