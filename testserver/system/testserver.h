#pragma once
// One whole test server: the shared store, the system facilities and the wire end, with the data
// file and the sample namespace. krvtestsrv is a thin shell around it; tests and benchmarks start
// it in-process on a free port and stop it in teardown.

#include "testserver/protocol/protocolserver.h"
#include "testserver/store/globalstore.h"
#include "testserver/system/systemcontext.h"
#include "testserver/system/versionprofile.h"

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace ts {

struct TestServerOptions {
    QByteArray listenAddress = QByteArrayLiteral("127.0.0.1");
    std::uint16_t port = 0;              // 0: a free port
    QString dataFile;                    // empty: nothing is loaded or saved
    VersionProfile profile = VersionProfile::V50;
    bool sample = false;                 // seed an empty store with the sample namespace
    QString sampleDir;                   // empty: the fixtures of the source tree
    QByteArray userName;                 // not empty: connections must log on as this user
    QByteArray password;
    int saveEvery = 200;                 // save the data file after this many changes (0: never)
    // The only host folder %File and the CSP pages may reach. Empty: "<data file>.files" beside
    // the data file, or, without a data file, a temporary folder removed with the server.
    QString sandboxDir;
    // Limits that keep hostile or careless clients from taking the server down (see
    // ProtocolServerOptions): jobs at once, time to the first request, idle time between
    // requests (0: none), and the bytes one job's locals and objects may hold (<STORE> past it).
    int maxJobs = 256;
    std::chrono::milliseconds handshakeTimeout{30000};
    std::chrono::milliseconds idleTimeout{0};
    qint64 jobMemoryLimit = qint64(256) << 20;
    // The globals live in memory: past this many bytes writes are refused with <FILEFULL>.
    qint64 storeLimit = qint64(2) << 30;
    // The transcript of every message, for tests to assert on; krvtestsrv does without.
    bool keepTranscript = true;
};

class TestServer {
public:
    explicit TestServer(TestServerOptions options);
    ~TestServer();   // stops, saving when there is a data file
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Loads the data file (a missing file is an empty store) and the sample namespace, then
    // starts listening. Throws KorvelError with a readable message when the data file or the
    // fixtures are malformed, or the address cannot be bound.
    std::uint16_t start();
    // Stops accepting, ends every job and saves. Safe to call twice.
    void stop();
    // Saves the data file now (atomically). True when there is nothing to save to.
    bool save(QString *error = nullptr);

    std::uint16_t port() const;
    GlobalStore &store() { return *FStore; }
    SystemContext &system() { return *FSystem; }
    ProtocolServer &protocol() { return *FProtocol; }
    const TestServerOptions &options() const { return FOptions; }
    // The sandbox folder in use (created by start()).
    QString sandboxDir() const { return FSandboxDir; }

private:
    void autosaveLoop();

    TestServerOptions FOptions;
    QString FSandboxDir;
    std::unique_ptr<QTemporaryDir> FSandboxTemp;
    std::shared_ptr<GlobalStore> FStore;
    std::shared_ptr<SystemContext> FSystem;
    std::unique_ptr<ProtocolServer> FProtocol;
    std::thread FAutosave;
    std::mutex FAutosaveMutex;
    std::condition_variable FAutosaveWake;
    bool FStopping = false;
    bool FStarted = false;
    quint64 FSavedAtChanges = 0;
    std::mutex FSaveMutex;
};

// The folder of the sample namespace's fixtures in the source tree.
QString defaultSampleDir();

} // namespace ts
