// String literals read by the scanner: long ones share one buffer between them, short ones get
// memory of their own; either way each reads back as its own string.

#include "testserver/script/lexer.h"
#include "testserver/script/value.h"
#include "testserver/script/tests/scriptfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ts;

namespace {

// Printable text with a double quote every so often, as a BLOB block carries it.
QByteArray sample(qsizetype size, int seed)
{
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = char(' ' + (i * 31 + seed) % 90);
    return text;
}

QByteArray literal(const QByteArray &text)
{
    QByteArray out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

// Places 0, n, 2n, ... below size.
std::vector<qsizetype> everyNth(qsizetype size, qsizetype n)
{
    std::vector<qsizetype> places;
    for (qsizetype at = 0; at < size; at += n)
        places.push_back(at);
    return places;
}

} // namespace

TEST(Literals, EachReadsBackAsItsOwnString)
{
    struct Case {
        const char *name;
        std::vector<qsizetype> sizes;
    };
    const Case cases[] = {
        {"short ones", {0, 1, 40}},
        {"around the shared length", {511, 512, 513}},
        {"a command of blocks", {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 1000}},
        {"long and short mixed", {3000, 2, 700, 0, 4096}},
        {"more than one buffer holds", {40000, 40000, 40000}},
        {"longer than a buffer", {100, 70000, 100, 2048}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QByteArray> want;
        QByteArray text;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            want.push_back(sample(c.sizes[i], int(i)));
            text += (i ? "," : "") + literal(want.back());
        }
        std::vector<QByteArray> got;
        {
            Scanner scanner(text);
            for (size_t i = 0; i < want.size(); ++i) {
                if (i > 0) {
                    ASSERT_TRUE(scanner.accept(','));
                }
                // A look-ahead passes over each literal first, as the parser's does.
                const int at = scanner.pos();
                ASSERT_TRUE(scanner.skipString());
                scanner.setPos(at);
                QByteArray value;
                ASSERT_TRUE(scanner.readString(&value));
                got.push_back(value);
            }
            EXPECT_TRUE(scanner.atEnd());
        }
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i], want[i]) << i;
            EXPECT_EQ(got[i].constData()[got[i].size()], '\0') << i;
        }
        // Growing, changing or dropping one leaves every other one as it was, the scanner gone
        // (the last one left may then grow where the others were).
        for (size_t i = 0; i < got.size(); ++i) {
            got[i].append("more");
            got[i].fill('#', got[i].size());
            for (size_t k = i + 1; k < got.size(); ++k)
                EXPECT_EQ(got[k], want[k]) << i << " changed, " << k << " read";
            got[i] = QByteArray();
        }
    }
}

// A literal read twice (a parser going back over it) reads the same both times.
TEST(Literals, ReadAgainAfterGoingBack)
{
    const QByteArray first = sample(3000, 1), second = sample(2500, 2);
    Scanner scanner(literal(first) + ',' + literal(second));
    QByteArray a, b, again;
    ASSERT_TRUE(scanner.readString(&a));
    ASSERT_TRUE(scanner.accept(','));
    const int at = scanner.pos();
    ASSERT_TRUE(scanner.readString(&b));
    scanner.setPos(at);
    ASSERT_TRUE(scanner.readString(&again));
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
    EXPECT_EQ(again, second);
    again[0] = '!';
    EXPECT_EQ(b, second);
}

// A look-ahead that reads literals and the scanner it came from, reading on, hand out literals
// that stay apart, whichever reads first.
TEST(Literals, AProbesLiteralsAndItsScannersStayApart)
{
    const QByteArray texts[] = {sample(1000, 1), sample(1000, 2), sample(1000, 3), sample(1000, 4)};
    Scanner scanner(literal(texts[0]) + ',' + literal(texts[1]) + ',' + literal(texts[2]) + ','
                    + literal(texts[3]));
    QByteArray first;
    ASSERT_TRUE(scanner.readString(&first));
    ASSERT_TRUE(scanner.accept(','));
    const int at = scanner.pos();
    Scanner probe = scanner.probe();
    QByteArray fromProbe;
    ASSERT_TRUE(probe.readString(&fromProbe));
    ASSERT_TRUE(probe.accept(','));
    QByteArray laterFromProbe;
    ASSERT_TRUE(probe.readString(&laterFromProbe));
    // The scanner reads the text again past where the probe read.
    scanner.setPos(probe.pos() + 1);
    QByteArray fromScanner;
    ASSERT_TRUE(scanner.readString(&fromScanner));
    scanner.setPos(at);
    QByteArray again;
    ASSERT_TRUE(scanner.readString(&again));
    EXPECT_EQ(first, texts[0]);
    EXPECT_EQ(fromProbe, texts[1]);
    EXPECT_EQ(laterFromProbe, texts[2]);
    EXPECT_EQ(fromScanner, texts[3]);
    EXPECT_EQ(again, texts[1]);
}

