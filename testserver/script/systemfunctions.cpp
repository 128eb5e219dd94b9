// $ZUTIL and $VIEW: the namespace and stack functions a job asks about itself, and what it may
// learn of the whole server through its tables (jobs, namespaces).

#include "testserver/script/process.h"
#include "testserver/script/runtime.h"
#include "testserver/script/systemtables.h"

#include <algorithm>

namespace ts {

SystemTables &Process::tables() const
{
    if (!FTables)
        raise(merr::Function, "this process has no server tables");
    return *FTables;
}

Value Process::zutil(qint64 code, const std::vector<Value> &args)
{
    const size_t n = args.size();
    const auto needArgs = [&](size_t min, size_t max) {
        if (n < min || n > max)
            raise(merr::Syntax, "$ZU");
    };
    const QByteArray where = "$ZU(" + QByteArray::number(code) + ")";
    switch (code) {
    case 5:
        if (n >= 2) {
            switchNamespace(args[1].toBytes());
            return Value(1);
        }
        return Value(FNameSpace);
    case 41:
        // The current stack level, as $STACK counts it.
        needArgs(1, 1);
        return Value(stackLevel());
    case 42: {
        // $ZU(42,level,name): the next variable name of that stack level after name, in
        // collation order; "" after the last.
        needArgs(3, 3);
        const QByteArray after = args[2].toBytes();
        const QList<QByteArray> names = localNamesAtLevel(int(args[1].toInt64()));
        const auto next = std::upper_bound(names.cbegin(), names.cend(), after);
        return next == names.cend() ? Value("") : Value(*next);
    }
    case 67:
        // $ZU(67,0,job): the state of a job: 2 while it runs, 0 when there is no such job.
        needArgs(3, 3);
        if (args[1].toInt64() != 0)
            raise(merr::Function, where);
        return Value(tables().job(int(args[2].toInt64())) ? 2 : 0);
    case 90: {
        // $ZU(90,0): how many namespaces the server has; $ZU(90,2,0,n): the n-th, from 1 ("" past
        // the last).
        needArgs(2, 4);
        const QList<QByteArray> names = tables().namespaces();
        const qint64 sub = args[1].toInt64();
        if (sub == 0 && n == 2)
            return Value(qint64(names.size()));
        if (sub == 2 && n == 4 && args[2].toInt64() == 0) {
            const qint64 index = args[3].toInt64();
            return index >= 1 && index <= names.size() ? Value(names.at(qsizetype(index - 1))) : Value("");
        }
        raise(merr::Function, where);
    }
    default:
        raise(merr::Function, where);
    }
}

Value Process::view(const std::vector<Value> &args)
{
    // $VIEW(-1,job): what the server tells about a job, pieces joined by "^": 1 the job number,
    // 2 its namespace, 3 its kind, 6 the routine it runs (4 and 5 are empty here). "" for a job
    // that does not run.
    if (args.size() != 2)
        raise(merr::Syntax, "$VIEW");
    if (args[0].toInt64() != -1)
        raise(merr::Function, "$VIEW");
    const auto entry = tables().job(int(args[1].toInt64()));
    if (!entry)
        return Value("");
    const QList<QByteArray> pieces{QByteArray::number(entry->job), entry->nameSpace, entry->kind, {}, {},
                                   entry->routine};
    return Value(pieces.join('^'));
}

} // namespace ts
