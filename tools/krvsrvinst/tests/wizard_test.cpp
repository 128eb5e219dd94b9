// The wizard's run, headless: fake configurations, a scripted executor and a clock that moves at
// once; the wizard's connection reaches an in-process test server (or a port where nothing
// listens). Each test checks the progress log, the commands the executor was given in order, the
// questions asked and the cancel mode the run ends in.

#include "installertestsupport.h"

#include "core/prompts.h"
#include "platform/installer/bootstrapexecutor.h"
#include "platform/installer/clock.h"
#include "platform/installer/serverconfig.h"
#include "tools/krvsrvinst/mainform.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace wizard_test_p {

using namespace installertest;

namespace {

const QByteArray kEmptyScript =
    "<Server_Installation_Wizard_Script><installation_appname>Test Components</installation_appname>"
    "<description>Hello\nthere</description><installdata/></Server_Installation_Wizard_Script>";

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scope = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        server = std::make_unique<ts::TestServer>(ts::TestServerOptions{});
        dispatcherPort = server->start();
        folder = dir.filePath(QStringLiteral("wizard"));
        copyPackage(folder, {QStringLiteral("zqrobj5.xml"), QStringLiteral("zqrobj.rsa")});
        writeFile(QDir(folder).filePath(QStringLiteral("script.xml")), kEmptyScript);
    }

    void TearDown() override
    {
        form.reset();
        server->stop();
    }

    // A configuration whose dispatcher is the in-process server.
    FakeServerConfigurations::Entry &addConfiguration(const QString &name, int status)
    {
        FakeServerConfigurations::Entry &entry = configurations.Add(name, status);
        entry.Configuration.DispatcherPort = dispatcherPort;
        return entry;
    }

    void makeForm()
    {
        TInstallerEnvironment environment;
        environment.ProgramFolder = folder;
        environment.ScriptFileName = QDir(folder).filePath(QStringLiteral("script.xml"));
        environment.Configurations = &configurations;
        environment.Clock = &clock;
        environment.ExecutorsFor = [this](const TServerConfiguration &) { return executor.Factory(); };
        environment.ChooseNamespace = [](const QString &, const QStringList &, bool *useForAll) {
            *useForAll = true;
            return QStringLiteral("USER");
        };
        form = std::make_unique<TMainForm>(environment);
        form->show();
    }

    // Page 1 with the configuration selected.
    void chooseConfiguration(const QString &name)
    {
        if (!form)
            makeForm();
        if (form->PageIndex() == 0)
            form->btnNextClick();
        ASSERT_EQ(form->PageIndex(), 1);
        const auto rows = form->lvConfigurations()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        form->lvConfigurations()->setCurrentItem(rows.first());
    }

    // The executor's answers for a dispatcher that is (not) installed, loads and starts.
    void answerDispatcherRun(bool installedBefore, bool reinstall = true)
    {
        executor.AnswerP0(installedBefore ? "1" : "0");
        executor.AnswerP0(kVersion5);
        if (reinstall || !installedBefore) {
            if (reinstall && installedBefore)
                executor.AnswerP0(""); // HALT
            executor.AnswerP0("1");    // the load's status
            executor.AnswerP0("1");    // installed now
        }
        executor.AnswerP0("");         // RUN
        for (int i = 0; i < 3; ++i)
            executor.AnswerP0("500001:%ZQRVXD"); // the job scans of the connect and the rounds
    }

    QStringList log() const { return form->LogLines(); }
    QStringList promptTexts() const
    {
        QStringList texts;
        for (const PromptRecord &r : prompts->records())
            texts.append(r.text);
        return texts;
    }
    QByteArray loadCommand() const
    {
        return "s P0=$System.OBJ.Load(\"" + QDir(folder).absoluteFilePath(QStringLiteral("zqrobj5.xml")).toLocal8Bit() + "\")";
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<ts::TestServer> server;
    std::uint16_t dispatcherPort = 0;
    FakeServerConfigurations configurations;
    FakeBootstrapExecutor executor;
    FakeClock clock;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scope;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(WizardTest, RunningConfigurationGetsTheDispatcherInstalledStartedAndConnected)
{
    addConfiguration(QStringLiteral("KORVELTEST"), csRunning);
    makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Test Components"));
    EXPECT_EQ(form->lblWelcome()->text(), QStringLiteral("Hello\r\nthere"));
    EXPECT_EQ(form->btnCancel()->text(), QStringLiteral("Exit"));
    EXPECT_FALSE(form->btnBack()->isEnabled());
    chooseConfiguration(QStringLiteral("KORVELTEST"));
    answerDispatcherRun(false);
    prompts->answer(mrOk); // the warning that it starts without authorization
    prompts->answer(mrOk); // congratulations
    form->btnNextClick();

    EXPECT_EQ(executor.PendingAnswers(), 0);
    EXPECT_EQ(executor.Commands(), (QList<QByteArray>{kInstalledProbe, kVersionProbe, loadCommand(), kInstalledProbe, kRun,
                                                       kJobScan, kJobScan, kJobScan}));
    EXPECT_EQ(executor.Calls.at(2).NameSpace, QStringLiteral("%SYS"));
    EXPECT_EQ(executor.Calls.at(4).NameSpace, QStringLiteral("%SYS"));
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Importing and compiling ZQRVXD...\tDone."),
                                  QStringLiteral("Running ZQRVXD...\tDone."),
                                  QStringLiteral("Server installation successful.")}));
    EXPECT_TRUE(configurations.Controls.isEmpty()) << "a running configuration is neither stopped nor started";
    ASSERT_EQ(prompts->records().size(), 2);
    EXPECT_EQ(prompts->records().at(0).type, mtWarning);
    EXPECT_TRUE(prompts->records().at(0).text.contains(QStringLiteral("(zqradmin.htm file in Test Components installation folder)")));
    EXPECT_EQ(prompts->records().at(1).text,
              QStringLiteral("Congratulations! Test Components server components were installed successfully.\r\nNow you can run Test Components."));
    EXPECT_EQ(clock.Waits(), (QList<int>{600, 300, 1000}));
    EXPECT_TRUE(form->CacheConnect().Active());
    EXPECT_EQ(form->CacheConnect().ServerPort(), dispatcherPort);
    EXPECT_EQ(form->CancelMode(), 2);
    EXPECT_TRUE(form->Finished());
    EXPECT_EQ(form->ExitCode(), 0);
    EXPECT_FALSE(form->btnNext()->isEnabled());
    EXPECT_FALSE(form->btnBack()->isEnabled());

    // Finished: Exit closes without asking.
    form->btnCancelClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(prompts->records().size(), 2);
}

