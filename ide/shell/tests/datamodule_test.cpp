// The data module against the test server: connecting with the dialog's values, the connect
// loop, reconnecting and restoring, terminal output and debug events relayed to the panes,
// class progress and derived classes.

#include "ide/shell/datamodule.h"
#include "ide/shell/startup.h"
#include "ide/shell/terminallines.h"

#include "platform/crash/crashreporter.h"
#include "ide/shell/tests/shelltestsupport.h"

#include <QDir>
#include <QList>

namespace {

using namespace shelltest;

// What the data module sends to the panes and the status bar.
class RecordingPanes : public IOutputServices, public IStatusServices {
public:
    void ShowOutputWindow(bool visible) override { shown = visible; }
    void ShowOutputTab(TOutputTab tab) override { this->tab = tab; }
    void AddMessage(const QString &line) override { messages << line; }
    void AddImportMessage(const QString &) override {}
    void AppendTerminalOutput(const QString &text) override
    {
        const TTerminalLines::Change change = lines.Feed(text);
        if (!change.appendToLast.isEmpty()) {
            if (messages.isEmpty())
                messages << QString();
            messages.last() += change.appendToLast;
        }
        messages << change.newLines;
    }
    void AddEventLogRow(const QString &time, const QString &application, const QString &message) override
    {
        events << QStringList{time, application, message};
    }
    void ClearOutput(TOutputTab) override {}
    void SetStatusText(const QString &text) override { status = text; }
    void ProgressOn() override {}
    void SetProgress(int position) override { progress = position; }
    void ProgressOff() override {}
    void SetStatusPanelText(int, const QString &) override {}
    void SetReadOnlyPanelHandler(std::function<void()>) override {}

