/*
 * Holds the globals as one tree per global, grouped by database, and works out for each reference
 * which database it belongs to. GlobalData does the work on the trees, and the reads and writes of
 * GlobalStore reach it through withReadLock or withLock. A routine or class storage global seen
 * from an ordinary namespace is spread over two trees, its own and the "%" items of the system's,
 * so walks, kills and merges of the whole global have to treat both. Per-thread cursors shorten
 * repeated access to neighbouring or identical nodes. They hold bare pointers into the trees, so
 * an operation that can free nodes must call reshaped, which makes the cursors stop matching.
 */
#include "testserver/store/globalstore.h"

#include <QFile>
#include <QSaveFile>

#include <set>

namespace ts {

// The name is expected without its "^", which would fail the test of the first character. Letters
// are compared as ASCII ranges, so the result does not depend on the locale.
bool isValidGlobalName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.at(0) != '%' && !isLetter(name.at(0)))
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const char c = name.at(i);
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '.')
            return false;
    }
    return true;
}

namespace {

// Where a value may be written: a valid global name and no "" subscript (M's <SUBSCRIPT>). The
// namespace written in must be one the data file can name as well (isValidNamespaceName).
bool writableNode(const QByteArray &name, const Subscripts &subs)
{
    return validSubscripts(subs) && isValidGlobalName(name);
}

} // namespace

bool isItemStorageGlobal(const QByteArray &name)
{
    // Built once, on the first call. The match is exact, case included.
    static const std::set<QByteArray> names{"ROUTINE", "rMAC", "rINC", "rOBJ", "rINDEX", "KRVClassDef", "KRVCompiled"};
    return names.count(name) != 0;
}

QByteArray databaseOf(const QByteArray &nameSpace, const QByteArray &name, const Subscripts &subs)
{
    // A "%" name decides alone, whatever the subscripts. For a storage global the first subscript
    // decides: seen from APP, ROUTINE("%X") is in the system database and ROUTINE("X") in APP.
    // ROUTINE without subscripts also gives APP, although the system's "%" items belong to what
    // APP sees, so callers that handle the whole global must add those themselves.
    if (name.startsWith('%'))
        return SystemNamespace;
    if (!subs.isEmpty() && subs.first().startsWith('%') && isItemStorageGlobal(name))
        return SystemNamespace;
    return nameSpace;
}

