#include <gtest/gtest.h>

#include "core/cachelist.h"
#include "core/delphifloat.h"
#include "core/errors.h"

#include <QLocale>

#include <climits>
#include <functional>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

QByteArray hex(const char *bytes)
{
    return QByteArray::fromHex(QByteArray(bytes)); // blanks between bytes are skipped
}

std::string show(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

using Value = TCacheList::Value;

// Only kinds the encoding carries without loss may become a list value.
static_assert(std::is_constructible_v<Value, int>);
static_assert(std::is_constructible_v<Value, double>);
static_assert(std::is_constructible_v<Value, long double>);
static_assert(std::is_constructible_v<Value, float>);
static_assert(std::is_constructible_v<Value, const char *>);
static_assert(std::is_constructible_v<Value, const char (&)[4]>);
static_assert(std::is_constructible_v<Value, QByteArray>);
static_assert(std::is_constructible_v<Value, QString>);
static_assert(std::is_constructible_v<Value, std::nullptr_t>);
static_assert(std::is_constructible_v<Value, TCacheList::Undefined>);
enum class Colour { Red };
enum PlainEnum { PlainValue };
static_assert(!std::is_constructible_v<Value, bool>);
static_assert(!std::is_constructible_v<Value, char>);
static_assert(!std::is_constructible_v<Value, signed char>);
static_assert(!std::is_constructible_v<Value, unsigned char>);
static_assert(!std::is_constructible_v<Value, char16_t>);
static_assert(!std::is_constructible_v<Value, QChar>);
static_assert(!std::is_constructible_v<Value, short>);
static_assert(!std::is_constructible_v<Value, unsigned>);
static_assert(!std::is_constructible_v<Value, long>);
static_assert(!std::is_constructible_v<Value, long long>);
static_assert(!std::is_constructible_v<Value, qint64>);
static_assert(!std::is_constructible_v<Value, quint64>);
static_assert(!std::is_constructible_v<Value, Colour>);
static_assert(!std::is_constructible_v<Value, PlainEnum>);
static_assert(!std::is_constructible_v<Value, void *>);
static_assert(!std::is_constructible_v<Value, const int *>);
static_assert(!std::is_constructible_v<Value, std::string>);

struct EncodeCase {
    Value value;
    const char *bytes;
    const char *text;
};

TEST(CacheList, EncodesAndReadsEveryKind)
{
    const EncodeCase cases[] = {
        {"abc", "05 01 61 62 63", "abc"},
        {"", "02 01", ""},
        {QStringLiteral("\u00e9t\u00e9"), "05 01 e9 74 e9", "\xe9t\xe9"},
        {5, "03 04 05", "5"},
        {0, "02 04", "0"},
        {128, "03 04 80", "128"},
        {300, "04 04 2c 01", "300"},
        {INT_MAX, "06 04 ff ff ff 7f", "2147483647"},
        {-1, "02 05", "-1"},
        {-2, "03 05 fe", "-2"},
        {-129, "03 05 7f", "-129"},
        {-300, "04 05 d4 fe", "-300"},
        {INT_MIN, "06 05 00 00 00 80", "-2147483648"},
        {1.5, "07 06 f8 80 d1 f0 08", "1.5"},
        {-1.5, "07 07 f8 80 2e 0f f7", "-1.5"},
        {12.25L, "07 06 f8 40 04 04 49", "12.25"},
        {0.0, "03 06 f8", "0"},
        {0.1f, "06 06 f8 80 96 98", "0.1"}, // a float's noise is below the eighth place
        {nullptr, "01", ""},
        {TCacheList::Undefined{}, "01", ""},
        {static_cast<const char *>(nullptr), "01", ""},
    };
    for (const auto &c : cases) {
        const QByteArray element = TCacheList::Build({c.value});
        EXPECT_EQ(show(element), show(hex(c.bytes))) << c.text;
        // Read back between two neighbours: a lone one-byte list would count 0 elements.
        const TCacheList list = TCacheList::CreateFrom({7, c.value, "z"});
        ASSERT_EQ(list.Count(), 3) << c.bytes;
        EXPECT_EQ(list.GetPiece(1), QByteArray("7"));
        EXPECT_EQ(list.GetPiece(2), QByteArray(c.text)) << c.bytes;
        EXPECT_EQ(list.GetPiece(3), QByteArray("z"));
    }
}

TEST(CacheList, EncodersWriteTheWireForm)
{
    const struct {
        QByteArray element;
        const char *bytes;
    } cases[] = {
        {TCacheList::EncodeInt(std::numeric_limits<qint64>::max()), "0a 04 ff ff ff ff ff ff ff 7f"},
        {TCacheList::EncodeInt(std::numeric_limits<qint64>::min()), "0a 05 00 00 00 00 00 00 00 80"},
        {TCacheList::EncodeInt(-256), "03 05 00"},
        {TCacheList::EncodeInt(-257), "04 05 ff fe"},
        {TCacheList::EncodeEmpty(), "01"},
        {TCacheList::EncodeString(QByteArrayView("a\0\"b", 4)), "06 01 61 00 22 62"},
        {TCacheList::EncodeDecimal(-0.00000001L), "03 07 f8"},
        {TCacheList::EncodeDecimal(92233720368.0L), "0b 06 f8 00 30 bc fc ff ff ff 7f"},
        // Mantissas that do not fit 64 bits travel as the number's text, never wrapped.
        {TCacheList::EncodeDecimal(92233720369.0L), "0d 01 39 32 32 33 33 37 32 30 33 36 39"},
        {TCacheList::EncodeDecimal(-1e20L), "07 01 2d 31 45 32 30"},
        {TCacheList::EncodeDecimal(std::numeric_limits<long double>::infinity()), "05 01 49 4e 46"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(c.element), show(hex(c.bytes)));
}

TEST(CacheList, ReadsIntegersAtTheEdges)
{
    const struct {
        const char *bytes;
        const char *text;
    } cases[] = {
        {"0a 04 ff ff ff ff ff ff ff 7f", "9223372036854775807"},
        {"0a 05 00 00 00 00 00 00 00 80", "-9223372036854775808"},
        // Redundant high-order padding is harmless.
        {"0b 04 01 00 00 00 00 00 00 00 00", "1"},
        {"0b 05 fe ff ff ff ff ff ff ff ff", "-2"},
        // All 64 bits as magnitude: read exactly instead of wrapping.
        {"0a 04 ff ff ff ff ff ff ff ff", "18446744073709551615"},
        {"0a 05 00 00 00 00 00 00 00 00", "-18446744073709551616"},
        // More than 64 bits of value is no integer the server writes: empty, no overflow.
        {"0b 04 00 00 00 00 00 00 00 00 01", ""},
        {"0b 05 ff ff ff ff ff ff ff ff 00", ""},
    };
    for (const auto &c : cases) {
        TCacheList list(hex(c.bytes));
        ASSERT_EQ(list.Count(), 1) << c.bytes;
        EXPECT_EQ(list.GetPiece(1), QByteArray(c.text)) << c.bytes;
    }
}

TEST(CacheList, ReadsDecimalsAndUnknownTypes)
{
    const struct {
        const char *bytes;
        const char *text;
    } cases[] = {
        {"07 06 f8 80 d1 f0 08", "1.5"},
        {"03 06 f8", "0"},
        {"03 07 f8", "-1E-8"},
        {"04 06 ff 01", "0.1"},
        {"04 06 fe 7b", "1.23"},
        {"04 07 fe 84", "-1.24"},
        {"04 06 80 01", "1E-128"},
        // Scale bytes below 128 are positive powers of ten.
        {"04 06 02 0f", "1500"},
        {"03 06 00", "0"},
        {"04 06 14 01", "1E20"},
        {"04 07 03 f0", "-16000"},
        // Without a scale byte there is no number.
        {"02 06", ""},
        {"02 07", ""},
        {"03 02 41", ""},
        {"03 03 41", ""},
        {"03 08 41", ""},
        {"03 00 41", ""},
        {"02 ff", ""},
        // A long header with N = 0 is another way to write the undefined element.
        {"00 00 00", ""},
        {"00 04 00 01 61 62 63", "abc"},
    };
    for (const auto &c : cases) {
        TCacheList list(hex(c.bytes));
        ASSERT_EQ(list.Count(), 1) << c.bytes;
        EXPECT_EQ(list.GetPiece(1), QByteArray(c.text)) << c.bytes;
    }

    // A mantissa too long for any float ends as infinity, without undefined behaviour.
    QByteArray huge = hex("00 00 09 06 f8");
    huge.append(QByteArray(0x900 - 2, '\xff'));
    const TCacheList list(huge);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetPiece(1), QByteArray("INF"));
}

TEST(CacheList, CountRules)
{
    const struct {
        const char *bytes;
        int count;
    } cases[] = {
        {"", 0},
        {"01", 0}, // a one-byte list counts nothing, even the undefined element
        {"04", 0},
        {"01 01", 2},
        {"02 04", 1},
        {"02 04 01", 2},
        {"00 00 00", 1},
        {"00 02 00 01 61", 1},
        {"00", 0},             // long header cut short
        {"00 02", 0},          // long header cut short
        {"02 04 00 05", 0},    // long header cut short after a good element
        {"05 01 61", 0},       // element runs past the end
        {"02 04 05 01 61", 0}, // second element runs past the end
        {"00 05 00 01 61", 0}, // long element runs past the end
    };
    for (const auto &c : cases) {
        TCacheList list;
        list.SetData(hex(c.bytes));
        EXPECT_EQ(list.Count(), c.count) << c.bytes;
        if (c.count == 0) {
            EXPECT_EQ(list.GetPiece(1), QByteArray()) << c.bytes;
            EXPECT_EQ(list.GetPieceInt(1), 0) << c.bytes;
        }
    }
    // Outside 1..Count() is empty.
    const TCacheList list = TCacheList::CreateFrom({1, 2});
    EXPECT_EQ(list.GetPiece(0), QByteArray());
    EXPECT_EQ(list.GetPiece(-1), QByteArray());
    EXPECT_EQ(list.GetPiece(3), QByteArray());
    EXPECT_EQ(list.GetPiece(INT_MAX), QByteArray());
}

// Reading a whole list in one pass gives what reading it element by element gives.
TEST(CacheList, ReaderAgreesWithGetPiece)
{
    const char *lists[] = {
        // Integers of one byte or none at their edges, padded ones, longer ones.
        "02 04 03 04 01 03 04 ff 02 05 03 05 ff 03 05 00 03 05 80 03 04 00 04 04 00 01 04 05 ff fe",
        "0a 05 00 00 00 00 00 00 00 80 0a 04 ff ff ff ff ff ff ff ff 0b 04 00 00 00 00 00 00 00 00 01",
        // Strings, empty and long, the undefined element both ways, decimals, unknown types.
        "02 01 05 01 61 62 63 01 00 00 00 00 04 00 01 61 62 63 07 06 f8 80 d1 f0 08 04 07 fe 84",
        "03 02 41 02 06 02 ff 04 06 14 01 01 01",
        // Nothing to read: empty, a lone byte, cut short.
        "", "01", "02 04 05 01 61", "00 02",
    };
    for (const char *bytes : lists) {
        const TCacheList list(hex(bytes));
        TCacheList::Reader reader(list);
        int i = 0;
        while (reader.next()) {
            ++i;
            ASSERT_LE(i, list.Count()) << bytes;
            EXPECT_EQ(reader.text(), list.GetPiece(i)) << bytes << " @" << i;
            EXPECT_EQ(reader.toInt(), list.GetPieceInt(i)) << bytes << " @" << i;
        }
        EXPECT_EQ(i, list.Count()) << bytes;
        EXPECT_FALSE(reader.next()) << bytes;
    }

    // Built lists of every kind, read back in one pass.
    const TCacheList built = TCacheList::CreateFrom({-256, 255, 0, -1, "x", nullptr, 1.5, QByteArray(300, 'y'), INT_MIN});
    const QByteArrayList expected = {"-256", "255", "0", "-1", "x", "", "1.5", QByteArray(300, 'y'), "-2147483648"};
    TCacheList::Reader reader(built);
    for (const QByteArray &text : expected) {
        ASSERT_TRUE(reader.next());
        EXPECT_EQ(reader.toByteArray(), text);
    }
    EXPECT_FALSE(reader.next());
}

// String lengths at the edges of the short header (and of the texts a list built by texts
// writes in place), with the header and type byte of their element.
const struct StringHeader {
    qsizetype length;
    const char *header;
} stringHeaders[] = {
    {12, "0e 01"}, {13, "0f 01"}, {252, "fe 01"}, {253, "ff 01"}, {254, "00 ff 00 01"}, {255, "00 00 01 01"},
    {65534, "00 ff ff 01"},
};

TEST(CacheList, ShortAndLongHeaders)
{
    for (const auto &c : stringHeaders) {
        QByteArray text(c.length, 'q');
        text[0] = '\0';
        text[c.length - 1] = '"';
        const QByteArray element = TCacheList::EncodeString(text);
        const QByteArray header = hex(c.header);
        EXPECT_EQ(show(element.left(header.size())), show(header)) << c.length;
        EXPECT_EQ(element.size(), header.size() + c.length);
        const TCacheList list = TCacheList::CreateFrom({1});
        TCacheList grown = list;
        grown.SetPiece(2, element);
        grown.SetPiece(3, TCacheList::EncodeInt(9));
        ASSERT_EQ(grown.Count(), 3) << c.length;
        EXPECT_EQ(grown.GetPiece(2), text) << c.length;
        EXPECT_EQ(grown.GetPiece(3), QByteArray("9"));
    }
    // No header can describe 65535 bytes of data: refused instead of a wrapped length.
    try {
        TCacheList::EncodeString(QByteArray(65535, 'x'));
        FAIL() << "65535 bytes encoded";
    } catch (const EDravexUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED"));
    }
}

TEST(CacheList, NulAndQuoteBytesSurvive)
{
    const QByteArray awkward("\0a\"\"b\0\xff\x01\"", 9);
    const TCacheList list = TCacheList::CreateFrom({awkward, "say \"hi\"", 2});
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetPiece(1), awkward);
    EXPECT_EQ(list.GetPiece(2), QByteArray("say \"hi\""));

    TCacheList quoted(hex("05 01 61 22 62 03 04 22"));
    EXPECT_EQ(show(quoted.QuotedData()), show(hex("05 01 61 22 22 62 03 04 22 22")));
    EXPECT_EQ(show(quoted.Data()), show(hex("05 01 61 22 62 03 04 22")));
}

