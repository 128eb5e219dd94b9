#pragma once
// Starting the run-time engine krvrt (Build > Run) and the event log viewer krvelog (Tools >
// Event Log) on the development environment's connection values. Both are started with an
// argument list, never a shell line, and are not waited for. The user's password travels on the
// program's standard input (one line ended by CR LF), never on a command line that other
// processes can read. A program is looked for beside krvdev first, then on PATH.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TMConnect;

// The connection values a started program gets.
struct TLaunchValues {
    QString NameSpace;
    QString ServerAddress;
    QString Host;
    QString UserName;
    int TimeOutMs = 0;
    int Port = 0;
};

TLaunchValues launchValuesOf(TMConnect &connection);

// The time-out in whole minutes, as the programs' -t option takes it (at least 1).
int timeOutMinutes(int timeOutMs);

// krvrt's arguments: "-f<class>" or "-g<project>", "-n<namespace>", "-a<address>",
// "-t<minutes>", "-p<port>", "-h<host>", "-u<user>", "-od".
QStringList EngineArguments(bool project, const QString &name, const TLaunchValues &values);
// krvelog's arguments: the same connection values and user, without the password.
QStringList EventLogArguments(const TLaunchValues &values);

// The message shown when a program cannot be started.
QString CannotRunPlayerText();

// The program's path: in folder (krvdev's own when empty) if it is there and executable, else
// the first one on PATH; empty when there is none.
QString FindProgram(const QString &name, const QString &folder = QString());

// Starts the program and does not wait for it. With a standard input line, the program's
// standard input is a pipe that receives the line and a CR LF and is then closed. False, with
// the reason, when the program could not be started.
bool StartProgram(const QString &path, const QStringList &arguments, const QByteArray *standardInputLine,
                  QString *error = nullptr);

// Finds and starts a program; shows CannotRunPlayerText when it is missing or does not start.
bool LaunchProgram(const QString &name, const QStringList &arguments, const QString &password,
                   const QString &folder = QString());
