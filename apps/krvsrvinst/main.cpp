// krvsrvinst: the server installation wizard. One argument, the installation script; a name
// without a folder is taken from the program's folder. The exit code is 0 when the installation
// succeeded and 1 otherwise.

#include "core/gui/qtuserprompts.h"
#include "core/prompts.h"
#include "platform/crash/crashreporter.h"
#include "platform/crash/korvelapplication.h"
#include "platform/installer/bootstrapexecutor.h"
#include "platform/installer/clock.h"
#include "platform/installer/serverconfig.h"
#include "tools/krvsrvinst/mainform.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    CrashReporter::installHandlers();
    CrashReporter::instance().addExceptionHook(ShowKnownError);
    KorvelApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dravex"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Server Installation"));
    installProgramPrompts(QStringLiteral("krvsrvinst"));

    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        MessageDlgCentered(QStringLiteral("XML script file is missed"), mtError, mbOK);
        return 1;
    }
    QString script = args.first();
    if (QFileInfo(script).fileName() == script)
        script = QDir(programFolder).filePath(script);
    if (!QFileInfo::exists(script)) {
        MessageDlgCentered(QStringLiteral("File %1 does not exists").arg(script), mtError, mbOK);
        return 1;
    }

    TSystemClock clock;
    TServerConfigFile configurations(TServerConfigFile::DefaultFileName(programFolder), clock);
    TInstallerEnvironment environment;
    environment.ProgramFolder = programFolder;
    environment.ScriptFileName = script;
    environment.Configurations = &configurations;
    environment.Clock = &clock;
    environment.ExecutorsFor = [&clock](const TServerConfiguration &configuration) -> TBootstrapExecutorFactory {
        const QStringList tool = ExpandCommandTemplate(configuration.TerminalCommand, configuration);
        return [tool, &clock] { return std::make_unique<TTerminalBootstrapExecutor>(tool, clock); };
    };
    try {
        TMainForm form(environment);
        form.exec();
        return form.ExitCode();
    } catch (...) {
        CrashReporter::instance().handleException(std::current_exception(), QStringLiteral("main"));
        return 1;
    }
}
