// The import utility's start-up in-process: the unattended run, the wizard opened from the
// command line, the connection dialog's three attempts, and help.

#include "tools/krvimp/tests/krvimptestsupport.h"

#include "tools/krvimp/importoptions.h"
#include "tools/krvimp/importutility.h"

#include "core/aliases.h"
#include "core/mconnect.h"
#include "ide/connection/connectvalues.h"
#include "ide/interchange/projectimport.h"
#include "ide/interchange/wizards/importprojectform.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace importutility_test_p {
namespace {

using namespace krvimptest;

bool anyWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) { return w->isVisible(); });
}

class ImportUtility : public ImportUtilityTest {
protected:
    void SetUp() override
    {
        ImportUtilityTest::SetUp();
        environment.ProgramFolder = dir.path();
        environment.SettingsFile = settingsFile;
        environment.ReadPassword = [this] {
            ++passwordReads;
            return S("from stdin");
        };
        environment.EchoLine = [this](const QString &line) { echoed << line; };
        environment.AskConnection = [this](TConnectValues &values) {
            if (answers.isEmpty())
                return false;
            values = answers.takeFirst();
            return true;
        };
        environment.RunWizard = [this](TImportProjectForm &wizard) {
            ++wizardRuns;
            if (onWizard)
                onWizard(wizard);
        };
    }

    int run(std::initializer_list<const char *> words)
    {
        QStringList arguments;
        for (const char *w : words)
            arguments << S(w);
        return ImportUtilityMain(arguments, environment);
    }

    TConnectValues valuesFor(std::uint16_t port, const char *user = "", const char *password = "")
    {
        return TConnectValues{S("127.0.0.1"), QString(), QString::number(port), S("USER"), S("1"), S(user), S(password)};
    }

    // Prompts that answer from a script and record what was shown, for the length of the test.
    ScriptedUserPrompts *scriptPrompts()
    {
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        ScriptedUserPrompts *prompts = scripted.get();
        scope = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        return prompts;
    }

    std::unique_ptr<ScopedUserPrompts> scope;
    TImportEnvironment environment;
    QStringList echoed;
    QList<TConnectValues> answers;
    int passwordReads = 0;
    int wizardRuns = 0;
    std::function<void(TImportProjectForm &)> onWizard;
};

// Through an alias (address and port from the settings), the sample project goes into an empty
// namespace and compiles; the log file beside the program only ever grows.
TEST_F(ImportUtility, SilentRunImportsCompilesAndLogsWithoutAnyWindow)
{
    ScopedUserPrompts quiet(std::make_unique<FailingPrompts>());
    writeSampleProject(path("Demo.xml"));
    servertest::ServerClient target;
    TAliasStore(settingsFile)
        .SaveAlias(TAlias{S("Target"), S("127.0.0.1"), QString(), QString::number(target.server->port()), S("USER"), S("1")});

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        echoed.clear();
        EXPECT_EQ(ImportUtilityMain({S("-silent"), S("-f") + path("Demo.xml"), S("-sTarget"), S("-limport.log")},
                                    environment),
                  ImportOk)
            << echoed.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(anyWindowShown());
        EXPECT_EQ(echoed.last(), S("Project was successfully imported!"));
    }
    EXPECT_EQ(wizardRuns, 0);
    EXPECT_EQ(passwordReads, 0);

    const QStringList log = readLines(path("import.log"));
    EXPECT_EQ(log.count(S("Compiling project...")), 2);
    EXPECT_EQ(log.count(S("Compilation finished successfully.")), 2) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.count(S("Project was successfully imported!")), 2);
    EXPECT_TRUE(anyLineContains(log, S("Compiling class Sample.DemoForm")));
    EXPECT_EQ(target.connection->Eval("$d(^KRVProject(\"Demo\"))"), "11");
    EXPECT_EQ(target.connection->Eval("$d(^KRVClassDef(\"Sample.DemoAbout\"))"), "11");
}

TEST_F(ImportUtility, SilentFailuresEndTheRunWithAFailureAndAskNothing)
{
    ScopedUserPrompts quiet(std::make_unique<FailingPrompts>());
    auto guarded = loginServer("admin", "right");
    const QString port = QString::number(guarded->start());

    // A refused login: logged, no dialog, no wizard.
    EXPECT_EQ(ImportUtilityMain({S("-silent"), S("-fnone.xml"), S("-a127.0.0.1"), S("-p") + port, S("-nUSER"),
                                 S("-uadmin"), S("-wwrong"), S("-lrefused.log")},
                                environment),
              ImportFailed);
    const QStringList refused = readLines(path("refused.log"));
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_TRUE(refused.first().startsWith(S("Cannot connect to the server: "))) << refused.first().toStdString();
    EXPECT_EQ(refused.last(), S("Project imported failed!"));

    // Nothing listens: the same.
    EXPECT_EQ(run({"-silent", "-fnone.xml", "-a127.0.0.1", "-p1", "-nUSER"}), ImportFailed);

    // Connected, but the file is not a project file: the reason is logged.
    writeSampleProject(path("Demo.xml"));
    QFile notProject(path("notes.txt"));
    ASSERT_TRUE(notProject.open(QIODevice::WriteOnly));
    notProject.close();
    echoed.clear();
    EXPECT_EQ(ImportUtilityMain({S("-silent"), S("-f") + path("notes.txt"), S("-a127.0.0.1"), S("-p") + port,
                                 S("-nUSER"), S("-uadmin"), S("-wright")},
                                environment),
              ImportFailed);
    EXPECT_TRUE(anyLineContains(echoed, S("is not a project file"))) << echoed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(echoed.last(), S("Project imported failed!"));

    EXPECT_EQ(wizardRuns, 0);
    EXPECT_FALSE(anyWindowShown());
    guarded->stop();
}

