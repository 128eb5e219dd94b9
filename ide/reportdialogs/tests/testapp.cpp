// One QApplication for the whole binary (the dialogs, the form designer);
// offscreen, as CTest sets it.

#include "core/tests/testenvironment.h"

#include <QApplication>

#include <csignal>

namespace {

void prepare()
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    std::signal(SIGPIPE, SIG_IGN);
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QApplication>("korvel_reportdialogs_tests", prepare));

} // namespace
