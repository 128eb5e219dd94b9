/*
 * Checks how subscripts are told apart as numbers or strings, how they collate, and how a sparse
 * tree keyed by them behaves. The tree tests rest on the collation ones, since sibling order and
 * depth-first walks follow it. Fixed cases on a small tree come first, then random trees compared
 * with a sorted map, then kill, set, merge and the one-walk update of a node with its child. An
 * empty subscript is no key: it stands for a position before the first or after the last sibling,
 * and as a result it ends a walk.
 */
#include "testserver/store/mtree.h"
#include "testserver/store/tests/storefixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace ts;
using ts::testing::subs;

namespace {

// b("") compares equal to a null QByteArray, which the end-of-walk checks count on.
QByteArray b(const char *s)
{
    return QByteArray(s);
}

QByteArray show(const Subscripts &s)
{
    return '(' + s.join(',') + ')';
}

} // namespace

// Canonical means one plain spelling per number: no plus sign, exponent, blank, leading zero or
// trailing fraction zero, and no minus on zero. So .5 passes while 0.5 and 1.50 do not. Length is
// no limit, as the 21-digit row shows.
TEST(Collation, CanonicalNumberRecognition)
{
    struct Case {
        const char *text;
        bool canonical;
    };
    const Case cases[] = {
        {"0", true},      {"1", true},       {"-1", true},     {".5", true},    {"-.5", true},
        {"12.25", true},  {"10", true},      {"100000000000000000001", true},   {"-7.000001", true},
        {"", false},      {"-", false},      {".", false},     {"01", false},   {"-0", false},
        {"00", false},    {"1.", false},     {"1.50", false},  {"+1", false},   {"1e3", false},
        {"1E3", false},   {"0.5", false},    {"-0.5", false},  {" 1", false},   {"1 ", false},
        {"--1", false},   {"1.2.3", false},  {".0", false},    {"-.0", false},  {"1a", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isCanonicalNumber(b(c.text)), c.canonical) << '"' << c.text << '"';
}

// Spellings that are not canonical, such as 01, 1.0 and 1E3, belong with the strings and so come
// after the largest number. The two positive 21-digit values differ in their last digit and do not
// fit in 64 bits, so comparing through a machine integer or a double would fail here.
TEST(Collation, TotalOrderOfNumbersThenStrings)
{
    // Expected M order: numbers numerically (any length), then strings by unsigned bytes.
    const Subscripts expected = {
        b("-100000000000000000002"), b("-100000000000000000001"), b("-10"), b("-9.99"), b("-1"),
        b("-.5"), b("-.05"), b("0"), b(".000001"), b(".5"), b(".51"), b("1"), b("1.5"), b("2"),
        b("9"), b("10"), b("99999999999999999999"), b("100000000000000000001"),
        b("100000000000000000002"),
        QByteArray("\x01", 1), b(" "), b("+1"), b("-"), b("-0"), b("."), b("01"), b("1."),
        b("1.0"), b("1E3"), b("A"), b("B"), b("a"), b("\x80"), b("\xff"),
    };
    // Each pair is compared both ways round, which catches a collate that is right for a smaller
    // left side but not for a larger one.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(collate(expected[i], expected[i]), 0) << expected[i].toHex().constData();
        for (qsizetype j = i + 1; j < expected.size(); ++j) {
            EXPECT_LT(collate(expected[i], expected[j]), 0) << expected[i].constData() << " vs " << expected[j].constData();
            EXPECT_GT(collate(expected[j], expected[i]), 0) << expected[j].constData() << " vs " << expected[i].constData();
        }
    }
    Subscripts shuffled = expected;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::sort(shuffled.begin(), shuffled.end(), Collate());
    EXPECT_EQ(shuffled, expected);

    // A tree keeps its subscripts in the same order, plain integers among them (which it
    // compares by value) included, whatever order they came in.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    MTree<int> tree;
    for (const QByteArray &s : shuffled)
        tree.set({s}, 1);
    // An empty result ends the walk. It cannot be mistaken for a real subscript because set
    // refuses empty ones.
    Subscripts walked;
    for (QByteArray s = tree.order({QByteArray()}); !s.isEmpty(); s = tree.order({s}))
        walked.append(s);
    EXPECT_EQ(walked, expected);
}

class SparseTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // x=0, x(-1)="m", x(1)="a", x(1,2,3)="deep", x(1,"b")="s", x(10)="t", x("a","z")="u",
        // x("a","z",5)="v": interior nodes with and without values, numbers before strings.
        t.set({}, 0);
        t.set(subs({"-1"}), 1);
        t.set(subs({"1"}), 2);
        // Creates (1,2) on the way as a node with a child but no value. (a) comes about the same
        // way, from (a,z).
        t.set(subs({"1", "2", "3"}), 3);
        t.set(subs({"1", "b"}), 4);
        t.set(subs({"10"}), 5);
        t.set(subs({"a", "z"}), 6);
        t.set(subs({"a", "z", "5"}), 7);
    }
    MTree<int> t;
};

// The result adds 1 for a value at the node and 10 for nodes below it, so 11 is both and 0 is no
// node. (01) gives 0 although (1) exists: it is not a canonical number and so is a different
// subscript.
TEST_F(SparseTree, DataReportsValueAndChildren)
{
    const struct {
        Subscripts at;
        int data;
    } cases[] = {
        {{}, 11},  {subs({"1"}), 11}, {subs({"1", "2"}), 10}, {subs({"1", "2", "3"}), 1},
        {subs({"-1"}), 1}, {subs({"a"}), 10}, {subs({"a", "z"}), 11}, {subs({"2"}), 0},
        {subs({"01"}), 0}, {subs({"1", "2", "3", "4"}), 0}, {subs({"b", "z"}), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t.data(c.at), c.data) << show(c.at).constData();
    ASSERT_NE(t.get(subs({"1", "b"})), nullptr);
    EXPECT_EQ(*t.get(subs({"1", "b"})), 4);
    EXPECT_EQ(t.get(subs({"1", "2"})), nullptr);
}

// The last subscript is a position among the siblings and need not exist: from 5 the next is 10
// and the previous 1. An empty one stands before the first sibling going forwards and after the
// last going backwards. A missing parent, or no subscript at all, gives the empty result.
TEST_F(SparseTree, OrderWalksSiblingsBothWays)
{
    const struct {
        Subscripts from;
        int dir;
        const char *next;
    } cases[] = {
        {subs({""}), 1, "-1"},      {subs({"-1"}), 1, "1"},   {subs({"1"}), 1, "10"},
        {subs({"10"}), 1, "a"},     {subs({"a"}), 1, ""},     {subs({"5"}), 1, "10"},
        {subs({"0"}), 1, "1"},      {subs({"-5"}), 1, "-1"},  {subs({"Z"}), 1, "a"},
        {subs({""}), -1, "a"},      {subs({"a"}), -1, "10"},  {subs({"10"}), -1, "1"},
        {subs({"-1"}), -1, ""},     {subs({"5"}), -1, "1"},   {subs({"zz"}), -1, "a"},
        {subs({"1", ""}), 1, "2"},  {subs({"1", "2"}), 1, "b"}, {subs({"1", "b"}), 1, ""},
        {subs({"1", ""}), -1, "b"}, {subs({"1", "b"}), -1, "2"},
        {subs({"2", ""}), 1, ""},   {subs({"7", "x", ""}), -1, ""}, {{}, 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t.order(c.from, c.dir), b(c.next)) << show(c.from).constData() << " dir " << c.dir;
}

TEST_F(SparseTree, QueryVisitsValuesDepthFirst)
{
    // Every node with a value, in the order $QUERY must visit them.
    const QList<Subscripts> all = {
        subs({"-1"}), subs({"1"}), subs({"1", "2", "3"}), subs({"1", "b"}), subs({"10"}),
        subs({"a", "z"}), subs({"a", "z", "5"}),
    };
    QList<Subscripts> visited;
    t.forEach([&](const Subscripts &s, int) { visited.append(s); });
    EXPECT_EQ(visited.mid(1), all);   // forEach starts with the root's own value

    // The empty path is the root, and query steps past it, so the root's own value is left out
    // here although forEach reports it.
    Subscripts at;
    QList<Subscripts> forward;
    while (auto next = t.query(at, 1)) {
        forward.append(*next);
        at = *next;
    }
    EXPECT_EQ(forward, all);

    at = subs({""});
    QList<Subscripts> backward;
    while (auto prev = t.query(at, -1)) {
        backward.prepend(*prev);
        at = *prev;
    }
    EXPECT_EQ(backward, all);

    // Starting points that are not nodes.
    EXPECT_EQ(t.query(subs({"1", "2"}), 1), subs({"1", "2", "3"}));
    // (1,5) would sit between the number 2 and the string b. The step back from there leads to
    // (1,2,3), the last node below (1,2), because a node comes before its descendants.
    EXPECT_EQ(t.query(subs({"1", "5"}), 1), subs({"1", "b"}));
    EXPECT_EQ(t.query(subs({"1", "5"}), -1), subs({"1", "2", "3"}));
    EXPECT_EQ(t.query(subs({"a", "y"}), -1), subs({"10"}));
    EXPECT_EQ(t.query(subs({"a", "z", "5"}), 1), std::nullopt);
    EXPECT_EQ(t.query(subs({"-1"}), -1), std::nullopt);
}

// $QUERY against a straightforward model: the nodes with values sorted as subscript paths
// (a prefix first). Random trees with kills exercise pruning on the way.
TEST(MTreeQuery, MatchesSortedPathsOnRandomTrees)
{
    const Subscripts pool = {b("-10"), b("-1.5"), b("0"), b(".5"), b("1"), b("2"), b("10"),
                             b("100000000000000000001"), b("01"), b("1.0"), b("a"), b("B"), b("\xff")};
    // The first subscript that differs decides; if none does, the shorter path goes first. So (1)
    // comes before (1,2), which comes before (2), as in a depth-first walk that reports a node
    // before its children.
    auto pathLess = [](const Subscripts &x, const Subscripts &y) {
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            if (const int c = collate(x[i], y[i]); c != 0)
                return c < 0;
        }
        return x.size() < y.size();
    };
    std::mt19937 rng(42);
    for (int round = 0; round < 30; ++round) {
        MTree<int> t;
        std::map<Subscripts, int, decltype(pathLess)> model(pathLess);
        auto randomPath = [&](int maxDepth) {
            Subscripts p;
            // At least 1, so the root never gets a value. With one, the model would offer the
            // empty path as a predecessor, which query does not report.
            const int depth = 1 + int(rng() % maxDepth);
            for (int d = 0; d < depth; ++d)
                p.append(pool[rng() % pool.size()]);
            return p;
        };
        for (int i = 0; i < 40; ++i) {
            const Subscripts p = randomPath(3);
            t.set(p, i);
            model[p] = i;
        }
        for (int i = 0; i < 6; ++i) {
            const Subscripts p = randomPath(2);
            t.kill(p);
            // Drops the killed path and all paths below it. The size test has to come first, as
            // first(n) requires a list of at least n entries.
            std::erase_if(model, [&](const auto &e) {
                return e.first.size() >= p.size() && e.first.first(p.size()) == p;
            });
        }
        // Probes: every stored path, every path of depth <= 2 from the pool, with and without "".
        QList<Subscripts> probes;
        for (const auto &e : model)
            probes.append(e.first);
        for (const QByteArray &x : pool) {
            probes.append(Subscripts{x});
            probes.append(Subscripts{x, QByteArray()});
            for (const QByteArray &y : pool)
                probes.append(Subscripts{x, y});
        }
        probes.append(Subscripts{QByteArray()});
        for (const Subscripts &probe : probes) {
            std::optional<Subscripts> next;
            // The first stored path strictly after the probe. For (1,"") this relies on collate
            // putting the empty subscript before the others, so that the first child of (1) comes
            // out.
            const auto it = model.upper_bound(probe);
            if (it != model.end())
                next = it->first;
            ASSERT_EQ(t.query(probe, 1), next) << show(probe).constData();

            // Backwards a trailing "" means "after everything at that level".
            Subscripts bound = probe;
            std::optional<Subscripts> prev;
            if (!bound.isEmpty() && bound.last().isEmpty()) {
                bound.removeLast();
                // The map runs in ascending order, so the last match is the closest. For (1,"")
                // that is the last path below (1), failing that (1) itself, failing that whatever
                // came before it.
                for (const auto &e : model) {
                    const bool inside = e.first.size() > bound.size() && e.first.first(bound.size()) == bound;
                    if (pathLess(e.first, bound) || e.first == bound || inside)
                        prev = e.first;
                }
            } else {
                // lower_bound gives the first path not before the probe, so the one ahead of it is
                // strictly smaller. At begin there is none, and prev stays nullopt.
                auto lb = model.lower_bound(probe);
                if (lb != model.begin())
                    prev = std::prev(lb)->first;
            }
            ASSERT_EQ(t.query(probe, -1), prev) << show(probe).constData();
            if (const int *v = t.get(probe)) {
                ASSERT_EQ(*v, model.at(probe));
            }
        }
        // Pruning: no leftover node without a value below it.
        std::function<void(const MTree<int>::Node &, int)> check = [&](const MTree<int>::Node &n, int depth) {
            // The root is exempt because it remains when the tree is empty. A failed ASSERT
            // returns from this one call of the lambda, and its callers go on with their other
            // children.
            if (depth > 0) {
                ASSERT_TRUE(n.value || !n.children.empty());
            }
            for (const auto &c : n.children)
                check(*c.second, depth + 1);
        };
        check(t.root(), 0);
    }
}

// A kill takes the subtree and then each ancestor left with neither value nor children, up to the
// first that still has either. (1,2) goes with (1,2,3), while (1) stays for x and (5) for its
// value.
TEST(MTreeKill, PrunesEmptiedAncestorsOnly)
{
    MTree<int> t;
    t.set(subs({"1", "2", "3"}), 1);
    t.set(subs({"1", "x"}), 2);
    t.set(subs({"5", "6", "7"}), 3);
    t.set(subs({"5"}), 4);

    t.kill(subs({"1", "2", "3"}));
    EXPECT_EQ(t.data(subs({"1", "2"})), 0);          // emptied ancestor is gone
    EXPECT_EQ(t.data(subs({"1"})), 10);               // still has x
    EXPECT_EQ(t.order(subs({"1", ""})), b("x"));

    t.kill(subs({"5", "6", "7"}));
    EXPECT_EQ(t.data(subs({"5"})), 1);                // keeps its own value, loses its children
    EXPECT_EQ(t.order(subs({""})), b("1"));

    t.kill(subs({"1", "x"}));
    EXPECT_EQ(t.data(subs({"1"})), 0);
    EXPECT_EQ(t.order(subs({""})), b("5"));           // no empty "1" left to find
    EXPECT_EQ(t.query({}, 1), subs({"5"}));

    t.kill(subs({"9", "9"}));                          // nothing there: no change
    t.kill(subs({"5"}));
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.order(subs({""})), QByteArray());

    t.set({}, 1);
    t.set(subs({"1"}), 2);
    t.kill({});
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.data({}), 0);
}

