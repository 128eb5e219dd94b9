// krvrt: runs a project (-g) or a single form class (-f) from the server named on the command
// line. The exit code says how the start-up went (see TEngineExit).

#include "runtime/engine/projectsteps.h"
#include "runtime/engine/startup.h"
#include "runtime/engine/startuphost.h"

#include "core/gui/qtuserprompts.h"
#include "core/prompts.h"
#include "platform/crash/crashreporter.h"
#include "platform/crash/korvelapplication.h"

#include <QGuiApplication>
#include <QPointer>

#include <cstdio>

namespace {

void writeLine(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QByteArray bytes = QStringLiteral("krvrt: %1\n").arg(plain).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    CrashReporter::installHandlers();
    CrashReporter::instance().addExceptionHook(UserErrorHook);
    KorvelApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dravex"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvel"));

    const bool console = noVisibleScreen();
    installProgramPrompts(QStringLiteral("krvrt"), console);

    registerEngineWrappers();
    // The data module of the run: an exception that reaches the event handling after its
    // connection has gone ends the program with a message instead of a crash report.
    QPointer<TDM> dataModule;
    CrashReporter::instance().addExceptionHook([&dataModule](const std::exception_ptr &error) {
        return dataModule && HandleConnectionLoss(*dataModule, error);
    });

    try {
        TEngineEnvironment environment;
        environment.CreateHost = [&dataModule] {
            auto host = std::make_unique<TDMEngineHost>(RunProjectSteps, RunClassSteps);
            dataModule = &host->dm();
            return host;
        };
        TEngineResult result = EngineMain(QCoreApplication::arguments().mid(1), environment);
        if (result.ExitCode == ExitOk && ConnectionWasLost())
            result = TEngineResult{ExitFailed, ConnectionLostText(QString())};
        // The message box has shown the reason; a log or a terminal gets it too.
        if (!console && result.ExitCode != ExitOk && !result.Message.isEmpty())
            writeLine(result.Message);
        return result.ExitCode;
    } catch (...) {
        const bool userError = CrashReporter::instance().handleException(std::current_exception(), QStringLiteral("main"));
        return userError ? ExitFailed : ExitCrashed;
    }
}