TEST_F(WizardTest, OtherConfigurationsAreNamedBeforeTheyAreStopped)
{
    addConfiguration(QStringLiteral("OTHER"), csRunning);
    addConfiguration(QStringLiteral("IDLE"), csStopped);
    addConfiguration(QStringLiteral("KORVELTEST"), csStopped);
    chooseConfiguration(QStringLiteral("KORVELTEST"));

    prompts->answer(mrNo);
    form->btnNextClick();
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().at(0).text,
              QStringLiteral("Selected Cache' configuration is stopped.\r\nWizard will shutdown all running configurations and "
                             "start selected one.\r\nConfigurations to be stopped: OTHER.\r\nDo you want to proceed?"));
    EXPECT_EQ(prompts->records().at(0).caption, QStringLiteral("Stopping Cache'..."));
    EXPECT_EQ(form->PageIndex(), 1) << "No keeps the wizard on the configurations";
    EXPECT_TRUE(configurations.Controls.isEmpty());
    EXPECT_TRUE(executor.Calls.isEmpty());

    prompts->answer(mrYes);
    answerDispatcherRun(false);
    prompts->answer(mrOk);
    prompts->answer(mrOk);
    form->btnNextClick();
    EXPECT_EQ(configurations.Controls, (QStringList{QStringLiteral("stop OTHER"), QStringLiteral("start KORVELTEST")}));
    EXPECT_EQ(log().mid(0, 2), (QStringList{QStringLiteral("Stopping OTHER...\tDone."), QStringLiteral("Starting KORVELTEST...\tDone.")}));
    EXPECT_TRUE(form->Finished());
}

