// krvdev: the development environment. It takes no command-line options: it asks for a
// connection, then opens its main window on that server namespace.

#include "ide/shell/startup.h"

#include "core/gui/qtuserprompts.h"
#include "platform/crash/crashreporter.h"
#include "platform/crash/korvelapplication.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv)
{
    CrashReporter::installHandlers();
    KorvelApplication app(argc, argv);
    // The organisation names the settings file that every program shares (aliases, settings).
    QCoreApplication::setOrganizationName(QStringLiteral("Dravex"));
    QCoreApplication::setApplicationName(QStringLiteral("krvdev"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));
    app.setProperty("LegalCopyright", QStringLiteral("Copyright (c) Dravex"));
    // A started program that ends before it has read its password must not end this one.
    std::signal(SIGPIPE, SIG_IGN);
    installQtUserPrompts();
    try {
        return RunMainBlock();
    } catch (...) {
        CrashReporter::instance().handleException(std::current_exception(), QStringLiteral("main"));
        return 3;
    }
}
