// The application object the connection's idle read notification needs. Made only when no
// other part of this test binary made one already.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class XmlTestApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        std::signal(SIGPIPE, SIG_IGN);
        FApp = new QCoreApplication(FArgc, FArgv);
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    int FArgc = 1;
    char FName[32] = "korvel_interchange_tests";
    char *FArgv[2] = {FName, nullptr};
    QCoreApplication *FApp = nullptr;
};

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new XmlTestApplication);

} // namespace
