// Globals per namespace: each namespace's own database, the system database's "%" globals seen
// from every namespace, and the routine and class storage globals whose "%" items are the
// system's.

#include "testserver/store/globalstore.h"
#include "testserver/store/tests/storefixture.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::testing::subs;

namespace namespaces_test {

StoredValue stored(const QByteArray &text)
{
    return StoredValue{text, false};
}

// Every first-level subscript of ^name as seen from store, walked with $ORDER in direction.
QList<QByteArray> items(const GlobalStore &store, const QByteArray &name, int direction = 1)
{
    QList<QByteArray> out;
    // An empty subscript starts before the first item going forwards and after the last going
    // backwards, and an empty result ends the walk either way.
    for (QByteArray k = store.order(name, {QByteArray()}, direction); !k.isEmpty(); k = store.order(name, {k}, direction))
        out.append(k);
    return out;
}

// Every node of ^name as seen from store, walked with $QUERY in direction, as "a,b" texts.
QList<QByteArray> nodes(const GlobalStore &store, const QByteArray &name, int direction = 1)
{
    QList<QByteArray> out;
    // Forwards starts at the global itself, backwards after everything at its first level. query
    // moves strictly past its starting point, so a value at ^name itself is not listed.
    Subscripts at = direction >= 0 ? Subscripts{} : Subscripts{QByteArray()};
    while (const auto next = store.query(name, at, direction)) {
        out.append(next->join(','));
        at = *next;
    }
    return out;
}

QList<QByteArray> globalNames(const GlobalStore &store)
{
    QList<QByteArray> out;
    for (QByteArray n = store.orderGlobalName({}); !n.isEmpty(); n = store.orderGlobalName(n))
        out.append(n);
    return out;
}

} // namespace namespaces_test

using namespace namespaces_test;

// Written from USER, a "%" global, or a "%" item of ROUTINE or KRVClassDef, lands in the system's
// database and the rest in USER's own. KRVSample shows that a "%" subscript alone is not enough.
// What leaves USER for the system's database is seen from everywhere, so the two expected columns
// agree in each row.
TEST(Namespaces, EachSeesItsOwnGlobalsAndTheSystemsPercentOnes)
{
    GlobalStore store;
    const GlobalStore user = store.inNamespace("USER");
    const GlobalStore samples = store.inNamespace("samples");
    const GlobalStore system = store.inNamespace("%SYS");
    // Asked for as samples above: namespace names are folded to upper case.
    EXPECT_EQ(samples.nameSpace(), "SAMPLES");
    const struct {
        const char *name;
        Subscripts subs;
        bool seenFromSamples; // written from USER
        bool seenFromSystem;
    } cases[] = {
        {"A", subs({"1"}), false, false},
        {"A", {}, false, false},
        {"%A", subs({"1"}), true, true},
        {"%A", {}, true, true},
        {"ROUTINE", subs({"MINE", "0", "1"}), false, false},
        {"ROUTINE", subs({"%ZMINE", "0", "1"}), true, true},
        {"KRVClassDef", subs({"%Library.Mine"}), true, true},
        {"KRVClassDef", subs({"Sample.Mine"}), false, false},
        {"KRVSample", subs({"%not-an-item"}), false, false},
    };
    for (const auto &c : cases) {
        GlobalStore fresh;
        const GlobalStore from = fresh.inNamespace("USER");
        ASSERT_TRUE(fresh.inNamespace("USER").set(c.name, c.subs, stored("v")));
        const auto seen = [&](const GlobalStore &other) { return other.get(c.name, c.subs).has_value(); };
        EXPECT_TRUE(seen(fresh)) << c.name << " the default namespace is USER";
        EXPECT_EQ(seen(fresh.inNamespace("SAMPLES")), c.seenFromSamples) << c.name;
        EXPECT_EQ(seen(fresh.inNamespace("%SYS")), c.seenFromSystem) << c.name;
        EXPECT_EQ(fresh.inNamespace("SAMPLES").data(c.name, c.subs) != 0, c.seenFromSamples) << c.name;
        // A kill from another namespace reaches only what that namespace sees.
        fresh.inNamespace("SAMPLES").kill(c.name, c.subs);
        // SAMPLES reaches the shared items and removes them for USER as well, while its kill of ^A
        // leaves USER's ^A in place.
        EXPECT_EQ(from.get(c.name, c.subs).has_value(), !c.seenFromSamples) << c.name;
    }
    // The same name in two namespaces holds two values.
    store.inNamespace("USER").set("A", subs({"1"}), stored("user"));
    store.inNamespace("SAMPLES").set("A", subs({"1"}), stored("samples"));
    store.inNamespace("%SYS").set("A", subs({"1"}), stored("system"));
    // These views were made before the writes, so they must read the store as it is now and not as
    // a snapshot.
    EXPECT_EQ(user.get("A", subs({"1"}))->text, "user");
    EXPECT_EQ(samples.get("A", subs({"1"}))->text, "samples");
    EXPECT_EQ(system.get("A", subs({"1"}))->text, "system");
    EXPECT_EQ(store.namespaces(), (QList<QByteArray>{"%SYS", "SAMPLES", "USER"}));
}