TEST(CacheList, BuildLimit)
{
    // One long string element of 3 + 1 + 32764 bytes is exactly the limit.
    const QByteArray fill(32764, 'x');
    const QByteArray full = TCacheList::Build({fill});
    EXPECT_EQ(full.size(), 32768);

    const TCacheList original = TCacheList::CreateFrom({1, "keep"});
    TCacheList target = original;
    const std::vector<std::vector<Value>> tooLong = {
        {fill, nullptr},
        {QByteArray(32763, 'x'), 1},
        {QByteArray(20000, 'x'), QByteArray(20000, 'y'), 3},
    };
    for (const auto &values : tooLong) {
        try {
            target.SetData(TCacheList::Build(values));
            FAIL() << "built past the limit";
        } catch (const EDravexUserError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED"));
        }
        EXPECT_EQ(target.Data(), original.Data());
        EXPECT_EQ(target.GetPiece(2), QByteArray("keep"));
        EXPECT_THROW(TCacheList::CreateFrom(values), EDravexUserError);
    }
    // Many small elements hit the same limit at the same byte.
    std::vector<Value> zeros(16384, 0);
    EXPECT_EQ(TCacheList::Build(zeros).size(), 32768);
    zeros.push_back(nullptr);
    EXPECT_THROW(TCacheList::Build(zeros), EDravexUserError);
}

