/*
 * Exercises a tree-shaped store of named globals: nodes are set, read, walked, merged and killed,
 * and their text form is carried to a file and back. The store does single operations itself and
 * hands its content to a function when several must happen as one step; some tests work on that
 * content directly. Several expectations compare two routes to one answer, such as a read against
 * a walk down the tree, or a loaded store against the saved one. Tests build their own stores and
 * temporary folders, so no test relies on another having run before it.
 */
#include "testserver/store/globalstore.h"
#include "testserver/store/mliteral.h"
#include "testserver/store/tests/storefixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace ts;
using ts::testing::subs;

namespace {

// The second member tells a string from a number. It takes part in comparisons, so str("1") and
// num("1") are different values although their text is the same.
StoredValue str(const QByteArray &text)
{
    return StoredValue{text, false};
}

// The text is kept as passed and is not checked or normalised here, which lets tests make numbers
// such as "1E25" or "" on purpose.
StoredValue num(const QByteArray &text)
{
    return StoredValue{text, true};
}

// An unreadable file and an empty one give the same answer, so callers also need an expectation
// that the content is there.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly truncates an existing file. A short write counts as failure, not just a
// failed open.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(GlobalStore, NodesKeepNumberOrStringAndGlobalsListInNameOrder)
{
    GlobalStore store;
    EXPECT_TRUE(store.set("Z", subs({"1"}), num("1")));
    EXPECT_TRUE(store.set("Z", subs({"2"}), str("1")));
    EXPECT_TRUE(store.set("%Sys", {}, str("x")));
    EXPECT_TRUE(store.set("A", subs({"k", "2"}), str("v")));
    // The dot is part of the global's name here, while the leading minus and the bare ".5" are
    // number texts kept as they stand.
    EXPECT_TRUE(store.set("My.Pkg", subs({"-3"}), num("-.5")));
    EXPECT_FALSE(store.set("A", subs({"k", ""}), str("v")));      // <SUBSCRIPT>
    EXPECT_FALSE(store.set("1A", {}, str("v")));                  // not a global name
    // 10 means no value here but nodes below: A("k","2") holds one and A("k") itself does not.
    EXPECT_EQ(store.data("A", subs({"k"})), 10);

    EXPECT_EQ(store.get("Z", subs({"1"})), num("1"));
    EXPECT_EQ(store.get("Z", subs({"2"})), str("1"));
    EXPECT_EQ(store.get("Z", subs({"3"})), std::nullopt);
    EXPECT_EQ(store.get("Nope", {}), std::nullopt);
    // An empty subscript with direction -1 starts behind the last sibling, so of "1" and "2" the
    // answer is "2".
    EXPECT_EQ(store.order("Z", subs({""}), -1), QByteArray("2"));
    // The walk goes to the next node that has a value, so it passes over A("k") and stops at
    // A("k","2").
    EXPECT_EQ(store.query("A", {}, 1), subs({"k", "2"}));
    EXPECT_EQ(store.query("Nope", {}, 1), std::nullopt);

    QList<QByteArray> names;
    // The empty name both starts the walk and ends it: passed in it means before the first global,
    // and returned it means there are no more.
    for (QByteArray n = store.orderGlobalName(""); !n.isEmpty(); n = store.orderGlobalName(n))
        names.append(n);
    // Names come in byte order, which puts '%' before the letters, whatever order they were set
    // in.
    EXPECT_EQ(names, (QList<QByteArray>{"%Sys", "A", "My.Pkg", "Z"}));
    EXPECT_EQ(store.orderGlobalName("", -1), QByteArray("Z"));
    // The starting name need not exist. Going back from "B" finds the nearest name before it, "A".
    EXPECT_EQ(store.orderGlobalName("B", -1), QByteArray("A"));
    EXPECT_EQ(store.orderGlobalName("%Sys", -1), QByteArray());

    store.kill("A", subs({"k", "2"}));   // its last node: the global disappears from the list
    // With A gone from the list, the name after "%Sys" is "My.Pkg", although A was never killed by
    // its bare name.
    EXPECT_EQ(store.orderGlobalName("%Sys"), QByteArray("My.Pkg"));
    store.kill("Z", {});
    EXPECT_EQ(store.orderGlobalName("My.Pkg"), QByteArray());
}

TEST(GlobalStore, CompoundStepsAreAtomicAcrossThreads)
{
    GlobalStore store;
    // The expectation below is on the difference, so it does not depend on where the counter
    // starts.
    const quint64 before = store.changes();
    // A node that does not exist yet arrives as an empty optional and counts as 0, so the first
    // call stores 1.
    auto addOne = [](const std::optional<StoredValue> &v) {
        return StoredValue{QByteArray::number((v ? v->text.toLongLong() : 0) + 1), true};
    };
    std::vector<std::thread> jobs;
    for (int j = 0; j < 4; ++j) {
        jobs.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                // The function gets the current value and its result is stored with no other
                // thread's write in between. A separate get and set could let two threads read the
                // same number and lose one step.
                store.update("Seq", {}, addOne);
                // read, then write, as one step: the interpreter's $I(^X(1),by) shape
                store.withLock([](GlobalData &g) {
                    const auto v = g.get("Seq", subs({"pair"}));
                    g.set("Seq", subs({"pair"}), num(QByteArray::number((v ? v->text.toInt() : 0) + 2)));
                });
            }
        });
    }
    // The lambdas refer to store and addOne by reference, so the threads must end before the
    // results are read and before those locals go away.
    for (auto &t : jobs)
        t.join();
    // 4 threads times 300 rounds, one added each time: 1200. The pair node gets 2 per round, hence
    // 2400.
    EXPECT_EQ(store.get("Seq", {}), num("1200"));
    EXPECT_EQ(store.get("Seq", subs({"pair"})), num("2400"));
    // Both kinds of write count as one change each: 4 * 300 updates and as many sets made inside
    // withLock give 2400.
    EXPECT_EQ(store.changes() - before, 2400u);
    // An empty subscript is refused by update too. The empty optional reports it, and the line
    // after shows that no node was made.
    EXPECT_EQ(store.update("Seq", subs({""}), addOne), std::nullopt);
    EXPECT_EQ(store.data("Seq", subs({""})), 0);
}

