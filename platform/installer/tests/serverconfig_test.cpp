// The configuration file and its command templates, run for real through small shell commands.

#include "platform/installer/clock.h"
#include "platform/installer/serverconfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace serverconfig_test_p {

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(ServerConfig, TemplatesKeepValuesAsSingleArgumentsAndNeverReachAShell)
{
    TServerConfiguration c;
    c.Name = QStringLiteral("TEST");
    c.Folder = QStringLiteral("/srv/my folder; rm -rf \"x\"");
    const QStringList parts = ExpandCommandTemplate(QStringLiteral("ctl --dir {folder} \"--tag={name} here\" {name}"), c);
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts.at(0), QStringLiteral("ctl"));
    EXPECT_EQ(parts.at(2), c.Folder);
    EXPECT_EQ(parts.at(3), QStringLiteral("--tag=TEST here"));
    EXPECT_EQ(parts.at(4), QStringLiteral("TEST"));
    EXPECT_TRUE(ExpandCommandTemplate(QString(), c).isEmpty());
}

TEST(ServerConfig, FileListsConfigurationsAndLeavesOutThoseThatCannotRun)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("configurations.ini"));
    writeFile(file, "[ALPHA]\n"
                    "Folder=/srv/alpha\n"
                    "Status=sh -c \"exit 3\"\n"
                    "Start=sh -c \"echo started >&2; exit 0\"\n"
                    "Stop=sh -c \"echo cannot stop, busy >&2; exit 4\"\n"
                    "Terminal=cat\n"
                    "DispatcherPort=7300\n"
                    "[BETA]\n"
                    "Folder=/srv/beta\n"
                    "Status=/no/such/program status\n");
    TSystemClock clock;
    TServerConfigFile configurations(file, clock);
    EXPECT_EQ(configurations.Names(), (QStringList{QStringLiteral("ALPHA"), QStringLiteral("BETA")}));
    EXPECT_EQ(configurations.Open(QStringLiteral("BETA")), nullptr);
    EXPECT_EQ(configurations.Open(QStringLiteral("GAMMA")), nullptr);

    auto alpha = configurations.Open(QStringLiteral("ALPHA"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Configuration().Folder, QStringLiteral("/srv/alpha"));
    EXPECT_EQ(alpha->Configuration().DispatcherPort, 7300);
    EXPECT_EQ(alpha->Configuration().StopCommand, QStringLiteral("sh -c \"echo cannot stop, busy >&2; exit 4\""));
    EXPECT_EQ(alpha->Status(), csStopped);
    EXPECT_EQ(alpha->Control(QStringLiteral("start")), 0);
    EXPECT_NE(alpha->Control(QStringLiteral("stop")), 0);
    EXPECT_EQ(alpha->LastError(), QStringLiteral("cannot stop, busy"));
    EXPECT_NE(alpha->Control(QStringLiteral("restart")), 0);
}

TEST(ServerConfig, MissingFileHasNoConfigurations)
{
    TSystemClock clock;
    TServerConfigFile configurations(QStringLiteral("/no/such/file.ini"), clock);
    EXPECT_TRUE(configurations.Names().isEmpty());
}

TEST(ServerConfig, CommandThatDoesNotEndIsKilledAtItsTimeOut)
{
    TSystemClock clock;
    const qint64 start = clock.NowMs();
    const TCommandRun run = RunCommand({QStringLiteral("sleep"), QStringLiteral("30")}, clock, 300);
    EXPECT_TRUE(run.Started);
    EXPECT_TRUE(run.TimedOut);
    EXPECT_LT(clock.NowMs() - start, 10000);
    EXPECT_FALSE(run.Reason.isEmpty());

    const TCommandRun missing = RunCommand({QStringLiteral("/no/such/program")}, clock, 300);
    EXPECT_FALSE(missing.Started);
    EXPECT_FALSE(missing.Reason.isEmpty());
}

TEST(FakeClock, WaitsMoveTimeAndCallBack)
{
    FakeClock clock;
    int calls = 0;
    clock.OnWait = [&](int) { ++calls; };
    clock.Wait(300);
    clock.Wait(200);
    EXPECT_EQ(clock.NowMs(), 500);
    EXPECT_EQ(clock.Waits(), (QList<int>{300, 200}));
    EXPECT_EQ(calls, 2);
}

} // namespace serverconfig_test_p
