// The bootstrap executor: its input and the reading of the marker, then whole runs through the
// test server's terminal tool against a server whose dispatcher has not started.

#include "platform/installer/bootstrapexecutor.h"
#include "platform/installer/clock.h"
#include "testserver/system/testserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bootstrapexecutor_test_p {

TEST(BootstrapExecutor, InputSwitchesNamespaceOnTheCommandLineAndNeverHoldsTheMarkerWhole)
{
    const QByteArray input =
        TTerminalBootstrapExecutor::InputFor(QStringLiteral("US\"ER"), "s P0=1\r\nh", QByteArrayLiteral("abc"));
    const QList<QByteArray> lines = input.split('\n');
    ASSERT_EQ(lines.size(), 4);
    // The quote is doubled, and the command's own line break cannot start a line of its own.
    EXPECT_EQ(lines.at(0), "zn \"US\"\"ER\" s P0=1  h");
    EXPECT_FALSE(input.contains("KRVBOOT-abc|"));
    EXPECT_EQ(lines.at(2), "h");
}

TEST(BootstrapExecutor, ReadsLengthCountedFieldsAfterTheLastMarker)
{
    struct Case {
        const char *name;
        QByteArray output;
        bool found;
        QByteArray p0;
        int error;
        QByteArray errorName;
    };
    const Case cases[] = {
        {"plain", "\r\nUSER>\r\nKRVBOOT-n1|1|5|0||0||\r\n", true, "5", 0, ""},
        // P0 may hold bars and line breaks; the command may print a marker-like text first.
        {"awkward P0", "KRVBOOT-n1|x\r\nKRVBOOT-n1|6|a|b\r\nc|0||0||\r\n", true, "a|b\r\nc", 0, ""},
        {"error", "\r\n<UNDEFINED> *x\r\nKRVBOOT-n1|0||14|<UNDEFINED> *x|14|<UNDEFINED> *x|", true, "", 1,
         "<UNDEFINED> *x"},
        {"cut short", "KRVBOOT-n1|5|ab", false, "", 0, ""},
        {"other nonce", "KRVBOOT-n2|1|5|0||0||", false, "", 0, ""},
        {"bad length", "KRVBOOT-n1|-1|x|0||0||", false, "", 0, ""},
        {"nothing", "", false, "", 0, ""},
    };
    for (const Case &c : cases) {
        TBootstrapResult r;
        EXPECT_EQ(TTerminalBootstrapExecutor::ParseOutput(c.output, "n1", &r), c.found) << c.name;
        if (!c.found)
            continue;
        EXPECT_EQ(r.P0, c.p0) << c.name;
        EXPECT_EQ(r.Error, c.error) << c.name;
        EXPECT_EQ(r.ErrorName, c.errorName) << c.name;
    }
}

TEST(BootstrapExecutor, FakeAnswersInOrderThenTheDefault)
{
    FakeBootstrapExecutor fake;
    fake.AnswerP0("5");
    fake.AnswerError("<NOROUTINE>", "1");
    fake.Default.P0 = "d";
    auto executor = fake.Factory()();
    EXPECT_EQ(executor->Execute(QStringLiteral("%SYS"), "s P0=1").P0, "5");
    const TBootstrapResult second = fake.Factory()()->Execute(QString(), "d RUN^%ZQRVXD");
    EXPECT_EQ(second.Error, 1);
    EXPECT_EQ(second.P0, "1");
    EXPECT_EQ(executor->Execute(QString(), "x").P0, "d");
    ASSERT_EQ(fake.Calls.size(), 3);
    EXPECT_EQ(fake.Calls.at(0).NameSpace, QStringLiteral("%SYS"));
    EXPECT_EQ(fake.Commands().at(1), "d RUN^%ZQRVXD");
}

#ifdef KRVTESTSRV_PATH

TEST(BootstrapExecutor, RunsCommandsThroughTheTerminalToolOfARunningServer)
{
    ts::TestServerOptions options;
    options.bootstrap = true;
    options.port = 1; // never opened here: nothing runs the dispatcher's RUN
    options.terminalPort = 0;
    ts::TestServer server(options);
    server.start();
    TSystemClock clock;
    TTerminalBootstrapExecutor executor(
        {QStringLiteral(KRVTESTSRV_PATH), QStringLiteral("--terminal"), QString::number(server.terminalPort())}, clock,
        30000);

    TBootstrapResult r = executor.Execute(QStringLiteral("%SYS"), "s P0=$ZNSPACE_\"|\"_$$GetVersion^%apiOBJ() w \"said\"");
    EXPECT_EQ(r.Error, 0) << r.ErrorName.constData();
    EXPECT_TRUE(r.P0.startsWith("%SYS|")) << r.P0.constData();
    EXPECT_TRUE(r.Output.contains("said"));

    // An error is reported with its name, also when the command set P0 before it failed.
    r = executor.Execute(QStringLiteral("USER"), "s P0=1 s x=undefinedvar");
    EXPECT_EQ(r.Error, 1);
    EXPECT_EQ(r.P0, "1");
    EXPECT_TRUE(r.ErrorName.startsWith("<UNDEFINED>")) << r.ErrorName.constData();

    // Each run is a job of its own: nothing of the last one is left.
    r = executor.Execute(QString(), "s P0=$D(x)");
    EXPECT_EQ(r.Error, 0);
    EXPECT_EQ(r.P0, "0");
}

TEST(BootstrapExecutor, ToolThatCannotReachTheServerIsAFailureNotAnAnswer)
{
    TSystemClock clock;
    TTerminalBootstrapExecutor executor({QStringLiteral(KRVTESTSRV_PATH), QStringLiteral("--terminal"), QStringLiteral("1")},
                                        clock, 30000);
    const TBootstrapResult r = executor.Execute(QStringLiteral("%SYS"), "s P0=1");
    EXPECT_EQ(r.Error, -1);
    EXPECT_TRUE(r.P0.isEmpty());
    EXPECT_TRUE(r.ErrorName.contains("terminal")) << r.ErrorName.constData();

    TTerminalBootstrapExecutor missing({QStringLiteral("/no/such/tool")}, clock, 30000);
    EXPECT_EQ(missing.Execute(QString(), "s P0=1").Error, -1);
}

#endif

} // namespace bootstrapexecutor_test_p
