#include "testserver/store/locktable.h"

#include <algorithm>
#include <chrono>

namespace ts {

namespace {

bool isPrefix(const Subscripts &shorter, const Subscripts &longer)
{
    if (shorter.size() > longer.size())
        return false;
    for (qsizetype i = 0; i < shorter.size(); ++i) {
        // Subscripts name the same node when they collate equal, which for our canonical
        // subscript texts is plain equality.
        if (shorter.at(i) != longer.at(i))
            return false;
    }
    return true;
}

} // namespace

bool LockTable::conflicts(quint64 job, const LockName &wanted) const
{
    for (const Entry &e : FEntries) {
        if (e.job == job || e.name != wanted.name || (e.shared && wanted.shared))
            continue;
        if (isPrefix(e.subs, wanted.subs) || isPrefix(wanted.subs, e.subs))
            return true;
    }
    return false;
}

LockTable::Entry *LockTable::entry(quint64 job, const QByteArray &name, const Subscripts &subs, bool shared)
{
    for (Entry &e : FEntries) {
        if (e.job == job && e.shared == shared && e.name == name && e.subs == subs)
            return &e;
    }
    return nullptr;
}

bool LockTable::lock(quint64 job, const QList<LockName> &names, int timeoutMs)
{
    std::unique_lock guard(FMutex);
    auto free = [&] {
        return FAborted || std::none_of(names.begin(), names.end(),
                                        [&](const LockName &n) { return conflicts(job, n); });
    };
    if (timeoutMs < 0) {
        FReleased.wait(guard, free);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!FReleased.wait_until(guard, deadline, free))
            return false;
    }
    if (FAborted)
        return false;
    for (const LockName &n : names) {
        if (Entry *e = entry(job, n.name, n.subs, n.shared))
            ++e->count;
        else
            FEntries.push_back(Entry{job, n.name, n.subs, 1, n.shared});
    }
    return true;
}

void LockTable::unlock(quint64 job, const QByteArray &name, const Subscripts &subs, bool shared)
{
    {
        std::lock_guard guard(FMutex);
        Entry *e = entry(job, name, subs, shared);
        if (!e || --e->count > 0)
            return;
        FEntries.erase(FEntries.begin() + (e - FEntries.data()));
    }
    FReleased.notify_all();
}

void LockTable::unlockAll(quint64 job)
{
    {
        std::lock_guard guard(FMutex);
        std::erase_if(FEntries, [job](const Entry &e) { return e.job == job; });
    }
    FReleased.notify_all();
}

int LockTable::count(quint64 job, const QByteArray &name, const Subscripts &subs, bool shared) const
{
    std::lock_guard guard(FMutex);
    for (const Entry &e : FEntries) {
        if (e.job == job && e.shared == shared && e.name == name && e.subs == subs)
            return e.count;
    }
    return 0;
}

bool LockTable::waitsAborted() const
{
    std::lock_guard guard(FMutex);
    return FAborted;
}

void LockTable::abortWaits()
{
    {
        std::lock_guard guard(FMutex);
        FAborted = true;
    }
    FReleased.notify_all();
}

} // namespace ts
