// The button grid with 100,000 rows of five typed columns (text, integer, decimal, date with time,
// currency): filling it and sorting it by two columns, and scrolling through it page by page with
// every page painted. The baseline is a QTableView over a plain table model holding the same data
// as typed values, sorted the same way (stable, by the same two columns) and scrolled the same way.

#include "platform/vcl/buttongrid.h"

#include "core/cachelist.h"

#include "bench/benchutil.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kScrollSteps = 200;
const QSize kViewSize(640, 480);

// One record, as typed values and as the $LIST the server sends for it.
struct Record {
    QString name;
    int qty;
    double price;
    qint64 day;
    int seconds;
    double cost;
    QByteArray list;
};

const std::vector<Record> &records()
{
    static const std::vector<Record> all = [] {
        static const char *const words[] = {"anchor", "Bridge", "candle", "Delta", "ember", "Falcon", "garnet", "Harbor",
                                            "island", "Juniper", "kettle", "Lantern", "meadow", "Nutmeg", "orchid"};
        QRandomGenerator random(100000);
        std::vector<Record> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            Record r;
            r.name = QString::fromLatin1(words[random.bounded(15)]) + QString::number(random.bounded(1000));
            r.qty = int(random.bounded(500));
            r.price = random.bounded(1000000) / 100.0;
            r.day = 60000 + random.bounded(5000);
            r.seconds = int(random.bounded(86400));
            r.cost = random.bounded(100000) / 4.0;
            r.list = TCacheList::Build({r.name.toLatin1(), r.qty, r.price,
                                        QByteArray::number(r.day) + ',' + QByteArray::number(r.seconds), r.cost});
            out.push_back(std::move(r));
        }
        return out;
    }();
    return all;
}

vcl::TButtonGrid *makeGrid()
{
    auto *grid = new vcl::TButtonGrid();
    grid->resize(kViewSize);
    grid->SetFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    grid->AddColumn(QStringLiteral("Name"), 120, vcl::taLeftJustify, vcl::ctString, vcl::csRead);
    grid->AddColumn(QStringLiteral("Qty"), 60, vcl::taRightJustify, vcl::ctInteger, vcl::csRead);
    grid->AddColumn(QStringLiteral("Price"), 110, vcl::taRightJustify, vcl::ctDouble, vcl::csRead);
    grid->AddColumn(QStringLiteral("When"), 150, vcl::taLeftJustify, vcl::ctDate, vcl::csRead);
    grid->AddColumn(QStringLiteral("Cost"), 100, vcl::taRightJustify, vcl::ctCurrency, vcl::csRead);
    grid->show();
    return grid;
}

void fillGrid(vcl::TButtonGrid &grid)
{
    const std::vector<Record> &data = records();
    grid.BeginUpdate();
    for (int i = 0; i < kRows; ++i)
        grid.AddObject(data[size_t(i)].list, QString::number(i));
    grid.EndUpdate();
}

// ---- The baseline: a plain model with typed values ----------------------------------------------

class PlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        const Record &r = *FRows[size_t(index.row())];
        switch (index.column()) {
        case 0: return r.name;
        case 1: return r.qty;
        case 2: return r.price;
        case 3: return QDateTime(QDate(1840, 12, 31).addDays(r.day), QTime(0, 0)).addSecs(r.seconds);
        default: return FLocale.toCurrencyString(r.cost, QString());
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const names[] = {"Name", "Qty", "Price", "When", "Cost"};
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < 5)
            return QString::fromLatin1(names[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    void sort(int column, Qt::SortOrder order) override
    {
        Q_EMIT layoutAboutToBeChanged();
        // Stable, by this column and then by the previous key, as the grid's key stack does.
        const int previous = FSortColumn;
        auto less = [column, previous](const Record *a, const Record *b) {
            int c = compare(*a, *b, column);
            if (c == 0 && previous >= 0 && previous != column)
                c = compare(*a, *b, previous);
            return c < 0;
        };
        if (order == Qt::AscendingOrder)
            std::stable_sort(FRows.begin(), FRows.end(), less);
        else
            std::stable_sort(FRows.begin(), FRows.end(), [&less](const Record *a, const Record *b) { return less(b, a); });
        FSortColumn = column;
        Q_EMIT layoutChanged();
    }
    void setRecords(const std::vector<Record> &data)
    {
        beginResetModel();
        FRows.clear();
        FRows.reserve(data.size());
        for (const Record &r : data)
            FRows.push_back(&r);
        endResetModel();
    }

private:
    static int compare(const Record &a, const Record &b, int column)
    {
        auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
        switch (column) {
        case 0: return QString::compare(a.name, b.name, Qt::CaseInsensitive);
        case 1: return cmp(a.qty, b.qty);
        case 2: return cmp(a.price, b.price);
        case 3: return a.day != b.day ? cmp(a.day, b.day) : cmp(a.seconds, b.seconds);
        default: return cmp(a.cost, b.cost);
        }
    }

    std::vector<const Record *> FRows;
    QLocale FLocale{QLocale::English, QLocale::UnitedStates};
    int FSortColumn = -1;
};

QTableView *makeView(PlainModel &model)
{
    auto *view = new QTableView();
    view->resize(kViewSize);
    view->setModel(&model);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(24);
    view->verticalHeader()->hide();
    view->show();
    return view;
}

// ---- Benchmarks ---------------------------------------------------------------------------------

void BM_GridFillAndSort(benchmark::State &state)
{
    records();
    for (auto _ : state) {
        std::unique_ptr<vcl::TButtonGrid> grid(makeGrid());
        fillGrid(*grid);
        grid->SortByColumn(0);
        grid->SortByColumn(2);
        benchmark::DoNotOptimize(grid->GetCells(1, 1));
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}

void BM_TableViewFillAndSort(benchmark::State &state)
{
    records();
    for (auto _ : state) {
        PlainModel model;
        std::unique_ptr<QTableView> view(makeView(model));
        model.setRecords(records());
        view->sortByColumn(0, Qt::AscendingOrder);
        view->sortByColumn(2, Qt::AscendingOrder);
        benchmark::DoNotOptimize(model.index(0, 0).data());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void BM_GridScroll(benchmark::State &state)
{
    std::unique_ptr<vcl::TButtonGrid> grid(makeGrid());
    fillGrid(*grid);
    QPixmap target(kViewSize);
    for (auto _ : state) {
        for (int step = 0; step < kScrollSteps; ++step) {
            grid->SetTopRow(1 + step * (kRows / kScrollSteps));
            grid->viewport()->render(&target);
        }
    }
}

void BM_TableViewScroll(benchmark::State &state)
{
    PlainModel model;
    std::unique_ptr<QTableView> view(makeView(model));
    model.setRecords(records());
    QPixmap target(kViewSize);
    QScrollBar *bar = view->verticalScrollBar();
    for (auto _ : state) {
        for (int step = 0; step < kScrollSteps; ++step) {
            bar->setValue(step * (kRows / kScrollSteps));
            view->viewport()->render(&target);
        }
    }
}

} // namespace

BENCHMARK(BM_GridFillAndSort)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TableViewFillAndSort)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_GridScroll)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TableViewScroll)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const struct {
        const char *what;
        const char *grid;
        const char *view;
    } pairs[] = {
        {"fill and sort 100,000 rows by two columns", "BM_GridFillAndSort", "BM_TableViewFillAndSort"},
        {"scroll 100,000 rows, 200 pages painted", "BM_GridScroll", "BM_TableViewScroll"},
    };
    for (const auto &p : pairs) {
        const double grid = reporter.seconds[p.grid];
        const double view = reporter.seconds[p.view];
        if (grid > 0 && view > 0)
            std::printf("%s: button grid %.1f ms, QTableView %.1f ms, ratio %.2f\n", p.what, grid * 1000, view * 1000,
                        grid / view);
    }
    return 0;
}
