// Handshake variants, refusals, socket failures, time-outs, settings and the version.

#include "fixture.h"
#include "rawserver.h"

#include "core/routinelines.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

using namespace conntest;
using namespace std::chrono_literals;

namespace {

// A loopback port where nothing listens.
std::uint16_t closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

template <typename E, typename F>
E expectThrow(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e;
    }
    ADD_FAILURE() << "expected exception not thrown";
    return E(QString());
}

} // namespace

TEST_F(ConnectionTest, RefusedHandshakesAndLoginsReportTheirCode)
{
    struct Case {
        const char *what;
        ts::Handshake handshake;
        QByteArray loginRefusal;
        TConnectError code;
        QByteArray cacheError;
    };
    const QByteArray unknown = "Unknown format of received data.";
    const std::vector<Case> cases = {
        {"no license", ts::Handshake::refuse("<NO LICENSE>"), {}, ceNoServerLicense, "<NO LICENSE>"},
        {"no license, with text", ts::Handshake::refuse("<NO LICENSE> expired"), {}, ceNoServerLicense, "<NO LICENSE>"},
        {"no license, with a detail after a colon", ts::Handshake::refuse("<NO LICENSE>:all 5 in use"), {},
         ceNoServerLicense, "<NO LICENSE>"},
        {"no job", ts::Handshake::refuse("<NO JOB>"), {}, ceNoJob, "<NO JOB>"},
        {"invalid type", ts::Handshake::refuse("<INVALID TYPE>"), {}, ceInvalidType, "<INVALID TYPE>"},
        {"no session", ts::Handshake::refuse("<NO SESSION>"), {}, ceNoSession, "<NO SESSION>"},
        {"bare connect", ts::Handshake::refuse("<CONNECT>"), {}, ceUnknown, "<CONNECT>"},
        {"unknown tag", ts::Handshake::refuse("<HELLO>"), {}, ceBadFormat, unknown},
        {"unknown tag with pieces", ts::Handshake::refuse("<HELLO>:1:2:3"), {}, ceBadFormat, unknown},
        {"redirect to a port that is no number", ts::Handshake::refuse("<CONNECT>:abc:5"), {}, ceBadFormat, unknown},
        {"login refused as invalid", ts::Handshake::accept(), "<INVALID TYPE>", ceInvalidType, {}},
        {"login answered with another tag", ts::Handshake::accept(), "<WHAT>:x", ceBadFormat, {}},
    };
    for (const Case &c : cases) {
        for (const TErrorHandler handler : {htException, htEvent}) {
            SCOPED_TRACE(std::string(c.what) + (handler == htException ? " (exception)" : " (event)"));
            ts::ProtocolServerOptions options;
            options.handshake = c.handshake;
            options.loginRefusal = c.loginRefusal;
            start(std::move(options));
            connection = std::make_unique<TMConnect>();
            connection->SetErrorHandler(handler);
            std::vector<TConnectError> reported;
            std::vector<bool> ends;
            connection->OnConnectError = [&](TMConnect *, TConnectError e) { reported.push_back(e); };
            connection->OnEndConnect = [&](TMConnect *, bool connected) { ends.push_back(connected); };
            if (handler == htException) {
                const auto e = expectThrow<EMConnectError>([&] { open(); });
                EXPECT_EQ(e.ErrorCode(), c.code);
                EXPECT_EQ(e.message(), ConnectErrorMessage(c.code));
                EXPECT_TRUE(reported.empty());
            } else {
                open();
                EXPECT_EQ(reported, std::vector<TConnectError>{c.code});
            }
            EXPECT_FALSE(connection->Active());
            EXPECT_EQ(ends, std::vector<bool>{false}) << "OnEndConnect fires whatever happened";
            if (!c.cacheError.isNull()) {
                EXPECT_EQ(connection->CacheError(), c.cacheError);
            }
            EXPECT_FALSE(connection->IsBusy());
            connection.reset();
            server->stop();
        }
    }
}

