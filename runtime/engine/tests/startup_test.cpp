// The engine's start-up against the test server: login, connection failures, the project header,
// the single-copy rule, and the krvrt program itself.

#include "runtime/engine/startup.h"

#include "core/cachelist.h"
#include "core/errors.h"
#include "core/prompts.h"
#include "core/tests/testapplication.h"
#include "core/vregistry.h"
#include "testserver/system/testserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace {

const QByteArray kUser = QByteArrayLiteral("admin");
const QByteArray kPassword = QByteArrayLiteral("pa ss\"word");

void ensureOffscreenApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    ensureTestApplication();
}

// A loopback port that nobody listens on: bound once to learn a free number, then closed.
std::uint16_t unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// What the hosts saw; the hosts themselves end with EngineMain.
struct HostRecord {
    int created = 0;
    std::vector<TProjectStart> projects;
    QStringList classes;
    QStringList commandTexts;
    QList<bool> runLoops;
    QString application; // the application name the connection logged in with
    int connectTimeOutMs = -1;
    std::function<void(const TProjectStart &)> onProject;
};

class RecordingHost : public TEngineHost {
public:
    explicit RecordingHost(HostRecord &record) : FRecord(record) { ++FRecord.created; }
    TMConnect &connection() override { return FConnection; }
    void startProject(const TProjectStart &project, const QString &commandText, bool runLoop) override
    {
        FRecord.application = FConnection.Authorization()->Application();
        FRecord.projects.push_back(project);
        FRecord.commandTexts << commandText;
        FRecord.runLoops << runLoop;
        if (FRecord.onProject)
            FRecord.onProject(project);
    }
    void startClass(const QString &className, const QString &commandText) override
    {
        FRecord.application = FConnection.Authorization()->Application();
        FRecord.connectTimeOutMs = FConnection.connectTimeOutMs();
        FRecord.classes << className;
        FRecord.commandTexts << commandText;
    }

private:
    HostRecord &FRecord;
    TMConnect FConnection;
};

class EngineStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureOffscreenApplication();
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
        ts::TestServerOptions options;
        options.userName = kUser;
        options.password = kPassword;
        server = std::make_unique<ts::TestServer>(options);
        port = server->start();
        lockDir = dir.filePath(QStringLiteral("run"));
    }
    void TearDown() override { server->stop(); }

    TEngineResult run(const QStringList &arguments)
    {
        TEngineEnvironment environment;
        environment.Settings = settings.get();
        environment.CreateHost = [this] { return std::make_unique<RecordingHost>(record); };
        environment.ReadPassword = [this] {
            ++passwordReads;
            return stdinPassword;
        };
        environment.Login = login;
        environment.LockDirectory = lockDir;
        environment.ShowSplash = false;
        environment.CanAskUser = canAskUser;
        environment.ConnectTimeOutMs = connectTimeOutMs;
        return EngineMain(arguments, environment);
    }

    QStringList serverArguments() const
    {
        return {QStringLiteral("-a127.0.0.1"), QStringLiteral("-p%1").arg(port), QStringLiteral("-nUSER")};
    }
    QStringList loggedIn(QStringList more) const
    {
        return serverArguments() + QStringList{QStringLiteral("-uadmin"), QStringLiteral("-w") + QString::fromLatin1(kPassword)}
               + more;
    }

    // A host connected to the server, for running the project steps directly.
    std::unique_ptr<RecordingHost> connectedHost()
    {
        auto host = std::make_unique<RecordingHost>(record);
        TEngineOptions o = ParseEngineCommandLine(loggedIn({}));
        TConnectNumbers numbers;
        QString error;
        EXPECT_TRUE(ReadConnectNumbers(o, &numbers, &error));
        ApplyEngineConnectionDefaults(host->connection());
        ConfigureEngineConnection(host->connection(), o, numbers);
        host->connection().SetActive(true);
        EXPECT_TRUE(host->connection().Active());
        return host;
    }

    void setNode(const QByteArray &project, const ts::Subscripts &below, const QByteArray &value)
    {
        ts::Subscripts subs{project};
        subs += below;
        ASSERT_TRUE(server->store().set("KRVProject", subs, ts::StoredValue{value, false}));
    }
    void setMainForm(const QByteArray &project, const QByteArray &cls, const QByteArray &variable)
    {
        setNode(project, {"MainForm"}, TCacheList::Build({cls, variable}));
    }

    QStringList promptTexts() const
    {
        QStringList texts;
        for (const PromptRecord &r : prompts->records())
            texts << r.text;
        return texts;
    }

    QTemporaryDir dir;
    QString lockDir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<ts::TestServer> server;
    std::uint16_t port = 0;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
    HostRecord record;
    QString stdinPassword;
    int passwordReads = 0;
    std::function<bool(TLoginValues &)> login;
    bool canAskUser = true;
    int connectTimeOutMs = 30000;
};

