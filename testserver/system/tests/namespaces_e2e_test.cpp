// Namespaces over the wire: two clients connected to two namespaces of one server, the sample
// where the programs look for it, and the data file keeping every namespace across restarts.

#include "testserver/system/rawclient.h"
#include "testserver/system/tests/clientfixture.h"
#include "testserver/system/testserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ts;

namespace namespaces_e2e {

class TwoNamespaces : public SampleClientTest {
protected:
    void SetUp() override
    {
        SampleClientTest::SetUp();
        ASSERT_TRUE(connectTo(samples, server->port(), "SAMPLES"));
    }
    void TearDown() override
    {
        samples.quit();
        SampleClientTest::TearDown();
    }
    RawClient samples;
};

} // namespace namespaces_e2e

using namespace namespaces_e2e;

// Each connection sees its namespace's globals and classes; the system's "%" globals and the
// library's "%" classes and routines are the same in both.
TEST_F(TwoNamespaces, ClientsInTwoNamespacesSeeTheirOwnGlobals)
{
    client.execute("s ^Mine=\"user\",^%Both=\"from user\"");
    samples.execute("s ^Mine=\"samples\"");
    const struct {
        const char *expression;
        const char *inUser;
        const char *inSamples;
    } cases[] = {
        {"$namespace", "USER", "SAMPLES"},
        {"^Mine", "user", "samples"},
        {"^%Both", "from user", "from user"},
        {"$d(^KRVSample(\"Customer\"))", "11", "0"},              // the sample is USER's
        {"$d(^KRVSample(\"Customer\"))+$d(^|\"USER\"|KRVSample)", "21", "10"},
        {"$d(^oddDEF(\"Sample.Person\"))", "11", "0"},             // classes are the namespace's
        {"$d(^oddDEF(\"%Library.RegisteredObject\"))>0", "1", "1"}, // the library's are everyone's
        {"$d(^%SYS(\"WebServer\",\"Port\"))", "1", "1"},
        {"$d(^|\"SAMPLES\"|Mine)_$d(^[\"USER\"]Mine)", "11", "11"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(client.eval(c.expression), QByteArray(c.inUser)) << c.expression;
        EXPECT_EQ(samples.eval(c.expression), QByteArray(c.inSamples)) << c.expression;
    }
    // Objects of a class the namespace does not have cannot be made there.
    EXPECT_EQ(client.eval("$isobject(##class(Sample.Person).%New())"), "1");
    const RawClient::Reply missing = samples.request("r", {"$isobject(##class(Sample.Person).%New())"});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains("<CLASS DOES NOT EXIST>")) << missing.error.constData();

    // The global directory of each namespace.
    client.execute("k dir d GetDir^%GD(\"SAMPLES\",\"dir\")");
    EXPECT_EQ(client.eval("$d(dir(\"Mine\"))_$d(dir(\"%Both\"))_$d(dir(\"KRVSample\"))"), "110");
    samples.execute("k ^%utility($j) d Fetch^%GD(\"*\",0,0)");
    EXPECT_EQ(samples.eval("$d(^%utility($j,\"^Mine\"))_$d(^%utility($j,\"^KRVSample\"))"), "10");
}

TEST_F(TwoNamespaces, LocksAreThoseOfTheNamespacesGlobals)
{
    client.execute("l +^Held:0,+^%Held:0");
    samples.execute("l +^Held:0 s a=$t l +^%Held:0 s b=$t l +^|\"USER\"|Held:0 s c=$t");
    EXPECT_EQ(samples.eval("a_b_c"), "100");
    client.execute("l");
    samples.execute("l +^|\"USER\"|Held:1 s c=$t l");
    EXPECT_EQ(samples.eval("c"), "1");
}

