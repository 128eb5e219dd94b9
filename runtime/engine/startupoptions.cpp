#include "runtime/engine/startupoptions.h"

#include "core/vregistry.h"

namespace {

// A decimal whole number with an optional sign and nothing else (no blanks, no hex).
bool readWholeNumber(const QString &text, qint64 *value)
{
    if (text.isEmpty() || text.size() > 12)
        return false;
    qsizetype i = (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')) ? 1 : 0;
    if (i == text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j) < QLatin1Char('0') || text.at(j) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

} // namespace

TEngineOptions ParseEngineCommandLine(const QStringList &arguments)
{
    TEngineOptions o;
    const struct {
        char letter;
        QString TEngineOptions::*field;
    } table[] = {
        {'f', &TEngineOptions::FormClass}, {'g', &TEngineOptions::Project},  {'h', &TEngineOptions::Host},
        {'a', &TEngineOptions::Address},   {'p', &TEngineOptions::Port},     {'t', &TEngineOptions::TimeOut},
        {'n', &TEngineOptions::NameSpace}, {'s', &TEngineOptions::Alias},    {'u', &TEngineOptions::User},
        {'w', &TEngineOptions::Password},  {'c', &TEngineOptions::Command},  {'o', &TEngineOptions::Debug},
    };
    for (const QString &argument : arguments) {
        if (argument.size() < 2 || argument.at(0) != QLatin1Char('-'))
            continue;
        for (const auto &entry : table) {
            if (argument.at(1) != QLatin1Char(entry.letter))
                continue;
            o.*entry.field = argument.mid(2);
            if (entry.letter == 'w')
                o.PasswordGiven = true;
            break;
        }
    }
    return o;
}

bool HasConnectParams(const QString &address, const QString &host, const QString &port, const QString &nameSpace)
{
    return (!address.isEmpty() || !host.isEmpty()) && !port.isEmpty() && !nameSpace.isEmpty();
}

QString AliasesKey()
{
    return QStringLiteral("SOFTWARE\\Dravex\\QRVXDCLI\\Aliases");
}

void FillFromAlias(TEngineOptions &options, const SettingsStore &settings)
{
    if (options.Alias.isEmpty())
        return;
    const QString key = AliasesKey() + QLatin1Char('\\') + options.Alias;
    const struct {
        QString TEngineOptions::*field;
        const char *name;
    } table[] = {
        {&TEngineOptions::Address, "Address"},     {&TEngineOptions::Host, "Host"},
        {&TEngineOptions::Port, "Port"},           {&TEngineOptions::NameSpace, "Namespace"},
        {&TEngineOptions::TimeOut, "TimeOut"},
    };
    for (const auto &entry : table) {
        QString &value = options.*entry.field;
        if (value.isEmpty())
            value = settings.value(key, QLatin1String(entry.name));
    }
}

QString InsufficientParametersText()
{
    const QStringList lines = {
        QStringLiteral("-g<ProjectName>\tName of project to run"),
        QStringLiteral("-h<Host>\tNetwork name of the computer, on which the ZQRVXD server is started"),
        QStringLiteral("-a<Address>\tTCP/IP address of the machine, on which the ZQRVXD server is started"),
        QStringLiteral("-p<Port>\tNumber of TCP/IP port, on which the ZQRVXD server is started"),
        QStringLiteral("-n<NameSpace>\tCache namespace (name of the database)."),
        QStringLiteral("-t<TimeOut>\tTime, which program will wait for server answer"),
        QStringLiteral("-s<Alias>\tAlias name"),
        QStringLiteral("-u<Username>\tName of user (see ZQRVXD authorization)"),
        QStringLiteral("-w<Password>\tPassword (see ZQRVXD authorization)"),
    };
    return QStringLiteral("Insufficient number of parameters:\r\n") + lines.join(QStringLiteral("\r\n"));
}

bool DebugKeyEnabled(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.left(2).compare(QLatin1String("-o"), Qt::CaseInsensitive) == 0
            && argument.mid(2).contains(QLatin1Char('d')))
            return true;
    }
    return false;
}

bool ReadConnectNumbers(const TEngineOptions &options, TConnectNumbers *numbers, QString *error)
{
    TConnectNumbers out;
    qint64 value = 0;
    if (!options.Port.isEmpty()) {
        if (!readWholeNumber(options.Port, &value) || value < 1 || value > 65535) {
            *error = QStringLiteral("The port \"%1\" is not a number from 1 to 65535.").arg(options.Port);
            return false;
        }
        out.Port = int(value);
    }
    if (!options.TimeOut.isEmpty()) {
        if (!readWholeNumber(options.TimeOut, &value)) {
            *error = QStringLiteral("The time-out \"%1\" is not a whole number of minutes.").arg(options.TimeOut);
            return false;
        }
        out.TimeOutMinutes = value <= 0 ? 0 : int(qMin<qint64>(value, 100));
    }
    *numbers = out;
    return true;
}