TEST(CacheList, SetPiece)
{
    const struct {
        const char *data;
        int index;
        const char *element;
        const char *result;
    } cases[] = {
        // Past the end: undefined elements fill the gap.
        {"03 04 01 03 04 02", 5, "03 04 05", "03 04 01 03 04 02 01 01 03 04 05"},
        {"03 04 01", 2, "02 01", "03 04 01 02 01"},
        {"", 1, "03 04 07", "03 04 07"},
        {"", 3, "03 04 07", "01 01 03 04 07"},
        // In place, whatever the sizes.
        {"03 04 01 05 01 61 62 63 03 04 03", 2, "04 04 2c 01", "03 04 01 04 04 2c 01 03 04 03"},
        {"03 04 01 05 01 61 62 63 03 04 03", 1, "01", "01 05 01 61 62 63 03 04 03"},
        {"03 04 01 05 01 61 62 63 03 04 03", 3, "00 02 00 01 7a", "03 04 01 05 01 61 62 63 00 02 00 01 7a"},
        // Data that count 0 are replaced, so the element lands where it was asked.
        {"01", 1, "03 04 07", "03 04 07"},
        {"01", 2, "03 04 07", "01 03 04 07"},
        {"05 01 61", 3, "03 04 07", "01 01 03 04 07"},
        {"00 02", 1, "02 01", "02 01"},
        // An index below 1 lies outside the list.
        {"03 04 01", 0, "03 04 07", "03 04 01"},
        {"03 04 01", -3, "03 04 07", "03 04 01"},
    };
    for (const auto &c : cases) {
        TCacheList list(hex(c.data));
        list.SetPiece(c.index, hex(c.element));
        EXPECT_EQ(show(list.Data()), show(hex(c.result))) << c.data << " @" << c.index;
        // The counts kept after the change agree with a fresh count of the same bytes.
        EXPECT_EQ(list.Count(), TCacheList(list.Data()).Count()) << c.data << " @" << c.index;
    }

    TCacheList two = TCacheList::CreateFrom({1, 2});
    two.SetPiece(5, TCacheList::EncodeString("five"));
    ASSERT_EQ(two.Count(), 5);
    const QByteArray expected[] = {"1", "2", "", "", "five"};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(two.GetPiece(i), expected[i - 1]) << i;
}

