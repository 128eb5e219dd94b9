// Values and M numbers: canonical text, string-to-number reading, exact decimal arithmetic,
// comparisons and collation, stored values, orefs, and the $LIST encoding against the client's
// own codec.

#include "core/cachelist.h"
#include "testserver/script/mlist.h"
#include "testserver/script/mnumber.h"
#include "testserver/script/objectbase.h"
#include "testserver/script/value.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace ts;

namespace {

QByteArray errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const MError &e) {
        return e.name;
    }
    return QByteArray();
}

class TestObject : public Object {
public:
    TestObject(int n, QByteArray cls) : FNumber(n), FClass(std::move(cls)) {}
    int orefNumber() const override { return FNumber; }
    QByteArray className() const override { return FClass; }

private:
    int FNumber;
    QByteArray FClass;
};

} // namespace

TEST(MNumberTest, StringsReadAsTheirLongestNumericPrefix)
{
    struct Case {
        const char *text;
        const char *canonical;
        int consumed;
    };
    const Case cases[] = {
        {"007.50", "7.5", 6},
        {"-.5", "-.5", 3},
        {"0.50", ".5", 4},
        {"1E3", "1000", 3},
        {"1e-2", ".01", 4},
        {"2.5E+1x", "25", 6},
        {"1E", "1", 1},        // an exponent needs digits
        {"1Ex", "1", 1},
        {"3abc", "3", 1},
        {"abc", "0", 0},
        {"", "0", 0},
        {"--5", "5", 3},
        {"-+-5", "5", 4},     // two minus signs cancel
        {"-0", "0", 2},
        {"-00.000", "0", 7},
        {"+", "0", 0},
        {"5.", "5", 2},
        {".", "0", 0},
        {"1.2.3", "1.2", 3},
        {" 5", "0", 0},        // no blanks before a number
        {"9223372036854775807", "9223372036854775807", 19},
        // Past the 64-bit mantissa one digit less is kept, rounded half up.
        {"9223372036854775808", "9223372036854775810", 19},
        {"12345678901234567890123", "12345678901234567890000", 23},
        {".1234567890123456789012", ".1234567890123456789", 23},
        {"0.00000000000000000000000012345", ".00000000000000000000000012345", 31},
        {"1E145", nullptr, 5}, // the largest power of ten: 1 and 145 zeros
        {"1E-200", "0", 6},    // below the smallest step
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int consumed = -1;
        const MNumber n = MNumber::parse(QByteArray(c.text), &consumed);
        if (c.canonical)
            EXPECT_EQ(n.toText(), QByteArray(c.canonical));
        else
            EXPECT_EQ(n.toText(), "1" + QByteArray(145, '0'));
        EXPECT_EQ(consumed, c.consumed);
    }
    EXPECT_EQ(errorOf([] { MNumber::parse("1E146"); }), merr::MaxNumber);
    EXPECT_EQ(errorOf([] { MNumber::parse("1E99999999999"); }), merr::MaxNumber);
    EXPECT_EQ(MNumber::parse("0E99999999999").toText(), "0");
}

TEST(MNumberTest, CanonicalAndNumericTextRecognition)
{
    struct Case {
        const char *text;
        bool canonical;
        bool numeric;
    };
    const Case cases[] = {
        {"0", true, true},       {"12", true, true},     {"-.5", true, true},   {".25", true, true},
        {"-0", false, true},     {"01", false, true},    {"1.0", false, true},  {"+1", false, true},
        {"1.", false, true},     {"1E3", false, true},   {"", false, false},    {"-", false, false},
        {".", false, false},     {"1E", false, false},   {"1a", false, false},  {" 1", false, false},
        {"--1", false, true},    {"1e-3", false, true},  {"-12.5", true, true}, {"0.5", false, true},
        {"12345678901234567890123", false, true}, // more digits than a number keeps
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MNumber::isCanonicalText(QByteArray(c.text)), c.canonical);
        EXPECT_EQ(MNumber::isNumericText(QByteArray(c.text)), c.numeric);
        EXPECT_EQ(Value(QByteArray(c.text)).isCanonicalNumberText(), c.canonical);
    }
}

