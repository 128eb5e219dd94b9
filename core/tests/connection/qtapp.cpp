// One QCoreApplication for the whole binary: the idle read notification needs an event loop.

#include "core/tests/testenvironment.h"

namespace {

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QCoreApplication>("core_connection_tests"));

} // namespace
