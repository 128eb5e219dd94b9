// %ZQRTLK's messages: subscriptions per job and events pushed to the subscribed clients only.

#include "testserver/script/mlist.h"
#include "testserver/system/rawclient.h"
#include "testserver/system/testserver.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

class MessagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>(TestServerOptions{});
        port = server->start();
        for (RawClient *c : {&subscriber, &other, &poster})
            ASSERT_TRUE(c->connect(port));
    }
    void TearDown() override
    {
        for (RawClient *c : {&subscriber, &other, &poster})
            c->quit();
        server->stop();
    }

    // The pushes a client has received by the end of two further requests (a push queued while
    // the client was idle comes before one of their replies).
    static QList<QByteArray> pushesOf(RawClient &client)
    {
        QList<QByteArray> all = client.request("r", {"1"}).callbacks;
        all += client.request("r", {"1"}).callbacks;
        return all;
    }

    std::unique_ptr<TestServer> server;
    std::uint16_t port = 0;
    RawClient subscriber, other, poster;
};

TEST_F(MessagesTest, PostedEventsReachSubscribedJobsOnly)
{
    subscriber.execute("d SubsMsgs^%ZQRTLK(\"DEBUGEVENT\",1,0,\"OnMsgCallBack^%ZQRTLK\")");
    other.execute("d SubsMsgs^%ZQRTLK(\"OTHER\",1,0,\"OnMsgCallBack^%ZQRTLK\")");
    EXPECT_EQ(poster.eval("$$SendMsg^%ZQRTLK(\"DEBUGEVENT\",$lb(\"12:00:01\",\"Demo\",\"Form opened\"))"), "1");

    const QList<QByteArray> got = pushesOf(subscriber);
    ASSERT_EQ(got.size(), 1);
    const std::vector<Value> body = listElements(got.at(0));
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0].toBytes(), "DEBUGEVENT");
    const std::vector<Value> params = listElements(body[1].toBytes());
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[2].toBytes(), "Form opened");
    EXPECT_TRUE(pushesOf(other).isEmpty());
    EXPECT_TRUE(pushesOf(poster).isEmpty());
}

TEST_F(MessagesTest, UnsubscribingAndEndingAJobStopThePushes)
{
    subscriber.execute("d SubsMsgs^%ZQRTLK(\"DEBUGEVENT\",1,0,\"OnMsgCallBack^%ZQRTLK\")");
    other.execute("d SubsMsgs^%ZQRTLK(\"DEBUGEVENT\",1,0,\"OnMsgCallBack^%ZQRTLK\")");
    other.execute("d SubsMsgs^%ZQRTLK(\"DEBUGEVENT\",0,0,\"OnMsgCallBack^%ZQRTLK\")");
    const int job = subscriber.job().toInt();
    subscriber.quit();
    ASSERT_TRUE(server->protocol().waitForJobEnd(job, std::chrono::seconds(10)));
    EXPECT_EQ(poster.eval("$$SendMsg^%ZQRTLK(\"DEBUGEVENT\",\"x\")"), "0");
    EXPECT_TRUE(pushesOf(other).isEmpty());
}

TEST_F(MessagesTest, MalformedSubscriptionsAreErrors)
{
    for (const char *command : {"d SubsMsgs^%ZQRTLK(\"\",1,0,\"OnMsgCallBack^%ZQRTLK\")",
                                "d SubsMsgs^%ZQRTLK(\"DEBUGEVENT\",1,0,\"\")"}) {
        const RawClient::Reply reply = subscriber.request("x", {command});
        EXPECT_FALSE(reply.ok) << command;
        EXPECT_TRUE(reply.error.startsWith("<PARAMETER>")) << reply.error.constData();
    }
}

} // namespace
