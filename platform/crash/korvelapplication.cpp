#include "platform/crash/korvelapplication.h"

#include "platform/crash/crashreporter.h"

KorvelApplication::KorvelApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KorvelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        CrashReporter::instance().handleException(std::current_exception(), QStringLiteral("event handler"));
    }
    // The event counts as not handled; the program carries on with the next one.
    return false;
}