TEST(MTreeSet, RefusesEmptyOrTooManySubscripts)
{
    MTree<int> t;
    EXPECT_FALSE(t.set(subs({""}), 1));
    EXPECT_FALSE(t.set(subs({"1", ""}), 1));
    EXPECT_TRUE(t.empty());   // not even the path to the bad subscript is left behind
    // Exactly MaxSubscripts entries are accepted and one more is refused.
    Subscripts deep;
    for (qsizetype i = 0; i < MaxSubscripts; ++i)
        deep.append(QByteArray::number(i + 1));
    EXPECT_TRUE(t.set(deep, 1));
    deep.append("x");
    EXPECT_FALSE(t.set(deep, 2));
    EXPECT_EQ(t.data(deep), 0);
}

TEST(MTreeMerge, CopiesSubtreeEvenWhenOverlapping)
{
    MTree<int> t;
    t.set(subs({"a"}), 1);
    t.set(subs({"a", "1"}), 2);
    t.set(subs({"a", "1", "2"}), 3);
    t.set(subs({"b", "1"}), 9);
    t.set(subs({"b", "7"}), 8);

    // Into an existing subtree: copied nodes overwrite, others stay.
    ASSERT_TRUE(t.merge(subs({"b"}), *t.find(subs({"a"}))));
    EXPECT_EQ(*t.get(subs({"b"})), 1);
    EXPECT_EQ(*t.get(subs({"b", "1"})), 2);
    EXPECT_EQ(*t.get(subs({"b", "1", "2"})), 3);
    EXPECT_EQ(*t.get(subs({"b", "7"})), 8);

    // Into its own descendant: the source is read as it was before the copy began.
    ASSERT_TRUE(t.merge(subs({"a", "1", "2"}), *t.find(subs({"a"}))));
    QList<Subscripts> under;
    t.forEachUnder(subs({"a"}), [&](const Subscripts &s, int) { under.append(s); });
    // (a) and its two descendants land at (a,1,2), (a,1,2,1) and (a,1,2,1,2). Reading the source
    // while writing would meet the new nodes again and copy deeper and deeper.
    const QList<Subscripts> expected = {
        subs({"a"}), subs({"a", "1"}), subs({"a", "1", "2"}), subs({"a", "1", "2", "1"}),
        subs({"a", "1", "2", "1", "2"}),
    };
    EXPECT_EQ(under, expected);
    EXPECT_EQ(*t.get(subs({"a", "1", "2"})), 1);

    // A copy of the tree is independent of the original.
    MTree<int> copy = t;
    copy.kill(subs({"a"}));
    EXPECT_EQ(t.data(subs({"a"})), 11);
    EXPECT_EQ(copy.data(subs({"a"})), 0);
}

