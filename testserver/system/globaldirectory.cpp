// %GD, the global directory routine, as far as the programs use it:
//
//   d Fetch^%GD(mask, system, unused)   fills ^%utility($j) with one node per global whose name
//                                       matches mask ("*" any run, "?" one character; "" is
//                                       "*"); the subscript is the name with its "^" in front,
//                                       the value "". What the job's node held before is gone.
//                                       A second argument that is not 0 keeps only the "%"
//                                       globals; 0 keeps every global.
//   d GetDir^%GD(namespace, array)     sets array(name)="" in the caller's locals for every global
//                                      of the namespace (the name without "^"); what array held
//                                      is kept. A namespace sees its own globals and the system
//                                      namespace's "%" globals, which are mapped into every one.
//                                      array must be a local variable name.
//
// The directory is the namespace's: every global that has a node there (Fetch: the job's).

#include "core/helpers.h"
#include "testserver/script/process.h"
#include "testserver/system/facilities.h"

namespace ts {

namespace globaldirectory_p {

bool isLocalName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!(letter || (i == 0 ? c == '%' : (c >= '0' && c <= '9'))))
            return false;
    }
    return true;
}

} // namespace globaldirectory_p

void registerGlobalDirectory(NativeRegistry &registry)
{
    NativeRoutine gd("%GD");
    gd.label("Fetch", [](RoutineCall &call) {
        QString mask = QString::fromLatin1(call.args.value(0).toBytes());
        if (mask.startsWith(QLatin1Char('^')))
            mask.remove(0, 1);
        if (mask.isEmpty())
            mask = QStringLiteral("*");
        const bool systemOnly = call.args.has(1) && call.args.value(1).toBool();
        GlobalStore &store = call.process.store();
        const QByteArray job = QByteArray::number(call.process.job());
        store.withLock([&](GlobalData &data) {
            data.kill("%utility", {job});
            QList<QByteArray> names;
            for (QByteArray name = data.orderGlobalName({}); !name.isEmpty(); name = data.orderGlobalName(name)) {
                if (systemOnly && !name.startsWith('%'))
                    continue;
                if (WildcardMatch(QString::fromLatin1(name), mask, true))
                    names.append(name);
            }
            for (const QByteArray &name : std::as_const(names))
                data.set("%utility", {job, '^' + name}, StoredValue{QByteArray(), false});
        });
        return Value();
    });
    gd.label("GetDir", [](RoutineCall &call) {
        const QByteArray nameSpace = call.args.value(0).toBytes().toUpper();
        const QByteArray array = call.args.value(1).toBytes();
        if (!globaldirectory_p::isLocalName(array))
            throw MError("<ILLEGAL VALUE>", "GetDir^%GD");
        if (nameSpace.isEmpty() || !call.process.knownNamespace(nameSpace))
            throw MError("<NAMESPACE>", "GetDir^%GD");
        QList<QByteArray> names;
        call.process.store().withReadLock([&](const GlobalData &current) {
            const GlobalData data = current.in(nameSpace);
            for (QByteArray name = data.orderGlobalName({}); !name.isEmpty(); name = data.orderGlobalName(name))
                names.append(name);
        });
        const auto variable = call.process.localVariable(array, true);
        for (const QByteArray &name : std::as_const(names))
            variable->set({name}, Value(QByteArray()));
        return Value();
    });
    registry.addRoutine(std::move(gd));
}

} // namespace ts
