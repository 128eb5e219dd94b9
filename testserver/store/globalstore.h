#pragma once
// The globals shared by every job, per namespace, the lock table and the data file.
//
// GlobalStore is thread-safe: each call takes the store's lock. GlobalData is the same store
// without any locking; it is what withLock() hands out, so that a multi-step operation (read a
// node, then set it; MERGE; $INCREMENT with the interpreter's own arithmetic) runs as one atomic
// step. Both see the globals from one namespace. Global names are given without the "^".

#include "testserver/store/locktable.h"
#include "testserver/store/mtree.h"

#include <QString>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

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

// Namespaces. Each namespace keeps its globals in a database of its own; the system namespace's
// database also holds every "%" global, which every namespace sees, and the "%" items of the
// routine and class storage globals (^ROUTINE("%Z",...), ^KRVClassDef("%Library.X",...)), which
// every namespace finds beside its own items, as a server maps its system library in. A store
// seen without a namespace named is seen from the default namespace.
inline const QByteArray DefaultNamespace = QByteArrayLiteral("USER");
inline const QByteArray SystemNamespace = QByteArrayLiteral("%SYS");
// True for a name a namespace may have: "%" or a letter first, then letters, digits, "_" and "-".
bool isValidNamespaceName(const QByteArray &name);
// The routine and class storage globals, whose "%" items live in the system database.
bool isItemStorageGlobal(const QByteArray &name);
// The database a node of the global name lives in, seen from nameSpace (names upper case).
QByteArray databaseOf(const QByteArray &nameSpace, const QByteArray &name, const Subscripts &subs);

// The global that holds the class definitions of a namespace.
inline const QByteArray ClassDefinitionGlobal = QByteArrayLiteral("KRVClassDef");
// The database that holds a class's definition seen from nameSpace: the system's for a "%" class
// (the class global keeps items), the namespace's own for any other. Caches of classes keep them
// per database, so that every namespace that sees the same definition shares one entry.
inline const QByteArray &classDatabase(const QByteArray &nameSpace, const QByteArray &className)
{
    return className.startsWith('%') ? SystemNamespace : nameSpace;
}

// Something kept per class as the namespaces see it (see classDatabase), found without making a
// key or hashing more than the class name once; not thread-safe.
template <class T> class PerClassTable {
public:
    T *find(const QByteArray &nameSpace, const QByteArray &className)
    {
        Classes *classes = database(classDatabase(nameSpace, className));
        if (!classes)
            return nullptr;
        const auto it = classes->find(className);
        return it == classes->end() ? nullptr : &it->second;
    }
    T &operator()(const QByteArray &nameSpace, const QByteArray &className)
    {
        const QByteArray &name = classDatabase(nameSpace, className);
        Classes *classes = database(name);
        if (!classes)
            classes = &FDatabases.emplace_back(name, Classes()).second;
        return (*classes)[className];
    }
    void remove(const QByteArray &nameSpace, const QByteArray &className)
    {
        if (Classes *classes = database(classDatabase(nameSpace, className)))
            classes->erase(className);
    }

private:
    struct NameHash {
        size_t operator()(const QByteArray &name) const
        {
            return std::hash<std::string_view>()(std::string_view(name.constData(), size_t(name.size())));
        }
    };
    using Classes = std::unordered_map<QByteArray, T, NameHash>;
    // A server has a handful of databases: a list is quicker to search than a table.
    Classes *database(const QByteArray &name)
    {
        for (auto &[database, classes] : FDatabases) {
            if (database == name)
                return &classes;
        }
        return nullptr;
    }
    std::list<std::pair<QByteArray, Classes>> FDatabases;
};

// A stamp no content has had before in this process (see GlobalContent::shape).
quint64 newContentShape();

