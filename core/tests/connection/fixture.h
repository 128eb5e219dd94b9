#pragma once
// The connection tests' fixture: a protocol server on a free loopback port running StepHandler,
// a connection to it, and prompts that record instead of showing anything.

#include "stephandler.h"

#include "core/cachelist.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "testserver/protocol/protocolserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace conntest {

inline const QByteArray NUL(1, '\0');

// Pumps the event loop until done() or the time is up; true when done.
inline bool pumpUntil(const std::function<bool()> &done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto silent = std::make_unique<SilentUserPrompts>();
        prompts = silent.get();
        scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(silent));
    }

    void TearDown() override
    {
        connection.reset();
        if (server)
            server->stop();
    }

    void start(ts::ProtocolServerOptions options = {})
    {
        if (!options.handlerFactory)
            options.handlerFactory = stepFactory(record);
        server = std::make_unique<ts::ProtocolServer>(std::move(options));
        port = server->start();
    }

    // Points the connection at the server, connects and logs in; returns the job number.
    int open(TMConnect &c, int timeOutMs = 3000)
    {
        const int job = server->nextJobNumber();
        c.SetHost(QStringLiteral("127.0.0.1"));
        c.SetServerPort(port);
        c.setTimeOutMs(timeOutMs);
        c.SetActive(true);
        return job;
    }

    int open() { return open(*connection); }

    static QByteArray requestBytes(const QByteArray &kind, std::initializer_list<TCacheList::Value> args)
    {
        return TMConnect::RequestMessage(kind, TCacheList::Build(args));
    }

    std::vector<QByteArray> fromClient(int job) { return server->transcript().received(job); }

    bool promptShown(const QString &text) const
    {
        for (const PromptRecord &r : prompts->records()) {
            if (r.text == text)
                return true;
        }
        return false;
    }

    std::shared_ptr<StepRecord> record = std::make_shared<StepRecord>();
    std::unique_ptr<ts::ProtocolServer> server;
    std::uint16_t port = 0;
    std::unique_ptr<TMConnect> connection = std::make_unique<TMConnect>();
    SilentUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
};

} // namespace conntest
