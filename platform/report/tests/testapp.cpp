// One QApplication for the whole binary (the preview is a widget); offscreen, as CTest sets it.

#include "core/tests/testenvironment.h"

#include <QApplication>


namespace {

void prepare()
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QApplication>("korvel_report_tests", prepare));

} // namespace