TEST_F(WizardTest, ConfigurationThatWillNotStopFailsTheRunBeforeTheServerIsTouched)
{
    addConfiguration(QStringLiteral("OTHER"), csRunning).FailWith = QStringLiteral("the configuration is busy");
    addConfiguration(QStringLiteral("KORVELTEST"), csStopped);
    chooseConfiguration(QStringLiteral("KORVELTEST"));
    prompts->answer(mrYes);
    prompts->answer(mrOk); // the failure message
    form->btnNextClick();
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Stopping OTHER...\tthe configuration is busy"),
                                  QStringLiteral("Starting KORVELTEST...\tDone."),
                                  QStringLiteral("Error: ZQRVXD server is not installed."),
                                  QStringLiteral("Unable to connect to ZQRVXD server.")}));
    EXPECT_TRUE(executor.Calls.isEmpty());
    EXPECT_EQ(prompts->records().last().type, mtError);
    EXPECT_TRUE(prompts->records().last().text.startsWith(QStringLiteral("Error(s) occured during server components installation.")));
    EXPECT_EQ(form->CancelMode(), 1);
    EXPECT_EQ(form->ExitCode(), 1);
}

TEST_F(WizardTest, ItemThatFailsEndsTheRunWithoutSuccess)
{
    writeFile(QDir(folder).filePath(QStringLiteral("script.xml")),
              "<Server_Installation_Wizard_Script><installation_appname>T</installation_appname><installdata>"
              "<class filename=\"absent.cdl\" cache5filename=\"absent.cdl\" namespace=\"USER\" compile=\"1\"/>"
              "</installdata></Server_Installation_Wizard_Script>");
    addConfiguration(QStringLiteral("KORVELTEST"), csRunning);
    chooseConfiguration(QStringLiteral("KORVELTEST"));
    answerDispatcherRun(false);
    prompts->answer(mrOk); // the warning
    prompts->answer(mrOk); // the failure
    form->btnNextClick();
    EXPECT_EQ(log().last(), QStringLiteral("Error: File %1 is absent.").arg(QDir(folder).absoluteFilePath(QStringLiteral("absent.cdl"))));
    EXPECT_FALSE(log().contains(QStringLiteral("Server installation successful.")));
    EXPECT_EQ(prompts->records().last().type, mtError);
    EXPECT_EQ(form->CancelMode(), 2);
    EXPECT_EQ(form->ExitCode(), 1);
}

TEST_F(WizardTest, InstalledDispatcherWithoutReinstallIsOnlyStartedAndConnected)
{
    addConfiguration(QStringLiteral("KORVELTEST"), csRunning);
    chooseConfiguration(QStringLiteral("KORVELTEST"));
    form->chbReinstallZQRVXD()->setChecked(false);
    answerDispatcherRun(true, false);
    prompts->answer(mrOk); // congratulations only: no warning
    form->btnNextClick();
    EXPECT_EQ(executor.Commands(), (QList<QByteArray>{kInstalledProbe, kVersionProbe, kRun, kJobScan, kJobScan, kJobScan}));
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Done."), QStringLiteral("Server installation successful.")}));
    EXPECT_EQ(prompts->records().size(), 1);
    EXPECT_TRUE(form->Finished());
}

TEST_F(WizardTest, MissingLoadFileFailsBeforeTheRunningDispatcherIsHalted)
{
    QFile::remove(QDir(folder).filePath(QStringLiteral("zqrobj5.xml")));
    addConfiguration(QStringLiteral("KORVELTEST"), csRunning);
    chooseConfiguration(QStringLiteral("KORVELTEST"));
    executor.AnswerP0("1");
    executor.AnswerP0(kVersion5);
    prompts->answer(mrOk);
    form->btnNextClick();
    EXPECT_EQ(executor.Commands(), (QList<QByteArray>{kInstalledProbe, kVersionProbe})) << "no HALT, no load";
    ASSERT_FALSE(log().isEmpty());
    EXPECT_EQ(log().first(), QStringLiteral("Error: File %1 is absent.").arg(QDir(folder).absoluteFilePath(QStringLiteral("zqrobj5.xml"))));
    EXPECT_EQ(log().last(), QStringLiteral("Unable to connect to ZQRVXD server."));
    EXPECT_EQ(form->CancelMode(), 1);
    EXPECT_FALSE(form->Finished());
}

