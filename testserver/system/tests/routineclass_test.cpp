// %Routine: the compile in both server generations (terminal report, or output and error arrays),
// object code, refused names and the editing lock between jobs; and the CSP file names.

#include "testserver/script/merror.h"
#include "testserver/script/status.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/rawclient.h"
#include "testserver/system/tests/clientfixture.h"
#include "testserver/system/routineclass.h"
#include "testserver/system/testserver.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

class RoutineClassTest : public testing::Test {
protected:
    void start(VersionProfile profile)
    {
        TestServerOptions o;
        o.profile = profile;
        server = std::make_unique<TestServer>(o);
        port = server->start();
        QString error;
        ASSERT_TRUE(client.connect(port, "USER", &error)) << error.toStdString();
    }
    void TearDown() override
    {
        client.quit();
        if (server)
            server->stop();
    }
    void storeRoutine(const QByteArray &global, const QByteArray &name, const QList<QByteArray> &lines)
    {
        server->store().kill(global, {name});
        server->store().set(global, {name, "0", "0"}, StoredValue{QByteArray::number(lines.size()), true});
        for (int i = 0; i < lines.size(); ++i)
            server->store().set(global, {name, "0", QByteArray::number(i + 1)}, StoredValue{lines.at(i), false});
    }
    bool hasObjectCode(const QByteArray &name) { return server->store().data("rOBJ", {name}) == 1; }

    std::unique_ptr<TestServer> server;
    std::uint16_t port = 0;
    RawClient client;
};

const QList<QByteArray> kBroken = {
    "R ; broken on lines 3 and 5",
    "A s x=1",
    " s y=(2",
    " q",
    "B(a q a",
};

} // namespace

TEST_F(RoutineClassTest, CompileReportsEachSyntaxErrorWithItsLine)
{
    start(VersionProfile::V50);
    storeRoutine("rMAC", "R", kBroken);
    const RoutineCompileResult r = compileRoutine(server->store(), "R.mac");
    ASSERT_EQ(r.errors.size(), 2) << r.errors.join('|').constData();
    EXPECT_TRUE(r.errors.at(0).startsWith("R.MAC(3) : <SYNTAX>")) << r.errors.at(0).constData();
    EXPECT_TRUE(r.errors.at(0).endsWith(": s y=(2")) << r.errors.at(0).constData();
    EXPECT_TRUE(r.errors.at(1).startsWith("R.MAC(5) : <SYNTAX>")) << r.errors.at(1).constData();
    EXPECT_TRUE(statusErrorText(r.status).contains("R.MAC(5)"));
    EXPECT_FALSE(hasObjectCode("R"));

    struct Case {
        QByteArray name;
        QByteArray global;
        QList<QByteArray> source;
        bool ok;
        bool objectCode;
    };
    const Case cases[] = {
        {"GOOD.INT", "ROUTINE", {"GOOD ; fine", " s x=$$Sub(2) q", "Sub(a) q a*2"}, true, true},
        {"GOOD2.MAC", "rMAC", {"#define Two 2", "GOOD2 q $$$Two"}, true, true},
        {"UNDEF.MAC", "rMAC", {"UNDEF q $$$NoSuchMacro"}, false, false},
        {"UNKNOWN.INT", "ROUTINE", {"UNKNOWN q $zzz(1)"}, false, false},
        {"INCL.INC", "rINC", {"#define X 1"}, true, false},
        {"BASIC.BAS", "ROUTINE", {"Print 1"}, false, false},
        {"MISSING.MAC", "", {}, false, false},
        {"NOEXT", "", {}, false, false},
        {"1BAD.MAC", "", {}, false, false},
    };
    for (const Case &c : cases) {
        const QByteArray base = c.name.left(c.name.indexOf('.'));
        if (!c.global.isEmpty())
            storeRoutine(c.global, base, c.source);
        const RoutineCompileResult result = compileRoutine(server->store(), c.name);
        EXPECT_EQ(result.status == "1", c.ok) << c.name.constData() << ' ' << result.errors.join('|').constData();
        EXPECT_EQ(result.errors.isEmpty(), c.ok) << c.name.constData();
        EXPECT_EQ(hasObjectCode(base), c.objectCode) << c.name.constData();
    }
}

