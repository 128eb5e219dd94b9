#include "platform/installer/serverconfig.h"

#include "platform/installer/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace serverconfig_p {
namespace {

// The file's groups in order, each with its keys and their raw values: "[NAME]" opens a group,
// "Key=Value" takes the rest of the line after the first "=" as it stands (no escapes, so a
// command's quotes reach the splitting untouched), lines starting with ";" or "#" are comments.
QList<std::pair<QString, QHash<QString, QString>>> readGroups(const QString &fileName)
{
    QList<std::pair<QString, QHash<QString, QString>>> groups;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (!name.isEmpty())
                groups.append({name, {}});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !groups.isEmpty())
            groups.last().second.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    return groups;
}

// The program of a command exists and may run.
bool programRuns(const QStringList &command)
{
    if (command.isEmpty())
        return false;
    const QString program = command.first();
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString firstLine(const QByteArray &bytes)
{
    const QString text = QString::fromLocal8Bit(bytes).trimmed();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end).trimmed();
}

class ProcessConfigControl : public IServerConfigControl {
public:
    ProcessConfigControl(TServerConfiguration configuration, IClock &clock, int statusTimeOut, int controlTimeOut)
        : FConfiguration(std::move(configuration)), FClock(clock), FStatusTimeOut(statusTimeOut),
          FControlTimeOut(controlTimeOut)
    {
    }

    const TServerConfiguration &Configuration() const override { return FConfiguration; }

    int Status() override
    {
        const TCommandRun run =
            RunCommand(ExpandCommandTemplate(FConfiguration.StatusCommand, FConfiguration), FClock, FStatusTimeOut);
        if (!run.Started || run.TimedOut || run.ExitCode < 0) {
            FLastError = run.Reason;
            return csUnknown;
        }
        return run.ExitCode;
    }

    int Control(const QString &command) override
    {
        const QString commandTemplate = command == QLatin1String("start")  ? FConfiguration.StartCommand
                                        : command == QLatin1String("stop") ? FConfiguration.StopCommand
                                                                           : QString();
        if (commandTemplate.isEmpty()) {
            FLastError = QStringLiteral("The configuration has no %1 command").arg(command);
            return -1;
        }
        const TCommandRun run = RunCommand(ExpandCommandTemplate(commandTemplate, FConfiguration), FClock, FControlTimeOut);
        if (run.Started && !run.TimedOut && run.ExitCode == 0) {
            FLastError.clear();
            return 0;
        }
        FLastError = !run.Reason.isEmpty() ? run.Reason : firstLine(run.StandardError);
        if (FLastError.isEmpty())
            FLastError = QStringLiteral("The %1 command ended with exit code %2").arg(command).arg(run.ExitCode);
        return run.ExitCode == 0 ? -1 : run.ExitCode;
    }

    QString LastError() const override { return FLastError; }

private:
    TServerConfiguration FConfiguration;
    IClock &FClock;
    int FStatusTimeOut;
    int FControlTimeOut;
    QString FLastError;
};

class FakeConfigControl : public IServerConfigControl {
public:
    FakeConfigControl(FakeServerConfigurations &owner, TServerConfiguration configuration)
        : FOwner(owner), FConfiguration(std::move(configuration))
    {
    }

    const TServerConfiguration &Configuration() const override { return FConfiguration; }

    int Status() override
    {
        ++FOwner.StatusQueries;
        const FakeServerConfigurations::Entry *entry = FOwner.Find(FConfiguration.Name);
        return entry ? entry->Status : csUnknown;
    }

    int Control(const QString &command) override
    {
        FOwner.Controls.append(command + QLatin1Char(' ') + FConfiguration.Name);
        FakeServerConfigurations::Entry *entry = FOwner.Find(FConfiguration.Name);
        int result = 0;
        if (!entry || !entry->FailWith.isEmpty()) {
            FLastError = entry ? entry->FailWith : QStringLiteral("no such configuration");
            result = 1;
        } else {
            entry->Status = command == QLatin1String("start") ? csRunning : csStopped;
            FLastError.clear();
        }
        if (FOwner.OnControl)
            FOwner.OnControl(command, FConfiguration.Name);
        return result;
    }

    QString LastError() const override { return FLastError; }

private:
    FakeServerConfigurations &FOwner;
    TServerConfiguration FConfiguration;
    QString FLastError;
};

} // namespace
} // namespace serverconfig_p

QStringList ExpandCommandTemplate(const QString &commandTemplate, const TServerConfiguration &configuration)
{
    QStringList parts = QProcess::splitCommand(commandTemplate);
    for (QString &part : parts) {
        part.replace(QLatin1String("{name}"), configuration.Name);
        part.replace(QLatin1String("{folder}"), configuration.Folder);
    }
    return parts;
}

