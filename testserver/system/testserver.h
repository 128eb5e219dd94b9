#pragma once
// One whole test server: the shared store, the system facilities and the wire end, with the data
// file and the sample namespace. krvtestsrv is a thin shell around it; tests and benchmarks start
// it in-process on a free port and stop it in teardown.

#include "testserver/protocol/protocolserver.h"
#include "testserver/store/globalstore.h"
#include "testserver/system/systemcontext.h"
#include "testserver/system/versionprofile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    // Host folders whose files $System.OBJ.Load and $$rload^%Wr may read by absolute path.
    QStringList loadFolders;
    // Namespaces the server has besides %SYS, SAMPLES and USER.
    QList<QByteArray> extraNamespaces;
    // The server's terminal port (TerminalServer): -1 none, 0 a free port.
    int terminalPort = -1;
    // The dispatcher does not listen at start: an installed dispatcher routine's RUN opens its
    // port (RUN^%ZQRVXD calls Listen^%ZQRVXDNET) and HALT closes it again. The port must then be
    // given.
    bool bootstrap = false;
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
    // Allocator settings for jobs that write and read large values (see start()). They are the
    // whole process's, so a program that hosts clients beside the server leaves them off.
    bool tuneAllocator = false;
};

class TerminalServer;

class TestServer : private DispatcherSwitch {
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

    // The dispatcher's port (also while it does not listen).
    std::uint16_t port() const;
    // The terminal's port; 0 without a terminal.
    std::uint16_t terminalPort() const { return FTerminalPort; }
    // True while the dispatcher listens.
    bool dispatcherListening() const;
    GlobalStore &store() { return *FStore; }
    SystemContext &system() { return *FSystem; }
    // The dispatcher's wire end now (a halted one is kept, so older references stay valid).
    ProtocolServer &protocol();
    const TestServerOptions &options() const { return FOptions; }
    // The sandbox folder in use (created by start()).
    QString sandboxDir() const { return FSandboxDir; }

private:
    void autosaveLoop();
    // DispatcherSwitch
    void listen() override;
    void halt() override;
    std::unique_ptr<ProtocolServer> makeProtocol(int firstJob) const;

    TestServerOptions FOptions;
    QString FSandboxDir;
    std::unique_ptr<QTemporaryDir> FSandboxTemp;
    std::shared_ptr<GlobalStore> FStore;
    std::shared_ptr<SystemContext> FSystem;
    std::unique_ptr<ProtocolServer> FProtocol;
    mutable std::mutex FDispatcherMutex;
    std::vector<std::unique_ptr<ProtocolServer>> FRetired;
    std::vector<std::thread> FReapers;
    std::uint16_t FDispatcherPort = 0;
    bool FListening = false;
    bool FClosing = false; // stop() has begun: the dispatcher no longer opens or closes
    int FListenerJob = 0;
    std::unique_ptr<TerminalServer> FTerminal;
    std::uint16_t FTerminalPort = 0;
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