// A walk has to join two databases in collation order. From USER, 1 comes from its own, %A and %Z
// from the system's, then A and B from its own again: numbers go first, and "%" sorts before the
// letters.
TEST(Namespaces, ItemStorageGlobalsJoinTheNamespacesItemsWithTheSystemsPercentItems)
{
    GlobalStore store;
    const GlobalStore user = store.inNamespace("USER");
    const GlobalStore samples = store.inNamespace("SAMPLES");
    const GlobalStore system = store.inNamespace("%SYS");
    store.inNamespace("USER").set("ROUTINE", subs({"B", "0"}), stored("b"));
    store.inNamespace("USER").set("ROUTINE", subs({"A", "0"}), stored("a"));
    store.inNamespace("USER").set("ROUTINE", subs({"1"}), stored("number"));
    // Written from SAMPLES but stored with the system's items, so USER lists it too.
    store.inNamespace("SAMPLES").set("ROUTINE", subs({"%Z", "0"}), stored("z"));
    store.inNamespace("SAMPLES").set("ROUTINE", subs({"S"}), stored("s"));
    store.inNamespace("%SYS").set("ROUTINE", subs({"%A"}), stored("%a"));
    store.inNamespace("%SYS").set("ROUTINE", subs({"%A", "0"}), stored("%a0"));
    store.inNamespace("%SYS").set("ROUTINE", subs({"SYSONLY"}), stored("sys"));

    EXPECT_EQ(items(user, "ROUTINE"), (QList<QByteArray>{"1", "%A", "%Z", "A", "B"}));
    EXPECT_EQ(items(user, "ROUTINE", -1), (QList<QByteArray>{"B", "A", "%Z", "%A", "1"}));
    EXPECT_EQ(items(samples, "ROUTINE"), (QList<QByteArray>{"%A", "%Z", "S"}));
    EXPECT_EQ(items(system, "ROUTINE"), (QList<QByteArray>{"%A", "%Z", "SYSONLY"}));
    // (%Z) has no value of its own, so $QUERY goes straight to (%Z,0), while (%A) has one and is
    // listed before its child.
    EXPECT_EQ(nodes(user, "ROUTINE"), (QList<QByteArray>{"1", "%A", "%A,0", "%Z,0", "A,0", "B,0"}));
    EXPECT_EQ(nodes(user, "ROUTINE", -1), (QList<QByteArray>{"B,0", "A,0", "%Z,0", "%A,0", "%A", "1"}));
    EXPECT_EQ(nodes(samples, "ROUTINE"), (QList<QByteArray>{"%A", "%A,0", "%Z,0", "S"}));
    // A namespace with no items of its own still sees the system's.
    const GlobalStore other = store.inNamespace("OTHER");
    // 10 means nodes below and no value at the top. OTHER has stored nothing, so the system's
    // items alone make the global exist here.
    EXPECT_EQ(other.data("ROUTINE", {}), 10);
    EXPECT_EQ(items(other, "ROUTINE"), (QList<QByteArray>{"%A", "%Z"}));
    EXPECT_TRUE(globalNames(other).contains("ROUTINE"));

    // Killing the whole global from a namespace kills its items and the system's "%" items,
    // never another namespace's.
    store.inNamespace("SAMPLES").kill("ROUTINE", {});
    EXPECT_EQ(items(user, "ROUTINE"), (QList<QByteArray>{"1", "A", "B"}));
    EXPECT_EQ(items(system, "ROUTINE"), (QList<QByteArray>{"SYSONLY"}));
    EXPECT_EQ(samples.data("ROUTINE", {}), 0);
    // The system still holds SYSONLY, but OTHER cannot see that item, so the name has to leave its
    // directory too.
    EXPECT_FALSE(globalNames(other).contains("ROUTINE"));
}

