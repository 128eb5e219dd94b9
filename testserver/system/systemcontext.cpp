#include "testserver/system/systemcontext.h"

#include "testserver/system/routinemanager.h"

#include "testserver/script/userclasses.h"
#include "testserver/system/dictionary.h"
#include "testserver/system/facilities.h"
#include "testserver/system/routineload.h"
#include "testserver/system/runtimeclasses.h"

#include <algorithm>
#include <mutex>

namespace ts {

SystemContext::SystemContext(std::shared_ptr<GlobalStore> store, VersionProfile profile)
    : FStore(std::move(store)), FProfile(profile)
{
    FDefaultProvider = std::make_shared<GlobalQueryProvider>();
    registerDispatcherRoutine(FRegistry, *this);
    registerQueryFacilities(FRegistry, *this);
    registerStreamClasses(FRegistry);
    registerDictionary(FRegistry, *this);
    registerRuntimeClasses(FRegistry, [this](const GlobalStore &globals, const QByteArray &cls, const QByteArray &name,
                                             QByteArray *rowSpec,
                                             const std::function<void(const QList<QByteArray> &)> &row) {
        const auto found = findQuery(globals, cls, name);
        if (!found)
            return false;
        *rowSpec = found->info.rowSpec;
        found->provider->run(globals, found->info, {}, row);
        return true;
    });
    FRegistry.addResolver(std::make_shared<UserClassResolver>(dictionaryClassSource(FStore)));
    registerSourceFacilities(FRegistry, *this);
    registerProjectClass(FRegistry, *this); // after the CSP facilities: replaces their project class
    registerGlobalExim(FRegistry, *this);
    registerCompiler(FRegistry, *this);
    registerObjectListings(FRegistry);
    registerRoutineLoaders(FRegistry, *this);
    registerDispatcherSwitch(FRegistry, *this);
    registerMessageFacilities(FRegistry, *this);
    registerGlobalDirectory(FRegistry);
    registerClassStatusFacilities(FRegistry, *this);
    registerRoutineManager(FRegistry, *this);
}

void SystemContext::setClientAddress(int job, const QByteArray &address)
{
    std::lock_guard guard(FJobsMutex);
    FClientAddresses.insert(job, address);
}

QByteArray SystemContext::clientAddress(int job) const
{
    std::lock_guard guard(FJobsMutex);
    return FClientAddresses.value(job);
}

void SystemContext::forgetJob(int job)
{
    std::lock_guard guard(FJobsMutex);
    FClientAddresses.remove(job);
    for (QList<int> &jobs : FSubscriptions)
        jobs.removeAll(job);
}

void SystemContext::subscribe(int job, const QByteArray &event)
{
    std::lock_guard guard(FJobsMutex);
    QList<int> &jobs = FSubscriptions[event];
    if (!jobs.contains(job))
        jobs.append(job);
}

void SystemContext::unsubscribe(int job, const QByteArray &event)
{
    std::lock_guard guard(FJobsMutex);
    FSubscriptions[event].removeAll(job);
}

std::vector<int> SystemContext::subscribers(const QByteArray &event) const
{
    std::lock_guard guard(FJobsMutex);
    const QList<int> jobs = FSubscriptions.value(event);
    return std::vector<int>(jobs.begin(), jobs.end());
}

void SystemContext::pushEvent(int job, const QByteArray &listBody) const
{
    std::function<void(int, const QByteArray &)> pusher;
    {
        std::lock_guard guard(FJobsMutex);
        pusher = FEventPusher;
    }
    if (pusher)
        pusher(job, listBody);
}

namespace {

// "%Library.X" for "%X" and the other way round; "" when the name has neither form.
QByteArray otherSpelling(const QByteArray &className)
{
    if (className.startsWith("%Library."))
        return '%' + className.mid(9);
    if (className.startsWith('%') && !className.contains('.'))
        return "%Library." + className.mid(1);
    return {};
}

} // namespace

void SystemContext::addQueryProvider(std::shared_ptr<QueryProvider> provider)
{
    std::unique_lock guard(FProvidersMutex);
    FProviders.push_back(std::move(provider));
}

void SystemContext::removeQueryProvider(const std::shared_ptr<QueryProvider> &provider)
{
    std::unique_lock guard(FProvidersMutex);
    FProviders.erase(std::remove(FProviders.begin(), FProviders.end(), provider), FProviders.end());
}

void SystemContext::addFallbackQueryProvider(std::shared_ptr<QueryProvider> provider)
{
    std::unique_lock guard(FProvidersMutex);
    FFallbackProviders.push_back(std::move(provider));
}

std::vector<std::shared_ptr<QueryProvider>> SystemContext::providers() const
{
    std::shared_lock guard(FProvidersMutex);
    // The global-backed provider comes last, so a test's own provider can shadow it.
    std::vector<std::shared_ptr<QueryProvider>> all = FProviders;
    all.push_back(FDefaultProvider);
    all.insert(all.end(), FFallbackProviders.begin(), FFallbackProviders.end());
    return all;
}

std::optional<SystemContext::FoundQuery> SystemContext::findQuery(const GlobalStore &globals,
                                                                  const QByteArray &className,
                                                                  const QByteArray &queryName) const
{
    const auto all = providers();
    for (const QByteArray &name : {className, otherSpelling(className)}) {
        if (name.isEmpty())
            continue;
        for (const auto &p : all) {
            if (auto info = p->findQuery(globals, name, queryName))
                return FoundQuery{*info, p};
        }
    }
    return std::nullopt;
}

std::optional<ParameterInfo> SystemContext::findParameter(const GlobalStore &globals, const QByteArray &className,
                                                          const QByteArray &parameterName) const
{
    const auto all = providers();
    for (const QByteArray &name : {className, otherSpelling(className)}) {
        if (name.isEmpty())
            continue;
        for (const auto &p : all) {
            if (auto info = p->findParameter(globals, name, parameterName))
                return info;
        }
    }
    return std::nullopt;
}

} // namespace ts
