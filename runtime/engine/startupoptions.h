#pragma once
// The run-time engine's command line and the connection aliases that complete it.
//
// Each argument belongs to the option whose two characters it starts with, letter case
// included; the value is the rest of the argument, glued to the option ("-n" "USER" as two
// arguments gives an empty namespace and ignores "USER"). An argument that matches no option is
// ignored, the last occurrence of an option wins, and an option that does not occur is empty.

#include <QString>
#include <QStringList>

class SettingsStore;

struct TEngineOptions {
    QString FormClass;  // -f  the class to run when no project is given
    QString Project;    // -g  the project to run
    QString Host;       // -h
    QString Address;    // -a
    QString Port;       // -p
    QString TimeOut;    // -t  minutes
    QString NameSpace;  // -n
    QString Alias;      // -s  fills empty connection values from the alias
    QString User;       // -u
    QString Password;   // -w
    QString Command;    // -c  handed to the main form's constructor
    QString Debug;      // -o  debug flags
    // "-w" occurred, even with an empty value: the password is not read from standard input.
    bool PasswordGiven = false;

    bool operator==(const TEngineOptions &) const = default;
};

// The options of the arguments (without the program's own path).
TEngineOptions ParseEngineCommandLine(const QStringList &arguments);

// True when address or host is not empty, and port and namespace are not empty.
bool HasConnectParams(const QString &address, const QString &host, const QString &port, const QString &nameSpace);
inline bool HasConnectParams(const TEngineOptions &o)
{
    return HasConnectParams(o.Address, o.Host, o.Port, o.NameSpace);
}

// Where the connection dialogs keep their aliases (one subkey each) and the last user name.
QString AliasesKey();
inline QString LastLogonValue() { return QStringLiteral("LastLogon"); }

// Fills every empty one of address, host, port, namespace and time-out from the alias's values
// "Address", "Host", "Port", "Namespace" and "TimeOut". Nothing is created in the settings; a
// missing alias or value leaves the option as it is.
void FillFromAlias(TEngineOptions &options, const SettingsStore &settings);

// The usage text shown when the connection values are not enough to connect.
QString InsufficientParametersText();

// The debug key's test of the command line: some argument starts with "-o" in either case and
// its rest holds a small "d".
bool DebugKeyEnabled(const QStringList &arguments);

// The numbers of the command line, checked: a port is a whole number from 1 to 65535; a time-out
// is a whole number of minutes, where 0 or less leaves the connection's own limit and anything
// above 100 counts as 100. An empty text is "not given" (-1 port, 0 minutes).
struct TConnectNumbers {
    int Port = -1;
    int TimeOutMinutes = 0;
};
// False with the reason in *error when a number is not one.
bool ReadConnectNumbers(const TEngineOptions &options, TConnectNumbers *numbers, QString *error);