TEST_F(WizardTest, LoadThatFailsLeavesTheOldDispatcherAndFailsWhateverP0Holds)
{
    struct Case {
        const char *name;
        TBootstrapResult load;
        QString line;
    };
    TBootstrapResult errorReply;
    errorReply.Error = 1;
    errorReply.P0 = "1";
    errorReply.ErrorName = "<NOTOPEN> *zqrobj5.xml";
    TBootstrapResult refused;
    refused.P0 = "0 refused";
    const Case cases[] = {
        {"an error reply with P0 1", errorReply, QStringLiteral("Importing and compiling ZQRVXD...\t<NOTOPEN> *zqrobj5.xml")},
        {"an error status", refused, QStringLiteral("Importing and compiling ZQRVXD...\tError: the dispatcher did not load (0 refused).")},
    };
    for (const Case &c : cases) {
        form.reset();
        configurations = FakeServerConfigurations();
        executor = FakeBootstrapExecutor();
        addConfiguration(QStringLiteral("KORVELTEST"), csRunning);
        chooseConfiguration(QStringLiteral("KORVELTEST"));
        executor.AnswerP0("1");
        executor.AnswerP0(kVersion5);
        executor.AnswerP0(""); // HALT
        executor.Answer(c.load);
        prompts->answer(mrOk);
        form->btnNextClick();
        EXPECT_EQ(executor.Commands(), (QList<QByteArray>{kInstalledProbe, kVersionProbe, kHalt, loadCommand()})) << c.name;
        EXPECT_FALSE(executor.Commands().contains("k ^rOBJ(\"%ZQRVXD\")")) << c.name;
        EXPECT_EQ(log(), (QStringList{QStringLiteral("Stopping ZQRVXD ...\tDone."), c.line,
                                      QStringLiteral("Error: ZQRVXD server is not installed."),
                                      QStringLiteral("Unable to connect to ZQRVXD server.")}))
            << c.name;
        EXPECT_FALSE(form->Finished()) << c.name;
    }
}

TEST_F(WizardTest, OlderServerLoadsTheRoutineFileWithTheFolderQuoted)
{
    // A folder whose name holds a double quote reaches the server doubled inside the string.
    folder = dir.filePath(QStringLiteral("pack \"q\""));
    copyPackage(folder, {QStringLiteral("zqrobj.rsa")});
    writeFile(QDir(folder).filePath(QStringLiteral("script.xml")), kEmptyScript);
    addConfiguration(QStringLiteral("KORVELTEST"), csRunning);
    chooseConfiguration(QStringLiteral("KORVELTEST"));
    executor.AnswerP0("0");
    executor.AnswerP0(kVersion4);
    executor.AnswerP0("1"); // one routine loaded
    executor.AnswerP0("1");
    executor.AnswerP0("");
    for (int i = 0; i < 3; ++i)
        executor.AnswerP0("500001:%ZQRVXD");
    prompts->answer(mrOk);
    prompts->answer(mrOk);
    form->btnNextClick();
    const QByteArray file = QDir(folder).absoluteFilePath(QStringLiteral("zqrobj.rsa")).toLocal8Bit().replace("\"", "\"\"");
    ASSERT_GE(executor.Calls.size(), 3);
    EXPECT_EQ(executor.Calls.at(2).Command, "s P0=$$rload^%Wr(\"" + file + ":(\"\"UR\"\")\",\"Object\",4,2,1,1,1,0)");
    EXPECT_TRUE(form->Finished());
}

