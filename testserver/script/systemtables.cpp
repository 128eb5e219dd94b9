#include "testserver/script/systemtables.h"

#include "testserver/store/globalstore.h"

namespace ts {

SystemTables::SystemTables()
    : FNamespaces{QByteArrayLiteral("%SYS"), QByteArrayLiteral("SAMPLES"), QByteArrayLiteral("USER")}
{
}

void SystemTables::enterJob(const JobEntry &entry)
{
    std::lock_guard guard(FMutex);
    FJobs[entry.job] = entry;
}

void SystemTables::leaveJob(int job)
{
    std::lock_guard guard(FMutex);
    FJobs.erase(job);
}

std::vector<SystemTables::JobEntry> SystemTables::jobs() const
{
    std::lock_guard guard(FMutex);
    std::vector<JobEntry> list;
    list.reserve(FJobs.size());
    for (const auto &[number, entry] : FJobs)
        list.push_back(entry);
    return list;
}

std::optional<SystemTables::JobEntry> SystemTables::job(int number) const
{
    std::lock_guard guard(FMutex);
    const auto it = FJobs.find(number);
    if (it == FJobs.end())
        return std::nullopt;
    return it->second;
}

QList<QByteArray> SystemTables::namespaces() const
{
    std::lock_guard guard(FMutex);
    return FNamespaces;
}

bool SystemTables::hasNamespace(const QByteArray &name) const
{
    std::lock_guard guard(FMutex);
    return FNamespaces.contains(name.toUpper());
}

bool SystemTables::addNamespace(const QByteArray &name)
{
    const QByteArray upper = name.toUpper();
    if (!isValidNamespaceName(upper))
        return false;
    std::lock_guard guard(FMutex);
    if (!FNamespaces.contains(upper))
        FNamespaces.append(upper);
    return true;
}

} // namespace ts
