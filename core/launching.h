#pragma once
// Programs of the suite starting each other. A program is started with an argument list, never a
// shell line, and is not waited for. A password travels on the started program's standard input
// (one line ended by CR LF), never on a command line that other processes can read; the started
// program reads that line back with ReadStandardInputPassword. A program is looked for in the
// starting program's own folder first, then on PATH.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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

// The connection values as the programs' options: "-n<namespace>", "-a<address>",
// "-t<minutes>", "-p<port>", "-h<host>", "-u<user>". Each value is an argument of its own, so a
// blank or a quote in a name needs no quoting and cannot start another option.
QStringList ConnectionArguments(const TLaunchValues &values);
// krvrt's arguments for a project ("-g<project>") or a form class ("-f<class>") followed by
// ConnectionArguments. krvrt reads the password from its standard input, since "-w" is not given.
QStringList EngineRunArguments(bool project, const QString &name, const TLaunchValues &values);

// The message shown when the run-time engine cannot be started.
QString CannotRunPlayerText();

// The program's path: in folder (the running program's own when empty) if it is there and
// executable, else the first one on PATH; empty when there is none.
QString FindProgram(const QString &name, const QString &folder = QString());

// Starts the program and does not wait for it. With a standard input line, the program's
// standard input is a pipe that receives the line and a CR LF and is then closed. False, with
// the reason, when the program could not be started (also when an argument holds a NUL
// character, which no argument list can carry).
bool StartProgram(const QString &path, const QStringList &arguments, const QByteArray *standardInputLine,
                  QString *error = nullptr);

// Finds and starts a program with the password on its standard input; shows
// CannotRunPlayerText when it is missing or does not start.
bool LaunchProgram(const QString &name, const QStringList &arguments, const QString &password,
                   const QString &folder = QString());

// Reads one password line: up to LF, a CR before it dropped. A missing line is an empty password.
QString ReadPasswordLine(std::function<int()> nextByte);
// The same from the process's standard input; a terminal does not echo what is typed.
QString ReadStandardInputPassword();
