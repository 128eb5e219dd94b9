// krvre: edits the report templates stored on the server in the report designer, after the
// connection dialog. The exit code is 0 after the window closed, 1 when no connection could be
// made and 2 when the user gave up at the connection dialog.

#include "tools/krvre/reporteditor.h"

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
    installProgramPrompts(QStringLiteral("krvre"));

    try {
        TReportEditorEnvironment environment;
        return ReportEditorMain(environment);
    } catch (...) {
        CrashReporter::instance().handleException(std::current_exception(), QStringLiteral("main"));
        return ReportEditorFailed;
    }
}
