// The server's source bookkeeping that the development environment asks about, beside the
// routine globals themselves:
//
//   ##class(%RoutineMgr).TS(name)      the time stamp of a source as "YYYY-MM-DD HH:MM:SS", ""
//                                      when there is none: a routine ("NAME.EXT") by the $H its
//                                      writer left at (NAME,0) of its source global, a CSP page
//                                      (a URL with "/") by its file's modification time, a class
//                                      ("Cls.cls") by its definition's last change.
//   $$CheckProtect^%qccServer(class)   1 when the class is mapped into the job's namespace from
//                                      another one (also the library's and mapped packages'
//                                      classes, classstatus.cpp), else 0.
//   ##class(%Routine).CheckProtect(n)  the same for a routine (routineclass.cpp).
//
// Mappings are data: ^%KRVMAP(namespace,"CLS",class) and ^%KRVMAP(namespace,"RTN",routine)
// (the routine without its extension) name the namespace an item comes from. A test or the
// sample namespace files them like any global.

#include "testserver/system/routinemanager.h"

#include "testserver/script/horolog.h"
#include "testserver/script/process.h"
#include "testserver/system/facilities.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/routineclass.h"
#include "testserver/system/systemcontext.h"

#include <QDateTime>
#include <QFileInfo>

namespace ts {

namespace routinemanager_p {
namespace {

const QByteArray kMapGlobal = QByteArrayLiteral("%KRVMAP");

QByteArray two(int n) { return QByteArray::number(n).rightJustified(2, '0'); }

QByteArray odbcOf(int year, int month, int day, int seconds)
{
    return QByteArray::number(year).rightJustified(4, '0') + '-' + two(month) + '-' + two(day) + ' '
           + two(seconds / 3600) + ':' + two(seconds / 60 % 60) + ':' + two(seconds % 60);
}

QByteArray routineStamp(GlobalStore &store, const QByteArray &routineName)
{
    QByteArray name;
    QByteArray ext;
    if (!splitRoutineName(routineName, &name, &ext))
        return {};
    const auto stamp = store.get(routineSourceGlobal(ext), {name, "0"});
    if (!stamp)
        return {};
    const QList<QByteArray> parts = stamp->text.split(',');
    bool dayOk = false;
    bool secondsOk = false;
    const qint64 day = parts.value(0).toLongLong(&dayOk);
    const int seconds = parts.value(1).toInt(&secondsOk);
    if (!dayOk || !secondsOk || seconds < 0 || seconds >= 86400)
        return {};
    const horolog::Date d = horolog::toDate(day);
    return odbcOf(d.year, d.month, d.day, seconds);
}

QByteArray cspStamp(SystemContext &system, const QByteArray &url)
{
    QByteArray fileName;
    try {
        fileName = cspFileNameByUrl(url);
    } catch (const MError &) {
        return {};
    }
    if (fileName.isEmpty())
        return {};
    const auto host = FileSandbox(system.sandboxFolder()).hostPath(fileName);
    if (!host)
        return {};
    const QFileInfo info(*host);
    if (!info.isFile())
        return {};
    const QDateTime t = info.lastModified();
    return odbcOf(t.date().year(), t.date().month(), t.date().day(), t.time().msecsSinceStartOfDay() / 1000);
}

} // namespace
} // namespace routinemanager_p

QByteArray sourceTimeStamp(Process &process, SystemContext &system, const QByteArray &name)
{
    if (name.contains('/'))
        return routinemanager_p::cspStamp(system, name);
    if (name.toLower().endsWith(".cls"))
        return classTimeStamp(process.store(), system, name);
    return routinemanager_p::routineStamp(process.store(), name);
}

bool isMappedSource(Process &process, const QByteArray &kind, const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    return process.store().get(routinemanager_p::kMapGlobal, {process.nameSpace(), kind, name}).has_value();
}

void registerRoutineManager(NativeRegistry &registry, SystemContext &system)
{
    ClassDef manager("%Library.RoutineMgr", "%Library.RegisteredObject");
    manager.classMethod("TS", [&system](MethodCall &call) {
        return Value(sourceTimeStamp(call.process, system, call.args.value(0).toBytes()));
    });
    registry.addClass(std::move(manager));

    NativeRoutine qcc("%qccServer");
    qcc.label("CheckProtect", [](RoutineCall &call) {
        const QByteArray className = call.args.value(0).toBytes();
        return Value(isMappedSource(call.process, "CLS", className) || isMappedClass(call.process.store(), className) ? 1 : 0);
    });
    registry.addRoutine(std::move(qcc));
}

} // namespace ts