// A job that switches namespace mid-way reads and writes the new one's globals and runs its
// routines; the other client's namespace is untouched.
TEST_F(TwoNamespaces, SwitchingNamespaceMidJob)
{
    samples.execute("s ^Switch=\"samples\"");
    client.execute("s ^Switch=\"user\" zn \"SAMPLES\" s seen=^Switch,^Switch(1)=1 zn \"USER\"");
    EXPECT_EQ(client.eval("seen_\"/\"_$d(^Switch(1))"), "samples/0");
    EXPECT_EQ(samples.eval("^Switch(1)"), "1");
    // The sample's routine is USER's only.
    EXPECT_FALSE(samples.eval("$d(^ROUTINE(\"KRVSAMPLE\"))").toInt());
    EXPECT_TRUE(client.eval("$d(^ROUTINE(\"KRVSAMPLE\"))").toInt());
    const RawClient::Reply bad = client.request("x", {"zn \"NOSUCH\""});
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.error.contains("<NAMESPACE>")) << bad.error.constData();
    EXPECT_EQ(client.eval("$namespace"), "USER");
}

// The class queries answer from the asking job's namespace: the class list holds its own classes
// and the system's "%" ones, the class's own queries and parameters are found only where the class
// is, and the queries a namespace declares in its ^KRVQueryDef read that namespace's globals.
TEST_F(TwoNamespaces, ClassQueriesAnswerFromTheJobsNamespace)
{
    samples.execute("s c=##class(%Dictionary.ClassDefinition).%New(\"Own.Samples\"),c.Super=\"%RegisteredObject\"");
    samples.execute("s sc=c.%Save() k c");
    ASSERT_EQ(samples.eval("sc"), "1");
    samples.execute("s ^KRVQueryDef(\"Own.Samples\",\"All\")=\"Name:%String\","
                    "^KRVQueryDef(\"Own.Samples\",\"All\",\"Source\")=\"^KRVOwn\",^KRVOwn(1)=\"one\"");
    client.execute("s ^KRVOwn(1)=\"user's\"");

    // The first column of every row a query sends; "no query" when the job cannot run it.
    const auto firstColumns = [](RawClient &job, const QByteArray &cls, const QByteArray &query,
                                 const QByteArray &arg) -> QList<QByteArray> {
        QByteArray call = "$$RunQuery^%ZQRTLK(\"" + cls + "\",\"" + query + "\"";
        if (!arg.isEmpty())
            call += ",\"" + arg + "\"";
        const RawClient::Reply reply = job.request("fl", {call + ")"});
        if (!reply.ok)
            return {"no query"};
        QList<QByteArray> columns;
        for (qsizetype i = 0; i + 1 < reply.groups.size(); ++i)
            columns.append(reply.groups.at(i).split('~').value(0));
        return columns;
    };
    const struct {
        QByteArray cls;
        QByteArray query;
        QByteArray arg;
        QByteArray row; // a first column the rows may hold
        bool inUser;
        bool inSamples;
    } rows[] = {
        {"%Dictionary.ClassDefinition", "Summary", "", "Sample.Person", true, false},
        {"%Dictionary.ClassDefinition", "Summary", "", "Own.Samples", false, true},
        {"%Dictionary.ClassDefinition", "Summary", "", "%Library.RegisteredObject", true, true},
        {"%Library.ClassDefinition", "ClassInfo", "", "Own.Samples", false, true},
        {"%Library.CompiledClass", "IndexInfo", "Sample.LegacyTable", "CodeKey", true, false},
        {"Sample.Person", "Extent", "", "1", true, false},
        {"Sample.Person", "Extent", "", "no query", false, true},
        {"Sample.Customer", "ByName", "", "Smith", true, false},
        {"Own.Samples", "All", "", "one", false, true},
        {"Own.Samples", "All", "", "user's", false, false},
    };
    const struct {
        const char *expression;
        const char *inUser;
        const char *inSamples;
    } found[] = {
        {"##class(%CompiledQuery).%ExistsId(\"Sample.Customer.ByName\")", "1", "0"},
        {"##class(%CompiledQuery).%ExistsId(\"Own.Samples.All\")", "0", "1"},
        {"##class(%CompiledQuery).%ExistsId(\"Sample.Person.Extent\")", "1", "0"},
        {"##class(%ParameterDefinition).%ExistsId(\"Sample.Person.EXTENTQUERYSPEC\")", "1", "0"},
        {"##class(%Dictionary.ClassDefinition).%ExistsId(\"Own.Samples\")", "0", "1"},
    };
    const auto expectAnswersOf = [&](RawClient &job, bool user) {
        SCOPED_TRACE(user ? "as USER" : "as SAMPLES");
        for (const auto &r : rows) {
            EXPECT_EQ(firstColumns(job, r.cls, r.query, r.arg).contains(r.row), user ? r.inUser : r.inSamples)
                << r.cls.constData() << ':' << r.query.constData() << ' ' << r.row.constData();
        }
        for (const auto &f : found)
            EXPECT_EQ(job.eval(f.expression), QByteArray(user ? f.inUser : f.inSamples)) << f.expression;
    };
    expectAnswersOf(client, true);
    expectAnswersOf(samples, false);
    // A job that switches namespace gets the new one's answers, and its own again on return.
    client.execute("zn \"SAMPLES\"");
    expectAnswersOf(client, false);
    client.execute("zn \"USER\"");
    expectAnswersOf(client, true);
}

