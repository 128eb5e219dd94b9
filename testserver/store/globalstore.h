#pragma once
// The globals shared by every job, the lock table and the data file.
//
// GlobalStore is thread-safe: each call takes the store's lock. GlobalData is the same store
// without any locking; it is what withLock() hands out, so that a multi-step operation (read a
// node, then set it; MERGE; $INCREMENT with the interpreter's own arithmetic) runs as one atomic
// step. Global names are given without the "^".

#include "testserver/store/locktable.h"
#include "testserver/store/mtree.h"

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>

namespace ts {

// A stored value keeps whether it is a number: numbers are kept as their canonical text with
// number = true, strings with number = false.
struct StoredValue {
    QByteArray text;
    bool number = false;
    qsizetype heapBytes() const { return text.size(); } // what the store's size estimate counts
    friend bool operator==(const StoredValue &, const StoredValue &) = default;
};

using GlobalTree = MTree<StoredValue>;

// True for a name a global may have: "%" or a letter first, then letters, digits and dots.
bool isValidGlobalName(const QByteArray &name);

class GlobalData {
public:
    GlobalData() = default;
    // Globals whose size counts on meter rather than on a meter of their own (a job's own
    // globals count with its locals).
    explicit GlobalData(std::shared_ptr<TreeMeter> meter) : FMeter(std::move(meter)) {}

    std::optional<StoredValue> get(const QByteArray &name, const Subscripts &subs) const;
    // False (nothing stored) when a subscript is "" (M's <SUBSCRIPT>) or the name is not valid.
    bool set(const QByteArray &name, const Subscripts &subs, StoredValue value);
    // MTree::changeWithChild on the global name; false as there, or when the global does not exist.
    template <class F> bool changeWithChild(const QByteArray &name, const Subscripts &subs, F &&change)
    {
        const auto it = FGlobals.find(stored(name));
        if (it == FGlobals.end() || !it->second.changeWithChild(subs, std::forward<F>(change)))
            return false;
        ++FChanges;
        ++FGeneration;
        return true;
    }
    void kill(const QByteArray &name, const Subscripts &subs);
    int data(const QByteArray &name, const Subscripts &subs) const;
    QByteArray order(const QByteArray &name, const Subscripts &subs, int direction = 1) const;
    std::optional<Subscripts> query(const QByteArray &name, const Subscripts &subs,
                                    int direction = 1) const;
    // The next (previous) global name that has any data; "" starts from either end and is the
    // answer when there is none.
    QByteArray orderGlobalName(const QByteArray &name, int direction = 1) const;
    // MERGE ^name(subs)=^fromName(fromSubs); false (nothing changed) when a target subscript is
    // "" or the name is not valid.
    bool merge(const QByteArray &name, const Subscripts &subs, const QByteArray &fromName,
               const Subscripts &fromSubs);
    // Read-only access to a whole global (nullptr when it has no data): for forEachUnder and
    // for merging into locals.
    const GlobalTree *tree(const QByteArray &name) const;
    void clear();
    bool empty() const { return FGlobals.empty(); }
    // Incremented by every set, kill, merge and clear (whatever it changed).
    quint64 changes() const { return FChanges.load(); }
    // Changes with every change of the content, an exchange of the whole content included:
    // while it stays the same, nothing read from the store can have changed.
    quint64 generation() const { return FGeneration.load(); }

    // The data-file text (see globalfile.cpp for the format).
    QByteArray exportText() const;
    // Replaces the whole content with the parsed text; on a malformed text sets *error ("line N:
    // ...") and leaves the content as it was.
    bool importText(const QByteArray &text, QString *error);
    // Exchanges the globals (not the change counts) with other.
    void swapContent(GlobalData &other)
    {
        FGlobals.swap(other.FGlobals);
        FMeter.swap(other.FMeter); // each tree counts on the meter of the data it belongs to
        ++FGeneration;
    }
    // What the globals hold, in bytes (an estimate: values, subscripts and nodes).
    qint64 bytes() const { return FMeter->bytes; }

    // A global mapping, as a server maps a global name onto storage kept elsewhere: from now on
    // every access to alias (reads, writes, kills, merges) works on target, and only target
    // appears in the directory and in the data file.
    void mapGlobal(const QByteArray &alias, const QByteArray &target) { FMappings[alias] = target; }

private:
    // The name a global is stored under.
    const QByteArray &stored(const QByteArray &name) const
    {
        if (FMappings.empty())
            return name;
        const auto it = FMappings.find(name);
        return it == FMappings.end() ? name : it->second;
    }

    GlobalTree &writableTree(const QByteArray &name);

