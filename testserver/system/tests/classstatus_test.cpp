// What the class workspace asks of the server besides the definitions: the class list in both
// layouts for every generation, whether a class is defined or compiled, its time stamp, whether
// it is mapped from another namespace, the web server's port, and the class lock two jobs
// compete for.

#include "testserver/system/dictionary.h"
#include "testserver/system/rawclient.h"
#include "testserver/system/testserver.h"

#include <gtest/gtest.h>

namespace classstatus_test {
namespace {

using ts::RawClient;
using ts::TestServer;
using ts::TestServerOptions;
using ts::VersionProfile;

class StatusSession {
public:
    explicit StatusSession(VersionProfile profile, bool sample = false)
    {
        TestServerOptions options;
        options.profile = profile;
        options.sample = sample;
        server = std::make_unique<TestServer>(options);
        port = server->start();
        connect(raw);
    }
    ~StatusSession()
    {
        raw.quit();
        server->stop();
    }
    void connect(RawClient &client)
    {
        QString error;
        if (!client.connect(port, "USER", &error))
            throw std::runtime_error(error.toStdString());
    }
    // A class stored through the dictionary's own objects, as a client saves one.
    void defineClass(const QByteArray &name, const QByteArray &super, const QByteArray &type, bool dictionary)
    {
        const QByteArray cls = dictionary ? "%Dictionary.ClassDefinition" : "%ClassDefinition";
        raw.execute("s c=##class(" + cls + ").%New(\"" + name + "\"),c.Super=\"" + super + "\"");
        if (!type.isEmpty())
            raw.execute(dictionary ? "s c.ClassType=\"" + type + "\"" : "s c." + type + "=1");
        raw.execute("s sc=c.%Save() k c");
        ASSERT_EQ(raw.eval("sc"), "1");
    }
    // The rows RunQuery sends, each cut at "~".
    QList<QList<QByteArray>> rows(const QByteArray &cls, const QByteArray &query)
    {
        const RawClient::Reply reply = raw.request("r", {"$$RunQuery^%ZQRTLK(\"" + cls + "\",\"" + query + "\")"});
        if (!reply.ok)
            throw std::runtime_error(reply.error.toStdString());
        QList<QList<QByteArray>> result;
        for (qsizetype i = 0; i + 1 < reply.groups.size(); ++i)
            result.append(reply.groups.at(i).split('~'));
        return result;
    }

    std::unique_ptr<TestServer> server;
    std::uint16_t port = 0;
    RawClient raw;
};

QList<QByteArray> rowOf(const QList<QList<QByteArray>> &rows, const QByteArray &name)
{
    for (const auto &row : rows) {
        if (row.value(0) == name)
            return row;
    }
    return {};
}

TEST(ClassStatus, ClassListsOfEveryGeneration)
{
    struct Generation {
        VersionProfile profile;
        const char *cls;   // as the client names it for that generation
        const char *query;
        bool dictionary;   // classes are stored through the %Dictionary family
    };
    const Generation generations[] = {
        {VersionProfile::V3, "%ClassDefinition", "ClassInfo", false},
        {VersionProfile::V41, "%Library.ClassDefinition", "ClassInfo", false},
        {VersionProfile::V42, "%Dictionary.ClassDefinition", "Summary", false},
        {VersionProfile::V50, "%Dictionary.ClassDefinition", "Summary", true},
    };
    for (const Generation &g : generations) {
        SCOPED_TRACE(g.cls);
        StatusSession s(g.profile);
        s.defineClass("Shop.Order", "%Library.Persistent", g.dictionary ? "persistent" : "Persistent", g.dictionary);
        s.defineClass("Shop.Money", "%Library.DataType", g.dictionary ? "datatype" : "Datatype", g.dictionary);
        const auto rows = s.rows(g.cls, g.query);
        const QList<QByteArray> order = rowOf(rows, "Shop.Order");
        ASSERT_GE(order.size(), 8);
        EXPECT_EQ(order.at(1), "%Library.Persistent");
        EXPECT_EQ(order.at(3), "0"); // datatype flag
        EXPECT_EQ(order.at(6), "1"); // persistent
        EXPECT_EQ(rowOf(rows, "Shop.Money").value(3), "1");
        // From object-API 4.2 the client asks the newer dictionary whether a class is defined.
        if (g.profile == VersionProfile::V42 || g.profile == VersionProfile::V50) {
            EXPECT_EQ(s.raw.eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Shop.Order\")"), "1");
        }
    }
    StatusSession older(VersionProfile::V41);
    const RawClient::Reply refused =
        older.raw.request("r", {"##class(%Dictionary.ClassDefinition).%ExistsId(\"Shop.Order\")"});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("<CLASS DOES NOT EXIST>")) << refused.error.toStdString();
}

TEST(ClassStatus, TheHelperClassSwitchesSummaryToClassTypes)
{
    StatusSession s(VersionProfile::V50);
    s.defineClass("Shop.Order", "%Library.Persistent", "persistent", true);
    s.defineClass("Shop.Address", "%Library.SerialObject", "serial", true);
    EXPECT_EQ(rowOf(s.rows("%Dictionary.ClassDefinition", "Summary"), "Shop.Order").value(3), "0");
    EXPECT_EQ(s.raw.eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"%Library.TMClassDefinitionQuery\")"), "0");
    s.defineClass("%Library.TMClassDefinitionQuery", "%Library.RegisteredObject", "", true);
    const auto rows = s.rows("%Dictionary.ClassDefinition", "Summary");
    EXPECT_EQ(rowOf(rows, "Shop.Order").value(3), "persistent");
    EXPECT_EQ(rowOf(rows, "Shop.Address").value(3), "serial");
    // ClassInfo keeps its flags.
    EXPECT_EQ(rowOf(s.rows("%Library.ClassDefinition", "ClassInfo"), "Shop.Order").value(3), "0");
}

