// larkit: starts krvrt for a project (or form class) of a namespace chosen after the connection
// dialog. The exit code is 0 after the window closed, 1 when no connection could be made and 2
// when the user gave up at the connection dialog.

#include "tools/larkit/runner.h"

#include "core/gui/qtuserprompts.h"
#include "core/prompts.h"
#include "platform/crash/crashreporter.h"
#include "platform/crash/korvelapplication.h"


int main(int argc, char **argv)
{
    CrashReporter::installHandlers();
    CrashReporter::instance().addExceptionHook(ShowKnownError);
    KorvelApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dravex"));
    installProgramPrompts(QStringLiteral("larkit"));

    try {
        TRunnerEnvironment environment;
        return RunnerMain(environment);
    } catch (...) {
        CrashReporter::instance().handleException(std::current_exception(), QStringLiteral("main"));
        return RunnerFailed;
    }
}
