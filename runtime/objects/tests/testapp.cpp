// One QApplication for the whole binary (widgets need it); offscreen, as CTest sets it.

#include "core/tests/testenvironment.h"

#include <QApplication>

namespace {

void useOffscreenPlatform()
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QApplication>("korvel_rtobjects_tests", useOffscreenPlatform));

} // namespace
