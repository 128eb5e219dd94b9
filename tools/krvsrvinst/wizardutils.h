#pragma once
// TWizardUtils: what the installation wizard does on the server: through the bootstrap executor
// (the configuration's terminal tool) before the dispatcher runs, and through the wizard's own
// connection once it does. Every wait is on the injected clock.

#include "platform/installer/bootstrapexecutor.h"

#include <QByteArray>
#include <QString>

class IClock;
class TMConnect;

class TWizardUtils {
public:
    TWizardUtils(TMConnect &connection, IClock &clock);

    // The executors of the chosen configuration (each use makes a fresh one).
    void SetExecutors(TBootstrapExecutorFactory factory) { FExecutors = std::move(factory); }

    // The server's major version through the executor: the first character of the fourth
    // blank-separated word of $$GetVersion^%apiOBJ(); 4 when it is not a digit.
    int GetServerMajorVersion();
    // The dispatcher's load file: "zqrobj.rsa" before version 5, "zqrobj5.xml" from 5.
    static QString DispatcherFileName(int serverVersion);
    // The command that loads the dispatcher from the file (its name quoted for the string).
    static QByteArray DispatcherLoadCommand(int serverVersion, const QString &fileName);
    // The load command's answer in P0 means the dispatcher loaded: a success status from 5 on,
    // a number of routines above 0 before.
    static bool DispatcherLoadSucceeded(int serverVersion, const QByteArray &p0);
    // The command that loads a routine file through the connection, as an expression whose
    // value tells whether it loaded (see RoutineLoadSucceeded).
    static QByteArray RoutineLoadExpression(int serverVersion, const QString &fileName);

    bool IsDispatcherInstalled();
    // Some job of the server runs the dispatcher routine (the executor's job scan).
    bool DispatcherJobRuns();
    // The dispatcher runs: a job runs its routine and the connection answers.
    bool IsDispatcherRunning();
    bool IsConnectionAlive();
    // Runs the dispatcher in %SYS, then waits 600 ms.
    void StartDispatcher();
    // Makes the connection work: true when it is active and answers; a connection that is
    // active but no longer answers is closed and opened again. Up to 6 attempts, each starting
    // the dispatcher when no job runs it.
    bool EnsureConnected();

    // Runs a command through the executor in the namespace. True ("Done.") when it raised no
    // error, whatever P0 holds; false with the error's text otherwise. *p0 receives P0.
    bool ExecuteViaVisM(const QString &nameSpace, const QByteArray &command, QString *message, QByteArray *p0 = nullptr);
    // Runs a command through the connection, connecting first when it does not answer. True
    // with "Done.", or false with "Error." (it raised) or "Error. Unable to connect to ZQRVXD.".
    bool ExecuteViaConnection(const QByteArray &command, bool terminal, QString *message);
    // Evaluates through the connection; the same messages, and false when accept refuses the
    // value.
    bool EvaluateViaConnection(const QByteArray &expression, const std::function<bool(const QByteArray &)> &accept,
                               QString *message);
    // True when the file exists; otherwise false with "Error: File %s is absent.".
    static bool CheckFile(const QString &fileName, QString *message);
    void WaitProcessingMessages(int ms);
    // Reconnects in the namespace when the connection is in another (letter case aside); a
    // failure to connect raises the connection's error.
    void SwitchNamespace(const QString &nameSpace);

    static QString DoneMessage() { return QStringLiteral("Done."); }

private:
    TBootstrapResult RunBootstrap(const QString &nameSpace, const QByteArray &command);
    bool ViaConnection(const std::function<bool()> &request, QString *message);

    TMConnect &FConnection;
    IClock &FClock;
    TBootstrapExecutorFactory FExecutors;
};
