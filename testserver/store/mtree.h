#pragma once
// A subscripted M variable: one value at the root and a tree of children below it, ordered by
// M collation (canonical numbers first, in numeric order, then every other subscript in byte
// order). Used for per-job locals and, behind the store's lock, for globals.
//
// Invariant kept by set and kill: every node below the root holds a value or has children, so
// $DATA, $ORDER and $QUERY never meet an empty leftover node. The tree itself is not thread-safe.

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace ts {

using Subscripts = QList<QByteArray>;

// True when text is an M canonical number ("0", "-1", ".5", "12.25"; not "01", "1.", "+1", "-0").
// Any number of digits: canonical text of a long integer is still a number subscript.
bool isCanonicalNumber(const QByteArray &text);

// M collation of two subscripts: negative, zero or positive. "" sorts before everything (it is
// the start marker of $ORDER and $QUERY), canonical numbers next in numeric order, then all other
// text in unsigned byte order.
int collate(const QByteArray &a, const QByteArray &b);

// Deepest node a tree stores. M refuses over-long references too; the limit also keeps the
// recursive walks of a tree far from the end of a thread's stack.
constexpr qsizetype MaxSubscripts = 255;

// False when any subscript is "" or there are more than MaxSubscripts: M refuses to store such a
// node (<SUBSCRIPT>).
bool validSubscripts(const Subscripts &subs);

struct Collate {
    bool operator()(const QByteArray &a, const QByteArray &b) const { return collate(a, b) < 0; }
};

// What a group of trees holds, in bytes: keys, values and the nodes around them, as estimated
// by the trees themselves. A job's locals and objects share one meter, so that the job can be
// held to a memory limit. Used by one thread at a time, like the trees.
struct TreeMeter {
    qint64 bytes = 0;
};

// The value of a plain non-negative integer subscript ("0", or at most 18 digits without a
// leading zero); -1 for every other subscript.
qint64 plainIntegerValue(const QByteArray &text);

// A subscript as a tree keeps it: its text, and for a plain integer (almost every numeric
// subscript) its value, worked out once, so that two of them compare as integers.
class SubscriptKey : public QByteArray {
public:
    SubscriptKey(const QByteArray &text) : QByteArray(text), FInteger(plainIntegerValue(text)) {}
    qint64 integer() const { return FInteger; }

private:
    qint64 FInteger;
};

// M collation of keys: the same order as collate().
struct KeyCollate {
    bool operator()(const SubscriptKey &a, const SubscriptKey &b) const
    {
        if (a.integer() >= 0 && b.integer() >= 0)
            return a.integer() < b.integer();
        return collate(a, b) < 0;
    }
};

template <class V>
class MTree {
public:
    struct Node {
        std::optional<V> value;
        std::map<SubscriptKey, std::unique_ptr<Node>, KeyCollate> children;
    };

    MTree() = default;
    // A copy is counted on no meter; an assignment keeps the target's meter.
    MTree(const MTree &other) : FRoot(clone(other.FRoot)) {}
    MTree &operator=(const MTree &other)
    {
        if (this != &other) {
            count(-contentCost(FRoot));
            FRoot = clone(other.FRoot);
            count(contentCost(FRoot));
        }
        return *this;
    }
    // Moving takes the meter along with the content.
    MTree(MTree &&other) noexcept : FRoot(std::move(other.FRoot)), FMeter(std::move(other.FMeter))
    {
        other.FRoot = Node();
    }
    MTree &operator=(MTree &&other) noexcept
    {
        if (this != &other) {
            const qint64 moved = other.FMeter || FMeter ? subtreeCost(other.FRoot) : 0;
            other.count(-moved);
            count(-contentCost(FRoot));
            FRoot = std::move(other.FRoot);
            other.FRoot = Node();
            count(moved);
        }
        return *this;
    }
    ~MTree() { count(-contentCost(FRoot)); }

    // Counts this tree, its present content included, on meter from now on (null: on none).
    void setMeter(std::shared_ptr<TreeMeter> meter)
    {
        count(-contentCost(FRoot));
        FMeter = std::move(meter);
        count(contentCost(FRoot));
    }
    bool metered() const { return bool(FMeter); }

    const V *get(const Subscripts &subs) const;            // nullptr when the node has no value
    // Stores value at subs; returns false and stores nothing when !validSubscripts(subs).
    bool set(const Subscripts &subs, V value);
    void kill(const Subscripts &subs);                     // the node and its whole subtree
    int data(const Subscripts &subs) const;                // $DATA: 0, 1, 10 or 11
    // $ORDER on the last subscript of subs ("" starts from either end); "" when there is none.
    QByteArray order(const Subscripts &subs, int direction = 1) const;
    // $QUERY: the next (or previous) node with a value after subs in depth-first collation order.
    // A node's own value comes before its children. The unsubscripted root is never an answer.
    std::optional<Subscripts> query(const Subscripts &subs, int direction = 1) const;
    bool empty() const;
    const Node &root() const;
    // Visits every node holding a value in collation order (for export and persistence):
    // visit(const Subscripts &subs, const V &value).
    template <class F> void forEach(F &&visit) const;

    // Our own additions for the interpreter.
    const Node *find(const Subscripts &subs) const;         // nullptr when there is no such node
    // Like forEach but only the subtree at subs (the node itself included); subs are full paths.
    template <class F> void forEachUnder(const Subscripts &subs, F &&visit) const;
    // MERGE: copies the value and every descendant of source under subs, overwriting what is there
    // and keeping the rest. source may be part of this very tree (it is copied first).
    // Returns false (and changes nothing) when !validSubscripts(subs), or when the result would
    // be deeper than MaxSubscripts.
    bool merge(const Subscripts &subs, const Node &source);
    // A record and its header in one walk: change(value) rewrites the value of the node at subs
    // in place and answers the key and value of one child to set below it (a header that counts
    // its records, and the record it counts). False, and nothing changed, when that node holds no
    // value; the key change answers must not be "" and subs must be shorter than MaxSubscripts.
    template <class F> bool changeWithChild(const Subscripts &subs, F &&change);
    // The same on node, which must be this tree's node at subs (found before, by find).
    template <class F> bool changeWithChildAt(const Subscripts &subs, const Node &node, F &&change);
    void clear()
    {
        count(-contentCost(FRoot));
        FRoot = Node();
    }

private:
    // The estimate: a node with its map entry and key, and a value's own bytes.
    static constexpr qint64 NodeOverhead = 200;
    static qint64 nodeCost(const QByteArray &key) { return NodeOverhead + key.size(); }
    static qint64 valueCost(const V &value)
    {
        if constexpr (requires { value.heapBytes(); })
            return qint64(value.heapBytes());
        else
            return 0;
    }
    // The values and the nodes below n (n's own node and key not included).
    static qint64 subtreeCost(const Node &n);
    // subtreeCost, freeing the subtree below n on the way.
    static qint64 dismantle(Node &n);
    qint64 contentCost(const Node &n) const { return FMeter ? subtreeCost(n) : 0; }
    void count(qint64 delta)
    {
        if (FMeter)
            FMeter->bytes += delta;
    }
    static Node clone(const Node &n);
    static bool hasContent(const Node &n) { return n.value.has_value() || !n.children.empty(); }
    static qsizetype depth(const Node &n);
    Node *findMutable(const Subscripts &subs);
    Node &create(const Subscripts &subs);
    void prune(const Subscripts &subs);
    template <class F> static void walk(const Node &n, Subscripts &path, F &visit);

    Node FRoot;
    std::shared_ptr<TreeMeter> FMeter;
};

// ---- implementation -------------------------------------------------------------------------

template <class V>
typename MTree<V>::Node MTree<V>::clone(const Node &n)
{
    Node copy;
    copy.value = n.value;
    for (const auto &[key, child] : n.children)
        copy.children.emplace(key, std::make_unique<Node>(clone(*child)));
    return copy;
}

template <class V>
qint64 MTree<V>::subtreeCost(const Node &n)
{
    qint64 cost = n.value ? valueCost(*n.value) : 0;
    for (const auto &[key, child] : n.children)
        cost += nodeCost(key) + subtreeCost(*child);
    return cost;
}

template <class V>
qint64 MTree<V>::dismantle(Node &n)
{
    qint64 cost = n.value ? valueCost(*n.value) : 0;
    for (auto it = n.children.begin(); it != n.children.end(); it = n.children.erase(it))
        cost += nodeCost(it->first) + dismantle(*it->second);
    return cost;
}

template <class V>
qsizetype MTree<V>::depth(const Node &n)
{
    qsizetype deepest = 0;
    for (const auto &entry : n.children)
        deepest = std::max(deepest, 1 + depth(*entry.second));
    return deepest;
}

template <class V>
const typename MTree<V>::Node *MTree<V>::find(const Subscripts &subs) const
{
    const Node *n = &FRoot;
    for (const QByteArray &s : subs) {
        const auto it = n->children.find(s);
        if (it == n->children.end())
            return nullptr;
        n = it->second.get();
    }
    return n;
}

template <class V>
typename MTree<V>::Node *MTree<V>::findMutable(const Subscripts &subs)
{
    return const_cast<Node *>(std::as_const(*this).find(subs));
}

template <class V>
typename MTree<V>::Node &MTree<V>::create(const Subscripts &subs)
{
    Node *n = &FRoot;
    for (const QByteArray &s : subs) {
        auto &slot = n->children[s];
        if (!slot) {
            slot = std::make_unique<Node>();
            count(nodeCost(s));
        }
        n = slot.get();
    }
    return *n;
}

// Removes the empty nodes on the path to subs, deepest first, so the invariant holds again.
template <class V>
void MTree<V>::prune(const Subscripts &subs)
{
    for (qsizetype depth = subs.size(); depth > 0; --depth) {
        Node *parent = findMutable(subs.first(depth - 1));
        if (!parent)
            continue;
        const auto it = parent->children.find(subs.at(depth - 1));
        if (it == parent->children.end())
            continue;
        if (hasContent(*it->second))
            return;
        count(-nodeCost(it->first));
        parent->children.erase(it);
    }
}

template <class V>
const V *MTree<V>::get(const Subscripts &subs) const
{
    const Node *n = find(subs);
    return n && n->value ? &*n->value : nullptr;
}

template <class V>
bool MTree<V>::set(const Subscripts &subs, V value)
{
    if (!validSubscripts(subs))
        return false;
    std::optional<V> &slot = create(subs).value;
    if (FMeter)
        count(valueCost(value) - (slot ? valueCost(*slot) : 0));
    slot = std::move(value);
    return true;
}

template <class V>
void MTree<V>::kill(const Subscripts &subs)
{
    if (subs.isEmpty()) {
        clear();
        return;
    }
    Node *parent = findMutable(subs.first(subs.size() - 1));
    if (!parent)
        return;
    const auto it = parent->children.find(subs.last());
    if (it == parent->children.end())
        return;
    if (FMeter) {
        // Counted while it is taken apart: a large subtree (a BLOB's blocks) is walked once.
        const qint64 key = nodeCost(it->first);
        const std::unique_ptr<Node> gone = std::move(it->second);
        parent->children.erase(it);
        count(-(key + dismantle(*gone)));
    } else {
        parent->children.erase(it);
    }
    prune(subs.first(subs.size() - 1));
}

template <class V>
int MTree<V>::data(const Subscripts &subs) const
{
    const Node *n = find(subs);
    if (!n)
        return 0;
    return (n->value ? 1 : 0) + (n->children.empty() ? 0 : 10);
}

template <class V>
QByteArray MTree<V>::order(const Subscripts &subs, int direction) const
{
    if (subs.isEmpty())
        return QByteArray();
    const Node *parent = find(subs.first(subs.size() - 1));
    if (!parent || parent->children.empty())
        return QByteArray();
    const QByteArray &last = subs.last();
    const auto &children = parent->children;
    if (direction >= 0) {
        const auto it = children.upper_bound(last);
        return it == children.end() ? QByteArray() : static_cast<const QByteArray &>(it->first);
    }
    auto it = last.isEmpty() ? children.end() : children.lower_bound(last);
    if (it == children.begin())
        return QByteArray();
    return std::prev(it)->first;
}

template <class V>
std::optional<Subscripts> MTree<V>::query(const Subscripts &subs, int direction) const
{
    // nodes[d] is the node at subs[0..d-1], or nullptr when that node does not exist.
    QList<const Node *> nodes;
    nodes.reserve(subs.size() + 1);
    nodes.append(&FRoot);
    for (const QByteArray &s : subs) {
        const Node *n = nodes.last();
        const Node *next = nullptr;
        if (n) {
            const auto it = n->children.find(s);
            if (it != n->children.end())
                next = it->second.get();
        }
        nodes.append(next);
    }

    if (direction >= 0) {
        // Going down first: the first value in the subtree below subs.
        auto descendFirst = [](Subscripts path, const Node *n) {
            while (!n->value && !n->children.empty()) {
                const auto it = n->children.begin();
                path.append(it->first);
                n = it->second.get();
            }
            return path;
        };
        const Node *self = nodes.last();
        if (self && !self->children.empty()) {
            const auto it = self->children.begin();
            Subscripts path = subs;
            path.append(it->first);
            return descendFirst(path, it->second.get());
        }
        for (qsizetype k = subs.size() - 1; k >= 0; --k) {
            const Node *parent = nodes.at(k);
            if (!parent)
                continue;
            const auto it = parent->children.upper_bound(subs.at(k));
            if (it != parent->children.end()) {
                Subscripts path = subs.first(k);
                path.append(it->first);
                return descendFirst(path, it->second.get());
            }
        }
        return std::nullopt;
    }

    // Backwards: the deepest last node of the previous sibling, else the parent's own value.
    for (qsizetype k = subs.size() - 1; k >= 0; --k) {
        const Node *parent = nodes.at(k);
        if (!parent)
            continue;
        const auto &children = parent->children;
        const auto it = subs.at(k).isEmpty() ? children.end() : children.lower_bound(subs.at(k));
        if (it != children.begin()) {
            auto prev = std::prev(it);
            Subscripts path = subs.first(k);
            path.append(prev->first);
            const Node *n = prev->second.get();
            while (!n->children.empty()) {
                const auto last = std::prev(n->children.end());
                path.append(last->first);
                n = last->second.get();
            }
            return path;
        }
        if (k > 0 && parent->value)
            return subs.first(k);
    }
    return std::nullopt;
}

template <class V>
bool MTree<V>::empty() const
{
    return !hasContent(FRoot);
}

template <class V>
const typename MTree<V>::Node &MTree<V>::root() const
{
    return FRoot;
}

template <class V>
template <class F>
void MTree<V>::walk(const Node &n, Subscripts &path, F &visit)
{
    if (n.value)
        visit(std::as_const(path), *n.value);
    for (const auto &[key, child] : n.children) {
        path.append(key);
        walk(*child, path, visit);
        path.removeLast();
    }
}

template <class V>
template <class F>
void MTree<V>::forEach(F &&visit) const
{
    Subscripts path;
    walk(FRoot, path, visit);
}

template <class V>
template <class F>
void MTree<V>::forEachUnder(const Subscripts &subs, F &&visit) const
{
    const Node *n = find(subs);
    if (!n)
        return;
    Subscripts path = subs;
    walk(*n, path, visit);
}

template <class V>
template <class F>
bool MTree<V>::changeWithChild(const Subscripts &subs, F &&change)
{
    const Node *n = find(subs);
    return n && changeWithChildAt(subs, *n, std::forward<F>(change));
}

template <class V>
template <class F>
bool MTree<V>::changeWithChildAt(const Subscripts &subs, const Node &node, F &&change)
{
    if (!validSubscripts(subs) || subs.size() >= MaxSubscripts)
        return false;
    Node *n = const_cast<Node *>(&node);
    if (!n->value)
        return false;
    const qint64 before = FMeter ? valueCost(*n->value) : 0;
    std::pair<QByteArray, V> child = change(*n->value);
    if (FMeter)
        count(valueCost(*n->value) - before);
    // Records are mostly added after the last one: placed there without a search.
    SubscriptKey key(child.first);
    auto &children = n->children;
    auto &slot = !children.empty() && children.key_comp()(std::prev(children.end())->first, key)
        ? children.emplace_hint(children.end(), std::move(key), nullptr)->second
        : children[std::move(key)];
    if (!slot) {
        slot = std::make_unique<Node>();
        count(nodeCost(child.first));
    }
    if (FMeter)
        count(valueCost(child.second) - (slot->value ? valueCost(*slot->value) : 0));
    slot->value = std::move(child.second);
    return true;
}

template <class V>
bool MTree<V>::merge(const Subscripts &subs, const Node &source)
{
    if (!validSubscripts(subs) || subs.size() + depth(source) > MaxSubscripts)
        return false;
    if (!hasContent(source))
        return true;
    // Copy first: source may be this very node or one of its ancestors or descendants.
    const Node copy = clone(source);
    Node &target = create(subs);
    auto graft = [this](auto &self, Node &into, const Node &from) -> void {
        if (from.value) {
            if (FMeter)
                count(valueCost(*from.value) - (into.value ? valueCost(*into.value) : 0));
            into.value = from.value;
        }
        for (const auto &[key, child] : from.children) {
            auto &slot = into.children[key];
            if (!slot) {
                slot = std::make_unique<Node>();
                count(nodeCost(key));
            }
            self(self, *slot, *child);
        }
    };
    graft(graft, target, copy);
    return true;
}

} // namespace ts
