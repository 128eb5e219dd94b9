// krvimp: imports a project file into a namespace and compiles it, through the import wizard or
// unattended with "-silent". The exit code is 0 when the run did what it was asked, 1 when it
// failed and 2 when the user gave up at the connection dialog.

#include "tools/krvimp/importutility.h"

#include "core/gui/qtuserprompts.h"
#include "core/prompts.h"
#include "platform/crash/crashreporter.h"
#include "platform/crash/korvelapplication.h"


#include <cstring>

namespace {

bool silentRun(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-silent", 7) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    CrashReporter::installHandlers();
    CrashReporter::instance().addExceptionHook(ShowKnownError);
    const bool silent = silentRun(argc, argv);
    // An unattended run shows no window, so it needs no screen either.
    if (silent && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KorvelApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dravex"));

    installProgramPrompts(QStringLiteral("krvimp"), silent);

    try {
        TImportEnvironment environment;
        return ImportUtilityMain(QCoreApplication::arguments().mid(1), environment);
    } catch (...) {
        CrashReporter::instance().handleException(std::current_exception(), QStringLiteral("main"));
        return ImportFailed;
    }
}
