// One QApplication for the whole binary (wrappers stand for widgets); offscreen, as CTest sets it.

#include "core/tests/testenvironment.h"

#include <QApplication>

#include <csignal>

namespace {

void prepare()
{
    // A run that takes screenshots (KORVEL_SCREENSHOT) keeps the display it was given.
    if (!qEnvironmentVariableIsSet("KORVEL_SCREENSHOT"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    std::signal(SIGPIPE, SIG_IGN);
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QApplication>("korvel_rtreports_tests", prepare));

} // namespace
