/*
 * Runs a real ProtocolServer in-process and compares the exact bytes it sends to RawClient
 * connections. A request carries a list of script steps such as "group abc" or "cb 7 outer", which
 * the handler made by scriptFactory carries out, so each test decides from the client's side what
 * the job says. The handlers report into a shared HandlerRecord, whose lists are read under its
 * mutex. A test calls start(), usually logs in, and then reads replies in wire order, because a
 * reply left unread would be taken for the answer to the next request. Before steps that depend on
 * what the job is doing, tests wait for its state or for a transcript entry.
 */
#include "testserver/protocol/protocolserver.h"

#include "core/cachelist.h"
#include "rawclient.h"
#include "scripthandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <set>
#include <thread>

using namespace tstest;
using ts::Handshake;
using ts::ProtocolServer;
using ts::ProtocolServerOptions;

namespace {

// Built from a count and a character, as a QByteArray made from the literal "\0" would be empty.
const QByteArray NUL(1, '\0');

// The length counts the body alone: group("abc") is "<GO ON>:3", a NUL and "abc".
QByteArray group(const QByteArray &body)
{
    return "<GO ON>:" + QByteArray::number(body.size()) + NUL + body;
}

// Must stay below NUL, from which it is built: objects at namespace scope in one file are
// initialised from top to bottom.
const QByteArray OK = QByteArrayLiteral("<OK>") + NUL;

// Owns the server and the record for one test. start() may be called repeatedly, as the tests that
// loop over options do; the record stays the same across those servers, so its lists and counters
// add up.
class ProtocolTest : public ::testing::Test {
protected:
    // Puts the script handler into the options whatever the caller set there, then keeps the port
    // for the clients. Assigning to server destroys the one from an earlier pass, and its
    // destructor stops it.
    void start(ProtocolServerOptions options = {})
    {
        options.handlerFactory = scriptFactory(record);
        server = std::make_unique<ProtocolServer>(std::move(options));
        port = server->start();
    }

    void TearDown() override
    {
        // Comes before stop(): a handler held at a "block" step waits for the gate and not in a
        // channel call, so nothing else would release it, and stop() joins every thread.
        openGate();
        if (server)
            server->stop();
    }

    void openGate()
    {
        // A promise can be set only once and throws on a second attempt. Tests open the gate
        // themselves and TearDown() does so again, so the flag has to guard it.
        if (!gateOpened) {
            gateOpened = true;
            record->gate.set_value();
        }
    }

    // Connect and log in; returns the job number.
    int logIn(RawClient &client)
    {
        // The job number is taken from the connect reply and sent back in the "lg:" message. The
        // checks are EXPECTs because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        const QByteArray reply = client.connect();
        EXPECT_TRUE(reply.startsWith("<OK>:")) << reply.constData();
        const int job = jobOf(reply);
        client.send("lg:" + QByteArray::number(job) + NUL);
        EXPECT_TRUE(client.readMessage().startsWith("<OK>:"));
        return job;
    }

    // Only sends. The caller reads the replies, which lets a test send a nested request while an
    // earlier one still waits.
    void run(RawClient &client, const QByteArray &kind, const std::vector<QByteArray> &steps)
    {
        client.send(requestMessage(kind, stringList(steps)));
    }

    // A request that sends one group back: the client gets the group and the end of the request.
    bool groupRoundTrip(RawClient &client, const QByteArray &text)
    {
        run(client, "r", {"group " + text});
        // Both messages are read before either is compared, so a wrong group does not leave its
        // "<OK>" in the stream for the next step.
        const QByteArray first = client.readMessage();
        const QByteArray second = client.readMessage();
        EXPECT_EQ(first, group(text));
        EXPECT_EQ(second, OK);
        return first == group(text) && second == OK;
    }

    // Connect, log in and make one round trip; true once the job waits for its next request.
    bool loggedInAndWaiting(RawClient &client, int &job, const QByteArray &text)
    {
        // The job number is set even if a later step fails. The wait at the end is needed because
        // the client can read "<OK>" before the job is back at waiting for its next request.
        job = logIn(client);
        return groupRoundTrip(client, text) && server->waitForIdle(job, std::chrono::milliseconds(2000));
    }

    // The job still answers a request; then the client quits, which ends the job and the server.
    void stillServesThenQuits(RawClient &client, int job)
    {
        // Looping tests end each pass with this, so that the next start() finds no job running.
        // TearDown() then stops the last server a second time.
        groupRoundTrip(client, "after");
        client.send("qt");
        ASSERT_TRUE(server->waitForJobEnd(job, 2000ms));
        server->stop();
    }

    // Shared with the handler factory, which start() hands to every server of the test.
    std::shared_ptr<HandlerRecord> record = std::make_shared<HandlerRecord>();
    std::unique_ptr<ProtocolServer> server;
    std::uint16_t port = 0;
    bool gateOpened = false;
};

} // namespace

