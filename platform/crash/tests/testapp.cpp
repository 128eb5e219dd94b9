// One KorvelApplication for the whole binary, offscreen: the filter under test is its notify().

#include "core/tests/testenvironment.h"
#include "platform/crash/korvelapplication.h"

namespace {

void useOffscreenPlatform()
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<KorvelApplication>("korvel_crash_tests", useOffscreenPlatform));

} // namespace