TEST_F(ConnectionTest, AcceptedHandshakeVariantsLogIn)
{
    struct Case {
        const char *what;
        ts::Handshake handshake;
    };
    const std::vector<Case> cases = {
        {"plain", ts::Handshake::accept()},
        {"junk before the tag", ts::Handshake::accept("\x01junk ")},
        {"redirect to a second port", ts::Handshake::redirect()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ts::ProtocolServerOptions options;
        options.handshake = c.handshake;
        start(std::move(options));
        connection = std::make_unique<TMConnect>();
        const int job = open();
        ASSERT_TRUE(connection->Active());
        EXPECT_EQ(connection->Job(), QByteArray::number(job));
        EXPECT_EQ(connection->Eval("sum 2 2"), "4");
        const auto received = fromClient(job);
        EXPECT_NE(std::find(received.begin(), received.end(), "lg:" + QByteArray::number(job) + NUL), received.end());
        if (c.handshake.mode == ts::Handshake::Mode::Redirect) {
            EXPECT_EQ(connection->Socket()->RemotePort(), QString::number(server->redirectPort()));
        }

        connection->SetActive(false);
        EXPECT_FALSE(connection->Active());
        EXPECT_TRUE(server->waitForJobEnd(job, 2000ms));
        EXPECT_EQ(fromClient(job).back(), "qt");
        connection.reset();
        server->stop();
    }
}

TEST_F(ConnectionTest, LogOnValuesTravelWithTheConnectMessage)
{
    ts::ProtocolServerOptions options;
    options.userName = "ann";
    options.password = "secret";
    start(std::move(options));
    connection->Authorization()->SetActive(true);
    connection->Authorization()->SetUserName(QStringLiteral("ann"));
    connection->Authorization()->SetPassword(QStringLiteral("wrong"));
    EXPECT_EQ(expectThrow<EMConnectError>([&] { open(); }).ErrorCode(), ceNoSession);

    connection = std::make_unique<TMConnect>();
    connection->Authorization()->SetActive(true);
    connection->Authorization()->SetUserName(QStringLiteral("ann"));
    connection->Authorization()->SetPassword(QStringLiteral("secret"));
    connection->Authorization()->SetApplication(QStringLiteral("app"));
    connection->SetNameSpace(QStringLiteral("USER"));
    open();
    EXPECT_TRUE(connection->Active());
}

// A server that lacks the namespace refuses the connect; the client reports it as a connection
// that could not be made, with the server's tag kept.
TEST_F(ConnectionTest, ConnectToANamespaceTheServerLacksFails)
{
    ts::ProtocolServerOptions options;
    options.knownNamespace = [](const QByteArray &name) { return name == "USER"; };
    start(std::move(options));
    connection->SetNameSpace(QStringLiteral("NOSUCH"));
    const auto e = expectThrow<EMConnectError>([&] { open(); });
    EXPECT_EQ(e.ErrorCode(), ceNoSession);
    EXPECT_EQ(e.message(), ConnectErrorMessage(ceNoSession));
    EXPECT_EQ(connection->CacheError(), "<NO SESSION>");
    EXPECT_FALSE(connection->Active());

    connection = std::make_unique<TMConnect>();
    connection->SetNameSpace(QStringLiteral("user"));
    open();
    EXPECT_TRUE(connection->Active());
}

TEST_F(ConnectionTest, RefusedTcpConnectionRaisesTheSocketError)
{
    connection->SetHost(QStringLiteral("127.0.0.1"));
    connection->SetServerPort(closedPort());
    bool ended = false;
    connection->OnEndConnect = [&](TMConnect *, bool connected) { ended = !connected; };
    const auto e = expectThrow<EDravexUserError>([&] { connection->SetActive(true); });
    EXPECT_EQ(e.message(), QStringLiteral("Windows socket error. Code 10061: Connection refused. Can't establish "
                                          "connection with database.\rCheck if Cache' or %ZQRVXD server is running."));
    EXPECT_FALSE(connection->Active());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(connection->IsBusy());
}

TEST_F(ConnectionTest, SilentServerTimesOutAndDroppedConnectionFailsFast)
{
    start();
    const int job = open(*connection, 400);

    // Silent: the read ends after the time-out with the message box and the internal error, and
    // the connection, whose late reply would answer the wrong request, is closed.
    server->setSilent(job, true);
    QElapsedTimer timer;
    timer.start();
    const auto timedOut = expectThrow<EMConnectError>([&] { connection->Eval("sum 1 1"); });
    EXPECT_GE(timer.elapsed(), 350);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(timedOut.message().startsWith(QStringLiteral("Internal Cache' error: '' while executing ")));
    EXPECT_TRUE(promptShown(QStringLiteral("Server does not response.")));
    EXPECT_FALSE(connection->Active());
    EXPECT_EQ(expectThrow<EMConnectError>([&] { connection->Eval("sum 1 1"); }).ErrorCode(), ceNotConnected);

    // Dropped: with a time-out of ten minutes the failure still comes at once.
    connection = std::make_unique<TMConnect>();
    const int job2 = open(*connection, 600000);
    server->dropAfterNextRequest(job2);
    timer.restart();
    const auto dropped = expectThrow<EDravexUserError>([&] { connection->Eval("sum 1 1"); });
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(dropped.message(), QStringLiteral("Windows socket error. Code 10054: Connection reset by peer."));
    EXPECT_FALSE(connection->Active());
    EXPECT_FALSE(connection->IsBusy());

    // Under htEvent a request on the dead connection is reported and not sent anywhere.
    connection->SetErrorHandler(htEvent);
    std::vector<TConnectError> reported;
    connection->OnConnectError = [&](TMConnect *, TConnectError e) { reported.push_back(e); };
    const int nextJob = server->nextJobNumber();
    EXPECT_EQ(connection->Eval("sum 1 1"), "");
    EXPECT_EQ(reported, std::vector<TConnectError>{ceNotConnected});
    EXPECT_EQ(server->nextJobNumber(), nextJob) << "no new connection was opened";
    EXPECT_FALSE(connection->Socket()->Active());
}

TEST_F(ConnectionTest, ServerClosingAnIdleConnectionMakesItInactive)
{
    start();
    const int job = open();
    server->dropNow(job);
    ASSERT_TRUE(pumpUntil([&] { return !connection->Active(); }));
    EXPECT_EQ(expectThrow<EMConnectError>([&] { connection->Eval("sum 1 1"); }).ErrorCode(), ceNotConnected);
}

TEST_F(ConnectionTest, MessageSizeLimits)
{
    start();
    open();
    // The largest message the server may send fills the receive buffer exactly.
    const int largest = TMConnect::ReceiveBufferSize - int(QByteArray("<GO ON>:32754").size()) - 1;
    EXPECT_EQ(connection->Eval("bytes " + QByteArray::number(largest)).size(), largest);

    // A callback answer far larger than the socket buffers goes out whole.
    connection->OnCallback = [](TMConnect *, const QByteArray &, QByteArray &result) {
        result = QByteArray(600000, 'a');
    };
    EXPECT_EQ(connection->Eval("cblen 3 big"), "600000");
}

TEST_F(ConnectionTest, ProtocolFaultsGiveClearErrorsInsteadOfHanging)
{
    const QByteArray loggedIn[] = {"<OK>:1" + NUL, "<OK>:77" + NUL, "<OK>" + NUL};
    struct Case {
        const char *what;
        QByteArray reply;
        QByteArray callbackAnswer;
        QString message;
        std::optional<TConnectError> code;
    };
    const std::vector<Case> cases = {
        {"a header without end", QByteArray(40000, 'h'), {},
         QStringLiteral("The server sent a message longer than the receive buffer (32768 bytes); "
                        "the connection was closed."),
         ceBadFormat},
        {"a body longer than the buffer", "<GO ON>:40000" + NUL + "abc", {},
         QStringLiteral("The server sent a message longer than the receive buffer (32768 bytes); "
                        "the connection was closed."),
         ceBadFormat},
        {"an answer the server never reads", "<CALLBACK>5:1" + NUL + "x", QByteArray(16 << 20, 'a'),
         ConnectErrorMessage(ceDataNotSended), ceDataNotSended},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawServer raw({loggedIn[0], loggedIn[1], loggedIn[2], c.reply});
        connection = std::make_unique<TMConnect>();
        connection->SetHost(QStringLiteral("127.0.0.1"));
        connection->SetServerPort(raw.port());
        connection->setTimeOutMs(500);
        connection->SetActive(true);
        ASSERT_TRUE(connection->Active());
        EXPECT_EQ(connection->Session(), "77");
        const QByteArray answer = c.callbackAnswer;
        connection->OnCallback = [&](TMConnect *, const QByteArray &, QByteArray &result) { result = answer; };
        QElapsedTimer timer;
        timer.start();
        const auto e = expectThrow<EMConnectError>([&] { connection->Eval("anything"); });
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.ErrorCode(), c.code);
        EXPECT_FALSE(connection->Active());
        EXPECT_FALSE(connection->IsBusy());
        connection.reset();
    }
}