TEST(GlobalStore, MergeCopiesBetweenGlobals)
{
    GlobalStore store;
    store.set("A", subs({"1"}), str("x"));
    store.set("A", subs({"1", "2"}), num("3"));
    store.withLock([](GlobalData &g) {
        EXPECT_TRUE(g.merge("B", subs({"k"}), "A", subs({"1"})));
        // The target lies inside the source. The source has to be taken as it was before the
        // merge, since a copy that met its own new nodes would keep finding more to copy.
        EXPECT_TRUE(g.merge("A", subs({"1", "2", "3"}), "A", {}));
        EXPECT_FALSE(g.merge("B", subs({""}), "A", {}));
    });
    EXPECT_EQ(store.get("B", subs({"k"})), str("x"));
    EXPECT_EQ(store.get("B", subs({"k", "2"})), num("3"));
    // A("1","2") held 3, and its path is appended to the target's ("1","2","3"), which gives this
    // five-part reference.
    EXPECT_EQ(store.get("A", subs({"1", "2", "3", "1", "2"})), num("3"));
    // Merging A("1") into B("k") gives values to B("k") and below. B's root stays without one, so
    // the answer is 10 and not 11.
    EXPECT_EQ(store.data("B", {}), 10);
}

// Reads of consecutive nodes are found beside the node read before. Whatever changed in
// between (nodes killed, merged over, added beside it, names mapped elsewhere, the content
// exchanged), each read answers what a walk down the tree finds.
TEST(GlobalStore, ReadsBesideTheLastOneSeeEveryChangeInBetween)
{
    // G and H get the same subscripts with different texts, "g6" against "h6" for instance, so an
    // answer taken from the wrong tree shows in the value.
    const auto fill = [](GlobalData &g) {
        for (int i = 1; i <= 20; ++i) {
            g.set("G", subs({"b", QByteArray::number(i).constData()}), str("g" + QByteArray::number(i)));
            g.set("H", subs({"b", QByteArray::number(i).constData()}), str("h" + QByteArray::number(i)));
        }
        // A text subscript sorts after the numbers, so this node is the last sibling, behind 20.
        g.set("G", subs({"b", "x"}), str("text"));
    };
    struct Case {
        const char *name;
        // Runs between two series of reads on the same content, at a moment when the last read
        // stood at G("b","5").
        std::function<void(GlobalData &)> change;
    };
    const Case cases[] = {
        {"nothing", [](GlobalData &) {}},
        {"the parent killed and made again",
         [](GlobalData &g) {
             // Killing "b" takes away the parent of the node just read. Only 3, 5, 7 and 9 come
             // back, so reads of 4 or 6 must now find nothing.
             g.kill("G", subs({"b"}));
             for (int i = 3; i <= 9; i += 2)
                 g.set("G", subs({"b", QByteArray::number(i).constData()}), str("again"));
         }},
        {"the next node killed", [](GlobalData &g) { g.kill("G", subs({"b", "6"})); }},
        {"the node read last killed", [](GlobalData &g) { g.kill("G", subs({"b", "5"})); }},
        {"a node added between", [](GlobalData &g) { g.set("G", subs({"b", "5.5"}), num("5.5")); }},
        {"values overwritten", [](GlobalData &g) { g.set("G", subs({"b", "6"}), num("66")); }},
        {"merged over", [](GlobalData &g) { g.merge("G", subs({"b"}), "H", subs({"b"})); }},
        {"the whole global merged away and back",
         [](GlobalData &g) {
             // K keeps a copy while G is removed. K("b","7") is a single value without nodes below
             // it, so the last merge leaves G("b") = "g7" and no G("b",n) at all.
             g.merge("K", {}, "G", {});
             g.kill("G", {});
             g.merge("G", subs({"b"}), "K", subs({"b", "7"}));
         }},
        {"the name mapped onto another global", [](GlobalData &g) { g.mapGlobal("G", "H"); }},
        {"the content exchanged",
         [&fill](GlobalData &g) {
             // After the exchange the old content belongs to this local and is destroyed when the
             // lambda returns. A position remembered from the earlier reads would then refer to
             // nodes that no longer exist.
             GlobalData other;
             fill(other);
             other.set("G", subs({"b", "6"}), str("other"));
             // With 6 changed and 7 missing, the new content differs from the old one right after
             // the last position read, where a stale answer is most likely.
             other.kill("G", subs({"b", "7"}));
             g.swapContent(other);
         }},
        {"everything cleared", [](GlobalData &g) { g.clear(); }},
    };
    // Forwards, the same node twice, backwards, a jump, a subscript that is not there, the end.
    const QList<QByteArray> reads = {"1", "2", "3", "3", "4", "5", "6", "7", "5.5", "8", "7", "6",
                                     "12", "13", "99", "14", "x", "20", "x", "1"};
    for (const Case &c : cases) {
        GlobalData g;
        // A new content is filled for every case, so a change that kills or clears does not affect
        // the cases after it.
        fill(g);
        // Where the reads stood before the change.
        for (const char *at : {"3", "4", "5"})
            ASSERT_EQ(g.get("G", subs({"b", at})), str(QByteArray("g") + at)) << c.name;
        // The reads above ended at "5". That is why the table calls "5" the node read last and "6"
        // the next one.
        c.change(g);
        for (const QByteArray &at : reads) {
            const Subscripts where{"b", at};
            // The expected answer is found by walking the tree from its top, not from a table of
            // results, so one loop serves all the changes. The tree is null when the name has no
            // global, as after clear().
            const GlobalTree *tree = g.tree("G", where);
            const StoredValue *walked = tree ? tree->get(where) : nullptr;
            // Both branches must have the same type, so a found node is wrapped in an optional and
            // a missing one becomes nullopt. Only then can a missing node compare equal to a
            // failed read.
            EXPECT_EQ(g.get("G", where), walked ? std::optional<StoredValue>(*walked) : std::nullopt)
                << c.name << ": ^G(b," << at.constData() << ")";
        }
    }
}

