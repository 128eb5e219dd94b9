// Listing a large namespace into the server object picker: 20,000 routines and 5,000 classes
// against the test server, in time and in round trips, beside one class query that returns the
// same names (every row one group of one request). For the routines also the walk with one
// $ORDER and one $GET request per routine, which the picker's batched walk replaces.

#include "bench/roundtrips.h"
#include "ide/picker/cachedialogform.h"
#include "ide/picker/pickerserver.h"

#include "core/listquery.h"
#include "core/listquerytarget.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/servertext.h"
#include "testserver/system/classqueries.h"
#include "testserver/system/testserver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRoutines = 20000;
constexpr int kClasses = 5000;

QByteArray routineName(int i)
{
    return "Bench" + QByteArray::number(i / 100) + "R" + QByteArray::number(i % 100);
}

// The baseline: one query whose rows are the names, as a server-side routine listing would be.
class NamesQuery : public ts::QueryProvider {
public:
    std::optional<ts::CompiledQueryInfo> findQuery(const ts::GlobalStore &, const QByteArray &className,
                                                   const QByteArray &queryName) const override
    {
        if (className != "Bench.Names" || queryName != "Routines")
            return std::nullopt;
        return ts::CompiledQueryInfo{className, queryName, "Name:%String,Language:%String", 0};
    }
    void run(const ts::GlobalStore &globals, const ts::CompiledQueryInfo &, const std::vector<ts::Value> &,
             const std::function<void(const QList<QByteArray> &row)> &row) const override
    {
        for (QByteArray n = globals.order("ROUTINE", {QByteArray()}); !n.isEmpty(); n = globals.order("ROUTINE", {n})) {
            const auto language = globals.get("ROUTINE", {n, "LANG"});
            row({n, language ? language->text : QByteArray()});
        }
    }
};

struct Setup {
    Setup()
    {
        server = std::make_unique<ts::TestServer>(ts::TestServerOptions{});
        ts::GlobalStore &store = server->store();
        store.withLock([](ts::GlobalData &data) {
            for (int i = 0; i < kRoutines; ++i) {
                const QByteArray name = routineName(i);
                data.set("ROUTINE", {name, "0", "0"}, ts::StoredValue{"1", true});
                data.set("ROUTINE", {name, "0", "1"}, ts::StoredValue{name + " q", false});
                data.set("ROUTINE", {name, "LANG"}, ts::StoredValue{i % 10 == 0 ? "9" : "0", true});
            }
        });
        QList<ts::CatalogClass> classes;
        for (int i = 0; i < kClasses; ++i) {
            ts::CatalogClass c;
            c.name = "Bench" + QByteArray::number(i / 50) + ".Class" + QByteArray::number(i % 50);
            c.super = "%Library.Persistent";
            classes.append(c);
        }
        server->system().addQueryProvider(std::make_shared<ts::ClassCatalogQueryProvider>(classes));
        server->system().addQueryProvider(std::make_shared<NamesQuery>());
        const std::uint16_t port = server->start();
        server->protocol().transcript().setRecording(false);
        connection = roundtrips::connectLocal(port, 60000);
        form = std::make_unique<TCustomCacheDialogForm>();
        form->SetConnection(connection.get());
    }

    int job() const { return connection->Job().toInt(); }

    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TMConnect> connection;
    std::unique_ptr<TCustomCacheDialogForm> form;
};

Setup *gSetup = nullptr;

long long oneQuery(const QString &className, const QString &queryName)
{
    TMListQuery listQuery;
    listQuery.SetCacheConnect(gSetup->connection.get());
    ListQueryTarget target(listQuery);
    TMObjectHolder holder;
    holder.SetCacheConnect(gSetup->connection.get());
    holder.SetCacheListQuery(&target);
    holder.RunClassQuery(className, queryName);
    const long long rows = listQuery.RowCount();
    listQuery.Close();
    return rows;
}

long long pickerList(const char *mask)
{
    gSetup->form->ListByMask(QString::fromLatin1(mask));
    return gSetup->form->lvItems->Items().Count();
}

// One $ORDER request per routine and one $GET for its language.
long long oneByOneRoutines()
{
    TMConnect &c = *gSetup->connection;
    long long count = 0;
    QByteArray n = c.Eval("$O(^ROUTINE(\"\"))");
    while (!n.isEmpty()) {
        const QByteArray quoted = '"' + QByteArray(n).replace("\"", "\"\"") + '"';
        if (c.Eval("$G(^ROUTINE(" + quoted + ",\"LANG\"))") != "9")
            ++count;
        n = c.Eval("$O(^ROUTINE(" + quoted + "))");
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    return roundtrips::runAndCompare(argc, argv, gSetup,
                                     {
                                         {"RoutinesOneQuery", [] { return oneQuery(QStringLiteral("Bench.Names"), QStringLiteral("Routines")); }, 3},
                                         {"RoutinesPicker", [] { return pickerList("*.INT"); }, 3},
                                         {"RoutinesOneRequestPerName", oneByOneRoutines, 1},
                                         {"ClassesOneQuery", [] { return oneQuery(QStringLiteral("%ClassDefinition"), QStringLiteral("ClassInfo")); }, 3},
                                         {"ClassesPicker", [] { return pickerList("*.cls"); }, 3},
                                     },
                                     "the one query",
                                     {
                                         {"20,000 routines, picker (batched walk)", "RoutinesPicker", "RoutinesOneQuery"},
                                         {"20,000 routines, one request per name", "RoutinesOneRequestPerName", "RoutinesOneQuery"},
                                         {"5,000 classes, picker (class query)", "ClassesPicker", "ClassesOneQuery"},
                                     });
}
