// What the server object picker reaches on the server: the global directory Fetch^%GD into
// ^%utility($j), the class definition global ^oddDEF as a mapping of the dictionary, the CSP
// applications and folders of the project class and of %CSP.Apps, and the sample's routine
// sources and CSP pages.

#include "testserver/script/mlist.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/rawclient.h"
#include "testserver/system/tests/clientfixture.h"
#include "testserver/system/testserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ts;

namespace pickerfacilities_test {
namespace {

QList<QByteArray> elements(const QByteArray &list)
{
    QList<QByteArray> out;
    for (const Value &v : listElements(list))
        out.append(v.toBytes());
    return out;
}

class PickerFacilities : public testing::Test {
protected:
    void start(bool sample = false, const QString &sandbox = QString())
    {
        TestServerOptions o;
        o.sample = sample;
        o.sandboxDir = sandbox;
        server = std::make_unique<TestServer>(o);
        port = server->start();
        ASSERT_TRUE(connectTo(client, port, "USER"));
    }
    void TearDown() override
    {
        client.quit();
        if (server)
            server->stop();
    }
    QString cspHost(const QString &relative) const
    {
        return server->sandboxDir() + QString::fromLatin1(kCspFolder) + QLatin1Char('/') + relative;
    }

    std::unique_ptr<TestServer> server;
    std::uint16_t port = 0;
    RawClient client;
};

} // namespace
} // namespace pickerfacilities_test

using pickerfacilities_test::elements;
using pickerfacilities_test::PickerFacilities;

TEST_F(PickerFacilities, FetchFilesEveryMatchingGlobalUnderTheJobAlone)
{
    start();
    client.execute("s ^Alpha=1,^Beta(1)=2,^%Sys=3,^Alps(\"x\")=4");
    RawClient other;
    ASSERT_TRUE(other.connect(port));
    other.execute("d Fetch^%GD(\"Al*\",0,0)");

    client.execute("s ^%utility($j,\"stale\")=1 d Fetch^%GD(\"*\",0,0)");
    QList<QByteArray> names;
    for (QByteArray n = client.eval("$O(^%utility($j,\"\"))"); !n.isEmpty();
         n = client.eval("$O(^%utility($j,\"" + n + "\"))"))
        names.append(n);
    // What the job's node held before is gone; the other job's fetch is not seen here.
    EXPECT_TRUE(names.contains("^Alpha") && names.contains("^Beta") && names.contains("^%Sys") && names.contains("^Alps"))
        << names.join(' ').constData();
    EXPECT_FALSE(names.contains("stale"));
    EXPECT_EQ(client.eval("$G(^%utility($j,\"^Alpha\"),\"none\")"), "");

    QList<QByteArray> mine;
    for (QByteArray n = other.eval("$O(^%utility($j,\"\"))"); !n.isEmpty(); n = other.eval("$O(^%utility($j,\"" + n + "\"))"))
        mine.append(n);
    EXPECT_EQ(mine, (QList<QByteArray>{"^Alpha", "^Alps"}));

    // The system-only form keeps the "%" globals alone.
    client.execute("d Fetch^%GD(\"*\",1,0)");
    EXPECT_EQ(client.eval("$O(^%utility($j,\"\"))"), "^%Sys");
    client.execute("k ^%utility($j)");
    EXPECT_EQ(client.eval("$D(^%utility($j))"), "0");
    other.quit();
}

TEST_F(PickerFacilities, ClassDefinitionGlobalIsTheDictionary)
{
    start();
    EXPECT_EQ(client.eval("$D(^oddDEF(\"User.Picked\"))"), "0");
    client.execute("s c=##class(%Dictionary.ClassDefinition).%New(\"User.Picked\"),sc=c.%Save()");
    ASSERT_EQ(client.eval("sc"), "1");
    EXPECT_NE(client.eval("$D(^oddDEF(\"User.Picked\"))"), "0");
    EXPECT_EQ(client.eval("$O(^oddDEF(\"User.Pick\"))"), "User.Picked");
    // Only the dictionary's own global is stored: the mapping adds no global of its own.
    EXPECT_FALSE(server->store().exportText().contains("^oddDEF("));
    client.execute("d Delete^%apiOBJ(\"User.Picked\")");
    EXPECT_EQ(client.eval("$D(^oddDEF(\"User.Picked\"))"), "0");
}