// Records added one after another below one header find the header once; whatever happened to
// it in between (killed, made again, its name mapped elsewhere, the content exchanged), each
// record goes below the header that is there now, or nowhere when there is none.
TEST(GlobalStore, RecordsBelowOneHeaderFollowEveryChangeInBetween)
{
    const Subscripts header{"h"};
    // Counts one more record in the header and adds it below: whether it was added.
    const auto add = [&header](GlobalData &g, const QByteArray &name = "C") {
        // The function changes the header's value in place and returns the subscript and value of
        // the new child. A header of "2" becomes "3", and the record "r3" goes to ("h","3").
        // Without a header the result is false and no record is added.
        return g.changeWithChild(name, header, [](StoredValue &count) {
            count.text = QByteArray::number(count.text.toInt() + 1);
            return std::pair<QByteArray, StoredValue>(count.text, str("r" + count.text));
        });
    };
    // One row is a change made after two records were added, and the state expected once a third
    // has been tried.
    struct Case {
        const char *name;
        std::function<void(GlobalData &)> change;
        bool added;          // whether the record after the change is added
        const char *where;   // the global it then goes to
        // Null means that no header may exist afterwards, which also shows that a refused add did
        // not create one.
        const char *count;   // that global's header afterwards
    };
    // Counts follow from C starting at 0 and D at 7. Two adds bring C to 2, so with no change the
    // third gives 3. Merging D over C puts 7 in the header and the third add makes it 8; mapping C
    // onto D makes the same 8, but in D.
    const Case cases[] = {
        {"nothing", [](GlobalData &) {}, true, "C", "3"},
        {"the header killed", [](GlobalData &g) { g.kill("C", subs({"h"})); }, false, "C", nullptr},
        {"the header killed and made again",
         [](GlobalData &g) {
             // The header comes back under the same name with a different count. The next record
             // must continue from 10, not from the 2 of the killed header.
             g.kill("C", subs({"h"}));
             g.set("C", subs({"h"}), num("10"));
         },
         true, "C", "11"},
        {"the global killed", [](GlobalData &g) { g.kill("C", {}); }, false, "C", nullptr},
        {"the header's value overwritten", [](GlobalData &g) { g.set("C", subs({"h"}), num("5")); }, true, "C",
         "6"},
        {"merged over", [](GlobalData &g) { g.merge("C", {}, "D", {}); }, true, "C", "8"},
        {"the name mapped onto another global", [](GlobalData &g) { g.mapGlobal("C", "D"); }, true, "D", "8"},
        {"the content exchanged",
         [](GlobalData &g) {
             // Only C exists in the new content, with its header at 20, so the third add must give
             // 21. The old content is dropped with this local.
             GlobalData other;
             other.set("C", subs({"h"}), num("20"));
             g.swapContent(other);
         },
         true, "C", "21"},
        {"everything cleared", [](GlobalData &g) { g.clear(); }, false, "C", nullptr},
    };
    for (const Case &c : cases) {
        GlobalData g;
        g.set("C", header, num("0"));
        g.set("D", header, num("7"));
        // The first add has to look the header up, and the second can use what the first found.
        // After both, the header stands at 2.
        ASSERT_TRUE(add(g)) << c.name;
        ASSERT_TRUE(add(g)) << c.name;
        c.change(g);
        EXPECT_EQ(add(g), c.added) << c.name;
        // Looked up by the global the record should have gone to, which is D in the mapped case
        // although add() still says C.
        const GlobalTree *tree = g.tree(c.where);
        const StoredValue *count = tree ? tree->get(header) : nullptr;
        // The rest of the loop reads the header and its record, so the cases that expect neither
        // end here.
        if (!c.count) {
            EXPECT_EQ(count, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(count, nullptr) << c.name;
        EXPECT_EQ(count->text, c.count) << c.name;
        // The new record's subscript equals the new count: for a count of "11" it must be at
        // ("h","11") with the text "r11".
        const StoredValue *record = tree->get(Subscripts{"h", c.count});
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->text, QByteArray("r") + c.count) << c.name;
    }
}

// Reads of the same names and subscripts in another namespace, another content, or a content
// made where a dropped one was, never answer from the node read before.
TEST(GlobalStore, ReadsBesideTheLastOneStayInTheirOwnContent)
{
    GlobalStore store;
    // A second handle for the same names in another namespace. Both hold a G with equal
    // subscripts, so only the texts tell them apart.
    GlobalStore other = store.inNamespace("OTHER");
    for (const char *at : {"1", "2", "3"}) {
        store.set("G", subs({"b", at}), str(QByteArray("user") + at));
        other.set("G", subs({"b", at}), str(QByteArray("other") + at));
    }
    // The reads alternate so that each one would be the natural next step from the previous read
    // if the namespace were ignored.
    EXPECT_EQ(store.get("G", subs({"b", "1"})), str("user1"));
    EXPECT_EQ(other.get("G", subs({"b", "2"})), str("other2"));
    EXPECT_EQ(store.get("G", subs({"b", "2"})), str("user2"));
    EXPECT_EQ(store.get("G", subs({"b", "3"})), str("user3"));
    EXPECT_EQ(other.get("G", subs({"b", "3"})), str("other3"));
    // Whether freed memory is handed out again is up to the allocator, so the situation is tried
    // several times. The tag keeps the texts of the rounds apart.
    for (int round = 0; round < 3; ++round) {
        const QByteArray tag = "round" + QByteArray::number(round);
        auto data = std::make_unique<GlobalData>();
        data->set("G", subs({"b", "1"}), str(tag + "a"));
        data->set("G", subs({"b", "2"}), str(tag + "b"));
        EXPECT_EQ(data->get("G", subs({"b", "1"})), str(tag + "a"));
        // The old content must be gone before the next is made, otherwise the two could not share
        // an address. The read just before leaves "1" as the last position, with "2" beside it.
        data.reset();
        // Another content, quite likely where the last one was.
        auto next = std::make_unique<GlobalData>();
        next->set("G", subs({"b", "1"}), str(tag + "c"));
        // The new content has no node "2". An answer of tag + "b" here would come from the
        // destroyed one.
        EXPECT_EQ(next->get("G", subs({"b", "2"})), std::nullopt) << tag.constData();
        EXPECT_EQ(next->get("G", subs({"b", "1"})), str(tag + "c")) << tag.constData();
    }
}

// Every byte value in subscripts and values, numbers next to number-like strings, a root value,
// long numbers: a save and a load give back exactly the same store.
TEST(GlobalFile, RoundTripKeepsEveryByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("globals.txt"));

    GlobalStore store;
    QByteArray all;
    for (int c = 0; c < 256; ++c) {
        // Built from a count and a byte, because a C string would end at byte 0 and give an empty
        // array.
        const QByteArray one(1, char(c));
        all += one;
        ASSERT_TRUE(store.set("Bytes", Subscripts{one}, str(one + "|" + one)));
        // The same byte in the middle of a longer subscript has to be quoted or spelled out
        // between ordinary characters, which the one-byte node above does not cover.
        ASSERT_TRUE(store.set("Bytes", Subscripts{"pre" + one + "post", QByteArray::number(c)}, num(QByteArray::number(c))));
    }
    store.set("All", Subscripts{all}, str(all));
    store.set("All", {}, str(all));
    // "01" is not how a number is written, so it is a different subscript from "1". The two nodes
    // must not fall together when the file is read.
    store.set("Num", subs({"01"}), str("01"));
    store.set("Num", subs({"1"}), str("1"));
    // Too many digits for a 64-bit integer or a double. It survives only if the digits are carried
    // as text.
    store.set("Num", subs({"-100000000000000000001"}), num("-.000000000000000000001"));
    store.set("Num", subs({".5", "\"q\""}), str(""));
    store.set("Num", subs({"e"}), num("1E25"));   // a number whose text cannot go bare
    // An empty text marked as a number must come back as a number and not as an empty string.
    store.set("Num", subs({"f"}), num(""));

    QString error;
    ASSERT_TRUE(store.save(path, &error)) << error.toStdString();
    const QByteArray text = readFile(path);
    // One line per node with a value plus the header: no raw CR or LF inside a line.
    EXPECT_EQ(text.count('\n'), 1 + 512 + 2 + 6);
    EXPECT_FALSE(text.contains('\r'));
    EXPECT_FALSE(text.contains('\0'));

    GlobalStore loaded;
    ASSERT_TRUE(loaded.load(path, &error)) << error.toStdString();
    // Equal texts alone could hide a mistake that export makes the same way twice, so the nodes
    // are also read one by one below.
    EXPECT_EQ(loaded.exportText(), store.exportText());
    for (int c = 0; c < 256; ++c) {
        const QByteArray one(1, char(c));
        ASSERT_EQ(loaded.get("Bytes", Subscripts{one}), str(one + "|" + one)) << c;
        ASSERT_EQ(loaded.get("Bytes", Subscripts{"pre" + one + "post", QByteArray::number(c)}),
                  num(QByteArray::number(c))) << c;
    }
    EXPECT_EQ(loaded.get("All", Subscripts{all}), str(all));
    EXPECT_EQ(loaded.get("All", {}), str(all));
    EXPECT_EQ(loaded.get("Num", subs({"01"})), str("01"));
    EXPECT_EQ(loaded.get("Num", subs({"1"})), str("1"));
    EXPECT_EQ(loaded.get("Num", subs({"-100000000000000000001"})), num("-.000000000000000000001"));
    EXPECT_EQ(loaded.get("Num", subs({".5", "\"q\""})), str(""));
    EXPECT_EQ(loaded.get("Num", subs({"e"})), num("1E25"));
    EXPECT_EQ(loaded.get("Num", subs({"f"})), num(""));
    EXPECT_EQ(loaded.changes(), 0u);   // loading is not a change to save again
}

