// The pure $ functions: name lookup, argument counts, each function's main forms, $LIST
// functions, dates and times, and the injectable clock and random source.

#include "testserver/script/builtins.h"
#include "testserver/script/horolog.h"
#include "testserver/script/mlist.h"

#include <QDate>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace ts;

namespace {

Value num(const char *text) { return Value(MNumber::parse(QByteArray(text))); }
Value absent() { return Value::absent(); }
QByteArray lb(std::vector<Value> values) { return listBuild(values); }

class BuiltinsTest : public ::testing::Test {
protected:
    BuiltinsTest()
    {
        env.clock = [this] { return now; };
        env.random = [](quint64 bound) { return bound - 1; };
    }

    Value call(const char *name, std::vector<Value> args) { return callBuiltin(QByteArray(name), env, args); }

    QByteArray errorOf(const char *name, std::vector<Value> args)
    {
        try {
            call(name, std::move(args));
        } catch (const MError &e) {
            return e.name;
        }
        return QByteArray("no error");
    }

    struct Case {
        const char *name;
        std::vector<Value> args;
        QByteArray expected;
    };

    void check(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            QByteArray shown = QByteArray("$") + c.name + "(";
            for (size_t i = 0; i < c.args.size(); ++i)
                shown += (i ? "," : "") + c.args[i].toBytes().toHex();
            SCOPED_TRACE(shown.constData());
            try {
                EXPECT_EQ(call(c.name, c.args).toBytes(), c.expected);
            } catch (const MError &e) {
                ADD_FAILURE() << e.name.constData();
            }
        }
    }

    BuiltinEnv env;
    QDateTime now = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
};

} // namespace

TEST_F(BuiltinsTest, NamesResolveFullOrAbbreviatedInAnyCase)
{
    EXPECT_EQ(findBuiltin("length"), findBuiltin("L"));
    EXPECT_EQ(findBuiltin("l"), findBuiltin("LENGTH"));
    EXPECT_EQ(findBuiltin("ListBuild"), findBuiltin("lb"));
    EXPECT_EQ(findBuiltin("ZCVT"), findBuiltin("zconvert"));
    EXPECT_NE(findBuiltin("LI"), findBuiltin("LB"));
    EXPECT_EQ(findBuiltin("LENGT"), nullptr);
    EXPECT_EQ(findBuiltin("GET"), nullptr); // the evaluator's own
    EXPECT_EQ(errorOf("NOSUCH", {Value(1)}), merr::Function);
}

TEST_F(BuiltinsTest, ArgumentCountsAndLeftOutArgumentsAreChecked)
{
    const std::pair<const char *, std::vector<Value>> syntax[] = {
        {"L", {}},
        {"L", {Value("a"), Value(","), Value(1)}},
        {"E", {Value("a"), Value(1), Value(2), Value(3)}},
        {"P", {Value("a")}},
        {"J", {Value(1)}},
        {"LI", {}},
        {"LG", {Value(""), Value(1), Value(2), Value(3)}},
        {"ZD", std::vector<Value>(10, Value(1))},
        {"E", {Value("abc"), absent()}}, // $E("abc",) leaves out an argument it needs
        {"FN", {Value(1)}},
    };
    for (const auto &[name, args] : syntax)
        EXPECT_EQ(errorOf(name, args), merr::Syntax) << name << " with " << args.size();
}

