#pragma once
// Pieces of %Library.Routine that other facilities share: the editing lock of a source object
// (a routine, a CSP page) and the compile itself, usable without a client.

#include "testserver/store/globalstore.h"
#include "testserver/system/versionprofile.h"

#include <QByteArray>
#include <QList>

namespace ts {

class NativeRegistry;
class Process;
class SystemContext;

// %Library.Routine (the compile form follows the system's version profile).
void registerRoutineClass(NativeRegistry &registry, SystemContext &system);

// The editing lock of one source object, as LockRoutine(name, flag) takes it: flag 1 tries once
// (no wait) and answers 1 when this job holds the lock afterwards; asking again while holding
// it does not stack, so one release always frees it. flag 0 releases it and answers 1. The lock
// is that of ^lockGlobal(name) in the job's namespace, as LOCK takes it.
int lockSourceObject(Process &process, const QByteArray &lockGlobal, const QByteArray &name, bool take);

struct RoutineCompileResult {
    QList<QByteArray> output;   // the compiler's report, line by line
    QList<QByteArray> errors;   // "NAME.EXT(line) : <ERROR> detail : source" for each error
    QByteArray status;          // %Status: 1, or the errors
};

// Compiles the routine "name.EXT" (MAC, INT, INC or BAS, any letter case) from its source
// global. MAC and INT sources are parsed with the interpreter's parser, include files
// resolved; without errors the object code node ^rOBJ(name) is written, with errors it is
// removed. Include files have no object code; Basic sources are refused.
RoutineCompileResult compileRoutine(GlobalStore &store, const QByteArray &routineName);

// The global that holds the source of a routine kind (extension in upper case): ^rMAC, ^rINC,
// else ^ROUTINE.
QByteArray routineSourceGlobal(const QByteArray &extension);

// The routine name without its extension and the extension in upper case; false when the
// name is not a routine name with one of the four extensions.
bool splitRoutineName(const QByteArray &routineName, QByteArray *name, QByteArray *extension);

} // namespace ts
