// The engine's command line, the aliases that complete it and its numbers.

#include "runtime/engine/startup.h"
#include "runtime/engine/startupoptions.h"

#include "core/vregistry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList args(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *a : list)
        out << QString::fromUtf8(a);
    return out;
}

TEST(EngineCommandLine, OptionsFollowTheirFirstTwoCharacters)
{
    // Each row parses a whole argument list but checks just the one field its member pointer
    // selects, so the same list is repeated to look at several fields. In {"-gProj", "-g"} the
    // second argument overwrites "Proj" with an empty text. In {"-c-gX"} the "-gX" is part of the
    // command, so Project stays empty.
    const struct {
        QStringList arguments;
        QString TEngineOptions::*field;
        QString expected;
    } cases[] = {
        // The last occurrence wins.
        {args({"-nFIRST", "-nSECOND"}), &TEngineOptions::NameSpace, QStringLiteral("SECOND")},
        // Letter case counts: "-G" is no option; a bare "-g" is an empty project.
        {args({"-GProj", "-fForm"}), &TEngineOptions::Project, QString()},
        {args({"-gProj", "-g"}), &TEngineOptions::Project, QString()},
        {args({"-g", "-fForm"}), &TEngineOptions::FormClass, QStringLiteral("Form")},
        // The value is glued to the option; the next argument is not its value.
        {args({"-n", "USER"}), &TEngineOptions::NameSpace, QString()},
        {args({"-hmachine.local", "-a10.0.0.1"}), &TEngineOptions::Host, QStringLiteral("machine.local")},
        {args({"-hmachine.local", "-a10.0.0.1"}), &TEngineOptions::Address, QStringLiteral("10.0.0.1")},
        // Everything after the two characters, blanks and dashes included.
        {args({"-cHello -gWorld"}), &TEngineOptions::Command, QStringLiteral("Hello -gWorld")},
        {args({"-c-gX"}), &TEngineOptions::Project, QString()},
        {args({"--port", "-p1972"}), &TEngineOptions::Port, QStringLiteral("1972")},
        {args({"x-gProj", "-", "gProj"}), &TEngineOptions::Project, QString()},
        {args({"-t5", "-sdev", "-uadmin", "-wpw", "-od"}), &TEngineOptions::TimeOut, QStringLiteral("5")},
        {args({"-t5", "-sdev", "-uadmin", "-wpw", "-od"}), &TEngineOptions::Alias, QStringLiteral("dev")},
        {args({"-t5", "-sdev", "-uadmin", "-wpw", "-od"}), &TEngineOptions::User, QStringLiteral("admin")},
        {args({"-t5", "-sdev", "-uadmin", "-wpw", "-od"}), &TEngineOptions::Password, QStringLiteral("pw")},
        {args({"-t5", "-sdev", "-uadmin", "-wpw", "-od"}), &TEngineOptions::Debug, QStringLiteral("d")},
    };
    for (const auto &c : cases) {
        const TEngineOptions o = ParseEngineCommandLine(c.arguments);
        EXPECT_EQ(o.*c.field, c.expected) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }

    // An empty "-w" still counts as given: the password is then not read from standard input.
    EXPECT_TRUE(ParseEngineCommandLine(args({"-uadmin", "-w"})).PasswordGiven);
    // Letter case counts here as well: "-W" is not the password option.
    EXPECT_FALSE(ParseEngineCommandLine(args({"-uadmin", "-W"})).PasswordGiven);
    // With no arguments the result equals a default-constructed TEngineOptions, so parsing adds no
    // values of its own.
    EXPECT_EQ(ParseEngineCommandLine({}), TEngineOptions{});
}