TEST_F(BuiltinsTest, StringFunctions)
{
    check({
        {"L", {Value("abc")}, "3"},
        {"L", {Value(MNumber::parse("-1.50"))}, "4"}, // a number counts its canonical text
        {"L", {Value("a,b,c"), Value(",")}, "3"},
        {"L", {Value(""), Value(",")}, "1"},
        {"L", {Value("abc"), Value("")}, "0"},
        {"L", {Value("aaa"), Value("aa")}, "2"},
        {"E", {Value("hello")}, "h"},
        {"E", {Value("hello"), Value(2)}, "e"},
        {"E", {Value("hello"), Value(2), Value(4)}, "ell"},
        {"E", {Value("hello"), Value(-1)}, ""},
        {"E", {Value("hello"), Value(0), Value(2)}, "he"},
        {"E", {Value("hello"), Value(4), Value(99)}, "lo"},
        {"E", {Value("hello"), Value(3), Value(2)}, ""},
        {"F", {Value("hello"), Value("l")}, "4"},
        {"F", {Value("hello"), Value("l"), Value(4)}, "5"},
        {"F", {Value("hello"), Value("lo")}, "6"},
        {"F", {Value("hello"), Value("z")}, "0"},
        {"F", {Value("hello"), Value("")}, "1"},
        {"P", {Value("a,b,c"), Value(",")}, "a"},
        {"P", {Value("a,b,c"), Value(","), Value(2)}, "b"},
        {"P", {Value("a,b,c"), Value(","), Value(2), Value(3)}, "b,c"},
        {"P", {Value("a,b,c"), Value(","), Value(3), Value(9)}, "c"},
        {"P", {Value("a,b,c"), Value(","), Value(5)}, ""},
        {"P", {Value("a,b,c"), Value(","), Value(0)}, ""},
        {"P", {Value("a::b::c"), Value("::"), Value(2)}, "b"},
        {"P", {Value("abc"), Value("")}, ""},
        {"TR", {Value("hello"), Value("el"), Value("ip")}, "hippo"},
        {"TR", {Value("hello"), Value("l")}, "heo"},
        {"TR", {Value("abc"), Value("aa"), Value("xy")}, "xbc"},
        {"C", {Value(72), Value(105)}, "Hi"},
        {"C", {Value(72), Value(-1), Value(256), Value(105)}, "Hi"},
        {"A", {Value("A")}, "65"},
        {"A", {Value("AB"), Value(2)}, "66"},
        {"A", {Value("")}, "-1"},
        {"A", {Value("A"), Value(2)}, "-1"},
        {"A", {Value("\xff")}, "255"},
        {"RE", {Value("abc")}, "cba"},
        {"ZCVT", {Value("Hello \xe9t\xe9"), Value("U")}, "HELLO \xc9T\xc9"},
        {"ZCVT", {Value("Hello \xc9"), Value("l")}, "hello \xe9"},
        {"ZCVT", {Value("hELLO wORLD"), Value("W")}, "Hello World"},
        {"ZCVT", {Value("<a href=\"x\">&</a>"), Value("O"), Value("HTML")}, "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"},
        {"ZCVT", {Value("&lt;b&gt; &amp;amp;"), Value("I"), Value("HTML")}, "<b> &amp;"},
        {"ZCVT", {Value("a b/c"), Value("O"), Value("URL")}, "a%20b%2Fc"},
        {"ZCVT", {Value("a%20b"), Value("I"), Value("URL")}, "a b"},
        {"ZSTRIP", {Value("  a  b  "), Value("<>W")}, "a  b"},
        {"ZSTRIP", {Value("  a  b  "), Value("*W")}, "ab"},
        {"ZSTRIP", {Value("  a   b  "), Value("<=>W")}, "a b"},
        {"ZSTRIP", {Value("a1b22c"), Value("*N")}, "abc"},
        {"ZSTRIP", {Value("a-b.c!"), Value("*P"), absent(), Value(".")}, "ab.c"},
        {"ZSTRIP", {Value("xxaxx"), Value("<>"), Value("x")}, "a"},
        {"ZSTRIP", {Value("a\tb\x01"), Value("*C")}, "ab"},
    });
    EXPECT_EQ(errorOf("ZCVT", {Value("a"), Value("Q")}), merr::Function);
    EXPECT_EQ(errorOf("ZSTRIP", {Value("a"), Value("*Q")}), merr::Function);
}

