// One QCoreApplication for the whole binary: the connection's idle read notification needs it.

#include "core/tests/testenvironment.h"

#include <csignal>

namespace {

// A socket closed mid-write must fail the write, not end the test run.
void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QCoreApplication>("core_server_tests", ignoreBrokenPipes));

} // namespace