TEST(Namespaces, GlobalDirectoryAndMergeFollowTheNamespace)
{
    GlobalStore store;
    store.inNamespace("USER").set("U", {}, stored("u"));
    store.inNamespace("SAMPLES").set("S", subs({"1", "2"}), stored("s"));
    store.inNamespace("SAMPLES").set("%P", {}, stored("p"));
    store.inNamespace("%SYS").set("Q", {}, stored("q"));
    // %P was written from SAMPLES yet shows in all three directories, whereas U, S and Q each show
    // in one.
    EXPECT_EQ(globalNames(store.inNamespace("USER")), (QList<QByteArray>{"%P", "U"}));
    EXPECT_EQ(globalNames(store.inNamespace("SAMPLES")), (QList<QByteArray>{"%P", "S"}));
    EXPECT_EQ(globalNames(store.inNamespace("%SYS")), (QList<QByteArray>{"%P", "Q"}));
    EXPECT_EQ(store.inNamespace("USER").orderGlobalName({}, -1), "U");

    // MERGE from another namespace's global, and into the item storage global as a whole: each
    // item goes where it belongs.
    store.inNamespace("USER").withLock([](GlobalData &data) {
        // data is the view of USER, and data.in gives that of SAMPLES under the same lock. The
        // source is ^S(1), so its node (1,2) arrives as (x,2).
        EXPECT_TRUE(data.merge("Copy", subs({"x"}), data.in("SAMPLES"), "S", subs({"1"})));
        // Items is no item storage global, so %Lib stays in SAMPLES until the merge below splits
        // the two: %Lib goes to the system's database and Own to USER's.
        data.in("SAMPLES").set("Items", subs({"%Lib"}), stored("lib"));
        data.in("SAMPLES").set("Items", subs({"Own"}), stored("own"));
        EXPECT_TRUE(data.merge("ROUTINE", {}, data.in("SAMPLES"), "Items", {}));
    });
    EXPECT_EQ(store.inNamespace("USER").get("Copy", subs({"x", "2"}))->text, "s");
    EXPECT_FALSE(store.inNamespace("SAMPLES").get("Copy", subs({"x", "2"})));
    EXPECT_EQ(items(store.inNamespace("SAMPLES"), "ROUTINE"), (QList<QByteArray>{"%Lib"}));
    EXPECT_EQ(items(store.inNamespace("USER"), "ROUTINE"), (QList<QByteArray>{"%Lib", "Own"}));
    // The joined tree of the whole global holds both parts.
    store.inNamespace("USER").withReadLock([](const GlobalData &data) {
        const GlobalTree *tree = data.tree("ROUTINE");
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->data(subs({"%Lib"})), 1);
        EXPECT_EQ(tree->data(subs({"Own"})), 1);
    });
}

