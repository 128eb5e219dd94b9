// One QCoreApplication for the whole binary: the connection's idle read notification needs it.

#include <QCoreApplication>

#include <csignal>
#include <gtest/gtest.h>

namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A socket closed mid-write must fail the write, not end the test run.
        std::signal(SIGPIPE, SIG_IGN);
        static int argc = 1;
        static char name[] = "core_server_tests";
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
