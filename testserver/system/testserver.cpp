#include "testserver/system/testserver.h"

#include "core/errors.h"
#include "testserver/system/dispatcherhandler.h"
#include "testserver/system/facilities.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/sampleloader.h"
#include "testserver/system/terminalserver.h"

#include <QDir>
#include <QFileInfo>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>

namespace ts {

QString defaultSampleDir()
{
    return QStringLiteral(KORVEL_SAMPLE_DIR);
}

namespace {

// The allocator settings for jobs that write and read large values (BLOBs of megabytes, 2 KB
// a block):
// - a job's thread takes its memory from a heap of its own, which the allocator grows a page or
//   two at a time, one system call each (the first 10 MB BLOB written cost thousands of them):
//   heaps are made at once at the size a job may hold in large values;
// - up to 64 MB of freed memory a heap stays with the process instead of going back to the
//   system at once: a job that has freed a BLOB's blocks usually writes the next one right
//   after, and fetching the pages anew cost more than the write itself. Fixing that threshold
//   also fixes the one above which blocks get memory of their own, which the allocator would
//   otherwise raise as such blocks are freed: it is set to the ceiling that it would rise to.
// Pages are still only taken as touched. The settings are the process's, made once before the
// first job's thread starts, and only when asked for: clients in the same process run under them.
void tuneProcessAllocator()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int MB = 1024 * 1024;
        mallopt(M_TOP_PAD, 64 * MB);
        mallopt(M_TRIM_THRESHOLD, 64 * MB);
        mallopt(M_MMAP_THRESHOLD, 32 * MB);
    });
#endif
}

} // namespace

TestServer::TestServer(TestServerOptions options)
    : FOptions(std::move(options)), FStore(std::make_shared<GlobalStore>()),
      FSystem(std::make_shared<SystemContext>(FStore, FOptions.profile))
{
    FDispatcherPort = FOptions.port;
    FProtocol = makeProtocol(1001);
    FListenerJob = FSystem->tables().allocateJobNumber();
    FSystem->setLoadFolders(FOptions.loadFolders);
    for (const QByteArray &name : std::as_const(FOptions.extraNamespaces))
        FSystem->tables().addNamespace(name);
    FSystem->setDispatcherSwitch(this);
    // Posted messages reach subscribed jobs as pushes, queued until each job is idle. Jobs of a
    // halted dispatcher are going away, so only the listening one's jobs are served.
    FSystem->setEventPusher([this](int job, const QByteArray &listBody) {
        std::lock_guard guard(FDispatcherMutex);
        if (FProtocol)
            FProtocol->pushEvent(job, 0, listBody);
    });
    FStore->setCapacity(FOptions.storeLimit);

    if (!FOptions.sandboxDir.isEmpty()) {
        FSandboxDir = FOptions.sandboxDir;
    } else if (!FOptions.dataFile.isEmpty()) {
        FSandboxDir = FOptions.dataFile + QStringLiteral(".files");
    } else {
        FSandboxTemp = std::make_unique<QTemporaryDir>();
        if (FSandboxTemp->isValid())
            FSandboxDir = FSandboxTemp->path();
    }
    FSystem->setSandboxFolder(FSandboxDir);
}

std::unique_ptr<ProtocolServer> TestServer::makeProtocol(int firstJob) const
{
    ProtocolServerOptions p;
    p.listenAddress = FOptions.listenAddress;
    p.port = FDispatcherPort;
    p.userName = FOptions.userName;
    p.password = FOptions.password;
    p.firstJobNumber = firstJob;
    p.handlerFactory = dispatcherHandlerFactory(FSystem, FOptions.jobMemoryLimit);
    p.knownNamespace = [system = FSystem](const QByteArray &name) { return system->tables().hasNamespace(name); };
    p.maxJobs = FOptions.maxJobs;
    p.handshakeTimeout = FOptions.handshakeTimeout;
    p.idleTimeout = FOptions.idleTimeout;
    p.keepTranscript = FOptions.keepTranscript;
    return std::make_unique<ProtocolServer>(std::move(p));
}

