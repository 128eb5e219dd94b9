// The runner offscreen against test servers: connecting, choosing a project (and a form class
// through the hidden command) in the chooser, the engine's arguments and password line handed to
// the launcher, the Reopen history, and a failed start.

#include "tools/larkit/datamodule.h"
#include "tools/larkit/openclassform.h"
#include "tools/larkit/openform.h"
#include "tools/larkit/runner.h"

#include "core/launching.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/tests/server/fixture.h"
#include "core/tests/testapplication.h"
#include "ide/connection/connectvalues.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace runner_test_p {
namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

struct Launch {
    QStringList arguments;
    QString password;
};

class Runner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        ASSERT_TRUE(dir.isValid());
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scope = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        environment.SettingsFile = dir.filePath(S("settings.ini"));
        environment.AskConnection = [this](TConnectValues &values) {
            if (answers.isEmpty())
                return false;
            values = answers.takeFirst();
            return true;
        };
        environment.Launcher = [this](const QStringList &arguments, const QString &password) {
            launches.append(Launch{arguments, password});
            return true;
        };
    }

    static TConnectValues valuesFor(std::uint16_t port, const char *user, const char *password)
    {
        return TConnectValues{S("127.0.0.1"), S("localhost"), QString::number(port), S("USER"), S("10"), S(user), S(password)};
    }

    QTemporaryDir dir;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scope;
    TRunnerEnvironment environment;
    QList<TConnectValues> answers;
    QList<Launch> launches;
};

// The edge case the runner is built around: project P of namespace USER on address A, host H,
// port 1972, ten minutes.
TEST_F(Runner, TheEngineGetsTheConnectionValuesAsArguments)
{
    TDM dm;
    ApplyConnectValues(*dm.CC, TConnectValues{S("A"), S("H"), S("1972"), S("USER"), S("10"), S("dev"), S("pw")});
    TOpenForm chooser;
    TForm1 window(dm, chooser, environment.Launcher);
    EXPECT_EQ(window.EngineArgumentsFor(rkProject, S("P")),
              (QStringList{S("-gP"), S("-nUSER"), S("-aA"), S("-t10"), S("-p1972"), S("-hH"), S("-udev")}));
    // A name is one argument whatever it holds: no quoting to escape, no option to start.
    EXPECT_EQ(window.EngineArgumentsFor(rkClass, S("My \"Form\" -wstolen")).first(), S("-fMy \"Form\" -wstolen"));
    // The password is never an argument.
    for (const QString &argument : window.EngineArgumentsFor(rkProject, S("P")))
        EXPECT_FALSE(argument.contains(S("pw")));
}