TEST_F(ProtocolTest, HandshakeRepliesAndRefusals)
{
    start();
    struct Case {
        const char *what;
        Handshake handshake;
        QByteArray reply; // "%J" stands for the job number
        bool closes;
    };
    const std::vector<Case> cases = {
        {"accept", Handshake::accept(), "<OK>:%J", false},
        {"junk before the tag", Handshake::accept("\x01junk"), "\x01junk<OK>:%J", false},
        {"no license", Handshake::refuse("<NO LICENSE>"), "<NO LICENSE>", true},
        {"no license with more text", Handshake::refuse("<NO LICENSE> all in use"), "<NO LICENSE> all in use", true},
        {"no job", Handshake::refuse("<NO JOB>"), "<NO JOB>", true},
        {"invalid type", Handshake::refuse("<INVALID TYPE>"), "<INVALID TYPE>", true},
        {"no session", Handshake::refuse("<NO SESSION>"), "<NO SESSION>", true},
        {"one-piece connect", Handshake::refuse("<CONNECT>"), "<CONNECT>", true},
        {"unknown text", Handshake::refuse("HELLO"), "HELLO", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server->setHandshake(c.handshake);
        // Read before the client connects, since that connection will take the number. No other
        // client connects meanwhile, so the prediction holds and can replace "%J".
        const int job = server->nextJobNumber();
        RawClient client(port);
        QByteArray expected = c.reply;
        expected.replace("%J", QByteArray::number(job));
        EXPECT_EQ(client.connect("USER"), expected + NUL);
        // After a refusal the server has to close by itself. After an accept the connection stays
        // open, and the quiet spell shows that no bytes follow the reply.
        if (c.closes)
            EXPECT_TRUE(client.closedByServer());
        else
            EXPECT_TRUE(client.quietFor(20ms));
    }

    // What is not a connect message of type "cr" is refused the same way.
    server->setHandshake(Handshake::accept());
    // A connect of another type, a login and a request: the last two are well formed but come
    // where only a connect is taken.
    for (const QByteArray &first : {QByteArray("QR:xx:USER") + NUL, QByteArray("lg:1001") + NUL,
                                    requestMessage("r", stringList({"group a"}))}) {
        RawClient client(port);
        client.send(first);
        EXPECT_EQ(client.readMessage(), "<INVALID TYPE>" + NUL);
        EXPECT_TRUE(client.closedByServer());
    }

    server->setHandshake(Handshake::silent());
    RawClient silent(port);
    silent.send("QR:cr:USER" + NUL);
    EXPECT_TRUE(silent.quietFor(100ms));
}

// One connection logs in four times: with a wrong job number, twice correctly, and once under a
// refusal set on the server. The wrong number does not cost the client its connection, unlike a
// refused connect.
TEST_F(ProtocolTest, LoginOnTheJobConnection)
{
    start();
    RawClient client(port);
    const int job = jobOf(client.connect("SAMPLES"));
    {
        // The job is already recorded here, before any login: the handler is made for the connect
        // message, and the namespace comes from there.
        std::lock_guard<std::mutex> lock(record->mutex);
        ASSERT_EQ(record->jobs.size(), 1u);
        EXPECT_EQ(record->jobs[0].jobNumber, job);
        EXPECT_EQ(record->jobs[0].nameSpace, "SAMPLES");
        EXPECT_TRUE(record->jobs[0].userName.isEmpty());
    }

    client.send("lg:" + QByteArray::number(job + 1) + NUL);
    EXPECT_EQ(client.readMessage(), "<INVALID TYPE>" + NUL);

    client.send("lg:" + QByteArray::number(job) + NUL);
    const QByteArray first = client.readMessage();
    ASSERT_TRUE(first.startsWith("<OK>:")) << first.constData();
    // Cuts off the 5 bytes of "<OK>:" in front and the one NUL at the end, hence the size less 6.
    const QByteArray session = first.mid(5, first.size() - 6);
    EXPECT_FALSE(session.isEmpty());
    client.send("lg:" + QByteArray::number(job) + NUL);
    const QByteArray second = client.readMessage();
    ASSERT_TRUE(second.startsWith("<OK>:"));
    EXPECT_NE(second.mid(5, second.size() - 6), session) << "every login opens its own session";

    // Set while the client is connected, and its next login is refused: the refusal also applies
    // to connections that are already open.
    server->setLoginRefusal("<INVALID TYPE>");
    client.send("lg:" + QByteArray::number(job) + NUL);
    EXPECT_EQ(client.readMessage(), "<INVALID TYPE>" + NUL);

    // Requests work without a login too (the form designer never logs in).
    RawClient designer(port);
    ASSERT_TRUE(designer.connect().startsWith("<OK>:"));
    run(designer, "r", {"group 1"});
    EXPECT_EQ(designer.readMessage(), group("1"));
    EXPECT_EQ(designer.readMessage(), OK);
}

// The first connection only reserves a job: the reply names the second port and the job number,
// and the client logs in there with that number. The number alone ties the two connections
// together.
TEST_F(ProtocolTest, RedirectToSecondPortAndLoginThere)
{
    start();
    server->setHandshake(Handshake::redirect());
    const int job = server->nextJobNumber();
    RawClient first(port);
    EXPECT_EQ(first.connect("USER"),
              "<CONNECT>:" + QByteArray::number(server->redirectPort()) + ':' + QByteArray::number(job) + NUL);
    // Closed before the login arrives, so the reserved job must outlive the connection that asked
    // for it.
    first.close();

    // A number that was not handed out is refused and the connection closed. The job that is
    // really waiting must not be used up by this, which the login below shows.
    RawClient stranger(server->redirectPort());
    stranger.send("lg:" + QByteArray::number(job + 50) + NUL);
    EXPECT_EQ(stranger.readMessage(), "<INVALID TYPE>" + NUL);
    EXPECT_TRUE(stranger.closedByServer());

    RawClient second(server->redirectPort());
    second.send("lg:" + QByteArray::number(job) + NUL);
    EXPECT_TRUE(second.readMessage().startsWith("<OK>:"));
    run(second, "r", {"group redirected"});
    EXPECT_EQ(second.readMessage(), group("redirected"));
    EXPECT_EQ(second.readMessage(), OK);
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        // Three connections have been made by now but only one handler, whose namespace still
        // comes from the first connection's connect message.
        ASSERT_EQ(record->jobs.size(), 1u);
        EXPECT_EQ(record->jobs[0].jobNumber, job);
        EXPECT_EQ(record->jobs[0].nameSpace, "USER");
    }

    // A job is taken over once only.
    RawClient again(server->redirectPort());
    again.send("lg:" + QByteArray::number(job) + NUL);
    EXPECT_EQ(again.readMessage(), "<INVALID TYPE>" + NUL);

    // Login refused on the redirected connection.
    server->setLoginRefusal("<NO SESSION>");
    // Asked for afresh instead of computed from job, because more connections have been made
    // since.
    const int job3 = server->nextJobNumber();
    RawClient third(port);
    EXPECT_TRUE(third.connect().endsWith(":" + QByteArray::number(job3) + NUL));
    RawClient thirdLogin(server->redirectPort());
    thirdLogin.send("lg:" + QByteArray::number(job3) + NUL);
    EXPECT_EQ(thirdLogin.readMessage(), "<NO SESSION>" + NUL);
}