TEST_F(ConnectionTest, SettingsAndTheirRules)
{
    struct TimeOutCase {
        int written;
        int read;
    };
    const int initial = connection->TimeOut();
    EXPECT_EQ(initial, 10000);
    for (const TimeOutCase &c : {TimeOutCase{5, 300000}, TimeOutCase{0, 300000}, TimeOutCase{-3, 300000},
                                 TimeOutCase{250, 6000000}, TimeOutCase{1, 60000}, TimeOutCase{100, 6000000}}) {
        SCOPED_TRACE(c.written);
        connection->SetTimeOut(c.written);
        EXPECT_EQ(connection->TimeOut(), c.read);
    }

    start();
    open();
    ASSERT_TRUE(connection->Active());
    struct Change {
        const char *what;
        std::function<void(TMConnect &)> change;
        std::function<bool(TMConnect &)> unchanged;
    };
    const std::vector<Change> changes = {
        {"Host", [](TMConnect &c) { c.SetHost(QStringLiteral("other")); },
         [](TMConnect &c) { return c.Host() == QStringLiteral("127.0.0.1"); }},
        {"ServerAddress", [](TMConnect &c) { c.SetServerAddress(QStringLiteral("x")); },
         [](TMConnect &c) { return c.ServerAddress().isEmpty(); }},
        {"ServerPort", [](TMConnect &c) { c.SetServerPort(1); }, [&](TMConnect &c) { return c.ServerPort() == port; }},
        {"NameSpace", [](TMConnect &c) { c.SetNameSpace(QStringLiteral("USER")); },
         [](TMConnect &c) { return c.NameSpace() == QStringLiteral("%SYS"); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        const auto e = expectThrow<EMConnectError>([&] { c.change(*connection); });
        EXPECT_EQ(e.message(), QStringLiteral("Can't change property."));
        EXPECT_TRUE(c.unchanged(*connection));
    }
    EXPECT_EQ(connection->Eval("sum 3 4"), "7") << "still connected";
}

TEST_F(ConnectionTest, ServerVersionIsTheFirstDigitOfTheFourthWord)
{
    start();
    open();
    const std::vector<std::pair<QByteArray, int>> cases = {
        {"Cache Objects Version 5.0.12 (Build 330)", 5},
        {"Cache Objects Version 3.2", 3},
        {"Cache Objects Version", 4},
        {"Cache Objects Version x5", 4},
        {"Cache  Objects Version 5", 4}, // two blanks make an empty word
        {"", 4},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.constData());
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            record->versionText = text;
        }
        EXPECT_EQ(connection->ServerVersion(), expected);
    }
}

