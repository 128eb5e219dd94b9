// One QApplication for the whole binary (widgets need it); offscreen, as CTest sets it.

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        static int argc = 1;
        static char name[] = "korvel_rtobjects_tests";
        static char *argv[] = {name, nullptr};
        FApp = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    QApplication *FApp = nullptr;
};

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

} // namespace
