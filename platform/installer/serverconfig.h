#pragma once
// The database server configurations installed on this computer and their control: each
// configuration has a name, a folder, the port its request dispatcher listens on, and command
// templates to ask its status, start it, stop it and open its terminal tool. They are read from a
// configuration file (one group per configuration; values are taken as they stand):
//
//   [KORVELTEST]
//   Folder=/srv/korvel-test
//   Status=/opt/korvel/krvtestsrv --instance {folder} status
//   Start=/opt/korvel/krvtestsrv --instance {folder} start --bootstrap --port 7200 --terminal-port 1972
//   Stop=/opt/korvel/krvtestsrv --instance {folder} stop
//   Terminal=/opt/korvel/krvtestsrv --terminal 1972
//   DispatcherPort=7200
//
// A template is split into a program and its arguments as a shell would split it (quotes keep
// blanks), and only then are {name} and {folder} replaced inside each argument: a folder with
// blanks stays one argument, and no value is ever seen by a shell. The status command answers by
// its exit code, which is the status number (0 running, 1 starting or stopping, 3 stopped); start
// and stop succeed with exit code 0 and report a failure on their standard error.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IClock;

struct TServerConfiguration {
    QString Name;
    QString Folder;
    QString StatusCommand;
    QString StartCommand;
    QString StopCommand;
    QString TerminalCommand;
    int DispatcherPort = 7200;
};

// Status numbers of a configuration.
inline constexpr int csRunning = 0;
inline constexpr int csStartingStopping = 1;
inline constexpr int csStopped = 3;
inline constexpr int csUnknown = -1;

// One configuration's control (what the server vendor's control library offers).
class IServerConfigControl {
public:
    virtual ~IServerConfigControl() = default;
    virtual const TServerConfiguration &Configuration() const = 0;
    QString Name() const { return Configuration().Name; }
    // The status number; csUnknown when it cannot be told.
    virtual int Status() = 0;
    // "start" or "stop"; 0 on success, anything else a failure (LastError tells why).
    virtual int Control(const QString &command) = 0;
    virtual QString LastError() const = 0;
};

// The list of configurations (what the registry's configuration keys are to the server vendor).
class IServerConfigurations {
public:
    virtual ~IServerConfigurations() = default;
    virtual QStringList Names() = 0;
    // The control of one configuration; null when it cannot be controlled (left out of lists).
    virtual std::unique_ptr<IServerConfigControl> Open(const QString &name) = 0;
};

// A command template split into program and arguments, with {name} and {folder} replaced in
// each argument. Empty when the template is empty or its quotes do not close.
QStringList ExpandCommandTemplate(const QString &commandTemplate, const TServerConfiguration &configuration);

// The configuration file.
class TServerConfigFile : public IServerConfigurations {
public:
    // clock: the waits for the commands (not owned; must outlive every control opened).
    TServerConfigFile(QString fileName, IClock &clock);

    // The file a program uses: the environment variable KORVEL_SERVER_CONFIGURATIONS when set,
    // else "configurations.ini" in the program's folder.
    static QString DefaultFileName(const QString &programFolder);

    QStringList Names() override;
    std::unique_ptr<IServerConfigControl> Open(const QString &name) override;
    // The configuration of that name as the file holds it (Name empty when there is none).
    TServerConfiguration Read(const QString &name) const;

    // How long a status command, and a start or stop, may take.
    int StatusTimeOutMs = 15000;
    int ControlTimeOutMs = 120000;

private:
    QString FFileName;
    IClock &FClock;
};

// The outcome of running one command to its end.
struct TCommandRun {
    bool Started = false;
    bool TimedOut = false;
    int ExitCode = -1;
    QByteArray StandardOutput;
    QByteArray StandardError;
    QString Reason; // why it did not run or end normally
};

// Runs program and arguments (no shell) and waits for its end on the clock, keeping the program's
// events going; kills it when the time is up.
TCommandRun RunCommand(const QStringList &programAndArguments, IClock &clock, int timeOutMs,
                       const QByteArray &standardInput = QByteArray());

// ---- Fakes for tests ---------------------------------------------------------------------------

// Configurations in memory: each has a status that start and stop change, and may be made to
// fail. Every control is recorded as "stop NAME" or "start NAME".
class FakeServerConfigurations : public IServerConfigurations {
public:
    struct Entry {
        TServerConfiguration Configuration;
        int Status = csStopped;
        bool Controllable = true;   // false: Open answers null
        QString FailWith;           // not empty: start and stop fail with this error
    };

    Entry &Add(const QString &name, int status, const QString &folder = QString());
    Entry *Find(const QString &name);

    QStringList Names() override;
    std::unique_ptr<IServerConfigControl> Open(const QString &name) override;

    QStringList Controls;        // every control, in order
    int StatusQueries = 0;
    // Runs after each control (a test may change states, e.g. start the dispatcher).
    std::function<void(const QString &command, const QString &name)> OnControl;

private:
    QList<Entry> FEntries;
};