TEST(CacheList, BuildingByPiecesWritesTheTypingRulesBytes)
{
    // Appending after the last element takes a shorter way for short strings and integers; the
    // bytes must be those of the typing rule for every text, at the edges of that way and past
    // them, also when the data are shared with a copy, which must keep its own bytes.
    const std::vector<QByteArray> texts = {
        "x", "", "0", "-0", "007", "-1", "-256", "-257", "255", "256", "65535", "65536", "123456789",
        "-123456789", "1234567890", "-2147483648", "2147483647", "+1", " 1", ".5", "1.5", "-", "-x", "1e3",
        "twelve bytes", "thirteen byte", "12abc", "9-", QByteArray("a\0b", 3), "\"quoted\""};
    for (int rounds = 0; rounds < 2; ++rounds) {
        TCacheList list;
        QByteArray expected;
        TCacheList copy;
        for (int i = 0; i < int(texts.size()) * 20; ++i) {
            const QByteArray &text = texts[size_t(i) % texts.size()];
            if (rounds == 1 && i % 7 == 3)
                copy = list; // shares the bytes until the next change
            const QByteArray before = copy.Data();
            list.SetPieceText(i + 1, text);
            expected += TCacheList::encodeText(text);
            ASSERT_EQ(list.Data(), expected) << "after " << i << ": " << text.constData();
            ASSERT_EQ(copy.Data(), before);
            ASSERT_EQ(copy.Data().constData()[copy.Data().size()], '\0'); // still a C string
            ASSERT_EQ(list.Count(), i + 1);
            ASSERT_EQ(list.GetPiece(i + 1), text);
        }
    }
}

