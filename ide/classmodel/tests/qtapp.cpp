// One QCoreApplication for the whole binary: the connection's idle read notification needs it.

#include "core/tests/testenvironment.h"

#include <csignal>

namespace {

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QCoreApplication>("korvel_classmodel_tests", ignoreBrokenPipes));

} // namespace
