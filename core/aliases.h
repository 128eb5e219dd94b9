#pragma once
// Connection aliases: named sets of connection values that every program with a connection
// reads from one place in the user's settings. The connection dialog of the development
// environment, the import utility, the report editor and the runner writes them; the run-time
// engine and the import utility read them by name (-s). No password is ever kept here.
//
// Layout below the aliases key: one subkey per alias holding the text values Address, Host,
// Port, Namespace and TimeOut (minutes), and directly under the key LastLogon (the user name the
// dialog last saw) and LastAlias (the alias last connected through).

#include <QString>
#include <QStringList>

class SettingsStore;

// Six texts in this order; port and time-out are kept as typed.
struct TAlias {
    QString Name;
    QString Address;
    QString Host;
    QString Port;
    QString Namespace;
    QString TimeOut;

    bool operator==(const TAlias &) const = default;
};

// What a connection takes when its values name no port or no time-out (or one that is not a
// number): the same for every program that connects, so one set of values reaches one server.
inline constexpr int DefaultServerPort = 7000;
inline constexpr int DefaultTimeOutMinutes = 10;

// "Software\Dravex\QRVXDCLI\Aliases".
QString AliasesKeyPath();

// Why an alias name cannot be stored, or the empty text when it can. A name must hold something
// besides blanks, may not hold a key separator ("\" or "/": it would make a nested key, which no
// reader finds again), and may not repeat a name in existing (letter case does not count: the
// settings do not tell such names apart).
QString aliasNameError(const QString &name, const QStringList &existing);

// Reads and writes aliases in one settings file. Every call looks at the file as it is now, so
// what another program wrote meanwhile is seen.
class TAliasStore {
public:
    // An empty file name: the settings file all programs share.
    explicit TAliasStore(const QString &settingsFile = QString());

    QString settingsFile() const { return FSettingsFile; }

    // The alias names in the order the settings list them.
    QStringList AliasNames() const;
    // The alias's values; a missing alias or value reads as empty text (the name is kept).
    TAlias ReadAlias(const QString &name) const;
    // Writes the five values under the alias's subkey, creating it.
    void SaveAlias(const TAlias &alias);
    // Removes the alias's subkey with its values.
    void DeleteAlias(const QString &name);

    QString LastLogon() const;
    void SetLastLogon(const QString &userName);
    QString LastAlias() const;
    void SetLastAlias(const QString &name);

private:
    QString FSettingsFile;
};