// One element three ways: the typed value for the plain build, the text for the build by
// pieces, and its wire form written out by hand.
struct ByPiecesCase {
    std::string what;
    std::optional<Value> value;     // none: wider than the 32-bit values the plain build takes
    std::optional<QByteArray> text; // none: the index is skipped, which leaves it undefined
    QByteArray bytes;
};

std::vector<ByPiecesCase> byPiecesCases()
{
    std::vector<ByPiecesCase> cases = {
        {"undefined", nullptr, std::nullopt, hex("01")},
        {"empty", "", QByteArray(""), hex("02 01")},
        {"one byte", "x", QByteArray("x"), hex("03 01 78")},
        {"not canonical: leading zero", "007", QByteArray("007"), hex("05 01 30 30 37")},
        {"not canonical: minus zero", "-0", QByteArray("-0"), hex("04 01 2d 30")},
        {"not canonical: plus", "+5", QByteArray("+5"), hex("04 01 2b 35")},
        {"not canonical: trailing zero", "1.50", QByteArray("1.50"), hex("06 01 31 2e 35 30")},
        {"decimal", 1.5, QByteArray("1.5"), hex("07 06 f8 80 d1 f0 08")},
        {"negative decimal", -1.5, QByteArray("-1.5"), hex("07 07 f8 80 2e 0f f7")},
        {"decimal of two places", 12.25L, QByteArray("12.25"), hex("07 06 f8 40 04 04 49")},
        {"decimal below one", 0.1, QByteArray("0.1"), hex("06 06 f8 80 96 98")},
        {"64-bit integer", std::nullopt, QByteArray("4294967296"), hex("07 04 00 00 00 00 01")},
        {"smallest 64-bit integer", std::nullopt, QByteArray("-9223372036854775808"),
         hex("0a 05 00 00 00 00 00 00 00 80")},
    };
    // Integers at the edges of each width, both signs, and at the nine digits a short text holds.
    const struct {
        int value;
        const char *bytes;
    } integers[] = {
        {0, "02 04"},
        {1, "03 04 01"},
        {255, "03 04 ff"},
        {256, "04 04 00 01"},
        {65535, "04 04 ff ff"},
        {65536, "05 04 00 00 01"},
        {16777215, "05 04 ff ff ff"},
        {16777216, "06 04 00 00 00 01"},
        {999999999, "06 04 ff c9 9a 3b"},
        {1000000000, "06 04 00 ca 9a 3b"},
        {INT_MAX, "06 04 ff ff ff 7f"},
        {-1, "02 05"},
        {-2, "03 05 fe"},
        {-256, "03 05 00"},
        {-257, "04 05 ff fe"},
        {-65536, "04 05 00 00"},
        {-65537, "05 05 ff ff fe"},
        {-16777216, "05 05 00 00 00"},
        {-16777217, "06 05 ff ff ff fe"},
        {-999999999, "06 05 01 36 65 c4"},
        {INT_MIN, "06 05 00 00 00 80"},
    };
    for (const auto &i : integers)
        cases.push_back({"integer " + std::to_string(i.value), i.value, QByteArray::number(i.value), hex(i.bytes)});
    // Strings at the header edges; the longest one is past what the plain build takes.
    for (const auto &t : stringHeaders) {
        if (t.length > 255)
            continue;
        QByteArray text(t.length, 'q');
        text[t.length - 1] = '"';
        cases.push_back({"string of " + std::to_string(t.length), text, text, hex(t.header) + text});
    }
    return cases;
}

TEST(CacheList, BuildingByPiecesMatchesThePlainBuild)
{
    const std::vector<ByPiecesCase> cases = byPiecesCases();
    // Each element alone, and after a neighbour, where short texts are written in place.
    for (const auto &c : cases) {
        for (const bool afterNeighbour : {false, true}) {
            const int at = afterNeighbour ? 2 : 1;
            TCacheList list;
            QByteArray expected;
            if (afterNeighbour) {
                list.SetPieceText(1, "z");
                expected = hex("03 01 7a");
            }
            if (c.text)
                list.SetPieceText(at, *c.text);
            else
                list.SetPieceText(at + 1, "z"); // the skipped index is the undefined element
            expected += c.bytes;
            if (!c.text)
                expected += hex("03 01 7a");
            EXPECT_EQ(show(list.Data()), show(expected)) << c.what << (afterNeighbour ? " after a neighbour" : "");
            if (c.value) {
                const std::vector<Value> values = afterNeighbour ? std::vector<Value>{"z", *c.value}
                                                                 : std::vector<Value>{*c.value};
                EXPECT_EQ(show(TCacheList::Build(values) + (c.text ? "" : hex("03 01 7a"))), show(expected))
                    << c.what;
            }
            EXPECT_EQ(list.GetPiece(at), c.text.value_or(QByteArray())) << c.what;
        }
    }
    // All of them in one list, round after round, so the room for writing in place runs out at
    // every kind of element and every offset.
    TCacheList byPieces;
    QByteArray reference;
    std::vector<Value> plainValues;
    QByteArray plainReference;
    int index = 0;
    for (int round = 0; round < 20; ++round) {
        for (const auto &c : cases) {
            ++index;
            if (c.text)
                byPieces.SetPieceText(index, *c.text);
            reference += c.bytes;
            if (c.value) {
                plainValues.push_back(*c.value);
                plainReference += c.bytes;
            }
        }
    }
    byPieces.SetPieceText(index + 1, "z"); // the list may not end on a skipped index
    reference += hex("03 01 7a");
    ASSERT_EQ(byPieces.Data().size(), reference.size());
    EXPECT_TRUE(byPieces.Data() == reference);
    EXPECT_EQ(byPieces.Count(), index + 1);
    ASSERT_LE(plainReference.size(), TCacheList::MaxListLength);
    EXPECT_TRUE(TCacheList::Build(plainValues) == plainReference);
}

