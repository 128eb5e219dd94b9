// krvimp itself, started as a program against in-process test servers: an unattended import of
// the sample project into an empty namespace, one whose class does not compile, and a refused
// login. The program runs offscreen with nothing to answer a dialog, so a message box would hang
// it until the time-out fails the test.

#include "tools/krvimp/tests/krvimptestsupport.h"

#include "tools/krvimp/importoptions.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace e2e_test_p {
namespace {

using namespace krvimptest;

class KrvimpProgram : public ImportUtilityTest {
protected:
    struct Outcome {
        int exitCode = -1;
        bool finished = false;
        QString output;
    };

    // Runs krvimp with its own settings folder; standardInput is written and closed at once.
    Outcome run(const QStringList &arguments, const QByteArray &standardInput = QByteArray(),
                const QByteArray &passwordVariable = QByteArray())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
        env.insert(S("XDG_CONFIG_HOME"), dir.filePath(S("config")));
        env.remove(ImportPasswordVariable());
        if (!passwordVariable.isNull())
            env.insert(ImportPasswordVariable(), QString::fromLatin1(passwordVariable));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(S(KRVIMP_PATH), arguments);
        Outcome outcome;
        if (!process.waitForStarted(30000))
            return outcome;
        process.write(standardInput);
        process.closeWriteChannel();
        outcome.finished = process.waitForFinished(120000);
        if (!outcome.finished)
            process.kill();
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.output = QString::fromLocal8Bit(process.readAll());
        return outcome;
    }

    QStringList silentImport(const QString &file, std::uint16_t port, const char *log)
    {
        return {S("-silent"), S("-f") + file, S("-a127.0.0.1"), S("-p%1").arg(port), S("-nUSER"), S("-uadmin"),
                S("-l") + path(log)};
    }
};

TEST_F(KrvimpProgram, SilentImportOfTheSampleProjectIntoAnEmptyNamespace)
{
    writeSampleProject(path("Demo.xml"));
    auto target = loginServer("admin", "pass word");
    const std::uint16_t port = target->start();

    // The password comes on standard input, as the programs hand it to each other.
    const Outcome outcome = run(silentImport(path("Demo.xml"), port, "import.log"), "pass word\r\n");
    ASSERT_TRUE(outcome.finished) << outcome.output.toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();

    const QStringList log = readLines(path("import.log"));
    EXPECT_TRUE(log.contains(S("Compiling project..."))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anyLineContains(log, S("Compiling class Sample.DemoForm")));
    EXPECT_TRUE(log.contains(S("Compilation finished successfully.")));
    EXPECT_EQ(log.last(), S("Project was successfully imported!"));
    EXPECT_FALSE(anyLineContains(log, S("pass word")));

    EXPECT_TRUE(target->store().get("KRVProject", {"Demo", "MainForm"}).has_value());
    EXPECT_TRUE(target->store().get("KRVClassDef", {"Sample.DemoForm"}).has_value());
    target->stop();
}

TEST_F(KrvimpProgram, AClassThatDoesNotCompileFailsTheRunWithTheCompilerLineInTheLog)
{
    writeSampleProject(path("Broken.xml"), true);
    auto target = loginServer("admin", "pw");
    const std::uint16_t port = target->start();

    const Outcome outcome = run(silentImport(path("Broken.xml"), port, "broken.log"), QByteArray(), "pw");
    ASSERT_TRUE(outcome.finished) << outcome.output.toStdString();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.toStdString();

    const QStringList log = readLines(path("broken.log"));
    EXPECT_TRUE(anyLineContains(log, S("ERROR: Sample.DemoAbout.OkClick(+1): <SYNTAX>"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(S("Cache' Compiler Errors!")));
    EXPECT_EQ(log.last(), S("Project imported failed!"));
    target->stop();
}

TEST_F(KrvimpProgram, ARefusedLoginEndsTheRunWithAFailureAndNoWindow)
{
    writeSampleProject(path("Demo.xml"));
    auto target = loginServer("admin", "right");
    const std::uint16_t port = target->start();

    const Outcome outcome = run(silentImport(path("Demo.xml"), port, "refused.log"), "wrong\n");
    ASSERT_TRUE(outcome.finished) << outcome.output.toStdString();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.toStdString();
    const QStringList log = readLines(path("refused.log"));
    ASSERT_EQ(log.size(), 2) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.first().startsWith(S("Cannot connect to the server: ")));
    EXPECT_EQ(log.last(), S("Project imported failed!"));
    EXPECT_FALSE(target->store().get("KRVProject", {"Demo"}).has_value());
    target->stop();
}

} // namespace
} // namespace e2e_test_p
