#include "core/aliases.h"

#include "core/vregistry.h"

namespace aliases_p {
namespace {

QString aliasKey(const QString &name)
{
    return AliasesKeyPath() + QLatin1Char('\\') + name;
}

const char *const aliasValueNames[] = {"Address", "Host", "Port", "Namespace", "TimeOut"};

QString *aliasField(TAlias &alias, int index)
{
    QString *fields[] = {&alias.Address, &alias.Host, &alias.Port, &alias.Namespace, &alias.TimeOut};
    return fields[index];
}

} // namespace
} // namespace aliases_p

QString AliasesKeyPath()
{
    return QStringLiteral("Software\\Dravex\\QRVXDCLI\\Aliases");
}

QString aliasNameError(const QString &name, const QStringList &existing)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The connection needs a name.");
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return QStringLiteral("A connection name may not contain \"\\\" or \"/\".");
    for (const QString &other : existing) {
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("A connection named \"%1\" already exists.").arg(other);
    }
    return QString();
}

TAliasStore::TAliasStore(const QString &settingsFile) : FSettingsFile(settingsFile) {}

QStringList TAliasStore::AliasNames() const
{
    return SettingsStore(FSettingsFile).subKeys(AliasesKeyPath());
}

TAlias TAliasStore::ReadAlias(const QString &name) const
{
    const SettingsStore store(FSettingsFile);
    TAlias alias;
    alias.Name = name;
    for (int i = 0; i < 5; ++i)
        *aliases_p::aliasField(alias, i) =
            store.value(aliases_p::aliasKey(name), QString::fromLatin1(aliases_p::aliasValueNames[i]));
    return alias;
}

void TAliasStore::SaveAlias(const TAlias &alias)
{
    SettingsStore store(FSettingsFile);
    TAlias values = alias;
    for (int i = 0; i < 5; ++i)
        store.setValue(aliases_p::aliasKey(alias.Name), QString::fromLatin1(aliases_p::aliasValueNames[i]),
                       *aliases_p::aliasField(values, i));
}

void TAliasStore::DeleteAlias(const QString &name)
{
    // An empty name would address the aliases key itself and remove every alias.
    if (name.isEmpty())
        return;
    SettingsStore(FSettingsFile).remove(aliases_p::aliasKey(name), QString());
}

QString TAliasStore::LastLogon() const
{
    return SettingsStore(FSettingsFile).value(AliasesKeyPath(), QStringLiteral("LastLogon"));
}

void TAliasStore::SetLastLogon(const QString &userName)
{
    SettingsStore(FSettingsFile).setValue(AliasesKeyPath(), QStringLiteral("LastLogon"), userName);
}

QString TAliasStore::LastAlias() const
{
    return SettingsStore(FSettingsFile).value(AliasesKeyPath(), QStringLiteral("LastAlias"));
}

void TAliasStore::SetLastAlias(const QString &name)
{
    SettingsStore(FSettingsFile).setValue(AliasesKeyPath(), QStringLiteral("LastAlias"), name);
}