TCommandRun RunCommand(const QStringList &programAndArguments, IClock &clock, int timeOutMs,
                       const QByteArray &standardInput)
{
    TCommandRun run;
    if (programAndArguments.isEmpty()) {
        run.Reason = QStringLiteral("No command to run");
        return run;
    }
    QProcess process;
    process.setProgram(programAndArguments.first());
    process.setArguments(programAndArguments.mid(1));
    process.start();
    if (!process.waitForStarted(10000)) {
        run.Reason = QStringLiteral("Cannot run %1: %2").arg(programAndArguments.first(), process.errorString());
        return run;
    }
    run.Started = true;
    if (!standardInput.isEmpty())
        process.write(standardInput);
    process.closeWriteChannel();
    const qint64 deadline = clock.NowMs() + timeOutMs;
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(20))
            break;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (clock.NowMs() >= deadline) {
            process.kill();
            process.waitForFinished(5000);
            run.TimedOut = true;
            run.Reason = QStringLiteral("%1 did not end within %2 seconds")
                             .arg(QFileInfo(programAndArguments.first()).fileName())
                             .arg(timeOutMs / 1000);
            break;
        }
    }
    run.StandardOutput = process.readAllStandardOutput();
    run.StandardError = process.readAllStandardError();
    if (!run.TimedOut) {
        if (process.exitStatus() == QProcess::NormalExit) {
            run.ExitCode = process.exitCode();
        } else {
            run.Reason = QStringLiteral("%1 crashed").arg(QFileInfo(programAndArguments.first()).fileName());
        }
    }
    return run;
}

TServerConfigFile::TServerConfigFile(QString fileName, IClock &clock) : FFileName(std::move(fileName)), FClock(clock) {}

QString TServerConfigFile::DefaultFileName(const QString &programFolder)
{
    const QString fromEnvironment = qEnvironmentVariable("KORVEL_SERVER_CONFIGURATIONS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(programFolder).filePath(QStringLiteral("configurations.ini"));
}

QStringList TServerConfigFile::Names()
{
    QStringList names;
    for (const auto &group : serverconfig_p::readGroups(FFileName)) {
        if (!names.contains(group.first))
            names.append(group.first);
    }
    return names;
}

TServerConfiguration TServerConfigFile::Read(const QString &name) const
{
    TServerConfiguration c;
    for (const auto &[group, keys] : serverconfig_p::readGroups(FFileName)) {
        if (group != name)
            continue;
        c.Name = name;
        c.Folder = keys.value(QStringLiteral("folder"));
        c.StatusCommand = keys.value(QStringLiteral("status"));
        c.StartCommand = keys.value(QStringLiteral("start"));
        c.StopCommand = keys.value(QStringLiteral("stop"));
        c.TerminalCommand = keys.value(QStringLiteral("terminal"));
        bool ok = false;
        const int port = keys.value(QStringLiteral("dispatcherport")).toInt(&ok);
        c.DispatcherPort = ok && port > 0 && port < 65536 ? port : 7200;
        break;
    }
    return c;
}

std::unique_ptr<IServerConfigControl> TServerConfigFile::Open(const QString &name)
{
    TServerConfiguration configuration = Read(name);
    // A configuration whose commands cannot run is not offered.
    if (configuration.Name.isEmpty() || !serverconfig_p::programRuns(ExpandCommandTemplate(configuration.StatusCommand, configuration)))
        return nullptr;
    return std::make_unique<serverconfig_p::ProcessConfigControl>(std::move(configuration), FClock, StatusTimeOutMs,
                                                                  ControlTimeOutMs);
}

FakeServerConfigurations::Entry &FakeServerConfigurations::Add(const QString &name, int status, const QString &folder)
{
    Entry entry;
    entry.Configuration.Name = name;
    entry.Configuration.Folder = folder.isEmpty() ? QStringLiteral("/srv/") + name.toLower() : folder;
    entry.Status = status;
    FEntries.append(entry);
    return FEntries.last();
}

FakeServerConfigurations::Entry *FakeServerConfigurations::Find(const QString &name)
{
    for (Entry &entry : FEntries) {
        if (entry.Configuration.Name == name)
            return &entry;
    }
    return nullptr;
}

QStringList FakeServerConfigurations::Names()
{
    QStringList names;
    for (const Entry &entry : std::as_const(FEntries))
        names.append(entry.Configuration.Name);
    return names;
}

std::unique_ptr<IServerConfigControl> FakeServerConfigurations::Open(const QString &name)
{
    Entry *entry = Find(name);
    if (!entry || !entry->Controllable)
        return nullptr;
    return std::make_unique<serverconfig_p::FakeConfigControl>(*this, entry->Configuration);
}