// The text others write by hand for fixtures: literals as in an M global export.
TEST(GlobalFile, WritesMLiterals)
{
    GlobalStore store;
    // Set in mixed order on purpose: the export sorts globals by name, puts a root value before
    // the nodes below it, and number subscripts before text ones.
    store.set("G", {}, num("-1.5"));
    // A quote inside a string is doubled. CR and LF cannot stand in a line, so they become
    // $c(13,10), joined to the quoted pieces with an underscore.
    store.set("G", subs({"1", "x y"}), str("a\"b\r\nc"));
    // A value made of one such byte is written as $c(255) alone, with no empty string joined to
    // it.
    store.set("G", subs({"01"}), str("\xff"));
    store.set("%G", subs({"1"}), num("2"));
    EXPECT_EQ(store.exportText(), QByteArray("KORVEL-TESTSERVER-GLOBALS 2\n"
                                             "^%G(1)=2\n"
                                             "^G=-1.5\n"
                                             "^G(1,\"x y\")=\"a\"\"b\"_$c(13,10)_\"c\"\n"
                                             "^G(\"01\")=$c(255)\n"));
    // Nodes the default namespace does not see name their namespace.
    store.inNamespace("SAMPLES").set("G", {}, str("s"));
    // ROUTINE in %SYS is seen from the default namespace for some subscripts only. "R" is not
    // among them and is written with its namespace, while "%R" in the next line appears as plain
    // ^ROUTINE("%R").
    store.inNamespace("%SYS").set("ROUTINE", subs({"R"}), str("r"));
    store.inNamespace("%SYS").set("ROUTINE", subs({"%R"}), str("%r"));
    EXPECT_EQ(store.exportText(), QByteArray("KORVEL-TESTSERVER-GLOBALS 2\n"
                                             "^%G(1)=2\n"
                                             "^ROUTINE(\"%R\")=\"%r\"\n"
                                             "^|\"%SYS\"|ROUTINE(\"R\")=\"r\"\n"
                                             "^|\"SAMPLES\"|G=\"s\"\n"
                                             "^G=-1.5\n"
                                             "^G(1,\"x y\")=\"a\"\"b\"_$c(13,10)_\"c\"\n"
                                             "^G(\"01\")=$c(255)\n"));
    // The same literals name a node in a $QUERY answer.
    EXPECT_EQ(referenceText("x", Subscripts{"-1", "a\"b", QByteArray("\0\x01z", 3), "1.0"}),
              QByteArray("x(-1,\"a\"\"b\",$c(0,1)_\"z\",\"1.0\")"));
    // Without subscripts the name stands alone, with no empty parentheses, which the reader
    // refuses.
    EXPECT_EQ(referenceText("^x", {}), QByteArray("^x"));
}

