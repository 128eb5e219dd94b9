// The import utility's command line, usage text, log file folder, alias and password sources.

#include "tools/krvimp/importoptions.h"

#include "core/aliases.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace importoptions_test_p {
namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out << S(w);
    return out;
}

TEST(ImportCommandLine, WordsSetTheirOptions)
{
    TImportOptions all = ParseImportCommandLine(words({"-fproj.xml", "-hdbhost", "-a10.0.0.5", "-p1972", "-t5", "-nUSER",
                                                       "-sMyAlias", "-uadmin", "-wsecret", "-limport.log"}));
    TImportOptions expected;
    expected.File = S("proj.xml");
    expected.Host = S("dbhost");
    expected.Address = S("10.0.0.5");
    expected.Port = S("1972");
    expected.TimeOut = S("5");
    expected.NameSpace = S("USER");
    expected.Alias = S("MyAlias");
    expected.User = S("admin");
    expected.Password = S("secret");
    expected.LogFile = S("import.log");
    expected.PasswordGiven = true;
    EXPECT_EQ(all, expected);

    const struct {
        std::initializer_list<const char *> words;
        QString TImportOptions::*field;
        const char *value;
    } cases[] = {
        {{"-nONE", "-nTWO"}, &TImportOptions::NameSpace, "TWO"},       // the later word wins
        {{"-n", "USER"}, &TImportOptions::NameSpace, ""},              // the value is glued, not the next word
        {{"-fmy project.dpf"}, &TImportOptions::File, "my project.dpf"},
        {{"-Ffile.xml"}, &TImportOptions::File, ""},                   // letter case counts
        {{"-silent"}, &TImportOptions::Alias, ""},                     // not the alias "ilent"
        {{"-silently"}, &TImportOptions::Alias, ""},
        {{"-sSILENT"}, &TImportOptions::Alias, "SILENT"},
        {{"-help"}, &TImportOptions::Host, ""},                        // not the host "elp"
        {{"-helpme"}, &TImportOptions::Host, ""},
        {{"-hhelp"}, &TImportOptions::Host, "help"},
        {{"fproj.xml", "--fx", "-"}, &TImportOptions::File, ""},
    };
    for (const auto &c : cases) {
        const QStringList w = words(c.words);
        SCOPED_TRACE(w.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(ParseImportCommandLine(w).*c.field, S(c.value));
    }
}

TEST(ImportCommandLine, SilentByPrefixHelpOnlyAsTheWholeWord)
{
    const struct {
        std::initializer_list<const char *> words;
        bool silent;
        bool help;
    } cases[] = {
        {{"-silent"}, true, false},      {{"-silentNow"}, true, false}, {{"-silen"}, false, false},
        {{"-Silent"}, false, false},     {{"-help"}, false, true},      {{"-helpme"}, false, false},
        {{"-HELP"}, false, false},       {{"-help", "-silent", "-fX.xml"}, true, true},
    };
    for (const auto &c : cases) {
        const QStringList w = words(c.words);
        SCOPED_TRACE(w.join(QLatin1Char(' ')).toStdString());
        const TImportOptions o = ParseImportCommandLine(w);
        EXPECT_EQ(o.Silent, c.silent);
        EXPECT_EQ(o.Help, c.help);
    }
    // An empty -w still says the password was given, so nothing else is asked for it.
    EXPECT_TRUE(ParseImportCommandLine(words({"-w"})).PasswordGiven);
    EXPECT_FALSE(ParseImportCommandLine(words({"-uadmin"})).PasswordGiven);
}

TEST(ImportCommandLine, UsageTextListsTheOptionsButTheTimeOut)
{
    const QString usage = ImportUsageText();
    const QStringList lines = usage.split(S("\r\n"));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_FALSE(usage.endsWith(S("\r\n")));
    EXPECT_EQ(lines.first(), S("-f<filename>\tName of file to import (*.xml or *.dpf)"));
    EXPECT_EQ(lines.at(8), S("-l<filename>\tName of logfile."));
    EXPECT_EQ(lines.last(), S("-silent\t\tIf this parameter defined, application will close automatically."));
    EXPECT_FALSE(usage.contains(S("-t<")));
}

TEST(ImportCommandLine, ALogFileWithoutFolderGoesBesideTheProgram)
{
    const QString program = S("/opt/korvel/bin");
    EXPECT_EQ(ResolveLogFileName(S("import.log"), program), S("/opt/korvel/bin/import.log"));
    EXPECT_EQ(ResolveLogFileName(S("/var/log/import.log"), program), S("/var/log/import.log"));
    EXPECT_EQ(ResolveLogFileName(S("logs/import.log"), program), S("logs/import.log"));
    EXPECT_EQ(ResolveLogFileName(QString(), program), QString());
}

TEST(ImportCommandLine, AnAliasFillsOnlyWhatIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TAliasStore aliases(dir.filePath(S("settings.ini")));
    aliases.SaveAlias(TAlias{S("Sample"), S("10.1.1.1"), S("dbhost"), S("1972"), S("SAMPLES"), S("20")});

    TImportOptions o = ParseImportCommandLine(words({"-sSample", "-a127.0.0.1", "-uadmin"}));
    FillImportFromAlias(o, aliases);
    EXPECT_EQ(o.Address, S("127.0.0.1"));
    EXPECT_EQ(o.Host, S("dbhost"));
    EXPECT_EQ(o.Port, S("1972"));
    EXPECT_EQ(o.NameSpace, S("SAMPLES"));
    EXPECT_EQ(o.TimeOut, S("20"));
    EXPECT_EQ(o.User, S("admin"));
    EXPECT_TRUE(o.Password.isEmpty());

    // A missing alias leaves everything as it was and creates nothing.
    TImportOptions missing = ParseImportCommandLine(words({"-sNoSuchAlias", "-nUSER"}));
    FillImportFromAlias(missing, aliases);
    EXPECT_EQ(missing.NameSpace, S("USER"));
    EXPECT_TRUE(missing.Address.isEmpty());
    EXPECT_EQ(aliases.AliasNames(), QStringList{S("Sample")});
}

class ImportPassword : public ::testing::Test {
protected:
    void SetUp() override { qunsetenv(variable().constData()); }
    void TearDown() override { qunsetenv(variable().constData()); }
    static QByteArray variable() { return ImportPasswordVariable().toLatin1(); }
};

TEST_F(ImportPassword, ComesFromTheCommandLineTheVariableOrStandardInput)
{
    int reads = 0;
    const auto readLine = [&reads] {
        ++reads;
        return S("from stdin");
    };
    const auto complete = [&](std::initializer_list<const char *> w) {
        TImportOptions o = ParseImportCommandLine(words(w));
        CompleteImportPassword(o, readLine);
        return o.Password;
    };

    EXPECT_EQ(complete({"-uadmin", "-wgiven"}), S("given"));
    EXPECT_EQ(complete({"-uadmin", "-w"}), QString());
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(complete({"-uadmin"}), S("from stdin"));
    EXPECT_EQ(reads, 1);
    // Without a user there is no login, so standard input is left alone.
    EXPECT_EQ(complete({"-nUSER"}), QString());
    EXPECT_EQ(reads, 1);

    // The variable comes before standard input, byte for byte.
    qputenv(variable().constData(), QByteArray("s\xe9" "cret"));
    EXPECT_EQ(complete({"-uadmin"}), QString::fromLatin1("s\xe9" "cret"));
    EXPECT_EQ(complete({"-uadmin", "-wgiven"}), S("given"));
    EXPECT_EQ(reads, 1);
}

TEST(ImportCommandLine, ConnectValuesCarryTheTextsAsGiven)
{
    const TConnectValues v = ImportConnectValues(
        ParseImportCommandLine(words({"-a127.0.0.1", "-hdb", "-pabc", "-t", "-nUSER", "-uadmin", "-wpw"})));
    EXPECT_EQ(v.Address, S("127.0.0.1"));
    EXPECT_EQ(v.Host, S("db"));
    EXPECT_EQ(v.Port, S("abc"));
    EXPECT_EQ(v.TimeOut, QString());
    EXPECT_EQ(v.Namespace, S("USER"));
    EXPECT_EQ(v.UserName, S("admin"));
    EXPECT_EQ(v.Password, S("pw"));
}

} // namespace
} // namespace importoptions_test_p
