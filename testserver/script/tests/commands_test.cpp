// Commands: each is run from a request line and judged by the variables it leaves.

#include "testserver/script/tests/scriptfixture.h"

#include <chrono>
#include <thread>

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

// Shared (#"S") and exclusive locks of two jobs, step by step: each line runs on one job with a
// zero time-out, and $T tells whether it got its locks.
TEST_F(ScriptTest, SharedLocksAcrossJobs)
{
    CaptureIO otherIO;
    Process other(store, registry, 8, "USER", &otherIO);
    const struct {
        int job;
        const char *line;
        const char *test;        // $T afterwards; null when the line takes no lock
    } steps[] = {
        {1, "l +^S(1)#\"S\":0", "1"},
        {2, "l +^S(1)#\"s\":0", "1"},            // shared locks of two jobs coexist
        {2, "l +^S#\"S\":0", "1"},               // ... on overlapping names too
        {2, "l +^S(1):0", "0"},                   // exclusive is refused while job 1 shares
        {1, "l +^S(1,2):0", "0"},                 // ... and the other way round
        {1, "l +(^S(1)#\"S\",^T):0", "1"},       // a list mixing the kinds
        {2, "l +^T#\"S\":0", "0"},               // job 1's exclusive ^T keeps a shared lock out
        {1, "l -^T", nullptr},
        {2, "l +^T#\"SI\":0", "1"},
        {1, "l -^S(1)#\"S\"", nullptr},          // one of job 1's two shared takes
        {2, "l +^S(1):0", "0"},
        {1, "l -^S(1)#\"S\"", nullptr},
        {2, "l +^S(1):0", "1"},                   // only job 2's own shared locks are left
        {1, "l +^S(1,5)#\"S\":0", "0"},          // and now its exclusive one keeps job 1 out
        {2, "l -^S(1)", nullptr},
        {1, "l +^S(1,5)#\"S\":0", "1"},
        {2, "l", nullptr},                        // argumentless: every lock of job 2
        {1, "l +^T:0", "1"},
        {1, "l ^U#\"S\":0", "1"},                // LOCK without + drops what job 1 held
        {2, "l +^T:0,+^S:0", "1"},
        {2, "l +^U#\"E\":0", "0"},
    };
    for (const auto &s : steps) {
        Process &p = s.job == 1 ? *process : other;
        if (!s.test) {
            p.execute(s.line);
            continue;
        }
        p.execute(*s.test == '1' ? "i 0" : "i 1");     // $T starts as the other answer
        p.execute(s.line);
        EXPECT_EQ(p.evaluate("$t").toBytes(), QByteArray(s.test)) << "job " << s.job << ": " << s.line;
    }
    // A job's end gives back its shared locks.
    process->releaseAll();
    other.execute("l +^U:0");
    EXPECT_EQ(other.evaluate("$t").toBytes(), "1");

    for (const char *bad : {"l +^S#\"X\":0", "l +^S#\"SS\"", "l +^S#\"ID\"", "l +^S#:0"})
        EXPECT_TRUE(errorOf(bad).startsWith("<SYNTAX>")) << bad << " -> " << errorOf(bad).constData();
}

