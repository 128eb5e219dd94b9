#include "tools/krvimp/importoptions.h"

#include "core/aliases.h"
#include "core/servertext.h"

#include <QDir>

TImportOptions ParseImportCommandLine(const QStringList &arguments)
{
    TImportOptions o;
    const struct {
        char letter;
        QString TImportOptions::*field;
    } table[] = {
        {'f', &TImportOptions::File},    {'h', &TImportOptions::Host},      {'a', &TImportOptions::Address},
        {'p', &TImportOptions::Port},    {'t', &TImportOptions::TimeOut},   {'n', &TImportOptions::NameSpace},
        {'s', &TImportOptions::Alias},   {'u', &TImportOptions::User},      {'w', &TImportOptions::Password},
        {'l', &TImportOptions::LogFile},
    };
    for (const QString &word : arguments) {
        if (word.startsWith(QLatin1String("-silent"))) {
            o.Silent = true;
            continue;
        }
        if (word == QLatin1String("-help")) {
            o.Help = true;
            continue;
        }
        // The help word with anything after it is no option at all (not a host "elp...").
        if (word.startsWith(QLatin1String("-help")))
            continue;
        if (word.size() < 2 || word.at(0) != QLatin1Char('-'))
            continue;
        for (const auto &entry : table) {
            if (word.at(1) != QLatin1Char(entry.letter))
                continue;
            o.*entry.field = word.mid(2);
            if (entry.letter == 'w')
                o.PasswordGiven = true;
            break;
        }
    }
    return o;
}

QString ImportUsageText()
{
    const QStringList lines = {
        QStringLiteral("-f<filename>\tName of file to import (*.xml or *.dpf)"),
        QStringLiteral("-h<Host>\tNetwork name of the computer, on which the ZQRVXD server is started"),
        QStringLiteral("-a<Address>\tTCP/IP address of the machine, on which the ZQRVXD server is started"),
        QStringLiteral("-p<Port>\tNumber of TCP/IP port, on which the ZQRVXD server is started"),
        QStringLiteral("-n<NameSpace>\tCache namespace (name of the database)."),
        QStringLiteral("-s<Alias>\tAlias name"),
        QStringLiteral("-u<Username>\tName of user (see ZQRVXD authorization)"),
        QStringLiteral("-w<Password>\tPassword (see ZQRVXD authorization)"),
        QStringLiteral("-l<filename>\tName of logfile."),
        QStringLiteral("-silent\t\tIf this parameter defined, application will close automatically."),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QString ResolveLogFileName(const QString &logFile, const QString &programFolder)
{
    if (logFile.isEmpty() || logFile.contains(QLatin1Char('/')))
        return logFile;
    return QDir(programFolder).filePath(logFile);
}

void FillImportFromAlias(TImportOptions &options, const TAliasStore &aliases)
{
    if (options.Alias.isEmpty())
        return;
    const TAlias alias = aliases.ReadAlias(options.Alias);
    const std::pair<QString TImportOptions::*, const QString *> fields[] = {
        {&TImportOptions::Address, &alias.Address},     {&TImportOptions::Host, &alias.Host},
        {&TImportOptions::Port, &alias.Port},           {&TImportOptions::NameSpace, &alias.Namespace},
        {&TImportOptions::TimeOut, &alias.TimeOut},
    };
    for (const auto &[field, value] : fields) {
        if ((options.*field).isEmpty())
            options.*field = *value;
    }
}

QString ImportPasswordVariable()
{
    return QStringLiteral("KRVIMP_PASSWORD");
}

void CompleteImportPassword(TImportOptions &options, const std::function<QString()> &readLine)
{
    if (options.PasswordGiven)
        return;
    const QByteArray variable = ImportPasswordVariable().toLatin1();
    // Taken as bytes, as the password line of standard input is: the server gets them unchanged.
    if (qEnvironmentVariableIsSet(variable.constData()))
        options.Password = fromServer(qgetenv(variable.constData()));
    else if (!options.User.isEmpty() && readLine)
        options.Password = readLine();
}

TConnectValues ImportConnectValues(const TImportOptions &options)
{
    return TConnectValues{options.Address, options.Host,    options.Port,    options.NameSpace,
                          options.TimeOut, options.User,    options.Password};
}