TEST_F(BuiltinsTest, NumberFormatting)
{
    check({
        {"J", {Value("abc"), Value(5)}, "  abc"},
        {"J", {Value("abcdef"), Value(3)}, "abcdef"},
        {"J", {num("3.14159"), Value(8), Value(2)}, "    3.14"},
        {"J", {num(".5"), Value(0), Value(2)}, "0.50"},
        {"J", {num("-.5"), Value(6), Value(1)}, "  -0.5"},
        {"J", {num("2.345"), Value(0), Value(2)}, "2.35"},   // halves away from zero
        {"J", {num("-2.345"), Value(0), Value(2)}, "-2.35"},
        {"J", {num("1.005"), Value(0), Value(2)}, "1.01"},   // exact decimal, not binary
        {"J", {num("-.001"), Value(0), Value(2)}, "0.00"},
        {"J", {Value("12abc"), Value(6), Value(1)}, "  12.0"},
        {"J", {num("7"), Value(0), Value(0)}, "7"},
        {"FN", {num("1234567.891"), Value(","), Value(2)}, "1,234,567.89"},
        {"FN", {num("-1234"), Value(",")}, "-1,234"},
        {"FN", {num("123"), Value(",")}, "123"},
        {"FN", {num("-1234"), Value("P")}, "(1234)"},
        {"FN", {num("1234"), Value("P")}, " 1234 "},
        {"FN", {num("-5"), Value("T")}, "5-"},
        {"FN", {num("5"), Value("T")}, "5 "},
        {"FN", {num("5"), Value("+")}, "+5"},
        {"FN", {num("-5"), Value("-")}, "5"},
        {"FN", {num(".5"), Value(""), Value(2)}, "0.50"},
        {"FN", {num(".5"), Value("")}, ".5"},
        {"FN", {num("-1234.5"), Value(",P"), Value(0)}, "(1,235)"},
        {"ZABS", {num("-1.5")}, "1.5"},
        {"ZSQR", {Value(16)}, "4"},
        {"ZHEX", {Value(255)}, "FF"},
        {"ZHEX", {Value("FF")}, "255"},
        {"ZHEX", {Value("ff")}, "255"},
        {"ZHEX", {Value(-1)}, "FFFFFFFFFFFFFFFF"},
        {"ZCRC", {Value("123456789"), Value(7)}, "3421780262"},
        {"ZCRC", {Value("\x01\x02\xff"), Value(0)}, "2"},
        {"ZCRC", {Value("\x01\x03"), Value(1)}, "2"},
        {"ZB", {Value(12), Value(10), Value(1)}, "8"},
        {"ZB", {Value(12), Value(10), Value(7)}, "14"},
        {"ZB", {Value(12), Value(10), Value(6)}, "6"},
        {"ZWA", {Value(QByteArray("\x34\x12", 2))}, "4660"},
        {"ZWC", {Value(4660)}, QByteArray("\x34\x12", 2)},
        {"ZLA", {Value(QByteArray("x\x78\x56\x34\x12", 5)), Value(2)}, "305419896"},
        {"ISVALIDNUM", {Value("12.5")}, "1"},
        {"ISVALIDNUM", {Value("-1E3")}, "1"},
        {"ISVALIDNUM", {Value("12a")}, "0"},
        {"ISVALIDNUM", {Value("")}, "0"},
        {"ISVALIDNUM", {Value("5"), absent(), Value(1), Value(4)}, "0"},
        {"ISVALIDNUM", {Value("5"), absent(), Value(1), Value(10)}, "1"},
        {"NUMBER", {Value("1,234.5")}, "1234.5"},
        {"NUMBER", {Value("12a")}, ""},
        {"NUMBER", {Value("1.5"), Value("I")}, ""},
        {"NUMBER", {Value("1.234,5"), Value(",")}, "1234.5"},
        {"NUMBER", {Value("2.345"), Value("2")}, "2.35"},
        {"NUMBER", {Value("50"), absent(), Value(0), Value(10)}, ""},
        {"NORMALIZE", {num("2.345"), Value(2)}, "2.35"},
        {"NORMALIZE", {num("1250"), Value(-2)}, "1300"},
    });
    EXPECT_TRUE(call("NUMBER", {Value("007")}).isNumber());
    EXPECT_EQ(errorOf("J", {Value(1), Value(5), Value(-1)}), merr::IllegalValue);
    EXPECT_EQ(errorOf("FN", {Value(1), Value("X")}), merr::Function);
    EXPECT_EQ(errorOf("FN", {Value(1), Value("PT")}), merr::Function);
    EXPECT_EQ(errorOf("ZHEX", {Value("")}), merr::Function);
    EXPECT_EQ(errorOf("ZSQR", {Value(-4)}), merr::IllegalValue);
}

