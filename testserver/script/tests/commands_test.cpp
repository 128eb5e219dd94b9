// Commands: each is run from a request line and judged by the variables it leaves.

#include "testserver/script/tests/scriptfixture.h"

namespace ts::testing {

namespace {

struct Case {
    const char *line;
    const char *expression;  // evaluated afterwards
    const char *expected;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.line; }

class Commands : public ScriptTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Commands, LeaveExpectedState)
{
    const Case &c = GetParam();
    run(c.line);
    EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.line;
}

const Case SetKillNewCases[] = {
    {"s (a,b)=3,c=a+b", "a_b_c", "336"},
    {"s x=\"a^b^c\" s $p(x,\"^\",2)=\"B\"", "x", "a^B^c"},
    {"s x=\"\" s $p(x,\",\",3)=\"z\"", "x", ",,z"},
    {"s x=\"abcdef\" s $e(x,2,3)=\"XY\"", "x", "aXYdef"},
    {"s l=$lb(1,2,3) s $li(l,2)=\"b\"", "$lts(l)", "1,b,3"},
    {"s x=1,y=2 k x", "$d(x)_$d(y)", "01"},
    {"s x(1)=1,x(1,2)=2,x(2)=3 k x(1)", "$d(x(1))_$d(x(2))", "01"},
    {"s a=1,b=2,c=3 k (a,c)", "$d(a)_$d(b)_$d(c)", "101"},
    {"s a=1,b=2 k  s c=3", "$d(a)_$d(b)_c", "003"},
    {"s n=\"v\" s @n=5,@n@(2)=6", "v_v(2)", "56"},
    {"s t=\"p=1,q=2\" s @t", "p+q", "3"},
    {"s v=1,n=\"v\" k @n", "$d(v)", "0"},
    {"s x=1 x \"n x s x=2\"", "x", "1"},
    {"s x=1 x \"s x=x+1\",\"s x=x*10\"", "x", "20"},
    {"s x=1 x:0 \"s x=9\"", "x", "1"},
};
INSTANTIATE_TEST_SUITE_P(SetKillNew, Commands, ::testing::ValuesIn(SetKillNewCases));

const Case FlowCases[] = {
    {"s s=0 f i=1:1:10 s s=s+i", "s_\",\"_i", "55,10"},
    {"s s=0 f i=10:-2:1 s s=s_i", "s", "0108642"},
    {"s s=0 f i=1:1 q:i>4  s s=s+i", "s", "10"},
    {"s s=\"\" f i=\"a\",\"b\",3 s s=s_i", "s", "ab3"},
    {"s s=\"\" f i=1:1:3,7 s s=s_i", "s", "1237"},
    {"s i=0 f  s i=i+1 q:i=5", "i", "5"},
    {"s s=0 f i=1:1:3 f j=1:1:3 q:j>i  s s=s+1", "s", "6"},
    {"s s=0 f i=1:.5:2 s s=s+i", "s", "4.5"},
    {"s s=\"\" f i=1:1:5 i i#2 s s=s_i", "s", "135"},
    {"s x=5 i x>3 s y=\"big\"", "y_$t", "big1"},
    {"s x=1,y=\"\" i x>3 s y=\"big\"", "y_$t", "0"},
    {"s y=\"\" i 0 s y=1", "y", ""},
    {"s y=\"\" i 1,0 s y=\"both\"", "y_$t", "0"},
    {"s x=0 s:x=0 x=1 s:x=0 x=2", "x", "1"},
    {"s y=\"\" q:1  s y=1", "y", ""},
    {"s x=2 if x=1 { s y=\"one\" } elseif x=2 { s y=\"two\" } else { s y=\"other\" }", "y", "two"},
    {"s x=9 if x=1 { s y=\"one\" } else { s y=\"other\" }", "y", "other"},
    {"s s=0 for i=1:1:10 { continue:i#2  s s=s+i }", "s", "30"},
    {"s s=0 for i=1:1 { quit:i>3  s s=s+i } s t=1", "s_t", "61"},
    {"s i=0 while i<5 { s i=i+1 }", "i", "5"},
    {"s i=10 do { s i=i+1 } while i<5", "i", "11"},
    {"try { s x=1/0 } catch e { s y=e.Name }", "y", "<DIVIDE>"},
    {"try { s x=undef } catch e { s y=e.Data_\"|\"_e.Location }", "y", "undef|zz+1^%ZQRVXD"},
    {"try { throw ##class(%Exception.General).%New(\"Mine\",42) } catch e { s y=e.Name_e.Code }", "y", "Mine42"},
    {"ts  ts  tc  s t=$tl", "t", "1"},
    {"zn \"samples\"", "$zu(5)_\",\"_$namespace", "SAMPLES,SAMPLES"},
};
INSTANTIATE_TEST_SUITE_P(Flow, Commands, ::testing::ValuesIn(FlowCases));

const Case MergeCases[] = {
    {"k a,b s a=1,a(1)=2,a(1,2)=3 m b=a", "b_b(1)_b(1,2)", "123"},
    {"k a,b s a(1)=2,a(1,2)=3 m b(\"x\")=a(1)", "b(\"x\")_b(\"x\",2)", "23"},
    {"k ^M,b s ^M(1)=\"g\",^M(1,\"s\")=\"h\" m b=^M(1)", "b_b(\"s\")", "gh"},
    {"k ^M,^N s b(3)=\"l\",b(3,4)=\"m\" m ^N(9)=b", "^N(9,3)_^N(9,3,4)", "lm"},
    {"k ^M,^N s ^M(1)=1,^M(1,1)=2 m ^N=^M(1)", "^N_^N(1)", "12"},
};
INSTANTIATE_TEST_SUITE_P(Merge, Commands, ::testing::ValuesIn(MergeCases));

TEST_F(ScriptTest, TestCarriesFromIfToElseAcrossRequests)
{
    run("s y=\"\" i 0");
    run("e  s y=\"else\"");
    EXPECT_EQ(eval("y"), "else");
    run("i 1 s y=\"then\"");
    run("e  s y=\"else\"");
    EXPECT_EQ(eval("y"), "then");
    // IF false ends the line, the ELSE on the same line included.
    run("s y=\"\" i 0 e  s y=\"else\"");
    EXPECT_EQ(eval("y"), "");
}

TEST_F(ScriptTest, LineEndsAndNulsInsideStringLiteralsAreData)
{
    QByteArray block("a\"b\r\nc");
    block.append('\0');
    block.append("d");
    QByteArray doubled = block;
    doubled.replace("\"", "\"\"");
    run("s ^BLOB(1,1)=\"" + doubled + "\"");
    EXPECT_EQ(eval("^BLOB(1,1)"), block);
    EXPECT_EQ(errorOf("s x=1\ns y=2"), "<SYNTAX>zz+1^%ZQRVXD *argument");
}

TEST_F(ScriptTest, WriteFormatsGoToTheTerminal)
{
    run("w \"a\",!,\"b\",?5,\"c\",*65,#,\"d\"");
    EXPECT_EQ(io.output, QByteArray("a\r\nb    cA\fd"));
    io.output.clear();
    run("w $x s x=1 w !,x+1");
    EXPECT_EQ(io.output, QByteArray("1\r\n2"));
}

TEST_F(ScriptTest, LockSetsTestAndConflictsAcrossJobs)
{
    CaptureIO otherIO;
    Process other(store, registry, 8, "USER", &otherIO);
    run("l +^BLOB(5):1");
    EXPECT_EQ(eval("$t"), "1");
    other.execute("l +^BLOB(5):0 s got=$t");
    EXPECT_EQ(other.evaluate("got").toBytes(), "0");
    other.execute("l +^BLOB(6):0 s got=$t");
    EXPECT_EQ(other.evaluate("got").toBytes(), "1");
    // The request template of the BLOB operations: lock or record -1.
    other.execute("s LockResult(\"S\")=0");
    other.execute("l +^BLOB(5):0 e  s LockResult(\"S\")=-1");
    EXPECT_EQ(other.evaluate("LockResult(\"S\")").toBytes(), "-1");
    run("l -^BLOB(5)");
    other.execute("l +^BLOB(5):0 s got=$t");
    EXPECT_EQ(other.evaluate("got").toBytes(), "1");
    other.releaseAll();
    run("l +^BLOB(6):0");
    EXPECT_EQ(eval("$t"), "1");
}

TEST_F(ScriptTest, NewRestoresWhenTheRequestEnds)
{
    run("s x=1");
    run("n x s x=2,y=x");
    EXPECT_EQ(eval("x_y"), "12");
    run("s a=1,b=2 n (a) s c=a k a s a=5");
    EXPECT_EQ(eval("a_b_$d(c)"), "520");
}

TEST_F(ScriptTest, SetLocalKillLocalAndLocal)
{
    process->setLocal("MCode(\"CLQ\")", Value("CLQ()\n q 1"));
    EXPECT_EQ(eval("MCode(\"CLQ\")"), "CLQ()\n q 1");
    EXPECT_EQ(process->local("MCode(\"CLQ\")")->toBytes(), "CLQ()\n q 1");
    process->killLocal("MCode(\"CLQ\")");
    EXPECT_FALSE(process->local("MCode(\"CLQ\")").has_value());
    EXPECT_EQ(eval("$d(MCode)"), "0");
}

TEST_F(ScriptTest, UnknownCommandsAndBadArgumentsAreRefused)
{
    EXPECT_EQ(errorOf("u 0"), "<SYNTAX>zz+1^%ZQRVXD *u");
    EXPECT_EQ(errorOf("s x=1 e 5"), "<SYNTAX>zz+1^%ZQRVXD *argument");
    EXPECT_EQ(errorOf("n ^G"), "<SYNTAX>zz+1^%ZQRVXD *NEW");
    // A line that fails to parse runs none of its commands.
    run("s z=0");
    EXPECT_FALSE(errorOf("s z=1 frob").isEmpty());
    EXPECT_EQ(eval("z"), "0");
}

} // namespace

} // namespace ts::testing