TEST(CacheList, BuildingByPiecesAtTheLongestHeader)
{
    // The long header counts up to 65535 (the type byte and 65534 bytes); a longer text is
    // refused with the list unchanged, also when it would have left a gap before it.
    const struct {
        qsizetype length;
        const char *header; // none: refused
    } cases[] = {{65534, "00 ff ff 01"}, {65535, nullptr}, {65536, nullptr}};
    for (const auto &c : cases) {
        const QByteArray text(c.length, 'q');
        for (const int index : {2, 4}) {
            TCacheList list = TCacheList::CreateFrom({7});
            const QByteArray before = list.Data();
            if (c.header) {
                list.SetPieceText(index, text);
                EXPECT_TRUE(list.Data() == before + QByteArray(index - 2, '\x01') + hex(c.header) + text) << c.length;
                EXPECT_EQ(list.GetPiece(index), text) << c.length;
                continue;
            }
            try {
                list.SetPieceText(index, text);
                ADD_FAILURE() << c.length << " bytes encoded";
            } catch (const EDravexUserError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED"));
            }
            EXPECT_EQ(show(list.Data()), show(before)) << c.length << " @" << index;
            EXPECT_EQ(list.Count(), 1) << c.length << " @" << index;
        }
    }
}

TEST(CacheList, AppendingAfterAnyChangeWritesIntoItsOwnBytes)
{
    // A list built by pieces keeps room after its data for the next short texts. Whatever
    // replaces or changes the data afterwards (often with bytes that have no room at all),
    // appending again must write the right bytes into the list's own data and nowhere else,
    // and a copy that shares the old bytes must keep them, closing zero included.
    const auto built = [] {
        TCacheList list;
        for (int i = 1; i <= 40; ++i)
            list.SetPieceText(i, i % 2 ? QByteArray::number(i) : QByteArray("ab"));
        return list;
    };
    // The new bytes are temporaries, so that the list alone holds them afterwards.
    const struct {
        const char *what;
        std::function<void(TCacheList &)> change;
    } cases[] = {
        {"new data", [](TCacheList &l) { l.SetData(hex("03 04 05 04 01 61 62")); }},
        {"another list assigned", [](TCacheList &l) { l = TCacheList(hex("03 04 05 04 01 61 62")); }},
        {"a copy of another list assigned",
         [](TCacheList &l) {
             const TCacheList other = TCacheList::CreateFrom({5, "ab"});
             l = other;
         }},
        {"element replaced", [](TCacheList &l) { l.SetPiece(3, TCacheList::EncodeString("longer text")); }},
        {"element replaced while a copy shares the bytes",
         [](TCacheList &l) {
             const TCacheList keep = l;
             l.SetPiece(3, TCacheList::EncodeInt(1));
         }},
        {"list copied and its copy assigned back",
         [](TCacheList &l) {
             TCacheList other = l;
             other.SetPieceText(41, "n");
             l = other;
         }},
        {"element appended whole", [](TCacheList &l) { l.SetPiece(41, TCacheList::EncodeInt(5)); }},
        {"integer put", [](TCacheList &l) { l.SetPieceInt(2, 300); }},
        {"text put inside", [](TCacheList &l) { l.SetPieceText(5, "a much longer text than before"); }},
        {"malformed data", [](TCacheList &l) { l.SetData(hex("05 01 61")); }},
        {"a lone byte", [](TCacheList &l) { l.SetData(hex("01")); }},
        {"nothing", [](TCacheList &) {}},
    };
    for (const auto &c : cases) {
        for (const bool withCopy : {false, true}) {
            TCacheList list = built();
            c.change(list);
            std::optional<TCacheList> copy;
            QByteArray copied;
            if (withCopy) {
                copy = list;
                copied = QByteArray(copy->Data().constData(), copy->Data().size()); // bytes of its own
            }
            const int count = list.Count();
            QByteArray expected = count == 0 ? QByteArray() : QByteArray(list.Data().constData(), list.Data().size());
            for (int i = 1; i <= 30; ++i) {
                const QByteArray text = i % 3 ? QByteArray::number(-i * 1000) : QByteArray("t");
                list.SetPieceText(count + i, text);
                expected += TCacheList::encodeText(text);
            }
            EXPECT_EQ(show(list.Data()), show(expected)) << c.what << (withCopy ? " with a copy" : "");
            EXPECT_EQ(list.Count(), count + 30) << c.what;
            if (withCopy) {
                EXPECT_EQ(show(copy->Data()), show(copied)) << c.what;
                EXPECT_EQ(copy->Data().constData()[copy->Data().size()], '\0') << c.what;
            }
        }
    }
}

