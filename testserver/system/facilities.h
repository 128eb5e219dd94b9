#pragma once
// The native routines and classes of this folder, registered once per server by SystemContext.
//
//   %ZQRVXD  the dispatcher routine: the BLOB entry points CreateBLOB, ClearBLOB, AddBLOBBlock,
//            DeleteBLOB and ReadBLOBCompression; CallFunc, which runs the code held in a local as
//            a function and returns its quit value; SendGroup(value), with which such code sends
//            one group of a grouped evaluation; ClientAddress(), what the client sent with "si";
//            Callback(body), which sends a callback message and quits with the client's answer.
//            Request texts reach these labels without "^%ZQRVXD", as direct-mode code does.
//   %apiOBJ  GetVersion(): the version text of the server profile.
//   %ZQRTLK  RunQuery(class, query, args...): sends every row of the class query as one group,
//            columns joined by "~"; quits with the number of rows. SubsMsgs(event, on, flags,
//            callback) subscribes the job to an event (on 0: unsubscribes); SendMsg(event,
//            params) pushes $LIST(event, params) to every subscribed job while it is idle;
//            OnMsgCallBack(event, params) pushes it to the calling job alone.
//   %Library.CompiledQuery: %OpenId("class.query") with the properties the programs read ("" when
//            there is no such query). Class parameters: see dictionary.h.
//   Stream classes (%Library.GlobalCharacterStream, %Stream.TmpCharacter, ...): in-memory
//            streams with Size, AtEnd, Read(.len), ReadLine, Write, WriteLine, Rewind, Clear,
//            MoveTo(position), MoveToEnd, reachable through $zobjref like every object.

#include "testserver/script/objects.h"

#include <QByteArray>

namespace ts {

class SystemContext;

inline const QByteArray kDispatcherRoutine = QByteArrayLiteral("%ZQRVXD");
// Where errors of request texts are reported, as the dispatcher's own code line.
inline const QByteArray kDirectLocation = QByteArrayLiteral("zz+1^%ZQRVXD");

void registerDispatcherRoutine(NativeRegistry &registry, SystemContext &system);
void registerQueryFacilities(NativeRegistry &registry, SystemContext &system);
void registerStreamClasses(NativeRegistry &registry);
// The class dictionary, both families (dictionary.h).
void registerDictionary(NativeRegistry &registry, SystemContext &system);

void registerSourceFacilities(NativeRegistry &registry, SystemContext &system); // %Routine, %File, CSP
void registerCompiler(NativeRegistry &registry, SystemContext &system); // Compile^%apiOBJ, CompileList^%apiOBJ
// Compiles the comma-separated classes as Compile^%apiOBJ does, its messages on the job's
// terminal; the number of errors.
int compileClassList(Process &process, SystemContext &system, const QByteArray &classList);
void registerProjectClass(NativeRegistry &registry, SystemContext &system); // %Library.KRVProject (projectclass.h)
void registerGlobalExim(NativeRegistry &registry, SystemContext &system); // %ZGLEXIM (globalexim.cpp)
// %ZQRVXDNET: Listen() and Halt(), which open and close the dispatcher's listener through
// SystemContext::dispatcherSwitch (dispatcherroutine.cpp)
void registerDispatcherSwitch(NativeRegistry &registry, SystemContext &system);
// %ZQRTLK's messages: SubsMsgs, SendMsg, OnMsgCallBack (messagefacilities.cpp)
void registerMessageFacilities(NativeRegistry &registry, SystemContext &system);
// %Library.CompiledClass's %ExistsId, %Library.RoutineMgr's TS and $$CheckProtect^%qccServer:
// whether a class is compiled, when it changed and whether it is mapped (classstatus.cpp)
void registerClassStatusFacilities(NativeRegistry &registry, SystemContext &system);
// The time stamp of a class definition ("Cls.cls") as "YYYY-MM-DD HH:MM:SS"; "" when there is none.
QByteArray classTimeStamp(GlobalStore &store, SystemContext &system, const QByteArray &fileName);
// Whether a class is mapped into the namespace from another one: the library's "%" classes and
// the classes of a package named in ^%SYS("MappedPackage",package).
bool isMappedClass(const GlobalStore &store, const QByteArray &className);
// ListAllObjects^%apiOBJ and DumpObject^%apiOBJ, terminal listings of the job's objects (objectdump.cpp)
void registerObjectListings(NativeRegistry &registry);
// Fetch^%GD, the global directory into ^%utility($j) (globaldirectory.cpp)
void registerGlobalDirectory(NativeRegistry &registry);

// The longest piece a stream's Read hands out at once, so a read always fits one reply.
inline constexpr qint64 kMaxStreamRead = 32000;

} // namespace ts