TEST(MNumberTest, OperatorsFollowMRules)
{
    struct Case {
        char op;
        const char *a;
        const char *b;
        const char *result;
    };
    const Case cases[] = {
        {'+', ".1", ".2", ".3"},
        {'-', ".3", ".1", ".2"},
        {'+', "-.5", ".5", "0"},
        {'*', "-.5", "0", "0"},
        {'*', "1.1", "1.1", "1.21"},
        {'*', "3abc", "2", "6"},
        {'*', "123456789", "987654321", "121932631112635269"},
        {'*', "99999999999", "99999999999", "9999999999800000000000"},
        {'/', "1", "3", ".3333333333333333333"},
        {'/', "2", "3", ".6666666666666666667"},
        {'/', "-2", "3", "-.6666666666666666667"},
        {'/', "10", "4", "2.5"},
        {'/', "1", "8", ".125"},
        {'/', "1E-100", "1E100", "0"},
        {'\\', "-7", "2", "-3"},
        {'\\', "7", "-2", "-3"},
        {'\\', "7.5", "2", "3"},
        {'\\', "1", "1E30", "0"},
        {'#', "-7", "2", "1"},
        {'#', "7", "-2", "-1"},
        {'#', "-7", "-2", "-1"},
        {'#', "7", "2", "1"},
        {'#', "7.5", "2", "1.5"},
        {'#', "-7.5", "2", ".5"},
        {'#', "1E30", "7", "1"},               // 10^30 mod 7 without a 10^30 intermediate
        {'#', "-1", "1E30", "1000000000000000000000000000000"}, // 10^30 - 1 rounded to 19 digits
        {'E', "2", "10", "1024"},
        {'E', "2", "-1", ".5"},
        {'E', "-2", "3", "-8"},
        {'E', "1.5", "2", "2.25"},
        {'E', "4", ".5", "2"},
        {'E', "2", ".5", "1.41421356237309505"},
        {'E', "10", "-200", "0"},
        {'+', "1E20", "1", "100000000000000000000"},
        {'+', "9223372036854775807", "1", "9223372036854775810"},
        {'-', "1E20", "1E-20", "100000000000000000000"},
        {'+', "1", "1E-25", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
        const Value a(QByteArray(c.a)), b(QByteArray(c.b));
        Value r;
        switch (c.op) {
        case '+': r = add(a, b); break;
        case '-': r = sub(a, b); break;
        case '*': r = mul(a, b); break;
        case '/': r = div(a, b); break;
        case '\\': r = intDiv(a, b); break;
        case '#': r = mod(a, b); break;
        case 'E': r = ts::pow(a, b); break;
        }
        EXPECT_TRUE(r.isNumber());
        EXPECT_EQ(r.toBytes(), QByteArray(c.result));
    }
}

TEST(MNumberTest, ArithmeticErrors)
{
    const Value zero(0), one(1);
    EXPECT_EQ(errorOf([&] { div(one, zero); }), merr::Divide);
    EXPECT_EQ(errorOf([&] { intDiv(one, Value("abc")); }), merr::Divide);
    EXPECT_EQ(errorOf([&] { mod(one, zero); }), merr::Divide);
    EXPECT_EQ(errorOf([&] { ts::pow(zero, Value(-1)); }), merr::Divide);
    EXPECT_EQ(errorOf([&] { ts::pow(Value(10), Value(200)); }), merr::MaxNumber);
    EXPECT_EQ(errorOf([&] { mul(Value("9E145"), Value(10)); }), merr::MaxNumber);
    EXPECT_EQ(errorOf([&] { ts::pow(Value(-8), Value(".5")); }), merr::IllegalValue);
}

// Identities that exact decimal arithmetic keeps for operands well inside the precision; a
// binary or truncating implementation breaks them quickly.
TEST(MNumberTest, ExactIdentitiesOnRandomDecimals)
{
    std::mt19937_64 rng(20240102);
    std::uniform_int_distribution<qint64> mantissa(-999999999, 999999999);
    std::uniform_int_distribution<int> exponent(-4, 4); // sums stay within 19 digits
    for (int i = 0; i < 3000; ++i) {
        const MNumber a = MNumber::fromParts(mantissa(rng), exponent(rng));
        MNumber b = MNumber::fromParts(mantissa(rng), exponent(rng));
        if (b.isZero())
            b = MNumber::fromInt(7);
        SCOPED_TRACE(a.toText().toStdString() + " , " + b.toText().toStdString());
        ASSERT_EQ(((a + b) - b).toText(), a.toText());
        ASSERT_EQ(MNumber::divide(a * b, b).toText(), a.toText());
        const MNumber q = MNumber::intDivide(a, b);
        ASSERT_TRUE(q.isInteger());
        // a = b*q + remainder, with the remainder smaller than b and of a's sign.
        const MNumber rest = a - b * q;
        ASSERT_LT(rest.abs().compare(b.abs()), 0);
        ASSERT_TRUE(rest.isZero() || rest.isNegative() == a.isNegative());
        const MNumber m = MNumber::modulo(a, b);
        ASSERT_LT(m.abs().compare(b.abs()), 0);
        ASSERT_TRUE(m.isZero() || m.isNegative() == b.isNegative());
        ASSERT_TRUE(MNumber::divide(a - m, b).isInteger());
        ASSERT_EQ(a.compare(b), a.toLongDouble() < b.toLongDouble() ? -1 : (a.toLongDouble() > b.toLongDouble() ? 1 : 0));
        ASSERT_EQ(MNumber::parse(a.toText()), a);
    }
}

TEST(MNumberTest, RoundingAndConversions)
{
    struct Case {
        const char *n;
        int decimals;
        const char *rounded;
    };
    const Case cases[] = {
        {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"1.005", 2, "1.01"}, {"-.004", 2, "0"},
        {"9.999", 2, "10"},   {"123", 2, "123"},      {".5", 0, "1"},       {"-.5", 0, "-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MNumber::parse(c.n).rounded(c.decimals).toText(), QByteArray(c.rounded)) << c.n;

    EXPECT_EQ(MNumber::parse("-7.9").toInt64(), -7);
    EXPECT_EQ(MNumber::parse("1E30").toInt64(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(MNumber::parse("-1E30").toInt64(), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(MNumber::parse("9223372036854775807").fitsInt64());
    EXPECT_FALSE(MNumber::parse("1E19").fitsInt64());
    EXPECT_FALSE(MNumber::parse("1.5").fitsInt64());
    EXPECT_EQ(MNumber::fromLongDouble(0.1L).toText(), ".1");
    EXPECT_EQ(MNumber::fromUInt64(18446744073709551615ULL).toText(), "18446744073709551620");
}

TEST(ValueTest, KindsAndConversions)
{
    const Value s("007");
    EXPECT_TRUE(s.isString());
    EXPECT_EQ(s.toBytes(), "007");
    EXPECT_EQ(plus(s).toBytes(), "7");
    EXPECT_TRUE(plus(s).isNumber());
    EXPECT_EQ(Value(MNumber::parse("-0")).toBytes(), "0");
    EXPECT_EQ(concat(Value(1), Value(".5")).toBytes(), "1.5");
    EXPECT_TRUE(concat(Value(1), Value(2)).isString());
    EXPECT_TRUE(Value("1abc").toBool());
    EXPECT_FALSE(Value("abc").toBool());
    EXPECT_FALSE(Value("0.0").toBool());
    EXPECT_EQ(logicalNot(Value("")).toBytes(), "1");
    EXPECT_EQ(neg(Value("-5")).toBytes(), "5");
    EXPECT_EQ(Value(true).toBytes(), "1");
    EXPECT_EQ(Value(qsizetype(12)).toBytes(), "12");
    EXPECT_EQ(Value::absent().toBytes(), "");
    EXPECT_TRUE(Value("12").normalizedNumber().isNumber());
    EXPECT_TRUE(Value("012").normalizedNumber().isString());
    EXPECT_EQ(Value("123456789012").toInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(errorOf([] { checkStringLength(MaxStringLength + 1); }), merr::MaxString);
}

TEST(ValueTest, StoredValuesKeepTheirKind)
{
    const Value values[] = {Value(MNumber::parse("7.5")), Value("7.50"), Value(-3), Value(""), Value("abc")};
    for (const Value &v : values) {
        const StoredValue stored = v.toStored();
        EXPECT_EQ(stored.text, v.toBytes());
        EXPECT_EQ(stored.number, v.isNumber());
        const Value back = Value::fromStored(stored);
        EXPECT_EQ(back, v) << v.toBytes().constData();
    }
}

TEST(ValueTest, OrefsShowAsNumberAtClass)
{
    const Value o(std::make_shared<TestObject>(3, "Sample.Person"));
    EXPECT_TRUE(o.isObject());
    EXPECT_EQ(o.toBytes(), "3@Sample.Person");
    EXPECT_EQ(plus(o).toBytes(), "3");
    EXPECT_TRUE(equals(o, Value("3@Sample.Person")));
    EXPECT_EQ(listEncodeElement(o), QByteArray("\x11\x01") + "3@Sample.Person");
    EXPECT_TRUE(Value(std::shared_ptr<Object>()).isString()); // a null oref is ""
}

TEST(ValueTest, ComparisonsAndCollation)
{
    struct Case {
        const char *a;
        const char *b;
        bool less, greater, equal, contains, follows, sortsAfter;
    };
    const Case cases[] = {
        {"10", "9", false, true, false, false, false, true},
        {"9", "10", true, false, false, false, true, false},
        {"a", "10", true, false, false, false, true, true},   // "a" is 0; strings collate after numbers
        {"-1", "-2", false, true, false, false, false, true},
        {"abc", "b", false, false, false, true, false, false},
        {"abc", "", false, false, false, true, true, true},
        {"", "a", false, false, false, false, false, false},
        {"1.0", "1", false, false, false, true, true, true},   // "1.0" is a string subscript
        {"\xe9", "z", false, false, false, false, true, true}, // bytes compare unsigned
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const Value a(QByteArray(c.a)), b(QByteArray(c.b));
        EXPECT_EQ(numLess(a, b), c.less);
        EXPECT_EQ(numGreater(a, b), c.greater);
        EXPECT_EQ(equals(a, b), c.equal);
        EXPECT_EQ(contains(a, b), c.contains);
        EXPECT_EQ(follows(a, b), c.follows);
        EXPECT_EQ(sortsAfter(a, b), c.sortsAfter);
    }
    EXPECT_TRUE(equals(Value(MNumber::parse("1.0")), Value("1")));
    EXPECT_FALSE(equals(Value("1.0"), Value(1)));
}

TEST(ListTest, EncodingIsByteExact)
{
    struct Case {
        Value value;
        const char *hex;
    };
    const Case cases[] = {
        {Value("abc"), "0501616263"},
        {Value(""), "0201"},
        {Value(5), "030405"},
        {Value(0), "0204"},
        {Value(128), "030480"},
        {Value(300), "04042c01"},
        {Value(-1), "0205"},
        {Value(-2), "0305fe"},
        {Value(-129), "03057f"},
        {Value(-300), "0405d4fe"},
        {Value(MNumber::parse("1.5")), "0406ff0f"},
        {Value(MNumber::parse("-1.5")), "0407fff1"},
        {Value(MNumber::parse("-.1")), "0307ff"},
        {Value(MNumber::parse(".001")), "0406fd01"},
        {Value(MNumber::parse("1E20")), "04061401"},
        {Value(MNumber::parse("9223372036854775807")), "0a04ffffffffffffff7f"},
        {Value("1"), "030131"},
        {Value::absent(), "01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(listEncodeElement(c.value).toHex(), QByteArray(c.hex));
        const std::vector<Value> back = listElements(listEncodeElement(c.value));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], c.value);
    }
    // Header boundaries: 253 data bytes still fit the short form, 254 need the long one.
    EXPECT_EQ(listEncodeElement(Value(QByteArray(253, 'x'))).left(2).toHex(), "ff01");
    EXPECT_EQ(listEncodeElement(Value(QByteArray(254, 'x'))).left(4).toHex(), "00ff0001");
    // A list built at once holds the same elements as each encoded alone, on both sides of
    // every header boundary.
    std::vector<Value> strings = {Value(5), Value(MNumber::parse("-1.5")), Value::absent()};
    QByteArray oneByOne;
    for (const qsizetype size : {0, 1, 253, 254, 255, 65533, 65534, 65535, 70000})
        strings.push_back(Value(QByteArray(size, 'q')));
    for (const Value &v : strings)
        oneByOne += listEncodeElement(v);
    EXPECT_EQ(listBuild(strings), oneByOne);
    const QByteArray big(70000, 'y');
    const QByteArray bigList = listBuild({Value("a"), Value(big), Value(2)});
    const std::vector<Value> bigBack = listElements(bigList);
    ASSERT_EQ(bigBack.size(), 3u);
    EXPECT_EQ(bigBack[1].toBytes(), big);
    EXPECT_EQ(bigBack[2].toBytes(), "2");
    // A list is a string: up to the longest one it is built, one byte more raises <MAXSTRING>.
    const Value filler(QByteArray(MaxStringLength - 8 - 3, 'z')); // 8 header bytes
    EXPECT_EQ(listBuild({filler, Value(1)}).size(), MaxStringLength);
    EXPECT_EQ(errorOf([&] { listBuild({filler, Value(300)}); }), "<MAXSTRING>");
}

TEST(ListTest, MalformedListsRaiseListError)
{
    const char *bad[] = {"abc", "\x05\x01" "ab", "\x00\x05", "\x02\x03", "\x0a\x04" "123456789", "\x02"};
    const int sizes[] = {3, 4, 2, 2, 11, 1};
    for (int i = 0; i < 6; ++i) {
        const QByteArray data(bad[i], sizes[i]);
        SCOPED_TRACE(data.toHex().constData());
        EXPECT_EQ(errorOf([&] { listElements(data); }), merr::List);
        EXPECT_FALSE(listIsValid(data));
    }
    EXPECT_TRUE(listIsValid(QByteArray()));
    EXPECT_TRUE(listIsValid(QByteArray("\x01", 1)));
}

TEST(ListTest, ClientCodecReadsWhatTheServerBuilds)
{
    const std::vector<Value> values = {
        Value(5), Value(-1), Value(0), Value(300), Value(-300), Value(MNumber::parse("1.5")),
        Value(MNumber::parse("-2.25")), Value(MNumber::parse("123456.789")), Value("abc"), Value(""),
        Value::absent(), Value(MNumber::parse("10000000000")), Value(QByteArray("a\0\"b", 4)),
        Value(QByteArray(300, 'z')), Value(MNumber::parse(".25")),
    };
    const char *expected[] = {"5", "-1", "0", "300", "-300", "1.5", "-2.25", "123456.789", "abc", "",
                              "", "10000000000", nullptr, nullptr, "0.25"};
    const TCacheList client(listBuild(values));
    ASSERT_EQ(client.Count(), int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(int(i));
        const QByteArray want = expected[i] ? QByteArray(expected[i]) : values[i].toBytes();
        EXPECT_EQ(client.GetPiece(int(i) + 1), want);
    }
}

TEST(ListTest, ServerReadsWhatTheClientBuilds)
{
    const QByteArray data = TCacheList::Build({1, 1.5, -2.25, QByteArrayLiteral("abc"), nullptr, -70000});
    const std::vector<Value> v = listElements(data);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_TRUE(v[0].isNumber());
    EXPECT_EQ(v[0].toBytes(), "1");
    EXPECT_TRUE(v[1].isNumber());
    EXPECT_EQ(v[1].toBytes(), "1.5"); // scale byte 248, mantissa 150000000
    EXPECT_EQ(v[2].toBytes(), "-2.25");
    EXPECT_TRUE(v[3].isString());
    EXPECT_EQ(v[3].toBytes(), "abc");
    EXPECT_TRUE(v[4].isAbsent());
    EXPECT_EQ(v[5].toBytes(), "-70000");
    // The client's typing rule for texts lands on the same kinds.
    TCacheList typed;
    typed.SetPieceText(1, "12");
    typed.SetPieceText(2, "12.25");
    typed.SetPieceText(3, "007");
    const std::vector<Value> t = listElements(typed.Data());
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], Value(12));
    EXPECT_EQ(t[1], Value(MNumber::parse("12.25")));
    EXPECT_EQ(t[2], Value("007"));
}

// A long last element is read without a copy of its bytes; whether shared or copied, it reads
// back whole, ends in a NUL as any string does, and stays as it was when the list or another
// holder of the same bytes is changed.
TEST(ListTest, LongElementsReadBackWholeAndIndependent)
{
    struct Case {
        const char *name;
        std::vector<qsizetype> sizes; // string elements, in order
    };
    const Case cases[] = {
        {"one short", {5}},
        {"one just under the shared length", {1023}},
        {"one long", {1024}},
        {"a long one, then a short one", {5000, 3}},
        {"a short one, then a long one", {3, 5000}},
        {"two long ones", {4000, 70000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Value> values;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            QByteArray text(c.sizes[i], Qt::Uninitialized);
            for (qsizetype k = 0; k < text.size(); ++k)
                text[k] = char('a' + (k * 7 + qsizetype(i)) % 26);
            values.push_back(Value(text));
        }
        QByteArray list = listBuild(values);
        const std::vector<Value> read = listElements(list);
        ASSERT_EQ(read.size(), values.size());
        for (size_t i = 0; i < read.size(); ++i) {
            const QByteArray bytes = read[i].toBytes();
            EXPECT_EQ(bytes, values[i].toBytes()) << i;
            EXPECT_EQ(bytes.constData()[bytes.size()], '\0') << i;
        }
        // Changing the list's bytes in place leaves the elements read from it alone...
        const QByteArray lastBefore = values.back().toBytes();
        list.fill('#');
        EXPECT_EQ(read.back().toBytes(), lastBefore);
        // ...and an element changed leaves the list and its other holders alone.
        QByteArray changed = read.back().toBytes();
        changed[0] = '!';
        changed.append("tail");
        EXPECT_EQ(read.back().toBytes(), lastBefore);
        // The list's bytes are its own after the fill: no element read back points into them.
        for (const auto &element : read) {
            const QByteArray bytes = element.toBytes();
            EXPECT_TRUE(bytes.constData() + bytes.size() <= list.constData()
                        || bytes.constData() >= list.constData() + list.size());
        }
    }
}

// Extreme operands and arbitrary bytes: every path either answers or raises an M error, with no
// undefined behaviour for the sanitizers to find.
TEST(MNumberTest, ExtremeOperandsAndGarbageNeverMisbehave)
{
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<qint64> mantissa(std::numeric_limits<qint64>::min() + 1,
                                                   std::numeric_limits<qint64>::max());
    std::uniform_int_distribution<int> exponent(MNumber::MinExponent, MNumber::MaxExponent);
    std::uniform_int_distribution<int> byte(0, 255);
    const QByteArray allowed = QByteArrayLiteral(" +-.0123456789Ee");
    int answered = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const MNumber a = MNumber::fromParts(mantissa(rng), exponent(rng));
        const MNumber b = MNumber::fromParts(mantissa(rng) >> (i % 64), exponent(rng));
        const std::function<MNumber()> ops[] = {
            [&] { return a + b; },
            [&] { return a - b; },
            [&] { return a * b; },
            [&] { return MNumber::divide(a, b); },
            [&] { return MNumber::intDivide(a, b); },
            [&] { return MNumber::modulo(a, b); },
            [&] { return MNumber::power(a, MNumber::fromInt(i % 9 - 4)); },
            [&] { return MNumber::power(a.abs(), MNumber::parse(".5")); },
        };
        for (const auto &op : ops) {
            try {
                const MNumber r = op();
                ASSERT_EQ(MNumber::parse(r.toText()), r); // the text reads back as the same number
                ++answered;
            } catch (const MError &e) {
                ASSERT_TRUE(e.name == merr::MaxNumber || e.name == merr::Divide) << e.name.constData();
                ++refused;
            }
        }
        QByteArray text, bytes;
        for (int k = 0; k < i % 40; ++k) {
            text += allowed[byte(rng) % allowed.size()];
            bytes += char(byte(rng));
        }
        try {
            int consumed = 0;
            const MNumber n = MNumber::parse(text, &consumed);
            ASSERT_LE(consumed, text.size());
            if (MNumber::isNumericText(text)) { // a whole numeric literal is read to its end
                ASSERT_EQ(consumed, text.size()) << text.constData();
            }
            if (consumed == 0) {
                ASSERT_TRUE(n.isZero());
            }
        } catch (const MError &e) {
            ASSERT_EQ(e.name, merr::MaxNumber);
        }
        try {
            for (const Value &v : listElements(bytes))
                (void)v.toBytes();
        } catch (const MError &e) {
            ASSERT_EQ(e.name, merr::List);
        }
    }
    EXPECT_GT(answered, 0);
    EXPECT_GT(refused, 0);
}
