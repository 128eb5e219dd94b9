// Requests, replies, groups, callbacks, events, terminal output and pushed messages.

#include "fixture.h"

#include <chrono>
#include <future>

using namespace conntest;
using namespace std::chrono_literals;

TEST_F(ConnectionTest, EachRequestKindSendsItsMessageAndReturnsTheResult)
{
    start();
    const int job = open();
    ASSERT_TRUE(connection->Active());
    EXPECT_FALSE(connection->Session().isEmpty());
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        EXPECT_EQ(record->clientAddress, toServer(TIpSocket::LocalHostAddr())) << "sent once after the login";
    }

    struct Case {
        const char *what;
        std::function<QByteArray(TMConnect &)> run;
        QByteArray expectedMessage;
        QByteArray expectedResult;
    };
    const std::vector<Case> cases = {
        {"Eval computes", [](TMConnect &c) { return c.Eval("sum 40 2"); }, requestBytes("r", {"sum 40 2"}), "42"},
        {"SetLocal", [](TMConnect &c) { return c.SetLocal("a", "v1"); }, requestBytes("w", {"a", "v1"}), ""},
        {"the local is seen by the next request", [](TMConnect &c) { return c.Eval("get a"); },
         requestBytes("r", {"get a"}), "v1"},
        {"KillLocal", [](TMConnect &c) { return c.KillLocal("a"); }, requestBytes("k", {"a"}), ""},
        {"killed", [](TMConnect &c) { return c.Eval("get a"); }, requestBytes("r", {"get a"}), ""},
        {"Execute answered by <OK> alone", [](TMConnect &c) { return c.Execute("sleep 1"); },
         requestBytes("x", {"sleep 1"}), ""},
        {"EvalGroups: the last group is the result", [](TMConnect &c) { return c.EvalGroups("group a;group b"); },
         requestBytes("fl", {"group a;group b"}), "b"},
        {"argument bytes survive, NUL included", [](TMConnect &c) { return c.SetLocal("b", QByteArray("x\0y\"", 4)); },
         requestBytes("w", {"b", QByteArray("x\0y\"", 4)}), ""},
        {"and come back unchanged", [](TMConnect &c) { return c.Eval("get b"); }, requestBytes("r", {"get b"}),
         QByteArray("x\0y\"", 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = fromClient(job).size();
        EXPECT_EQ(c.run(*connection), c.expectedResult);
        const auto received = fromClient(job);
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back(), c.expectedMessage);
        EXPECT_FALSE(connection->IsBusy());
    }
}