TEST_F(ProtocolTest, LogonCheckAndPasswordNeverRecorded)
{
    ProtocolServerOptions options;
    options.userName = "alice";
    options.password = "s3cret";
    start(options);
    struct Case {
        const char *what;
        bool withList;
        QByteArray list;
        bool accepted;
    };
    // The wrong password is the right one less its last character, so comparing only a prefix
    // would let it in. The malformed list announces 9 bytes but has 8, and holds the password, so
    // the transcript must hide it even where the list cannot be decoded.
    const std::vector<Case> cases = {
        {"right user and password", true, stringList({"alice", "s3cret", "KrvIde"}), true},
        {"wrong password", true, stringList({"alice", "s3cre", "KrvIde"}), false},
        {"wrong user", true, stringList({"bob", "s3cret", "KrvIde"}), false},
        {"no log-on values", false, {}, false},
        {"malformed list", true, QByteArray("\x09\x01s3cret", 8), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int job = server->nextJobNumber();
        RawClient client(port);
        const QByteArray reply = client.connect("USER", c.withList ? &c.list : nullptr);
        if (c.accepted) {
            EXPECT_EQ(reply, "<OK>:" + QByteArray::number(job) + NUL);
            std::lock_guard<std::mutex> lock(record->mutex);
            ASSERT_FALSE(record->jobs.empty());
            EXPECT_EQ(record->jobs.back().userName, "alice");
            EXPECT_EQ(record->jobs.back().application, "KrvIde");
        } else {
            EXPECT_EQ(reply, "<NO SESSION>" + NUL);
            EXPECT_TRUE(client.closedByServer());
        }
        if (c.withList && c.accepted) {
            // The recorded message is consistent in itself: the length in its header is that of
            // the masked list, which is three bytes shorter than the list sent. The user name
            // stays readable.
            const QByteArray masked = stringList({"alice", "***", "KrvIde"});
            EXPECT_EQ(server->transcript().received(job).at(0),
                      "QR:cr:USER:" + QByteArray::number(masked.size()) + NUL + masked);
        }
    }
    // Looks at every entry of every connection, including the refused ones and the server's own
    // notes.
    for (const auto &entry : server->transcript().entries())
        EXPECT_FALSE(entry.bytes.contains("s3cret")) << entry.bytes.constData();
}

TEST_F(ProtocolTest, RequestsAnswerWithGroupsOkOrErrorReply)
{
    start();
    RawClient client(port);
    logIn(client);
    struct Case {
        const char *what;
        QByteArray kind;
        std::vector<QByteArray> steps;
        std::vector<QByteArray> replies;
    };
    // Large groups one after another: more than are held back for one write, and more than the
    // socket takes at once, so the writes go out in parts.
    std::vector<QByteArray> largeSteps, largeReplies;
    // Each group is one byte longer than the one before, so groups that change places are noticed.
    // Together they are about 360000 bytes, while each stays within the size of one message.
    for (int i = 0; i < 12; ++i) {
        largeSteps.push_back("bytes " + QByteArray::number(30000 + i));
        largeReplies.push_back(group(QByteArray(30000 + i, 'x')));
    }
    largeReplies.push_back(OK);
    // In the case of the NUL inside an error text there are two of them, one written as an escape
    // in the step and one inside group("b"). Both must be taken out: otherwise the client would
    // see "<X>a" as the whole reply and take what follows for a group.
    const std::vector<Case> cases = {
        {"one group", "r", {"group abc"}, {group("abc"), OK}},
        {"large groups", "fl", largeSteps, largeReplies},
        {"one large group", "r", {"bytes 32000"}, {group(QByteArray(32000, 'x')), OK}},
        {"grouped evaluation", "fl", {"group 1", "group two", "group 3"}, {group("1"), group("two"), group("3"), OK}},
        {"nothing to say", "x", {}, {OK}},
        {"set and kill answer the same way", "w", {"group"}, {group(""), OK}},
        {"client address", "si", {}, {OK}},
        {"error reply", "r", {"err <UNDEFINED>zz+1^%ZQRVXD *x"}, {"<UNDEFINED>zz+1^%ZQRVXD *x" + NUL}},
        {"groups, then an error", "fl", {"group a", "err <DIVIDE>f+2^R"}, {group("a"), "<DIVIDE>f+2^R" + NUL}},
        {"empty error text still ends the request", "x", {"err "}, {"<INTERNAL ERROR>empty error reply" + NUL}},
        {"NUL inside an error text cannot end the header early", "x", {"err <X>a\\0" + group("b")},
         {"<X>a<GO ON>:1b" + NUL}},
        {"handler fault", "x", {"fail"}, {"<INTERNAL ERROR>boom" + NUL}},
        {"unknown request kind", "zz", {"group never"}, {"<INVALID TYPE>" + NUL}},
        {"terminal output outside a terminal request", "x", {"term hidden", "group shown"}, {group("shown"), OK}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run(client, c.kind, c.steps);
        for (const QByteArray &reply : c.replies)
            EXPECT_EQ(client.readMessage(), reply);
    }
    // Bytes too many after an earlier case would show up as a wrong reply in the next one; this
    // catches them after the last.
    EXPECT_TRUE(client.quietFor(20ms));
    std::lock_guard<std::mutex> lock(record->mutex);
    EXPECT_EQ(std::count(record->kinds.begin(), record->kinds.end(), QByteArray("zz")), 0)
        << "an unknown kind never reaches the handler";
}

TEST_F(ProtocolTest, TerminalOutputStreamsRawAndEndsWithOneNul)
{
    start();
    RawClient client(port);
    logIn(client);

    // Of the two blanks in the second step, the first ends the step's word and the second is
    // output. The raw part has no length, so the client reads it up to the NUL and goes back to
    // framed messages from there.
    run(client, "t", {"term hello", "term  wor\\0ld", "group r"});
    EXPECT_EQ(client.readThroughNul(), "hello world" + NUL) << "a NUL inside the output must not end it";
    EXPECT_EQ(client.readMessage(), group("r"));
    EXPECT_EQ(client.readMessage(), OK);

    // Even without output the NUL is sent, since it is the only sign that the raw part is over.
    run(client, "t", {});
    EXPECT_EQ(client.readThroughNul(), NUL);
    EXPECT_EQ(client.readMessage(), OK);

    // An error also has to end the raw part first, or its text would read as more terminal output.
    run(client, "t", {"term x", "err <SYNTAX>"});
    EXPECT_EQ(client.readThroughNul(), "x" + NUL);
    EXPECT_EQ(client.readMessage(), "<SYNTAX>" + NUL);

    // The terminal phase ends before the first framed message; later output is not raw any more.
    run(client, "t", {"term a", "cb 0 c", "term lost"});
    EXPECT_EQ(client.readThroughNul(), "a" + NUL);
    EXPECT_EQ(client.readMessage(), "<CALLBACK>0:1" + NUL + "c");
    EXPECT_EQ(client.readMessage(), OK);

    // Output reaches the client while the request still runs.
    run(client, "t", {"term part1", "block", "term part2"});
    // Takes whatever has arrived, as there is no NUL to read up to yet. The handler stands at the
    // gate, so "part2" cannot be in it.
    EXPECT_EQ(client.readSome(), "part1");
    openGate();
    EXPECT_EQ(client.readThroughNul(), "part2" + NUL);
    EXPECT_EQ(client.readMessage(), OK);
}

TEST_F(ProtocolTest, CallbacksNestRequestsThreeLevelsDeep)
{
    start();
    RawClient client(port);
    const int job = logIn(client);

    // A "depth" step sends the handler's current nesting as a group. The first request asks after
    // its callback has been answered, so it must report 1 again even though two requests have run
    // inside it.
    run(client, "x", {"cb 7 outer", "depth"});
    EXPECT_EQ(client.readMessage(), "<CALLBACK>7:5" + NUL + "outer");
    // While the job waits for 7, the client's callback handler sends a request of its own...
    run(client, "x", {"cb 8 middle"});
    EXPECT_EQ(client.readMessage(), "<CALLBACK>8:6" + NUL + "middle");
    // ...whose callback handler sends another one.
    run(client, "r", {"depth", "cb 9 inner"});
    EXPECT_EQ(client.readMessage(), group("3"));
    EXPECT_EQ(client.readMessage(), "<CALLBACK>9:5" + NUL + "inner");
    // An answer for an id nobody waits for does not end the wait.
    client.send(callbackAnswer(7, "too early"));
    EXPECT_TRUE(client.quietFor(30ms));
    client.send(callbackAnswer(9, "i-ans"));
    EXPECT_EQ(client.readMessage(), group("answer:i-ans"));
    EXPECT_EQ(client.readMessage(), OK);
    client.send(callbackAnswer(8, "m-ans"));
    EXPECT_EQ(client.readMessage(), group("answer:m-ans"));
    EXPECT_EQ(client.readMessage(), OK);
    // The answer sent too early for this id was discarded while the job waited for 9. The outer
    // request therefore still needs one, and must report this text and not the early one.
    client.send(callbackAnswer(7, "o-ans"));
    EXPECT_EQ(client.readMessage(), group("answer:o-ans"));
    EXPECT_EQ(client.readMessage(), group("1"));
    EXPECT_EQ(client.readMessage(), OK);
    EXPECT_EQ(record->maxDepth.load(), 3);
    EXPECT_TRUE(server->waitForIdle(job, 1000ms));

    // Id 0 is not awaited: the request goes straight on.
    run(client, "x", {"cb 0 fire", "group after"});
    EXPECT_EQ(client.readMessage(), "<CALLBACK>0:4" + NUL + "fire");
    EXPECT_EQ(client.readMessage(), group("after"));
    EXPECT_EQ(client.readMessage(), OK);
}

TEST_F(ProtocolTest, ServerEventsAwaitTheirEmptyAnswer)
{
    start();
    RawClient client(port);
    logIn(client);

    run(client, "x", {"ev 5 OnClick 12", "group done"});
    const QByteArray event = client.readMessage();
    const QByteArray list = stringList({"OnClick", "12"});
    EXPECT_EQ(event, "<ONMSGCALLBACK>5:" + QByteArray::number(list.size()) + NUL + list);
    // Decodes the body with the client library's own list class as well, whose pieces count from
    // 1. The body starts after the first NUL, which ends the header.
    const TCacheList decoded(event.mid(event.indexOf('\0') + 1));
    EXPECT_EQ(decoded.GetPiece(1), "OnClick");
    EXPECT_EQ(decoded.GetPiece(2), "12");
    EXPECT_TRUE(client.quietFor(50ms)) << "the job waits for the event's answer";
    // An event is answered with the same tag as a callback, with a length of 0.
    client.send("<CALLBACK>5:0" + NUL);
    EXPECT_EQ(client.readMessage(), group("done"));
    EXPECT_EQ(client.readMessage(), OK);

    run(client, "x", {"ev 0 OnIdle x", "group on"});
    EXPECT_TRUE(client.readMessage().startsWith("<ONMSGCALLBACK>0:"));
    EXPECT_EQ(client.readMessage(), group("on"));
    EXPECT_EQ(client.readMessage(), OK);
}

TEST_F(ProtocolTest, PushesReachAnIdleClient)
{
    start();
    RawClient client(port);
    const int job = logIn(client);

    auto answer = server->pushCallback(job, 3, "hello");
    EXPECT_EQ(client.readMessage(), "<CALLBACK>3:5" + NUL + "hello");
    // The client may send requests while it handles the push.
    run(client, "r", {"group nested"});
    EXPECT_EQ(client.readMessage(), group("nested"));
    EXPECT_EQ(client.readMessage(), OK);
    // The nested request is complete, yet the push is not: only the answer with id 3 may fulfil
    // the future.
    EXPECT_EQ(answer.wait_for(30ms), std::future_status::timeout);
    client.send(callbackAnswer(3, "ok"));
    ASSERT_EQ(answer.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(answer.get(), "ok");

    const QByteArray list = stringList({"OnTimer", "1"});
    auto unanswered = server->pushEvent(job, 0, list);
    EXPECT_EQ(client.readMessage(), "<ONMSGCALLBACK>0:" + QByteArray::number(list.size()) + NUL + list);
    // With id 0 the client sends no answer, so the future becomes ready, with an empty value,
    // without one.
    ASSERT_EQ(unanswered.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(unanswered.get(), "");

    auto event = server->pushEvent(job, 4, list);
    EXPECT_EQ(client.readMessage(), "<ONMSGCALLBACK>4:" + QByteArray::number(list.size()) + NUL + list);
    client.send("<CALLBACK>4:0" + NUL);
    ASSERT_EQ(event.wait_for(2s), std::future_status::ready);

    // A push made while a request runs waits for the request's end.
    run(client, "x", {"block"});
    // Waits until the transcript shows that the job has read the "x" request. Without this the
    // push could reach the job first and go out while it is still idle.
    EXPECT_TRUE(server->transcript().waitFor(
        [&](const auto &entries) { return !entries.empty() && entries.back().bytes.startsWith("x:"); }, 2s));
    auto later = server->pushCallback(job, 0, "later");
    EXPECT_TRUE(client.quietFor(50ms));
    openGate();
    EXPECT_EQ(client.readMessage(), OK);
    EXPECT_EQ(client.readMessage(), "<CALLBACK>0:5" + NUL + "later");

    // Both failures come through the future and not from the push call itself: a job number that
    // does not exist, and a body too long for one message.
    EXPECT_THROW(server->pushCallback(job + 100, 1, "x").get(), std::runtime_error);
    EXPECT_THROW(server->pushCallback(job, 0, QByteArray(40000, 'b')).get(), std::runtime_error);

    // The client quits without answering. The future must then fail, or whoever waits for it would
    // wait for good.
    auto orphan = server->pushCallback(job, 6, "bye");
    EXPECT_EQ(client.readMessage(), "<CALLBACK>6:3" + NUL + "bye");
    client.send("qt");
    EXPECT_THROW(orphan.get(), std::runtime_error);
}

// Pushes from several threads at once while the job waits for its next request, with and
// without a time limit on that wait: each reaches the client once, an awaited one is answered
// before the next awaited one goes out, and every answer reaches its own push.
TEST_F(ProtocolTest, PushesFromManyThreadsReachAWaitingJobOneAtATime)
{
    for (const auto limit : {0ms, 20000ms}) {
        SCOPED_TRACE(limit.count());
        ProtocolServerOptions options;
        options.idleTimeout = limit;
        start(options);
        RawClient client(port);
        int job = 0;
        ASSERT_TRUE(loggedInAndWaiting(client, job, "first"));

        constexpr int kThreads = 4;
        constexpr int kEach = 25;
        // Each thread appends to its own vector, so no lock is needed; the test reads them only
        // after joining the threads.
        std::vector<std::future<QByteArray>> answers[kThreads];
        std::vector<std::thread> pushers;
        for (int t = 0; t < kThreads; ++t) {
            pushers.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    // The body names the push and the id is made from the same two numbers: thread
                    // 2 with i = 3 sends "2.3" under id 204. Ids start at 1 because 0 would mean
                    // that no answer is awaited, and 25 pushes to each hundred keep the threads'
                    // ids apart.
                    const QByteArray body = QByteArray::number(t) + "." + QByteArray::number(i);
                    // Every fifth one an event that awaits no answer.
                    answers[t].push_back(i % 5 == 4 ? server->pushEvent(job, 0, body)
                                                    : server->pushCallback(job, t * 100 + i + 1, body));
                }
            });
        }
        std::set<QByteArray> seen;
        // There are 100 messages, 20 of them events that get no answer. Their order is left open;
        // the set only checks that none comes twice.
        for (int n = 0; n < kThreads * kEach; ++n) {
            const QByteArray message = client.readMessage();
            ASSERT_FALSE(message.isEmpty()) << "after " << n << " pushes";
            const qsizetype nul = message.indexOf('\0');
            const QByteArray body = message.mid(nul + 1);
            EXPECT_TRUE(seen.insert(body).second) << "twice: " << body.constData();
            if (message.startsWith("<CALLBACK>")) {
                // "<CALLBACK>" is 10 characters long, so the id lies between there and the colon:
                // "<CALLBACK>204:3" gives 204.
                const int id = message.mid(10, message.indexOf(':') - 10).toInt();
                client.send(callbackAnswer(id, "a:" + body));
            } else {
                EXPECT_TRUE(message.startsWith("<ONMSGCALLBACK>0:")) << message.constData();
            }
        }
        for (std::thread &pusher : pushers)
            pusher.join();
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kEach; ++i) {
                ASSERT_EQ(answers[t][i].wait_for(5s), std::future_status::ready);
                const QByteArray body = QByteArray::number(t) + "." + QByteArray::number(i);
                EXPECT_EQ(answers[t][i].get(), i % 5 == 4 ? QByteArray() : "a:" + body);
            }
        }
        EXPECT_TRUE(client.quietFor(50ms)) << "nothing was sent twice";

        // On the wire an awaited push is always answered before the next awaited one leaves.
        QByteArray awaited;
        // Holds the header of the unanswered callback up to and including the colon, so that id 20
        // cannot pass for 204. Events have another tag and are skipped, so they may go out while a
        // callback is open.
        for (const ts::TranscriptEntry &e : server->transcript().entries()) {
            if (e.direction == ts::TranscriptEntry::Direction::ToClient && e.bytes.startsWith("<CALLBACK>")) {
                EXPECT_TRUE(awaited.isEmpty()) << e.bytes.constData() << " while " << awaited.constData()
                                               << " is unanswered";
                awaited = e.bytes.left(e.bytes.indexOf(':') + 1);
            } else if (e.direction == ts::TranscriptEntry::Direction::FromClient && e.bytes.startsWith("<CALLBACK>")) {
                EXPECT_EQ(e.bytes.left(e.bytes.indexOf(':') + 1), awaited);
                awaited.clear();
            }
        }
        stillServesThenQuits(client, job);
    }
}

