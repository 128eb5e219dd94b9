// Routines stored in the routine globals, run by label, and native routines.

#include "testserver/script/parser.h"
#include "testserver/script/tests/scriptfixture.h"

namespace ts::testing {

namespace {

class Routines : public ScriptTest {
protected:
    void SetUp() override
    {
        storeRoutine("KRVT", {
            "KRVT ; test routine",
            " s ^KRVT(\"top\")=$g(^KRVT(\"top\"))+1",
            " q",
            "add(a,b) q a+b",
            "twice(x) q $$add(x,x)",
            "swap(a,b) n t s t=a,a=b,b=t q",
            "fill(arr,n) n i f i=1:1:n s arr(i)=i*i",
            "count(arr) n k,c s c=0,k=\"\" f  s k=$o(arr(k)) q:k=\"\"  s c=c+1",
            " q c",
            "fact(n) q:n<2 1 q n*$$fact(n-1)",
            "dots(n) n r s r=\"\"",
            " i n>0 d",
            " . s r=\"pos\"",
            " . i n>10 d",
            " . . s r=r_\"big\"",
            " . s r=r_\"!\"",
            " e  d",
            " . s r=\"neg\"",
            " q r",
            "loop(n) n i,s s s=0",
            " f i=1:1 q:i>n  d",
            " . q:i#2",
            " . s s=s+i",
            " q s",
            "fail(x) s y=1",
            " s y=undefinedvar",
            " q y",
            "noargs q \"plain\"",
            "jump(x) g:x=1 one",
            " q \"other\"",
            "one q \"one\"",
            "proc(a) [pub] public {",
            " s priv=a*2,pub=a*3",
            " q priv",
            "}",
            "braces(n) n r,i s r=0",
            " if n>1 {",
            "   s r=\"big\"",
            " }",
            " elseif n=1 {",
            "   s r=\"one\"",
            " } else { s r=\"small\" }",
            " for i=1:1:3 {",
            "   continue:i=2",
            "   s r=r_i",
            " }",
            " try {",
            "   s r=r_(1/0)",
            " }",
            " catch err {",
            "   s r=r_\"|\"_err.Name_\"@\"_err.Location",
            " }",
            " q r",
            "PostRead(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
            " s OpenMode=1,Message=\"read only for \"_UserName",
            " q 0",
        });
    }
};

TEST_F(Routines, LabelsWithArgumentsAndExtrinsics)
{
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"$$add^KRVT(2,3)", "5"},
        {"$$twice^KRVT(21)", "42"},
        {"$$fact^KRVT(10)", "3628800"},
        {"$$dots^KRVT(5)", "pos!"},
        {"$$dots^KRVT(50)", "posbig!"},
        {"$$dots^KRVT(-1)", "neg"},
        {"$$loop^KRVT(10)", "30"},
        {"$$noargs^KRVT", "plain"},
        {"$$jump^KRVT(1)_$$jump^KRVT(2)", "oneother"},
        {"$$braces^KRVT(5)", "big13|<DIVIDE>@braces+12^KRVT"},
        {"$$braces^KRVT(1)", "one13|<DIVIDE>@braces+12^KRVT"},
        {"$$braces^KRVT(0)", "small13|<DIVIDE>@braces+12^KRVT"},
        {"$t(add^KRVT)", "add(a,b) q a+b"},
        {"$t(+2^KRVT)", " s ^KRVT(\"top\")=$g(^KRVT(\"top\"))+1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.expression;
}

TEST_F(Routines, ByReferenceArgumentsReachTheCaller)
{
    run("s p=1,q=2 d swap^KRVT(.p,.q)");
    EXPECT_EQ(eval("p_q"), "21");
    run("k sq d fill^KRVT(.sq,4)");
    EXPECT_EQ(eval("sq(1)_\",\"_sq(4)_\",\"_$$count^KRVT(.sq)"), "1,16,4");
    // Formals are new'd in the callee: the caller's own t and i are untouched.
    run("s t=\"mine\",i=\"also\" d swap^KRVT(.p,.q) d fill^KRVT(.sq,2)");
    EXPECT_EQ(eval("t_i"), "minealso");
    // A variable that did not exist is created by the by-reference call.
    run("k new1 d fill^KRVT(.new1,1)");
    EXPECT_EQ(eval("new1(1)"), "1");
}

TEST_F(Routines, DoRunsFirstLineAndTestIsRestoredAfterExtrinsics)
{
    run("k ^KRVT d ^KRVT d ^KRVT");
    EXPECT_EQ(eval("^KRVT(\"top\")"), "2");
    run("i 1 s v=$$dots^KRVT(-1)");   // dots runs an IF that fails inside
    EXPECT_EQ(eval("$t"), "1");
}

TEST_F(Routines, ErrorsCarryTheRoutineLocation)
{
    EXPECT_EQ(errorOf("s v=$$fail^KRVT(1)"), "<UNDEFINED>fail+1^KRVT *undefinedvar");
    EXPECT_EQ(errorOf("d nolabel^KRVT"), "<NOLINE>zz+1^%ZQRVXD *nolabel^KRVT");
    EXPECT_EQ(errorOf("d ^NOROUT"), "<NOROUTINE>zz+1^%ZQRVXD *NOROUT");
    EXPECT_EQ(errorOf("d noargs^KRVT(1)"), "<PARAMETER>zz+1^%ZQRVXD *noargs^KRVT");
    EXPECT_EQ(errorOf("d add^KRVT(1,2,3)"), "<PARAMETER>zz+1^%ZQRVXD *add^KRVT");
    EXPECT_EQ(errorOf("s x=$$swap^KRVT(1,2)"), "<COMMAND>swap^KRVT");
}

TEST_F(Routines, ProcedureVariablesArePrivateExceptThePublicList)
{
    run("k priv,pub s r=$$proc^KRVT(5)");
    EXPECT_EQ(eval("r_\",\"_pub_\",\"_$d(priv)"), "10,15,0");
}

TEST_F(Routines, HookRoutineEntryPointWithSpacedFormalList)
{
    run("s om=0,msg=\"\",r=$$PostRead^KRVT(\"bob\",\"X.cls\",\"CLS\",.om,.msg)");
    EXPECT_EQ(eval("r_\"|\"_om_\"|\"_msg"), "0|1|read only for bob");
    // The call as the development environment writes it: a blank after each comma.
    run("s om=0,msg=\"\",r=$$PostRead^KRVT(\"ann\", \"X.cls\", \"CLS\", .om, .msg)");
    EXPECT_EQ(eval("r_\"|\"_om_\"|\"_msg"), "0|1|read only for ann");
    EXPECT_EQ(eval("$p(\"a,b\", \",\", 2)"), "b");
}

TEST_F(Routines, ChangedSourceIsParsedAgain)
{
    EXPECT_EQ(eval("$$add^KRVT(1,1)"), "2");
    store.set("ROUTINE", {"KRVT", "0", "4"}, StoredValue{"add(a,b) q a_b", false});
    EXPECT_EQ(eval("$$add^KRVT(1,1)"), "11");
    store.kill("ROUTINE", {"KRVT"});
    EXPECT_EQ(errorOf("s x=$$add^KRVT(1,1)"), "<NOROUTINE>zz+1^%ZQRVXD *KRVT");
}

TEST_F(Routines, MacroRoutinesExpandIncludes)
{
    storeRoutine("KRVINC", {"#define Twice(%x) (%x*2)", "#define Greeting \"hello\""}, "rINC");
    storeRoutine("KRVMAC", {
        "#include KRVINC",
        "go(n) q $$$Greeting_$$$Twice(n)",
        "#if 0",
        "this is not code",
        "#endif",
        "ok() q $$$ISOK($$$OK)",
    }, "rMAC");
    EXPECT_EQ(eval("$$go^KRVMAC(4)"), "hello8");
    EXPECT_EQ(eval("$$ok^KRVMAC()"), "1");
}

TEST_F(Routines, NativeRoutinesAndDirectRoutineLabels)
{
    NativeRoutine r("%ZTEST");
    r.label("Echo", [](RoutineCall &call) { return Value(call.args.value(0).toBytes() + "!"); });
    r.label("Bump", [](RoutineCall &call) {
        call.args.setRef(0, add(call.args.value(0), Value(1)));
        return Value::absent();
    });
    registry.addRoutine(std::move(r));
    process->setDirectRoutine("%ZTEST");
    EXPECT_EQ(eval("$$Echo^%ZTEST(\"a\")_$$Echo(\"b\")"), "a!b!");
    run("s n=1 d Bump(.n),Bump^%ZTEST(.n)");
    EXPECT_EQ(eval("n"), "3");
    EXPECT_EQ(errorOf("d Missing(1)"), "<NOLINE>zz+1^%ZQRVXD *Missing^%ZTEST");
}

TEST_F(Routines, CodeHeldInALocalRunsAsAFunction)
{
    // What the dispatcher does with a query text: label line, then the code lines.
    run("s MCode(\"CLQ\")=\"CLQ()\"_$c(10)_\" n F0\"_$c(10)_\" s F0=\"\"a\"\"\"\"b\"\"\"_$c(10)_\" q F0_$g(F1)\"");
    const QByteArray code = eval("MCode(\"CLQ\")");
    auto parsed = std::make_shared<ParsedRoutine>(
        Parser::parseRoutine("CLQ", code.split('\n'), nullptr));
    CallArgs none;
    EXPECT_EQ(process->callParsed(parsed, "CLQ", none, true).toBytes(), "a\"b");
    EXPECT_EQ(eval("$d(F0)"), "0");
}

} // namespace

} // namespace ts::testing
