// krvtestsrv's command line: what it accepts and every refusal.

#include "testserver/system/commandline.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ts;

// Argument lists go through parseCommandLine, which either fills a CommandLine or returns false
// with an error text; the tests read back the fields in the first case and look for a telling
// fragment of the text in the second. The password takes a second step: parsing stores only the
// file's name, and readPassword later turns that name into the password. The last test takes
// version names through parseVersionProfile, profileName and versionText to show that the three
// agree. No test leaves state for another, so they can run in any order.
TEST(CommandLine, AcceptsTheDocumentedOptions)
{
    CommandLine line;
    QString error;
    // The list holds the arguments alone, without a program name in front. --sample is a bare
    // flag, so the argument after it is read as the next option and not as its value. The
    // assertion ends the test on a refusal, since the field checks below would then mean nothing.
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
    // Durations compare by length, so 90 given on the command line must mean seconds whatever unit
    // the field is kept in.
    EXPECT_EQ(line.server.idleTimeout, std::chrono::seconds(90));
    // The option counts in units of 2^20 bytes and the field holds bytes: 32 becomes 33554432. The
    // cast comes before the shift so that the arithmetic is done in 64 bits.
    EXPECT_EQ(line.server.jobMemoryLimit, qint64(32) << 20);
    EXPECT_EQ(line.server.storeLimit, qint64(100) << 20);
    EXPECT_TRUE(line.server.password.isEmpty()) << "the password only ever comes from the file";

    // Bootstrap needs both ports, and Refusals shows that leaving out the terminal port or giving
    // --port 0 is an error.
    CommandLine boot;
    ASSERT_TRUE(parseCommandLine({QStringLiteral("--port"), QStringLiteral("7200"), QStringLiteral("--bootstrap"),
                                  QStringLiteral("--terminal-port"), QStringLiteral("7201"), QStringLiteral("--load-folder"),
                                  QStringLiteral("/a"), QStringLiteral("--load-folder"), QStringLiteral("/b"),
                                  QStringLiteral("--namespace"), QStringLiteral("korvel"), QStringLiteral("--pid-file"),
                                  QStringLiteral("/tmp/p")},
                                 &boot, &error))
        << error.toStdString();
    EXPECT_TRUE(boot.server.bootstrap);
    EXPECT_EQ(boot.server.terminalPort, 7201);
    // A repeated --load-folder adds to the list instead of replacing the earlier value, and the
    // order given is kept.
    EXPECT_EQ(boot.server.loadFolders, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_EQ(boot.server.extraNamespaces, QList<QByteArray>{"korvel"});
    EXPECT_EQ(boot.pidFile, QStringLiteral("/tmp/p"));

    // Terminal mode is complete with its one port number; the rule that --port is required does
    // not apply to it.
    CommandLine terminal;
    ASSERT_TRUE(parseCommandLine({QStringLiteral("--terminal"), QStringLiteral("7201")}, &terminal, &error));
    EXPECT_EQ(terminal.mode, CommandLine::Mode::Terminal);
    EXPECT_EQ(terminal.terminalClientPort, 7201);

    CommandLine instance;
    ASSERT_TRUE(parseCommandLine({QStringLiteral("--instance"), QStringLiteral("/srv/k"), QStringLiteral("start"),
                                  QStringLiteral("--port"), QStringLiteral("7200")},
                                 &instance, &error))
        << error.toStdString();
    EXPECT_EQ(instance.mode, CommandLine::Mode::Instance);
    EXPECT_EQ(instance.instanceAction, QStringLiteral("start"));
    // What follows the action is kept as plain arguments, in order, for the server. It is still
    // checked at this point: Refusals has a start without --port and one with --pid-file, and both
    // fail in the parser.
    EXPECT_EQ(instance.instanceServerArgs, (QStringList{QStringLiteral("--port"), QStringLiteral("7200")}));
    // Port 0 is accepted for an ordinary start, unlike with --bootstrap.
    CommandLine aliased;
    ASSERT_TRUE(parseCommandLine({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--alias"),
                                  QStringLiteral("Sample")},
                                 &aliased, &error));
    EXPECT_EQ(aliased.alias, QStringLiteral("Sample"));
}

// Each case pairs an argument list with a fragment its error must contain, so a message can be
// reworded as long as that fragment survives. Several lists are made of valid options and fail
// only in combination, such as --user without a password file or --terminal together with --port.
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
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--bootstrap")}, "--terminal-port"},
        {{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bootstrap"), QStringLiteral("--terminal-port"),
          QStringLiteral("2")}, "other than 0"},
        {{QStringLiteral("--terminal")}, "one port number"},
        {{QStringLiteral("--terminal"), QStringLiteral("7201"), QStringLiteral("--port"), QStringLiteral("1")}, "nothing else"},
        {{QStringLiteral("--instance")}, "needs a folder"},
        {{QStringLiteral("--instance"), QStringLiteral("/d"), QStringLiteral("restart")}, "start"},
        {{QStringLiteral("--instance"), QStringLiteral("/d"), QStringLiteral("stop"), QStringLiteral("--port")}, "start"},
        {{QStringLiteral("--instance"), QStringLiteral("/d"), QStringLiteral("start")}, "--port is required"},
        {{QStringLiteral("--instance"), QStringLiteral("/d"), QStringLiteral("start"), QStringLiteral("--port"),
          QStringLiteral("1"), QStringLiteral("--pid-file"), QStringLiteral("p")}, "other than --data"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--alias"), QStringLiteral("a/b")}, "not a usable alias"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--alias"), QStringLiteral(" ")}, "not a usable alias"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--namespace"), QStringLiteral("MY NS")},
         "not a usable namespace"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--namespace"), QStringLiteral("")},
         "not a usable namespace"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--max-jobs"), QStringLiteral("0")}, "not a count"},
        {{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--job-memory"), QStringLiteral("lots")}, "not a count"},
    };
    for (const auto &c : cases) {
        // Both are new for each case, so an error left by one refusal cannot satisfy the check of
        // the next.
        CommandLine line;
        QString error;
        EXPECT_FALSE(parseCommandLine(c.args, &line, &error)) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        // Two cases carry this word, one as a separate argument and one joined with an equals
        // sign; an error that quoted the offending argument in full would fail here.
        EXPECT_FALSE(error.contains(QLatin1String("s3cret"))) << "the refused password is echoed";
    }
}

