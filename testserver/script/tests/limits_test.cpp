// Hostile and careless code: nesting deep enough to overflow any stack, indirection that names
// itself, runaway loops and memory-hungry requests end in the server's errors or at a
// checkpoint, and the process answers the next request as before.

#include "testserver/script/tests/scriptfixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace ts::testing::limits_p {

namespace {

constexpr int Deep = 100000;

QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

struct NestingCase {
    const char *name;
    std::function<QByteArray()> text;
    bool expression;
    const char *setup;
    const char *error;
};

void PrintTo(const NestingCase &c, std::ostream *os) { *os << c.name; }

const NestingCase NestingCases[] = {
    {"parentheses", [] { return repeated("(", Deep) + "1" + repeated(")", Deep); }, true, "", "<STACK>"},
    {"unary operators", [] { return repeated("-", Deep) + "1"; }, true, "", "<STACK>"},
    {"negations", [] { return repeated("'", Deep) + "1"; }, true, "", "<STACK>"},
    {"function calls", [] { return repeated("$l(", Deep) + "1" + repeated(")", Deep); }, true, "", "<STACK>"},
    {"subscripts", [] { return repeated("x(", Deep) + "1" + repeated(")", Deep); }, true, "", "<STACK>"},
    {"indirection", [] { return repeated("@", Deep) + "x"; }, true, "", "<STACK>"},
    {"pattern alternatives", [] { return "1?" + repeated("1(", Deep) + "1N" + repeated(")", Deep); }, true, "",
     "<STACK>"},
    {"braced blocks", [] { return repeated("if 1 { ", Deep) + repeated("} ", Deep); }, false, "", "<STACK>"},
    {"value indirection naming itself", [] { return QByteArray("s y=@c"); }, false, "s c=\"@c\"", "<STACK>"},
    {"name indirection naming itself", [] { return QByteArray("s c=\"@c\",@c=1"); }, false, "", "<STACK>"},
    {"indirect subscripts naming themselves", [] { return QByteArray("s y=@c@(1)"); }, false, "s c=\"@c@(1)\"",
     "<STACK>"},
    {"XECUTE of itself", [] { return QByteArray("x xx"); }, false, "s xx=\"x xx\"", "<FRAMESTACK>"},
    {"extrinsic calling itself", [] { return QByteArray("w $$f^Deep()"); }, false, "", "<FRAMESTACK>"},
    {"DO calling itself", [] { return QByteArray("d g^Deep"); }, false, "", "<FRAMESTACK>"},
};

class Nesting : public ScriptTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(Nesting, AnswersTheServersErrorAndTheProcessGoesOn)
{
    const NestingCase &c = GetParam();
    storeRoutine("Deep", {"f() q $$f()+1", "g d g q"});
    run("s x=1");
    if (*c.setup)
        run(c.setup);
    const QByteArray error = errorOf(c.text(), c.expression);
    EXPECT_TRUE(error.startsWith(c.error)) << error.left(200).constData();
    // The job is as usable as before: its variables are there and new code runs.
    EXPECT_EQ(eval("x+1"), "2");
    run("s y=$l(\"abc\")");
    EXPECT_EQ(eval("y"), "3");
}

INSTANTIATE_TEST_SUITE_P(Limits, Nesting, ::testing::ValuesIn(NestingCases));

// A chain of operators is not nesting: however long, it is evaluated (and freed) without
// running out of stack, strictly from left to right.
TEST_F(ScriptTest, LongOperatorChainsAreNotNesting)
{
    EXPECT_EQ(eval("1" + repeated("+1", Deep)), QByteArray::number(Deep + 1));
    EXPECT_EQ(eval("2" + repeated("*1", Deep) + "+3*2"), "10");
    EXPECT_EQ(eval("\"\"" + repeated("_\"ab\"", 1000)), repeated("ab", 1000));
    EXPECT_EQ(eval("1" + repeated("?1N", Deep)), "1");
    run("s chain=\"0" + repeated("+1", 5000) + "\"");
    EXPECT_EQ(eval("@chain"), "5000");
}

// ---- macros that grow ----------------------------------------------------------------------------

struct MacroBombCase {
    const char *name;
    std::function<QList<QByteArray>()> lines;
    const char *error;
};

void PrintTo(const MacroBombCase &c, std::ostream *os) { *os << c.name; }

// Thirty macros each using the next one twice: a billion expansions that make no text at all.
QList<QByteArray> doublingChain()
{
    QList<QByteArray> lines{"#define A0"};
    for (int i = 1; i <= 30; ++i)
        lines.append("#define A" + QByteArray::number(i) + " $$$A" + QByteArray::number(i - 1) + "$$$A"
                     + QByteArray::number(i - 1));
    lines.append("go s r=1$$$A30");
    return lines;
}

const MacroBombCase MacroBombCases[] = {
    {"one-argument macro passing itself its argument doubled",
     [] { return QList<QByteArray>{"#def1arg G(%x) $$$G(%x_%x)", "go s r=$$$G(ab)"}; }, "<MAXSTRING>"},
    {"macro passing itself both arguments joined",
     [] { return QList<QByteArray>{"#define D(%a,%b) $$$D(%a_%b,%b_%a)", "go s r=$$$D(1,2)"}; }, "<MAXSTRING>"},
    {"each macro using the next twice", doublingChain, "<SYNTAX>"},
};

class MacroBomb : public ScriptTest, public ::testing::WithParamInterface<MacroBombCase> {};

// A few short lines of macros can ask for gigabytes or for ever: the routine fails to compile
// with an error, in bounded memory and time, and the job goes on.
TEST_P(MacroBomb, EndsInAnErrorAndTheProcessGoesOn)
{
    const MacroBombCase &c = GetParam();
    storeRoutine("Bomb", c.lines(), "rMAC");
    storeRoutine("Fine", {"#define Twice(%x) (%x*2)", "go(n) q $$$Twice(n)"}, "rMAC");
    const auto start = std::chrono::steady_clock::now();
    const QByteArray error = errorOf("d go^Bomb");
    EXPECT_TRUE(error.startsWith(c.error)) << error.left(200).constData();
    // Seconds under the sanitizers on a loaded machine; without the bounds it would run for hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(eval("$$go^Fine(21)"), "42");
}

INSTANTIATE_TEST_SUITE_P(Limits, MacroBomb, ::testing::ValuesIn(MacroBombCases));

// ---- the checkpoint ---------------------------------------------------------------------------

struct Stopped {};

// A client that has gone: the checkpoint throws after a few calls.
class StoppingIO : public CaptureIO {
public:
    void checkpoint() override
    {
        if (++calls > budget)
            throw Stopped();
    }
    int calls = 0;
    int budget = 5;
};

struct RunawayCase {
    const char *name;
    const char *setup;
    const char *code;
};

void PrintTo(const RunawayCase &c, std::ostream *os) { *os << c.name; }

const RunawayCase RunawayCases[] = {
    {"endless FOR with a body", "", "f  s x=1"},
    {"endless FOR without a command", "", "f  "},
    {"counting FOR without a command", "", "f i=1:1 "},
    {"WHILE with an empty block", "", "while 1 { }"},
    {"DO WHILE with an empty block", "", "do { } while 1"},
    {"endless loop inside TRY", "", "try { f  s x=1 } catch { s caught=1 }"},
    {"loop in a called routine", "", "d loop^Run"},
    {"HANG", "", "h 30"},
    {"LOCK held by another job", "", "l +^Held"},
    {"backtracking pattern", "s s=$j(\"\",40)_\"x\"", "s m=s?.(1\" \",1\" \",2\" \")"},
};

class Runaway : public ::testing::TestWithParam<RunawayCase> {};

TEST_P(Runaway, StopsAtTheNextCheckpoint)
{
    const RunawayCase &c = GetParam();
    GlobalStore store;
    NativeRegistry registry;
    store.set("ROUTINE", {"Run", "0", "0"}, StoredValue{"1", true});
    store.set("ROUTINE", {"Run", "0", "1"}, StoredValue{"loop f  s y=1", false});
    ASSERT_TRUE(store.lock(99, "^Held", {}, 0)); // another job holds it for good
    StoppingIO io;
    Process process(store, registry, 7, "USER", &io);
    if (*c.setup)
        process.execute(c.setup);
    io.calls = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(process.execute(c.code), Stopped);
    // Seconds under the sanitizers on a loaded machine; without the bounds it would run for hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // What the checkpoint throws is no M error: TRY does not catch it.
    EXPECT_FALSE(process.local("caught").has_value());
    // Once the checkpoint lets it, the same process runs again.
    io.budget = 1 << 30;
    process.execute("s z=41+1");
    EXPECT_EQ(process.local("z")->toBytes(), "42");
}

INSTANTIATE_TEST_SUITE_P(Limits, Runaway, ::testing::ValuesIn(RunawayCases));

// ---- the memory limit ---------------------------------------------------------------------------

TEST_F(ScriptTest, MemoryLimitAnswersStoreAndAKillGetsBelowIt)
{
    process->setMemoryLimit(1 << 20);
    const QByteArray error = errorOf("f i=1:1:1000 s x(i)=$j(\"\",10000)");
    EXPECT_TRUE(error.startsWith("<STORE>")) << error.constData();
    const qint64 held = process->memoryUsed();
    EXPECT_GT(held, 1 << 20);
    EXPECT_LT(held, (1 << 20) + 3 * 10000 + 4096) << "stopped at the command that went past the limit";
    // Not raised again for a little more: the next request can still look and clean up.
    EXPECT_EQ(errorOf("s n=$o(x(\"\"))"), "");
    run("k x");
    EXPECT_LT(process->memoryUsed(), 4096);
    run("s small=1");
    // A second growth past the limit is reported again, also through a MERGE.
    run("f i=1:1:60 s y(i)=$j(\"\",10000)");
    EXPECT_TRUE(errorOf("m z=y,w=y").startsWith("<STORE>"));
}

// The job's own globals count with its locals: past the job's limit they answer <STORE>, and
// they never fill the shared store.
TEST_F(ScriptTest, ProcessPrivateGlobalsCountOnTheJobsMemory)
{
    process->setMemoryLimit(1 << 20);
    store.setCapacity(1 << 16);
    const QByteArray error = errorOf("f i=1:1:1000 s ^||X(i)=$j(\"\",10000)");
    EXPECT_TRUE(error.startsWith("<STORE>")) << error.constData();
    EXPECT_GT(process->memoryUsed(), 1 << 20);
    EXPECT_EQ(store.bytes(), 0);
    EXPECT_TRUE(errorOf("m ^||Y=^||X").startsWith("<STORE>"));
    run("k ^||X,^||Y");
    EXPECT_LT(process->memoryUsed(), 4096);
}

// The globals live in memory: a store past its capacity refuses further writes as a full
// database does, and takes them again once some are killed.
TEST_F(ScriptTest, FullStoreAnswersFilefull)
{
    store.setCapacity(1 << 20);
    const QByteArray error = errorOf("f i=1:1 s ^G(i)=$j(\"\",10000)");
    EXPECT_TRUE(error.startsWith("<FILEFULL>")) << error.constData();
    EXPECT_LT(store.bytes(), (1 << 20) + 20000);
    EXPECT_EQ(eval("$d(^G(1))"), "1") << "reading goes on";
    EXPECT_TRUE(errorOf("m ^H=^G").startsWith("<FILEFULL>"));
    run("k ^G");
    run("s ^G(1)=1");
    EXPECT_EQ(eval("^G(1)"), "1");
}

// The estimate follows every way a job's locals and objects grow and shrink: after the code
// lets go of everything, nothing is left on the meter.
TEST_F(ScriptTest, MemoryEstimateReturnsToNothingWhenEverythingIsGone)
{
    struct Step {
        const char *code;
        qint64 atLeast; // bytes held afterwards
    };
    const Step steps[] = {
        {"s a=$j(\"\",100000)", 100000},
        {"s a(1,2)=$j(\"\",50000),a(1,3)=1", 150000},
        {"m b=a", 300000},
        {"k a(1)", 250000},
        {"s b=\"\"", 150000},
        {"s o=##class(%Exception.SystemException).%New(),o.Data=$j(\"\",70000)", 220000},
        {"x \"n t s t=$j(\"\"\"\",900000)\"", 220000},
        {"k b", 170000},
    };
    for (const Step &s : steps) {
        run(s.code);
        EXPECT_GE(process->memoryUsed(), s.atLeast) << s.code;
        EXPECT_LT(process->memoryUsed(), s.atLeast + 8000) << s.code;
    }
    run("k");
    EXPECT_EQ(process->memoryUsed(), 0);
}

// Objects that refer to each other in a long chain go when the last reference goes, without
// freeing one inside the other as deep as the chain is long.
TEST_F(ScriptTest, LongChainsOfObjectsAreFreed)
{
    run("s p=\"\" f i=1:1:40000 s o=##class(%Exception.SystemException).%New(),o.Data=p,p=o");
    EXPECT_EQ(eval("p.Data.Data.Data'=\"\""), "1");
    run("k p,o");
    EXPECT_LT(process->memoryUsed(), 4096);
    EXPECT_EQ(eval("$d(p)"), "0");
}

} // namespace

} // namespace ts::testing::limits_p