// A class of the same name in two namespaces: every call runs the class of the namespace the job
// is in at that moment, also when nothing was stored in between (a switch within one line), and a
// class saved anew or deleted by another job is what the next call finds.
TEST_F(TwoNamespaces, EveryCallRunsTheClassOfTheJobsNamespaceAsItIsNow)
{
    // Own.Who, whose class method Who() quits the answer, saved anew in the job's namespace.
    const auto defineWho = [](RawClient &job, const QByteArray &answer) {
        job.execute("i ##class(%Dictionary.ClassDefinition).%ExistsId(\"Own.Who\") d Delete^%apiOBJ(\"Own.Who\")");
        job.execute("s c=##class(%Dictionary.ClassDefinition).%New(\"Own.Who\"),c.Super=\"%RegisteredObject\"");
        job.execute("s sc=c.%Save() k c");
        EXPECT_EQ(job.eval("sc"), "1");
        job.execute("s m=##class(%Dictionary.MethodDefinition).%New(\"Own.Who:Who\"),m.ClassMethod=1 "
                    "d m.Implementation.Write(\" q \"\"" + answer + "\"\"\") s sc=m.%Save() k m");
        EXPECT_EQ(job.eval("sc"), "1");
    };
    const auto callsInBoth = [this] {
        client.execute("s r=##class(Own.Who).Who() zn \"SAMPLES\" s r=r_\"/\"_##class(Own.Who).Who() "
                       "zn \"USER\" s r=r_\"/\"_##class(Own.Who).Who()");
        return client.eval("r");
    };
    defineWho(client, "user 1");
    defineWho(samples, "samples 1");
    EXPECT_EQ(callsInBoth(), "user 1/samples 1/user 1");
    EXPECT_EQ(callsInBoth(), "user 1/samples 1/user 1");

    samples.execute("zn \"USER\"");
    defineWho(samples, "user 2");
    samples.execute("zn \"SAMPLES\"");
    EXPECT_EQ(callsInBoth(), "user 2/samples 1/user 2");
    defineWho(samples, "samples 2");
    EXPECT_EQ(callsInBoth(), "user 2/samples 2/user 2");

    // Deleted in SAMPLES: gone there, still USER's in USER.
    samples.execute("d Delete^%apiOBJ(\"Own.Who\")");
    EXPECT_EQ(client.eval("##class(Own.Who).Who()"), "user 2");
    const RawClient::Reply gone = client.request("x", {"zn \"SAMPLES\" s r=##class(Own.Who).Who()"});
    EXPECT_FALSE(gone.ok);
    EXPECT_TRUE(gone.error.contains("<CLASS DOES NOT EXIST>")) << gone.error.constData();
    client.execute("zn \"USER\"");
    EXPECT_EQ(client.eval("##class(Own.Who).Who()"), "user 2");
}