TEST_F(PickerFacilities, CspApplicationsAndFoldersComeFromTheServersFiles)
{
    start();
    ASSERT_TRUE(QDir().mkpath(cspHost(QStringLiteral("user/sub"))));
    for (const char *file : {"user/b.csp", "user/a.csr", "user/sub/c.csp"}) {
        QFile f(cspHost(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>\n");
    }
    EXPECT_EQ(elements(client.eval("##class(%KRVProject).GetCSPApplications()")),
              (QList<QByteArray>{"/csp/samples", "/csp/user"}));
    EXPECT_EQ(elements(client.eval("##class(%KRVProject).GetCSPFiles(\"/csp/user\")")),
              (QList<QByteArray>{kCspFolder + "/user/a.csr", kCspFolder + "/user/b.csp", kCspFolder + "/user/sub"}));
    EXPECT_EQ(elements(client.eval("##class(%Library.KRVProject).GetCSPFiles(\"/csp/user/sub\")")),
              QList<QByteArray>{kCspFolder + "/user/sub/c.csp"});
    // What names no folder lists nothing; a path that leaves its application is refused.
    EXPECT_EQ(client.eval("##class(%KRVProject).GetCSPFiles(\"/csp/user/b.csp\")"), "");
    EXPECT_EQ(client.eval("##class(%KRVProject).GetCSPFiles(\"/other\")"), "");
    const RawClient::Reply refused =
        client.request("r", {"##class(%KRVProject).GetCSPFiles(\"/csp/user/../../etc\")"});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("<ILLEGAL VALUE>")) << refused.error.constData();

    // The same through the class queries, rows cut at "~".
    const RawClient::Reply apps = client.request("r", {"$$RunQuery^%ZQRTLK(\"%CSP.Apps\",\"CSPAppList\")"});
    ASSERT_TRUE(apps.ok) << apps.error.constData();
    EXPECT_EQ(apps.groups.mid(0, apps.groups.size() - 1),
              (QList<QByteArray>{"/csp/samples~" + kCspFolder + "/samples", "/csp/user~" + kCspFolder + "/user"}));
    const RawClient::Reply files =
        client.request("r", {"$$RunQuery^%ZQRTLK(\"%CSP.Apps\",\"CSPFileSet\",\"/csp/user\")"});
    ASSERT_TRUE(files.ok) << files.error.constData();
    EXPECT_EQ(files.groups.mid(0, files.groups.size() - 1),
              (QList<QByteArray>{kCspFolder + "/user/a.csr~F~14", kCspFolder + "/user/b.csp~F~14",
                                 kCspFolder + "/user/sub~D~0"}));
    EXPECT_EQ(client.eval("##class(%CompiledQuery).%ExistsId(\"%CSP.Apps.CSPFileSet\")"), "1");
}

TEST_F(PickerFacilities, SampleBringsRoutineSourcesAndCspPagesWithoutOverwritingFiles)
{
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    // A page changed by an earlier run stays as it is.
    ASSERT_TRUE(QDir().mkpath(sandbox.filePath(QStringLiteral("cspfiles/user"))));
    {
        QFile changed(sandbox.filePath(QStringLiteral("cspfiles/user/welcome.csp")));
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
        changed.write("changed");
    }
    start(true, sandbox.path());
    struct Case {
        const char *global;
        const char *name;
        const char *language;
    };
    const Case cases[] = {
        {"rMAC", "KRVREPORT", "0"}, {"rINC", "KRVDEFS", "0"}, {"ROUTINE", "KRVUTIL", "0"}, {"ROUTINE", "KRVGREET", "9"}};
    for (const Case &c : cases) {
        const QByteArray node = QByteArray("^") + c.global + "(\"" + c.name + "\"";
        EXPECT_EQ(client.eval("$G(" + node + ",\"LANG\"))"), c.language) << c.name;
        EXPECT_GT(client.eval("$G(" + node + ",0,0))").toInt(), 0) << c.name;
        EXPECT_EQ(client.eval("$G(" + node + ",0,1))").isEmpty(), false) << c.name;
    }
    EXPECT_GT(client.eval("$G(^ROUTINE(\"KRVGREET\",\"0\",\"SIZE\"))").toInt(), 0);
    EXPECT_EQ(client.eval("##class(%File).Exists(\"/cspfiles/user/reports/summary.csp\")"), "1");
    EXPECT_EQ(client.eval("##class(%File).Exists(##class(%KRVProject).GetFileNameByUrl(\"/csp/samples/rules.csr\"))"),
              "1");
    QFile kept(sandbox.filePath(QStringLiteral("cspfiles/user/welcome.csp")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "changed");
}