TestServer::~TestServer()
{
    stop();
    FSystem->setDispatcherSwitch(nullptr);
    bool unsaved = false;
    {
        std::lock_guard guard(FSaveMutex);
        unsaved = FStore->changes() != FSavedAtChanges;
    }
    if (unsaved)
        save();
}

std::uint16_t TestServer::start()
{
    if (FStarted)
        return port();
    if (FOptions.tuneAllocator)
        tuneProcessAllocator();
    QString error;
    if (!FOptions.dataFile.isEmpty() && QFileInfo::exists(FOptions.dataFile)) {
        if (!FStore->load(FOptions.dataFile, &error))
            throw KorvelError(QStringLiteral("cannot load the data file: %1").arg(error));
        // The namespaces the file keeps globals of are the server's.
        for (const QByteArray &name : FStore->namespaces())
            FSystem->tables().addNamespace(name);
    }
    // Files reach the host only inside this folder; without it every file name is refused.
    if (FSandboxDir.isEmpty() || !QDir().mkpath(FSandboxDir))
        throw KorvelError(QStringLiteral("cannot create the sandbox folder %1").arg(FSandboxDir));
    // The folders of the CSP applications the namespaces come with, as a configured server has.
    for (const char *application : {"user", "samples"})
        QDir().mkpath(FSandboxDir + QString::fromLatin1(kCspFolder + '/' + application));
    FSystem->setSandboxFolder(FSandboxDir);
    FSavedAtChanges = FStore->changes();
    // The sample seeds an empty store only: a data file that already holds the sample (perhaps
    // changed by earlier runs) keeps what it holds.
    bool empty = FStore->withReadLock([](const GlobalData &d) { return d.empty(); });
    if (FOptions.sample && empty) {
        const QString dir = FOptions.sampleDir.isEmpty() ? defaultSampleDir() : FOptions.sampleDir;
        if (!loadSampleNamespace(*FStore, dir, &error))
            throw KorvelError(QStringLiteral("cannot load the sample namespace: %1").arg(error));
    }
    // The sample's CSP pages join whatever files the server keeps; changed ones stay changed.
    if (FOptions.sample) {
        const QString dir = FOptions.sampleDir.isEmpty() ? defaultSampleDir() : FOptions.sampleDir;
        if (!installSampleCspFiles(dir, FSandboxDir + QString::fromLatin1(kCspFolder), &error))
            throw KorvelError(QStringLiteral("cannot install the sample's CSP pages: %1").arg(error));
    }
    if (FOptions.bootstrap && FOptions.port == 0)
        throw KorvelError(QStringLiteral("a dispatcher that starts later needs its port given"));
    const auto cannotListen = [this](int port, const std::exception &e) {
        return KorvelError(QStringLiteral("cannot listen on %1:%2: %3")
                               .arg(QString::fromLatin1(FOptions.listenAddress))
                               .arg(port)
                               .arg(QString::fromLocal8Bit(e.what())));
    };
    if (FOptions.terminalPort >= 0) {
        FTerminal = std::make_unique<TerminalServer>(FSystem, FOptions.listenAddress,
                                                     std::uint16_t(FOptions.terminalPort));
        try {
            FTerminalPort = FTerminal->start();
        } catch (const std::exception &e) {
            throw cannotListen(FOptions.terminalPort, e);
        }
    }
    if (!FOptions.bootstrap) {
        try {
            listen();
        } catch (const std::exception &e) {
            throw cannotListen(FOptions.port, e);
        }
    }
    const std::uint16_t bound = FDispatcherPort;
    FStarted = true;
    if (!FOptions.dataFile.isEmpty() && FOptions.saveEvery > 0)
        FAutosave = std::thread([this] { autosaveLoop(); });
    return bound;
}

