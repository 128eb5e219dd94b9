#pragma once
// What the system facilities of one test server share across its jobs: the store, the native
// registry with every facility, the version profile, the query providers and what each job's
// client told about itself. One per server; every job's dispatcher handler holds it.

#include "testserver/script/objects.h"
#include "testserver/script/systemtables.h"
#include "testserver/store/globalstore.h"
#include "testserver/system/queryprovider.h"
#include "testserver/system/versionprofile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <mutex>
#include <atomic>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace ts {

// Opens and closes the dispatcher's listener; the whole server (TestServer) implements it. The
// native routine %ZQRVXDNET reaches it, which the dispatcher routine's RUN and HALT call.
class DispatcherSwitch {
public:
    virtual ~DispatcherSwitch() = default;
    // Starts listening on the dispatcher's port (nothing when it listens already). Throws
    // std::runtime_error when the port cannot be had.
    virtual void listen() = 0;
    // Stops listening and ends every dispatcher job.
    virtual void halt() = 0;
};

class SystemContext {
public:
    // Registers every facility of this folder in the registry.
    SystemContext(std::shared_ptr<GlobalStore> store, VersionProfile profile);
    SystemContext(const SystemContext &) = delete;
    SystemContext &operator=(const SystemContext &) = delete;

    // Add facilities before the first job starts; jobs only read it.
    NativeRegistry &registry() { return FRegistry; }

    GlobalStore &store() { return *FStore; }
    const std::shared_ptr<GlobalStore> &sharedStore() const { return FStore; }

    VersionProfile profile() const { return FProfile.load(); }
    void setProfile(VersionProfile profile) { FProfile.store(profile); }

    // Providers are asked in the order added, the global-backed one last.
    void addQueryProvider(std::shared_ptr<QueryProvider> provider);
    void removeQueryProvider(const std::shared_ptr<QueryProvider> &provider);
    // Asked last, after the global-backed one, so that a test's own catalogue and queries
    // declared in globals shadow the server's own (the class dictionary's catalogue is one).
    void addFallbackQueryProvider(std::shared_ptr<QueryProvider> provider);
    struct FoundQuery {
        CompiledQueryInfo info;
        std::shared_ptr<QueryProvider> provider;
    };
    // Class names are tried as given, then in the other spelling (%X and %Library.X), since the
    // programs adjust them to the server version. globals is the store as the asking job's
    // namespace sees it (Process::store()); run a found query with the same.
    std::optional<FoundQuery> findQuery(const GlobalStore &globals, const QByteArray &className,
                                        const QByteArray &queryName) const;
    std::optional<ParameterInfo> findParameter(const GlobalStore &globals, const QByteArray &className,
                                               const QByteArray &parameterName) const;

    // The address the job's client sent with "si" ("" before it did).
    void setClientAddress(int job, const QByteArray &address);
    QByteArray clientAddress(int job) const;
    void forgetJob(int job);

    // Message subscriptions of the query and message routine: the jobs that get an event when
    // someone posts it. A job that ends loses its subscriptions (forgetJob).
    void subscribe(int job, const QByteArray &event);
    void unsubscribe(int job, const QByteArray &event);
    std::vector<int> subscribers(const QByteArray &event) const;
    // How a pushed event ($LIST of name and parameters) reaches a job's client; set by the
    // server that owns the wire end. Without it posted events go nowhere.
    void setEventPusher(std::function<void(int job, const QByteArray &listBody)> pusher)
    {
        std::lock_guard guard(FJobsMutex);
        FEventPusher = std::move(pusher);
    }
    void pushEvent(int job, const QByteArray &listBody) const;

    // The host folder the file facilities are confined to ("" refuses every file name). Set
    // before the first job starts.
    void setSandboxFolder(const QString &folder)
    {
        std::lock_guard guard(FJobsMutex);
        FSandboxFolder = folder;
    }
    QString sandboxFolder() const
    {
        std::lock_guard guard(FJobsMutex);
        return FSandboxFolder;
    }

    // Jobs and namespaces, as ^$JOB, $VIEW(-1) and $ZU(67) and $ZU(90) read them.
    SystemTables &tables() { return FTables; }
    const SystemTables &tables() const { return FTables; }

    // Host folders whose files the loaders ($System.OBJ.Load, $$rload^%Wr) may read by their
    // absolute path, besides the sandbox. Set before the first job starts.
    void setLoadFolders(const QStringList &folders)
    {
        std::lock_guard guard(FJobsMutex);
        FLoadFolders = folders;
    }
    QStringList loadFolders() const
    {
        std::lock_guard guard(FJobsMutex);
        return FLoadFolders;
    }

    // Not owned; null until the server sets it (Listen^%ZQRVXDNET then raises <FUNCTION>).
    void setDispatcherSwitch(DispatcherSwitch *control) { FDispatcherSwitch.store(control); }
    DispatcherSwitch *dispatcherSwitch() const { return FDispatcherSwitch.load(); }

private:
    std::vector<std::shared_ptr<QueryProvider>> providers() const;

    std::shared_ptr<GlobalStore> FStore;
    std::atomic<VersionProfile> FProfile;
    mutable std::shared_mutex FProvidersMutex;
    std::vector<std::shared_ptr<QueryProvider>> FProviders;
    std::vector<std::shared_ptr<QueryProvider>> FFallbackProviders;
    std::shared_ptr<QueryProvider> FDefaultProvider;
    NativeRegistry FRegistry;
    mutable std::mutex FJobsMutex;
    QHash<int, QByteArray> FClientAddresses;
    QHash<QByteArray, QList<int>> FSubscriptions;
    std::function<void(int job, const QByteArray &listBody)> FEventPusher;
    QString FSandboxFolder;
    QStringList FLoadFolders;
    SystemTables FTables;
    std::atomic<DispatcherSwitch *> FDispatcherSwitch{nullptr};
};

} // namespace ts
