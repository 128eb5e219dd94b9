#pragma once
// A test server of its own and one raw client connected to its USER namespace, for the tests
// that talk to the server over the wire. serverOptions() may change what the server starts with;
// SampleClientTest starts it with the sample namespace.

#include "testserver/system/rawclient.h"
#include "testserver/system/testserver.h"

#include <gtest/gtest.h>

namespace ts {

// Connects client to nameSpace of the server on port: ASSERT_TRUE(connectTo(...)) fails with
// the refusal or the socket error.
inline ::testing::AssertionResult connectTo(RawClient &client, std::uint16_t port, const QByteArray &nameSpace)
{
    QString error;
    if (client.connect(port, nameSpace, &error))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "connect to " << nameSpace.constData() << ": " << error.toStdString();
}

class ServerClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>(serverOptions());
        ASSERT_TRUE(connectTo(client, server->start(), "USER"));
    }
    void TearDown() override
    {
        client.quit();
        server->stop();
    }
    virtual TestServerOptions serverOptions() { return {}; }

    std::unique_ptr<TestServer> server;
    RawClient client;
};

// The same with the sample namespace's classes and data in the server.
class SampleClientTest : public ServerClientTest {
protected:
    TestServerOptions serverOptions() override
    {
        TestServerOptions o;
        o.sample = true;
        return o;
    }
};

} // namespace ts