TEST_F(RoutineClassTest, CompileStreamsItsReportOnTheTerminalFromVersion4)
{
    start(VersionProfile::V42);
    storeRoutine("rMAC", "R", kBroken);
    RawClient::Reply r = client.request("t", {"s RtnObj=##class(%Routine).%New(\"R.MAC\"),TmpRes=RtnObj.Compile()"});
    ASSERT_TRUE(r.ok) << r.error.constData();
    EXPECT_TRUE(r.terminal.contains("Compiling routine R.MAC\r\n")) << r.terminal.constData();
    EXPECT_TRUE(r.terminal.contains("ERROR: R.MAC(3) : <SYNTAX>")) << r.terminal.constData();
    EXPECT_TRUE(r.terminal.contains("ERROR: R.MAC(5) : <SYNTAX>"));
    EXPECT_EQ(client.eval("+TmpRes"), "0");
    EXPECT_TRUE(client.eval("$system.Status.GetErrorText(TmpRes)").contains("R.MAC(3)"));
    EXPECT_EQ(client.eval("RtnObj.Name"), "R.MAC");

    storeRoutine("rMAC", "R", {"R q 1"});
    r = client.request("t", {"s TmpRes=RtnObj.Compile()"});
    ASSERT_TRUE(r.ok) << r.error.constData();
    EXPECT_FALSE(r.terminal.contains("ERROR"));
    EXPECT_EQ(client.eval("TmpRes_$d(^rOBJ(\"R\"))"), "11");
    // The old form's arrays stay untouched on this generation.
    client.execute("k o,e s TmpRes=RtnObj.Compile(.o,.e)");
    EXPECT_EQ(client.eval("$d(o)_$d(e)"), "00");
}

TEST_F(RoutineClassTest, CompileFillsTheArraysOnVersion3)
{
    start(VersionProfile::V3);
    storeRoutine("ROUTINE", "R", kBroken);
    RawClient::Reply r = client.request("t", {"s RtnObj=##class(%Routine).%New(\"R.INT\"),TmpRes=RtnObj.Compile(.out,.err)"});
    ASSERT_TRUE(r.ok) << r.error.constData();
    EXPECT_FALSE(r.terminal.contains("Compiling")) << "reported through the arrays only";
    EXPECT_EQ(client.eval("err(0)"), "2");
    EXPECT_TRUE(client.eval("err(1)").startsWith("R.INT(3) : <SYNTAX>"));
    EXPECT_TRUE(client.eval("err(2)").startsWith("R.INT(5) : <SYNTAX>"));
    EXPECT_EQ(client.eval("out(1)"), "Compiling routine R.INT");
    EXPECT_EQ(client.eval("$d(out(out(0)+1))"), "0");
    EXPECT_EQ(client.eval("+TmpRes"), "0");
}

TEST_F(RoutineClassTest, NewRefusesNamesThatAreNoRoutines)
{
    start(VersionProfile::V50);
    const QByteArray refused[] = {"ABC", "ABC.TXT", ".MAC", "A B.MAC", "ABC..MAC"};
    for (const QByteArray &name : refused)
        EXPECT_EQ(client.eval("##class(%Routine).%New(\"" + name + "\")"), "") << name.constData();
    EXPECT_EQ(client.eval("##class(%Routine).%New(\"%Lib.sub.int\").Name"), "%Lib.sub.INT");
}

TEST_F(RoutineClassTest, EditingLocksBetweenJobs)
{
    start(VersionProfile::V50);
    RawClient other;
    QString error;
    ASSERT_TRUE(other.connect(port, "USER", &error)) << error.toStdString();

    for (const QByteArray &cls : {QByteArray("%Routine"), QByteArray("%CSP.Routine")}) {
        const QByteArray lock = "##class(" + cls + ").LockRoutine(\"X.MAC\",1)";
        const QByteArray unlock = "d ##class(" + cls + ").LockRoutine(\"X.MAC\",0)";
        EXPECT_EQ(client.eval(lock), "1") << cls.constData();
        EXPECT_EQ(client.eval(lock), "1") << "asking again while holding it";
        EXPECT_EQ(other.eval(lock), "0");
        EXPECT_EQ(other.eval("##class(" + cls + ").LockRoutine(\"Y.MAC\",1)"), "1") << "other objects are free";
        client.execute(unlock);      // one release frees it, however often it was asked for
        EXPECT_EQ(other.eval(lock), "1");
        EXPECT_EQ(client.eval(lock), "0");
        other.execute(unlock);
        other.execute("d ##class(" + cls + ").LockRoutine(\"Y.MAC\",0)");
    }
    // The two kinds do not block each other.
    EXPECT_EQ(client.eval("##class(%Routine).LockRoutine(\"Z\",1)"), "1");
    EXPECT_EQ(other.eval("##class(%CSP.Routine).LockRoutine(\"Z\",1)"), "1");
    other.quit();
}