TEST_F(ConnectionTest, RepliesSplitAcrossReadsOrMergedInOneAreServed)
{
    start();
    const int job = open();
    // "<GO ON>:3" NUL "abc" is 13 bytes: cut the header in two and the body in three.
    struct Case {
        const char *what;
        std::function<void()> fault;
        const char *request;
        QByteArray expected;
    };
    const std::vector<Case> cases = {
        {"header in two reads, body in three", [&] { server->splitNextWrite(job, {4, 11, 12}, 30ms); }, "group abc",
         "abc"},
        {"every byte in its own read", [&] { server->setWriteChunkSize(job, 1, 1ms); }, "group abc;group defg", "defg"},
        {"group and <OK> in one read", [&] { server->mergeNextMessages(job, 2); }, "group xyz", "xyz"},
        {"three groups and <OK> in one read", [&] { server->mergeNextMessages(job, 4); }, "group 1;group 2;group 3",
         "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.fault();
        EXPECT_EQ(connection->Eval(c.request), c.expected);
        server->setWriteChunkSize(job, 0);
        EXPECT_EQ(connection->bufferedBytes(), 0);
    }
}

TEST_F(ConnectionTest, GroupsReachOnGroupReadAllButTheLast)
{
    start();
    open();
    std::vector<QByteArray> seen;
    bool stopAtSecond = false;
    connection->OnGroupRead = [&](TMConnect *, const QByteArray &value, bool &cont) {
        seen.push_back(value);
        if (stopAtSecond && seen.size() == 2)
            cont = false;
    };

    EXPECT_EQ(connection->EvalGroups("group one;group two;group three"), "three");
    EXPECT_EQ(seen, (std::vector<QByteArray>{"one", "two"}));

    seen.clear();
    EXPECT_EQ(connection->Eval("bytes 3"), "xxx");
    EXPECT_TRUE(seen.empty());

    // A handler that stops the reading gets the reply as received; the replies still due are
    // read, so the next request gets its own answer.
    seen.clear();
    stopAtSecond = true;
    EXPECT_EQ(connection->EvalGroups("group g1;group g2;group g3;group g4"), "<GO ON>:2" + NUL + "g3");
    EXPECT_EQ(seen, (std::vector<QByteArray>{"g1", "g2"}));
    stopAtSecond = false;
    EXPECT_EQ(connection->Eval("sum 1 1"), "2");
}

TEST_F(ConnectionTest, CallbacksAreAnsweredOnlyWhenAwaited)
{
    start();
    const int job = open();
    std::vector<QByteArray> commands;
    connection->OnCallback = [&](TMConnect *, const QByteArray &command, QByteArray &result) {
        commands.push_back(command);
        result = "re:" + command;
    };

    struct Case {
        const char *request;
        QByteArray command;
        QByteArray result;
        QByteArray answerSent; // empty: none
    };
    const std::vector<Case> cases = {
        {"cb 0 fire;group done", "fire", "done", {}},
        {"cb 7 ask", "ask", "answer:re:ask", "<CALLBACK>7:6" + NUL + "re:ask"},
        {"cb 12 ;group after", "", "after", "<CALLBACK>12:3" + NUL + "re:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        commands.clear();
        const size_t before = fromClient(job).size();
        EXPECT_EQ(connection->Eval(c.request), c.result);
        EXPECT_EQ(commands, std::vector<QByteArray>{c.command});
        const auto received = fromClient(job);
        ASSERT_EQ(received.size(), before + (c.answerSent.isEmpty() ? 1 : 2));
        if (!c.answerSent.isEmpty()) {
            EXPECT_EQ(received.back(), c.answerSent);
        }
    }
}

TEST_F(ConnectionTest, RequestsInsideCallbackHandlersNestThreeLevelsDeep)
{
    start();
    open();
    std::vector<int> depths;
    connection->OnCallback = [&](TMConnect *c, const QByteArray &command, QByteArray &result) {
        const int level = command.toInt();
        depths.push_back(c->busyCount());
        if (level < 3)
            result = c->Eval("cb 1 " + QByteArray::number(level + 1));
        else
            result = c->Eval("depth");
    };
    // Level 1 asks from the outer request; each handler sends a request that calls back again.
    EXPECT_EQ(connection->Eval("cb 1 1"), "answer:answer:answer:4");
    EXPECT_EQ(record->maxDepth.load(), 4);
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(connection->IsBusy());
    EXPECT_EQ(connection->Eval("depth"), "1") << "every level ended";
}

TEST_F(ConnectionTest, ServerEventsInsideARequestAreServedAndAnswered)
{
    start();
    const int job = open();
    std::vector<std::pair<QByteArray, QByteArray>> events;
    connection->OnServerEvent = [&](TMConnect *, const QByteArray &name, const QByteArray &params) {
        events.emplace_back(name, params);
    };
    EXPECT_EQ(connection->Eval("ev 5 Click p1 p2;ev 0 Paint x;group after"), "after");
    EXPECT_EQ(events, (std::vector<std::pair<QByteArray, QByteArray>>{{"Click", "p1 p2"}, {"Paint", "x"}}));
    const auto received = fromClient(job);
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received.at(received.size() - 1), "<CALLBACK>5:0" + NUL) << "id 0 is not answered";
}

TEST_F(ConnectionTest, ErrorRepliesRaiseOrEndQuietlyOnBreakFlow)
{
    start();
    open();
    connection->OnCallback = [](TMConnect *, const QByteArray &, QByteArray &) {};
    struct Case {
        const char *what;
        const char *request;
        bool raiseBreakFlow;
        QByteArray quietResult; // empty: an exception with expectedMessage
        QString expectedMessage;
    };
    const std::vector<Case> cases = {
        {"break flow, quiet", "err <ZBRKF>x+1^R", false, "<ZBRKF>x+1^R" + NUL, {}},
        {"break flow raises when asked", "err <ZBRKF>x", true, {},
         QStringLiteral("Internal Cache' error: '<ZBRKF>x' while executing  Last Executed Command: "
                        "r:14_$C(0)__$C(14)__$C(1)_err <ZBRKF>x")},
        {"other errors always raise", "err <UNDEFINED>z", false, {},
         QStringLiteral("Internal Cache' error: '<UNDEFINED>z' while executing  Last Executed Command: "
                        "r:18_$C(0)__$C(18)__$C(1)_err <UNDEFINED>z")},
        {"the last callback is named", "cb 0 a\tb;err <DIVIDE>", false, {},
         QStringLiteral("Internal Cache' error: '<DIVIDE>' while executing Last SuccessFull CallBack: "
                        "a_$C(9)_b Last Executed Command: r:23_$C(0)__$C(23)__$C(1)_cb 0 a_$C(9)_b;err <DIVIDE>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        connection->SetRaiseBreakFlowError(c.raiseBreakFlow);
        if (!c.quietResult.isEmpty()) {
            EXPECT_EQ(connection->Eval(c.request), c.quietResult);
        } else {
            try {
                connection->Eval(c.request);
                ADD_FAILURE() << "no exception";
            } catch (const EMConnectError &e) {
                EXPECT_EQ(e.message(), c.expectedMessage);
                EXPECT_FALSE(e.ErrorCode().has_value());
            }
        }
        EXPECT_FALSE(connection->IsBusy());
        EXPECT_EQ(connection->Eval("sum 2 3"), "5") << "the connection goes on";
    }
}

TEST_F(ConnectionTest, TerminalOutputArrivesPerReceivedChunk)
{
    start();
    const int job = open();
    std::vector<QByteArray> chunks;
    connection->OnTerminalOutput = [&](TMConnect *, const QByteArray &text) { chunks.push_back(text); };

    EXPECT_EQ(connection->ExecuteTerminal("term abc;sleep 60;term def;sleep 60;group done"), "done");
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks.at(0), "abc");
    EXPECT_EQ(chunks.at(1), "def");
    for (size_t i = 2; i < chunks.size(); ++i)
        EXPECT_EQ(chunks.at(i), "") << "only the closing NUL may come alone";

    // Output, the closing NUL and the framed replies in one read: one output event, and the
    // replies after the NUL are still served.
    chunks.clear();
    server->mergeNextMessages(job, 4);
    EXPECT_EQ(connection->ExecuteTerminal("term hello;group g"), "g");
    EXPECT_EQ(chunks, std::vector<QByteArray>{"hello"});
    EXPECT_EQ(connection->Eval("sum 1 2"), "3") << "the reader is back to framed messages";
}

TEST_F(ConnectionTest, PushedMessagesAreServedWhileIdle)
{
    start();
    const int job = open();
    std::vector<QByteArray> served;
    connection->OnCallback = [&](TMConnect *, const QByteArray &command, QByteArray &result) {
        served.push_back("cb:" + command);
        result = command + "!";
    };
    connection->OnServerEvent = [&](TMConnect *, const QByteArray &name, const QByteArray &params) {
        served.push_back("ev:" + name + "/" + params);
    };
    const auto ready = [](std::future<QByteArray> &f) { return f.wait_for(0ms) == std::future_status::ready; };

    struct Case {
        const char *what;
        std::function<void()> fault;
        int firstId;
        QByteArray firstBody;
        bool secondPush;
        std::vector<QByteArray> expected;
        QByteArray firstAnswer;
    };
    // A push awaiting an answer holds back the next one, so merged pushes start with id 0.
    const std::vector<Case> cases = {
        {"one callback", [] {}, 9, "c1", false, {"cb:c1"}, "c1!"},
        {"two pushes in one read", [&] { server->mergeNextMessages(job, 2); }, 0, "c1", true, {"cb:c1", "ev:E/c2"}, ""},
        {"a push split across reads", [&] { server->splitNextWrite(job, {3, 14}, 30ms); }, 9, "c1", false, {"cb:c1"},
         "c1!"},
        {"an empty callback body does not drop what follows", [&] { server->mergeNextMessages(job, 2); }, 0, "", true,
         {"cb:", "ev:E/c2"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        served.clear();
        ASSERT_TRUE(server->waitForIdle(job, 2000ms));
        c.fault();
        auto first = server->pushCallback(job, c.firstId, c.firstBody);
        std::future<QByteArray> second;
        if (c.secondPush)
            second = server->pushEvent(job, 0, TCacheList::Build({"E", "c2"}));
        ASSERT_TRUE(pumpUntil([&] { return served.size() == c.expected.size() && ready(first); }));
        EXPECT_EQ(served, c.expected);
        EXPECT_EQ(first.get(), c.firstAnswer);
        EXPECT_EQ(connection->Eval("sum 5 5"), "10");
    }

    // A push that the server sends right behind a request's <OK>, in the same read, is served
    // without waiting for another request. The push is queued from inside the request, so the
    // server sends it as soon as the request is finished.
    served.clear();
    std::future<QByteArray> afterOk;
    connection->OnCallback = [&](TMConnect *, const QByteArray &, QByteArray &) {
        server->mergeNextMessages(job, 3);
        afterOk = server->pushEvent(job, 4, TCacheList::Build({"Late", "p"}));
    };
    EXPECT_EQ(connection->Eval("cb 0 go;sleep 50;group r"), "r");
    ASSERT_TRUE(pumpUntil([&] { return !served.empty() && ready(afterOk); }));
    EXPECT_EQ(served, std::vector<QByteArray>{"ev:Late/p"});
    EXPECT_EQ(fromClient(job).back(), "<CALLBACK>4:0" + NUL);
}
