// What a job learns of the whole server: ^$JOB, $VIEW(-1,job), $ZU(67) and $ZU(90); and a native
// routine completed by stored lines of the same name.

#include "scriptfixture.h"
#include "testserver/script/systemtables.h"

namespace ts::testing {

class SystemTablesTest : public ScriptTest {
protected:
    SystemTablesTest()
    {
        tables.enterJob({7, "terminal", "", "USER"});
        tables.enterJob({1001, "dispatcher", "%ZQRVXD", "%SYS"});
        tables.enterJob({12, "listener", "%ZQRVXD", "%SYS"});
        process->setSystemTables(&tables);
    }
    SystemTables tables;
};

TEST_F(SystemTablesTest, JobScanFindsEveryJobAndTheRoutineItRuns)
{
    // The scan an installation runs to see whether the dispatcher runs.
    run("s (P0,ix)=\"\" f  s ix=$o(^$j(ix)) q:ix=\"\"  s:$zu(67,0,ix)=2 P0=P0_ix_\":\"_$p($v(-1,ix),\"^\",6)_\";\"");
    EXPECT_EQ(eval("P0"), "7:;12:%ZQRVXD;1001:%ZQRVXD;");
    EXPECT_EQ(eval("$d(^$JOB(1001))"), "1");
    EXPECT_EQ(eval("$d(^$J(5))"), "0");
    EXPECT_EQ(eval("$zu(67,0,5)"), "0");
    EXPECT_EQ(eval("$p($v(-1,1001),\"^\",2)"), "%SYS");
    EXPECT_EQ(eval("$v(-1,5)"), "");
    EXPECT_EQ(eval("$o(^$JOB(\"\"),-1)"), "1001");
    tables.leaveJob(12);
    EXPECT_EQ(eval("$o(^$J(7))"), "1001");
}

TEST_F(SystemTablesTest, JobTableCannotBeWritten)
{
    EXPECT_TRUE(errorOf("s ^$JOB(7)=1").startsWith("<PROTECT>"));
    EXPECT_TRUE(errorOf("k ^$JOB(7)").startsWith("<PROTECT>"));
    EXPECT_TRUE(errorOf("s x=^$ROUTINE(1)").startsWith("<SYNTAX>"));
    EXPECT_EQ(eval("$d(^$JOB(7))"), "1");
}

TEST_F(SystemTablesTest, NamespacesAreCountedFromOne)
{
    tables.addNamespace("korveltest");
    tables.addNamespace("USER");
    EXPECT_EQ(eval("$zu(90,0)"), "4");
    EXPECT_EQ(eval("$zu(90,2,0,1)_\",\"_$zu(90,2,0,3)_\",\"_$zu(90,2,0,4)"), "%SYS,USER,KORVELTEST");
    EXPECT_EQ(eval("$zu(90,2,0,5)"), "");
    EXPECT_TRUE(errorOf("$zu(90,7)", true).startsWith("<FUNCTION>"));
    EXPECT_TRUE(errorOf("$zu(99)", true).startsWith("<FUNCTION>"));
}

TEST_F(ScriptTest, WithoutServerTablesTheFunctionsAreRefused)
{
    EXPECT_TRUE(errorOf("$zu(90,0)", true).startsWith("<FUNCTION>"));
    EXPECT_TRUE(errorOf("$o(^$J(\"\"))", true).startsWith("<FUNCTION>"));
    EXPECT_TRUE(errorOf("$v(-1,1)", true).startsWith("<FUNCTION>"));
}

TEST_F(ScriptTest, StoredLinesCompleteANativeRoutine)
{
    NativeRoutine native("RDISP");
    native.label("Native", [](RoutineCall &) { return Value("native"); });
    registry.addRoutine(std::move(native));
    EXPECT_EQ(errorOf("d Stored^RDISP"), "<NOLINE>zz+1^%ZQRVXD *Stored^RDISP") << "no stored lines yet";
    storeRoutine("RDISP", {"RDISP q", "Stored s ^Ran=$$Native()_\"+stored\" q", "Native q \"shadowed\""});
    run("d Stored^RDISP");
    EXPECT_EQ(eval("^Ran"), "native+stored") << "the native label wins over a stored one";
    EXPECT_EQ(eval("$$Native^RDISP()"), "native");
    EXPECT_TRUE(errorOf("d Missing^RDISP").startsWith("<NOLINE>"));
}

} // namespace ts::testing
