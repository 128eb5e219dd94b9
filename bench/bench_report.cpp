// A report of 1,000 pages over a client data set of 20,000 rows (20 data bands a page, each with
// three memos, and a page header and footer with the page count, so the report runs twice). The
// baseline writes the same text lines with QPainter into a PDF directly. Printed: the time per
// page of preparing, of preparing and writing the PDF, and of the baseline, with the ratios.

#include "platform/report/reportobjects.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportprepared.h"
#include "runtime/data/fdataset/clientdataset.h"
#include "runtime/reports/reportbinding.h"

#include "core/cachelist.h"

#include "bench/benchutil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRowsPerPage = 20;
constexpr int kPages = 1000;
constexpr int kRows = kRowsPerPage * kPages;
constexpr double kBand = 18, kHeader = 20, kFooter = 20, kMargin = 20;

struct Data {
    Data()
    {
        TFFieldDef &no = ds.FieldDefs().Add();
        no.SetFieldName(QStringLiteral("No"));
        TFFieldDef &name = ds.FieldDefs().Add();
        name.SetFieldName(QStringLiteral("Name"));
        TFFieldDef &amount = ds.FieldDefs().Add();
        amount.SetFieldName(QStringLiteral("Amount"));
        for (int i = 1; i <= kRows; ++i)
            ds.AddRow(TCacheList::Build({QByteArray::number(i), "Customer " + QByteArray::number(i),
                                         QByteArray::number(i % 977) + ".50"}));
    }
    TClientDataSet ds;
};

Data *data = nullptr;
QTemporaryDir *folder = nullptr;

TfrMemoView *memo(TfrBand *band, double left, double width, const QString &text)
{
    auto *view = new TfrMemoView;
    view->Left = left;
    view->Width = width;
    view->Height = band->Height;
    view->Memo = QStringList{text};
    band->AddView(view);
    return view;
}

std::unique_ptr<TfrReport> makeReport(TFDataSetSource &source)
{
    auto report = std::make_unique<TfrReport>();
    report->OnFindDataSource = [&source](const QString &) { return &source; };
    TfrPage *page = report->Pages().first();
    page->LeftMargin = page->TopMargin = page->RightMargin = page->BottomMargin = kMargin;
    page->Height = 2 * kMargin + kHeader + kFooter + kRowsPerPage * kBand;
    auto *header = new TfrBand(page);
    header->BandType = TfrBand::btPageHeader;
    header->Height = kHeader;
    memo(header, 0, 400, QStringLiteral("Customers, page [PAGE#] of [TOTALPAGES]"));
    auto *rows = new TfrBand(page);
    rows->BandType = TfrBand::btMasterData;
    rows->DataSet = QStringLiteral("Customers");
    rows->Height = kBand;
    memo(rows, 0, 60, QStringLiteral("[No]"));
    memo(rows, 60, 300, QStringLiteral("[Name]"));
    memo(rows, 360, 120, QStringLiteral("[Amount]"))->Alignment = TfrMemoView::taRightJustify;
    auto *footer = new TfrBand(page);
    footer->BandType = TfrBand::btPageFooter;
    footer->Height = kFooter;
    memo(footer, 0, 400, QStringLiteral("[PAGE#]"));
    return report;
}

void BM_Prepare(benchmark::State &state)
{
    TFDataSetSource source(&data->ds);
    auto report = makeReport(source);
    for (auto _ : state) {
        report->PrepareReport();
        if (report->Prepared().count() != kPages)
            state.SkipWithError("the report did not come out at 1,000 pages");
    }
}

void BM_PrepareAndPdf(benchmark::State &state)
{
    TFDataSetSource source(&data->ds);
    auto report = makeReport(source);
    for (auto _ : state) {
        report->PrepareReport();
        ReportOutput::writePdf(report->Prepared(), folder->filePath(QStringLiteral("report.pdf")));
    }
}

// The same lines drawn straight into a PDF.
void BM_DirectPdf(benchmark::State &state)
{
    for (auto _ : state) {
        QPdfWriter writer(folder->filePath(QStringLiteral("direct.pdf")));
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(595.28, 2 * kMargin + kHeader + kFooter + kRowsPerPage * kBand),
                                     QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        TClientDataSet &ds = data->ds;
        ds.First();
        for (int p = 1; p <= kPages; ++p) {
            if (p > 1)
                writer.newPage();
            double y = kMargin;
            painter.drawText(QRectF(kMargin, y, 400, kHeader), QStringLiteral("Customers, page %1 of %2").arg(p).arg(kPages));
            y += kHeader;
            for (int r = 0; r < kRowsPerPage && !ds.Eof(); ++r, ds.Next()) {
                painter.drawText(QRectF(kMargin, y, 60, kBand), ds.FieldDisplayText(QStringLiteral("No")));
                painter.drawText(QRectF(kMargin + 60, y, 300, kBand), ds.FieldDisplayText(QStringLiteral("Name")));
                painter.drawText(QRectF(kMargin + 360, y, 120, kBand), Qt::AlignRight,
                                 ds.FieldDisplayText(QStringLiteral("Amount")));
                y += kBand;
            }
            painter.drawText(QRectF(kMargin, y, 400, kFooter), QString::number(p));
        }
    }
}

} // namespace

BENCHMARK(BM_DirectPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareAndPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Data rows;
    data = &rows;
    QTemporaryDir dir;
    folder = &dir;
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double base = reporter.seconds["BM_DirectPdf"];
    const double prepare = reporter.seconds["BM_Prepare"];
    const double both = reporter.seconds["BM_PrepareAndPdf"];
    if (base > 0 && prepare > 0 && both > 0)
        std::printf("direct PDF %.2f ms per page; preparing %.2f ms per page (ratio %.2f); preparing and "
                    "writing the PDF %.2f ms per page (ratio %.2f)\n",
                    base * 1e3 / kPages, prepare * 1e3 / kPages, prepare / base, both * 1e3 / kPages, both / base);
    data = nullptr;
    folder = nullptr;
    return 0;
}