TEST(CommandLine, ReadsThePasswordFileFirstLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pw"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first line ends in CR LF, and both characters must go while the space inside the
    // password stays.
    f.write("top secret\r\nsecond line\n");
    // Closing flushes the buffered text to disk, which has to happen before readPassword opens the
    // same path.
    f.close();
    QByteArray password;
    QString error;
    ASSERT_TRUE(readPassword(path, stdin, &password, &error));
    EXPECT_EQ(password, "top secret");

    // Truncating leaves a file of zero bytes, which must be refused and not taken as an empty
    // password. The variable still holds the earlier result when the call is made, so only the
    // return value is tested.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    EXPECT_FALSE(readPassword(path, stdin, &password, &error));
    EXPECT_FALSE(readPassword(dir.filePath(QStringLiteral("missing")), stdin, &password, &error));
}

// The names make a round trip through the profile and back, then are compared with the version
// text split at single spaces.
TEST(VersionProfile, FourthWordStartsWithTheMajorDigit)
{
    for (const char *name : {"3", "4.1", "4.2", "5.0"}) {
        const auto profile = parseVersionProfile(name);
        ASSERT_TRUE(profile) << name;
        EXPECT_EQ(profileName(*profile), name);
        const QList<QByteArray> words = versionText(*profile).split(' ');
        // Guards the index 3 used below, which is the fourth word.
        ASSERT_GE(words.size(), 4);
        EXPECT_EQ(words.at(3).left(1), QByteArray::number(majorVersion(*profile))) << name;
        // For "4.1" this compares major and minor version; for "3" the prefix is just that one
        // character, so it adds nothing to the check above.
        EXPECT_TRUE(words.at(3).startsWith(QByteArray(name).left(3))) << name;
    }
    // A bare major number is not enough here, as 4.1 and 4.2 are separate profiles, although "3"
    // is a full name.
    EXPECT_FALSE(parseVersionProfile("4"));
    EXPECT_FALSE(parseVersionProfile(""));
}