// The password is read from standard input only when a user is named and "-w" is not given.
TEST_F(ImportUtility, ThePasswordCanComeFromStandardInput)
{
    ScopedUserPrompts quiet(std::make_unique<FailingPrompts>());
    auto guarded = loginServer("admin", "from stdin");
    const QString port = QString::number(guarded->start());
    writeSampleProject(path("Demo.xml"));
    EXPECT_EQ(ImportUtilityMain({S("-silent"), S("-f") + path("Demo.xml"), S("-a127.0.0.1"), S("-p") + port, S("-nUSER"),
                                 S("-uadmin")},
                                environment),
              ImportOk)
        << echoed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(passwordReads, 1);
    guarded->stop();
}

// Values on the command line connect and open the wizard on the file, ready to compile; the
// import run through its pages writes the compiler's messages into the log file.
TEST_F(ImportUtility, TheCommandLineOpensTheWizardOnTheFile)
{
    ScriptedUserPrompts *prompts = scriptPrompts();
    writeSampleProject(path("Demo.xml"));
    servertest::ServerClient target;
    const QString port = QString::number(target.server->port());

    onWizard = [&](TImportProjectForm &wizard) {
        EXPECT_EQ(wizard.edtFileName()->text(), path("Demo.xml"));
        EXPECT_EQ(wizard.Import().LogFileName, path("wizard.log"));
        EXPECT_FALSE(wizard.Import().Silent);
        auto *compile = wizard.findChild<QCheckBox *>(S("cbCompileProject"));
        ASSERT_NE(compile, nullptr);
        EXPECT_TRUE(compile->isChecked());
        wizard.show();
        for (int guard = 0; guard < 12 && wizard.Step() < wizard.LastStep(); ++guard)
            wizard.btnNext()->click();
        EXPECT_EQ(wizard.Step(), wizard.LastStep());
        wizard.close();
    };
    EXPECT_EQ(ImportUtilityMain({S("-f") + path("Demo.xml"), S("-a127.0.0.1"), S("-p") + port, S("-nUSER"),
                                 S("-lwizard.log")},
                                environment),
              ImportOk);
    EXPECT_EQ(wizardRuns, 1);
    const QStringList log = readLines(path("wizard.log"));
    EXPECT_TRUE(log.contains(S("Compilation finished successfully."))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.last(), S("Project was successfully imported!"));
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(ImportUtility, TheDialogGetsThreeAttempts)
{
    ScriptedUserPrompts *prompts = scriptPrompts();
    auto guarded = loginServer("admin", "right");
    const std::uint16_t port = guarded->start();

    // Started without words: three refused logins, each shown, then the program ends.
    answers = {valuesFor(port, "admin", "a"), valuesFor(port, "admin", "b"), valuesFor(port, "admin", "c"),
               valuesFor(port, "admin", "right")};
    EXPECT_EQ(run({}), ImportFailed);
    EXPECT_EQ(answers.size(), 1);
    EXPECT_EQ(prompts->records().size(), 3);
    EXPECT_EQ(wizardRuns, 0);

    // Cancel ends it at once.
    answers.clear();
    EXPECT_EQ(run({}), ImportCancelled);

    // Values on the command line that are refused: the error, then the dialog, whose values
    // connect and open the wizard.
    prompts->clearRecords();
    answers = {valuesFor(port, "admin", "right")};
    EXPECT_EQ(run({"-fDemo.xml", "-a127.0.0.1", "-p1", "-nUSER"}), ImportOk);
    EXPECT_EQ(prompts->records().size(), 1);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(wizardRuns, 1);
    guarded->stop();
}

TEST_F(ImportUtility, HelpShowsTheUsageAndConnectsNowhere)
{
    ScriptedUserPrompts *prompts = scriptPrompts();
    servertest::ServerClient target;
    target.server->protocol().transcript().clear();
    const QString port = QString::number(target.server->port());
    answers = {valuesFor(target.server->port())};

    EXPECT_EQ(ImportUtilityMain({S("-fDemo.xml"), S("-help"), S("-silent"), S("-a127.0.0.1"), S("-p") + port, S("-nUSER"),
                                 S("-uadmin")},
                                environment),
              ImportOk);
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().first().text, ImportUsageText());
    EXPECT_EQ(answers.size(), 1);
    EXPECT_EQ(passwordReads, 0);
    EXPECT_EQ(wizardRuns, 0);
    EXPECT_TRUE(target.server->protocol().transcript().entries().empty());
}

} // namespace
} // namespace importutility_test_p
