// One application object for the whole binary (wrappers stand for widgets); offscreen, as CTest
// sets it. It is krvrt's own, whose event delivery hands an escaping exception to the crash layer.

#include "core/tests/testenvironment.h"

#include "platform/crash/korvelapplication.h"

#include <csignal>

namespace {

void prepare()
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    std::signal(SIGPIPE, SIG_IGN);
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<KorvelApplication>("korvel_rtengine_tests", prepare));

} // namespace
