// One application object for the whole binary: D-Bus connections need one.

#include "core/tests/testenvironment.h"

#include <QCoreApplication>

namespace {

::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new TestApplicationEnvironment<QCoreApplication>("korvel_automation_tests"));

} // namespace