    TTerminalLines lines;
    QStringList messages;
    QList<QStringList> events;
    bool shown = false;
    TOutputTab tab = otMessages;
    QString status;
    int progress = -1;
};

class DataModuleTest : public ShellTest {
protected:
    TDM &connectedWithPanes()
    {
        TDM &module = connected();
        module.SetOutput(&panes);
        module.SetStatus(&panes);
        return module;
    }
    RecordingPanes panes;
};

TEST_F(DataModuleTest, TheTypedTimeOutIsUsedInMinutes)
{
    const struct {
        const char *typed;
        int minutes; // 0: the time-out the connection had
    } cases[] = {{"30", 30}, {"1", 1}, {"500", 100}, {"abc", 10}, {"", 10}, {"0", 0}, {"-5", 0}};
    for (const auto &c : cases) {
        TDM module(nullptr, settingsFile);
        module.CC->setTimeOutMs(1234567);
        module.Connect(localValues(port, c.typed));
        ASSERT_TRUE(module.CC->Active()) << c.typed;
        EXPECT_EQ(module.CC->TimeOut(), c.minutes ? c.minutes * 60000 : 1234567) << c.typed;
        EXPECT_EQ(module.CC->Authorization()->Application(), S("Developer"));
    }
}

TEST_F(DataModuleTest, APortThatIsNoNumberMeansPort7000)
{
    TDM module(nullptr, settingsFile);
    TConnectValues values = localValues(port);
    values.Port = S("x");
    // Nothing listens on 7000 here (the test server took a free port).
    EXPECT_THROW(module.Connect(values), KorvelError);
    EXPECT_EQ(module.CC->ServerPort(), 7000);
    EXPECT_FALSE(module.CC->Active());
}

TEST_F(DataModuleTest, ConnectingSubscribesToDebugEventsThatReachTheEventLog)
{
    TDM &module = connectedWithPanes();
    const int job = module.CC->Job().toInt();
    const std::vector<int> subscribed = server->system().subscribers("DEBUGEVENT");
    ASSERT_EQ(subscribed, std::vector<int>{job});

    // Another client posts, as the run-time engine's server code does; the pushes arrive while
    // the development environment sits idle.
    auto poster = std::make_unique<TMConnect>();
    poster->SetServerAddress(S("127.0.0.1"));
    poster->SetServerPort(port);
    poster->SetNameSpace(S("USER"));
    poster->SetActive(true);
    poster->Execute("d SendMsg^%ZQRTLK(\"OTHEREVENT\",$lb(\"1\",\"2\",\"3\"))");
    poster->Execute("d SendMsg^%ZQRTLK(\"DEBUGEVENT\",$lb(\"10:00:00\",\"Demo\",\"Form opened\"))");
    poster->Execute("d SendMsg^%ZQRTLK(\"DEBUGEVENT\",$lb(\"10:00:01\"))");
    poster->Execute("d SendMsg^%ZQRTLK(\"DEBUGEVENT\",\"\")");
    ASSERT_TRUE(waitUntil([&] { return panes.events.size() == 3; }));
    EXPECT_EQ(panes.events.at(0), (QStringList{S("10:00:00"), S("Demo"), S("Form opened")}));
    // Short lists leave the missing cells empty; an event that is no list gives an empty row.
    EXPECT_EQ(panes.events.at(1), (QStringList{S("10:00:01"), QString(), QString()}));
    EXPECT_EQ(panes.events.at(2), (QStringList{QString(), QString(), QString()}));
    EXPECT_TRUE(panes.shown);
    EXPECT_EQ(panes.tab, otEventLog);
}

TEST_F(DataModuleTest, TerminalOutputReachesTheMessagesInLines)
{
    TDM &module = connectedWithPanes();
    module.CC->ExecuteTerminal("w \"ok\"");
    module.CC->ExecuteTerminal("w !,\"Compiling class A\",!,\"Compiling class B\"");
    module.CC->ExecuteTerminal("w !,\"1\"");
    module.CC->ExecuteTerminal("w \"\",!");
    EXPECT_EQ(panes.messages, (QStringList{S("ok"), S("Compiling class A"), S("Compiling class B"), S("1")}));
}

TEST(TerminalLines, PiecesBecomeLines)
{
    const struct {
        QStringList pieces;
        QStringList lines;
    } cases[] = {
        // Short texts are shown; a lone line end adds nothing.
        {{S("ok")}, {S("ok")}},
        {{S("1")}, {S("1")}},
        {{S("\r\n")}, {}},
        {{S("\r\nabc")}, {S("abc")}},
        {{S("abc\r\n"), S("def\r\n")}, {S("abc"), S("def")}},
        {{S("\r\nabc"), S("\r\ndef")}, {S("abc"), S("def")}},
        // A piece that ends inside a line, or inside a CR LF, goes on with the next one.
        {{S("Compil"), S("ing class\r\n")}, {S("Compiling class")}},
        {{S("abc\r"), S("\ndef")}, {S("abc"), S("def")}},
        // Empty lines between line ends are kept, except a piece's leading one.
        {{S("a\r\n\r\nb")}, {S("a"), S(""), S("b")}},
        {{S("\r\n\r\nb")}, {S(""), S("b")}},
        {{S("a\nb\rc")}, {S("a"), S("b"), S("c")}},
    };
    for (const auto &c : cases) {
        TTerminalLines lines;
        QStringList all;
        for (const QString &piece : c.pieces) {
            const TTerminalLines::Change change = lines.Feed(piece);
            if (!change.appendToLast.isEmpty())
                all.last() += change.appendToLast;
            all << change.newLines;
        }
        EXPECT_EQ(all, c.lines) << c.pieces.join(S("|")).toStdString();
    }
}

TEST_F(DataModuleTest, AFailedReconnectRestoresTheConnectionExactly)
{
    TDM &module = connectedWithPanes();
    module.CC->setTimeOutMs(90000);
    const int oldJob = module.CC->Job().toInt();

    TConnectValues bad = localValues(port);
    bad.Address = S("127.0.0.1");
    bad.Port = S("1"); // refused
    bad.Namespace = S("OTHER");
    EXPECT_FALSE(module.ReconnectServer(bad));
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_FALSE(prompts->records().at(0).text.isEmpty());
    EXPECT_TRUE(module.CC->Active());
    EXPECT_EQ(module.CC->ServerPort(), port);
    EXPECT_EQ(module.CC->NameSpace(), S("USER"));
    EXPECT_EQ(module.CC->TimeOut(), 90000);
    EXPECT_EQ(module.CC->Authorization()->UserName(), S("dev"));
    const int newJob = module.CC->Job().toInt();
    EXPECT_NE(newJob, oldJob);
    EXPECT_EQ(server->system().subscribers("DEBUGEVENT"), std::vector<int>{newJob});

    // A good reconnect takes the new values.
    TConnectValues good = localValues(port, "20");
    good.UserName = S("other");
    EXPECT_TRUE(module.ReconnectServer(good));
    EXPECT_EQ(module.CC->TimeOut(), 20 * 60000);
    EXPECT_EQ(module.CC->Authorization()->UserName(), S("other"));
}

TEST_F(DataModuleTest, ClassProgressFillsTheStatusText)
{
    TDM &module = connectedWithPanes();
    module.ShowClassProgress(S("Loading class '%s'..."), S("Sample.Person"), 40);
    EXPECT_EQ(panes.status, S("Loading class 'Sample.Person'..."));
    EXPECT_EQ(panes.progress, 40);
    module.ShowClassProgress(S("100%% of '%s'"), S("A"), 100);
    EXPECT_EQ(panes.status, S("100% of 'A'"));
}

TEST_F(DataModuleTest, DerivedClassesFollowChainsInAnyRowOrder)
{
    TDM &module = connected();
    // The class list comes from a query declared in globals, so the rows come in the order of
    // their subscripts: a leaf before its parents, unrelated and version-3 spellings between.
    ts::GlobalStore &store = server->store();
    store.set("KRVQueryDef", {"%Library.ClassDefinition", "ClassInfo"}, ts::StoredValue{"Name:%String,Super:%String", false});
    store.set("KRVQueryDef", {"%Library.ClassDefinition", "ClassInfo", "Source"}, ts::StoredValue{"^Rows", false});
    const char *rows[] = {"C.Leaf~B.Middle", "X.Other~%Persistent", "B.Middle~Z.Unrelated,A.Base",
                          "D.Side~C.Leaf", "A.Base~%Library.Persistent", "E.Far~D.Side,X.Other"};
    int n = 0;
    for (const char *row : rows)
        store.set("Rows", {QByteArray::number(++n)}, ts::StoredValue{row, false});

    QStringList list;
    module.CollectDerivedClasses(list, S("A.Base"));
    list.sort();
    EXPECT_EQ(list, (QStringList{S("A.Base"), S("B.Middle"), S("C.Leaf"), S("D.Side"), S("E.Far")}));
    module.CollectDerivedClasses(list, S("D.Side"));
    list.sort();
    EXPECT_EQ(list, (QStringList{S("D.Side"), S("E.Far")}));
    module.CollectDerivedClasses(list, S("Nobody.Derives"));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(DataModuleTest, ServerFoldersAreAskedWithTheNameQuoted)
{
    TDM &module = connected();
    QDir(server->sandboxDir()).mkpath(S("with \"quote"));
    // The server's file names start at its sandbox's root.
    EXPECT_TRUE(ServerDirectoryExists(*module.CC, S("/with \"quote")));
    EXPECT_FALSE(ServerDirectoryExists(*module.CC, S("/missing")));
    EXPECT_TRUE(ServerDirectoryExists(*module.CC, S("/cspfiles/user")));
}

TEST(ExceptionFilter, UserErrorsAreShownAndOthersGoToTheCrashReport)
{
    ScriptedUserPrompts *prompts = new ScriptedUserPrompts;
    ScopedUserPrompts scoped{std::unique_ptr<IUserPrompts>(prompts)};
    EXPECT_TRUE(ShowKnownError(std::make_exception_ptr(EDravexUserError(S("user")))));
    EXPECT_TRUE(ShowKnownError(std::make_exception_ptr(EMConnectError(ceNoJob))));
    EXPECT_TRUE(ShowKnownError(std::make_exception_ptr(ECacheObjectError(S("class")))));
    EXPECT_FALSE(ShowKnownError(std::make_exception_ptr(EConvertError(S("other")))));
    EXPECT_FALSE(ShowKnownError(std::make_exception_ptr(std::runtime_error("crash"))));
    ASSERT_EQ(prompts->records().size(), 3);
    EXPECT_EQ(prompts->records().at(0).text, S("user"));
    EXPECT_EQ(prompts->records().at(1).text, ConnectErrorMessage(ceNoJob));
    EXPECT_EQ(prompts->records().at(2).text, S("class"));
}

// ---- The connect loop -------------------------------------------------------------------------------

class ConnectLoopTest : public ShellTest {
protected:
    ts::TestServerOptions serverOptions() override
    {
        ts::TestServerOptions options;
        options.userName = "dev";
        options.password = "right";
        return options;
    }
};

TEST_F(ConnectLoopTest, RefusedLoginsEndAfter81AttemptsWithoutAn82ndDialog)
{
    int asked = 0;
    const auto hook = CrashReporter::instance().addExceptionHook(ShowKnownError);
    std::unique_ptr<TDM> module = ConnectLoop(
        [&](TConnectValues &values) {
            ++asked;
            values = localValues(port);
            values.Password = S("wrong");
            return true;
        },
        [this] { return std::make_unique<TDM>(nullptr, settingsFile); });
    CrashReporter::instance().removeExceptionHook(hook);
    EXPECT_FALSE(module);
    EXPECT_EQ(asked, 81);
    // Each refusal was shown as a plain message.
    EXPECT_EQ(prompts->records().size(), 81);
}

TEST_F(ConnectLoopTest, CancelEndsQuietlyAndARightLoginConnects)
{
    int asked = 0;
    std::unique_ptr<TDM> none = ConnectLoop(
        [&](TConnectValues &) {
            ++asked;
            return false;
        },
        [this] { return std::make_unique<TDM>(nullptr, settingsFile); });
    EXPECT_FALSE(none);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(prompts->records().isEmpty());

    const auto hook = CrashReporter::instance().addExceptionHook(ShowKnownError);
    asked = 0;
    std::unique_ptr<TDM> module = ConnectLoop(
        [&](TConnectValues &values) {
            values = localValues(port);
            values.Password = ++asked < 3 ? S("wrong") : S("right");
            return true;
        },
        [this] { return std::make_unique<TDM>(nullptr, settingsFile); });
    CrashReporter::instance().removeExceptionHook(hook);
    ASSERT_TRUE(module);
    EXPECT_TRUE(module->CC->Active());
    EXPECT_EQ(asked, 3);
}

} // namespace
