#pragma once
// The engine the krvrt benchmarks drive: the sample server in process, a data module connected to
// it with every wrapper registered, the application object the form classes switch the client
// state through, and prompts that show nothing. The destructor frees the forms the run left.

#include "runtime/engine/application.h"
#include "runtime/engine/dm.h"
#include "runtime/engine/forms.h"
#include "runtime/engine/projectsteps.h"

#include "core/prompts.h"
#include "testserver/system/testserver.h"

#include <QCoreApplication>

#include <memory>

struct BenchEngine {
    BenchEngine()
    {
        registerEngineWrappers();
        ts::TestServerOptions options;
        options.sample = true;
        server = std::make_unique<ts::TestServer>(options);
        const std::uint16_t port = server->start();
        dm = std::make_unique<TDM>();
        TMConnect *connection = dm->MCC();
        connection->SetServerAddress(QStringLiteral("127.0.0.1"));
        connection->SetServerPort(port);
        connection->SetNameSpace(QStringLiteral("USER"));
        connection->SetActive(true);
        application = &EnsureApplication(*dm, dm.get());
    }
    ~BenchEngine()
    {
        FreeAllForms();
        dm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        server->stop();
    }
    BenchEngine(const BenchEngine &) = delete;
    BenchEngine &operator=(const BenchEngine &) = delete;

    TMConnect &mcc() const { return *dm->MCC(); }

    ScopedUserPrompts prompts{std::make_unique<SilentUserPrompts>()};
    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TDM> dm;
    TMApplication *application = nullptr;
};
