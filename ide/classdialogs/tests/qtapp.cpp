// One QApplication for the whole binary: the dialogs are widgets, and the connection's idle read
// notification needs an event loop.

#include "core/tests/testenvironment.h"

#include <QApplication>
#include <csignal>

namespace {

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QApplication>("korvel_classdialogs_tests", ignoreBrokenPipes));

} // namespace
