// The stack as a debugger reads it: $ZU(41) and $ST, and $ZU(42) walking the variables each
// level sees (NEWs of higher levels undone, procedure scopes private).

#include "scriptfixture.h"

using namespace ts;
using namespace ts::testing;

namespace {

class StackLocals : public ScriptTest {
protected:
    void SetUp() override
    {
        storeRoutine("KRVW", {
            "KRVW ; the levels a debugger lists",
            "outer s a=1,b=2 n b s b=3 d inner q",
            "inner n a s c=4 d proc(5) q",
            "proc(x) [c] public {",
            " s y=6,^Seen(\"top\")=$zu(41)_\"/\"_$st",
            " f l=0:1:$zu(41) s ^Seen(l)=$$names^KRVW(l)",
            " q",
            "}",
            "names(lv) n nm,out s nm=\"\",out=\"\" f  s nm=$zu(42,lv,nm) q:nm=\"\"  s out=out_$s(out=\"\":\"\",1:\",\")_nm",
            " q out",
        });
    }
};

TEST_F(StackLocals, EachLevelListsWhatItsCodeSaw)
{
    run("d outer^KRVW");
    // The request is level 0; outer, inner and proc are 1 to 3.
    EXPECT_EQ(eval("^Seen(\"top\")"), "3/3");
    const struct {
        const char *level;
        const char *names;
    } expected[] = {
        {"0", "a,b,c"},   // b as before outer's NEW, a as before inner's
        {"1", "a,b,c"},   // outer's own b
        {"2", "b,c"},     // a NEWed and not set: undefined there
        {"3", "c,l,x,y"}, // the procedure's private names and its public list
    };
    for (const auto &e : expected)
        EXPECT_EQ(eval(QByteArray("^Seen(") + e.level + ')'), e.names) << "level " << e.level;
    // Back at the top the NEWs are undone: the request's level sees the public names only.
    EXPECT_EQ(eval("$$names^KRVW(0)"), "a,b,c");
}

TEST_F(StackLocals, WalkStartsAfterTheGivenNameAndEndsEmpty)
{
    run("s %a=1,%zzz=2,z=3,Z=4,arr(1)=5");
    const struct {
        const char *after;
        const char *next;
    } cases[] = {{"", "%a"}, {"%a", "%zzz"}, {"%zz", "%zzz"}, {"%zzz", "Z"}, {"Z", "arr"}, {"arr", "z"}, {"z", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(eval(QByteArray("$zu(42,0,\"") + c.after + "\")"), c.next) << "after " << c.after;
}

TEST_F(StackLocals, JobFrameIsLevelZeroUnderEveryRequest)
{
    EXPECT_EQ(eval("$st"), "0");
    process->enterJobFrame("%ZQRVXD");
    process->enterJobFrame("%ZQRVXD");
    run("s v=1");
    EXPECT_EQ(eval("$st_\"/\"_$zu(41)"), "1/1");
    EXPECT_EQ(eval("$zu(42,0,\"\")_\",\"_$zu(42,1,\"\")"), "v,v");
    EXPECT_EQ(eval("$zu(42,$zu(41)-1,\"v\")"), "");
    run("d outer^KRVW");
    EXPECT_EQ(eval("^Seen(\"top\")"), "4/4");
    EXPECT_EQ(eval("^Seen(4)"), "c,l,x,y");
}

TEST_F(StackLocals, BadCallsAreRefused)
{
    EXPECT_EQ(errorOf("s x=$zu(42,1,\"\")"), "<FUNCTION>zz+1^%ZQRVXD *$ZU(42)");
    EXPECT_EQ(errorOf("s x=$zu(42,-1,\"\")"), "<FUNCTION>zz+1^%ZQRVXD *$ZU(42)");
    EXPECT_TRUE(errorOf("s x=$zu(42,0)").startsWith("<SYNTAX>"));
    EXPECT_TRUE(errorOf("s x=$zu(41,0)").startsWith("<SYNTAX>"));
    EXPECT_TRUE(errorOf("s x=$zu(43)").startsWith("<FUNCTION>"));
}

} // namespace
