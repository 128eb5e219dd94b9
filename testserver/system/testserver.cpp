#include "testserver/system/testserver.h"

#include "core/errors.h"
#include "testserver/system/dispatcherhandler.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/sampleloader.h"

#include <QDir>
#include <QFileInfo>

namespace ts {

QString defaultSampleDir()
{
    return QStringLiteral(KORVEL_SAMPLE_DIR);
}

TestServer::TestServer(TestServerOptions options)
    : FOptions(std::move(options)), FStore(std::make_shared<GlobalStore>()),
      FSystem(std::make_shared<SystemContext>(FStore, FOptions.profile))
{
    ProtocolServerOptions p;
    p.listenAddress = FOptions.listenAddress;
    p.port = FOptions.port;
    p.userName = FOptions.userName;
    p.password = FOptions.password;
    p.handlerFactory = dispatcherHandlerFactory(FSystem, FOptions.jobMemoryLimit);
    p.maxJobs = FOptions.maxJobs;
    p.handshakeTimeout = FOptions.handshakeTimeout;
    p.idleTimeout = FOptions.idleTimeout;
    p.keepTranscript = FOptions.keepTranscript;
    FProtocol = std::make_unique<ProtocolServer>(std::move(p));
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

TestServer::~TestServer()
{
    stop();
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
    QString error;
    if (!FOptions.dataFile.isEmpty() && QFileInfo::exists(FOptions.dataFile)) {
        if (!FStore->load(FOptions.dataFile, &error))
            throw KorvelError(QStringLiteral("cannot load the data file: %1").arg(error));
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
    std::uint16_t bound = 0;
    try {
        bound = FProtocol->start();
    } catch (const std::exception &e) {
        throw KorvelError(QStringLiteral("cannot listen on %1:%2: %3")
                              .arg(QString::fromLatin1(FOptions.listenAddress))
                              .arg(FOptions.port)
                              .arg(QString::fromLocal8Bit(e.what())));
    }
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
    FProtocol->stop();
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
    return FProtocol->port();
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