// Equal lock names block each other and different ones do not, so the name has to tell the
// databases apart. The whole of ^ROUTINE counts as the namespace's own although its "%" items are
// shared. A name without ^ belongs to no database and is the same from both.
TEST(Namespaces, LocksOfAGlobalAreThoseOfTheDatabaseItLivesIn)
{
    GlobalStore store;
    const struct {
        const char *name;
        Subscripts subs;
        bool sameFromTwoNamespaces;
    } cases[] = {
        {"^A", subs({"1"}), false},
        {"^%A", subs({"1"}), true},
        {"^ROUTINE", subs({"%Z"}), true},
        {"^ROUTINE", subs({"Z"}), false},
        {"^ROUTINE", {}, false},
        {"local", {}, true},
    };
    for (const auto &c : cases) {
        const QByteArray user = store.inNamespace("USER").lockName(c.name, c.subs);
        const QByteArray samples = store.inNamespace("SAMPLES").lockName(c.name, c.subs);
        EXPECT_EQ(user == samples, c.sameFromTwoNamespaces) << c.name << ' ' << user.constData();
    }
    // The default namespace's globals keep the plain name.
    EXPECT_EQ(store.lockName("^A", {}), "^A");
    // One job holding ^A in USER does not block another job's ^A in SAMPLES; ^%A does.
    GlobalStore user = store.inNamespace("USER");
    GlobalStore samples = store.inNamespace("SAMPLES");
    ASSERT_TRUE(user.lock(1, "^A", {}, 0));
    ASSERT_TRUE(user.lock(1, "^%A", {}, 0));
    EXPECT_TRUE(samples.lock(2, "^A", {}, 0));
    EXPECT_FALSE(samples.lock(2, "^%A", {}, 0));
    // Shows that job 2 got ^A in SAMPLES because the database differs, not because two jobs may
    // hold one lock.
    EXPECT_FALSE(user.lock(2, "^A", {}, 0));
}

TEST(Namespaces, DataFileKeepsEveryNamespaceAndLoadsTheOlderFormatIntoOne)
{
    GlobalStore store;
    store.inNamespace("USER").set("G", subs({"1"}), stored("user"));
    store.inNamespace("SAMPLES").set("G", subs({"1"}), stored("samples"));
    // This and the %R routine below are written from SAMPLES but belong to the system, so after
    // loading they must be readable from USER.
    store.inNamespace("SAMPLES").set("%G", {}, stored("shared"));
    store.inNamespace("SAMPLES").set("ROUTINE", subs({"%R", "0"}), stored("lib"));
    store.inNamespace("%SYS").set("G", {}, stored("system"));
    store.inNamespace("NEWONE").set("G", {}, stored("new"));
    const QByteArray text = store.exportText();

    GlobalStore loaded;
    QString error;
    ASSERT_TRUE(loaded.importText(text, &error)) << error.toStdString();
    // Exporting what was loaded gives the same bytes, so a round trip neither loses nor reorders
    // anything.
    EXPECT_EQ(loaded.exportText(), text);
    EXPECT_EQ(loaded.inNamespace("USER").get("G", subs({"1"}))->text, "user");
    EXPECT_EQ(loaded.inNamespace("SAMPLES").get("G", subs({"1"}))->text, "samples");
    EXPECT_EQ(loaded.inNamespace("USER").get("%G", {})->text, "shared");
    EXPECT_EQ(loaded.inNamespace("USER").get("ROUTINE", subs({"%R", "0"}))->text, "lib");
    EXPECT_EQ(loaded.inNamespace("%SYS").get("G", {})->text, "system");
    EXPECT_EQ(loaded.inNamespace("NEWONE").get("G", {})->text, "new");
    EXPECT_EQ(loaded.namespaces(), (QList<QByteArray>{"%SYS", "NEWONE", "SAMPLES", "USER"}));
    // Loading is not counted as a change.
    EXPECT_EQ(loaded.changes(), 0u);

    // A file of the first format: every node in the loading namespace, "%" ones in the system's.
    const QByteArray old = "KORVEL-TESTSERVER-GLOBALS 1\n"
                           "^G(1)=\"old\"\n"
                           "^%G=\"old shared\"\n"
                           "^KRVClassDef(\"%Library.X\")=1\n"
                           "^KRVClassDef(\"Sample.X\")=2\n";
    // The old lines name no namespace, so the view that loads them decides: ^G goes to USER in the
    // first round and to SAMPLES in the second, and the other one must not see it.
    for (const QByteArray ns : {"USER", "SAMPLES"}) {
        GlobalStore one;
        GlobalStore seen = one.inNamespace(ns);
        ASSERT_TRUE(seen.importText(old, &error)) << error.toStdString();
        const QByteArray other = ns == "USER" ? "SAMPLES" : "USER";
        EXPECT_EQ(seen.get("G", subs({"1"}))->text, "old") << ns.constData();
        EXPECT_FALSE(one.inNamespace(other).get("G", subs({"1"}))) << ns.constData();
        EXPECT_EQ(one.inNamespace(other).get("%G", {})->text, "old shared");
        EXPECT_EQ(items(one.inNamespace(other), "KRVClassDef"), (QList<QByteArray>{"%Library.X"}));
        // Sample.X goes with the loading namespace, while %Library.X is the system's and shows
        // from both.
        EXPECT_EQ(items(seen, "KRVClassDef"), (QList<QByteArray>{"%Library.X", "Sample.X"}));
    }
}