TEST_F(BuiltinsTest, RandomUsesTheInjectedSourceWithinItsBound)
{
    EXPECT_EQ(call("R", {Value(10)}).toBytes(), "9");
    EXPECT_EQ(call("RANDOM", {num("1.9")}).toBytes(), "0");
    EXPECT_EQ(errorOf("R", {Value(0)}), merr::Function);
    BuiltinEnv real; // the default generator stays inside 0..n-1 and reaches both ends
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 500; ++i) {
        const qint64 r = callBuiltin("R", real, {Value(5)}).toInt64();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        ++seen[size_t(r)];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[4], 0);
}

TEST_F(BuiltinsTest, ListFunctions)
{
    const QByteArray abc = lb({Value("a"), Value("b"), Value("c")});
    const QByteArray holes = lb({Value(1), absent(), Value(3)});
    check({
        {"LB", {Value(1), absent(), Value(3)}, QByteArray::fromHex("03040101030403")},
        {"LB", {}, QByteArray("\x01", 1)},
        {"LB", {absent()}, QByteArray("\x01", 1)},
        {"LB", {Value("abc")}, QByteArray::fromHex("0501616263")},
        {"LB", {num("1.5")}, QByteArray::fromHex("0406ff0f")},
        {"LI", {abc}, "a"},
        {"LI", {abc, Value(2)}, "b"},
        {"LI", {abc, Value(-1)}, "c"},
        {"LI", {abc, Value(2), Value(3)}, lb({Value("b"), Value("c")})},
        {"LI", {abc, Value(2), Value(-1)}, lb({Value("b"), Value("c")})},
        {"LI", {abc, Value(3), Value(2)}, ""},
        {"LI", {abc, Value(2), Value(9)}, lb({Value("b"), Value("c")})},
        {"LG", {holes, Value(2), Value("d")}, "d"},
        {"LG", {holes, Value(2)}, ""},
        {"LG", {holes, Value(9), Value("d")}, "d"},
        {"LG", {holes, Value(3)}, "3"},
        {"LG", {abc, Value(-1)}, "c"},
        {"LG", {Value("")}, ""},
        {"LL", {holes}, "3"},
        {"LL", {Value("")}, "0"},
        {"LL", {lb({})}, "0"},
        {"LL", {QByteArray("\x01", 1)}, "1"},
        {"LF", {lb({Value("a"), Value("b"), Value("a")}), Value("a")}, "1"},
        {"LF", {lb({Value("a"), Value("b"), Value("a")}), Value("a"), Value(1)}, "3"},
        {"LF", {abc, Value("z")}, "0"},
        {"LF", {lb({Value(1), Value(2)}), Value("2")}, "2"},
        {"LD", {holes, Value(2)}, "0"},
        {"LD", {holes, Value(3)}, "1"},
        {"LD", {holes, Value(4)}, "0"},
        {"LD", {holes}, "1"},
        {"LTS", {lb({Value("a"), Value(1), num("2.5")})}, "a,1,2.5"},
        {"LTS", {holes, Value("-"), Value(1)}, "1--3"},
        {"LFS", {Value("a,b")}, lb({Value("a"), Value("b")})},
        {"LFS", {Value("a^^b"), Value("^")}, lb({Value("a"), Value(""), Value("b")})},
        {"LFS", {Value("")}, ""},
        {"LV", {Value("abc")}, "0"},
        {"LV", {holes + abc}, "1"},
        {"LV", {Value("")}, "1"},
        {"LS", {lb({Value(1), Value("a")}), lb({Value("1"), Value("a")})}, "1"},
        {"LS", {holes, lb({Value(1), Value(""), Value(3)})}, "0"},
    });
    // Element kinds survive a round trip.
    EXPECT_TRUE(call("LG", {lb({num("1.5")})}).isNumber());
    EXPECT_TRUE(call("LG", {lb({Value("1")})}).isString());
    EXPECT_TRUE(call("LI", {lb({Value(-7)})}).isNumber());

    EXPECT_EQ(errorOf("LI", {holes, Value(2)}), merr::NullValue);
    EXPECT_EQ(errorOf("LI", {abc, Value(0)}), merr::NullValue);
    EXPECT_EQ(errorOf("LI", {abc, Value(4)}), merr::NullValue);
    EXPECT_EQ(errorOf("LI", {Value("")}), merr::NullValue);
    EXPECT_EQ(errorOf("LI", {abc, Value(-2)}), QByteArray("<RANGE>"));
    EXPECT_EQ(errorOf("LTS", {holes}), merr::NullValue);
    EXPECT_EQ(errorOf("LL", {Value("abc")}), merr::List);
    EXPECT_EQ(errorOf("LG", {Value("abc"), Value(1)}), merr::List);
}

