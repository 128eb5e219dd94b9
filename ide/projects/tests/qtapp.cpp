// One QApplication for the whole binary: the editors are widgets, and the connection's idle read
// notification needs an application object.

#include "core/tests/testenvironment.h"

#include <QApplication>

#include <csignal>

namespace {

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QApplication>("korvel_projects_tests", ignoreBrokenPipes));

} // namespace
