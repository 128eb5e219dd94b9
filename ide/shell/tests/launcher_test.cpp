// Starting krvrt and the event log viewer: the arguments as a pure function, the password pipe
// through a small program that writes what it gets, and a missing program.

#include "ide/shell/launcher.h"

#include "core/prompts.h"
#include "ide/shell/tests/shelltestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace shelltest;

TLaunchValues sampleValues()
{
    TLaunchValues values;
    values.NameSpace = S("USER");
    values.ServerAddress = S("127.0.0.1");
    values.Host = S("db.example");
    values.UserName = S("dev");
    values.TimeOutMs = 10 * 60000;
    values.Port = 1972;
    return values;
}

TEST(LaunchArguments, EngineAndViewer)
{
    EXPECT_EQ(EngineArguments(false, S("Sample.MainForm"), sampleValues()),
              (QStringList{S("-fSample.MainForm"), S("-nUSER"), S("-a127.0.0.1"), S("-t10"), S("-p1972"),
                           S("-hdb.example"), S("-udev"), S("-od")}));
    EXPECT_EQ(EngineArguments(true, S("My Demo"), sampleValues()).first(), S("-gMy Demo"));
    // The viewer gets the same connection values and never a password.
    const QStringList viewer = EventLogArguments(sampleValues());
    EXPECT_EQ(viewer, (QStringList{S("-nUSER"), S("-a127.0.0.1"), S("-t10"), S("-p1972"), S("-hdb.example"),
                                   S("-udev")}));
    for (const QString &argument : viewer)
        EXPECT_FALSE(argument.startsWith(S("-w")));
    // Minutes, rounded up, at least one.
    EXPECT_EQ(timeOutMinutes(6000000), 100);
    EXPECT_EQ(timeOutMinutes(90000), 2);
    EXPECT_EQ(timeOutMinutes(1), 1);
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath(S("out"));
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scoped = std::make_unique<ScopedUserPrompts>(std::move(scripted));
    }

    // A program that writes its arguments and its standard input into files of the folder.
    QString echoProgram(const QString &folder, const QString &name)
    {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(out) + ".args.tmp\"\n"
                     "cat > \"" + QFile::encodeName(out) + ".in.tmp\"\n"
                     "mv \"" + QFile::encodeName(out) + ".args.tmp\" \"" + QFile::encodeName(out) + ".args\"\n"
                     "mv \"" + QFile::encodeName(out) + ".in.tmp\" \"" + QFile::encodeName(out) + ".in\"\n");
        script.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    QByteArray written(const char *suffix)
    {
        QFile file(out + QString::fromLatin1(suffix));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString out;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scoped;
};

TEST_F(LauncherTest, ThePasswordTravelsOnStandardInputOnly)
{
    const QString folder = dir.filePath(S("bin"));
    echoProgram(folder, S("krvrt"));
    const QString password = S("p a\"s s'w");
    ASSERT_TRUE(LaunchProgram(S("krvrt"), EngineArguments(false, S("Sample.MainForm"), sampleValues()), password, folder));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(out + S(".in")); }, 10000));
    EXPECT_EQ(written(".in"), QByteArray("p a\"s s'w\r\n"));
    EXPECT_EQ(written(".args"), QByteArray("-fSample.MainForm\n-nUSER\n-a127.0.0.1\n-t10\n-p1972\n-hdb.example\n-udev\n-od\n"));
    EXPECT_FALSE(written(".args").contains("p a"));
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(LauncherTest, TheProgramBesideComesBeforeThePath)
{
    const QString beside = dir.filePath(S("beside"));
    const QString onPath = dir.filePath(S("path"));
    echoProgram(beside, S("krvelog"));
    echoProgram(onPath, S("krvelog"));
    echoProgram(onPath, S("only-on-path"));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(onPath) + ':' + oldPath);
    EXPECT_EQ(FindProgram(S("krvelog"), beside), QDir(beside).filePath(S("krvelog")));
    EXPECT_EQ(FindProgram(S("only-on-path"), beside), QDir(onPath).filePath(S("only-on-path")));
    EXPECT_TRUE(FindProgram(S("no-such-program-here"), beside).isEmpty());
    qputenv("PATH", oldPath);
}

TEST_F(LauncherTest, AMissingOrBrokenProgramShowsTheMessage)
{
    const QString empty = dir.filePath(S("empty"));
    QDir().mkpath(empty);
    EXPECT_FALSE(LaunchProgram(S("no-such-krvrt-anywhere"), {}, S("pw"), empty));
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().at(0).text, S("Cannot run Korvel player. Check krvrt.exe available in PATH."));

    // A file that cannot be executed fails at start, reported the same way.
    QString why;
    const QString notAProgram = QDir(empty).filePath(S("broken"));
    QFile file(notAProgram);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x7f" "ELF garbage");
    file.close();
    QFile::setPermissions(notAProgram, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray line("secret");
    EXPECT_FALSE(StartProgram(notAProgram, {}, &line, &why));
    EXPECT_FALSE(why.isEmpty());

    // A value with a NUL in it would reach the program cut short: it is refused before starting.
    why.clear();
    const QString echo = echoProgram(dir.filePath(S("nul")), S("krvrt"));
    EXPECT_FALSE(StartProgram(echo, {S("-gDemo") + QChar(u'\0') + S("-wx")}, &line, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out + S(".args")));
}

} // namespace