namespace {

// The heap size follows the text, so writing a longer or shorter record over another has to move
// the size estimate.
struct Sized {
    QByteArray text;
    qsizetype heapBytes() const { return text.size(); }
};

} // namespace

TEST(MTreeChangeWithChild, MatchesAGetAndTwoSetsAndTheirSize)
{
    // The same records written by the one-walk form and by plain sets, on metered trees: same
    // content and same size estimate, also when a record is written over or a header grows.
    auto meterA = std::make_shared<TreeMeter>();
    auto meterB = std::make_shared<TreeMeter>();
    MTree<Sized> a;
    // Hides the helper b() for the rest of this test, which is why the texts here are plain
    // literals.
    MTree<Sized> b;
    a.setMeter(meterA);
    b.setMeter(meterB);
    for (MTree<Sized> *t : {&a, &b}) {
        t->set(subs({"7"}), Sized{"count~0"});
        t->set(subs({"7", "2"}), Sized{"an old record written over"});
    }
    // Record 2 lands on the old (7,2) and is far longer than it; record 3 is empty, which still
    // counts as a value.
    const QByteArray records[] = {"first", QByteArray(3000, 'x'), "", "last"};
    int n = 0;
    for (const QByteArray &record : records) {
        ++n;
        const QByteArray key = QByteArray::number(n);
        const QByteArray header = "count~" + QByteArray(n * 5, '9'); // grows from record to record
        // The callback changes the value at (7) in place and returns the key and value of the
        // child to store. It sees the header left by the previous round: at n = 3 that is count~
        // and ten nines.
        ASSERT_TRUE(a.changeWithChild(subs({"7"}), [&](Sized &value) {
            EXPECT_EQ(value.text, n == 1 ? QByteArray("count~0") : "count~" + QByteArray((n - 1) * 5, '9'));
            value.text = header;
            return std::pair<QByteArray, Sized>(key, Sized{record});
        }));
        b.set(subs({"7", key}), Sized{record});
        b.set(subs({"7"}), Sized{header});
        EXPECT_EQ(meterA->bytes, meterB->bytes) << n;
    }
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(a.get(subs({"7", QByteArray::number(i)}))->text, b.get(subs({"7", QByteArray::number(i)}))->text);
    EXPECT_EQ(a.order(subs({"7", ""})), "1");
    a.kill(subs({"7"}));
    // What was added must all be given back once the tree is empty.
    EXPECT_EQ(meterA->bytes, 0);
}

// The refusal has to come before the callback runs, and called records that it did not. The last
// checks show that neither the child (a,2) nor a node for the missing path was made.
TEST(MTreeChangeWithChild, ChangesNothingWithoutAValueAtTheNode)
{
    MTree<int> t;
    t.set(subs({"a", "1"}), 5); // "a" has children but no value of its own
    bool called = false;
    const auto change = [&](int &) {
        called = true;
        return std::pair<QByteArray, int>("2", 1);
    };
    EXPECT_FALSE(t.changeWithChild(subs({"a"}), change));
    EXPECT_FALSE(t.changeWithChild(subs({"missing"}), change));
    EXPECT_FALSE(t.changeWithChild(subs({""}), change));
    EXPECT_FALSE(called);
    EXPECT_EQ(t.data(subs({"a", "2"})), 0);
    EXPECT_EQ(t.data(subs({"missing"})), 0);
}