// Only a namespace the data file can name gets globals of its own: what is written is what the
// file keeps and loads again.
TEST(Namespaces, OnlyNamespacesTheDataFileCanNameAreWrittenIn)
{
    // The accepted names start with a letter or "%" and reach up to 64 characters; 65 is one too
    // many. Lower case passes and is folded to upper case.
    const struct {
        QByteArray name;
        bool writable;
    } cases[] = {
        {"USER", true},
        {"lower", true},
        {"%ZZ", true},
        {"A_B-1", true},
        {QByteArray(64, 'N'), true},
        {"MY NS", false},
        {"1AB", false},
        {"A\"B", false},
        {"A|B", false},
        {QByteArray(65, 'N'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.constData());
        GlobalStore store;
        GlobalStore ns = store.inNamespace(c.name);
        // Written from the default namespace and seen from the tested one, so a refused merge
        // below is due to the target's namespace and not to a missing source.
        store.set("%Src", subs({"1"}), stored("merged"));
        EXPECT_EQ(ns.set("G", subs({"1"}), stored("v")), c.writable);
        // withLock hands back the lambda's result, here whether the merge was done. A merge is
        // held to the same rule as set.
        EXPECT_EQ(ns.withLock([](GlobalData &d) { return d.merge("M", {}, "%Src", {}); }), c.writable);
        // The list holds names in upper case, so lower is looked up as LOWER. A refused name must
        // leave no entry behind.
        EXPECT_EQ(store.namespaces().contains(c.name.toUpper()), c.writable);
        // "%" globals live in the system's database whatever namespace writes them.
        EXPECT_EQ(ns.set("%G", {}, stored("shared")), c.writable);
        EXPECT_EQ(ns.get("M", subs({"1"})).has_value(), c.writable);

        // The refused rows matter here as well: a write kept under a name the file cannot hold
        // would make this load fail or the second export differ.
        GlobalStore loaded;
        QString error;
        ASSERT_TRUE(loaded.importText(store.exportText(), &error)) << error.toStdString();
        EXPECT_EQ(loaded.exportText(), store.exportText());
        if (c.writable) {
            EXPECT_EQ(loaded.inNamespace(c.name).get("G", subs({"1"}))->text, "v");
        }
    }
}
