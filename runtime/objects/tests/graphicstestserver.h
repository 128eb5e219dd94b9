#pragma once
// The whole test server in-process, with its sample namespace, for the wrappers that move
// pictures and texts through BLOBs and server stream objects.

#include "fixture.h"
#include "serverstreams.h"

#include "testserver/script/objects.h"
#include "testserver/script/process.h"
#include "testserver/system/testserver.h"

#include <QBuffer>

#include <atomic>
#include <functional>
#include <memory>

namespace rttest {

class LiveServerTest : public WrapperTest {
protected:
    // What a "User.NestingStream" does on its first Rewind: sends this callback body to the client.
    static inline std::atomic<bool> nestOnRewind{false};

    void SetUp() override
    {
        WrapperTest::SetUp();
        nestOnRewind = false;
        ts::TestServerOptions options;
        options.sample = true;
        server = std::make_unique<ts::TestServer>(options);
        ts::NativeRegistry &registry = server->system().registry();
        // The server side turns a stream reference into its object; until the run-time server
        // classes provide it, this stand-in does, by the object's number.
        const auto persistent = registry.findClass("%TMPersistent");
        if (!persistent || !persistent->ownMethod("GetObjOref")) {
            ts::ClassDef cls("%Library.TMPersistent", "%Library.RegisteredObject");
            cls.classMethod("GetObjOref", [](ts::MethodCall &call) {
                const ts::Value v = call.args.value(0);
                if (v.isObject())
                    return v;
                auto object = call.process.objectByOref(int(v.toInt64()));
                return object ? ts::Value(std::static_pointer_cast<ts::Object>(object)) : ts::Value();
            });
            registry.addClass(std::move(cls));
        }
        // A stream that calls the client back when it is rewound, so a transfer runs inside another.
        ts::ClassDef nesting("User.NestingStream", "%Library.AbstractStream");
        nesting.method("Rewind", [](ts::MethodCall &call) {
            if (nestOnRewind.exchange(false))
                call.process.clientCallback(QByteArrayLiteral("nest"));
            const auto base = call.process.findClass("%Library.AbstractStream");
            return call.process.findMethod(*base, "Rewind")->fn(call);
        });
        registry.addClass(std::move(nesting));
        const std::uint16_t port = server->start();
        job = server->protocol().nextJobNumber();
        connection = std::make_unique<TMConnect>();
        connection->SetHost(QStringLiteral("127.0.0.1"));
        connection->SetServerPort(port);
        connection->SetNameSpace(QStringLiteral("USER")); // where the sample is
        connection->setTimeOutMs(5000);
        connection->SetActive(true);
        ASSERT_TRUE(connection->Active());
    }

    void TearDown() override
    {
        connection.reset();
        if (server)
            server->stop();
    }

    // A new server stream of the class holding the bytes, kept alive in a local; its number.
    QByteArray newStream(const QByteArray &bytes, const QByteArray &cls = "%Stream.GlobalBinary")
    {
        return newServerStream(*connection, "KRVTestStream" + QByteArray::number(++streams), bytes, cls);
    }

    // The whole content of a server stream, read on the server.
    QByteArray streamContent(const QByteArray &number) { return serverStreamContent(*connection, number); }

    bool localDefined(const QByteArray &name) { return connection->Eval("$D(" + name + ")") != "0"; }

    // The client messages received since the last call.
    std::vector<QByteArray> takeReceived()
    {
        std::vector<QByteArray> all = server->protocol().transcript().received(job);
        std::vector<QByteArray> fresh(all.begin() + qsizetype(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }

    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TMConnect> connection;
    int job = 0;
    int streams = 0;
    size_t seen = 0;
};

} // namespace rttest
