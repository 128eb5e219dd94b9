#pragma once
// The start-up of the run-time engine krvrt: options, alias, login, connection, then a project
// stored on the server in ^KRVProject or a single form class.
//
// EngineMain never ends the process itself: it answers an exit code and, for a start-up that
// failed, the reason (which it has also shown), so that main() and tests see the same outcome.
// Server error replies and other unexpected exceptions raised while a project or class runs are
// not caught here; they reach the program's crash layer.

#include "runtime/engine/login.h"
#include "runtime/engine/startupoptions.h"

#include "core/launching.h"
#include "core/mconnect.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QLockFile;
class SettingsStore;

// Exit codes of krvrt.
enum TEngineExit : int {
    ExitOk = 0,
    ExitFailed = 1,     // the start-up failed; the reason was shown and is in the result
    ExitCancelled = 2,  // the user cancelled the login; nothing ran
    ExitCrashed = 3     // an exception reached main(); the crash layer reported it
};

struct TEngineResult {
    int ExitCode = ExitOk;
    QString Message;  // why the start-up failed; empty otherwise
};

// The project header as the start-up reads it before anything is created.
struct TProjectStart {
    QString Name;
    QString MainFormClass;
    QString MainFormVariable;  // "KRVMainForm" when the project names none
    QByteArray MainIcon;       // the icon's data; empty: no icon
    QString HelpFile;
    QString Title;             // "Korvel" when the project sets none
    // The forms created at start, in the server's order: "class=variable" lines, without the main
    // form's own class and without entries that name no variable.
    QStringList AutoList;
};

// The server variable of a main form the project names no variable for, and of a single class.
inline QString DefaultMainFormVariable() { return QStringLiteral("KRVMainForm"); }

// What the start-up needs of the data module: its connection, and the steps that create the
// application object and the forms once the project (or class) is known to be runnable.
class TEngineHost {
public:
    virtual ~TEngineHost() = default;
    virtual TMConnect &connection() = 0;
    // From creating the application object on: main form, automatic forms and, with runLoop,
    // the message loop until the application ends.
    virtual void startProject(const TProjectStart &project, const QString &commandText, bool runLoop) = 0;
    // The single form class: application object, the form, the message loop.
    virtual void startClass(const QString &className, const QString &commandText) = 0;
};

// What EngineMain takes from its surroundings; programs use the defaults, tests replace them.
struct TEngineEnvironment {
    // Aliases and the last user name. Null: the default settings file.
    SettingsStore *Settings = nullptr;
    // The login dialog; false when cancelled. Null: TLoginDialog.
    std::function<bool(TLoginValues &values)> Login;
    // The password line of standard input. Null: ReadStandardInputPassword.
    std::function<QString()> ReadPassword;
    // Makes the data module once the login is known. Required.
    std::function<std::unique_ptr<TEngineHost>()> CreateHost;
    // Where single-copy lock files live. Empty: the user's runtime directory.
    QString LockDirectory;
    // The project splash; off in tests that do not look at it.
    bool ShowSplash = true;
};

TEngineResult EngineMain(const QStringList &arguments, TEngineEnvironment &environment);

// ---- The steps, each usable on its own ----------------------------------------------------------

// The connection's settings before the command line is applied: address 127.0.0.1, namespace
// USER, port 7000, the longest time-out (100 minutes), connection errors through MCCConnectError.
void ApplyEngineConnectionDefaults(TMConnect &connection);
// The command line's connection values and the login on the connection. The application name
// sent at login is the project, or the class when no project is given.
void ConfigureEngineConnection(TMConnect &connection, const TEngineOptions &options, const TConnectNumbers &numbers);

// The text of a connection error as the engine shows it.
QString MCCConnectErrorText(TConnectError error);
// The connection's error handler: deactivates and raises EMConnectError with that text.
[[noreturn]] void MCCConnectError(TMConnect *sender, TConnectError error);
// Appended to every connection failure.
inline QString CheckParametersSuffix() { return QStringLiteral("\r\nCheck command line parameters."); }

// Shows EDravexUserError as a plain message and claims it; anything else is left to the crash
// report. The engine registers it with the crash layer at start.
bool UserErrorHook(const std::exception_ptr &error);

// Reads the header nodes of a project known to exist. Without a main form class, only the main
// form's nodes are read.
void ReadProjectStart(TMConnect &connection, const QString &project, TProjectStart *start);

// The single-copy lock: a lock file "KorvelRT: <project>" in the directory (a "/" or "%" in the
// name is written as %2F or %25, so the file stays inside it). Answers null with *error empty
// when another live process holds the lock, null with *error set when no lock file can be made.
// A lock left by a process that died is taken over.
std::unique_ptr<QLockFile> AcquireSingleCopyLock(const QString &directory, const QString &project, QString *error);
QString SingleCopyLockName(const QString &project);

// The run of a project: existence, single copy, main form, then the host's steps. The lock, when
// the project asks for one, is held until the host returns.
TEngineResult RunProject(TEngineHost &host, const QString &project, const QString &commandText, bool runLoop,
                         const QString &lockDirectory = QString());
TEngineResult RunClass(TEngineHost &host, const QString &className, const QString &commandText);