TEST_F(EngineStartupTest, UserAndPasswordReachTheServerEachWay)
{
    const QString wrongLogin = QStringLiteral("Can't create session.\r\nCheck command line parameters.");
    const struct {
        const char *name;
        QStringList extra;
        QString stdinLine;
        int exitCode;
        int passwordReads;
    } cases[] = {
        // -u without -w: the password is the line on standard input.
        {"stdin", {QStringLiteral("-uadmin")}, QString::fromLatin1(kPassword), ExitOk, 1},
        {"wrong stdin", {QStringLiteral("-uadmin")}, QStringLiteral("wrong"), ExitFailed, 1},
        {"empty stdin", {QStringLiteral("-uadmin")}, QString(), ExitFailed, 1},
        // -w given: standard input is not read, even when the option is empty.
        {"-w", {QStringLiteral("-uadmin"), QStringLiteral("-w") + QString::fromLatin1(kPassword)}, QStringLiteral("unused"), ExitOk, 0},
        {"empty -w", {QStringLiteral("-uadmin"), QStringLiteral("-w")}, QString::fromLatin1(kPassword), ExitFailed, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        record = HostRecord{};
        prompts->clearRecords();
        passwordReads = 0;
        stdinPassword = c.stdinLine;
        const TEngineResult result = run(serverArguments() + c.extra + QStringList{QStringLiteral("-fShop.Main"), QStringLiteral("-cfrom the command line")});
        EXPECT_EQ(result.ExitCode, c.exitCode);
        EXPECT_EQ(passwordReads, c.passwordReads);
        if (c.exitCode == ExitOk) {
            EXPECT_EQ(record.classes, QStringList{QStringLiteral("Shop.Main")});
            EXPECT_EQ(record.commandTexts, QStringList{QStringLiteral("from the command line")});
            EXPECT_EQ(record.application, QStringLiteral("Shop.Main"));
            EXPECT_TRUE(prompts->records().isEmpty());
        } else {
            EXPECT_EQ(result.Message, wrongLogin);
            EXPECT_EQ(promptTexts(), QStringList{wrongLogin});
            EXPECT_TRUE(record.classes.isEmpty());
        }
    }
}

TEST_F(EngineStartupTest, LoginDialogAsksWhenNoUserIsGiven)
{
    settings->setValue(AliasesKey(), LastLogonValue(), QStringLiteral("previous"));
    TLoginValues asked;
    bool accept = true;
    login = [&](TLoginValues &values) {
        asked = values;
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Database connection..."));
        values.UserName = QString::fromLatin1(kUser);
        values.Password = QString::fromLatin1(kPassword);
        return accept;
    };

    // Cancelled: nothing runs, nothing is shown, the last user stays.
    accept = false;
    TEngineResult result = run(serverArguments() + QStringList{QStringLiteral("-fShop.Main")});
    EXPECT_EQ(result.ExitCode, ExitCancelled);
    EXPECT_EQ(record.created, 0);
    EXPECT_TRUE(prompts->records().isEmpty());
    EXPECT_EQ(settings->value(AliasesKey(), LastLogonValue()), QStringLiteral("previous"));
    EXPECT_EQ(asked.DatabaseName, QStringLiteral("USER"));
    EXPECT_EQ(asked.UserName, QStringLiteral("previous"));

    accept = true;
    result = run(serverArguments() + QStringList{QStringLiteral("-fShop.Main")});
    EXPECT_EQ(result.ExitCode, ExitOk) << result.Message.toStdString();
    EXPECT_EQ(record.classes, QStringList{QStringLiteral("Shop.Main")});
    EXPECT_EQ(settings->value(AliasesKey(), LastLogonValue()), QString::fromLatin1(kUser));
    EXPECT_EQ(passwordReads, 0);
}

TEST_F(EngineStartupTest, FailedStartUpsSayWhyAndCreateNothingNeedless)
{
    const std::uint16_t closed = unusedPort();
    const struct {
        const char *name;
        QStringList arguments;
        QString messageStart;
        QString messageEnd;
        bool hostCreated;
    } cases[] = {
        {"too few values", {QStringLiteral("-gShop"), QStringLiteral("-a127.0.0.1"), QStringLiteral("-nUSER")},
         QStringLiteral("Insufficient number of parameters:\r\n-g<ProjectName>\tName of project to run\r\n-h<Host>\t"),
         QStringLiteral("\r\n-w<Password>\tPassword (see ZQRVXD authorization)"), false},
        {"port not a number", {QStringLiteral("-fX"), QStringLiteral("-a127.0.0.1"), QStringLiteral("-p7x"), QStringLiteral("-nUSER"), QStringLiteral("-uadmin"), QStringLiteral("-w")},
         QStringLiteral("The port \"7x\""), CheckParametersSuffix(), false},
        {"time-out not a number", {QStringLiteral("-fX"), QStringLiteral("-a127.0.0.1"), QStringLiteral("-p1972"), QStringLiteral("-t1h"), QStringLiteral("-nUSER"), QStringLiteral("-uadmin"), QStringLiteral("-w")},
         QStringLiteral("The time-out \"1h\""), CheckParametersSuffix(), false},
        {"nobody listens", {QStringLiteral("-fX"), QStringLiteral("-a127.0.0.1"), QStringLiteral("-p%1").arg(closed), QStringLiteral("-nUSER"), QStringLiteral("-uadmin"), QStringLiteral("-w")},
         QStringLiteral("Windows socket error. Code 10061: "), CheckParametersSuffix(), true},
        {"nothing to run", loggedIn({}), QStringLiteral("Neither a project (-g) nor a form class (-f) was given."), QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        record = HostRecord{};
        prompts->clearRecords();
        const TEngineResult result = run(c.arguments);
        EXPECT_EQ(result.ExitCode, ExitFailed);
        EXPECT_TRUE(result.Message.startsWith(c.messageStart)) << result.Message.toStdString();
        EXPECT_TRUE(result.Message.endsWith(c.messageEnd)) << result.Message.toStdString();
        EXPECT_EQ(promptTexts(), QStringList{result.Message});
        EXPECT_EQ(record.created > 0, c.hostCreated);
        EXPECT_TRUE(record.classes.isEmpty() && record.projects.empty());
    }
}

TEST_F(EngineStartupTest, ServerRefusalsShowTheEngineTexts)
{
    const struct {
        QByteArray reply;
        QString text;
    } cases[] = {
        {QByteArrayLiteral("<NO LICENSE>"), QStringLiteral("No InterSystems license.")},
        {QByteArrayLiteral("<NO JOB>"), QStringLiteral("Can't create new job.")},
        {QByteArrayLiteral("<INVALID TYPE>"), QStringLiteral("Invalid command type.")},
        {QByteArrayLiteral("<NO SESSION>"), QStringLiteral("Can't create session.")},
        {QByteArrayLiteral("<SOMETHING ELSE>"), QStringLiteral("Not compatible server data format.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.constData());
        server->protocol().setHandshake(ts::Handshake::refuse(c.reply));
        const TEngineResult result = run(loggedIn({QStringLiteral("-fShop.Main")}));
        EXPECT_EQ(result.ExitCode, ExitFailed);
        EXPECT_EQ(result.Message, c.text + CheckParametersSuffix());
    }
    // The texts of the codes no handshake produces.
    EXPECT_EQ(MCCConnectErrorText(ceSocketNotConnected), QStringLiteral("Socket does not connected."));
    EXPECT_EQ(MCCConnectErrorText(ceNotConnected), QStringLiteral("Connect does not exist."));
    TMConnect idle;
    ApplyEngineConnectionDefaults(idle);
    try {
        idle.Eval(QByteArrayLiteral("1"));
        FAIL() << "a request on a closed connection must raise";
    } catch (const EMConnectError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Connect does not exist."));
        EXPECT_EQ(e.ErrorCode(), std::optional<TConnectError>(ceNotConnected));
    }
}

// Where no one can answer a login dialog, a start-up without "-u" says so and ends at once.
TEST_F(EngineStartupTest, NoUserAndNoDisplayEndsWithAMessage)
{
    canAskUser = false;
    const TEngineResult result = run(serverArguments() + QStringList{QStringLiteral("-fShop.Main")});
    EXPECT_EQ(result.ExitCode, ExitFailed);
    EXPECT_EQ(result.Message, NoLoginWithoutDisplayText());
    EXPECT_EQ(promptTexts(), QStringList{result.Message});
    EXPECT_EQ(record.created, 0);
    // With "-u" the same start-up runs: the password comes from standard input.
    stdinPassword = QString::fromLatin1(kPassword);
    EXPECT_EQ(run(serverArguments() + QStringList{QStringLiteral("-fShop.Main"), QStringLiteral("-uadmin")}).ExitCode, ExitOk);
}

// A server that takes the connection and never answers is reported within the connect time-out:
// the one "-t" gives, else the engine's own, never the 100 minutes of a request.
TEST_F(EngineStartupTest, ServerThatNeverAnswersIsReportedWithinTheConnectTimeOut)
{
    server->protocol().setHandshake(ts::Handshake::silent());
    connectTimeOutMs = 300;
    QElapsedTimer timer;
    timer.start();
    const TEngineResult result = run(loggedIn({QStringLiteral("-fShop.Main")}));
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(result.ExitCode, ExitFailed);
    EXPECT_EQ(result.Message, QStringLiteral("No connection to the server was made.") + CheckParametersSuffix());
    EXPECT_EQ(promptTexts(), (QStringList{QStringLiteral("Server does not response."), result.Message}));
    EXPECT_TRUE(record.classes.isEmpty());

    // With "-t" the connect waits as long as a request may; without it, the engine's own.
    server->protocol().setHandshake(ts::Handshake::accept());
    ASSERT_EQ(run(loggedIn({QStringLiteral("-fShop.Main"), QStringLiteral("-t2")})).ExitCode, ExitOk);
    EXPECT_EQ(record.connectTimeOutMs, 2 * 60000);
    ASSERT_EQ(run(loggedIn({QStringLiteral("-fShop.Main")})).ExitCode, ExitOk);
    EXPECT_EQ(record.connectTimeOutMs, 300);
}

TEST_F(EngineStartupTest, ProjectHeaderIsReadAndHandedOver)
{
    setMainForm("Shop", "Shop.Main", "");
    setNode("Shop", {"HelpFile"}, "shop.hlp");
    setNode("Shop", {"MainIcon"}, QByteArrayLiteral("ICON\x01\x02"));
    setNode("Shop", {"AUTO", "Shop.Main"}, "Again");  // the main form itself: skipped
    setNode("Shop", {"AUTO", "Shop.Orders"}, "Orders");
    setNode("Shop", {"AUTO", "Shop.Empty"}, "");      // no variable: skipped
    setNode("Shop", {"AUTO", "Shop.Alpha"}, "A");

    const TEngineResult result = run(loggedIn({QStringLiteral("-gShop"), QStringLiteral("-fIgnored"), QStringLiteral("-cargs")}));
    ASSERT_EQ(result.ExitCode, ExitOk) << result.Message.toStdString();
    ASSERT_EQ(record.projects.size(), 1u);
    const TProjectStart &p = record.projects[0];
    EXPECT_EQ(p.Name, QStringLiteral("Shop"));
    EXPECT_EQ(p.MainFormClass, QStringLiteral("Shop.Main"));
    EXPECT_EQ(p.MainFormVariable, DefaultMainFormVariable());
    EXPECT_EQ(p.HelpFile, QStringLiteral("shop.hlp"));
    EXPECT_EQ(p.MainIcon, QByteArrayLiteral("ICON\x01\x02"));
    EXPECT_EQ(p.Title, QStringLiteral("Korvel"));
    EXPECT_EQ(p.AutoList, (QStringList{QStringLiteral("Shop.Alpha=A"), QStringLiteral("Shop.Orders=Orders")}));
    EXPECT_EQ(record.commandTexts, QStringList{QStringLiteral("args")});
    EXPECT_EQ(record.runLoops, QList<bool>{true});
    EXPECT_EQ(record.application, QStringLiteral("Shop"));  // the project, not the class
    EXPECT_TRUE(record.classes.isEmpty());

    // Names with double quotes reach the server as string literals.
    record = HostRecord{};
    setMainForm("Q\"uote", "Q.Form", "QV");
    setNode("Q\"uote", {"AppTitle"}, "Quoted");
    setNode("Q\"uote", {"AUTO", "Q\"Odd"}, "O");
    ASSERT_EQ(run(loggedIn({QStringLiteral("-gQ\"uote")})).ExitCode, ExitOk);
    ASSERT_EQ(record.projects.size(), 1u);
    EXPECT_EQ(record.projects[0].MainFormVariable, QStringLiteral("QV"));
    EXPECT_EQ(record.projects[0].Title, QStringLiteral("Quoted"));
    EXPECT_EQ(record.projects[0].AutoList, QStringList{QStringLiteral("Q\"Odd=O")});
}

TEST_F(EngineStartupTest, ProjectsThatCannotRunSayWhy)
{
    // As the development environment stores a project whose main form is not chosen yet.
    setMainForm("NoForm", "", "");
    const struct {
        const char *project;
        QString message;
        QString caption;
    } cases[] = {
        {"Nope", QStringLiteral("Project \"Nope\" does not exists."), QStringLiteral("Nope")},
        {"NoForm", QStringLiteral("Project \"NoForm\" has no main form."), QStringLiteral("NoForm")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.project);
        record = HostRecord{};
        prompts->clearRecords();
        const TEngineResult result = run(loggedIn({QStringLiteral("-g") + QString::fromLatin1(c.project)}));
        EXPECT_EQ(result.ExitCode, ExitFailed);
        EXPECT_EQ(result.Message, c.message);
        ASSERT_EQ(prompts->records().size(), 1);
        EXPECT_EQ(prompts->records()[0].text, c.message);
        EXPECT_EQ(prompts->records()[0].caption, c.caption);
        EXPECT_EQ(prompts->records()[0].type, mtError);
        EXPECT_TRUE(record.projects.empty());
    }

    // A project without its "MainForm" node is malformed: the server's error is not swallowed,
    // it goes on to the crash layer with the server's text.
    setNode("Broken", {"AppTitle"}, "No MainForm node");
    std::unique_ptr<RecordingHost> host = connectedHost();
    try {
        RunProject(*host, QStringLiteral("Broken"), QString(), true, lockDir);
        ADD_FAILURE() << "a server error must not be swallowed";
    } catch (const KorvelError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("<UNDEFINED>"))) << e.message().toStdString();
    }
    EXPECT_TRUE(record.projects.empty());
}

TEST_F(EngineStartupTest, SingleCopyProjectRefusesASecondInstance)
{
    for (const QByteArray &project : {QByteArrayLiteral("Solo"), QByteArrayLiteral("a/b"), QByteArrayLiteral("Free")}) {
        setMainForm(project, "Solo.Main", "");
        setNode(project, {"RunSingleCopy"}, project == "Free" ? "0" : "1");
    }
    std::unique_ptr<RecordingHost> first = connectedHost();
    std::unique_ptr<RecordingHost> second = connectedHost();
    const QString refusal = QStringLiteral("Only one instance of this application may be started at this computer.");

    for (const QString &project : {QStringLiteral("Solo"), QStringLiteral("a/b")}) {
        SCOPED_TRACE(project.toStdString());
        const QString other = project == QLatin1String("Solo") ? QStringLiteral("a/b") : QStringLiteral("Solo");
        prompts->clearRecords();
        QList<TEngineResult> nested;
        QStringList lockFiles;
        bool nestedDone = false;
        // While the first copy runs: the same project again, a project without the rule, and
        // the other single-copy project.
        record.onProject = [&](const TProjectStart &p) {
            if (nestedDone)
                return;
            nestedDone = true;
            nested << RunProject(*second, p.Name, QString(), true, lockDir);
            nested << RunProject(*second, QStringLiteral("Free"), QString(), true, lockDir);
            nested << RunProject(*second, other, QString(), true, lockDir);
            lockFiles = QDir(lockDir).entryList(QDir::Files);
        };
        EXPECT_EQ(RunProject(*first, project, QString(), true, lockDir).ExitCode, ExitOk);
        ASSERT_EQ(nested.size(), 3);
        EXPECT_EQ(nested[0].ExitCode, ExitFailed);
        EXPECT_EQ(nested[0].Message, refusal);
        EXPECT_EQ(nested[1].ExitCode, ExitOk);
        EXPECT_EQ(nested[2].ExitCode, ExitOk);
        EXPECT_EQ(promptTexts(), QStringList{refusal});
        // The lock files sit inside the folder, whatever the project names hold.
        EXPECT_TRUE(lockFiles.contains(SingleCopyLockName(project))) << lockFiles.join(QLatin1Char(',')).toStdString();
        // Once the first copy has ended, the project starts again.
        EXPECT_EQ(RunProject(*second, project, QString(), true, lockDir).ExitCode, ExitOk);
        record.onProject = nullptr;
    }
    EXPECT_EQ(SingleCopyLockName(QStringLiteral("a/b%")), QStringLiteral("KorvelRT: a%2Fb%25"));
}

TEST_F(EngineStartupTest, LockOfACopyThatDiedIsTakenOver)
{
    QDir().mkpath(lockDir);
    const QString path = QDir(lockDir).filePath(SingleCopyLockName(QStringLiteral("Crashed")));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A copy that takes the lock and dies without letting go.
        QLockFile lock(path);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path));

    QString error;
    std::unique_ptr<QLockFile> lock = AcquireSingleCopyLock(lockDir, QStringLiteral("Crashed"), &error);
    EXPECT_NE(lock, nullptr);
    EXPECT_TRUE(error.isEmpty());
    // A folder that cannot hold lock files is an error of its own, not "another copy runs".
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(AcquireSingleCopyLock(blocker.fileName(), QStringLiteral("X"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(EngineStartupTest, UserErrorHookShowsOnlyUserErrors)
{
    EXPECT_TRUE(UserErrorHook(std::make_exception_ptr(EDravexUserError(QStringLiteral("No active project!")))));
    EXPECT_FALSE(UserErrorHook(std::make_exception_ptr(ECacheObjectError(QStringLiteral("not a user error")))));
    EXPECT_FALSE(UserErrorHook(std::make_exception_ptr(std::runtime_error("crash"))));
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records()[0].text, QStringLiteral("No active project!"));
    EXPECT_EQ(prompts->records()[0].type, mtCustom);
}

// ---- The program ----------------------------------------------------------------------------------

#ifdef KORVEL_KRVRT_PATH
TEST_F(EngineStartupTest, KrvrtProgramExitsNonZeroAndSaysWhy)
{
    const std::uint16_t closed = unusedPort();
    const struct {
        const char *name;
        QStringList arguments;
        QByteArray standardInput;
        QString says;
        bool noDisplay = false; // neither a display nor a platform named: krvrt must not crash
    } cases[] = {
        {"nobody listens", {QStringLiteral("-fShop.Main"), QStringLiteral("-a127.0.0.1"), QStringLiteral("-p%1").arg(closed), QStringLiteral("-nUSER"), QStringLiteral("-uadmin")},
         QByteArrayLiteral("x\r\n"), QStringLiteral("Connection refused")},
        {"wrong password", serverArguments() + QStringList{QStringLiteral("-fShop.Main"), QStringLiteral("-uadmin")},
         QByteArrayLiteral("wrong\r\n"), QStringLiteral("Can't create session.")},
        // With the right password on standard input the login passes; this server has no class
        // Shop.Main, so the run ends with a message naming the class instead of ending silently.
        {"right password", serverArguments() + QStringList{QStringLiteral("-fShop.Main"), QStringLiteral("-uadmin")},
         kPassword + "\r\n", QStringLiteral("class \"Shop.Main\"")},
        {"missing project", serverArguments() + QStringList{QStringLiteral("-gNope"), QStringLiteral("-uadmin")},
         kPassword + "\r\n", QStringLiteral("Project \"Nope\" does not exists.")},
        // Nobody can answer a login dialog here: without "-u" the program says so at once.
        {"no user, no screen", serverArguments() + QStringList{QStringLiteral("-fShop.Main")}, QByteArray(),
         QStringLiteral("there is no display to ask")},
        {"no user, no display at all", serverArguments() + QStringList{QStringLiteral("-fShop.Main")}, QByteArray(),
         QStringLiteral("there is no display to ask"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess krvrt;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (c.noDisplay) {
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QString::fromLatin1(name));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockDir);
        krvrt.setProcessEnvironment(environment);
        krvrt.start(QStringLiteral(KORVEL_KRVRT_PATH), c.arguments);
        ASSERT_TRUE(krvrt.waitForStarted(10000));
        krvrt.write(c.standardInput);
        krvrt.closeWriteChannel();
        ASSERT_TRUE(krvrt.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(krvrt.readAllStandardError());
        EXPECT_EQ(krvrt.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(krvrt.exitCode(), ExitFailed) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.says)) << errors.toStdString();
        // The password never shows in what the program writes.
        EXPECT_FALSE(errors.contains(QString::fromLatin1(kPassword)));
    }
}
#endif

} // namespace
