#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // A client or server socket closed mid-write must fail the write, not end the test run.
    std::signal(SIGPIPE, SIG_IGN);
    // The real client is a QObject that may use socket notifiers.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