void TestServer::stop()
{
    {
        std::lock_guard guard(FAutosaveMutex);
        FStopping = true;
    }
    FAutosaveWake.notify_all();
    if (FAutosave.joinable())
        FAutosave.join();
    // Jobs waiting for a lock must not hold the shutdown up.
    FStore->locks().abortWaits();
    if (FTerminal)
        FTerminal->stop();
    // The dispatcher's jobs are stopped and waited for without the lock, which a job halting the
    // dispatcher at this moment needs (it finds the server closing and does nothing).
    ProtocolServer *current = nullptr;
    std::vector<std::thread> reapers;
    {
        std::lock_guard guard(FDispatcherMutex);
        FClosing = true;
        if (FListening) {
            FListening = false;
            FSystem->tables().leaveJob(FListenerJob);
        }
        current = FProtocol.get();
        reapers.swap(FReapers);
    }
    current->stop();
    for (std::thread &reaper : reapers)
        reaper.join();
    FSystem->setEventPusher(nullptr);
}

void TestServer::listen()
{
    std::lock_guard guard(FDispatcherMutex);
    if (FListening || FClosing)
        return;
    // A halted dispatcher's port must be free again before it is opened anew.
    for (std::thread &reaper : FReapers)
        reaper.join();
    FReapers.clear();
    FDispatcherPort = FProtocol->start();
    FListening = true;
    // The listening job, which a job scan finds running the dispatcher routine.
    FSystem->tables().enterJob({FListenerJob, QByteArrayLiteral("listener"), kDispatcherRoutine, QByteArrayLiteral("%SYS")});
}

void TestServer::halt()
{
    ProtocolServer *old = nullptr;
    {
        std::lock_guard guard(FDispatcherMutex);
        if (!FListening || FClosing)
            return;
        FListening = false;
        FSystem->tables().leaveJob(FListenerJob);
        old = FProtocol.get();
        FRetired.push_back(std::move(FProtocol));
        FProtocol = makeProtocol(old->nextJobNumber());
        // A dispatcher job that halts the dispatcher cannot wait for its own end.
        if (inDispatcherJob()) {
            FReapers.emplace_back([old] { old->stop(); });
            return;
        }
    }
    // Stopped outside the lock: a job of the old dispatcher may be pushing an event, which takes it.
    old->stop();
}

bool TestServer::dispatcherListening() const
{
    std::lock_guard guard(FDispatcherMutex);
    return FListening;
}

ProtocolServer &TestServer::protocol()
{
    std::lock_guard guard(FDispatcherMutex);
    return *FProtocol;
}

bool TestServer::save(QString *error)
{
    if (FOptions.dataFile.isEmpty())
        return true;
    std::lock_guard guard(FSaveMutex);
    const quint64 changes = FStore->changes();
    QString why;
    if (!FStore->save(FOptions.dataFile, &why)) {
        if (error)
            *error = QStringLiteral("cannot save the data file: %1").arg(why);
        return false;
    }
    FSavedAtChanges = changes;
    return true;
}

std::uint16_t TestServer::port() const
{
    std::lock_guard guard(FDispatcherMutex);
    return FDispatcherPort;
}

void TestServer::autosaveLoop()
{
    std::unique_lock lock(FAutosaveMutex);
    while (!FStopping) {
        FAutosaveWake.wait_for(lock, std::chrono::milliseconds(100));
        if (FStopping)
            break;
        quint64 saved = 0;
        {
            std::lock_guard guard(FSaveMutex);
            saved = FSavedAtChanges;
        }
        if (FStore->changes() - saved >= quint64(FOptions.saveEvery)) {
            lock.unlock();
            QString error;
            if (!save(&error))
                std::fprintf(stderr, "krvtestsrv: %s\n", error.toLocal8Bit().constData());
            lock.lock();
        }
    }
}

} // namespace ts
