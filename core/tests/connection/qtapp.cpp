// One QCoreApplication for the whole binary: the idle read notification needs an event loop.

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "core_connection_tests";
        static char *argv[] = {name, nullptr};
        FApp = new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    QCoreApplication *FApp = nullptr;
};

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
