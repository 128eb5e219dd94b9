// The language as the reference documents it, run through the interpreter: blanks inside
// expressions and around the equals sign of SET, $LISTBUILD with left-out and undefined
// arguments, "*" positions in $LISTGET and $LISTDATA, the flexible date formats of $ZDATEH,
// $ZHEX both ways, $NUMBER's rounding factor, $ZSQR's precision, naked global references with
// $ZREFERENCE, and $QLENGTH / $QSUBSCRIPT.

#include "testserver/script/tests/scriptfixture.h"

#include <QDate>
#include <QTimeZone>

namespace ts::testing {

namespace {

struct ConformanceCase {
    const char *setup;      // commands run first ("" for none)
    const char *expression;
    const char *expected;   // the value, or the error tag it raises
};

class Conformance : public ScriptTest {
protected:
    Conformance()
    {
        // 22 Sep 1999 (day 57973), as in the reference's date examples.
        process->builtinEnv().clock = [] { return QDateTime(QDate(1999, 9, 22), QTime(13, 55, 11), QTimeZone::utc()); };
    }

    // The value, or the tag of the error it raised.
    QByteArray outcome(const ConformanceCase &c)
    {
        try {
            if (*c.setup)
                run(c.setup);
            return eval(c.expression);
        } catch (const ScriptError &e) {
            const QByteArray reply = e.replyText();
            return reply.left(reply.indexOf('>') + 1);
        }
    }

