// One widget application for the whole binary, made before the first test: the explorer's tree
// is a widget, and the connection's idle read notification needs the application too.

#include "core/tests/testenvironment.h"

#include <QApplication>

#include <csignal>

namespace qtapp_transfer {
namespace {

void prepare()
{
    std::signal(SIGPIPE, SIG_IGN);
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QApplication>("korvel_transfer_tests", prepare));

} // namespace
} // namespace qtapp_transfer
