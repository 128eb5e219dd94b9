#include "tools/krvimp/importutility.h"

#include "tools/krvimp/datamodule.h"
#include "tools/krvimp/importoptions.h"

#include "core/aliases.h"
#include "core/errors.h"
#include "core/launching.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/connection/conform.h"
#include "ide/interchange/projectimport.h"
#include "ide/interchange/wizards/importprojectform.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>

#include <cstdio>

namespace importutility_p {
namespace {

void printLine(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Connects; a failure meant for the user is shown and answers false, anything else goes on to
// the program's crash layer.
bool connectShown(TDM &dm, const TConnectValues &values)
{
    try {
        dm.Connect(values);
    } catch (...) {
        if (!ShowKnownError(std::current_exception()))
            throw;
    }
    return dm.CC->Active();
}

// Load, import, compile, disconnect, with every step in the log. Never asks and never shows
// anything: a message a lower layer raises is logged by the import engine itself.
int runSilent(TDM &dm, const TImportOptions &options, TImportEnvironment &environment)
{
    TProjectImport engine(dm.CC);
    engine.FileName = options.File;
    engine.Silent = true;
    engine.LogFileName = options.LogFile;
    engine.CompileOptions = dm.CompileOptions();
    engine.OnLogLines = [&environment](const QStringList &lines) {
        for (const QString &line : lines) {
            if (environment.EchoLine)
                environment.EchoLine(line);
            else
                printLine(line);
        }
    };
    dm.CC->OnTerminalOutput = [&engine](TMConnect *, const QByteArray &text) { engine.AddLog(fromServer(text)); };
    const QString failed = QStringLiteral("Project imported failed!");

    try {
        dm.Connect(ImportConnectValues(options));
    } catch (const KorvelError &error) {
        engine.AddLog(QStringLiteral("Cannot connect to the server: %1").arg(error.message()));
    }
    if (!dm.CC->Active()) {
        engine.AddLog(failed);
        return ImportFailed;
    }

    int result = ImportFailed;
    try {
        if (engine.LoadProjectFile()) {
            engine.CollectSelected();
            result = engine.RunImport(true) ? ImportOk : ImportFailed;
        } else {
            engine.AddLog(failed);
        }
    } catch (const KorvelError &error) {
        // The engine has logged the failure already; the reason follows it.
        engine.AddLog(error.message());
        result = ImportFailed;
    }
    dm.CC->OnTerminalOutput = nullptr;
    dm.Disconnect();
    return result;
}

// The wizard on the connected data module until it closes: the command line's file, log file and
// the compile box ticked.
int runWizard(TDM &dm, const TImportOptions &options, TImportEnvironment &environment)
{
    TImportProjectForm wizard(dm.CC, dm.VR);
    wizard.edtFileName()->setText(options.File);
    TProjectImport &engine = wizard.Import();
    engine.LogFileName = options.LogFile;
    engine.Silent = false;
    if (auto *compile = wizard.findChild<QCheckBox *>(QStringLiteral("cbCompileProject")))
        compile->setChecked(true);
    // The server compiler's messages go into the wizard's status list and log.
    dm.CC->OnTerminalOutput = [&engine](TMConnect *, const QByteArray &text) { engine.AddLog(fromServer(text)); };
    if (environment.RunWizard)
        environment.RunWizard(wizard);
    else
        wizard.exec();
    dm.CC->OnTerminalOutput = nullptr;
    dm.Disconnect();
    return engine.Failed() ? ImportFailed : ImportOk;
}

} // namespace
} // namespace importutility_p

int ImportUtilityMain(const QStringList &arguments, TImportEnvironment &environment)
{
    using namespace importutility_p;
    const QString programFolder =
        environment.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : environment.ProgramFolder;

    TImportOptions options = ParseImportCommandLine(arguments);
    options.LogFile = ResolveLogFileName(options.LogFile, programFolder);
    FillImportFromAlias(options, TAliasStore(environment.SettingsFile));
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvel Projects Import Utility"));

    if (options.Help) {
        userPrompts()->message(ImportUsageText(), mtCustom, mbOK, QString());
        return ImportOk;
    }
    CompleteImportPassword(options, environment.ReadPassword ? environment.ReadPassword : ReadStandardInputPassword);

    TDM dm(nullptr, environment.SettingsFile);
    if (options.Silent)
        return runSilent(dm, options, environment);

    // Values on the command line are tried first; there is nothing to try without a server.
    if (!arguments.isEmpty() && !(options.Address.isEmpty() && options.Host.isEmpty())
        && connectShown(dm, ImportConnectValues(options)))
        return runWizard(dm, options, environment);

    TConForm conForm(nullptr, environment.SettingsFile);
    const auto ask = [&](TConnectValues &values) {
        return environment.AskConnection ? environment.AskConnection(values) : AskConnectValues(conForm, values);
    };
    const auto connect = [&dm](const TConnectValues &values) { return connectShown(dm, values); };
    switch (ConnectAttempts(MaxImportConnectAttempts, ask, connect)) {
    case coConnected: return runWizard(dm, options, environment);
    case coCancelled: return ImportCancelled;
    case coFailed: break;
    }
    return ImportFailed;
}