TEST(NamespacesPersistence, TheDataFileKeepsEveryNamespace)
{
    QTemporaryDir dir;
    TestServerOptions o;
    o.dataFile = dir.filePath(QStringLiteral("store.glo"));
    o.extraNamespaces = {"EXTRA"};
    {
        TestServer first(o);
        const std::uint16_t port = first.start();
        RawClient user;
        RawClient extra;
        ASSERT_TRUE(connectTo(user, port, "USER"));
        ASSERT_TRUE(connectTo(extra, port, "EXTRA"));
        user.execute("s ^G(1)=\"user\",^%G=\"shared\",^|\"%SYS\"|G=\"system\"");
        extra.execute("s ^G(1)=\"extra\",^G(2)=$c(0,255)");
        user.quit();
        extra.quit();
    } // stopping saves
    // The namespaces the file keeps are the restarted server's, without being named again.
    o.extraNamespaces.clear();
    TestServer second(o);
    const std::uint16_t port = second.start();
    RawClient user;
    RawClient extra;
    ASSERT_TRUE(connectTo(user, port, "USER"));
    ASSERT_TRUE(connectTo(extra, port, "EXTRA"));
    EXPECT_EQ(user.eval("^G(1)_\"/\"_^%G_\"/\"_^|\"%SYS\"|G_\"/\"_$d(^G(2))"), "user/shared/system/0");
    EXPECT_EQ(extra.eval("^G(1)_\"/\"_^%G_\"/\"_$a(^G(2),2)_\"/\"_$d(^G)"), "extra/shared/255/10");
    EXPECT_EQ(user.eval("^|\"EXTRA\"|G(1)"), "extra");
    user.quit();
    extra.quit();
}

// A connect names a namespace the server has, in any case; any other is refused as no session
// can be made there, so nothing is ever written under a name the data file could not keep.
TEST(NamespacesPersistence, AConnectToANamespaceTheServerLacksIsRefused)
{
    QTemporaryDir dir;
    TestServerOptions o;
    o.dataFile = dir.filePath(QStringLiteral("store.glo"));
    const struct {
        QByteArray nameSpace;
        bool accepted;
    } cases[] = {
        {"USER", true}, {"samples", true}, {"%SYS", true}, {"", true},
        {"NOSUCH", false}, {"MY NS", false}, {"USER ", false}, {"^|X|", false},
    };
    {
        TestServer server(o);
        const std::uint16_t port = server.start();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.nameSpace.constData());
            RawClient client;
            QString error;
            ASSERT_EQ(client.connect(port, c.nameSpace, &error), c.accepted) << error.toStdString();
            if (c.accepted) {
                client.execute("s ^Conn($namespace)=1");
                client.quit();
            } else {
                EXPECT_EQ(error, QStringLiteral("<NO SESSION>"));
            }
        }
    } // stopping saves
    TestServer again(o);
    const std::uint16_t port = again.start();
    RawClient user;
    ASSERT_TRUE(connectTo(user, port, "USER"));
    EXPECT_EQ(user.eval("$d(^Conn(\"USER\"))_$d(^|\"SAMPLES\"|Conn(\"SAMPLES\"))_$d(^|\"%SYS\"|Conn(\"%SYS\"))"), "111");
    user.quit();
}

// A data file written before namespaces existed: its globals are the default namespace's, its
// "%" globals and library items the system's.
TEST(NamespacesPersistence, AnOlderFileLoadsIntoTheDefaultNamespace)
{
    QTemporaryDir dir;
    TestServerOptions o;
    o.dataFile = dir.filePath(QStringLiteral("old.glo"));
    {
        QFile f(o.dataFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("KORVEL-TESTSERVER-GLOBALS 1\n"
                "^Old(1)=\"kept\"\n"
                "^%Old=\"shared\"\n"
                "^rINC(\"%OLDINC\",0,0)=1\n"
                "^rINC(\"%OLDINC\",0,1)=\"#define Old 1\"\n"
                "^rINC(\"OWNINC\",0,0)=0\n");
    }
    TestServer server(o);
    const std::uint16_t port = server.start();
    RawClient user;
    RawClient samples;
    ASSERT_TRUE(connectTo(user, port, "USER"));
    ASSERT_TRUE(connectTo(samples, port, "SAMPLES"));
    EXPECT_EQ(user.eval("^Old(1)_$d(^rINC(\"%OLDINC\"))_$d(^rINC(\"OWNINC\"))"), "kept1010");
    EXPECT_EQ(samples.eval("$d(^Old)_^%Old_$d(^rINC(\"%OLDINC\"))_$d(^rINC(\"OWNINC\"))"), "0shared100");
    user.quit();
    samples.quit();
    ASSERT_TRUE(server.save());
    QFile f(o.dataFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    EXPECT_TRUE(saved.startsWith("KORVEL-TESTSERVER-GLOBALS 2\n"));
    EXPECT_TRUE(saved.contains("\n^Old(1)=\"kept\"\n"));
}