// A routine's editing lock is the lock of its node in the namespace's ^ROUTINE: a routine of the
// same name in another namespace is free, a "%" routine is one for every namespace, and the
// editing lock and LOCK of the node exclude each other.
TEST_F(RoutineClassTest, EditingLocksAreThoseOfTheNamespacesRoutines)
{
    start(VersionProfile::V50);
    RawClient user;
    RawClient samples;
    RawClient samples2;
    ASSERT_TRUE(connectTo(user, port, "USER"));
    ASSERT_TRUE(connectTo(samples, port, "SAMPLES"));
    ASSERT_TRUE(connectTo(samples2, port, "SAMPLES"));
    RawClient *const users[] = {&client, &user};
    RawClient *const sampleJobs[] = {&samples, &samples2};

    // An editor's lock is "E:name", a LOCK "L:reference".
    const auto take = [](RawClient &job, const QByteArray &what) {
        if (what.startsWith("E:"))
            return job.eval("##class(%Routine).LockRoutine(\"" + what.mid(2) + "\",1)") == "1";
        job.execute("l +" + what.mid(2) + ":0 s gotIt=$t");
        return job.eval("gotIt") == "1";
    };
    const auto release = [](RawClient &job, const QByteArray &what) {
        if (what.startsWith("E:"))
            job.execute("d ##class(%Routine).LockRoutine(\"" + what.mid(2) + "\",0)");
        else
            job.execute("l -" + what.mid(2));
    };
    const struct {
        const char *holderNs;
        QByteArray holds;
        const char *askerNs;
        QByteArray asks;
        bool blocked;
    } cases[] = {
        {"USER", "E:X.MAC", "SAMPLES", "E:X.MAC", false},
        {"SAMPLES", "E:X.MAC", "USER", "E:X.MAC", false},
        {"USER", "E:X.MAC", "USER", "E:X.MAC", true},
        {"SAMPLES", "E:X.MAC", "SAMPLES", "E:X.MAC", true},
        {"USER", "E:%X.MAC", "SAMPLES", "E:%X.MAC", true},
        {"SAMPLES", "E:%X.MAC", "USER", "E:%X.MAC", true},
        {"USER", "E:X.MAC", "USER", "L:^ROUTINE(\"X.MAC\")", true},
        {"SAMPLES", "E:X.MAC", "SAMPLES", "L:^ROUTINE(\"X.MAC\")", true},
        {"SAMPLES", "L:^ROUTINE(\"X.MAC\")", "SAMPLES", "E:X.MAC", true},
        {"SAMPLES", "L:^ROUTINE(\"%X.MAC\")", "USER", "E:%X.MAC", true},
        {"USER", "E:X.MAC", "SAMPLES", "L:^ROUTINE(\"X.MAC\")", false},
        {"SAMPLES", "E:X.MAC", "USER", "L:^|\"SAMPLES\"|ROUTINE(\"X.MAC\")", true},
        {"USER", "E:X.MAC", "USER", "E:Y.MAC", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.holderNs) + ' ' + c.holds.constData() + " / " + c.askerNs + ' ' + c.asks.constData());
        const bool holderInUser = QByteArray(c.holderNs) == "USER";
        const bool askerInUser = QByteArray(c.askerNs) == "USER";
        RawClient &holder = *(holderInUser ? users : sampleJobs)[0];
        RawClient &asker = *(askerInUser ? users : sampleJobs)[holderInUser == askerInUser ? 1 : 0];
        ASSERT_TRUE(take(holder, c.holds));
        EXPECT_EQ(take(asker, c.asks), !c.blocked);
        release(holder, c.holds);
        release(asker, c.asks);
        EXPECT_TRUE(take(asker, c.asks)) << "free once the holder let go";
        release(asker, c.asks);
    }
    user.quit();
    samples.quit();
    samples2.quit();
}

TEST(CspFileNames, UrlsMapIntoTheirApplicationsFolder)
{
    struct Case {
        QByteArray url;
        QByteArray file;
    };
    const Case cases[] = {
        {"/csp/user/page.csp", kCspFolder + "/user/page.csp"},
        {"csp/user/a/b.csr", kCspFolder + "/user/a/b.csr"},
        {"/CSP/Samples/x.csp?a=1#top", kCspFolder + "/Samples/x.csp"},
        {"/csp/user/", kCspFolder + "/user"},
        {"/csp/user/my%20page.csp", kCspFolder + "/user/my page.csp"},
        {"/other/page.csp", ""},
        {"/csp", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cspFileNameByUrl(c.url), c.file) << c.url.constData();

    const QByteArray refused[] = {
        "/csp/user/../x.csp", "/csp/../../etc/passwd", "/csp/user/%2e%2e/x.csp", "/csp/user/./x.csp",
        "/csp/user//etc/passwd", "/csp/user/..\\x.csp", "/csp/user/c:/x.csp", QByteArray("/csp/user/a\0.csp", 16),
    };
    for (const QByteArray &url : refused) {
        try {
            cspFileNameByUrl(url);
            ADD_FAILURE() << "accepted: " << url.constData();
        } catch (const MError &e) {
            EXPECT_EQ(e.name, "<ILLEGAL VALUE>") << url.constData();
        }
    }
}