namespace {

// Of a routine or class storage global seen from another namespace than the system's: which
// first-level items a database contributes.
bool systemItem(const QByteArray &key) { return key.startsWith('%'); }
// The exact complement of systemItem, so an item is contributed by one of the two databases and
// never by both.
bool ownItem(const QByteArray &key) { return !systemItem(key); }

// Orders two nodes as a walk meets them: the first differing subscript decides, and when one list
// is the start of the other the shorter comes first, so (1) is before (1,2).
int compareSubscripts(const Subscripts &a, const Subscripts &b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (const int c = collate(a.at(i), b.at(i)))
            return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// MTree::order on a first-level subscript, skipping the keys for which keep is false.
template <class Keep>
QByteArray keptOrder(const GlobalTree *tree, QByteArray key, int direction, Keep keep)
{
    if (!tree)
        return {};
    // The step comes before the test, so the key passed in is never returned itself. An empty key
    // starts at the end the direction begins from, and an empty result ends the walk.
    do
        key = tree->order({key}, direction);
    while (!key.isEmpty() && !keep(key));
    return key;
}

// MTree::query, skipping the first-level items for which keep is false.
template <class Keep>
std::optional<Subscripts> keptQuery(const GlobalTree *tree, const Subscripts &subs, int direction, Keep keep)
{
    if (!tree)
        return std::nullopt;
    std::optional<Subscripts> found = tree->query(subs, direction);
    // A rejected item is left as a whole, not node by node, so the cost does not grow with the
    // number of nodes below it.
    while (found && !keep(found->first())) {
        const QByteArray item = found->first();
        if (direction < 0) {
            // Going backward, what precedes the item's own node is already outside its subtree, so
            // one query is enough.
            found = tree->query({item}, -1);
            continue;
        }
        // Going forward, a query from the item would enter its subtree, so the next item is found
        // with order first.
        const QByteArray next = tree->order({item}, 1);
        if (next.isEmpty())
            return std::nullopt;
        // data gives 1 or 11 when the node has a value, and the item itself is then the answer.
        // With 10 the remainder is 0, and query finds the first node with a value below it.
        found = tree->data({next}) % 10 ? std::optional<Subscripts>(Subscripts{next}) : tree->query({next}, 1);
    }
    return found;
}

// The nearer of two answers of a walk in direction ("" or nullopt: none).
QByteArray nearer(const QByteArray &a, const QByteArray &b, int direction)
{
    // An empty key means that walk found nothing, so the other answer wins; if both are empty, so
    // is the result.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? b : a;
    // Of "5" and "7", a forward walk takes "5" and a backward walk takes "7".
    return (collate(a, b) < 0) == (direction >= 0) ? a : b;
}

} // namespace

// ---- GlobalData -----------------------------------------------------------------------------

quint64 newContentShape()
{
    // Each call gets a number of its own, in any thread. Relaxed ordering is enough because only
    // uniqueness matters, not the order of other memory writes. The first number is 1, so the 0 in
    // an unused cursor is not one that was handed out.
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// FContent points into FOwned, so FOwned has to be initialised first; that depends on the order in
// which the class declares them.
GlobalData::GlobalData() : FOwned(std::make_unique<GlobalContent>()), FContent(FOwned.get()) {}

GlobalData::GlobalData(std::shared_ptr<TreeMeter> meter) : GlobalData()
{
    // Kept in the content, from where writableTree hands it to the trees.
    FContent->meter = std::move(meter);
}

// Makes a view: it works on content owned elsewhere and owns none itself, so the content must
// outlive it.
GlobalData::GlobalData(GlobalContent &content, QByteArray nameSpace)
    : FContent(&content), FNameSpace(std::move(nameSpace))
{
}

// Looks in exactly the database given and applies no mapping, so callers pass the result of
// databaseOf or name a database on purpose. A missing database and a missing global both give
// nullptr.
const GlobalTree *GlobalData::findTree(const QByteArray &database, const QByteArray &storedName) const
{
    const auto db = FContent->databases.find(database);
    if (db == FContent->databases.end())
        return nullptr;
    const auto it = db->second.find(storedName);
    return it == db->second.end() ? nullptr : &it->second;
}

GlobalTree *GlobalData::mutableTree(const QByteArray &database, const QByteArray &storedName)
{
    // The cast is sound because this method is not const, so the content may be changed. Unlike
    // writableTree, it creates nothing.
    return const_cast<GlobalTree *>(findTree(database, storedName));
}

GlobalTree &GlobalData::writableTree(const QByteArray &database, const QByteArray &storedName)
{
    // Creates the database and the tree when they are missing, so callers check name and
    // subscripts beforehand; otherwise a refused write would leave an empty tree behind.
    GlobalTree &t = FContent->databases[database][storedName];
    // A new tree gets the meter before its first value is written.
    if (!t.metered())
        t.setMeter(FContent->meter);
    return t;
}

void GlobalData::dropIfEmpty(const QByteArray &database, const QByteArray &storedName)
{
    const auto db = FContent->databases.find(database);
    if (db == FContent->databases.end())
        return;
    const auto it = db->second.find(storedName);
    if (it != db->second.end() && it->second.empty())
        db->second.erase(it);
    // The database entry goes with its last global, because empty and namespaces judge by the
    // entries alone.
    if (db->second.empty())
        FContent->databases.erase(db);
}

const GlobalTree::Node *GlobalData::findNode(const QByteArray &storedName, const Subscripts &subs) const
{
    // For a storage global without subscripts this can be a node of a joined copy and not of the
    // stored trees (see tree).
    const GlobalTree *t = tree(storedName, subs);
    return t ? t->find(subs) : nullptr;
}

namespace {

// Where this thread's last read of a node two or more levels deep ended: the node's parent and
// the node's place among its siblings, with what the read was for. A loop over consecutive
// subscripts (the blocks of a BLOB, the lines of a routine) finds each next node beside the
// last one instead of walking down from the global again. Only trusted for the same content
// with the same shape, the same name as given, the same namespace and the same subscripts
// above the last.
struct ReadCursor {
    const GlobalContent *content = nullptr;
    quint64 shape = 0;
    QByteArray name;
    QByteArray nameSpace;
    Subscripts subs; // a node below parent: all but its last subscript must match
    // A bare pointer that keeps nothing alive; it and the iterator may be used only after the
    // content and the shape have been found equal.
    const GlobalTree::Node *parent = nullptr;
    decltype(GlobalTree::Node::children)::const_iterator at;
};
// One per thread, so readers holding the read lock together do not disturb each other's cursor.
thread_local ReadCursor readCursor;

// Names and subscripts checked against the cursors are mostly the very same text they were
// taken from: the same bytes in the same place need no comparison.
bool sameText(const QByteArray &a, const QByteArray &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool sameParent(const Subscripts &a, const Subscripts &b)
{
    // The last subscripts are not compared: (5,1) and (5,2) have the same parent, (5) and (5,1) do
    // not.
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (!sameText(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

} // namespace

std::optional<StoredValue> GlobalData::get(const QByteArray &name, const Subscripts &subs) const
{
    // A node that has only descendants gives nullopt, just like a node that does not exist.
    const auto valueOf = [](const GlobalTree::Node *n) {
        return n && n->value ? std::optional<StoredValue>(*n->value) : std::nullopt;
    };
    ReadCursor &cursor = readCursor;
    // With one subscript or none, the subscript may choose the database (databaseOf): such a
    // read is made in full.
    if (subs.size() < 2) {
        const QByteArray &global = stored(name);
        const GlobalTree *t = findTree(databaseOf(FNameSpace, global, subs), global);
        return valueOf(t ? t->find(subs) : nullptr);
    }
    const QByteArray &last = subs.last();
    if (cursor.content == FContent && cursor.shape == FContent->shape && sameText(cursor.name, name)
        && sameText(cursor.nameSpace, FNameSpace) && sameParent(cursor.subs, subs)) {
        // The node read last, or the one after it.
        auto at = cursor.at;
        // After a read of block 3, reading 3 again matches at once and reading 4 matches after one
        // step. Anything else is searched for among the siblings. The cursor never holds the end
        // iterator, so reading its key first is allowed.
        if (at->first != last && (++at == cursor.parent->children.end() || at->first != last))
            at = cursor.parent->children.find(last);
        if (at != cursor.parent->children.end()) {
            cursor.at = at;
            return valueOf(at->second.get());
        }
        // The parent is known to be the right one, so a failed search settles that the node is
        // missing. The cursor stays where it was.
        return std::nullopt;
    }
    const QByteArray &global = stored(name);
    const GlobalTree *t = findTree(databaseOf(FNameSpace, global, subs), global);
    if (!t)
        return std::nullopt;
    // Walked by hand instead of with find, because the cursor needs the parent and the place among
    // its children.
    const GlobalTree::Node *parent = &t->root();
    for (qsizetype i = 0; i + 1 < subs.size(); ++i) {
        const auto it = parent->children.find(subs.at(i));
        if (it == parent->children.end())
            return std::nullopt;
        parent = it->second.get();
    }
    const auto at = parent->children.find(last);
    if (at == parent->children.end())
        return std::nullopt;
    // Stored only when the node was found, so the iterator can be dereferenced on the next read.
    cursor.content = FContent;
    cursor.shape = FContent->shape;
    cursor.name = name;
    cursor.nameSpace = FNameSpace;
    cursor.subs = subs;
    cursor.parent = parent;
    cursor.at = at;
    return valueOf(at->second.get());
}

// Finds an existing node and its tree for a change; it never creates one. When the node is missing
// the result is nullptr and *tree is left untouched. Unlike get, a repeat must match in all
// subscripts, the last included.
const GlobalTree::Node *GlobalData::changedNode(const QByteArray &name, const Subscripts &subs, GlobalTree **tree)
{
    // The node changed last in this thread, and what it was found for (see ReadCursor).
    struct Last {
        const GlobalContent *content = nullptr;
        quint64 shape = 0;
        QByteArray name;
        QByteArray nameSpace;
        Subscripts subs;
        GlobalTree *tree = nullptr;
        const GlobalTree::Node *node = nullptr;
    };
    thread_local Last last;
    if (last.content == FContent && last.shape == FContent->shape && sameText(last.name, name)
        && sameText(last.nameSpace, FNameSpace) && last.subs.size() == subs.size()
        && std::equal(subs.begin(), subs.end(), last.subs.begin(), sameText)) {
        *tree = last.tree;
        return last.node;
    }
    const QByteArray &global = stored(name);
    GlobalTree *t = mutableTree(databaseOf(FNameSpace, global, subs), global);
    const GlobalTree::Node *n = t ? t->find(subs) : nullptr;
    if (!n)
        return nullptr;
    // Only successful searches are remembered, so a node created later is not hidden by an earlier
    // miss.
    last = Last{FContent, FContent->shape, name, FNameSpace, subs, t, n};
    *tree = t;
    return n;
}

bool GlobalData::set(const QByteArray &name, const Subscripts &subs, StoredValue value)
{
    // Refused before writableTree is called, which would already create the tree.
    if (!writableNode(name, subs) || !isValidNamespaceName(FNameSpace))
        return false;
    const QByteArray &global = stored(name);
    writableTree(databaseOf(FNameSpace, global, subs), global).set(subs, std::move(value));
    // The shape is not renewed here: the cursors count on a write leaving existing nodes and
    // iterators where they are.
    changed();
    return true;
}

void GlobalData::kill(const QByteArray &name, const Subscripts &subs)
{
    changed();
    // Killing frees nodes that cursors may point to, so the shape changes even if nothing turns
    // out to be there.
    FContent->reshaped();
    const QByteArray &global = stored(name);
    const QByteArray database = databaseOf(FNameSpace, global, subs);
    if (GlobalTree *t = mutableTree(database, global)) {
        t->kill(subs);
        dropIfEmpty(database, global);
    }
    // Killing a whole storage global from APP also removes the "%" items APP sees in the system
    // database. The system's other items are not visible from APP and stay.
    if (subs.isEmpty() && spansDatabases(global)) {
        if (GlobalTree *system = mutableTree(SystemNamespace, global)) {
            // Each round starts from the beginning again, since the item just found has been
            // removed.
            for (QByteArray item = keptOrder(system, {}, 1, systemItem); !item.isEmpty();
                 item = keptOrder(system, {}, 1, systemItem))
                system->kill({item});
            dropIfEmpty(SystemNamespace, global);
        }
    }
}

int GlobalData::data(const QByteArray &name, const Subscripts &subs) const
{
    const QByteArray &global = stored(name);
    const GlobalTree *t = findTree(databaseOf(FNameSpace, global, subs), global);
    int d = t ? t->data(subs) : 0;
    // The system's "%" items count as descendants: 0 becomes 10 and 1 becomes 11. From 10 on
    // descendants are already reported, so the second tree need not be searched.
    if (subs.isEmpty() && d < 10 && spansDatabases(global)
        && !keptOrder(findTree(SystemNamespace, global), {}, 1, systemItem).isEmpty())
        d += 10;
    return d;
}

QByteArray GlobalData::order(const QByteArray &name, const Subscripts &subs, int direction) const
{
    const QByteArray &global = stored(name);
    // Only the first level mixes two databases. With more subscripts the first one has already
    // chosen the database.
    if (subs.size() == 1 && spansDatabases(global)) {
        return nearer(keptOrder(findTree(FNameSpace, global), subs.first(), direction, ownItem),
                      keptOrder(findTree(SystemNamespace, global), subs.first(), direction, systemItem),
                      direction);
    }
    const GlobalTree *t = findTree(databaseOf(FNameSpace, global, subs), global);
    return t ? t->order(subs, direction) : QByteArray();
}

std::optional<Subscripts> GlobalData::query(const QByteArray &name, const Subscripts &subs,
                                            int direction) const
{
    const QByteArray &global = stored(name);
    if (!spansDatabases(global)) {
        const GlobalTree *t = findTree(databaseOf(FNameSpace, global, subs), global);
        return t ? t->query(subs, direction) : std::nullopt;
    }
    // Both walks start from the same subscripts, each in its own tree, and the nearer result wins.
    // The two cannot tie, since their first subscripts differ in whether they begin with "%".
    const auto mine = keptQuery(findTree(FNameSpace, global), subs, direction, ownItem);
    const auto system = keptQuery(findTree(SystemNamespace, global), subs, direction, systemItem);
    if (!mine || !system)
        return mine ? mine : system;
    return (compareSubscripts(*mine, *system) < 0) == (direction >= 0) ? mine : system;
}

QByteArray GlobalData::orderGlobalName(const QByteArray &name, int direction) const
{
    // A namespace sees the globals of its database and the system database's "%" globals (and
    // its routine and class storage globals while they hold "%" items).
    const auto next = [&](const QByteArray &database, auto keep) {
        const auto db = FContent->databases.find(database);
        if (db == FContent->databases.end())
            return QByteArray();
        const auto &globals = db->second;
        if (direction >= 0) {
            // upper_bound passes over the name itself, and the name need not exist.
            for (auto it = name.isEmpty() ? globals.begin() : globals.upper_bound(name); it != globals.end(); ++it) {
                if (keep(it->first, it->second))
                    return it->first;
            }
            return QByteArray();
        }
        // lower_bound gives the first name that is not smaller, so the step down before each test
        // lands on a strictly smaller one. An empty name starts behind the last global.
        for (auto it = name.isEmpty() ? globals.end() : globals.lower_bound(name); it != globals.begin();) {
            --it;
            if (keep(it->first, it->second))
                return it->first;
        }
        return QByteArray();
    };
    const auto all = [](const QByteArray &, const GlobalTree &) { return true; };
    if (FNameSpace == SystemNamespace)
        return next(SystemNamespace, all);
    const auto mapped = [](const QByteArray &global, const GlobalTree &tree) {
        return global.startsWith('%')
            || (isItemStorageGlobal(global) && !keptOrder(&tree, {}, 1, systemItem).isEmpty());
    };
    const QByteArray mine = next(FNameSpace, all);
    const QByteArray system = next(SystemNamespace, mapped);
    if (mine.isEmpty() || system.isEmpty())
        return mine.isEmpty() ? system : mine;
    // Names are compared by bytes, as the maps order them. A storage global present in both
    // databases gives the same name twice; either is returned, and the next call passes it in
    // both, so it is listed once.
    return (mine < system) == (direction >= 0) ? mine : system;
}

bool GlobalData::merge(const QByteArray &name, const Subscripts &subs, const GlobalData &from,
                       const QByteArray &fromName, const Subscripts &fromSubs)
{
    if (!writableNode(name, subs) || !isValidNamespaceName(FNameSpace))
        return false;
    const GlobalTree::Node *source = from.findNode(from.stored(fromName), fromSubs);
    // Merging from a node that does not exist changes nothing and counts as success.
    if (!source)
        return true;
    // The tree merge copies the source before it writes, so overlapping ranges are safe. Inserting
    // a new global into the map does not move the existing trees, so source stays valid.
    const QByteArray &global = stored(name);
    if (subs.isEmpty() && spansDatabases(global)) {
        // Each item goes to the database it belongs in.
        if (source->value)
            writableTree(FNameSpace, global).set({}, *source->value);
        // The source is copied first because the loop writes to several trees, and one of them may
        // be the tree the source lies in.
        const GlobalTree whole = [&] {
            GlobalTree t;
            t.merge({}, *source);
            return t;
        }();
        // Merged from APP, an item "%X" goes to the system database and an item "X" to APP.
        for (const auto &[key, child] : whole.root().children)
            writableTree(databaseOf(FNameSpace, global, {key}), global).merge({key}, *child);
    } else {
        writableTree(databaseOf(FNameSpace, global, subs), global).merge(subs, *source);
    }
    changed();
    FContent->reshaped();
    return true;
}

const GlobalTree *GlobalData::tree(const QByteArray &name, const Subscripts &subs) const
{
    const QByteArray &global = stored(name);
    if (!subs.isEmpty() || !spansDatabases(global))
        return findTree(databaseOf(FNameSpace, global, subs), global);
    const GlobalTree *mine = findTree(FNameSpace, global);
    const GlobalTree *system = findTree(SystemNamespace, global);
    // Without visible system items the stored tree is returned directly, or nullptr when there is
    // none, and no copy is made.
    if (!system || keptOrder(system, {}, 1, systemItem).isEmpty())
        return mine;
    // The joined tree is a copy held in FJoined, so the returned pointer stays usable after this
    // call. Later writes to the stored trees do not show in it.
    GlobalTree &joined = FJoined.emplace_back();
    if (mine)
        joined.merge({}, mine->root());
    // Nothing is removed here, so the walk goes on from the last item, unlike the loop in kill.
    for (QByteArray item = keptOrder(system, {}, 1, systemItem); !item.isEmpty();
         item = keptOrder(system, item, 1, systemItem))
        joined.merge({item}, *system->find({item}));
    return &joined;
}

void GlobalData::clear()
{
    // Empties the databases of all namespaces, not just the one this object works in.
    FContent->databases.clear();
    changed();
    FContent->reshaped();
}

bool GlobalData::empty() const
{
    return FContent->databases.empty();
}

QList<QByteArray> GlobalData::namespaces() const
{
    QList<QByteArray> names;
    for (const auto &db : FContent->databases)
        names.append(db.first);
    return names;
}

// ---- GlobalStore ----------------------------------------------------------------------------

GlobalStore::GlobalStore() : FShared(std::make_shared<Shared>()) {}

GlobalStore GlobalStore::inNamespace(const QByteArray &nameSpace) const
{
    // The new store shares data and lock with this one; only the namespace differs. Upper-casing
    // makes "app" and "APP" the same namespace.
    return GlobalStore(FShared, nameSpace.toUpper());
}

QList<QByteArray> GlobalStore::namespaces() const
{
    return withReadLock([](const GlobalData &data) { return data.namespaces(); });
}

QByteArray GlobalStore::lockName(const QByteArray &name, const Subscripts &subs) const
{
    // Names without "^" are not globals and stay as they are. ^A locked from APP becomes ^|APP|A
    // and from the default namespace stays ^A. Since the database is named and not the namespace,
    // two namespaces locking the same "%" global get the same lock name.
    if (!name.startsWith('^'))
        return name;
    const QByteArray database = databaseOf(FNameSpace, name.mid(1), subs);
    return database == DefaultNamespace ? name : "^|" + database + '|' + name.mid(1);
}

std::optional<StoredValue> GlobalStore::get(const QByteArray &name, const Subscripts &subs) const
{
    return withReadLock([&](const GlobalData &data) { return data.get(name, subs); });
}

bool GlobalStore::set(const QByteArray &name, const Subscripts &subs, StoredValue value)
{
    return withLock([&](GlobalData &data) { return data.set(name, subs, std::move(value)); });
}

void GlobalStore::kill(const QByteArray &name, const Subscripts &subs)
{
    withLock([&](GlobalData &data) { data.kill(name, subs); });
}

int GlobalStore::data(const QByteArray &name, const Subscripts &subs) const
{
    return withReadLock([&](const GlobalData &data) { return data.data(name, subs); });
}

QByteArray GlobalStore::order(const QByteArray &name, const Subscripts &subs, int direction) const
{
    return withReadLock([&](const GlobalData &data) { return data.order(name, subs, direction); });
}

std::optional<Subscripts> GlobalStore::query(const QByteArray &name, const Subscripts &subs,
                                             int direction) const
{
    return withReadLock([&](const GlobalData &data) { return data.query(name, subs, direction); });
}

QByteArray GlobalStore::orderGlobalName(const QByteArray &name, int direction) const
{
    return withReadLock([&](const GlobalData &data) { return data.orderGlobalName(name, direction); });
}

std::optional<StoredValue> GlobalStore::update(
    const QByteArray &name, const Subscripts &subs,
    const std::function<StoredValue(const std::optional<StoredValue> &)> &compute)
{
    // A node that cannot be written gives nullopt before compute is called.
    if (!writableNode(name, subs))
        return std::nullopt;
    // Reading, computing and writing happen under one lock, so no other write can fall in between
    // and get lost. The lock is held while compute runs, so a slow one holds up other users of the
    // store. If compute throws, nothing has been written.
    return withLock([&](GlobalData &data) {
        StoredValue next = compute(data.get(name, subs));
        data.set(name, subs, next);
        return std::optional<StoredValue>(next);
    });
}

QByteArray GlobalStore::exportText() const
{
    return withReadLock([](const GlobalData &data) { return data.exportText(); });
}

bool GlobalStore::importText(const QByteArray &text, QString *error)
{
    // Parse outside the lock into a fresh store, then swap the content in.
    GlobalData parsed;
    // A view on the content of parsed, in this store's namespace, because a file of the first
    // format puts its nodes into the namespace of the object that reads it. A failed parse leaves
    // the store as it was.
    GlobalData seen = parsed.in(FNameSpace);
    if (!seen.importText(text, error))
        return false;
    withLock([&](GlobalData &data) { data.swapContent(parsed); });
    return true;
}

bool GlobalStore::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot open: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray text = file.readAll();
    // readAll returns what it got even when reading breaks off, so the error is checked
    // separately; otherwise a truncated text could be taken for the whole file.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    QString why;
    if (!importText(text, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool GlobalStore::save(const QString &path, QString *error) const
{
    // The text is complete before the file is opened, so the read lock is not held during disk
    // access.
    const QByteArray text = exportText();
    // QSaveFile writes a temporary file in the target's folder and renames it over the target
    // only when everything was written; on any failure the old file stays as it was.
    QSaveFile file(path);
    // Without this fallback, open fails when no temporary file can be made, instead of writing
    // over the target directly.
    file.setDirectWriteFallback(false);
    // The message is built before cancelWriting, so it reports the error that led here.
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("%1: %2: %3").arg(path, what, file.errorString());
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot create a temporary file"));
    // A short write counts as a failure too, not only the -1 of an error.
    if (file.write(text) != text.size())
        return fail(QStringLiteral("cannot write"));
    // The target is replaced only here; until then the old file is untouched.
    if (!file.commit())
        return fail(QStringLiteral("cannot replace the file"));
    return true;
}

void GlobalStore::clear()
{
    withLock([](GlobalData &data) { data.clear(); });
}

} // namespace ts