TEST_F(Runner, ChoosingTheSampleProjectStartsTheEngineAndRemembersIt)
{
    servertest::ServerClient sample(ts::VersionProfile::V50, true);
    const std::uint16_t port = sample.server->port();
    answers = {valuesFor(port, "dev", "s3cret \"pw\"")};

    environment.RunWindow = [&](TForm1 &window) {
        EXPECT_EQ(window.windowTitle(), S("Korvel Runner"));
        EXPECT_FALSE(window.miOpenClass->isVisible());
        EXPECT_TRUE(window.miOpenProject->isVisible());
        EXPECT_FALSE(window.miReopen->isEnabled());
        window.show();

        QStringList offered;
        bool openWithoutSelectionKeptItOpen = false;
        window.ExecChooser = [&](TOpenForm &chooser) {
            whenShown(&chooser, [&] {
                EXPECT_EQ(chooser.windowTitle(), S("Open project"));
                EXPECT_EQ(chooser.Label1->text(), S("Choose project to run:"));
                for (int i = 0; i < chooser.ClassList->count(); ++i)
                    offered << chooser.ClassList->item(i)->text();
                chooser.Button1->click();
                openWithoutSelectionKeptItOpen = chooser.isVisible();
                chooser.ClassList->setCurrentRow(int(offered.indexOf(S("Demo"))));
                chooser.Button1->click();
            });
            return chooser.exec() == QDialog::Accepted;
        };
        window.miOpenProject->trigger();
        EXPECT_EQ(offered, (QStringList{S("ChartDemo"), S("Demo"), S("DemoClass")}));
        EXPECT_TRUE(openWithoutSelectionKeptItOpen);
        // The connection was open only while the list was read.
        EXPECT_FALSE(window.DataModule().CC->Active());

        // The same project again: still one Reopen item; the item runs it a third time.
        window.miOpenProject->trigger();
        ASSERT_EQ(window.miReopen->actions().size(), 1);
        EXPECT_TRUE(window.miReopen->isEnabled());
        EXPECT_EQ(window.miReopen->actions().first()->text(), S("Demo"));
        window.miReopen->actions().first()->trigger();
        window.close();
    };
    EXPECT_EQ(RunnerMain(environment), RunnerOk);

    const QStringList expected{S("-gDemo"), S("-nUSER"), S("-a127.0.0.1"), S("-t10"), S("-p%1").arg(port), S("-hlocalhost"),
                               S("-udev")};
    ASSERT_EQ(launches.size(), 3);
    for (const Launch &launch : launches) {
        EXPECT_EQ(launch.arguments, expected);
        EXPECT_EQ(launch.password, S("s3cret \"pw\""));
    }
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(Runner, TheHiddenCommandOffersOnlyFormClasses)
{
    servertest::ServerClient sample(ts::VersionProfile::V50, true);
    auto &store = sample.server->store();
    store.set("KRVClassDef", {"Test.OrderForm"}, ts::StoredValue{"1", true});
    store.set("KRVClassDef", {"Test.OrderForm", "Super"}, ts::StoredValue{"%TMFormClass", false});
    store.set("KRVClassDef", {"Test.Mixed"}, ts::StoredValue{"1", true});
    store.set("KRVClassDef", {"Test.Mixed", "Super"}, ts::StoredValue{"%TMFormClass,Test.Helper", false});
    answers = {valuesFor(sample.server->port(), "dev", "pw")};

    environment.RunWindow = [&](TForm1 &window) {
        QStringList offered;
        window.ExecChooser = [&](TOpenForm &chooser) {
            EXPECT_EQ(chooser.windowTitle(), S("Open class"));
            EXPECT_EQ(chooser.Label1->text(), S("Choose class to run:"));
            for (int i = 0; i < chooser.ClassList->count(); ++i)
                offered << chooser.ClassList->item(i)->text();
            whenShown(&chooser, [&chooser] {
                // A double click opens as Open does.
                QListWidgetItem *item = chooser.ClassList->item(0);
                chooser.ClassList->setCurrentItem(item);
                Q_EMIT chooser.ClassList->itemDoubleClicked(item);
            });
            return chooser.exec() == QDialog::Accepted;
        };
        window.miOpenClass->trigger();
        EXPECT_EQ(offered, QStringList{S("Test.OrderForm")});
        // Reopen runs a class again as a class.
        ASSERT_EQ(window.miReopen->actions().size(), 1);
        window.miReopen->actions().first()->trigger();
    };
    EXPECT_EQ(RunnerMain(environment), RunnerOk);
    ASSERT_EQ(launches.size(), 2);
    EXPECT_EQ(launches.at(0).arguments.first(), S("-fTest.OrderForm"));
    EXPECT_EQ(launches.at(1).arguments.first(), S("-fTest.OrderForm"));
}

TEST_F(Runner, CancelOrAnEmptyListStartsNothing)
{
    servertest::ServerClient empty;
    answers = {valuesFor(empty.server->port(), "dev", "pw")};
    environment.RunWindow = [&](TForm1 &window) {
        int shown = 0;
        window.ExecChooser = [&](TOpenForm &chooser) {
            ++shown;
            EXPECT_EQ(chooser.ClassList->count(), 0);
            whenShown(&chooser, [&chooser] {
                chooser.Button1->click();  // nothing to open
                chooser.Button2->click();
            });
            return chooser.exec() == QDialog::Accepted;
        };
        window.miOpenProject->trigger();
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(window.miReopen->isEnabled());
    };
    EXPECT_EQ(RunnerMain(environment), RunnerOk);
    EXPECT_TRUE(launches.isEmpty());
}

TEST_F(Runner, AFailedStartIsReported)
{
    servertest::ServerClient sample(ts::VersionProfile::V50, true);
    TDM dm;
    dm.Connect(valuesFor(sample.server->port(), "dev", "pw"));
    dm.Disconnect();
    const QString nowhere = dir.filePath(S("empty"));
    QDir().mkpath(nowhere);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(nowhere));
    TOpenForm chooser;
    TForm1 window(dm, chooser, [&nowhere](const QStringList &arguments, const QString &password) {
        return LaunchProgram(S("krvrt"), arguments, password, nowhere);
    });
    window.Run(rkProject, S("Demo"));
    qputenv("PATH", oldPath);
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().first().text, CannotRunPlayerText());
    // The name was still chosen: it can be tried again from the menu.
    EXPECT_EQ(window.miReopen->actions().size(), 1);
}

TEST_F(Runner, ThreeFailedConnectionsOrCancelEndTheRunner)
{
    ts::TestServerOptions options;
    options.userName = "dev";
    options.password = "right";
    ts::TestServer guarded(options);
    const std::uint16_t port = guarded.start();
    int windows = 0;
    environment.RunWindow = [&windows](TForm1 &) { ++windows; };

    answers = {valuesFor(port, "dev", "a"), valuesFor(port, "dev", "b"), valuesFor(port, "dev", "c"),
               valuesFor(port, "dev", "right")};
    EXPECT_EQ(RunnerMain(environment), RunnerFailed);
    EXPECT_EQ(answers.size(), 1);
    EXPECT_EQ(prompts->records().size(), 3);

    answers.clear();
    EXPECT_EQ(RunnerMain(environment), RunnerCancelled);

    answers = {valuesFor(port, "dev", "right")};
    EXPECT_EQ(RunnerMain(environment), RunnerOk);
    EXPECT_EQ(windows, 1);
    guarded.stop();
}

} // namespace
} // namespace runner_test_p
