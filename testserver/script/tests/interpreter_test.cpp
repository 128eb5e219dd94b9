// Expressions: operators strictly left to right, canonical numbers, variables, $ functions that
// need the process, indirection, pattern match and macros.

#include "testserver/script/tests/scriptfixture.h"

namespace ts::testing {

namespace {

struct ExprCase {
    const char *setup;      // commands run first ("" for none)
    const char *expression;
    const char *expected;
};

void PrintTo(const ExprCase &c, std::ostream *os) { *os << c.expression; }

class Expressions : public ScriptTest, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(Expressions, EvaluateTo)
{
    const ExprCase &c = GetParam();
    if (*c.setup)
        run(c.setup);
    EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.expression;
}

const ExprCase OperatorCases[] = {
    {"", "2+3*4", "20"},
    {"", "2+(3*4)", "14"},
    {"", "10-2-3", "5"},
    {"", "-2**2", "4"},
    {"", "7\\2", "3"},
    {"", "-7\\2", "-3"},
    {"", "-7#2", "1"},
    {"", "7/2", "3.5"},
    {"", ".1+.2", ".3"},
    {"", "1/3*3", "1"},
    {"", "+\"007.50\"", "7.5"},
    {"", "\"3abc\"+1", "4"},
    {"", "-\"-.5\"", ".5"},
    {"", "1.0", "1"},
    {"", "1E3", "1000"},
    {"", "\"a\"_1_\"b\"", "a1b"},
    {"", "1=1.0", "1"},
    {"", "\"1\"=\"1.0\"", "0"},
    {"", "2'=3", "1"},
    {"", "3'<2", "1"},
    {"", "2<=2", "1"},
    {"", "\"abc\"[\"b\"", "1"},
    {"", "\"abc\"'[\"x\"", "1"},
    {"", "\"b\"]\"a\"", "1"},
    {"", "10]]9", "1"},
    {"", "\"10\"]\"9\"", "0"},
    {"", "1&0!1", "1"},
    {"", "0&&undefinedvar", "0"},
    {"", "1||undefinedvar", "1"},
    {"", "'0", "1"},
    {"", "''5", "1"},
    {"", "1+2=3", "1"},
    {"", "3=1+2", "2"},
    {"", "\"\"\"quoted\"\"\"", "\"quoted\""},
    // Literals are read in runs between quotes: empty, only quotes, quotes at either end.
    {"", "\"\"_\"x\"", "x"},
    {"", "\"\"\"\"\"\"", "\"\""},
    {"", "$l(\"a\"\"\"\"b\"_\"c\")", "5"},
    {"", "\"ab\"\"\"_\"\"\"cd\"", "ab\"\"cd"},
    // Number literals used as text take their canonical form, as subscripts too.
    {"", "007_\"|\"_1.50_\"|\"_.5E1_\"|\"_00_\"|\"_1E-2", "7|1.5|5|0|.01"},
    {"k ^ZLIT s ^ZLIT(01.0)=1,^ZLIT(2.50)=2,^ZLIT(\"01\")=3", "$o(^ZLIT(\"\"))_$o(^ZLIT(1))_$o(^ZLIT(2.5))", "12.501"},
    // Dollar signs in literals: no macro, whether three stand together or not.
    {"", "\"x$$$y\"", "x$$$y"},
    {"", "\"a$$\"_\"$b$\"_\"$$\"", "a$$$b$$$"},
};
INSTANTIATE_TEST_SUITE_P(Operators, Expressions, ::testing::ValuesIn(OperatorCases));

const ExprCase PatternCases[] = {
    {"", "\"123\"?3N", "1"},
    {"", "\"12a\"?3N", "0"},
    {"", "\"12a\"?.N1A", "1"},
    {"", "\"555-1234\"?3N1\"-\"4N", "1"},
    {"", "\"abc\"?.L", "1"},
    {"", "\"aBc\"?.L", "0"},
    {"", "\"\"?.N", "1"},
    {"", "\"x\"'?1N", "1"},
    {"", "\"ab12\"?1.3A2N", "1"},
    {"", "\"abcd\"?1.3A", "0"},
    {"", "\"yes\"?1(1\"yes\",1\"no\")", "1"},
    {"", "\"maybe\"?1(1\"yes\",1\"no\")", "0"},
    {"s p=\"3N\"", "\"123\"?@p", "1"},
    {"", "\"A.b\"?1U1P1L", "1"},
};
INSTANTIATE_TEST_SUITE_P(Patterns, Expressions, ::testing::ValuesIn(PatternCases));

const ExprCase VariableCases[] = {
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$o(^G(\"\"))", "1"},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$o(^G(1))", "5"},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$o(^G(5))", "x"},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$o(^G(\"x\"))", ""},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$o(^G(\"\"),-1)", "x"},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$d(^G(5))_$d(^G(1))_$d(^G(2))", "11" "1" "0"},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$q(^G(1))", "^G(5)"},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$q(^G(5))", "^G(5,1)"},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$q(^G(5,1))", "^G(\"x\")"},
    {"k ^G s ^G(1)=\"a\",^G(5)=\"b\",^G(5,1)=\"c\",^G(\"x\")=\"d\"", "$q(^G(\"x\"),-1)", "^G(5,1)"},
    {"k a s a(2)=1,a(10)=2,a(\"b\")=3", "$o(a(2))_\",\"_$o(a(10))", "10,b"},
    {"k a s a(2)=1,a(10)=2,a(\"b\")=3", "$q(a)", "a(2)"},
    {"k a s a(2)=1", "$d(a)_$d(a(2))_$d(a(3))", "10" "1" "0"},
    {"k a s a=5", "$g(a)_$g(b,\"dflt\")_$g(c)", "5dflt"},
    {"k a", "$na(a(1,\"x\"))", "a(1,\"x\")"},
    {"k a", "$na(^G(1,2,3),2)", "^G(1,2)"},
    {"k a s a(1)=\"x\"", "$o(a(\"\"),1,v)_v", "1x"},
    {"k a s a=1 s b=$i(a)", "a_b_$i(a,10)", "2212"},
    {"k ^C", "$i(^C)_$i(^C)_$i(^C,-5)", "12-3"},
    {"s x=3", "$s(x=1:\"one\",x=3:\"three\",1:\"other\")", "three"},
    {"s x=9", "$s(x=1:\"one\",1:\"other\")", "other"},
    {"s x=2", "$case(x,1:\"a\",2:\"b\",:\"z\")", "b"},
    {"s x=7", "$case(x,1:\"a\",2:\"b\",:\"z\")", "z"},
    {"s n=\"v\",v=42", "@n", "42"},
    {"s n=\"v(2)\",v(2)=\"two\"", "@n", "two"},
    {"s n=\"^G\",^G(3)=\"g3\"", "@n@(3)", "g3"},
    {"s e=\"1+2\"", "@e*2", "6"},
    {"", "$l(\"abc\")+$p(\"a^b^c\",\"^\",2)", "3"},
    {"s x=\"abcdef\"", "$e(x,*)_$e(x,*-1,*)", "fef"},
    {"s x=\"a,b,c\"", "$p(x,\",\",*)", "c"},
    {"s l=$lb(1,\"two\",3)", "$li(l,*)_$ll(l)", "33"},
    {"", "$$$OK", "1"},
    {"", "$$$ISERR(1)_$$$ISOK(1)", "01"},
    {"", "$zu(5)", "USER"},
    {"", "$j", "7"},
    {"", "$j(3.14159,0,2)", "3.14"},
    {"s x=1 i x", "$t", "1"},
    {"", "$l($zv)>0", "1"},
    {"", "$st", "0"},
};
INSTANTIATE_TEST_SUITE_P(Variables, Expressions, ::testing::ValuesIn(VariableCases));

TEST_F(ScriptTest, NumbersKeepTheirKindThroughVariablesAndGlobals)
{
    run("s a=1.50,b=\"1.50\",^N(1)=+\"007\",^N(2)=\"007\"");
    EXPECT_TRUE(process->evaluate("a").isNumber());
    EXPECT_EQ(eval("a"), "1.5");
    EXPECT_TRUE(process->evaluate("b").isString());
    EXPECT_EQ(eval("b"), "1.50");
    EXPECT_TRUE(process->evaluate("^N(1)").isNumber());
    EXPECT_EQ(eval("^N(1)"), "7");
    EXPECT_EQ(eval("^N(2)"), "007");
    // Canonical numeric strings and numbers are the same subscript; "01" is another one.
    run("k s s s(1)=\"n\",s(\"1\")=\"s\",s(\"01\")=\"z\"");
    EXPECT_EQ(eval("s(1)_s(\"01\")_$o(s(\"\"))_$o(s(1))"), "sz101");
}

struct ErrorCase {
    const char *line;
    bool expression;
    const char *reply;
};

class Errors : public ScriptTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, ReplyWithTagLocationAndDetail)
{
    const ErrorCase &c = GetParam();
    EXPECT_EQ(errorOf(c.line, c.expression), QByteArray(c.reply)) << c.line;
}

const ErrorCase ErrorCases[] = {
    {"s y=x", false, "<UNDEFINED>zz+1^%ZQRVXD *x"},
    {"s y=x(1,\"a\")", false, "<UNDEFINED>zz+1^%ZQRVXD *x(1,\"a\")"},
    {"^NOPE(2)", true, "<UNDEFINED>zz+1^%ZQRVXD *^NOPE(2)"},
    {"1/0", true, "<DIVIDE>zz+1^%ZQRVXD"},
    {"s x(\"\")=1", false, "<SUBSCRIPT>zz+1^%ZQRVXD *x(\"\")"},
    {"$zzfoo(1)", true, "<FUNCTION>zz+1^%ZQRVXD *$zzfoo"},
    {"frob 1", false, "<SYNTAX>zz+1^%ZQRVXD *frob"},
    {"s x=(1", false, "<SYNTAX>zz+1^%ZQRVXD *missing )"},
    {"2+", true, "<SYNTAX>zz+1^%ZQRVXD *missing operand"},
    {"$l(1,2,3)", true, "<SYNTAX>zz+1^%ZQRVXD *$l"},
    {"d ^NOSUCH", false, "<NOROUTINE>zz+1^%ZQRVXD *NOSUCH"},
    {"w ^|\"NOSUCH\"|X", false, "<NAMESPACE>zz+1^%ZQRVXD *NOSUCH"},
    {"w ^||X(1)", false, "<UNDEFINED>zz+1^%ZQRVXD *^||X(1)"},
    {"w ^||", false, "<SYNTAX>zz+1^%ZQRVXD *^||"},
    {"$$$NOSUCHMACRO", true, "<SYNTAX>zz+1^%ZQRVXD *$$$NOSUCHMACRO"},
    {"$li($lb(1,,3),2)", true, "<NULL VALUE>zz+1^%ZQRVXD"},
    {"s x=$s(0:1)", false, "<SELECT>zz+1^%ZQRVXD"},
    {"##class(No.Such).%New()", true, "<CLASS DOES NOT EXIST>zz+1^%ZQRVXD *No.Such"},
    {"s o=1 w o.Name", false, "<INVALID OREF>zz+1^%ZQRVXD"},
};
INSTANTIATE_TEST_SUITE_P(Tags, Errors, ::testing::ValuesIn(ErrorCases));

TEST_F(ScriptTest, LastErrorIsKeptInZError)
{
    EXPECT_FALSE(errorOf("s y=nothere").isEmpty());
    EXPECT_EQ(eval("$ze"), "<UNDEFINED>zz+1^%ZQRVXD *nothere");
}

TEST_F(ScriptTest, MaxStringIsRefused)
{
    run("s x=$j(\"\",1000000)");
    EXPECT_EQ(eval("$l(x_x_x)"), "3000000");
    EXPECT_EQ(errorOf("s y=x_x_x_x"), "<MAXSTRING>zz+1^%ZQRVXD");
}

TEST_F(ScriptTest, StringLiteralsOfAnyLengthReadBackWhole)
{
    // Long literals with doubled quotes anywhere: at the ends, side by side, only quotes; each
    // as a command's own argument, inside a call's arguments and inside a list.
    QByteArray dense;
    for (int i = 0; i < 3000; ++i)
        dense += char(' ' + (i * 31) % 90);
    const QByteArray cases[] = {
        QByteArray(), QByteArray("\""), QByteArray("\"a"), QByteArray("a\""), QByteArray("\"\"\""),
        QByteArray(2048, '"'), dense, QByteArray("a\0b\r\n\"", 7),
    };
    for (const QByteArray &value : cases) {
        QByteArray literal = "\"";
        for (char c : value)
            literal += c == '"' ? QByteArray("\"\"") : QByteArray(1, c);
        literal += '"';
        run("s x=" + literal + " s y=$lb(1," + literal + ",2) s z=$l(" + literal + ")_\"/\"_" + literal);
        EXPECT_EQ(eval("x"), value) << value.size();
        EXPECT_EQ(eval("$lg(y,2)"), value) << value.size();
        EXPECT_EQ(eval("$lg(y,3)"), "2") << value.size();
        EXPECT_EQ(eval("z"), QByteArray::number(value.size()) + '/' + value) << value.size();
    }
    // Quotes and their doubles at every place around the sixteen-byte steps of the scan.
    for (int at = 0; at < 40; ++at) {
        for (const QByteArray &mark : {QByteArray("\""), QByteArray("\"\"")}) {
            const QByteArray value = QByteArray(at, 'a') + mark + QByteArray(40 - at, 'b');
            QByteArray literal = value;
            literal.replace('"', "\"\"");
            run("s x=\"" + literal + "\"");
            EXPECT_EQ(eval("x"), value) << at;
            // The literal closing at each place, with the text ending right after it.
            run("s x=\"" + QByteArray(at, 'c') + "\"");
            EXPECT_EQ(eval("$l(x)"), QByteArray::number(at));
        }
    }
    // A literal that is not closed, however long, is a syntax error and sets nothing.
    run("k x");
    EXPECT_TRUE(errorOf("s x=\"" + dense.replace('"', "'") + " s y=1").startsWith("<SYNTAX>"));
    EXPECT_EQ(eval("$d(x)"), "0");
}

TEST_F(ScriptTest, CallArgumentsThatAreLongLiteralsArriveWhole)
{
    // A call of a label is looked over before it is read (it might go on as an object call):
    // literals among its arguments, more than a few of them, with doubled quotes, arrive as
    // written.
    QByteArray values[6];
    QByteArray call = "go d put(";
    for (int i = 0; i < 6; ++i) {
        values[i] = QByteArray(500 * i, char('a' + i)) + "\"" + QByteArray(i, '"') + "end";
        QByteArray literal = values[i];
        literal.replace('"', "\"\"");
        call += (i ? ",\"" : "\"") + literal + '"';
    }
    storeRoutine("ZCALL", {"ZCALL ;", call + ") q", "put(a,b,c,d,e,f) s ^ZCALL=a_\"|\"_b_\"|\"_c_\"|\"_d_\"|\"_e_\"|\"_f q"});
    run("d go^ZCALL");
    QByteArray expected;
    for (int i = 0; i < 6; ++i)
        expected += (i ? "|" : "") + values[i];
    EXPECT_EQ(eval("^ZCALL"), expected);
}

TEST_F(ScriptTest, MacrosAreFoundAtAnyPlaceOfALongLine)
{
    // Three dollars stand anywhere around the sixteen-byte steps of the look for them; two, or
    // three inside a literal, are no macro. Long enough for the steps of thirty-two bytes too.
    for (int pad = 0; pad < 80; ++pad) {
        // Filled with dollars, or with other bytes so that the macro is the only three dollars.
        for (const char fill : {'$', 'z'}) {
            run("k y");
            const QByteArray text = "s x=\"" + QByteArray(pad, fill) + "\" s y=$$$OK";
            run(text);
            EXPECT_EQ(eval("y"), "1") << pad << fill;
            EXPECT_EQ(eval("$l(x)"), QByteArray::number(pad));
        }
        run("s y=\"" + QByteArray(pad, 'z') + "$$\"");
        EXPECT_EQ(eval("$l(y)"), QByteArray::number(pad + 2));
    }
}

} // namespace

} // namespace ts::testing