TEST(GlobalFile, SaveReplacesTheFileByRename)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("globals.txt"));
    const QString link = dir.filePath(QStringLiteral("old-link.txt"));
    GlobalStore store;
    store.set("A", {}, str("first"));
    QString error;
    ASSERT_TRUE(store.save(path, &error)) << error.toStdString();
    const QByteArray first = readFile(path);
    // A second name for the old file: writing in place would change what it shows too.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    // A rename gives the path a new file and leaves the old one to its other name. The link must
    // therefore still show "first" after this save.
    store.set("A", {}, str("second"));
    ASSERT_TRUE(store.save(path, &error)) << error.toStdString();
    EXPECT_EQ(readFile(link), first);
    EXPECT_TRUE(readFile(path).contains("second"));
    // The two names are the saved file and the link. Hidden files are listed as well, so a
    // temporary with a leading dot would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporaries left
}

TEST(GlobalFile, FailingSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("globals.txt"));
    GlobalStore store;
    store.set("A", {}, str("old"));
    QString error;
    ASSERT_TRUE(store.save(path, &error));
    const QByteArray old = readFile(path);

    // A store far larger than the file-size limit: the write fails half-way (works as root too).
    for (int i = 0; i < 2000; ++i)
        store.set("Big", Subscripts{QByteArray::number(i)}, str(QByteArray(100, 'x')));
    // Kept to put the process back as it was, since the limit applies to every file the test
    // program writes afterwards.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The signal sent when a write passes the limit ends the process by default. Ignored, it lets
    // the write fail with an error that save() can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 65536 bytes against 2000 values of 100 bytes, 200000 without the names. Only the soft limit
    // is lowered, since an ordinary user could not raise the hard one again.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and tested after the limit and the handler are back. A failing assertion
    // at this point would leave the test with both still changed.
    const bool ok = store.save(path, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(ok);
    // The message must name the file, so that a user can tell which save failed.
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(readFile(path), old);
    // The half-written new file must be gone too, so the old one is the single entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("globals.txt")});

    // A folder that does not exist: an error, no file.
    const QString nowhere = dir.filePath(QStringLiteral("missing/globals.txt"));
    EXPECT_FALSE(store.save(nowhere, &error));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST(GlobalFile, MalformedFilesAreRefusedWithTheirLine)
{
    const QByteArray head = "KORVEL-TESTSERVER-GLOBALS 1\n";
    // One subscript is written here and MaxSubscripts more are added in the loop, so the reference
    // is exactly one too long.
    QByteArray tooDeep = head + "^A(1";
    for (int i = 0; i < MaxSubscripts; ++i)
        tooDeep += ",1";
    tooDeep += ")=1\n";
    const struct {
        QByteArray text;
        int line;
    } cases[] = {
        {"", 1},
        {"^A=1\n", 1},
        {"KORVEL-TESTSERVER-GLOBALS 3\n^A=1\n", 1},
        {head + "^|\"USER\"A=1\n", 2},
        {head + "^|USER|A=1\n", 2},
        {head + "^|\"\"|A=1\n", 2},
        {head + "^|\"U S\"|A=1\n", 2},
        {head + "^A(01)=1\n", 2},
        {head + "^A=1\n^B(1=1\n", 3},
        {head + "^A()=1\n", 2},
        {head + "^A=\n", 2},
        {head + "^A=\"x\n", 2},
        {head + "^A=\"x\"\"\n", 2},
        {head + "^A=$c(256)\n", 2},
        {head + "^A=$c()\n", 2},
        {head + "^A=$c(65\n", 2},
        {head + "^A=$x(65)\n", 2},
        {head + "^1A=1\n", 2},
        {head + "^=1\n", 2},
        {head + "^A(\"\")=1\n", 2},
        {head + "^A(1,)=1\n", 2},
        {head + "^A=1 \n", 2},
        {head + "A=1\n", 2},
        {head + "^A(1)=1_\"x\"\n", 2},
        {head + "^A=--1\n", 2},
        {head + "^A=1.50\n", 2},
        {head + "^A=\"x\"_\n", 2},
        {head + "^A(1)=1\n\n^A(2)=2\n^A(3)=x\n", 5},
        {tooDeep, 2},
    };
    for (const auto &c : cases) {
        GlobalStore store;
        // A node from before the import, which a refused text must leave alone.
        store.set("Keep", subs({"1"}), str("me"));
        const QByteArray before = store.exportText();
        QString error;
        EXPECT_FALSE(store.importText(c.text, &error)) << c.text.constData();
        EXPECT_TRUE(error.startsWith(QStringLiteral("line %1: ").arg(c.line)))
            << c.text.constData() << " -> " << error.toStdString();
        // Some rows have good lines before the bad one, such as ^A=1 ahead of ^B(1=1. Those must
        // not reach the store either, so an import takes effect as a whole or not at all.
        EXPECT_EQ(store.exportText(), before) << c.text.constData();
    }
}

TEST(GlobalFile, LoadAcceptsCrLfAndBlankLinesAndReportsUnreadableFiles)
{
    GlobalStore store;
    QString error;
    // One text covers several liberties: CR LF line ends, an empty line, a capital $C, a quoted
    // text turned into a number by a leading plus, and a last line without a line end.
    ASSERT_TRUE(store.importText("KORVEL-TESTSERVER-GLOBALS 1\r\n\r\n^A(\"a\"_$C(9))=+\"7\"\r\n^A(2)=\"\"", &error))
        << error.toStdString();
    EXPECT_EQ(store.get("A", Subscripts{QByteArray("a\t")}), num("7"));
    EXPECT_EQ(store.get("A", subs({"2"})), str(""));

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    EXPECT_FALSE(store.load(missing, &error));
    EXPECT_TRUE(error.contains(missing));
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    // The second line is valid and the third has no value, so the load fails after something could
    // already have been taken in.
    ASSERT_TRUE(writeFile(bad, "KORVEL-TESTSERVER-GLOBALS 1\n^A=1\n^A=\n"));
    EXPECT_FALSE(store.load(bad, &error));
    // For a file the line number stands inside a longer message, so this looks for it anywhere,
    // unlike the import test, which expects it at the start.
    EXPECT_TRUE(error.contains(QStringLiteral("line 3:"))) << error.toStdString();
    EXPECT_EQ(store.get("A", subs({"2"})), str(""));   // unchanged
}

// The size estimate behind the store's capacity follows every way globals come and go.
TEST(GlobalStoreSize, FollowsSetsKillsMergesAndLoads)
{
    GlobalStore store;
    EXPECT_EQ(store.bytes(), 0);
    ASSERT_TRUE(store.set("A", {"1"}, StoredValue{QByteArray(10000, 'x'), false}));
    ASSERT_TRUE(store.set("A", {"2", "k"}, StoredValue{QByteArray(5000, 'y'), false}));
    const qint64 two = store.bytes();
    // The texts alone are 10000 + 5000 bytes. The upper bound leaves less than 1000 for names,
    // subscripts and whatever else is counted per node.
    EXPECT_GE(two, 15000);
    EXPECT_LT(two, 16000);
    ASSERT_TRUE(store.set("A", {"1"}, StoredValue{"short", false})); // overwritten, not added
    // The overwrite swaps 10000 bytes for 5, so the old value has to be taken off the estimate.
    // Adding the new one without that would make it grow.
    EXPECT_LT(store.bytes(), two - 9000);
    store.withLock([](GlobalData &d) { d.merge("B", {}, "A", {}); });
    const qint64 merged = store.bytes();
    // A and its copy B each hold the 5000-byte value, so the copy counts in full even if the two
    // share memory.
    EXPECT_GT(merged, 10000);
    // Taken before the kills, so it describes the store at the size held in merged.
    const QByteArray text = store.exportText();
    store.kill("A", {"2"});
    store.kill("B", {});
    // The kill of A("2") also takes the 5000 bytes at A("2","k") off. What remains is A("1") with
    // its short text.
    EXPECT_LT(store.bytes(), 1000);
    // The caller may pass null when it does not want the error text.
    ASSERT_TRUE(store.importText(text, nullptr));
    EXPECT_EQ(store.bytes(), merged) << "a loaded store counts as the one it was saved from";
    store.clear();
    EXPECT_EQ(store.bytes(), 0);
    store.setCapacity(100);
    EXPECT_FALSE(store.full());
    // The set succeeds although 200 bytes exceed the capacity of 100. full() reports the state,
    // and set itself does not refuse.
    ASSERT_TRUE(store.set("C", {}, StoredValue{QByteArray(200, 'z'), false}));
    EXPECT_TRUE(store.full());
}
