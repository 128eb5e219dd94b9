#pragma once
// The server tests' fixture: an in-process test server on a free loopback port, a connection to
// it, and prompts that record instead of showing anything.

#include "core/mconnect.h"
#include "core/prompts.h"
#include "testserver/system/testserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace servertest {

// Opens the connection to the test server on the loopback port, namespace USER.
inline void openLocal(TMConnect &c, std::uint16_t port, int timeOutMs = 20000)
{
    c.SetServerAddress(QStringLiteral("127.0.0.1"));
    c.SetServerPort(port);
    c.SetNameSpace(QStringLiteral("USER"));
    c.setTimeOutMs(timeOutMs);
    c.SetActive(true);
    EXPECT_TRUE(c.Active());
}

inline std::unique_ptr<TMConnect> connectLocal(std::uint16_t port)
{
    auto c = std::make_unique<TMConnect>();
    openLocal(*c, port);
    return c;
}

// One in-process server of a version profile, with or without the sample namespace, and one
// connected client; the server stops with it.
struct ServerClient {
    explicit ServerClient(ts::VersionProfile profile = ts::VersionProfile::V50, bool sample = false)
    {
        ts::TestServerOptions options;
        options.profile = profile;
        options.sample = sample;
        server = std::make_unique<ts::TestServer>(options);
        connection = connectLocal(server->start());
    }
    ~ServerClient()
    {
        connection.reset();
        server->stop();
    }
    ServerClient(const ServerClient &) = delete;
    ServerClient &operator=(const ServerClient &) = delete;

    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TMConnect> connection;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        server = std::make_unique<ts::TestServer>(ts::TestServerOptions{});
        prepareServer(*server);
        port = server->start();
        connection = connect();
    }

    void TearDown() override
    {
        connection.reset();
        server->stop();
    }

    // Before the server starts: facilities a test adds.
    virtual void prepareServer(ts::TestServer &) {}

    std::unique_ptr<TMConnect> connect() { return connectLocal(port); }

    int job() const { return connection->Job().toInt(); }
    ts::Transcript &transcript() { return server->protocol().transcript(); }
    // The messages the connection sent since the transcript was last cleared.
    std::vector<QByteArray> sent() { return transcript().received(job()); }
    int countSent(const QByteArray &fragment)
    {
        int n = 0;
        for (const QByteArray &m : sent())
            n += m.contains(fragment) ? 1 : 0;
        return n;
    }
    bool anySent(const QByteArray &fragment) { return countSent(fragment) > 0; }

    // A global node's value as stored ("" when absent).
    QByteArray global(const QByteArray &name, const ts::Subscripts &subs)
    {
        const auto v = server->store().get(name, subs);
        return v ? v->text : QByteArray();
    }
    bool hasNode(const QByteArray &name, const ts::Subscripts &subs) { return server->store().get(name, subs).has_value(); }

    std::unique_ptr<ts::TestServer> server;
    std::uint16_t port = 0;
    std::unique_ptr<TMConnect> connection;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
};

} // namespace servertest