TEST_F(BuiltinsTest, SetPieceExtractAndListHelpers)
{
    EXPECT_EQ(mSetPiece("a,b,c", ",", 2, 2, "X"), "a,X,c");
    EXPECT_EQ(mSetPiece("a,b,c", ",", 1, 2, "X"), "X,c");
    EXPECT_EQ(mSetPiece("a,b,c", ",", 3, 9, "X"), "a,b,X");
    EXPECT_EQ(mSetPiece("a", ",", 3, 3, "X"), "a,,X");
    EXPECT_EQ(mSetPiece("", "::", 2, 2, "X"), "::X");
    EXPECT_EQ(mSetPiece("a,b", "", 1, 1, "X"), "a,b");
    EXPECT_EQ(mSetExtract("abc", 2, 2, "XY"), "aXYc");
    EXPECT_EQ(mSetExtract("abc", 5, 5, "X"), "abc X");
    EXPECT_EQ(mSetExtract("abc", 2, 9, "X"), "aX");
    EXPECT_EQ(mPiece("a,b,c", ",", 2, 3), "b,c");

    const QByteArray one = listBuild({Value(1)});
    EXPECT_EQ(mSetListElement(one, 3, Value("x")), listBuild({Value(1), absent(), Value("x")}));
    EXPECT_EQ(mSetListElement(listBuild({Value(1), Value(2)}), -1, Value(9)), listBuild({Value(1), Value(9)}));
    EXPECT_EQ(mSetListElement(QByteArray(), -1, Value(9)), listBuild({Value(9)}));
    const QByteArray three = listBuild({Value(1), Value(2), Value(3)});
    EXPECT_EQ(mSetListRange(three, 2, 3, listBuild({Value("a")})), listBuild({Value(1), Value("a")}));
    EXPECT_EQ(mSetListRange(three, 2, 1, listBuild({Value("a")})), listBuild({Value(1), Value("a"), Value(2), Value(3)}));
    EXPECT_EQ(mSetListRange(one, 3, 3, listBuild({Value("z")})), listBuild({Value(1), absent(), Value("z")}));

    // Far-away positions are refused before anything is allocated or overflows.
    const auto raises = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const MError &e) {
            return e.name;
        }
        return QByteArray("no error");
    };
    const qint64 huge = std::numeric_limits<qint64>::max();
    EXPECT_EQ(raises([&] { mSetPiece("a", ",,", huge, huge, "X"); }), merr::MaxString);
    EXPECT_EQ(raises([&] { mSetExtract("a", huge, huge, "XY"); }), merr::MaxString);
    EXPECT_EQ(raises([&] { mSetListElement(one, 1000000000000LL, Value(1)); }), merr::MaxString);
    EXPECT_EQ(raises([&] { mSetListRange(one, huge, huge, one); }), merr::MaxString);
    EXPECT_EQ(raises([&] { call("J", {Value(1), Value(huge)}); }), merr::MaxString);
}