    void check(std::initializer_list<ConformanceCase> cases)
    {
        for (const ConformanceCase &c : cases) {
            EXPECT_EQ(outcome(c), QByteArray(c.expected)) << c.setup << " | " << c.expression;
            process->execute("k");
        }
    }
};

TEST_F(Conformance, BlanksInsideExpressionsArgumentListsAndAroundTheEqualsSignOfSet)
{
    check({
        {"s x = 4 + 2", "x", "6"},
        {"s x = 5 \\ 2, y = 5 # 2", "x_y", "21"},
        {"s (a, b, c) = 4", "a_b_c", "444"},
        {"s x=\"abc\" s y = x [ \"b\"", "y", "1"},
        {"s x = 1 s:x = 1 y = 2", "y", "<SYNTAX>"},       // a postconditional ends at its first blank
        {"s x = 1 s:(x = 1) y = 2", "y", "2"},
        {"s x = 1 i x = 1 s y = \"yes\"", "y", "yes"},
        {"s x = 1 // a comment after the value", "x", "1"},
        {"s x = 7 ; another", "x", "7"},
        {"s x(1, \"a\") = 3", "x( 1 , \"a\" )", "3"},
        {"", "$p(\"a,b,c\", \",\", 2)", "b"},
        {"", "$s(0 : \"no\", 1 : \"yes\")", "yes"},
        {"", "$ll($lb(1, , 3))", "3"},
        {"", "( 1 + 2 ) * 3", "9"},
        {"s x=\"12\" s y = x ? 2N", "y", "1"},
        {"s x = 2 '= 3", "x", "1"},
        {"s x = 1, y = 2 + x", "y", "3"},
    });
    // Blanks never join two commands into one expression.
    run("s x = 1 w x s y = 2");
    EXPECT_EQ(io.output, "1");
    EXPECT_EQ(eval("y"), "2");
}

TEST_F(Conformance, ListBuildWithLeftOutAndUndefinedArguments)
{
    check({
        {"", "$ll($lb(\"Red\",,\"Green\"))", "3"},
        {"", "$ld($lb(\"Red\",,\"Green\"),2)", "0"},
        {"", "$ll($lb())", "1"},
        {"", "$ld($lb())", "0"},
        {"", "$ll($lb(1,))", "2"},
        {"k u", "$lb(1,u,3)=$lb(1,,3)", "1"},
        {"k u", "$ld($lb(1,u(2),3),2)", "0"},
        {"k ^KRVNOPE", "$ll($lb(^KRVNOPE))", "1"},
        {"k u", "$lg($lb(\"Red\",u,\"Blue\"),2,\"White\")", "White"},
        {"k u", "$lb(u+1)", "<UNDEFINED>"},             // only a plain variable stands for no value
        {"", "$li($lb(1,,3),2)", "<NULL VALUE>"},
    });
}

TEST_F(Conformance, StarPositionsInListGetAndListData)
{
    check({
        {"s l=$lb(\"a\",\"b\",\"c\")", "$lg(l,*)", "c"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$lg(l,*-1)", "b"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$lg(l,*-2)", "a"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$lg(l,*-3,\"none\")", "none"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$lg(l,*-4)", "<RANGE>"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$lg(l,0,\"z\")", "z"},
        {"", "$lg(\"\",*,\"empty\")", "empty"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$ld(l,*)", "1"},
        {"s l=$lb(1,,3)", "$ld(l,*-1)", "0"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$ld(l,*-3)", "0"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$ld(l,*-4)", "<RANGE>"},
        {"s l=$lb(\"a\",\"b\",\"c\")", "$li(l,*-4)", "<RANGE>"},
    });
}

TEST_F(Conformance, ZDateHReadsTheNumericAndNamedFormsOfItsFlexibleFormats)
{
    check({
        {"", "$zdateh(\"9/21/1999\", 5,,,,,,, -1)", "57972"},
        {"", "$zdateh(\"21/9/1999\", 5,,,,,,, -1)", "-1"},
        {"", "$zdateh(\"21 SEP\", 5,,,,,,, -1)", "57972"},
        {"", "$zdateh(\"SEP 21 1998\", 5,,,,,,, -1)", "57607"},
        {"", "$zdateh(\"2 29 2000\", 5,,,,,,, -1)", "58133"},
        {"", "$zdateh(\"2.29.1999\", 5,,,,,,, -1)", "-1"},
        {"", "$zdateh(\"T+12\", 5,,,,,,, -1)", "57985"},
        {"", "$zdateh(\"t-1\", 8)", "57972"},
        {"", "$zdateh(\"MAT 3\", 5,,,,,,, -1)", "-1"},
        {"", "$zdateh(\"9-21-1999\", 9)", "57972"},
        {"", "$zdateh(\"1999-09-21\", 6)", "57972"},
        {"", "$zdateh(\"19990921\", 7)", "57972"},
        {"", "$zdateh(\"September 21, 1999\", 5)", "57972"},
        {"", "$zdateh(\"T\", 1)", "<ILLEGAL VALUE>"},    // "T" belongs to the flexible formats
        {"", "$zdatetimeh(\"9/21/1999 10:00\", 5)", "57972,36000"},
    });
}

TEST_F(Conformance, ZHexConvertsIntegersAndReadsHexStrings)
{
    check({
        {"", "$ZHEX(\"F\")", "15"},
        {"", "$ZHEX(15)", "F"},
        {"", "$ZHEX(\"1AB8\")", "6840"},
        {"", "$ZHEX(6840)", "1AB8"},
        {"", "$ZHEX(\"XXX\")", "0"},
        {"", "$ZHEX(-1)", "FFFFFFFFFFFFFFFF"},
        {"", "$ZHEX(-217)", "FFFFFFFFFFFFFF27"},
        {"", "$ZHEX((3+(107*2)))", "D9"},
        {"", "$ZHEX(16_\"H\")", "22"},
        {"", "$ZHEX(\"f\")_$ZHEX(\"00000F\")_$ZHEX(\"F.7\")_$ZHEX(\"FRED\")", "15151515"},
        {"", "$ZHEX(\"0.9\")_$ZHEX(\"+F\")_$ZHEX(\"-F\")_$ZHEX(\"H\")", "0000"},
        {"", "$ZHEX(\"\")", "<FUNCTION>"},
        {"", "$ZHEX(1.5)", "<FUNCTION>"},
        {"", "$ZHEX(\"7FFFFFFFFFFFFFFF\")", "9223372036854775807"},
        {"", "$ZHEX(\"8000000000000000\")", "<FUNCTION>"},
    });
}

TEST_F(Conformance, NumberRoundsByASignedFactor)
{
    check({
        {"", "$NUMBER(234.45,-2)", "200"},
        {"", "$NUMBER(\"234.45\",\"-1\")", "230"},
        {"", "$NUMBER(123.45,1)", "123.5"},
        {"", "$NUMBER(123.45,\"+1\")", "123.5"},
        {"", "$NUMBER(123.45,0)", "123"},
        {"", "$NUMBER(-07.00,\"I\")", "-7"},
        {"", "$NUMBER(\"-07.01\",\"I\")", ""},
        {"", "$NUMBER(\"1.234,5\",\",\")", "1234.5"},
        {"", "$NUMBER(1,\"X\")", "<SYNTAX>"},
        {"", "$NUMBER(1,\"-\")", "<SYNTAX>"},
    });
}

TEST_F(Conformance, ZSqrGivesNineteenSignificantDigits)
{
    check({
        {"", "$ZSQR(2)", "1.414213562373095049"},
        {"", "$ZSQR(3.141592653589793238)", "1.772453850905516027"},
        {"", "$ZSQR(20)", "4.472135954999579393"},
        {"", "$ZSQR(1)", "1"},
        {"", "$ZSQR(16)", "4"},
        {"", "$ZSQR(.0004)", ".02"},
        {"", "$ZSQR(\"\")", "0"},
        {"", "$ZSQR(-4)", "<ILLEGAL VALUE>"},
    });
}

TEST_F(Conformance, NakedReferencesFollowTheLastGlobalReference)
{
    check({
        {"k ^KRVN s ^KRVN(\"fruit\",1)=\"Apples\",^(2)=\"Oranges\"", "^KRVN(\"fruit\",2)", "Oranges"},
        {"k ^KRVN s ^KRVN(1,2)=\"x\" s y=$d(^KRVN(5,6)),^(7)=\"z\"", "^KRVN(5,7)", "z"},
        {"k ^KRVN s ^KRVN(1,2)=\"x\"", "^(2,3)", "<UNDEFINED>"},
        {"k ^KRVN s ^KRVN(1,2)=\"x\",^KRVN(1,3,4)=\"deep\"", "^KRVN(1,2)_^(3,4)", "xdeep"},
        {"k ^KRVN s ^KRVN=1", "^(1)", "<NAKED>"},           // after an unsubscripted reference
        {"k ^KRVN s ^KRVN(9)=1", "$zreference", "^KRVN(9)"},
        {"k ^KRVN s ^KRVN(1,\"a\")=1 s n=$na(^KRVO(5,6))", "$zr", "^KRVN(1,\"a\")"}, // $NAME is no reference
    });
    // A job that has referred to no global yet has no naked indicator.
    auto fresh = std::make_unique<Process>(store, registry, 8, "USER", &io);
    EXPECT_THROW(fresh->evaluate("^(1)"), ScriptError);
}

TEST_F(Conformance, QLengthAndQSubscriptReadNameValues)
{
    check({
        {"s g=\"^|\"\"account\"\"|%test(\"\"customer\"\")\"", "$QSUBSCRIPT(g,-1)", "account"},
        {"s g=\"^|\"\"account\"\"|%test(\"\"customer\"\")\"", "$QSUBSCRIPT(g,0)", "^%test"},
        {"s g=\"^|\"\"account\"\"|%test(\"\"customer\"\")\"", "$QSUBSCRIPT(g,1)", "customer"},
        {"s g=\"^|\"\"account\"\"|%test(\"\"customer\"\")\"", "$QSUBSCRIPT(g,2)", ""},
        {"s g=\"^|\"\"account\"\"|%test(\"\"customer\"\")\"", "$QLENGTH(g)", "1"},
        {"", "$ql(\"x\")_\"/\"_$qs(\"x\",-1)", "0/"},
        {"", "$ql(\"x(1,\"\"a\"\"\"\"b\"\",-2.5)\")", "3"},
        {"", "$qs(\"x(1,\"\"a\"\"\"\"b\"\",-2.5)\",2)", "a\"b"},
        {"", "$qs(\"x(1,\"\"a\"\",-2.5)\",3)+1", "-1.5"},
        {"s ^KRVN(3,\"k\")=1", "$qs($na(^KRVN(3,\"k\")),2)", "k"},
        {"", "$qs(\"x(1)\",-2)", "<FUNCTION>"},
        {"", "$ql(\"1x\")", "<FUNCTION>"},
        {"", "$ql(\"x(1\")", "<FUNCTION>"},
        {"", "$ql(\"x(01)\")", "<FUNCTION>"},
    });
}

} // namespace

} // namespace ts::testing