// The globals of every database, and what they are counted on.
struct GlobalContent {
    std::map<QByteArray, std::map<QByteArray, GlobalTree>> databases; // database -> its globals in byte order
    std::map<QByteArray, QByteArray> mappings;                         // alias -> stored name
    std::shared_ptr<TreeMeter> meter = std::make_shared<TreeMeter>();
    std::atomic<quint64> changes{0};
    std::atomic<quint64> generation{0};
    // Stamped anew whenever a node or tree may have gone (a kill, a merge, a clear, an exchange
    // of the content) or a name may lead elsewhere (a mapping): while it stays the same, a node
    // found before is still where it was, though its value may have changed and nodes may have
    // been added beside it. Stamps are never reused, so a content made where another one was
    // never carries the other's stamp. Changed under the store's exclusive lock only.
    quint64 shape = newContentShape();
    void reshaped() { shape = newContentShape(); }
};

// The globals as one namespace sees them. A GlobalData made on its own owns its content (a
// job's own globals, a file being parsed); the store's lock hands out views of the store's.
class GlobalData {
public:
    GlobalData();
    // Globals whose size counts on meter rather than on a meter of their own (a job's own
    // globals count with its locals).
    explicit GlobalData(std::shared_ptr<TreeMeter> meter);
    // A view of content from nameSpace.
    GlobalData(GlobalContent &content, QByteArray nameSpace);
    GlobalData(const GlobalData &) = delete;
    GlobalData &operator=(const GlobalData &) = delete;

    const QByteArray &nameSpace() const { return FNameSpace; }
    // The same content seen from another namespace (a view that lives no longer than this one).
    GlobalData in(const QByteArray &nameSpace) const { return GlobalData(*FContent, nameSpace.toUpper()); }
    GlobalData(GlobalData &&other) noexcept = default;

    std::optional<StoredValue> get(const QByteArray &name, const Subscripts &subs) const;
    // False (nothing stored) when a subscript is "" (M's <SUBSCRIPT>) or the name is not valid.
    bool set(const QByteArray &name, const Subscripts &subs, StoredValue value);
    // MTree::changeWithChild on the global name; false as there, or when the global does not exist.
    template <class F> bool changeWithChild(const QByteArray &name, const Subscripts &subs, F &&change)
    {
        GlobalTree *t = nullptr;
        const GlobalTree::Node *n = changedNode(name, subs, &t);
        if (!n || !t->changeWithChildAt(subs, *n, std::forward<F>(change)))
            return false;
        ++FContent->changes;
        ++FContent->generation;
        return true;
    }
    void kill(const QByteArray &name, const Subscripts &subs);
    int data(const QByteArray &name, const Subscripts &subs) const;
    QByteArray order(const QByteArray &name, const Subscripts &subs, int direction = 1) const;
    std::optional<Subscripts> query(const QByteArray &name, const Subscripts &subs,
                                    int direction = 1) const;
    // The next (previous) global name that has any data in this namespace; "" starts from either
    // end and is the answer when there is none.
    QByteArray orderGlobalName(const QByteArray &name, int direction = 1) const;
    // MERGE ^name(subs)=^fromName(fromSubs), the source seen from from's namespace; false
    // (nothing changed) when a target subscript is "" or the name is not valid.
    bool merge(const QByteArray &name, const Subscripts &subs, const GlobalData &from,
               const QByteArray &fromName, const Subscripts &fromSubs);
    bool merge(const QByteArray &name, const Subscripts &subs, const QByteArray &fromName,
               const Subscripts &fromSubs)
    {
        return merge(name, subs, *this, fromName, fromSubs);
    }
    // Read-only access to the tree that holds the node ^name(subs) (nullptr when there is none),
    // for forEachUnder and for merging into locals: walk it at subs only. For a routine or class
    // storage global without subscripts it is the namespace's items and the system's together,
    // a copy that lives as long as this view.
    const GlobalTree *tree(const QByteArray &name, const Subscripts &subs = {}) const;
    void clear();
    bool empty() const;
    // The namespaces whose databases hold any globals.
    QList<QByteArray> namespaces() const;
    // Incremented by every set, kill, merge and clear (whatever it changed).
    quint64 changes() const { return FContent->changes.load(); }
    // Changes with every change of the content, an exchange of the whole content included:
    // while it stays the same, nothing read from the store can have changed.
    quint64 generation() const { return FContent->generation.load(); }