// A push made just as the client sends a request: whichever the job sees first, the request is
// answered and so is the push.
TEST_F(ProtocolTest, PushesRacingARequestLoseNeither)
{
    start();
    RawClient client(port);
    const int job = logIn(client);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from an idle job, so the push and the request really compete, and the
        // id 7 of the round before is free again.
        ASSERT_TRUE(server->waitForIdle(job, 2000ms));
        const QByteArray n = QByteArray::number(round);
        std::future<QByteArray> answer;
        std::thread pusher([&] { answer = server->pushCallback(job, 7, "p" + n); });
        run(client, "r", {"group r" + n});
        // The future is assigned in the pushing thread, so it may only be touched after the join.
        pusher.join();
        bool gotGroup = false;
        bool gotOk = false;
        bool gotPush = false;
        // The push may arrive before, between or after the request's messages. Only the group has
        // a fixed place, ahead of its "<OK>".
        while (!(gotOk && gotPush)) {
            const QByteArray message = client.readMessage();
            ASSERT_FALSE(message.isEmpty());
            if (message == "<CALLBACK>7:" + QByteArray::number(1 + n.size()) + NUL + "p" + n) {
                EXPECT_FALSE(gotPush);
                gotPush = true;
                // Sent as soon as the push is seen, as the job may be waiting for it before it
                // goes on.
                client.send(callbackAnswer(7, "ok" + n));
            } else if (message == group("r" + n)) {
                gotGroup = true;
            } else {
                ASSERT_EQ(message, OK);
                EXPECT_TRUE(gotGroup);
                gotOk = true;
            }
        }
        ASSERT_EQ(answer.wait_for(2s), std::future_status::ready);
        EXPECT_EQ(answer.get(), "ok" + n);
    }
}