TEST(EngineCommandLine, ConnectParamsNeedAnAddressOrHostAPortAndANamespace)
{
    // Address and host can stand in for each other, but port and namespace are each required. The
    // last row has both address and host and is still refused, because its namespace is empty.
    const struct {
        const char *address, *host, *port, *nameSpace;
        bool expected;
    } cases[] = {
        {"127.0.0.1", "", "1972", "USER", true},
        {"", "server", "1972", "USER", true},  // only -h, -p and -n
        {"", "", "1972", "USER", false},
        {"127.0.0.1", "", "", "USER", false},
        {"127.0.0.1", "server", "1972", "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HasConnectParams(QString::fromLatin1(c.address), QString::fromLatin1(c.host),
                                   QString::fromLatin1(c.port), QString::fromLatin1(c.nameSpace)),
                  c.expected)
            << c.address << "|" << c.host << "|" << c.port << "|" << c.nameSpace;
    }
}

TEST(EngineCommandLine, AliasFillsOnlyTheEmptyValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared after `dir`, so the store is destroyed first, while the directory that holds its
    // file still exists.
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    // A backslash separates the levels of a key, so each alias is a subkey below AliasesKey(). The
    // subKeys() check at the end relies on this.
    const QString key = AliasesKey() + QStringLiteral("\\dev");
    settings.setValue(key, QStringLiteral("Address"), QStringLiteral("10.1.1.1"));
    settings.setValue(key, QStringLiteral("Host"), QStringLiteral("devhost"));
    settings.setValue(key, QStringLiteral("Port"), QStringLiteral("1972"));
    settings.setValue(key, QStringLiteral("Namespace"), QStringLiteral("DEVNS"));
    settings.setValue(key, QStringLiteral("TimeOut"), QStringLiteral("3"));
    // An alias that holds only some of the values.
    settings.setValue(AliasesKey() + QStringLiteral("\\partial"), QStringLiteral("Port"), QStringLiteral("2000"));

    const struct {
        QStringList arguments;
        TEngineOptions expected;
    } cases[] = {
        {args({"-sdev"}),
         [] {
             // The lambda is called on the spot to build the expected value. Fields it does not
             // name keep their defaults, so the comparison also catches a value that was filled in
             // by mistake.
             TEngineOptions o;
             o.Alias = QStringLiteral("dev");
             o.Address = QStringLiteral("10.1.1.1");
             o.Host = QStringLiteral("devhost");
             o.Port = QStringLiteral("1972");
             o.NameSpace = QStringLiteral("DEVNS");
             o.TimeOut = QStringLiteral("3");
             return o;
         }()},
        // Given options win over the alias.
        {args({"-sdev", "-a192.168.0.9", "-nUSER"}),
         [] {
             TEngineOptions o;
             o.Alias = QStringLiteral("dev");
             o.Address = QStringLiteral("192.168.0.9");
             // Each field is decided on its own: the address given with -a does not stop the alias
             // from supplying its host.
             o.Host = QStringLiteral("devhost");
             o.Port = QStringLiteral("1972");
             o.NameSpace = QStringLiteral("USER");
             o.TimeOut = QStringLiteral("3");
             return o;
         }()},
        // A missing alias leaves the options as given.
        {args({"-snone", "-hx"}),
         [] {
             TEngineOptions o;
             // The alias name stays in the options even when nothing is stored under it.
             o.Alias = QStringLiteral("none");
             o.Host = QStringLiteral("x");
             return o;
         }()},
        {args({"-spartial", "-hx"}),
         [] {
             TEngineOptions o;
             o.Alias = QStringLiteral("partial");
             o.Host = QStringLiteral("x");
             // Only the port comes from this alias. Address, NameSpace and TimeOut are not stored
             // there and stay empty.
             o.Port = QStringLiteral("2000");
             return o;
         }()},
        // Without -s nothing is read even though the aliases exist.
        {args({"-hx"}),
         [] {
             TEngineOptions o;
             o.Host = QStringLiteral("x");
             return o;
         }()},
    };
    for (const auto &c : cases) {
        TEngineOptions o = ParseEngineCommandLine(c.arguments);
        // The alias name comes from -s, so the command line has to be parsed first. Parsing first
        // also shows which values are still empty and may be filled.
        FillFromAlias(o, settings);
        EXPECT_EQ(o, c.expected) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
    // Reading a missing alias created nothing.
    EXPECT_EQ(settings.subKeys(AliasesKey()), (QStringList{QStringLiteral("dev"), QStringLiteral("partial")}));
}

TEST(EngineCommandLine, NumbersAreCheckedAndTheTimeOutKeepsMinutesUpTo100)
{
    // `minutes` is what the reader returns, `connectionMs` what the connection then holds. "5"
    // gives 5 * 60000 = 300000. "500" is capped to 100 and gives 6000000. "-3" is read as 0, which
    // leaves the connection at its initial 100 minutes, again 6000000. Ports are accepted up to
    // 65535, while "0" and "65536" are refused.
    const struct {
        const char *port;
        const char *timeOut;
        bool ok;
        int portValue;
        int minutes;
        qint64 connectionMs;  // what the connection ends up with (it starts at 100 minutes)
        // The default lets the accepted rows leave this column out.
        const char *named = "";  // the value a refusal names
    } cases[] = {
        {"1972", "", true, 1972, 0, 6000000},
        {"1972", "0", true, 1972, 0, 6000000},     // 0 keeps the connection's 100 minutes
        {"1972", "500", true, 1972, 100, 6000000}, // capped at 100 minutes
        {"1972", "5", true, 1972, 5, 300000},
        {"1972", "-3", true, 1972, 0, 6000000},
        {"65535", "100", true, 65535, 100, 6000000},
        {"abc", "", false, 0, 0, 0, "abc"},
        {"0", "", false, 0, 0, 0, "0"},
        {"65536", "", false, 0, 0, 0, "65536"},
        {"19 72", "", false, 0, 0, 0, "19 72"},
        {"1972", "5min", false, 0, 0, 0, "5min"},
        {"1972", "2.5", false, 0, 0, 0, "2.5"},
        {"1972", "99999999999999", false, 0, 0, 0, "99999999999999"},
    };
    for (const auto &c : cases) {
        // Fresh options for each row, with a valid address and namespace, so port and timeout are
        // the only inputs that vary.
        TEngineOptions o;
        o.Port = QString::fromLatin1(c.port);
        o.TimeOut = QString::fromLatin1(c.timeOut);
        o.Address = QStringLiteral("127.0.0.1");
        o.NameSpace = QStringLiteral("USER");
        TConnectNumbers numbers;
        QString error;
        // ASSERT and not EXPECT: if the outcome is not the expected one, the numbers or the
        // message checked below would mean nothing.
        ASSERT_EQ(ReadConnectNumbers(o, &numbers, &error), c.ok) << c.port << " " << c.timeOut;
        // A refused row ends with its message. No connection is configured from numbers that were
        // not accepted.
        if (!c.ok) {
            // The message names the offending value.
            EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.named)))) << error.toStdString();
            continue;
        }
        EXPECT_EQ(numbers.Port, c.portValue);
        EXPECT_EQ(numbers.TimeOutMinutes, c.minutes);
        TMConnect connection;
        // Defaults come first and the options second, so that given values replace the defaults.
        // In the other order the defaults could overwrite them.
        ApplyEngineConnectionDefaults(connection);
        ConfigureEngineConnection(connection, o, numbers);
        // For a row with 0 minutes this shows that configuring left the timeout alone and did not
        // set it to zero.
        EXPECT_EQ(connection.TimeOut(), c.connectionMs) << c.timeOut;
        EXPECT_EQ(connection.ServerPort(), c.portValue);
    }
}

