#pragma once
// Program settings as a declared table of typed entries, kept in the user's settings file.
//
// Keys keep the system's registry paths: the key "Software\Dravex\Korvel Developer" is the group
// "Software/Dravex/Korvel Developer" of an INI file, so the programs that share settings (the
// development environment and the project import utility) share one file. Key and value names
// are matched without regard to letter case, as registry names are.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

// Raw access to the settings file by registry-style key path ("A\B\C", "/" works as well). For
// the few places that read or write keys outside a declared table (connection aliases).
class SettingsStore {
public:
    // An empty file name means the default settings file (see TVRegistry::defaultSettingsFile).
    explicit SettingsStore(const QString &fileName = QString());
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QString fileName() const;
    bool contains(const QString &keyPath, const QString &name) const;
    // The stored text; an empty text when there is none.
    QString value(const QString &keyPath, const QString &name) const;
    // Stores the text and writes the file at once, so other programs see it.
    void setValue(const QString &keyPath, const QString &name, const QString &text);
    void remove(const QString &keyPath, const QString &name);
    // Subkeys and value names directly under a key, as stored.
    QStringList subKeys(const QString &keyPath) const;
    QStringList valueNames(const QString &keyPath) const;

private:
    // The group path as stored when some spelling of it exists, else as given.
    QString resolvedGroup(const QString &keyPath) const;
    QString resolvedName(const QString &group, const QString &name) const;
    std::unique_ptr<QSettings> FSettings;
};

enum TRegEntryType { etBool, etCurrency, etDate, etDateTime, etFloat, etInteger, etString, etTime };

// One declared setting and its current value.
struct TRegEntry {
    QString Name;
    QString SubKey;        // below RootKey; empty puts the value directly under RootKey
    QString DefaultValue;  // as text; written when the store has no value
    TRegEntryType EntryType = etString;
    QVariant Value;        // in memory: bool, double (currency, float and the date types as
                           // days since 30 December 1899), int or QString
};

using TRegEntries = QList<TRegEntry>;

class TVRegistry : public QObject {
    Q_OBJECT
public:
    explicit TVRegistry(QObject *parent = nullptr);
    ~TVRegistry() override;

    QString RootKey() const { return FRootKey; }
    void setRootKey(const QString &rootKey) { FRootKey = rootKey; }

    TRegEntries &Items() { return FItems; }
    const TRegEntries &Items() const { return FItems; }
    // Declares one entry at the end of the table.
    TRegEntry &AddEntry(const QString &name, const QString &subKey, const QString &defaultValue,
                        TRegEntryType entryType);

    // The settings file of this table; empty means the default one. Set before Loaded.
    QString settingsFile() const { return FSettingsFile; }
    void setSettingsFile(const QString &fileName);

    // The file every table without a file of its own uses: the one set by setDefaultSettingsFile,
    // else "<organisation>.ini" in the user's configuration folder.
    static QString defaultSettingsFile();
    static void setDefaultSettingsFile(const QString &fileName);

    // Once the table is declared: every value the store lacks is written from its default, then
    // every entry's value is read into memory. A stored text or default that the entry's type
    // cannot read raises EConvertError naming the setting.
    void Loaded();

    // The current value of the first entry with that name and, when subKey is not empty, that
    // subkey (both without regard to case); the empty text when none matches. Memory only.
    QVariant Get(const QString &name, const QString &subKey = QString()) const;
    // The first entry matched as Get matches takes the value, converted to its type, and it is
    // stored at once. Nothing happens when no entry matches; a value the type cannot take raises
    // EConvertError and changes nothing.
    void Set(const QString &name, const QVariant &value, const QString &subKey = QString());

    // Reads the entry's stored value by its type (nothing stored gives the type's empty value).
    QVariant ReadEntry(const TRegEntry &entry);
    // Converts the value to the entry's type and stores it.
    void WriteEntry(const TRegEntry &entry, const QVariant &value);

    // The value converted to a type as Set and the defaults convert it.
    static QVariant convertToType(const QVariant &value, TRegEntryType type);

private:
    QString keyPathOf(const TRegEntry &entry) const;
    SettingsStore &store();
    TRegEntry *find(const QString &name, const QString &subKey);
    const TRegEntry *find(const QString &name, const QString &subKey) const;

    QString FRootKey;
    TRegEntries FItems;
    QString FSettingsFile;
    std::unique_ptr<SettingsStore> FStore;
};