// A client that stops reading lets its socket fill up. Whoever pushes to it (another client's
// job, say) must not wait for it: every push returns at once. Once the client reads again it
// gets every push whole and in the order pushed, each once, and answers the awaited ones, also
// one that met the full socket.
TEST_F(ProtocolTest, PushesToAClientThatStopsReadingNeverHoldUpThePusher)
{
    constexpr qsizetype kBody = 30000; // a push far larger than the buffers
    struct Case {
        const char *name;
        std::vector<int> callbacks; // positions of awaited pushes; the others are events
        int pushes;
        std::chrono::milliseconds idleLimit; // the job's wait for its next request: with a limit, or none
    };
    const Case cases[] = {
        {"an awaited push first, into the empty socket", {0}, 40, 0ms},
        {"events fill the socket, then an awaited push", {30}, 40, 0ms},
        {"awaited pushes among the events", {5, 17, 18, 39}, 40, 0ms},
        {"awaited pushes among the events, waiting with a limit", {5, 17, 18, 39}, 40, 20000ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolServerOptions options;
        options.keepTranscript = false;
        // Forty pushes come to about 1.2 million bytes against a send buffer asked for at 8192, so
        // the socket is full long before the last one.
        options.sendBuffer = 8192;
        options.idleTimeout = c.idleLimit;
        start(options);
        RawClient client(port, 4096);
        const int job = logIn(client);
        ASSERT_TRUE(server->waitForIdle(job, 2000ms));

        const auto awaited = [&](int i) {
            return std::find(c.callbacks.begin(), c.callbacks.end(), i) != c.callbacks.end();
        };
        // Every body is exactly kBody bytes and tells its position: number 17 is "17:" followed by
        // 29997 times the letter r. A push that is cut, mixed with another or out of order cannot
        // match.
        const auto bodyOf = [](int i) {
            QByteArray body = QByteArray::number(i) + ':';
            return body + QByteArray(kBody - body.size(), char('a' + i % 26));
        };
        std::vector<std::future<QByteArray>> answers;
        auto pushing = std::async(std::launch::async, [&] {
            for (int i = 0; i < c.pushes; ++i)
                answers.push_back(awaited(i) ? server->pushCallback(job, i + 1, bodyOf(i))
                                             : server->pushEvent(job, 0, bodyOf(i)));
        });
        // Not a measure of speed: a pusher that waits for the client waits until it reads.
        const bool returned = pushing.wait_for(5s) == std::future_status::ready;
        // An EXPECT, so that the test goes on to read and frees a pusher that is stuck. Returning
        // here would hang: the future from std::async waits for its thread when destroyed, while
        // the client is still open and not reading.
        EXPECT_TRUE(returned) << "a push waited for the client to read";

        for (int i = 0; i < c.pushes; ++i) {
            const QByteArray message = client.readMessage(10s);
            const QByteArray header = awaited(i) ? "<CALLBACK>" + QByteArray::number(i + 1) : "<ONMSGCALLBACK>0";
            ASSERT_EQ(message, header + ':' + QByteArray::number(kBody) + NUL + bodyOf(i)) << "push " << i;
            // Answered at once and not after the loop, because the next awaited push does not
            // leave before this one has its answer. The id is the position plus 1, as 0 would mean
            // no answer.
            if (awaited(i))
                client.send(callbackAnswer(i + 1, "got " + QByteArray::number(i)));
        }
        // The pushing thread fills answers without a lock, so the vector may be read only once
        // that thread is done.
        pushing.wait();
        ASSERT_EQ(answers.size(), size_t(c.pushes));
        for (int i = 0; i < c.pushes; ++i) {
            ASSERT_EQ(answers[i].wait_for(5s), std::future_status::ready) << "push " << i;
            EXPECT_EQ(answers[i].get(), awaited(i) ? "got " + QByteArray::number(i) : QByteArray()) << "push " << i;
        }
        EXPECT_TRUE(client.quietFor(50ms)) << "nothing was sent twice";
        stillServesThenQuits(client, job);
    }
}

// A push to a waiting job whose writes the faults hold up (a delay, pieces with gaps between
// them): the pushing thread, which writes under the job's lock, does not sleep there. The push
// is left to the job, which still sends it whole and held up as the faults say.
TEST_F(ProtocolTest, PushesThatFaultsHoldUpDoNotHoldUpThePusher)
{
    // The pusher must be back within half of this, while the message must take at least all of it,
    // so the two bounds lie 300 ms apart.
    static constexpr auto kHeld = 600ms;
    struct Case {
        const char *name;
        std::function<void(ProtocolServer &, int)> fault;
        std::function<void(ProtocolServer &, int)> clear;
    };
    // The message is 21 bytes: 14 of header with its NUL and 7 of body. Chunks of 8 make it 8, 8
    // and 5, with two gaps of kHeld / 2, which again adds up to kHeld. The split write needs
    // nothing cleared, as it is used up by one write.
    const Case cases[] = {
        {"a delay before every message",
         [](ProtocolServer &s, int job) { s.setWriteDelay(job, kHeld); },
         [](ProtocolServer &s, int job) { s.setWriteDelay(job, 0ms); }},
        {"the next write cut in two with a gap",
         [](ProtocolServer &s, int job) { s.splitNextWrite(job, {6}, kHeld); },
         [](ProtocolServer &, int) {}},
        {"every write cut into chunks with gaps",
         [](ProtocolServer &s, int job) { s.setWriteChunkSize(job, 8, kHeld / 2); },
         [](ProtocolServer &s, int job) { s.setWriteChunkSize(job, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        RawClient client(port);
        const int job = logIn(client);
        // Pushed while the job waits in its receive: the pushing thread writes it, or leaves it
        // to the job when the faults would hold it up.
        ASSERT_TRUE(server->waitForParked(job, 2000ms));
        // Set only once the job waits in its receive, because that is the state in which the
        // pushing thread would do the writing itself.
        c.fault(*server, job);

        const auto pushedAt = std::chrono::steady_clock::now();
        auto answer = server->pushCallback(job, 9, "held up");
        EXPECT_LT(std::chrono::steady_clock::now() - pushedAt, kHeld / 2) << "the pusher slept";

        EXPECT_EQ(client.readMessage(5s), "<CALLBACK>9:7" + NUL + "held up");
        EXPECT_GE(std::chrono::steady_clock::now() - pushedAt, kHeld) << "the faults were skipped";
        // Lifted before the answer, so that the round trip that ends the pass is not held up as
        // well.
        c.clear(*server, job);
        client.send(callbackAnswer(9, "seen"));
        ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(answer.get(), "seen");
        stillServesThenQuits(client, job);
    }
}

// A job that waits for its client stops polling the socket after a moment and then costs no
// processor time: waiting for the next request, and waiting for a callback's answer, even right
// after a burst of quick requests (which keeps the poll at its longest).
TEST_F(ProtocolTest, WaitingJobsCostNoProcessorTime)
{
    start();
    RawClient client(port);
    logIn(client);
    // Measures the whole process, in which server and test both run, so the client's own waiting
    // has to be cheap too.
    const auto processCpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    // A job that polled throughout the 300 ms would use about as much processor time. The limit of
    // 30 ms leaves room for the short poll before the job goes to sleep.
    const auto costOfQuiet = [&] {
        const auto before = processCpu();
        EXPECT_TRUE(client.quietFor(300ms));
        return processCpu() - before;
    };
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(groupRoundTrip(client, "quick"));
    }
    const auto idle = costOfQuiet();
    EXPECT_LT(idle, 30ms) << "waiting for the next request: " << idle.count() << " ns";

    // The second measurement has the job waiting inside a request, for the answer to its callback,
    // and not for the next request.
    run(client, "x", {"cb 5 ask"});
    EXPECT_EQ(client.readMessage(), "<CALLBACK>5:3" + NUL + "ask");
    const auto answering = costOfQuiet();
    EXPECT_LT(answering, 30ms) << "waiting for the answer: " << answering.count() << " ns";
    client.send(callbackAnswer(5, "yes"));
    EXPECT_EQ(client.readMessage(), group("answer:yes"));
    EXPECT_EQ(client.readMessage(), OK);
}

TEST_F(ProtocolTest, MessagesStayWithin32768Bytes)
{
    start();
    RawClient client(port);
    logIn(client);
    // "<GO ON>:32754" NUL is 14 bytes: 32754 body bytes fill a message exactly.
    struct Case {
        QByteArray step;
        qsizetype size; // of the group that arrives; 0: an error reply instead
    };
    for (const Case &c : {Case{"bytes 32754", 32768}, Case{"bytes 32755", 0}, Case{"bytes 100000", 0}}) {
        SCOPED_TRACE(c.step.constData());
        run(client, "r", {c.step});
        const QByteArray reply = client.readMessage();
        if (c.size) {
            EXPECT_EQ(reply.size(), c.size);
            EXPECT_TRUE(reply.startsWith("<GO ON>:32754"));
            EXPECT_EQ(client.readMessage(), OK);
        } else {
            EXPECT_TRUE(reply.startsWith("<MAXSTRING>")) << reply.left(40).constData();
            EXPECT_LE(reply.size(), 32768);
        }
    }
    // The header with its NUL takes 18 bytes here, so the message would have 32778, 10 too many.
    // The request ends with the error, and nothing of the callback reaches the client.
    run(client, "x", {"cb 1 " + QByteArray(32760, 'c')});
    EXPECT_TRUE(client.readMessage().startsWith("<MAXSTRING>"));
    run(client, "x", {"err <X>" + QByteArray(40000, 'e')});
    const QByteArray longError = client.readMessage();
    // The size includes the closing NUL, so 32767 bytes of the text are left.
    EXPECT_EQ(longError.size(), 32768) << "an error text is cut to one message";
}

TEST_F(ProtocolTest, FaultsShowUpAtTheClient)
{
    start();
    // Set before the connection exists: the handshake reply itself arrives in two pieces.
    const int job = server->nextJobNumber();
    // The fault is stored under a number that no connection has yet. The offset 2 cuts the reply
    // after "<O", and the gap makes the two pieces arrive in separate reads.
    server->splitNextWrite(job, {2}, 80ms);
    RawClient client(port);
    client.send("QR:cr:USER" + NUL);
    const QByteArray ok = "<OK>:" + QByteArray::number(job) + NUL;
    auto chunks = client.readChunks(ok.size());
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], "<O");
    EXPECT_EQ(chunks[0] + chunks[1], ok);

    struct SplitCase {
        std::vector<qsizetype> offsets;
        std::vector<qsizetype> pieces;
    };
    // Offsets are positions in the message, pieces are lengths. The group has 18 bytes, so cuts at
    // 3 and 9 give 3, 6 and 9, and a cut at 11 gives 11 and 7.
    for (const SplitCase &c : {SplitCase{{3, 9}, {3, 6, 9}}, SplitCase{{11}, {11, 7}}}) {
        server->splitNextWrite(job, c.offsets, 80ms);
        run(client, "r", {"group abcdefgh"});
        chunks = client.readChunks(18);
        QByteArray joined;
        std::vector<qsizetype> sizes;
        for (const auto &chunk : chunks) {
            joined += chunk;
            sizes.push_back(chunk.size());
        }
        EXPECT_EQ(joined, group("abcdefgh"));
        EXPECT_EQ(sizes, c.pieces);
        EXPECT_EQ(client.readMessage(), OK);
    }

    server->setWriteChunkSize(job, 4, 15ms);
    run(client, "r", {"group 0123456789"});
    chunks = client.readChunks(group("0123456789").size() + OK.size());
    // The 26 bytes leave in seven pieces or more, but the client may receive several in one read,
    // so only three are asked for.
    EXPECT_GE(chunks.size(), 3u);
    QByteArray joined;
    for (const auto &chunk : chunks)
        joined += chunk;
    EXPECT_EQ(joined, group("0123456789") + OK);
    server->setWriteChunkSize(job, 0);

    server->mergeNextMessages(job, 3);
    run(client, "fl", {"group m", "group n"});
    // The count of 3 covers both groups and the "<OK>". A single read has to bring them all.
    EXPECT_EQ(client.readSome(), group("m") + group("n") + OK) << "three messages, one write";

    server->setWriteDelay(job, 80ms);
    const auto sentAt = std::chrono::steady_clock::now();
    run(client, "x", {});
    EXPECT_EQ(client.readMessage(), OK);
    EXPECT_GE(std::chrono::steady_clock::now() - sentAt, 80ms);
    server->setWriteDelay(job, 0ms);

    server->answerNextRequestWith(job, "<ZBRKF>");
    run(client, "r", {"group skipped"});
    EXPECT_EQ(client.readMessage(), "<ZBRKF>" + NUL);
    groupRoundTrip(client, "runs");
    // Set for a later request, the fault lets the ones before it run.
    server->answerNextRequestWith(job, "<ZBRKF>", 2);
    groupRoundTrip(client, "first");
    groupRoundTrip(client, "second");
    run(client, "r", {"group third"});
    EXPECT_EQ(client.readMessage(), "<ZBRKF>" + NUL);

    server->setSilent(job, true);
    run(client, "r", {"group unheard"});
    // The quiet spell also gives the job time to read the request while it is still silent. If the
    // fault were lifted too soon, the request could run after all.
    EXPECT_TRUE(client.quietFor(150ms));
    server->setSilent(job, false);
    run(client, "r", {"group heard"});
    // The first reply now belongs to the new request: what was read in silence is not made up for
    // later.
    EXPECT_EQ(client.readMessage(), group("heard"));
    EXPECT_EQ(client.readMessage(), OK);
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        // The seven are the two split cases, the chunked group, and "runs", "first", "second" and
        // "heard". The requests of kind "fl" and "x" are not counted here.
        EXPECT_EQ(std::count(record->kinds.begin(), record->kinds.end(), QByteArray("r")), 7)
            << "neither the forced nor the silent request ran";
    }

    // With a skip of 1 the first request runs as usual. The second is read but gets no reply, and
    // the connection closes.
    server->dropAfterNextRequest(job, 1);
    groupRoundTrip(client, "before the drop");
    run(client, "r", {"group never"});
    EXPECT_TRUE(client.closedByServer());
    EXPECT_TRUE(server->waitForJobEnd(job, 2s));
    EXPECT_EQ(record->ended.load(), 1);

    // Dropped while the job waits for a callback answer: the handler is unwound.
    RawClient other(port);
    const int job2 = logIn(other);
    run(other, "x", {"cb 2 wait"});
    EXPECT_TRUE(other.readMessage().startsWith("<CALLBACK>2:"));
    server->dropNow(job2);
    EXPECT_TRUE(other.closedByServer());
    EXPECT_TRUE(server->waitForJobEnd(job2, 2s));
    // Only this job was inside a request when its connection went. The first one was dropped
    // without its handler running, so it counts as ended but not as aborted.
    EXPECT_EQ(record->aborted.load(), 1);
    EXPECT_EQ(record->ended.load(), 2);
}