TEST(EngineCommandLine, ConnectionTakesTheOptionsAndTheApplicationName)
{
    // Values are glued to their options, so "-uu" is the user "u" and "-wp" the password "p". No
    // -a is given, which matters for the address check below.
    TEngineOptions o = ParseEngineCommandLine(args({"-fMy.Form", "-hhost", "-p1972", "-nSAMPLES", "-uu", "-wp"}));
    TConnectNumbers numbers;
    QString error;
    ASSERT_TRUE(ReadConnectNumbers(o, &numbers, &error));
    TMConnect connection;
    ApplyEngineConnectionDefaults(connection);
    ConfigureEngineConnection(connection, o, numbers);
    EXPECT_EQ(connection.Host(), QStringLiteral("host"));
    // With only a host given, the address must end up empty. Otherwise the connection would hold
    // the default address beside the requested host.
    EXPECT_EQ(connection.ServerAddress(), QString());  // the option replaces the default address
    EXPECT_EQ(connection.NameSpace(), QStringLiteral("SAMPLES"));
    EXPECT_EQ(connection.ErrorHandler(), htEvent);
    EXPECT_TRUE(connection.Authorization()->Active());
    EXPECT_EQ(connection.Authorization()->UserName(), QStringLiteral("u"));
    EXPECT_EQ(connection.Authorization()->Password(), QStringLiteral("p"));
    // Without a project the class is the application name sent at login; a project wins.
    EXPECT_EQ(connection.Authorization()->Application(), QStringLiteral("My.Form"));
    o.Project = QStringLiteral("Shop");
    // The same connection is configured a second time, so the project must replace the "My.Form"
    // left by the first call. The options still hold the form class, which shows that the project
    // takes precedence over it.
    ConfigureEngineConnection(connection, o, numbers);
    EXPECT_EQ(connection.Authorization()->Application(), QStringLiteral("Shop"));
}

