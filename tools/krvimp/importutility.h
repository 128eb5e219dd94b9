#pragma once
// The import utility's start-up: the command line, the alias, then one of three runs.
//
// - Unattended ("-silent"): connect from the command line, load the project file, import
//   everything it lists, compile it, close the connection. No window and no message box: every
//   step, and a failure to connect, is written to the log (and to standard output).
// - From the command line: connect from its values and open the import wizard on the file; when
//   that connection fails, its error is shown and the connection dialog is offered.
// - Without words: the connection dialog (at most three attempts), then the wizard.
//
// ImportUtilityMain never ends the process itself; it answers the exit code, so main() and tests
// see the same outcome.

#include <QString>
#include <QStringList>

#include <functional>

class TImportProjectForm;
struct TConnectValues;

enum TImportExit : int {
    ImportOk = 0,
    ImportFailed = 1,     // the connection, the file, the import or the compile failed
    ImportCancelled = 2,  // the user gave up at the connection dialog
};

// The most connection attempts the dialog gets.
constexpr int MaxImportConnectAttempts = 3;

// What the start-up takes from its surroundings; the program uses the defaults, tests replace them.
struct TImportEnvironment {
    // The folder a log file named without one goes into. Empty: the program's own.
    QString ProgramFolder;
    // Aliases and the compile flags. Empty: the settings file every program shares.
    QString SettingsFile;
    // The password line of standard input. Null: ReadStandardInputPassword.
    std::function<QString()> ReadPassword;
    // The connection dialog; false when the user gave up. Null: the shared connection dialog.
    std::function<bool(TConnectValues &values)> AskConnection;
    // Shows the wizard until it closes. Null: modal.
    std::function<void(TImportProjectForm &wizard)> RunWizard;
    // Each line an unattended run logs. Null: standard output.
    std::function<void(const QString &line)> EchoLine;
};

int ImportUtilityMain(const QStringList &arguments, TImportEnvironment &environment);