TEST_F(ProtocolTest, MalformedInputEndsTheConnectionCleanly)
{
    ProtocolServerOptions options;
    // Makes the announced 60000 too long by itself; its body never has to arrive. The 2000 letters
    // further down fail because no header end comes.
    options.maxClientBody = 50000;
    start(options);
    const std::vector<QByteArray> junk = {
        "x:abc" + NUL,
        "x:60000" + NUL,
        "r" + NUL,
        NUL,
        "<CALLBACK>7" + NUL,
        QByteArray(2000, 'z'),
        QByteArray("\xff\xfe\x00\x01", 4),
    };
    for (const QByteArray &bytes : junk) {
        SCOPED_TRACE(bytes.left(20).toHex().constData());
        RawClient client(port);
        const int job = logIn(client);
        client.send(bytes);
        EXPECT_TRUE(client.closedByServer());
        EXPECT_TRUE(server->waitForJobEnd(job, 2s));
        const auto notes = server->transcript().notes(job);
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const QByteArray &n) { return n.startsWith("malformed"); }));

        // The same bytes as a first message, in place of a connect. Being closed at once or
        // getting a refusal are both accepted, but not an "<OK>".
        RawClient handshake(port);
        handshake.send(bytes);
        EXPECT_TRUE(handshake.closedByServer() || !handshake.readMessage().startsWith("<OK>"));
    }
    // A new client is served as usual, so the broken connections have not harmed the server.
    RawClient healthy(port);
    logIn(healthy);
    run(healthy, "r", {"group still here"});
    EXPECT_EQ(healthy.readMessage(), group("still here"));
}

