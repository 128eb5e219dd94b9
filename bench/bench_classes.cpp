// The class workspace with 10,000 classes on the test server:
//   - loading the class list (the class query, the catalogue, the family lists, the explorer's
//     nodes and their order) against the class query alone, rows read and nothing built;
//   - the explorer's filter applied for every prefix of a mask as it is typed ("P*", "Pk*", ...
//     "Pkg042.Class04217*"), against a QSortFilterProxyModel (sorted, without letter case) over
//     a QStringListModel of the same names given the same masks.

#include "ide/shell/datamodule.h"
#include "ide/shell/mainform.h"
#include "ide/shell/services.h"

#include "core/listquery.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/prompts.h"
#include "core/dataset/field.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/workbench/filtercontrol.h"
#include "testserver/system/dictionarymodel.h"
#include "testserver/system/testserver.h"

#include "bench/benchutil.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kPackages = 100;
constexpr int kPerPackage = 100;

QByteArray className(int package, int index)
{
    return QByteArray("Pkg") + QByteArray::number(package).rightJustified(3, '0') + ".Class"
        + QByteArray::number(package * kPerPackage + index).rightJustified(5, '0');
}

// 100 packages of 100 classes: each class derives from the one before it in its package; the
// first ones from %Library.Persistent, %Library.TMFormClass (packages 1 to 3, so the form family
// has chains to complete) or %Library.RegisteredObject.
void seedClasses(ts::GlobalStore &store)
{
    const QByteArray global = ts::dictstore::kGlobal;
    for (int p = 0; p < kPackages; ++p) {
        for (int i = 0; i < kPerPackage; ++i) {
            const QByteArray name = className(p, i);
            const QByteArray super = i > 0                ? className(p, i - 1)
                                     : p % 2 == 0         ? QByteArray("%Library.Persistent")
                                     : (p >= 1 && p <= 3) ? QByteArray("%Library.TMFormClass")
                                                          : QByteArray("%Library.RegisteredObject");
            store.set(global, {name}, ts::StoredValue{"1", true});
            store.set(global, {name, "Super"}, ts::StoredValue{super, false});
            if (p % 2 == 0)
                store.set(global, {name, "ClassType"}, ts::StoredValue{"persistent", false});
        }
    }
}

// The development environment on a server holding the classes.
struct Workspace {
    Workspace()
    {
        server = std::make_unique<ts::TestServer>(ts::TestServerOptions{});
        seedClasses(server->store());
        const std::uint16_t port = server->start();
        dm = std::make_unique<TDM>(nullptr, dir.filePath(QStringLiteral("settings.ini")));
        dm->Connect(TConnectValues{QStringLiteral("127.0.0.1"), QString(), QString::number(port), QStringLiteral("USER"),
                                   QStringLiteral("10"), QStringLiteral("bench"), QString()});
        form = std::make_unique<TMainForm>(*dm);
        services = std::make_unique<TIdeServices>(*form);
        // The reads of the life cycle are not what is measured.
        form->SetObjectLifecycle(nullptr);
        form->FormShow();
    }
    ~Workspace()
    {
        services.reset();
        form.reset();
        dm.reset();
        server->stop();
    }
    TClassWorkspace &classes() { return services->Classes(); }

    ScopedUserPrompts prompts{std::make_unique<SilentUserPrompts>()};
    QTemporaryDir dir;
    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TIdeServices> services;
};

Workspace *gWorkspace = nullptr;

// Every prefix of the mask as it is typed, each closed with "*" as the filter bar would need it.
QStringList typedMasks()
{
    const QString typed = QStringLiteral("Pkg042.Class04217");
    QStringList masks;
    for (int n = 1; n <= typed.size(); ++n)
        masks.append(typed.left(n) + QLatin1Char('*'));
    return masks;
}

void BM_ClassQueryAlone(benchmark::State &state)
{
    TDM &dm = *gWorkspace->dm;
    for (auto _ : state) {
        dm.COH->RunClassQuery(QStringLiteral("%Dictionary.ClassDefinition"), QStringLiteral("Summary"));
        int rows = 0;
        for (; !dm.CLQ->Eof(); dm.CLQ->Next()) {
            for (int column = 0; column < 8; ++column)
                benchmark::DoNotOptimize(dm.CLQ->Fields().Fields(column)->AsString());
            ++rows;
        }
        dm.CLQ->Close();
        if (rows != kPackages * kPerPackage) {
            state.SkipWithError("the class query did not list every class");
            break;
        }
    }
}

void BM_LoadClassList(benchmark::State &state)
{
    TClassWorkspace &classes = gWorkspace->classes();
    for (auto _ : state) {
        classes.LoadClassList();
        if (classes.ClassTree->RootCount() != kPackages * kPerPackage) {
            state.SkipWithError("the explorer does not show every class");
            break;
        }
    }
}

void BM_ExplorerFilterAsTyped(benchmark::State &state)
{
    TClassWorkspace &classes = gWorkspace->classes();
    TFilterControl *bar = gWorkspace->form->FilterBar(TBrowserTab::Classes);
    bar->SetFilter(QStringLiteral("*"));
    bar->SetActive(true);
    const QStringList masks = typedMasks();
    for (auto _ : state) {
        for (const QString &mask : masks) {
            bar->SetFilter(mask);
            classes.ApplyClassTreeFilter();
        }
        if (classes.ClassTree->RootCount() != 1) {
            state.SkipWithError("the last mask does not leave one class");
            break;
        }
    }
    bar->SetActive(false);
}

void BM_ProxyModelFilterAsTyped(benchmark::State &state)
{
    QStringList names;
    for (int p = 0; p < kPackages; ++p) {
        for (int i = 0; i < kPerPackage; ++i)
            names.append(QString::fromLatin1(className(p, i)));
    }
    QStringListModel model(names);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterCaseSensitivity(Qt::CaseSensitive);
    proxy.sort(0);
    QTreeView view;
    view.setModel(&proxy);
    const QStringList masks = typedMasks();
    for (auto _ : state) {
        for (const QString &mask : masks) {
            proxy.setFilterWildcard(mask);
            benchmark::DoNotOptimize(proxy.rowCount());
        }
        if (proxy.rowCount() != 1) {
            state.SkipWithError("the last mask does not leave one name");
            break;
        }
        proxy.setFilterWildcard(QStringLiteral("*"));
    }
}


} // namespace

BENCHMARK(BM_ClassQueryAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadClassList)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProxyModelFilterAsTyped)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ExplorerFilterAsTyped)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    {
        Workspace workspace;
        gWorkspace = &workspace;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        gWorkspace = nullptr;
    }
    benchmark::Shutdown();
    const double query = reporter.seconds["BM_ClassQueryAlone"];
    const double load = reporter.seconds["BM_LoadClassList"];
    if (query > 0 && load > 0)
        std::printf("LoadClassList of %d classes: %.0f ms, the class query alone %.0f ms, ratio %.1f\n",
                    kPackages * kPerPackage, load * 1000, query * 1000, load / query);
    const double proxy = reporter.seconds["BM_ProxyModelFilterAsTyped"];
    const double explorer = reporter.seconds["BM_ExplorerFilterAsTyped"];
    const int keys = int(typedMasks().size());
    if (proxy > 0 && explorer > 0)
        std::printf("Explorer filter over %d classes, %d masks as typed: %.1f ms a mask, QSortFilterProxyModel %.2f ms a "
                    "mask, ratio %.1f\n",
                    kPackages * kPerPackage, keys, explorer * 1000 / keys, proxy * 1000 / keys, explorer / proxy);
    return 0;
}
