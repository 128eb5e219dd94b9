// What the server tells about a class beyond its definition: whether it is compiled
// (%Library.CompiledClass, %ExistsId), when it was last changed (%Library.RoutineMgr, TS) and
// whether it is mapped into the namespace from another one ($$CheckProtect^%qccServer).
//
// Compiled: every native class (the server's own library is compiled with the server) and every
// dictionary class with a compiled form (dictstore::markCompiled). Mapped: the classes of the
// library ("%" names, which live in the read-only library database) and the classes of a package
// named in ^%SYS("MappedPackage",package) (its value the namespace the package comes from),
// also when an enclosing package is named there.

#include "testserver/script/horolog.h"
#include "testserver/script/process.h"
#include "testserver/system/dictionary.h"
#include "testserver/system/facilities.h"
#include "testserver/system/systemcontext.h"

namespace ts {

namespace classstatus_p {
namespace {

// "yyyy-mm-dd hh:mm:ss" of a "$HOROLOG" text; "" when the text is no horolog.
QByteArray odbcStamp(const QByteArray &horologText)
{
    const QList<QByteArray> parts = horologText.split(',');
    bool dayOk = false;
    bool secondsOk = false;
    const qint64 day = parts.value(0).toLongLong(&dayOk);
    const qint64 seconds = parts.value(1).toLongLong(&secondsOk);
    if (parts.size() != 2 || !dayOk || !secondsOk || seconds < 0 || seconds >= 86400)
        return {};
    const horolog::Date d = horolog::toDate(day);
    const auto two = [](qint64 n) { return QByteArray::number(n).rightJustified(2, '0'); };
    return QByteArray::number(d.year).rightJustified(4, '0') + '-' + two(d.month) + '-' + two(d.day) + ' '
        + two(seconds / 3600) + ':' + two(seconds / 60 % 60) + ':' + two(seconds % 60);
}

bool isMapped(const GlobalStore &store, const QByteArray &className)
{
    if (className.startsWith('%'))
        return true;
    QByteArray package = className;
    for (qsizetype dot = package.lastIndexOf('.'); dot > 0; dot = package.lastIndexOf('.')) {
        package.truncate(dot);
        if (store.data("%SYS", {"MappedPackage", package}) != 0)
            return true;
    }
    return false;
}

} // namespace
} // namespace classstatus_p

QByteArray classTimeStamp(GlobalStore &store, SystemContext &system, const QByteArray &fileName)
{
    if (!fileName.toLower().endsWith(".cls"))
        return {};
    const QByteArray cls = storedClassName(store, fileName.left(fileName.size() - 4), versionNumber(system.profile()));
    const auto definition = dictstore::readClass(store, cls);
    if (!definition)
        return {};
    return classstatus_p::odbcStamp(definition->field("TimeChanged").toBytes());
}

bool isMappedClass(const GlobalStore &store, const QByteArray &className)
{
    return classstatus_p::isMapped(store, className);
}

void registerClassStatusFacilities(NativeRegistry &registry, SystemContext &system)
{
    SystemContext *context = &system;

    ClassDef compiled("%Library.CompiledClass", "%Library.RegisteredObject");
    compiled.classMethod("%ExistsId", [context](MethodCall &call) {
        const QByteArray name = call.args.value(0).toBytes();
        if (name.isEmpty())
            return Value::fromBool(false);
        if (context->registry().findClass(name))
            return Value::fromBool(true);
        const QByteArray stored = storedClassName(call.process.store(), name, versionNumber(context->profile()));
        return Value::fromBool(dictstore::isCompiled(call.process.store(), stored));
    });
    registry.addClass(std::move(compiled));
}

} // namespace ts