TEST_F(ProtocolTest, QuitEndsTheJobWithoutReply)
{
    start();
    RawClient client(port);
    const int job = logIn(client);
    client.send("qt");
    EXPECT_TRUE(client.closedByServer()) << "no reply bytes";
    EXPECT_TRUE(server->waitForJobEnd(job, 2s));
    EXPECT_EQ(record->ended.load(), 1);

    // "qt" while the job waits for a callback answer unwinds the handler.
    RawClient waiting(port);
    const int job2 = logIn(waiting);
    run(waiting, "x", {"cb 4 q"});
    EXPECT_TRUE(waiting.readMessage().startsWith("<CALLBACK>4:"));
    waiting.send("qt");
    EXPECT_TRUE(server->waitForJobEnd(job2, 2s));
    // The first job quit between requests, so this one abort belongs to the second job, whose
    // handler was waiting for its callback. Both count as ended.
    EXPECT_EQ(record->aborted.load(), 1);
    EXPECT_EQ(record->ended.load(), 2);
}

TEST_F(ProtocolTest, StopReturnsPromptlyWithClientsConnected)
{
    // Brings five connections into different states before the stop: idle, waiting for an answer,
    // connected but silent, left without a handshake reply, and blocked in a write.
    start();
    RawClient idle(port);
    logIn(idle);
    RawClient waiting(port);
    logIn(waiting);
    run(waiting, "x", {"cb 1 never answered"});
    EXPECT_TRUE(waiting.readMessage().startsWith("<CALLBACK>1:"));
    RawClient handshaking(port); // connected, says nothing
    server->setHandshake(Handshake::silent());
    RawClient unanswered(port);
    unanswered.send("QR:cr:USER" + NUL);
    // The note shows that the server has dealt with this connect under the silent handshake. Only
    // then is the handshake set back to accept for the next client.
    ASSERT_TRUE(server->transcript().waitFor([](const auto &entries) {
        return std::any_of(entries.begin(), entries.end(), [](const auto &e) { return e.bytes == "handshake not answered"; });
    }, 2s));
    // A client that never reads while the job writes a lot.
    RawClient deaf(port);
    server->setHandshake(Handshake::accept());
    logIn(deaf);
    // More than the socket buffers of both ends hold, so the job ends up blocked in a write.
    for (int i = 0; i < 300; ++i)
        run(deaf, "r", {"bytes 30000", "bytes 30000", "bytes 30000"});
    // Waits for proof that the job is writing: more than twenty large entries. All 300 requests
    // together would give 900 groups, about 27 million bytes, which the client does not read.
    ASSERT_TRUE(server->transcript().waitFor([](const auto &entries) {
        return std::count_if(entries.begin(), entries.end(), [](const auto &e) { return e.bytes.size() > 30000; }) > 20;
    }, 3s));

    const auto before = std::chrono::steady_clock::now();
    server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    // The client that does not read is not in this list, as its unread replies still lie ahead of
    // the close.
    for (RawClient *c : {&idle, &waiting, &handshaking, &unanswered})
        EXPECT_TRUE(c->closedByServer());
    // The writing job may be caught inside its handler or while sending "<OK>" after it.
    EXPECT_GE(record->aborted.load(), 1) << "the waiting handler was unwound";
    // The idle, the waiting and the writing client had a handler each. The other two got no
    // further than the handshake, so there was nothing to end for them.
    EXPECT_EQ(record->ended.load(), 3);
}