    std::map<QByteArray, GlobalTree> FGlobals;   // byte order, as $ORDER(^%) lists them
    std::map<QByteArray, QByteArray> FMappings;  // alias -> stored name
    std::shared_ptr<TreeMeter> FMeter = std::make_shared<TreeMeter>();
    std::atomic<quint64> FChanges{0};
    std::atomic<quint64> FGeneration{0};
};

class GlobalStore {
public:
    std::optional<StoredValue> get(const QByteArray &name, const Subscripts &subs) const;
    bool set(const QByteArray &name, const Subscripts &subs, StoredValue value);
    void kill(const QByteArray &name, const Subscripts &subs);
    int data(const QByteArray &name, const Subscripts &subs) const;
    QByteArray order(const QByteArray &name, const Subscripts &subs, int direction = 1) const;
    std::optional<Subscripts> query(const QByteArray &name, const Subscripts &subs,
                                    int direction = 1) const;
    QByteArray orderGlobalName(const QByteArray &name, int direction = 1) const;

    // Atomic read-modify-write of one node: compute gets the current value (nullopt when the
    // node has none) and returns the new one, which is stored and returned. $INCREMENT is this
    // with the interpreter's arithmetic. Returns nullopt (nothing stored) when a subscript is "".
    std::optional<StoredValue> update(
        const QByteArray &name, const Subscripts &subs,
        const std::function<StoredValue(const std::optional<StoredValue> &)> &compute);

    // Runs fn(GlobalData &) under the store's exclusive lock and returns what fn returns.
    // fn must not call back into this GlobalStore (it would deadlock); locks are separate.
    template <class F> decltype(auto) withLock(F &&fn)
    {
        std::unique_lock guard(FMutex);
        const SizeRefresh refresh{*this};
        return std::forward<F>(fn)(FData);
    }
    // The same under a shared lock, for multi-step reads.
    template <class F> decltype(auto) withReadLock(F &&fn) const
    {
        std::shared_lock guard(FMutex);
        return std::forward<F>(fn)(std::as_const(FData));
    }

    // The lock table (M's LOCK). Lock names as LockTable wants them: "^X" for a global.
    bool lock(quint64 job, const QByteArray &name, const Subscripts &subs, int timeoutMs)
    {
        return FLocks.lock(job, name, subs, timeoutMs);
    }
    bool lock(quint64 job, const QList<LockName> &names, int timeoutMs)
    {
        return FLocks.lock(job, names, timeoutMs);
    }
    void unlock(quint64 job, const QByteArray &name, const Subscripts &subs, bool shared = false)
    {
        FLocks.unlock(job, name, subs, shared);
    }
    void unlockAll(quint64 job) { FLocks.unlockAll(job); }
    // See GlobalData::mapGlobal.
    void mapGlobal(const QByteArray &alias, const QByteArray &target)
    {
        std::unique_lock guard(FMutex);
        FData.mapGlobal(alias, target);
    }
    // When a job ends: every lock it holds goes.
    void releaseAll(quint64 job) { FLocks.unlockAll(job); }
    LockTable &locks() { return FLocks; }

    // The data file. load replaces the whole store; on failure (unreadable, malformed: the error
    // names the line) the store is unchanged. save writes a temporary file beside path and
    // renames it over path, so path always holds either the old or the new complete store.
    bool load(const QString &path, QString *error);
    bool save(const QString &path, QString *error) const;
    QByteArray exportText() const;
    bool importText(const QByteArray &text, QString *error);

    // Changes since the store was made (sets, kills, merges, clears; loads do not count), so
    // that the server can save after every N of them.
    quint64 changes() const { return FData.changes(); }
    quint64 generation() const { return FData.generation(); }
    void clear();

    // The store lives in memory: past its capacity (bytes; 0: none) the interpreter refuses
    // to write more globals (<FILEFULL>, as a full database does) until some are killed.
    void setCapacity(qint64 bytes) { FCapacity.store(bytes); }
    qint64 capacity() const { return FCapacity.load(); }
    qint64 bytes() const { return FBytes.load(std::memory_order_relaxed); }
    bool full() const
    {
        const qint64 limit = capacity();
        return limit > 0 && bytes() > limit;
    }

private:
    // Every change under the exclusive lock leaves the size here on its way out, so that bytes()
    // and full() need no lock.
    struct SizeRefresh {
        GlobalStore &store;
        ~SizeRefresh() { store.FBytes.store(store.FData.bytes(), std::memory_order_relaxed); }
    };

    mutable std::shared_mutex FMutex;
    GlobalData FData;
    LockTable FLocks;
    std::atomic<qint64> FCapacity{0};
    std::atomic<qint64> FBytes{0};
};

} // namespace ts