namespace {

// Evaluates only the routine-global reads $G(^G("name",0,n),default) over a fixed store.
class RoutineHandler : public ts::RequestHandler {
public:
    void handle(ts::JobChannel &channel, const QByteArray &kind, const QByteArray &args) override
    {
        if (kind != "r")
            return;
        static const QRegularExpression read(QStringLiteral(R"re(^\$G\(\^(\w+)\("((?:[^"]|"")*)",0,(\d+)\),(0|"")\)$)re"));
        const QString expression = QString::fromLatin1(TCacheList(args).GetPiece(1));
        const auto m = read.match(expression);
        if (!m.hasMatch())
            throw ts::ErrorReply("<SYNTAX>");
        const QString name = m.captured(2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const QString key = m.captured(1) + QLatin1Char('|') + name + QLatin1Char('|') + m.captured(3);
        const auto it = store.find(key);
        channel.sendGroup(it != store.end() ? it->second.toLatin1()
                                            : QByteArray(m.captured(4) == QStringLiteral("0") ? "0" : ""));
    }
    std::map<QString, QString> store = {
        {QStringLiteral("rMAC|Demo|0"), QStringLiteral("2")},
        {QStringLiteral("rMAC|Demo|1"), QStringLiteral("Demo\t; first")},
        {QStringLiteral("rMAC|Demo|2"), QStringLiteral(" q\t1")},
        {QStringLiteral("ROUTINE|Demo|0"), QStringLiteral("1")},
        {QStringLiteral("ROUTINE|Demo|1"), QStringLiteral("int line")},
        {QStringLiteral("rINC|Q\"t|0"), QStringLiteral("1")},
        {QStringLiteral("rINC|Q\"t|1"), QStringLiteral("#define X 1")},
    };
};

} // namespace

TEST_F(ConnectionTest, LoadRoutineLinesReadsTheRoutineGlobal)
{
    ts::ProtocolServerOptions options;
    options.handlerFactory = [](const ts::JobInfo &) { return std::make_unique<RoutineHandler>(); };
    start(std::move(options));
    open();
    struct Case {
        const char *name;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"Demo.MAC", {QStringLiteral("Demo ; first"), QStringLiteral(" q 1")}},
        {"Demo.INT", {QStringLiteral("int line")}},
        {"Q\"t.INC", {QStringLiteral("#define X 1")}},
        {"Missing.BAS", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines{QStringLiteral("kept")};
        EXPECT_EQ(LoadRoutineLines(connection.get(), QString::fromLatin1(c.name), lines), c.expected.size());
        EXPECT_EQ(lines, QStringList{QStringLiteral("kept")} + c.expected);
    }
    for (const char *bad : {"Demo.mac", "Demo", "Demo.TXT"}) {
        SCOPED_TRACE(bad);
        QStringList lines;
        const auto e = expectThrow<EDravexUserError>(
            [&] { LoadRoutineLines(connection.get(), QString::fromLatin1(bad), lines); });
        EXPECT_EQ(e.message(), QStringLiteral("Unknown routine extension: ") + QString::fromLatin1(bad));
        EXPECT_TRUE(lines.isEmpty());
    }
}
