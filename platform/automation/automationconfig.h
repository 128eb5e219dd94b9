#pragma once
// The automation configuration: which program ids this user's programs may create, and where the
// objects come from. Nothing outside it is ever started. The file is INI text:
//
//     [Plugins]
//     Folder=/opt/korvel/automation        ; the one folder in-process plugins are taken from
//
//     [Sheets.Application]                 ; a program id
//     Provider=dbus
//     Bus=session                          ; or system
//     Service=org.example.Sheets
//     Path=/org/example/Sheets
//     Interface=org.example.Sheets
//
// It is the file KORVEL_AUTOMATION_CONFIG names, else "Dravex/automation.ini" in the user's
// configuration folder. A missing file configures nothing. Entries that are incomplete, name an
// unknown provider or bus, or hold a name D-Bus would not accept are skipped with a warning.

#include "platform/automation/automation.h"
#include "platform/automation/dbusautomation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct AutomationConfiguration {
    struct DBusEntry {
        QString ProgId;
        bool SystemBus = false;
        DBusObjectAddress Address;
    };

    QString PluginFolder;
    QList<DBusEntry> DBusObjects;
    QStringList Warnings;

    static AutomationConfiguration fromText(const QByteArray &text);
    // The empty configuration when the file does not exist or cannot be read.
    static AutomationConfiguration fromFile(const QString &path);
};

// Where the program's configuration is read from.
QString automationConfigurationPath();

// The providers a configuration sets up: the plugin folder's in-process provider, and one D-Bus
// provider for each bus its entries use.
std::vector<std::shared_ptr<AutomationProvider>> providersFromConfiguration(const AutomationConfiguration &config);

// Names as D-Bus accepts them: a well-known bus name, an object path, an interface name.
bool isValidDBusServiceName(const QString &name);
bool isValidDBusObjectPath(const QString &path);
bool isValidDBusInterfaceName(const QString &name);