TEST(ClassStatus, ACompiledClassIsOneThatCompiledCleanly)
{
    StatusSession s(VersionProfile::V50);
    s.defineClass("Shop.Order", "%Library.Persistent", "persistent", true);
    const QByteArray compiled = "##class(%Library.CompiledClass).%ExistsId(\"Shop.Order\")";
    EXPECT_EQ(s.raw.eval(compiled), "0");
    // The server's own classes are compiled with it; the older naming reaches the same class.
    EXPECT_EQ(s.raw.eval("##class(%CompiledClass).%ExistsId(\"%Library.RegisteredObject\")"), "1");

    const RawClient::Reply compile = s.raw.request("t", {"d Compile^%apiOBJ(\"Shop.Order\",\"cu\",.MArCompileResult)"});
    ASSERT_TRUE(compile.ok) << compile.error.toStdString();
    EXPECT_TRUE(compile.terminal.contains("Compiling class Shop.Order")) << compile.terminal.toStdString();
    EXPECT_EQ(s.raw.eval("MArCompileResult"), "0");
    EXPECT_EQ(s.raw.eval(compiled), "1");

    // A compile with errors leaves the class without a new compiled form; a delete removes it.
    s.raw.execute("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Shop.Order\"),m=##class(%Dictionary.MethodDefinition).%New(\"Shop.Order:Bad\")");
    s.raw.execute("d m.Implementation.WriteLine(\" s x=(\") d c.Methods.Insert(m) s sc=c.%Save() k c,m");
    const RawClient::Reply failing = s.raw.request("t", {"d Compile^%apiOBJ(\"Shop.Order\",\"\",.r)"});
    EXPECT_NE(s.raw.eval("r"), "0");
    EXPECT_TRUE(failing.terminal.contains("ERROR")) << failing.terminal.toStdString();
    s.raw.execute("d Delete^%apiOBJ(\"Shop.Order\")");
    EXPECT_EQ(s.raw.eval(compiled), "0");
}

TEST(ClassStatus, TimeStampsReadBackAsHorolog)
{
    StatusSession s(VersionProfile::V50);
    s.defineClass("Shop.Order", "", "", true);
    const QByteArray changed = s.raw.eval("##class(%Dictionary.ClassDefinition).%OpenId(\"Shop.Order\").TimeChanged");
    const QByteArray stamp = s.raw.eval("##class(%RoutineMgr).TS(\"Shop.Order.cls\")");
    ASSERT_EQ(stamp.size(), 19) << stamp.toStdString();
    EXPECT_EQ(stamp.at(4), '-');
    // What the client writes back and what it compares: the server's own conversions.
    EXPECT_EQ(s.raw.eval("$zdth(\"" + stamp + "\",5)"), changed);
    EXPECT_EQ(s.raw.eval("$zdt(\"" + changed + "\",3)"), stamp);
    EXPECT_EQ(s.raw.eval("##class(%RoutineMgr).TS(\"Shop.Missing.cls\")"), "");
    EXPECT_EQ(s.raw.eval("$zdth(\"Jan 5, 2004\",5)"), "59539,0");
}

TEST(ClassStatus, MappedClassesAndTheWebServerPort)
{
    StatusSession s(VersionProfile::V50, true);
    EXPECT_EQ(s.raw.eval("$get(^%SYS(\"WebServer\",\"Port\"))"), "57772");
    s.raw.execute("s ^%SYS(\"MappedPackage\",\"Lib\")=\"LIBRARY\"");
    struct Case {
        const char *name;
        const char *mapped;
    };
    for (const Case &c : {Case{"%Library.Persistent", "1"}, Case{"Lib.Tools", "1"}, Case{"Lib.Deep.Tools", "1"},
                          Case{"Library.Tools", "0"}, Case{"Sample.Person", "0"}}) {
        EXPECT_EQ(s.raw.eval(QByteArrayLiteral("$$CheckProtect^%qccServer(\"") + c.name + "\")"), c.mapped) << c.name;
    }
    // The sample's classes come compiled; its library classes are listed as system classes.
    EXPECT_EQ(s.raw.eval("##class(%CompiledClass).%ExistsId(\"Sample.Person\")"), "1");
    EXPECT_EQ(rowOf(s.rows("%Dictionary.ClassDefinition", "Summary"), "%Library.TMFormClass").value(4), "2");
}

TEST(ClassStatus, AClassLockKeepsOtherJobsOut)
{
    StatusSession s(VersionProfile::V50);
    RawClient other;
    s.connect(other);
    const QByteArray take = "Lock +^oddDEF(\"Shop.Order\"):0 s lockresult=$T";
    s.raw.execute(take);
    EXPECT_EQ(s.raw.eval("lockresult"), "1");
    other.execute(take);
    EXPECT_EQ(other.eval("lockresult"), "0");
    s.raw.execute("Lock -^oddDEF(\"Shop.Order\")");
    other.execute(take);
    EXPECT_EQ(other.eval("lockresult"), "1");
    // A job's locks end with the job (once the server has ended it).
    const int job = other.job().toInt();
    other.quit();
    ASSERT_TRUE(s.server->protocol().waitForJobEnd(job, std::chrono::seconds(5)));
    s.raw.execute(take);
    EXPECT_EQ(s.raw.eval("lockresult"), "1");
}

} // namespace
} // namespace classstatus_test
