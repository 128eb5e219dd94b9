#pragma once
// Shared pieces of the framework tests: the example classes registered once, prompts that record
// instead of showing, and a protocol server with a connection to it.

#include "peerhandler.h"
#include "printers.h"
#include "testwrappers.h"

#include "core/cachelist.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "testserver/protocol/protocolserver.h"

#include <gtest/gtest.h>

#include <memory>

namespace rttest {

// Method arguments as the dispatcher hands them over: one $LIST.
inline QByteArray args(std::initializer_list<TCacheList::Value> elements)
{
    return TCacheList::Build(elements);
}

inline void ensureTestClassesRegistered()
{
    static const bool done = [] {
        registerTestWrappers();
        return true;
    }();
    (void)done;
}

class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureTestClassesRegistered();
        auto silent = std::make_unique<SilentUserPrompts>();
        prompts = silent.get();
        scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(silent));
    }

    QStringList promptTexts() const
    {
        QStringList texts;
        for (const PromptRecord &r : prompts->records())
            texts << r.text;
        return texts;
    }

    SilentUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
};

// A protocol server running PeerHandler and one connection to it.
class ServerTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ts::ProtocolServerOptions options;
        options.handlerFactory = peerFactory(record);
        server = std::make_unique<ts::ProtocolServer>(std::move(options));
        const std::uint16_t port = server->start();
        job = server->nextJobNumber();
        connection = std::make_unique<TMConnect>();
        connection->SetHost(QStringLiteral("127.0.0.1"));
        connection->SetServerPort(port);
        connection->setTimeOutMs(3000);
        connection->SetActive(true);
        ASSERT_TRUE(connection->Active());
    }

    void TearDown() override
    {
        connection.reset();
        if (server)
            server->stop();
    }

    // The whole client messages the server received since the last call.
    std::vector<QByteArray> takeReceived()
    {
        std::vector<QByteArray> all = server->transcript().received(job);
        std::vector<QByteArray> fresh(all.begin() + qsizetype(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }

    std::shared_ptr<PeerRecord> record = std::make_shared<PeerRecord>();
    std::unique_ptr<ts::ProtocolServer> server;
    std::unique_ptr<TMConnect> connection;
    int job = 0;
    size_t seen = 0;
};

} // namespace rttest