TEST(EngineCommandLine, DebugKeyNeedsASmallDAfterDashO)
{
    // This check takes the raw arguments and not parsed options, and its rules differ from the
    // parser's: "-Od" counts although option letters are case-sensitive there. The small d may
    // stand anywhere after the first two characters, as in "-oxdz". In {"-xd", "d"} neither
    // argument begins with -o, so their d does not count.
    const struct {
        QStringList arguments;
        bool expected;
    } cases[] = {
        {args({"-gP", "-od"}), true},
        {args({"-Od"}), true},      // the option letter in either case
        {args({"-OD"}), false},     // the flag letter exactly
        {args({"-oxdz"}), true},
        {args({"-gP"}), false},
        {args({"-xd", "d"}), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DebugKeyEnabled(c.arguments), c.expected) << c.arguments.join(QLatin1Char(' ')).toStdString();
}

TEST(EngineCommandLine, PasswordLineEndsAtTheLineBreak)
{
    // Reading stops at the first line break, and the "\r" of a "\r\n" is not part of the password.
    // Blanks and quotes are kept. Input that ends without a line break still gives what was read,
    // and an empty line or no input gives an empty password.
    const struct {
        QByteArray input;
        QString expected;
    } cases[] = {
        {QByteArrayLiteral("s3cret\r\n"), QStringLiteral("s3cret")},
        {QByteArrayLiteral("s3cret\nnext line"), QStringLiteral("s3cret")},
        {QByteArrayLiteral("with blanks and \"quotes\"\r\n"), QStringLiteral("with blanks and \"quotes\"")},
        {QByteArrayLiteral("no line break"), QStringLiteral("no line break")},
        {QByteArrayLiteral("\r\n"), QString()},
        {QByteArray(), QString()},
        // Every byte reaches the server as it was: Latin-1 keeps them all.
        {QByteArrayLiteral("caf\xe9\r\n"), QStringLiteral("caf\u00e9")},
    };
    for (const auto &c : cases) {
        // Declared inside the loop, so that every row is read from its first byte.
        qsizetype at = 0;
        // The reader is handed one byte per call as a number from 0 to 255, and -1 at the end of
        // the input. The cast to uchar matters: where char is signed, the byte E9 would otherwise
        // arrive as -23 instead of 233, and a byte FF would look like the end of the input.
        const QString password = ReadPasswordLine([&] { return at < c.input.size() ? int(uchar(c.input.at(at++))) : -1; });
        EXPECT_EQ(password, c.expected) << c.input.toStdString();
    }
}

} // namespace
