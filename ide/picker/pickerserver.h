#pragma once
// What the server object picker asks the server, apart from its window: the names of each kind
// of item, the CSP applications and folders, existence tests and new CSP folders. Everything
// goes through the one connection it is given; every name from outside reaches the server as a
// quoted literal (or, for a global, only after it passed IsGlobalName).
//
// Long lists (routines, include and macro routines, globals, projects) are walked in batches:
// one command collects the names of a whole subscript level into pieces of about 30,000 bytes
// in a server local, and one evaluation fetches each piece, instead of one request per name.
// The lists are the same as a walk with one $ORDER request per name would give.

#include <QList>
#include <QString>
#include <QStringList>

class TMConnect;

// The extensions the picker knows, in their usual spelling.
inline constexpr const char *PickerExtensions[] = {".INT", ".INC", ".MAC", ".BAS", ".glb",
                                                   ".prj", ".cls", ".csp", ".csr"};

// True when every comma-separated piece of the text (blanks removed) ends in an extension the
// picker knows, compared without regard to letter case; the empty text counts as true, "*.*"
// does not.
bool AllExtensionsKnown(const QString &text);

// The extension of a name: its last "." and what follows; empty when the name has no ".".
QString PickerExtension(const QString &name);

// A global's name as the picker takes it: "^", an optional "%", a letter, then letters, digits
// and points ("^Sample.Data"). Subscripts, extended references and anything that is not a
// name are refused, so such a text is never sent as a global reference.
bool IsGlobalName(const QString &name);

// A name for a new CSP folder: not empty, not "." or "..", no "/", "\", ":" or control
// characters, so the folder stays inside the folder it is made in.
bool IsCSPFolderName(const QString &name);

// A CSP path typed by the user stays inside its application: no "." or ".." parts, no "\".
bool IsCSPPathInsideApplication(const QString &path);

// One routine of the routine global with its language ("9" is Basic).
struct TRoutineEntry {
    QString Name;
    QString Language;
};

// One row of the CSP applications' file sets: the application and the file name as listed.
struct TCSPFileEntry {
    QString Application;
    QString FileName;
};

class TPickerServer {
public:
    explicit TPickerServer(TMConnect &connection) : FConnection(connection) {}

    TMConnect &Connection() const { return FConnection; }
    // The server's major version, asked once.
    int ServerVersion();
    // The system's project class as the server names it: "%KRVProject" up to version 3,
    // "%Library.KRVProject" from version 4.
    QString ProjectClass();
    // The job's current namespace ($znspace).
    QString CurrentNamespace();

    // ---- Lists ------------------------------------------------------------------------------
    // Names of ^ROUTINE with their "LANG" node, of ^rINC and ^rMAC, in collation order.
    QList<TRoutineEntry> Routines();
    QStringList IncludeRoutines();
    QStringList MacroRoutines();
    // Every global of the namespace by Fetch^%GD, as it files them (with "^"); the job's
    // ^%utility node is killed afterwards.
    QStringList Globals();
    // The projects of ^KRVProject.
    QStringList Projects();
    // The class names of the class query "ClassInfo" of "%ClassDefinition".
    QStringList Classes();
    // The CSP applications (GetCSPApplications of the project class), empty ones left out.
    QStringList CSPApplications();
    // The server file and folder names inside a CSP folder (GetCSPFiles), empty ones left out.
    QStringList CSPFiles(const QString &path);
    // Every application of the class query "CSPAppList" of "%CSP.Apps" with the rows of its
    // "CSPFileSet".
    QList<TCSPFileEntry> CSPFileSets();

    // ---- Single requests ----------------------------------------------------------------------
    // The server file name of a CSP path (GetFileNameByUrl); the path itself when the server
    // knows none.
    QString CSPFileNameByUrl(const QString &url);
    // The same without the fallback: empty when the server knows no file name for it.
    QString CSPServerFileName(const QString &url);
    bool DirectoryExists(const QString &path);
    bool CreateDirectory(const QString &path);
    // Whether the item of a picker name exists, by the name's extension (letter case ignored):
    // routines, classes and projects by their globals, globals by $DATA of the validated name,
    // CSP pages by the existence of their server file. Names without a known extension do not
    // exist, and nothing is asked for them.
    bool ItemExists(const QString &name);

    // The names of one subscript level, in batches (see above). reference is the global
    // reference up to the subscript walked ("^ROUTINE(" or "^%utility($j,"); withValue, when not
    // empty, is an expression of the name in the local %KRVPickN whose value comes with each
    // name. Each result holds the name and, with withValue, the value.
    QList<QStringList> WalkSubscripts(const QByteArray &reference, const QByteArray &withValue = {});

private:
    QStringList names(const QByteArray &reference);

    TMConnect &FConnection;
    int FServerVersion = -1;
};