TEST_F(ProtocolTest, TranscriptHoldsEveryMessageInOrder)
{
    start();
    RawClient client(port);
    const int job = logIn(client);
    const QByteArray address = stringList({"127.0.0.1"});
    client.send(requestMessage("si", address));
    EXPECT_EQ(client.readMessage(), OK);
    run(client, "x", {"cb 2 ask", "group end"});
    EXPECT_EQ(client.readMessage(), "<CALLBACK>2:3" + NUL + "ask");
    client.send(callbackAnswer(2, "yes"));
    EXPECT_EQ(client.readMessage(), group("answer:yes"));
    EXPECT_EQ(client.readMessage(), group("end"));
    EXPECT_EQ(client.readMessage(), OK);
    client.send("qt");
    // The transcript is read only after the job has ended, so that the closing "qt" is sure to be
    // in it.
    ASSERT_TRUE(server->waitForJobEnd(job, 2s));

    using D = ts::TranscriptEntry::Direction;
    const QByteArray jobText = QByteArray::number(job);
    std::vector<std::pair<D, QByteArray>> expected = {
        {D::FromClient, "QR:cr:USER" + NUL},
        {D::ToClient, "<OK>:" + jobText + NUL},
        {D::FromClient, "lg:" + jobText + NUL},
        {D::ToClient, {}}, // the session
        {D::FromClient, requestMessage("si", address)},
        {D::ToClient, OK},
        {D::FromClient, requestMessage("x", stringList({"cb 2 ask", "group end"}))},
        {D::ToClient, "<CALLBACK>2:3" + NUL + "ask"},
        {D::FromClient, callbackAnswer(2, "yes")},
        {D::ToClient, group("answer:yes")},
        {D::ToClient, group("end")},
        {D::ToClient, OK},
        {D::FromClient, "qt"},
    };
    std::vector<ts::TranscriptEntry> got;
    for (const auto &e : server->transcript().entries()) {
        // Leaves out other connections and the server's notes, which are not messages on the wire.
        if (e.job == job && e.direction != D::Note)
            got.push_back(e);
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(int(got[i].direction), int(expected[i].first));
        // An empty expectation stands for the session reply, whose text is not known in advance;
        // its start is checked at the end instead.
        if (!expected[i].second.isEmpty()) {
            EXPECT_EQ(got[i].bytes, expected[i].second);
        }
        if (i > 0) {
            // Equal times are allowed, since two messages may fall into the same tick of the
            // clock.
            EXPECT_GE(got[i].time, got[i - 1].time);
        }
    }
    EXPECT_TRUE(got[3].bytes.startsWith("<OK>:"));
}

TEST_F(ProtocolTest, NestingBeyondTheLimitIsAnErrorReply)
{
    ProtocolServerOptions options;
    // The first two requests fill both levels, each waiting in its callback, and the third would
    // be level 3. Only that one is refused, and the two outer requests still get their answers and
    // finish.
    options.maxNesting = 2;
    start(options);
    RawClient client(port);
    logIn(client);
    run(client, "x", {"cb 1 a"});
    EXPECT_EQ(client.readMessage(), "<CALLBACK>1:1" + NUL + "a");
    run(client, "x", {"cb 2 b"});
    EXPECT_EQ(client.readMessage(), "<CALLBACK>2:1" + NUL + "b");
    run(client, "r", {"group too deep"});
    EXPECT_TRUE(client.readMessage().startsWith("<FRAMESTACK>"));
    client.send(callbackAnswer(2, "B"));
    EXPECT_EQ(client.readMessage(), group("answer:B"));
    EXPECT_EQ(client.readMessage(), OK);
    client.send(callbackAnswer(1, "A"));
    EXPECT_EQ(client.readMessage(), group("answer:A"));
    EXPECT_EQ(client.readMessage(), OK);
    // Had the refused request reached the handler, the depth recorded would be 3.
    EXPECT_EQ(record->maxDepth.load(), 2);
}

// Recording may be switched on while a job waits for its next request (the benchmarks count a
// build's round trips that way): the request that ends the wait is in the transcript, and so is
// everything after it until recording stops.
TEST_F(ProtocolTest, RecordingStartedWhileAJobWaitsKeepsTheNextRequest)
{
    ProtocolServerOptions options;
    options.keepTranscript = false;
    start(options);
    RawClient client(port);
    int job = 0;
    ASSERT_TRUE(loggedInAndWaiting(client, job, "before"));
    // Empty although the job has already handled a connect, a login and a request, so whatever is
    // found later was recorded after the switch.
    EXPECT_TRUE(server->transcript().received(job).empty());

    server->transcript().setRecording(true);
    const QByteArray request = requestMessage("x", stringList({"cb 2 ask", "group end"}));
    client.send(request);
    EXPECT_EQ(client.readMessage(), "<CALLBACK>2:3" + NUL + "ask");
    client.send(callbackAnswer(2, "yes"));
    EXPECT_EQ(client.readMessage(), group("answer:yes"));
    EXPECT_EQ(client.readMessage(), group("end"));
    EXPECT_EQ(client.readMessage(), OK);
    server->transcript().setRecording(false);

    const std::vector<QByteArray> received = server->transcript().received(job);
    // received() lists only what came from the client: the request and the callback's answer. Both
    // stay readable after recording has been switched off.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], request);
    EXPECT_EQ(received[1], callbackAnswer(2, "yes"));
    stillServesThenQuits(client, job);
}

// An event the socket takes only in part is not reported delivered while the rest waits: when the
// client goes away before reading it, the push fails.
TEST_F(ProtocolTest, AnEventLeftHalfSentFailsWhenTheClientGoesAway)
{
    ProtocolServerOptions options;
    options.keepTranscript = false;
    options.sendBuffer = 8192;
    start(options);
    RawClient client(port, 4096);
    const int job = logIn(client);
    ASSERT_TRUE(server->waitForIdle(job, 2000ms));
    // With id 0 the future would become ready without an answer from the client. Here 30000 bytes
    // meet a small send buffer and a client that does not read, so part of the message is still
    // waiting when the connection closes.
    std::future<QByteArray> event = server->pushEvent(job, 0, QByteArray(30000, 'e'));
    client.close();
    ASSERT_EQ(event.wait_for(10s), std::future_status::ready);
    EXPECT_THROW(event.get(), std::runtime_error);
}