TEST(CacheList, ReadingInAnyOrderAfterChanges)
{
    // Reads, changes and re-reads on one object must agree with fresh decoding every time,
    // however the remembered position moves.
    std::mt19937 rng(7);
    std::vector<QByteArray> model;
    TCacheList list;
    for (int i = 0; i < 300; ++i) {
        QByteArray text;
        switch (rng() % 4) {
        case 0: text = QByteArray::number(int(rng() % 100000) - 50000); break;
        case 1: text = QByteArray(int(rng() % 300), char('a' + rng() % 26)); break;
        case 2: text = QByteArray::number(int(rng() % 1000)) + ".25"; break;
        default: text = QByteArray(); break;
        }
        model.push_back(text);
        list.SetPieceText(i + 1, text);
    }
    const auto checkAll = [&](const char *when) {
        ASSERT_EQ(list.Count(), int(model.size())) << when;
        for (int i = 1; i <= int(model.size()); ++i)
            ASSERT_EQ(list.GetPiece(i), model[i - 1]) << when << " forward " << i;
        for (int i = int(model.size()); i >= 1; --i)
            ASSERT_EQ(list.GetPiece(i), model[i - 1]) << when << " backward " << i;
        for (int k = 0; k < 200; ++k) {
            const int i = 1 + int(rng() % model.size());
            ASSERT_EQ(list.GetPiece(i), model[i - 1]) << when << " random " << i;
        }
    };
    checkAll("built");
    for (int round = 0; round < 100; ++round) {
        const int index = 1 + int(rng() % model.size());
        (void)list.GetPiece(1 + int(rng() % model.size())); // leave the cursor somewhere
        const QByteArray text = QByteArray(int(rng() % 400), 'k');
        list.SetPieceText(index, text);
        model[index - 1] = text;
        const int neighbour = index < int(model.size()) ? index + 1 : index - 1;
        ASSERT_EQ(list.GetPiece(neighbour), model[neighbour - 1]);
    }
    checkAll("changed");
    const TCacheList fresh(list.Data());
    for (int i = 1; i <= int(model.size()); ++i)
        ASSERT_EQ(fresh.GetPiece(i), model[i - 1]);

    list.SetData(TCacheList::Build({"new", 2}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetPiece(1), QByteArray("new"));
    EXPECT_EQ(list.GetPiece(3), QByteArray());
}

TEST(CacheList, ChangesForgetTheReadPosition)
{
    const auto fresh = [] { return TCacheList::CreateFrom({1, "abc", 3, 4, 5, 6}); };
    const struct {
        const char *what;
        std::function<void(TCacheList &)> change;
        QByteArrayList after;
    } cases[] = {
        {"new data", [](TCacheList &l) { l.SetData(TCacheList::Build({"xxxxxxxx", 2, 3, 44, 5})); },
         {"xxxxxxxx", "2", "3", "44", "5"}},
        {"element removed", [](TCacheList &l) { l.SetPiece(2, QByteArray()); }, {"1", "3", "4", "5", "6"}},
        {"two elements for one",
         [](TCacheList &l) { l.SetPiece(2, TCacheList::EncodeInt(7) + TCacheList::EncodeString("longer")); },
         {"1", "7", "longer", "3", "4", "5", "6"}},
        {"text grows", [](TCacheList &l) { l.SetPieceText(3, "a much longer text"); },
         {"1", "abc", "a much longer text", "4", "5", "6"}},
        {"appended", [](TCacheList &l) { l.SetPieceText(8, "8"); }, {"1", "abc", "3", "4", "5", "6", "", "8"}},
    };
    for (const auto &c : cases) {
        TCacheList list = fresh();
        ASSERT_EQ(list.GetPiece(4), QByteArray("4"));
        c.change(list);
        ASSERT_EQ(list.Count(), c.after.size()) << c.what;
        for (int i = 4; i <= int(c.after.size()); ++i)
            EXPECT_EQ(list.GetPiece(i), c.after.at(i - 1)) << c.what << ' ' << i;
        for (int i = 1; i <= int(c.after.size()); ++i)
            EXPECT_EQ(list.GetPiece(i), c.after.at(i - 1)) << c.what << ' ' << i;
    }
}

struct TypingCase {
    const char *text;
    char type; // type byte of the element: 1 string, 4/5 integer, 6/7 decimal
};

const TypingCase typingCases[] = {
    {"12", 4},
    {"0", 4},
    {"-1", 5},
    {"9223372036854775807", 4},
    {"-9223372036854775808", 5},
    {"9223372036854775808", 1},
    {"12.25", 6},
    {"1.5", 6},
    {"-2.5", 7},
    {"0.5", 6},
    {"0.12345678", 6},
    {"92233720368.5", 6},
    {"1.5E-5", 6},
    {"abc", 1},
    {"", 1},
    {"007", 1},
    {"+5", 1},
    {" 5", 1},
    {"-0", 1},
    {"1.0", 1},
    {"1.50", 1},
    {".5", 1},
    {"1e5", 1},
    {"1,5", 1},
    {"1000000000000.5", 1},
    // Numbers the decimal form would change go as their text.
    {"1E5", 1},             // would read back as 100000
    {"0.123456789", 1},     // a ninth place would be rounded off
    {"1E-9", 1},            // would read back as 0
    {"92233720369.5", 1},   // mantissa beyond 64 bits, though below 10^12
    {"999999999999.5", 1},  // the same just below 10^12
    {"-99999999999.5", 1},  // negative values have no 10^12 bound
    {"-1E20", 1},
    {"1E20", 1},
};

void checkTypingRule(const char *setting)
{
    for (const auto &c : typingCases) {
        const QByteArray text(c.text);
        const QByteArray element = TCacheList::encodeText(text);
        const TCacheList single(element);
        ASSERT_EQ(single.Count(), 1) << setting << ' ' << c.text;
        const qsizetype typePos = element.at(0) == 0 ? 3 : 1;
        EXPECT_EQ(int(element.at(typePos)), int(c.type)) << setting << ' ' << c.text;
        // Whatever the type, the server and we read the very same text back.
        EXPECT_EQ(single.GetPiece(1), text) << setting << ' ' << c.text;

        TCacheList list = TCacheList::CreateFrom({"a", "b"});
        list.SetPieceText(2, text);
        EXPECT_EQ(list.Data(), TCacheList::Build({"a"}) + element) << setting << ' ' << c.text;
    }
    EXPECT_EQ(show(TCacheList::encodeText("12")), show(hex("03 04 0c")));
    EXPECT_EQ(show(TCacheList::encodeText("1.5")), show(hex("07 06 f8 80 d1 f0 08")));
    EXPECT_EQ(show(TCacheList::encodeText("abc")), show(hex("05 01 61 62 63")));
}

class TypingRule : public ::testing::Test {
protected:
    void TearDown() override
    {
        setKorvelDecimalSeparator(FSaved);
        QLocale::setDefault(FSavedLocale);
    }
    char FSaved = korvelDecimalSeparator();
    QLocale FSavedLocale;
};

TEST_F(TypingRule, SameUnderEveryUserSetting)
{
    setKorvelDecimalSeparator('.');
    checkTypingRule("dot");
    setKorvelDecimalSeparator(',');
    checkTypingRule("comma");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    checkTypingRule("comma and German default locale");
}

TEST(CacheList, IntegerPieces)
{
    TCacheList list;
    list.SetPieceInt(2, -300);
    EXPECT_EQ(show(list.Data()), show(hex("01 04 05 d4 fe")));
    list.SetPieceInt(4, INT_MIN);
    EXPECT_EQ(list.GetPieceInt(4), INT_MIN);

    const struct {
        Value value;
        int number;
    } cases[] = {
        {12, 12}, {-5, -5}, {INT_MAX, INT_MAX}, {"abc", 0}, {"2147483648", 0}, {"-2147483648", INT_MIN},
        {"-2147483649", 0}, {" 7", 7}, {"+7", 7}, {"7 ", 0}, {"", 0}, {1.5, 0}, {"-", 0}, {nullptr, 0},
    };
    for (const auto &c : cases) {
        const TCacheList one = TCacheList::CreateFrom({c.value, 0});
        EXPECT_EQ(one.GetPieceInt(1), c.number) << one.GetPiece(1).toStdString();
    }
}

TEST(CacheList, NumbersReadStraightFromNumberElements)
{
    const TCacheList list = TCacheList::CreateFrom({12, -300, 2.25, -0.5, "7", nullptr});
    const struct {
        int index;
        bool number;
        long double value;
    } cases[] = {{1, true, 12}, {2, true, -300}, {3, true, 2.25L}, {4, true, -0.5L},
                 {5, false, 0},  {6, false, 0},     {7, false, 0},     {0, false, 0}};
    for (const auto &c : cases) {
        long double value = 99;
        EXPECT_EQ(list.GetPieceNumber(c.index, &value), c.number) << c.index;
        EXPECT_EQ(value, c.number ? c.value : 99) << c.index << ": untouched unless a number";
    }
    // The value is the one the element's text stands for.
    long double big = 0;
    const TCacheList large(TCacheList::Build({1234567.125}));
    ASSERT_TRUE(large.GetPieceNumber(1, &big));
    EXPECT_EQ(FloatToStrDot(big), QString::fromLatin1(large.GetPiece(1)));
}

} // namespace