TEST(HorologTest, DaysMatchTheCalendar)
{
    const QDate epoch(1840, 12, 31);
    for (qint64 h : {qint64(-672045), qint64(-1), qint64(0), qint64(1), qint64(59), qint64(21608), qint64(58074),
                     qint64(66841), qint64(2980013)}) {
        const QDate expected = epoch.addDays(h);
        const horolog::Date d = horolog::toDate(h);
        EXPECT_EQ(QDate(d.year, d.month, d.day), expected) << h;
        EXPECT_EQ(horolog::fromDate(expected.year(), expected.month(), expected.day()), h);
        EXPECT_EQ(horolog::dayOfWeek(h), expected.dayOfWeek() % 7) << h;
    }
    EXPECT_FALSE(horolog::isValidDate(2023, 2, 29));
    EXPECT_TRUE(horolog::isValidDate(2000, 2, 29));
    EXPECT_FALSE(horolog::isValidDate(1900, 2, 29));
}

TEST_F(BuiltinsTest, DatesAndTimes)
{
    check({
        {"ZD", {Value(0), Value(3)}, "1840-12-31"},
        {"ZD", {Value(1), Value(3)}, "1841-01-01"},
        {"ZD", {Value(58074)}, "01/01/2000"},
        {"ZD", {Value(50000)}, "11/23/77"},          // the 1900s show two digits by default
        {"ZD", {Value(50000), Value(1), absent(), Value(4)}, "11/23/1977"},
        {"ZD", {Value("58074,43200")}, "01/01/2000"}, // a full $H value uses its date
        {"ZD", {Value(58074), Value(2)}, "01 Jan 2000"},
        {"ZD", {Value(58074), Value(4)}, "01/01/2000"},
        {"ZD", {Value(58074), Value(5)}, "Jan 1, 2000"},
        {"ZD", {Value(58074), Value(6)}, "Jan 1 2000"},
        {"ZD", {Value(58074), Value(7)}, "Jan 01 2000"},
        {"ZD", {Value(58074), Value(8)}, "20000101"},
        {"ZD", {Value(58074), Value(9)}, "January 1, 2000"},
        {"ZD", {Value(58074), Value(10)}, "6"},
        {"ZD", {Value(58074), Value(11)}, "Sat"},
        {"ZD", {Value(58074), Value(12)}, "Saturday"},
        {"ZD", {Value(58133), Value(14)}, "060"},
        {"ZDH", {Value("01/01/2000")}, "58074"},
        {"ZDH", {Value("1/1/00")}, "21550"},         // two-digit years are the 1900s
        {"ZDH", {Value("2000-01-01"), Value(3)}, "58074"},
        {"ZDH", {Value("01 Jan 2000"), Value(2)}, "58074"},
        {"ZDH", {Value("Jan 1, 2000"), Value(5)}, "58074"},
        {"ZDH", {Value("january 1, 2000"), Value(9)}, "58074"},
        {"ZDH", {Value("20000101"), Value(8)}, "58074"},
        {"ZDH", {Value("31/12/1840"), Value(4)}, "0"},
        {"ZDH", {Value("2/30/2000"), Value(1), absent(), absent(), absent(), absent(), absent(), absent(), Value("bad")}, "bad"},
        {"ZT", {Value(3661)}, "01:01:01"},
        {"ZT", {Value(3661), Value(2)}, "01:01"},
        {"ZT", {Value(46800), Value(3)}, "01:00:00PM"},
        {"ZT", {Value(0), Value(4)}, "12:00AM"},
        {"ZT", {Value(43200), Value(4)}, "12:00PM"},
        {"ZT", {num("3661.25"), Value(1), Value(2)}, "01:01:01.25"},
        {"ZT", {Value(86399)}, "23:59:59"},
        {"ZTH", {Value("01:01:01")}, "3661"},
        {"ZTH", {Value("1:00PM")}, "46800"},
        {"ZTH", {Value("12:00AM")}, "0"},
        {"ZTH", {Value("12:30pm")}, "45000"},
        {"ZTH", {Value("10:30:15.5")}, "37815.5"},
        {"ZTH", {Value("NOON")}, "43200"},
        {"ZDT", {Value("66841,11045"), Value(3)}, "2024-01-02 03:04:05"},
        {"ZDT", {Value(66841), Value(3)}, "2024-01-02 00:00:00"},
        {"ZDT", {Value("66841,11045")}, "01/02/2024 03:04:05"},
        {"ZDT", {Value("66841,11045"), Value(3), Value(2)}, "2024-01-02 03:04"},
        {"ZDT", {Value("66841,11045.5"), Value(3), Value(1), Value(1)}, "2024-01-02 03:04:05.5"},
        {"ZDTH", {Value("2024-01-02 03:04:05"), Value(3)}, "66841,11045"},
        {"ZDTH", {Value("2024-01-02"), Value(3)}, "66841,0"},
        {"ZDTH", {Value("Jan 2, 2024 03:04:05"), Value(5)}, "66841,11045"},
        {"ZDTH", {Value("01/02/2024 1:00PM")}, "66841,46800"},
    });
    const std::pair<const char *, std::vector<Value>> illegal[] = {
        {"ZDH", {Value("2/30/2000")}},
        {"ZDH", {Value("13/01/2000")}},
        {"ZDH", {Value("2000-1-1x"), Value(3)}},
        {"ZDH", {Value("")}},
        {"ZT", {Value(86400)}},
        {"ZT", {Value(-1)}},
        {"ZTH", {Value("25:00")}},
        {"ZTH", {Value("10:61")}},
        {"ZTH", {Value("13:00PM")}},
        {"ZDTH", {Value("2024-01-02 99:00"), Value(3)}},
        {"ZDT", {Value("66841,86400"), Value(3)}},
    };
    for (const auto &[name, args] : illegal)
        EXPECT_EQ(errorOf(name, args), merr::IllegalValue) << name << " " << args[0].toBytes().constData();
    EXPECT_EQ(errorOf("ZD", {Value(2980014)}), merr::ValueRange);
    EXPECT_EQ(errorOf("ZD", {Value(1), Value(99)}), merr::Function);
    // Every date survives a trip through each format that carries the year in full.
    for (int format : {3, 5, 6, 7, 8, 9}) {
        for (qint64 h : {qint64(1), qint64(21608), qint64(58133), qint64(66841), qint64(2980013)}) {
            const Value text = call("ZD", {Value(h), Value(format)});
            EXPECT_EQ(call("ZDH", {text, Value(format)}).toInt64(), h) << format << " " << text.toBytes().constData();
        }
    }
}

TEST_F(BuiltinsTest, ClockVariablesReadTheInjectedClock)
{
    Value v;
    ASSERT_TRUE(specialVariable("H", env, &v));
    EXPECT_EQ(v.toBytes(), "66841,11045");
    ASSERT_TRUE(specialVariable("horolog", env, &v));
    EXPECT_EQ(v.toBytes(), "66841,11045");
    now = QDateTime(QDate(2024, 1, 2), QTime(23, 30, 0, 250), QTimeZone(3600));
    ASSERT_TRUE(specialVariable("H", env, &v));
    EXPECT_EQ(v.toBytes(), "66841,84600"); // local time
    ASSERT_TRUE(specialVariable("ZTS", env, &v));
    EXPECT_EQ(v.toBytes(), "66841,81000.250"); // UTC
    env.startMSecs = now.toMSecsSinceEpoch() - 1500;
    ASSERT_TRUE(specialVariable("ZH", env, &v));
    EXPECT_EQ(v.toBytes(), "1.5");
    EXPECT_FALSE(specialVariable("T", env, &v)); // the evaluator's own
    EXPECT_EQ(horologNow(env), "66841,84600");
}
