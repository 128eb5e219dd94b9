#pragma once
// The project import engine: reads a binary project file or an XML project document, lists its
// items for selection, imports the chosen ones, runs the pre/post import actions of an XML
// document, compiles what was imported and logs every step. The import wizard drives it through
// its pages; the unattended importer sets Silent and runs it straight through.
//
// Silent mode never asks anything and never shows a box: errors are logged, Failed is set and
// the import goes on; every question and message that a lower layer raises on the way (the
// project overwrite question, CDL warnings) is answered by default and logged.

#include "ide/interchange/projectfile.h"
#include "ide/interchange/projectxml.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class TMConnect;
class TCacheClass;
class TKorvelProject;

// The six selection lists, in the order the summary shows them.
enum TImportList { ilClasses, ilIncludes, ilRoutines, ilGlobals, ilCSPPages, ilPictures };
inline constexpr int ImportListCount = 6;

class TProjectImport {
public:
    using TImportClassEvent = std::function<void(std::unique_ptr<TCacheClass> cls, TKorvelProject &project, int kind)>;
    using TNotifyEvent = std::function<void()>;

    explicit TProjectImport(TMConnect *connection);
    ~TProjectImport();
    TProjectImport(const TProjectImport &) = delete;
    TProjectImport &operator=(const TProjectImport &) = delete;

    QString FileName;
    bool Silent = false;
    // When not empty, every log line is also appended to this file.
    QString LogFileName;
    // Storage mode of the project the import builds.
    bool ClassMode = false;
    // The class compile flags (the "CompileOptions" setting).
    QString CompileOptions;

    // Takes over an imported class (kind 4 from a binary file, 5 from an XML document); without
    // it the class is saved to the server directly.
    TImportClassEvent OnImportClass;
    TNotifyEvent OnRoutineImported;
    TNotifyEvent OnGlobalImported;
    TNotifyEvent OnCSPImported;
    // The status list gained these lines (none for an empty log text).
    std::function<void(const QStringList &lines)> OnLogLines;
    std::function<void(int percent)> OnProgress;

    // Some step reported an error. Never reset: one engine serves one import.
    bool Failed() const { return FFailed; }
    // The pre/post question was declined: nothing was imported.
    bool Declined() const { return FDeclined; }
    // The lines of the status list so far.
    const QStringList &Log() const { return FLog; }

    // Reads and lists FileName by its extension in lower case: ".xml" a project document, ".dpf"
    // a binary file. A file that cannot be read or is not a project file, or any other
    // extension, raises EDravexUserError with the reason; in silent mode the reason is logged,
    // Failed is set and the answer is false. Whatever was listed before is dropped first.
    bool LoadProjectFile();
    bool IsXml() const;
    // The rows of one list as read from the file; callers may change their Checked flags.
    QList<TProjectListRow> &Rows(TImportList list) { return FRows[list]; }
    const QList<TProjectListRow> &Rows(TImportList list) const { return FRows[list]; }
    // The first record's name of a binary file, or the document's project name.
    QString ProjectName() const;
    // The pre/post routine the document's "PREPOST" item names ("" for binary files).
    QString PrePostRoutine() const;

    // Copies the captions of the checked rows of the six lists into the selections.
    void CollectSelected();
    const QStringList &Selected(TImportList list) const { return FSelected[list]; }

    // Imports the selected items: an XML document with its pre/post actions around it, a binary
    // file as it is. An unknown extension is reported as an error.
    void ImportSelected();
    // Compiles the selected routines one by one (includes are not compiled) and then the
    // selected classes in one call with CompileOptions. A routine that does not compile is
    // logged with the compiler's lines and sets Failed; the rest still compile. A failed class
    // compile is reported as "Cache' Compiler Errors!".
    void CompileImported();
    // The whole import as its status page runs it: an empty line, the import, the compile when
    // asked (not after a declined pre/post question), then the final line. Answers !Failed. An
    // error that ends the import sets Failed, logs "Project imported failed!" and passes on.
    bool RunImport(bool compile);

    // Appends text to the log file as one line (an empty text gives an empty line) and to the
    // status list as lines (an empty text adds none).
    void AddLog(const QString &text);
    // Logs the text and sets Failed; raises EDravexUserError with the text unless Silent.
    void ReportError(const QString &text);
    // Calls "$$PreImport^R(project)" or "$$PostImport^R(project)" and logs the lines.
    void RunPrePostAction(bool post);

private:
    class SilentScope;
    void clearListing();
    void importXml();
    // Imports and compiles the pre/post routine; false when the import must not go on.
    bool preparePrePostRoutine();
    bool prePostSelected() const;
    TProjectTransferHooks transferHooks();
    void compileLogged(const std::function<bool(QStringList &errors)> &compile, const QString &failure);

    TMConnect *FConnection;
    bool FFailed = false;
    bool FDeclined = false;
    bool FLogFileWarned = false;
    QStringList FLog;
    std::array<QList<TProjectListRow>, ImportListCount> FRows;
    std::array<QStringList, ImportListCount> FSelected;
    TProjectFileReader FBinary;
    TProjectXmlReader FXml;
    bool FXmlLoaded = false;
    bool FBinaryLoaded = false;
};