TEST_F(WizardTest, DispatcherThatNeverAnswersIsStartedInSevenRounds)
{
    addConfiguration(QStringLiteral("KORVELTEST"), csRunning).Configuration.DispatcherPort = freePort();
    chooseConfiguration(QStringLiteral("KORVELTEST"));
    executor.AnswerP0("0");
    executor.AnswerP0(kVersion5);
    executor.AnswerP0("1");
    executor.AnswerP0("1");
    // From here on every job scan finds no dispatcher and no connect succeeds.
    prompts->answer(mrOk);
    prompts->answer(mrOk);
    form->btnNextClick();
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Importing and compiling ZQRVXD...\tDone."),
                                  QStringLiteral("Running ZQRVXD...\t.\t.\t.\t.\t.\t.\t.\tError: Unable to run %ZQRVXD server."),
                                  QStringLiteral("Unable to connect to ZQRVXD server.")}));
    EXPECT_EQ(clock.Waits().count(2000), 14) << "7 rounds of a start, 2 s, a connect and 2 s";
    // One start, and one for each connect attempt that finds no dispatcher running: 6 attempts
    // after the first start and in each of the 7 rounds, besides the round's own start.
    EXPECT_EQ(executor.Commands().count(kRun), 1 + 6 + 7 * (1 + 6));
    EXPECT_FALSE(form->CacheConnect().Active());
    EXPECT_EQ(form->CancelMode(), 1);
    EXPECT_EQ(prompts->records().last().type, mtError);
}

TEST_F(WizardTest, StopDuringTheRunInterruptsItAndTheRunCanBeMadeAgain)
{
    addConfiguration(QStringLiteral("KORVELTEST"), csRunning);
    chooseConfiguration(QStringLiteral("KORVELTEST"));
    executor.AnswerP0("1");
    executor.AnswerP0(kVersion5);
    executor.AnswerP0(""); // HALT
    int stopAt = 1;
    QString captionWhileRunning;
    clock.OnWait = [&](int ms) {
        // The user presses Stop during the first 2 s wait, and answers Yes.
        if (ms == 2000 && stopAt-- == 1) {
            captionWhileRunning = form->btnCancel()->text();
            prompts->answer(mrYes);
            form->btnCancelClick();
        }
    };
    form->btnNextClick();
    EXPECT_EQ(captionWhileRunning, QStringLiteral("Stop"));
    EXPECT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().at(0).caption, QStringLiteral("Stop Server installation process"));
    EXPECT_EQ(executor.Commands(), (QList<QByteArray>{kInstalledProbe, kVersionProbe, kHalt})) << "nothing after the stop";
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Stopping ZQRVXD ...\tDone."), QStringLiteral("Interrupted by user.")}));
    EXPECT_TRUE(form->StoppedByUser());
    EXPECT_EQ(form->CancelMode(), 1);
    EXPECT_TRUE(form->btnBack()->isEnabled());
    EXPECT_FALSE(form->Finished());

    // Back to the configurations, and the run once more.
    clock.OnWait = nullptr;
    form->btnBackClick();
    EXPECT_EQ(form->PageIndex(), 1);
    chooseConfiguration(QStringLiteral("KORVELTEST")); // a running one is not offered by itself
    EXPECT_TRUE(form->btnNext()->isEnabled());
    answerDispatcherRun(true);
    prompts->answer(mrOk);
    prompts->answer(mrOk);
    form->btnNextClick();
    EXPECT_FALSE(form->StoppedByUser());
    EXPECT_TRUE(form->Finished());
}

