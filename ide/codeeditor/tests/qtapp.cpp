// One QApplication for the whole binary: the editors and popups are widgets.

#include "core/tests/testenvironment.h"

#include <QApplication>

namespace {

::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new TestApplicationEnvironment<QApplication>("korvel_codeeditor_tests"));

} // namespace
