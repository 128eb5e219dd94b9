// krvtestsrv's command line: what it accepts and every refusal.

#include "testserver/system/commandline.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ts;

TEST(CommandLine, AcceptsTheDocumentedOptions)
{
    CommandLine line;
    QString error;
    ASSERT_TRUE(parseCommandLine({QStringLiteral("--port"), QStringLiteral("1972"), QStringLiteral("--sample"),
                                  QStringLiteral("--data"), QStringLiteral("/tmp/x.glo"), QStringLiteral("--profile"),
                                  QStringLiteral("4.1"), QStringLiteral("--listen"), QStringLiteral("0.0.0.0"),
                                  QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--password-file"),
                                  QStringLiteral("-"), QStringLiteral("--save-every"), QStringLiteral("5"),
                                  QStringLiteral("--max-jobs"), QStringLiteral("12"), QStringLiteral("--idle-timeout"),
                                  QStringLiteral("90"), QStringLiteral("--job-memory"), QStringLiteral("32"),
                                  QStringLiteral("--store-limit"), QStringLiteral("100")},
                                 &line, &error))
        << error.toStdString();
    EXPECT_EQ(line.server.port, 1972);
    EXPECT_TRUE(line.server.sample);
    EXPECT_EQ(line.server.dataFile, QStringLiteral("/tmp/x.glo"));
    EXPECT_EQ(line.server.profile, VersionProfile::V41);
    EXPECT_EQ(line.server.listenAddress, "0.0.0.0");
    EXPECT_EQ(line.server.userName, "bob");
    EXPECT_EQ(line.passwordFile, QStringLiteral("-"));
    EXPECT_EQ(line.server.saveEvery, 5);
    EXPECT_EQ(line.server.maxJobs, 12);
    EXPECT_EQ(line.server.idleTimeout, std::chrono::seconds(90));
    EXPECT_EQ(line.server.jobMemoryLimit, qint64(32) << 20);
    EXPECT_EQ(line.server.storeLimit, qint64(100) << 20);
    EXPECT_TRUE(line.server.password.isEmpty()) << "the password only ever comes from the file";
}

TEST(CommandLine, Refusals)
{
    const struct {
        QStringList args;
        const char *reason;
    } cases[] = {
        {{}, "--port is required"},
        {{QStringLiteral("--port")}, "needs a value"},
        {{QStringLiteral("--port"), QStringLiteral("70000")}, "not a port"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--profile"), QStringLiteral("6")}, "unknown server version"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--password"), QStringLiteral("s3cret")}, "--password-file"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--password=s3cret")}, "--password-file"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--user"), QStringLiteral("u")}, "go together"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--bogus")}, "unknown argument"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--save-every"), QStringLiteral("-1")}, "not a count"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--max-jobs"), QStringLiteral("0")}, "not a count"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--job-memory"), QStringLiteral("lots")}, "not a count"},
    };
    for (const auto &c : cases) {
        CommandLine line;
        QString error;
        EXPECT_FALSE(parseCommandLine(c.args, &line, &error)) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("s3cret"))) << "the refused password is echoed";
    }
}

TEST(CommandLine, ReadsThePasswordFileFirstLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pw"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("top secret\r\nsecond line\n");
    f.close();
    QByteArray password;
    QString error;
    ASSERT_TRUE(readPassword(path, stdin, &password, &error));
    EXPECT_EQ(password, "top secret");

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    EXPECT_FALSE(readPassword(path, stdin, &password, &error));
    EXPECT_FALSE(readPassword(dir.filePath(QStringLiteral("missing")), stdin, &password, &error));
}

TEST(VersionProfile, FourthWordStartsWithTheMajorDigit)
{
    for (const char *name : {"3", "4.1", "4.2", "5.0"}) {
        const auto profile = parseVersionProfile(name);
        ASSERT_TRUE(profile) << name;
        EXPECT_EQ(profileName(*profile), name);
        const QList<QByteArray> words = versionText(*profile).split(' ');
        ASSERT_GE(words.size(), 4);
        EXPECT_EQ(words.at(3).left(1), QByteArray::number(majorVersion(*profile))) << name;
        EXPECT_TRUE(words.at(3).startsWith(QByteArray(name).left(3))) << name;
    }
    EXPECT_FALSE(parseVersionProfile("4"));
    EXPECT_FALSE(parseVersionProfile(""));
}
