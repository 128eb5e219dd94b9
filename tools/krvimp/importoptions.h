#pragma once
// The import utility's command line, its usage text, and what completes it: the log file's
// folder, a connection alias, and the password when the command line holds none.
//
// Each word is tested against the options in the order of the table in importoptions.cpp; a
// matching word's value is the rest of the word after its first two characters (no blank between
// option and value); a later word overrides an earlier one; words that match nothing are ignored.
// Letter case counts. "-silent" is matched by its seven characters, so any longer word that
// begins so counts too; "-help" only as the whole word. Neither sets an alias or a host.

#include "ide/connection/connectvalues.h"

#include <QString>
#include <QStringList>

class TAliasStore;

struct TImportOptions {
    QString File;       // -f  the project file (.dpf or .xml)
    QString Host;       // -h
    QString Address;    // -a
    QString Port;       // -p
    QString TimeOut;    // -t  minutes
    QString NameSpace;  // -n
    QString Alias;      // -s
    QString User;       // -u
    QString Password;   // -w
    QString LogFile;    // -l
    bool Silent = false;
    bool Help = false;
    // "-w" occurred, even with an empty value: no other source of the password is asked.
    bool PasswordGiven = false;

    bool operator==(const TImportOptions &) const = default;
};

TImportOptions ParseImportCommandLine(const QStringList &arguments);

// The usage text the help word shows (lines joined by CR LF).
QString ImportUsageText();

// A log file named without a folder goes into the program's folder; the empty name stays empty.
QString ResolveLogFileName(const QString &logFile, const QString &programFolder);

// Fills each of address, host, port, namespace and time-out that is still empty from the alias's
// values. A missing alias or value leaves it empty; nothing is created in the settings. User and
// password never come from an alias.
void FillImportFromAlias(TImportOptions &options, const TAliasStore &aliases);

// The environment variable that may hold the password, so that it need not be on a command line.
QString ImportPasswordVariable();

// The password when "-w" was not given: the environment variable when it is set, else, when a
// user is named, one line of standard input (readLine). Without a user nothing is read.
void CompleteImportPassword(TImportOptions &options, const std::function<QString()> &readLine);

// The connection values of the command line.
TConnectValues ImportConnectValues(const TImportOptions &options);