// A long literal kept by a variable or the store keeps no more memory alive than it accounts
// for: cut from a buffer that other literals of its command fill, it is kept as it is; cut from
// one it would keep alive mostly unused, it is copied to its own size.
TEST(Literals, KeptLiteralsHoldNoMoreThanTheirShare)
{
    struct Case {
        const char *name;
        std::vector<qsizetype> sizes; // the literals of the command
        bool othersHeld;              // the command still holds its other literals
        bool copied;                  // the first literal, kept, is a copy
    };
    const Case cases[] = {
        {"alone in its buffer", {2048}, true, false},
        {"a command of blocks", {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048}, true, false},
        {"a short one before a long one", {600, 60000}, true, true},
        {"a short one before a long one, gone", {600, 60000}, false, true},
        {"one of many blocks, the others gone", {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text;
        std::vector<QByteArray> want;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            want.push_back(sample(c.sizes[i], int(i)));
            text += (i ? "," : "") + literal(want.back());
        }
        std::vector<QByteArray> read;
        {
            Scanner scanner(text);
            for (size_t i = 0; i < want.size(); ++i) {
                if (i > 0) {
                    ASSERT_TRUE(scanner.accept(','));
                }
                QByteArray value;
                ASSERT_TRUE(scanner.readString(&value));
                read.push_back(value);
            }
        }
        const QByteArray first = read.front();
        if (!c.othersHeld)
            read.clear();
        const Value literalValue(first);
        const StoredValue stored = literalValue.toStored();
        const Value kept = literalValue.kept();
        for (const QByteArray &bytes : {stored.text, kept.toBytes(), keptBytes(first)}) {
            EXPECT_EQ(bytes, want.front());
            EXPECT_EQ(bytes.constData() != first.constData(), c.copied);
            if (c.copied) {
                QByteArray again = bytes;
                EXPECT_LE(again.data_ptr().d_ptr()->constAllocatedCapacity(), 2 * bytes.size() + 64);
            }
        }
    }
    // Bytes of their own size are kept as they are, whatever holds them.
    const QByteArray own = sample(5000, 9);
    EXPECT_EQ(keptBytes(own).constData(), own.constData());
    EXPECT_EQ(Value(own).toStored().text.constData(), own.constData());
}

// A literal whose doubled quotes and end fall at every place the reading changes its stride: the
// sixteen-byte loads, the length below which a literal gets memory of its own, the room of one
// pass and the end of the text. Each is read straight away, and again after a look-ahead passed
// over it, which makes the reading measure it first and copy it afterwards.
TEST(Literals, ReadInOnePassAtEveryStride)
{
    struct Case {
        const char *name;
        qsizetype size;              // bytes of the string before its quotes are placed
        std::vector<qsizetype> quotes; // places within it that hold a quote (doubled in the literal)
    };
    const Case cases[] = {
        {"none", 100, {}},
        {"at the first byte", 40, {0}},
        {"at each end of a load", 64, {15, 16, 31, 32, 47}},
        {"a pair across two loads", 40, {15}},
        {"the last byte", 33, {32}},
        {"every byte", 48, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"about the own length", 520, {495, 510, 511, 512, 513}},
        {"just short of the own length", 511, {510}},
        {"just the own length", 512, {511}},
        {"just past the own length", 513, {512}},
        {"long, quotes throughout", 5000, {0, 15, 16, 511, 512, 1023, 2047, 4095, 4999}},
        {"longer than the room of one pass, a quote at every load", 70000, everyNth(70000, 16)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray want(c.size, 'x');
        for (qsizetype i = 0; i < c.size; ++i)
            want[i] = char('a' + i % 26);
        for (qsizetype q : c.quotes)
            want[q] = '"';
        // Alone, then followed by more text, then with as many bytes before it as make its body
        // start at each place of a load.
        for (int lead = 0; lead < 18; ++lead) {
            for (const QByteArray &after : {QByteArray(), QByteArray(",1"), QByteArray(40, ' ')}) {
                const QByteArray text = QByteArray(lead, ' ') + literal(want) + after;
                for (const bool lookedAhead : {false, true}) {
                    Scanner scanner(text, lead);
                    if (lookedAhead) {
                        ASSERT_TRUE(scanner.skipString()) << lead;
                        ASSERT_EQ(scanner.pos(), text.size() - after.size()) << lead;
                        scanner.setPos(lead);
                    }
                    QByteArray got;
                    ASSERT_TRUE(scanner.readString(&got)) << lead << " looked ahead: " << lookedAhead;
                    EXPECT_EQ(got, want) << lead << " looked ahead: " << lookedAhead;
                    EXPECT_EQ(scanner.pos(), text.size() - after.size()) << lead << " looked ahead: " << lookedAhead;
                }
            }
        }
    }
}

// A value that alone holds the buffer it was cut from (the command's only long literal, the
// command gone) is kept as it is while the buffer is not much larger than the value, and copied
// to its own size when most of the buffer would stay alive unused; a variable keeps it as the
// store does.
TEST(Literals, AValueThatAloneHoldsItsBufferIsCopiedOnlyFromAMuchLargerOne)
{
    const struct {
        const char *name;
        QByteArray command; // the literal first
        bool copied;
    } cases[] = {
        {"the command is the literal", literal(sample(2048, 1)), false},
        {"a little code follows", literal(sample(2048, 2)) + " s y=1,z=2 d ^Routine", false},
        {"code as long as the literal follows", literal(sample(2048, 3)) + QByteArray(1900, ' '), false},
        {"code twice as long as the literal follows", literal(sample(600, 4)) + QByteArray(1400, ' '), true},
        {"much longer code follows", literal(sample(600, 4)) + QByteArray(3000, ' '), true},
        {"a short literal follows a long one", literal(sample(600, 5)) + "," + literal(sample(400, 6)) + QByteArray(2000, ' '), true},
    };
    const std::function<QByteArray(const Value &)> keeps[] = {
        [](const Value &v) { return v.toStored().text; },
        [](const Value &v) { return v.kept().toBytes(); },
    };
    for (const auto &c : cases) {
        for (const auto &keep : keeps) {
            SCOPED_TRACE(std::string(c.name) + (&keep == &keeps[0] ? " (stored)" : " (variable)"));
            QByteArray bytes;
            {
                Scanner scanner(c.command);
                ASSERT_TRUE(scanner.readString(&bytes));
            } // the command's buffer is now held by the literal alone
            const qsizetype size = bytes.size();
            const Value value(std::move(bytes));
            const char *const at = value.toBytes().constData();
            QByteArray kept = keep(value);
            EXPECT_EQ(kept.constData() != at, c.copied);
            EXPECT_EQ(kept.size(), size);
            if (c.copied) {
                EXPECT_LE(kept.data_ptr().d_ptr()->constAllocatedCapacity(), 2 * size + 64);
            }
        }
    }
}

// A literal without its closing quote is not read, whatever its length and wherever the text
// stops: in the middle, after a doubled quote (which does not close it), at a lone quote's
// partner missing. The cursor goes to the end of the text.
TEST(Literals, UnclosedOnesAreNotRead)
{
    const QByteArray cases[] = {
        "\"",
        "\"abc",
        "\"abc\"\"",
        "\"" + QByteArray(15, 'a') + "\"\"",
        "\"" + QByteArray(16, 'a'),
        "\"" + QByteArray(511, 'a'),
        "\"" + QByteArray(512, 'a'),
        "\"" + QByteArray(513, 'a') + "\"\"",
        "\"" + QByteArray(3000, 'a'),
        "\"" + QByteArray(3000, 'a') + "\"\"" + QByteArray(17, 'b'),
        "\"" + QByteArray(70000, 'a') + "\"\"",
    };
    for (const QByteArray &text : cases) {
        SCOPED_TRACE(text.size());
        Scanner scanner(text);
        QByteArray got = "left over";
        EXPECT_FALSE(scanner.readString(&got));
        EXPECT_TRUE(got.isEmpty());
        EXPECT_TRUE(scanner.atEnd());
        // The same after a look-ahead passed over it.
        Scanner again(text);
        EXPECT_FALSE(again.skipString());
        again.setPos(0);
        EXPECT_FALSE(again.readString(&got));
        EXPECT_TRUE(again.atEnd());
    }
}

namespace ts::testing {

// A long last element read from a list shares the list's bytes only when it is most of them: kept
// in a variable or a global, it never keeps a much larger list alive once the list is gone.
class ListElements : public ScriptTest {};

TEST_F(ListElements, AKeptElementHoldsNoMoreThanItsShareOfTheList)
{
    const struct {
        const char *line; // reads the last element of l into what read names
        const char *read;
    } reads[] = {
        {"s x=$li(l,$ll(l))", "x"},
        {"s x=$lg(l,$ll(l),\"none\")", "x"},
        {"s x(1)=$li(l,-1)", "x(1)"},
        {"s ^G=$li(l,$ll(l))", "^G"},
        {"s ^G(1,2)=$lg(l,-1)", "^G(1,2)"},
    };
    const struct {
        const char *name;
        const char *list;
        qsizetype size; // of the last element
        bool shared;    // while the list lives
    } lists[] = {
        {"most of the list", "$lb(1,$j(\"b\",2000))", 2000, true},
        {"beside a longer element", "$lb($j(\"\",3000),$j(\"b\",1500))", 1500, false},
        {"beside many short ones", "$lb($j(\"\",900),$j(\"\",900),$j(\"\",900),$j(\"b\",1100))", 1100, false},
    };
    for (const auto &l : lists) {
        for (const auto &r : reads) {
            SCOPED_TRACE(std::string(l.name) + ": " + r.line);
            run(QByteArray("k x,^G s l=") + l.list);
            run(r.line);
            const QByteArray list = process->evaluate("l").toBytes();
            QByteArray element = process->evaluate(r.read).toBytes();
            ASSERT_EQ(element.size(), l.size);
            EXPECT_TRUE(element.endsWith('b'));
            EXPECT_EQ(element.constData() + element.size() == list.constData() + list.size(), l.shared);
            run("k l");
            element = process->evaluate(r.read).toBytes();
            EXPECT_TRUE(accountsFor(element.size(), element.capacity()))
                << element.capacity() << " bytes kept for " << element.size();
        }
    }
}

} // namespace ts::testing
