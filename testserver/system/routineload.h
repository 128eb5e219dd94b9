#pragma once
// Loading routines and classes from files, as an installation does: $System.OBJ.Load(file[,flags])
// reads an XML export (root "Export", one "Routine" element per routine, its lines as the
// element's text, one "Class" element per class definition, "CSP" pages and "Project"s, see
// exportitems.h) and $$rload^%Wr(device,...) reads a routine save file. Both store each routine
// in its source global and compile it (INT and MAC routines get their object code node ^rOBJ). A
// class replaces the stored definition of the same name and is compiled when the flags ask for
// it ("c", "/compile"). A file that is malformed anywhere stores nothing.
//
// A Class element holds one child element per class keyword or member, named after the
// dictionary's property: <Super>, <Property name="P"> with <Type> and <Parameter name= value=>,
// <Method name="M"> with <FormalSpec> and <Implementation>, <XData name="X"> with <Data> (and
// <Description>, <MimeType>, <XMLNamespace>, <SchemaSpec>), <Storage name="Default"> with
// <Data name="D"> and its <Value name="1"><Value>...</Value></Value>, and so on down the
// dictionary's kinds (dictionarymodel.h). A text stream (Implementation, Content, an XData's
// Data) leaves out the line break that an export writes after the opening tag.
//
// The routine save file, line by line:
//   1  a description, holding "^" and the routine kinds it carries ("Korvel routines^INC^...")
//   2  when it was saved (free text)
//   then for each routine a header "NAME.EXT^EXT^DAY,SECONDS", its lines (never empty) and one
//   empty line; an empty line where a header would stand ends the file.
//
// The files are the host's: a name is read where the server's load folders allow it (an absolute
// path inside one of them), else inside the server's file sandbox.

#include "testserver/system/dictionarymodel.h"
#include "testserver/system/exportitems.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace ts {

class GlobalStore;
class NativeRegistry;
class SystemContext;

struct LoadedRoutine {
    QByteArray name;       // without the extension
    QByteArray extension;  // INT, MAC, INC or BAS
    QByteArray timeStamp;  // "day,seconds"; empty: now
    QByteArray languageMode = QByteArrayLiteral("0");
    QList<QByteArray> lines;
};

// Everything an XML export holds, in the order of the file within each kind.
struct ExportContents {
    std::vector<LoadedRoutine> routines;
    std::vector<DictData> classes;
    std::vector<LoadedCspPage> cspPages;
    std::vector<ProjectData> projects;
    QList<QByteArray> notes; // parts passed over, one line each
};

// Each parser fills routines and answers true, or sets *error and answers false (routines then
// hold what was read before the fault).
bool parseRoutineExportXml(const QByteArray &bytes, std::vector<LoadedRoutine> *routines, QByteArray *error);
// The same for an export that may also hold classes, CSP pages and projects.
bool parseExportXml(const QByteArray &bytes, ExportContents *contents, QByteArray *error);
bool parseRoutineSaveFile(const QByteArray &bytes, std::vector<LoadedRoutine> *routines, QByteArray *error);

// Stores each routine (replacing one of the same name) and compiles it; the report lines go to
// *report. False when a routine did not compile.
bool storeLoadedRoutines(GlobalStore &store, const std::vector<LoadedRoutine> &routines, QList<QByteArray> *report);

// The host file a loader may read for a server file name, or nothing when it may not.
std::optional<QString> loadableFile(const SystemContext &system, const QByteArray &serverName);

// %SYSTEM.OBJ's Load and %Wr's rload.
void registerRoutineLoaders(NativeRegistry &registry, SystemContext &system);

} // namespace ts
