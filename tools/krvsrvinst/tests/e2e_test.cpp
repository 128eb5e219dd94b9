// One whole installation against the bundled test server, as krvsrvinst runs it: the
// configuration file names a kept test server instance that starts with its dispatcher stopped,
// the executor drives its terminal tool, and the wizard installs the package's dispatcher and
// items into it. Then a connection of its own checks what was installed.

#include "installertestsupport.h"

#include "core/prompts.h"
#include "core/tests/server/fixture.h"
#include "platform/installer/bootstrapexecutor.h"
#include "platform/installer/clock.h"
#include "platform/installer/serverconfig.h"
#include "tools/krvsrvinst/mainform.h"

#include <QTreeWidget>

namespace e2e_test_p {

using namespace installertest;

namespace {

class InstallationEndToEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        form.reset();
        if (configurations) {
            if (auto control = configurations->Open(QStringLiteral("E2E")))
                control->Control(QStringLiteral("stop"));
        }
    }

    QTemporaryDir dir;
    TSystemClock clock;
    std::unique_ptr<TServerConfigFile> configurations;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(InstallationEndToEnd, WizardInstallsDispatcherAndItemsIntoAStoppedTestServer)
{
    const QString program = dir.filePath(QStringLiteral("program"));
    copyPackage(program);
    const std::uint16_t port = freePort();
    const std::uint16_t terminal = freePort();
    const QString tool = QStringLiteral("\"" KRVTESTSRV_PATH "\"");
    const QString ini = dir.filePath(QStringLiteral("configurations.ini"));
    writeFile(ini, QStringLiteral("[E2E]\n"
                                  "Folder=%1\n"
                                  "Status=%2 --instance {folder} status\n"
                                  "Start=%2 --instance {folder} start --bootstrap --port %3 --terminal-port %4 --load-folder \"%5\"\n"
                                  "Stop=%2 --instance {folder} stop\n"
                                  "Terminal=%2 --terminal %4\n"
                                  "DispatcherPort=%3\n")
                       .arg(dir.filePath(QStringLiteral("instance")), tool)
                       .arg(port)
                       .arg(terminal)
                       .arg(program)
                       .toUtf8());
    configurations = std::make_unique<TServerConfigFile>(ini, clock);

    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *prompts = scripted.get();
    ScopedUserPrompts scope(std::move(scripted));
    TInstallerEnvironment environment;
    environment.ProgramFolder = program;
    environment.ScriptFileName = QDir(program).filePath(QStringLiteral("install.xml"));
    environment.Configurations = configurations.get();
    environment.Clock = &clock;
    environment.ExecutorsFor = [this](const TServerConfiguration &configuration) -> TBootstrapExecutorFactory {
        const QStringList terminalTool = ExpandCommandTemplate(configuration.TerminalCommand, configuration);
        return [this, terminalTool] { return std::make_unique<TTerminalBootstrapExecutor>(terminalTool, clock, 60000); };
    };
    QStringList asked;
    environment.ChooseNamespace = [&asked](const QString &label, const QStringList &, bool *useForAll) {
        asked.append(label);
        *useForAll = true;
        return QStringLiteral("USER");
    };
    form = std::make_unique<TMainForm>(environment);
    form->show();
    form->btnNextClick();
    ASSERT_EQ(form->lvConfigurations()->topLevelItemCount(), 1);
    EXPECT_EQ(form->lvConfigurations()->topLevelItem(0)->text(1), QStringLiteral("Stopped"));
    prompts->answer(mrYes); // stop the others (none) and start it
    prompts->answer(mrOk);  // it starts without authorization
    prompts->answer(mrOk);  // congratulations
    form->btnNextClick();

    const QString log = form->LogLines().join(QLatin1Char('\n'));
    ASSERT_TRUE(form->Finished()) << log.toStdString();
    EXPECT_EQ(form->ExitCode(), 0);
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
    EXPECT_EQ(form->LogLines().mid(0, 4), (QStringList{QStringLiteral("Starting E2E...\tDone."),
                                                      QStringLiteral("Importing and compiling ZQRVXD...\tDone."),
                                                      QStringLiteral("Running ZQRVXD...\tDone."),
                                                      QStringLiteral("Importing KRVInstall include routine...\tDone.")}))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Compilation finished successfully.")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Choose namespace for KRVInstall include")});

    auto check = servertest::connectLocal(port);
    EXPECT_EQ(check->Eval("$d(^rOBJ(\"%ZQRVXD\"))"), "1");
    EXPECT_EQ(check->Eval("##class(Korvel.InstallCheck).Hello(\"Grace\")"), "Hello, Grace, from Korvel");
    EXPECT_EQ(check->Eval("$d(^KRVInstall(\"Installed\"))"), "1");
    EXPECT_EQ(check->Eval("^rINC(\"KRVInstall\",0,0)"), "2");
}

} // namespace e2e_test_p