// A job that waits for an exclusive lock gets it when the last shared lock of another job goes,
// and a shared lock waits on an exclusive one the same way.
TEST_F(ScriptTest, LockWaitsEndWhenTheOtherKindIsReleased)
{
    CaptureIO otherIO;
    Process other(store, registry, 8, "USER", &otherIO);
    for (const bool waiterShared : {false, true}) {
        const QByteArray holderType = waiterShared ? "" : "#\"S\"";
        const QByteArray waiterType = waiterShared ? "#\"S\"" : "";
        run("l +^W" + holderType + ":0");
        ASSERT_EQ(eval("$t"), "1");
        std::thread waiter([&] { other.execute("s t0=$zh l +^W(1)" + waiterType + ":10 s got=$t,waited=$zh-t0"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        run("l -^W" + holderType);
        waiter.join();
        EXPECT_EQ(other.evaluate("got").toBytes(), "1") << waiterShared;
        EXPECT_LT(other.evaluate("waited").toNumber().toLongDouble(), 5) << waiterShared;
        EXPECT_GE(other.evaluate("waited").toNumber().toLongDouble(), 0.1) << waiterShared;
        other.execute("l");
    }
}

// ^|"NS"|X and ^["NS"]X name the globals of a namespace the server has; the job (in USER) sees
// its own namespace's. Every operation on globals takes them.
TEST_F(ScriptTest, ExtendedGlobalReferences)
{
    run("k ^E,^F,^|\"SAMPLES\"|E,^|\"SAMPLES\"|F s ns=\"USER\",^|\"USER\"|E(1)=1,^[\"samples\"]E(2,\"a\")=2,^E(3)=3");
    run("m ^|\"SAMPLES\"|F=^|ns|E(1) k ^[ns]E(3) m ^G=^[\"SAMPLES\"]E(2)");
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"^|\"USER\"|E(1)_^[\"SAMPLES\"]E(2,\"a\")", "12"},
        {"$d(^[\"SAMPLES\"]E(2))_$d(^E(2))_$d(^|ns|E(3))_$d(^E(3))_$d(^[\"%SYS\"]E)", "100000"},
        {"$o(^|\"SAMPLES\"|E(\"\"))_$o(^|\"SAMPLES\"|E(9),-1)_$o(^E(\"\"))", "221"},
        {"$q(^|\"SAMPLES\"|E(1))", "^|\"SAMPLES\"|E(2,\"a\")"},
        {"$q(^[\"samples\"]E)", "^|\"samples\"|E(2,\"a\")"}, // the namespace as written
        {"$q(^E(1))", ""},
        {"$na(^|ns|E(1,2),1)", "^|\"USER\"|E(1)"},
        {"@$q(^|\"SAMPLES\"|E(1))", "2"},               // the name $QUERY gives is a reference
        {"$g(^|\"SAMPLES\"|E(1),\"none\")", "none"},
        {"$i(^|\"SAMPLES\"|E(1),5)_\"/\"_^E(1)", "5/1"},
        {"^|\"SAMPLES\"|F_$d(^F)_\"/\"_^G(\"a\")", "10/2"},  // the MERGEs, both ways
        {"$qs($q(^|ns|E(0)),-1)", "USER"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.expression;

    // The lock of an extended name is the lock of that namespace's global.
    CaptureIO otherIO;
    Process other(store, registry, 8, "USER", &otherIO);
    run("l +^|\"SAMPLES\"|E(1):0");
    other.execute("l +^E:0 s got=$t l +^[\"SAMPLES\"]E(2):0 s got=got_$t l +^[\"SAMPLES\"]E(1,2):0 s got=got_$t");
    EXPECT_EQ(other.evaluate("got").toBytes(), "110");
    other.execute("l");
    run("l");

    const struct {
        const char *line;
        const char *reply;
    } errors[] = {
        {"s ^|\"NOPE\"|E=1", "<NAMESPACE>"},
        {"w $d(^[\"\"]E)", "<NAMESPACE>"},
        {"k ^|ns_\"X\"|E", "<NAMESPACE>"},
        {"w ^|\"USER\"E", "<SYNTAX>"},
        {"w ^[\"USER\"E", "<SYNTAX>"},
        {"w ^|\"USER\"|1", "<SYNTAX>"},
        {"w ^|\"USER\"|", "<SYNTAX>"},
        {"w ^|nope|E", "<UNDEFINED>"},
    };
    for (const auto &c : errors)
        EXPECT_TRUE(errorOf(c.line).startsWith(c.reply)) << c.line << " -> " << errorOf(c.line).constData();
    EXPECT_EQ(eval("^E(1)_^|\"SAMPLES\"|E(1)"), "15");   // nothing was changed by the failures
}

// Each namespace has its own globals, routines and classes; the "%" globals and "%" routines
// are the system's, the same from every namespace. A job switching namespace switches what it
// sees, each step here running in the namespace the steps before left the job in.
TEST_F(ScriptTest, NamespacesKeepTheirOwnGlobals)
{
    run("k ^N,^%N,^|\"SAMPLES\"|N s ^N(1)=\"user\",^%N(1)=\"shared\"");
    storeRoutine("NSOWN", {"r() q \"own\""});
    storeRoutine("%NSLIB", {"r() q \"lib\""});
    const struct {
        const char *line;
        const char *expression;
        const char *expected;
    } cases[] = {
        {"zn \"SAMPLES\"", "$d(^N)_$d(^%N)_$g(^%N(1))_$o(^N(\"\"))", "010shared"},
        {"s ^N(1)=\"samples\",^%N(2)=\"both\"", "^N(1)_$o(^%N(\"\"),-1)_$na(^N(1))", "samples2^N(1)"},
        {"s x=$zu(5,\"USER\")", "^N(1)_^%N(2)_$namespace", "userbothUSER"},
        {"s $namespace=\"samples\"", "^N(1)_$zu(5)_$q(^N)", "samplesSAMPLES^N(1)"},
        {"zn \"%SYS\"", "$d(^N)_^%N(1)_$d(^|\"SAMPLES\"|N(1))", "0shared1"},
        {"zn \"USER\" k ^%N(1)", "$d(^[\"SAMPLES\"]%N(1))_$d(^[\"SAMPLES\"]N(1))", "01"},
        {"zn \"SAMPLES\" s x=^N(1),y=^(1)", "y", "samples"},                // naked: the job's namespace
        {"zn \"USER\" s x=^|\"SAMPLES\"|N(1),y=^(1)", "y_$zr", "samples^|\"SAMPLES\"|N(1)"}, // the reference's
        {"s ^(2)=\"naked\"", "$d(^N(2))_^|\"SAMPLES\"|N(2)", "0naked"},
        {"zn \"SAMPLES\" s z=$i(^N(3),3),^N(4)=4 m ^N(5)=^N(3) zn \"USER\"", "$d(^N(3))_$d(^N(5))_^|\"SAMPLES\"|N(5)", "003"},
        {"zn \"SAMPLES\" k ^N zn \"USER\"", "$d(^N)_$d(^|\"SAMPLES\"|N)", "100"},
        // Routines: the namespace's own, and the system's "%" ones everywhere.
        {"", "$$r^NSOWN_$$r^%NSLIB", "ownlib"},
        {"zn \"SAMPLES\"", "$$r^%NSLIB_$d(^ROUTINE(\"NSOWN\"))_$d(^ROUTINE(\"%NSLIB\"))", "lib010"},
    };
    for (const auto &c : cases) {
        run(c.line);
        EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.line << " / " << c.expression;
    }
    EXPECT_TRUE(errorOf("w $$r^NSOWN").startsWith("<NOROUTINE>")) << errorOf("w $$r^NSOWN").constData();
    // A namespace the server does not have is refused and the job stays where it was.
    for (const char *line : {"zn \"NOPE\"", "s x=$zu(5,\"NOPE\")", "s $namespace=\"NOPE\"", "zn \"\""})
        EXPECT_TRUE(errorOf(line).startsWith("<NAMESPACE>")) << line << " -> " << errorOf(line).constData();
    EXPECT_EQ(eval("$namespace"), "SAMPLES");
}

// ^||X (also written ^|"^"|X and ^["^"]X) is a global of the job's own. Beside an ordinary
// global of the same name, every operation reaches the one it names and leaves the other alone.
TEST_F(ScriptTest, ProcessPrivateGlobalsBesideOrdinaryOnes)
{
    const QByteArray fresh = "k ^P,^M,^Q,^||P,^||M,^||Q s ^P(1)=\"g1\",^P(2,\"x\")=\"g2\","
                             "^||P(1)=\"p1\",^||P(3)=\"p3\",^||P(3,\"y\")=\"p3y\"";
    const Case cases[] = {
        {"", "^P(1)_\"/\"_^||P(1)", "g1/p1"},
        {"s ^||P(1)=\"new\"", "^P(1)_\"/\"_^||P(1)", "g1/new"},
        {"s ^P(3)=\"g3\"", "^P(3)_\"/\"_^||P(3)", "g3/p3"},
        {"s $p(^||P(1),\"-\",2)=\"b\"", "^||P(1)_\"/\"_^P(1)", "p1-b/g1"},
        {"", "$d(^P(2))_\"/\"_$d(^||P(2))_\"/\"_$d(^||P(3))_\"/\"_$d(^P(3))_\"/\"_$d(^||P)", "10/0/11/0/10"},
        {"", "$g(^||P(2,\"x\"),\"none\")_\"/\"_$g(^P(3),\"none\")_\"/\"_$g(^||P(3,\"y\"))", "none/none/p3y"},
        {"", "$o(^||P(\"\"))_$o(^||P(1))_$o(^||P(3))_\"/\"_$o(^P(\"\"))_$o(^P(1))", "13/12"},
        {"", "$o(^||P(\"\"),-1)_$o(^||P(3),-1)_\"/\"_$o(^P(\"\"),-1)", "31/2"},
        {"", "$o(^||P(1),1,v)_v", "3p3"},
        {"", "$q(^||P)_\" \"_$q(^||P(1))_\" \"_$q(^||P(3))_\" \"_$q(^||P(3,\"y\"))", "^||P(1) ^||P(3) ^||P(3,\"y\") "},
        {"", "$q(^||P(3,\"y\"),-1)_\" \"_$q(^||P(1),-1)_\" \"_$q(^P(2,\"x\"),-1)", "^||P(3)  ^P(1)"},
        {"s n=2", "$na(^||P(1,\"a\"))_\" \"_$na(^||P(1,n,3),1)_\" \"_$na(^|\"^\"|P(n))", "^||P(1,\"a\") ^||P(1) ^|\"^\"|P(2)"},
        {"", "$qs($q(^||P(3)),0)_\" \"_$ql($q(^||P(3)))_\" \"_$qs($q(^||P(3)),2)", "^||P 2 y"},
        {"s n=\"^||P\"", "@\"^||P(1)\"_@$q(^||P(1))_@n@(3,\"y\")", "p1p3p3y"},
        {"s @\"^||P(7)\"=7,n=\"^||P\",@n@(8)=8", "^||P(7)_^||P(8)_$d(^P(7))_$d(^P(8))", "7800"},
        {"", "$i(^||P(9))_$i(^||P(9),5)_\"/\"_$d(^P(9))_$i(^P(9),2)_\"/\"_^||P(9)", "16/02/6"},
        {"s ^|\"^\"|P(4)=4,^[\"^\"]P(5)=5", "^||P(4)_^||P(5)_$d(^P(4))_$d(^P(5))_^|\"^\"|P(1)", "4500p1"},
        {"s x=^||P(3)", "^(1)_\"/\"_$zr", "p1/^||P(1)"},
        {"s x=^|\"^\"|P(3)", "^(1)", "p1"},
        {"s x=^||P(3),x=^P(1)", "^(2,\"x\")_\"/\"_$zr", "g2/^P(2,\"x\")"},
        {"k ^||P(3)", "$d(^||P(3))_$d(^||P(3,\"y\"))_\"/\"_^P(1)_$d(^P(2))", "00/g110"},
        {"k ^P", "$d(^P)_\"/\"_^||P(1)_$d(^||P)", "0/p110"},
        {"k ^||P", "$d(^||P)_\"/\"_$d(^P)", "0/10"},
        {"m ^M=^||P(3)", "^M_^M(\"y\")_$d(^||M)_\"/\"_$d(^||P(3))", "p3p3y0/11"},
        {"m ^||P(5)=^P(2)", "^||P(5,\"x\")_$d(^P(5))_\"/\"_^P(2,\"x\")", "g20/g2"},
        {"m ^||Q=^||P", "$q(^||Q(1))_\" \"_$d(^Q)_$d(^P(3))_$d(^||P(3))", "^||Q(3) 0011"},
        {"s ^||M=0 m ^M=^P", "$d(^||M)_^||M_\"/\"_^M(1)", "10/g1"},
        {"k l s l(1)=\"L\" m ^||P(6)=l,l(2)=^||P(3)", "^||P(6,1)_$d(^P(6))_\"/\"_l(2)_l(2,\"y\")", "L0/p3p3y"},
    };
    for (const Case &c : cases) {
        run(fresh);
        run(c.line);
        EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.line << " then " << c.expression;
    }

    run(fresh);
    const struct {
        const char *line;
        const char *reply; // the whole reply, or its start when it ends in '*'
    } errors[] = {
        {"w ^||P(99)", "<UNDEFINED>zz+1^%ZQRVXD *^||P(99)"},
        {"w ^P(3)", "<UNDEFINED>zz+1^%ZQRVXD *^P(3)"},
        {"w ^|\"^\"|P(99)", "<UNDEFINED>zz+1^%ZQRVXD *^|\"^\"|P(99)"},
        {"s ^||P(1,\"\")=1", "<SUBSCRIPT>zz+1^%ZQRVXD *^||P(1,\"\")"},
        {"w ^||", "<SYNTAX>*"},
        {"w ^||1", "<SYNTAX>*"},
        {"w ^|||P", "<SYNTAX>*"},
        {"s ^||(1)=1", "<SYNTAX>*"},
        {"w ^||$J", "<SYNTAX>*"},
        {"d x(.^||P)", "<SYNTAX>*"},
        {"w $qs(\"^||\",0)", "<FUNCTION>*"},
    };
    for (const auto &c : errors) {
        const QByteArray reply = errorOf(c.line);
        const QByteArray expected(c.reply);
        if (expected.endsWith('*'))
            EXPECT_TRUE(reply.startsWith(expected.chopped(1))) << c.line << " -> " << reply.constData();
        else
            EXPECT_EQ(reply, expected) << c.line;
    }
    EXPECT_EQ(eval("^||P(1)_$d(^||P(1,1))"), "p10") << "nothing was changed by the failures";
}

// The job's own globals never reach the shared store: another job does not see them, its own
// of the same name are apart, and a lock of one never waits for anybody.
TEST_F(ScriptTest, ProcessPrivateGlobalsAreTheJobsOwn)
{
    run("s ^||A(1)=\"mine\",^||B=2 m ^||C=^||A");
    EXPECT_EQ(store.orderGlobalName(""), "") << "nothing in the shared globals";
    EXPECT_EQ(store.changes(), 0u);
    EXPECT_GT(process->memoryUsed(), 0) << "counted with the job's locals";

    CaptureIO otherIO;
    Process other(store, registry, 8, "USER", &otherIO);
    EXPECT_EQ(other.evaluate("$d(^||A)_$d(^||B)_$d(^||C)_$o(^||A(\"\"))").toBytes(), "000");
    other.execute("s ^||A(1)=\"theirs\",^||A(2)=2");
    EXPECT_EQ(eval("^||A(1)_$o(^||A(1))_^||C(1)"), "minemine");
    EXPECT_EQ(other.evaluate("^||A(1)_$o(^||A(1))").toBytes(), "theirs2");

    // LOCK takes the job's own names without a lock of the lock table: the other job takes the
    // same names at once, and a plain LOCK still lets go of the job's other locks.
    run("l +^||A(1),+^||A:0 s t1=$t");
    other.execute("l +^||A(1):0 s got=$t l +^||A#\"S\":0 s got=got_$t l -^||A(1)");
    EXPECT_EQ(eval("t1") + other.evaluate("got").toBytes(), "111");
    EXPECT_EQ(store.locks().count(7, "^||A", {"1"}) + store.locks().count(7, "^A", {"1"}), 0);
    run("l +^G:0 l ^||A:1 s t2=$t");
    other.execute("l +^G:0 s got=$t l");
    EXPECT_EQ(eval("t2") + other.evaluate("got").toBytes(), "11");

    // They go with the job; what they held leaves the job's meter.
    run("k ^||C");
    process->releaseAll();
    EXPECT_EQ(eval("$d(^||A)_$d(^||B)"), "00");
    EXPECT_EQ(process->memoryUsed(), 0);
    EXPECT_EQ(other.evaluate("^||A(1)").toBytes(), "theirs");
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
