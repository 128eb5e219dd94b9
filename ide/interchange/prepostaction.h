#pragma once
// A project's pre/post routine: the entry points PreImport, PostImport, PreExport and PostExport,
// each a function of the project name that quits with a value. The export wizard calls the
// export pair around an XML export, the import engine the import pair around an XML import.

#include <QString>
#include <QStringList>

class TMConnect;

// True for a name that may follow "^" in a call: an optional "%", a letter, then letters and
// digits, with single dots between runs of them ("%Z", "ORDPP", "My.Pkg.Routine"). The name
// comes from a project file or the project, so it is checked before it enters a request.
bool IsValidRoutineName(const QString &name);

// Calls "$$<entry>^<routine>("<project>")", the routine name being the pre/post routine without
// its last extension, and answers the lines to show: heading, "w " with the call text, then the
// value returned, or "Error while runing command.\r\nMessage:" with the error's message when the
// evaluation raised. A routine name that is not valid is not sent; the lines then say so.
QStringList RunPrePostCall(TMConnect *connection, const QString &entry, const QString &heading,
                           const QString &prePostRoutine, const QString &projectName);