    // The data-file text of every namespace (see globalfile.cpp for the format).
    QByteArray exportText() const;
    // Replaces the whole content with the parsed text; on a malformed text sets *error ("line N:
    // ...") and leaves the content as it was. The nodes of a file of the first format, which
    // has no namespaces, go to this view's namespace.
    bool importText(const QByteArray &text, QString *error);
    // Exchanges the globals (not the change counts) with other.
    void swapContent(GlobalData &other)
    {
        FContent->databases.swap(other.FContent->databases);
        FContent->meter.swap(other.FContent->meter); // each tree counts on the meter of the data it belongs to
        ++FContent->generation;
        FContent->reshaped();
        other.FContent->reshaped();
    }
    // What the globals hold, in bytes (an estimate: values, subscripts and nodes).
    qint64 bytes() const { return FContent->meter->bytes; }

    // A global mapping, as a server maps a global name onto storage kept elsewhere: from now on
    // every access to alias (reads, writes, kills, merges) works on target, and only target
    // appears in the directory and in the data file.
    void mapGlobal(const QByteArray &alias, const QByteArray &target)
    {
        FContent->mappings[alias] = target;
        ++FContent->generation; // what reads of alias see has changed
        FContent->reshaped();
    }

private:
    // The name a global is stored under.
    const QByteArray &stored(const QByteArray &name) const
    {
        const auto &mappings = FContent->mappings;
        if (mappings.empty())
            return name;
        const auto it = mappings.find(name);
        return it == mappings.end() ? name : it->second;
    }
    // True when ^name without subscripts spans this namespace's database and the system's.
    bool spansDatabases(const QByteArray &storedName) const
    {
        return FNameSpace != SystemNamespace && isItemStorageGlobal(storedName);
    }
    const GlobalTree *findTree(const QByteArray &database, const QByteArray &storedName) const;
    GlobalTree *mutableTree(const QByteArray &database, const QByteArray &storedName);
    GlobalTree &writableTree(const QByteArray &database, const QByteArray &storedName);
    void dropIfEmpty(const QByteArray &database, const QByteArray &storedName);
    // The node of ^name(subs) and its tree, for a change below it; nullptr when there is none.
    // Changes made one after another below one node (the blocks of a BLOB) find it once.
    const GlobalTree::Node *changedNode(const QByteArray &name, const Subscripts &subs, GlobalTree **tree);
    // The node of ^name(subs) as this namespace sees it; nullptr when there is none.
    const GlobalTree::Node *findNode(const QByteArray &storedName, const Subscripts &subs) const;
    void changed()
    {
        ++FContent->changes;
        ++FContent->generation;
    }

    std::unique_ptr<GlobalContent> FOwned;
    GlobalContent *FContent = nullptr;
    QByteArray FNameSpace = DefaultNamespace;
    mutable std::list<GlobalTree> FJoined; // trees made by tree() for this view
};

// The store shared by every job, seen from one namespace: a handle. Handles made by
// inNamespace share the globals, the lock table, the data file's content and the limits.
class GlobalStore {
public:
    GlobalStore(); // a new, empty store, seen from the default namespace
    GlobalStore(GlobalStore &&) noexcept = default;
    GlobalStore &operator=(GlobalStore &&) noexcept = default;
    GlobalStore(const GlobalStore &) = delete;
    GlobalStore &operator=(const GlobalStore &) = delete;

