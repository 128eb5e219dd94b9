#pragma once
// Time stamps of sources and the namespace mappings of classes and routines
// (routinemanager.cpp).

#include <QByteArray>

namespace ts {

class NativeRegistry;
class Process;
class SystemContext;

// "YYYY-MM-DD HH:MM:SS" of a routine ("NAME.EXT") or a CSP page (its URL); "" when unknown.
QByteArray sourceTimeStamp(Process &process, SystemContext &system, const QByteArray &name);
// Whether ^%KRVMAP(<job's namespace>, kind, name) maps the item in from another namespace;
// kind "CLS" for classes, "RTN" for routines (name without extension).
bool isMappedSource(Process &process, const QByteArray &kind, const QByteArray &name);

// %Library.RoutineMgr (TS) and %qccServer (CheckProtect).
void registerRoutineManager(NativeRegistry &registry, SystemContext &system);

} // namespace ts
