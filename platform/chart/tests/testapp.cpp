// One QApplication for the whole binary (charts are widgets); offscreen, as CTest sets it.

#include "core/tests/testenvironment.h"

#include <QApplication>


namespace {

void prepare()
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(
    new TestApplicationEnvironment<QApplication>("korvel_chart_tests", prepare));

} // namespace