TEST_F(WizardTest, ConfigurationListOffersTheLastStoppedOneAndNeedsASelection)
{
    addConfiguration(QStringLiteral("ALPHA"), csStopped);
    addConfiguration(QStringLiteral("RUNNING"), csRunning);
    addConfiguration(QStringLiteral("OMEGA"), csStopped);
    addConfiguration(QStringLiteral("GONE"), csStopped).Controllable = false;
    writeFile(QDir(folder).filePath(QStringLiteral("krvdev")), "");
    makeForm();
    EXPECT_EQ(form->Edition(), QStringLiteral("Korvel Developer"));
    EXPECT_TRUE(form->lblConfigList()->text().endsWith(QStringLiteral("install Dravex Korvel Developer server component to.")));
    form->btnNextClick();
    QTreeWidget *list = form->lvConfigurations();
    ASSERT_EQ(list->topLevelItemCount(), 3) << "a configuration that cannot be controlled is left out";
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Running"));
    EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("/srv/omega"));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(0), QStringLiteral("OMEGA"));
    EXPECT_TRUE(form->btnNext()->isEnabled());
    list->clearSelection();
    EXPECT_FALSE(form->btnNext()->isEnabled());
    form->btnNextClick();
    EXPECT_TRUE(prompts->records().isEmpty()) << "Next without a selection does nothing";
    EXPECT_EQ(TMainForm::StatusText(1), QStringLiteral("Starting/Stoping"));
    EXPECT_EQ(TMainForm::StatusText(7), QStringLiteral("Unknown"));
}

TEST_F(WizardTest, NoConfigurationSendsTheWizardBackToItsWelcome)
{
    makeForm();
    prompts->answer(mrOk);
    form->btnNextClick();
    EXPECT_EQ(form->PageIndex(), 0);
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_TRUE(prompts->records().at(0).text.startsWith(QStringLiteral("Error occured - for successfull installation")));
}

TEST_F(WizardTest, ExitAsksUntilTheInstallationIsDone)
{
    makeForm();
    prompts->answer(mrNo);
    form->btnCancelClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(prompts->records().at(0).caption, QStringLiteral("Exit Server Installation Wizard"));
    prompts->answer(mrYes);
    form->btnCancelClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitCode(), 1);
}

TEST_F(WizardTest, ScriptWithTheWrongRootClosesTheWizard)
{
    writeFile(QDir(folder).filePath(QStringLiteral("script.xml")), "<Other/>");
    prompts->answer(mrOk);
    makeForm();
    EXPECT_TRUE(form->ScriptFailed());
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().at(0).text, QStringLiteral("Error in XML file. Application will be closed."));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitCode(), 1);
}

// Pictures of the wizard's pages and of the namespace question, for a person to look at: taken
// only when KORVEL_SCREENSHOT_DIR names a folder (run under a real display, e.g. xvfb-run with
// QT_QPA_PLATFORM=xcb).
TEST_F(WizardTest, ScreenshotsOfEachPage)
{
    const QString out = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "KORVEL_SCREENSHOT_DIR is not set";
    copyPackage(folder);
    server->stop();
    ts::TestServerOptions options;
    options.loadFolders = {folder};
    server = std::make_unique<ts::TestServer>(options);
    dispatcherPort = server->start();
    writeFile(QDir(folder).filePath(QStringLiteral("script.xml")), readFile(QDir(folder).filePath(QStringLiteral("install.xml"))));
    addConfiguration(QStringLiteral("DEVELOPMENT"), csRunning);
    addConfiguration(QStringLiteral("KORVELTEST"), csRunning);
    addConfiguration(QStringLiteral("ARCHIVE"), csStopped);
    makeForm();
    const auto grab = [&](QWidget *w, const QString &name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(out).filePath(name)));
    };
    grab(form.get(), QStringLiteral("krvsrvinst-welcome.png"));
    form->btnNextClick();
    grab(form.get(), QStringLiteral("krvsrvinst-configurations.png"));

    TfrmChooseNamespace *dialog = form->NamespaceDialog();
    dialog->Prepare(QStringLiteral("Choose namespace for KRVInstall include"),
                    {QStringLiteral("%SYS"), QStringLiteral("SAMPLES"), QStringLiteral("USER")});
    dialog->show();
    grab(dialog, QStringLiteral("krvsrvinst-namespace.png"));
    dialog->hide();

    chooseConfiguration(QStringLiteral("KORVELTEST"));
    answerDispatcherRun(false);
    executor.AnswerP0(kVersion5);
    prompts->answer(mrOk);
    prompts->answer(mrOk);
    form->btnNextClick();
    EXPECT_TRUE(form->Finished());
    grab(form.get(), QStringLiteral("krvsrvinst-progress.png"));
}

} // namespace wizard_test_p
