#include "platform/automation/automationconfig.h"

#include "platform/automation/qtautomation.h"

#include <QDBusConnection>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace automationconfig_p {
namespace {

bool isNameChar(QChar c, bool allowHyphen)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
           || (allowHyphen && c == QLatin1Char('-'));
}

// Dot-separated elements, at least two, none empty or starting with a digit, at most 255
// characters in all.
bool isDottedName(const QString &name, bool allowHyphen)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    const QStringList elements = name.split(QLatin1Char('.'));
    if (elements.size() < 2)
        return false;
    for (const QString &e : elements) {
        if (e.isEmpty() || e.front().isDigit())
            return false;
        for (QChar c : e) {
            if (!isNameChar(c, allowHyphen))
                return false;
        }
    }
    return true;
}

using Group = QHash<QString, QString>; // lower-case key -> value

} // namespace
} // namespace automationconfig_p

bool isValidDBusServiceName(const QString &name)
{
    return automationconfig_p::isDottedName(name, true);
}

bool isValidDBusInterfaceName(const QString &name)
{
    return automationconfig_p::isDottedName(name, false);
}

bool isValidDBusObjectPath(const QString &path)
{
    if (path == QLatin1String("/"))
        return true;
    if (!path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        return false;
    const QStringList elements = path.mid(1).split(QLatin1Char('/'));
    for (const QString &e : elements) {
        if (e.isEmpty())
            return false;
        for (QChar c : e) {
            if (!automationconfig_p::isNameChar(c, false))
                return false;
        }
    }
    return true;
}

AutomationConfiguration AutomationConfiguration::fromText(const QByteArray &text)
{
    using namespace automationconfig_p;
    // Groups in file order, so warnings come in the order a reader sees the entries.
    QList<QPair<QString, Group>> groups;
    const QList<QByteArray> lines = text.split('\n');
    AutomationConfiguration config;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = QString::fromUtf8(lines.at(n)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            groups.append({line.mid(1, line.size() - 2).trimmed(), Group()});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || groups.isEmpty()) {
            config.Warnings.append(QStringLiteral("Line %1 is not a setting of a section").arg(n + 1));
            continue;
        }
        QString value = line.mid(equals + 1).trimmed();
        // A comment after the value.
        const qsizetype comment = value.indexOf(QLatin1String(" ;"));
        if (comment >= 0)
            value = value.left(comment).trimmed();
        groups.last().second.insert(line.left(equals).trimmed().toLower(), value);
    }

    QHash<QString, bool> seen;
    for (const auto &[name, group] : groups) {
        if (name.compare(QLatin1String("Plugins"), Qt::CaseInsensitive) == 0) {
            config.PluginFolder = group.value(QStringLiteral("folder"));
            continue;
        }
        if (name.isEmpty())
            continue;
        const QString provider = group.value(QStringLiteral("provider")).toLower();
        if (provider != QLatin1String("dbus")) {
            config.Warnings.append(QStringLiteral("%1: unknown provider \"%2\"").arg(name, provider));
            continue;
        }
        if (seen.contains(name.toLower())) {
            config.Warnings.append(QStringLiteral("%1: configured twice, the first entry holds").arg(name));
            continue;
        }
        DBusEntry entry;
        entry.ProgId = name;
        const QString bus = group.value(QStringLiteral("bus"), QStringLiteral("session")).toLower();
        if (bus != QLatin1String("session") && bus != QLatin1String("system")) {
            config.Warnings.append(QStringLiteral("%1: unknown bus \"%2\"").arg(name, bus));
            continue;
        }
        entry.SystemBus = bus == QLatin1String("system");
        entry.Address.Service = group.value(QStringLiteral("service"));
        entry.Address.Path = group.value(QStringLiteral("path"));
        entry.Address.Interface = group.value(QStringLiteral("interface"));
        if (!isValidDBusServiceName(entry.Address.Service) || !isValidDBusObjectPath(entry.Address.Path)
            || !isValidDBusInterfaceName(entry.Address.Interface)) {
            config.Warnings.append(QStringLiteral("%1: the service, path or interface is missing or invalid").arg(name));
            continue;
        }
        seen.insert(name.toLower(), true);
        config.DBusObjects.append(entry);
    }
    return config;
}

AutomationConfiguration AutomationConfiguration::fromFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return AutomationConfiguration();
    return fromText(file.readAll());
}

QString automationConfigurationPath()
{
    const QByteArray named = qgetenv("KORVEL_AUTOMATION_CONFIG");
    if (!named.isEmpty())
        return QFile::decodeName(named);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Dravex/automation.ini");
}

std::vector<std::shared_ptr<AutomationProvider>> providersFromConfiguration(const AutomationConfiguration &config)
{
    std::vector<std::shared_ptr<AutomationProvider>> providers;
    if (!config.PluginFolder.isEmpty()) {
        auto inProcess = std::make_shared<QtAutomationProvider>();
        inProcess->SetPluginFolder(config.PluginFolder);
        providers.push_back(inProcess);
    }
    std::shared_ptr<DBusAutomationProvider> session;
    std::shared_ptr<DBusAutomationProvider> system;
    for (const AutomationConfiguration::DBusEntry &entry : config.DBusObjects) {
        std::shared_ptr<DBusAutomationProvider> &provider = entry.SystemBus ? system : session;
        if (!provider) {
            provider = std::make_shared<DBusAutomationProvider>(entry.SystemBus ? QDBusConnection::systemBus()
                                                                                : QDBusConnection::sessionBus());
            providers.push_back(provider);
        }
        provider->AddObject(entry.ProgId, entry.Address);
    }
    return providers;
}