    // The same store seen from nameSpace (upper case).
    GlobalStore inNamespace(const QByteArray &nameSpace) const;
    const QByteArray &nameSpace() const { return FNameSpace; }
    // The namespaces whose databases hold any globals.
    QList<QByteArray> namespaces() const;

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
        std::unique_lock guard(FShared->mutex);
        const SizeRefresh refresh{*FShared};
        GlobalData data(FShared->content, FNameSpace);
        return std::forward<F>(fn)(data);
    }
    // The same under a shared lock, for multi-step reads.
    template <class F> decltype(auto) withReadLock(F &&fn) const
    {
        std::shared_lock guard(FShared->mutex);
        const GlobalData data(FShared->content, FNameSpace);
        return std::forward<F>(fn)(data);
    }

    // The lock table (M's LOCK). Lock names as LockTable wants them: "^X" for a global, which
    // names the global of the database it lives in as seen from this namespace.
    bool lock(quint64 job, const QByteArray &name, const Subscripts &subs, int timeoutMs)
    {
        return FShared->locks.lock(job, lockName(name, subs), subs, timeoutMs);
    }
    bool lock(quint64 job, QList<LockName> names, int timeoutMs)
    {
        for (LockName &n : names)
            n.name = lockName(n.name, n.subs);
        return FShared->locks.lock(job, names, timeoutMs);
    }
    void unlock(quint64 job, const QByteArray &name, const Subscripts &subs, bool shared = false)
    {
        FShared->locks.unlock(job, lockName(name, subs), subs, shared);
    }
    void unlockAll(quint64 job) { FShared->locks.unlockAll(job); }
    // The name LockTable knows a lock by: a global of the default namespace's database keeps its
    // "^X"; one of another database is "^|DATABASE|X".
    QByteArray lockName(const QByteArray &name, const Subscripts &subs) const;
    // See GlobalData::mapGlobal.
    void mapGlobal(const QByteArray &alias, const QByteArray &target)
    {
        std::unique_lock guard(FShared->mutex);
        FShared->content.mappings[alias] = target;
        ++FShared->content.generation; // what reads of alias see has changed
        FShared->content.reshaped();
    }
    // When a job ends: every lock it holds goes.
    void releaseAll(quint64 job) { FShared->locks.unlockAll(job); }
    LockTable &locks() { return FShared->locks; }

    // The data file, every namespace in it. load replaces the whole store; on failure
    // (unreadable, malformed: the error names the line) the store is unchanged. save writes a
    // temporary file beside path and renames it over path, so path always holds either the old
    // or the new complete store. A file of the older format, without namespaces, loads into
    // the namespace this handle sees (its "%" globals into the system's).
    bool load(const QString &path, QString *error);
    bool save(const QString &path, QString *error) const;
    QByteArray exportText() const;
    bool importText(const QByteArray &text, QString *error);

    // Changes since the store was made (sets, kills, merges, clears; loads do not count), so
    // that the server can save after every N of them.
    quint64 changes() const { return FShared->content.changes.load(); }
    quint64 generation() const { return FShared->content.generation.load(); }
    void clear();

    // The store lives in memory: past its capacity (bytes; 0: none) the interpreter refuses
    // to write more globals (<FILEFULL>, as a full database does) until some are killed.
    void setCapacity(qint64 bytes) { FShared->capacity.store(bytes); }
    qint64 capacity() const { return FShared->capacity.load(); }
    qint64 bytes() const { return FShared->bytes.load(std::memory_order_relaxed); }
    bool full() const
    {
        const qint64 limit = capacity();
        return limit > 0 && bytes() > limit;
    }

private:
    struct Shared {
        mutable std::shared_mutex mutex;
        GlobalContent content;
        LockTable locks;
        std::atomic<qint64> capacity{0};
        std::atomic<qint64> bytes{0};
    };
    // Every change under the exclusive lock leaves the size here on its way out, so that bytes()
    // and full() need no lock.
    struct SizeRefresh {
        Shared &shared;
        ~SizeRefresh() { shared.bytes.store(shared.content.meter->bytes, std::memory_order_relaxed); }
    };
    GlobalStore(std::shared_ptr<Shared> shared, QByteArray nameSpace)
        : FShared(std::move(shared)), FNameSpace(std::move(nameSpace)) {}

    std::shared_ptr<Shared> FShared;
    QByteArray FNameSpace = DefaultNamespace;
};

} // namespace ts
