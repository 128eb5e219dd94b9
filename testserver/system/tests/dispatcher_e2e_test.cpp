// The whole server end to end: requests of every kind against the real interpreter, the BLOB
// entry points driven with the exact command texts the client sends, grouped evaluation through
// $$CallFunc, class queries, locks between jobs and error replies.

#include "core/mconnect.h"
#include "testserver/system/rawclient.h"
#include "testserver/system/tests/clientfixture.h"
#include "testserver/system/testserver.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <thread>

using namespace ts;

namespace {

// The body of an ObjectScript string literal, as the client writes BLOB blocks.
QByteArray literalBody(const QByteArray &bytes)
{
    QByteArray out = bytes;
    out.replace("\"", "\"\"");
    return out;
}

class DispatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestServerOptions o;
        o.sample = true;
        server = std::make_unique<TestServer>(o);
        port = server->start();
        ASSERT_TRUE(connectTo(client, port, "USER"));
    }
    void TearDown() override
    {
        client.quit();
        server->stop();
    }

    std::unique_ptr<TestServer> server;
    std::uint16_t port = 0;
    RawClient client;
};

} // namespace

TEST_F(DispatcherTest, EveryRequestKindRunsInOneProcess)
{
    // w, x, r, k, t and si against the same locals of one job.
    RawClient::Reply r = client.request("w", {"V(\"a\",2)", "21"});
    ASSERT_TRUE(r.ok) << r.error.constData();
    EXPECT_TRUE(r.groups.isEmpty());
    client.execute("s W=V(\"a\",2)*2,L=$l(W)");
    EXPECT_EQ(client.eval("W_\"/\"_L"), "42/2");
    EXPECT_EQ(client.eval("2+3*4"), "20") << "left-to-right evaluation";
    ASSERT_TRUE(client.request("k", {"V(\"a\")"}).ok);
    EXPECT_EQ(client.eval("$d(V)_$d(W)"), "01");

    r = client.request("t", {"w \"out:\",W f i=1:1:3 w i"});
    ASSERT_TRUE(r.ok) << r.error.constData();
    EXPECT_EQ(r.terminal, "out:42123");
    EXPECT_TRUE(r.groups.isEmpty());

    // Output of a plain execute never reaches the client as raw bytes.
    r = client.request("x", {"w \"lost\""});
    ASSERT_TRUE(r.ok) << r.error.constData();
    EXPECT_TRUE(r.terminal.isEmpty());

    ASSERT_TRUE(client.request("si", {"10.1.2.3"}).ok);
    EXPECT_EQ(client.eval("$$ClientAddress()"), "10.1.2.3");

    // A second job has locals of its own but shares globals.
    RawClient other;
    ASSERT_TRUE(other.connect(port));
    client.execute("s ^Shared=W");
    EXPECT_EQ(other.eval("$d(W)_\":\"_^Shared"), "0:42");
    EXPECT_EQ(other.eval("$$ClientAddress()"), "");
}

// ^||X belongs to the job that set it: another connection has its own of the same name, the
// global directory lists none of them, and they end with their job.
TEST_F(DispatcherTest, ProcessPrivateGlobalsBelongToOneJob)
{
    RawClient first;
    ASSERT_TRUE(first.connect(port));
    first.execute("k ^PPG s ^PPG=\"shared\",^||PPG=\"first\",^||PPG(1)=1,^||PPGONLY=1");
    EXPECT_EQ(client.eval("$d(^||PPG)_$d(^||PPGONLY)_\"/\"_^PPG"), "00/shared");
    client.execute("s ^||PPG=\"second\"");
    EXPECT_EQ(first.eval("^||PPG_\"/\"_$q(^||PPG)"), "first/^||PPG(1)");
    EXPECT_EQ(client.eval("^||PPG_\"/\"_$q(^||PPG)"), "second/");

    first.execute("d GetDir^%GD(\"USER\",\"dir\")");
    EXPECT_EQ(first.eval("$d(dir(\"PPG\"))_$d(dir(\"PPGONLY\"))"), "10");
    first.execute("s n=\"\",odd=\"\" f  s n=$o(dir(n)) q:n=\"\"  s:n[\"|\" odd=odd_n");
    EXPECT_EQ(first.eval("odd"), "");

    first.quit();
    RawClient next;
    ASSERT_TRUE(next.connect(port));
    EXPECT_EQ(next.eval("$d(^||PPG)_$d(^||PPGONLY)_\"/\"_^PPG"), "00/shared");
    EXPECT_EQ(client.eval("^||PPG"), "second");
    client.execute("k ^PPG");
}

TEST_F(DispatcherTest, ErrorRepliesCarryTagLocationAndDetail)
{
    const struct {
        const char *kind;
        const char *text;
        const char *reply;
    } cases[] = {
        {"r", "nosuch", "<UNDEFINED>zz+1^%ZQRVXD *nosuch"},
        {"r", "1/0", "<DIVIDE>zz+1^%ZQRVXD"},
        {"r", "$zzbogus(1)", "<FUNCTION>"},
        {"r", "1+", "<SYNTAX>"},
        {"x", "s x=^NoSuchGlobal(1)", "<UNDEFINED>"},
        {"r", "$$nolabel^KRVSAMPLE()", "<NOLINE>"},
        {"r", "$$x^NoSuchRoutine()", "<NOROUTINE>"},
        {"r", "##class(No.Such).%New()", "<CLASS DOES NOT EXIST>"},
        {"r", "$$RunQuery^%ZQRTLK(\"Sample.Customer\",\"NoQuery\")", "<METHOD DOES NOT EXIST>"},
        {"w", "", "<SYNTAX>"},
    };
    for (const auto &c : cases) {
        const RawClient::Reply r = client.request(c.kind, {c.text});
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_TRUE(r.error.startsWith(c.reply)) << c.text << " -> " << r.error.constData();
    }
    // An entry point given a BLOB that does not exist stores nothing and says which node.
    const RawClient::Reply blob = client.request("x", {"d AddBLOBBlock(987654,\"x\")"});
    EXPECT_TRUE(blob.error.startsWith("<UNDEFINED>")) << blob.error.constData();
    EXPECT_TRUE(blob.error.contains("^%ZQRVXD")) << blob.error.constData();
    EXPECT_TRUE(blob.error.endsWith(" *^BLOB(987654)")) << blob.error.constData();
    EXPECT_EQ(client.eval("$d(^BLOB(987654))"), "0");
    // The job goes on after errors.
    EXPECT_EQ(client.eval("1+1"), "2");
    // An unknown request kind is refused, not run.
    EXPECT_EQ(client.request("zz", {"1"}).error, "<INVALID TYPE>");
}

TEST_F(DispatcherTest, BlobLifecycleWithTheClientsCommandTexts)
{
    const QByteArray session = client.session();
    const QByteArray lockResult = "LockResult(\"" + session + "\")";
    const QByteArray id = client.eval("$$CreateBLOB(\"Bitmap\")");
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(client.eval("$d(^BLOB(\"Bitmap\"," + id + "))"), "1");

    // Every byte value but LF (see BlobBlockWithLineFeeds), quotes, NUL and CR included, across
    // three blocks (the last one byte long).
    QByteArray content;
    for (int i = 0; i < 4097; ++i)
        content += char(i % 256 == '\n' ? 'n' : i % 256);
    content.replace(100, 20, QByteArray(20, '"'));

    ASSERT_TRUE(client.request("w", {lockResult, "0"}).ok);
    client.execute("l +^BLOB(" + id + "):10 e  s " + lockResult + "=-1");
    EXPECT_EQ(client.eval(lockResult), "0");
    client.execute("d ClearBLOB(" + id + ",0)");
    for (qsizetype at = 0; at < content.size(); at += 2048)
        client.execute("d AddBLOBBlock(" + id + ",\"" + literalBody(content.mid(at, 2048)) + "\")");
    ASSERT_TRUE(client.request("k", {lockResult}).ok);
    client.execute("l -^BLOB(" + id + ")");

    // Plain read, as the client does it.
    EXPECT_EQ(client.eval("$$ReadBLOBCompression(" + id + ")"), "0");
    const int blocks = client.eval("^BLOB(" + id + ")").split('~').value(1).toInt();
    ASSERT_EQ(blocks, 3);
    QByteArray back;
    for (int i = 1; i <= blocks; ++i)
        back += client.eval("^BLOB(" + id + "," + QByteArray::number(i) + ")");
    EXPECT_EQ(back, content);

    // Rewriting clears first: fewer blocks leave nothing behind.
    client.execute("d ClearBLOB(" + id + ",0)");
    client.execute("d AddBLOBBlock(" + id + ",\"short\")");
    EXPECT_EQ(client.eval("$p(^BLOB(" + id + "),\"~\",2)_\":\"_$d(^BLOB(" + id + ",2))"), "1:0");

    client.execute("s " + lockResult + "=0");
    client.execute("d DeleteBLOB(" + id + ")");
    EXPECT_EQ(client.eval("$d(^BLOB(" + id + "))_$d(^BLOB(\"Bitmap\"," + id + "))"), "00");
}

// The client sends block bytes as they are inside the string literal, line feeds included.
TEST_F(DispatcherTest, BlobBlockWithLineFeeds)
{
    const QByteArray id = client.eval("$$CreateBLOB(\"Memo\")");
    const QByteArray text("line 1\nline \"2\"\r\n\n");
    client.execute("d ClearBLOB(" + id + ",0)");
    client.execute("d AddBLOBBlock(" + id + ",\"" + literalBody(text) + "\")");
    EXPECT_EQ(client.eval("^BLOB(" + id + ",1)"), text);
}

TEST_F(DispatcherTest, SampleRoutineRuns)
{
    EXPECT_EQ(client.eval("$$Square^KRVSAMPLE(7)"), "49");
    EXPECT_EQ(client.eval("$$Count^KRVSAMPLE()"), "3");
    EXPECT_EQ(client.eval("$$Field^KRVSAMPLE(3,2)"), "Claire");
    const RawClient::Reply r = client.request("t", {"d Greet^KRVSAMPLE(\"Ann\")"});
    EXPECT_TRUE(r.ok) << r.error.constData();
    EXPECT_EQ(r.terminal, "Hello, Ann!");
}

TEST_F(DispatcherTest, SampleBlobsIncludingACompressedOne)
{
    // The picture is filed under its kind and named in the sample globals.
    const QByteArray logo = client.eval("^KRVSample(\"Picture\",\"Logo\")");
    EXPECT_EQ(client.eval("$d(^BLOB(\"Bitmap\"," + logo + "))"), "1");
    const int blocks = client.eval("$p(^BLOB(" + logo + "),\"~\",2)").toInt();
    QByteArray picture;
    for (int i = 1; i <= blocks; ++i)
        picture += client.eval("^BLOB(" + logo + "," + QByteArray::number(i) + ")");
    EXPECT_TRUE(picture.startsWith("BM"));
    QFile bmp(defaultSampleDir() + QStringLiteral("/blobs/logo.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture, bmp.readAll());

    const QByteArray report = client.eval("$o(^BLOB(\"FRC\",\"\"))");
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(client.eval("$$ReadBLOBCompression(" + report + ")"), "1");
    QByteArray packed;
    const int n = client.eval("$p(^BLOB(" + report + "),\"~\",2)").toInt();
    for (int i = 1; i <= n; ++i)
        packed += client.eval("^BLOB(" + report + "," + QByteArray::number(i) + ")");
    QByteArray text(1 << 16, Qt::Uninitialized);
    uLongf size = uLongf(text.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(text.data()), &size,
                         reinterpret_cast<const Bytef *>(packed.constData()), uLong(packed.size())),
              Z_OK);
    text.resize(qsizetype(size));
    EXPECT_TRUE(text.startsWith("[Report]\nTitle=Customer list")) << text.left(40).constData();
}

TEST_F(DispatcherTest, LockHeldByOneJobIsSeenByAnother)
{
    RawClient other;
    ASSERT_TRUE(other.connect(port));
    client.execute("l +^X(1)");
    const struct {
        const char *command;
        const char *test;
    } cases[] = {
        {"l +^X:0", "0"},    // an ancestor of the held node
        {"l +^X(1):0", "0"}, // the node itself
        {"l +^X(1,2):0", "0"},
        {"l +^X(2):0", "1"}, // a sibling is free
    };
    for (const auto &c : cases) {
        other.execute(c.command);
        EXPECT_EQ(other.eval("$t"), c.test) << c.command;
    }
    other.execute("l -^X(2)");
    // The client's lock frame: the time-out branch sets the result to -1.
    other.execute("s R=0 l +^X(1):0 e  s R=-1");
    EXPECT_EQ(other.eval("R"), "-1");

    client.execute("l -^X(1)");
    other.execute("l +^X:0");
    EXPECT_EQ(other.eval("$t"), "1");
    // Locks go with the job that held them.
    other.quit();
    ASSERT_TRUE(server->protocol().waitForJobEnd(other.job().toInt(), std::chrono::seconds(5)));
    client.execute("l +^X:0");
    EXPECT_EQ(client.eval("$t"), "1");
}

// Shared locks over the wire: three jobs share a node, an exclusive request waits until the last
// of them is gone (one releases, one ends), and a shared request waits on an exclusive lock.
TEST_F(DispatcherTest, SharedLocksOfSeveralJobsAndAWaitingExclusiveOne)
{
    RawClient second, third;
    ASSERT_TRUE(second.connect(port));
    ASSERT_TRUE(third.connect(port));
    client.execute("l +^S(1)#\"S\"");
    second.execute("l +^S#\"S\":0");
    EXPECT_EQ(second.eval("$t"), "1");
    third.execute("l +^S(1,2)#\"S\":0 s a=$t l +^S(1):0 s b=$t");
    EXPECT_EQ(third.eval("a_b"), "10");

    // The exclusive request of the third job waits for the other two.
    std::thread waiter([&] { third.execute("s t0=$zh l +^S(1):20 s got=$t,waited=$zh-t0"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client.execute("l -^S(1)#\"S\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    second.quit();   // its shared lock goes with the job
    waiter.join();
    EXPECT_EQ(third.eval("got"), "1");
    EXPECT_GE(third.eval("waited").toDouble(), 0.35);
    EXPECT_LT(third.eval("waited").toDouble(), 15);

    // Now a shared request waits on the exclusive lock, and times out.
    client.execute("l +^S(1,5)#\"S\":0.3");
    EXPECT_EQ(client.eval("$t"), "0");
    third.execute("l -^S(1)");
    client.execute("l +^S(1,5)#\"S\":0");
    EXPECT_EQ(client.eval("$t"), "1");
}

TEST_F(DispatcherTest, CallFuncSendsProducedGroupsThenTheQuitValue)
{
    const QByteArray code = "CLQ()\n n i\n f i=1:1:3 d SendGroup^%ZQRVXD(\"row\"_i_\"~\"_(i*i))\n q \"done\"";
    ASSERT_TRUE(client.request("w", {"MCode(\"CLQ\")", code}).ok);
    RawClient::Reply r = client.request("fl", {"$$CallFunc($na(MCode(\"CLQ\")),\"CLQ\")"});
    ASSERT_TRUE(r.ok) << r.error.constData();
    EXPECT_EQ(r.groups, (QList<QByteArray>{"row1~1", "row2~4", "row3~9", "done"}));
    // The function's own variables stay its own.
    EXPECT_EQ(client.eval("$d(i)"), "0");

    // A select text as the list query writes it, over the sample's class query.
    ASSERT_TRUE(client.request("w", {"MCode(\"Q2\")", "Q2()\n q $$RunQuery^%ZQRTLK(\"Sample.Customer\",\"ByName\")"}).ok);
    r = client.request("fl", {"$$CallFunc($na(MCode(\"Q2\")),\"Q2\")"});
    ASSERT_TRUE(r.ok) << r.error.constData();
    EXPECT_EQ(r.groups, (QList<QByteArray>{"Smith~John~London", "Meyer~Anna~Hamburg", "Dubois~Claire~Lyon", "3"}));

    // With an argument: only rows whose first column begins with it.
    r = client.request("fl", {"$$RunQuery^%ZQRTLK(\"Sample.Customer\",\"ByName\",\"M\")"});
    EXPECT_EQ(r.groups, (QList<QByteArray>{"Meyer~Anna~Hamburg", "1"}));

    // Code that fails reports where; a missing label or local is refused.
    ASSERT_TRUE(client.request("w", {"MCode(\"Bad\")", "Bad()\n s x=1\n q nosuch"}).ok);
    r = client.request("fl", {"$$CallFunc($na(MCode(\"Bad\")),\"Bad\")"});
    EXPECT_EQ(r.error, "<UNDEFINED>Bad+2^%ZQRVXD *nosuch");
    r = client.request("fl", {"$$CallFunc($na(MCode(\"Bad\")),\"Other\")"});
    EXPECT_TRUE(r.error.startsWith("<NOLINE>")) << r.error.constData();
    r = client.request("fl", {"$$CallFunc($na(MCode(\"None\")),\"None\")"});
    EXPECT_TRUE(r.error.startsWith("<UNDEFINED>")) << r.error.constData();
}

TEST_F(DispatcherTest, CompiledQueryAndParameterAsTheObjectHolderReadsThem)
{
    client.execute("s MOREFTEMP=##class(%CompiledQuery).%OpenId(\"Sample.Customer.Extent\")");
    EXPECT_NE(client.eval("MOREFTEMP"), "");
    EXPECT_EQ(client.eval("MOREFTEMP.Name"), "Extent");
    EXPECT_EQ(client.eval("MOREFTEMP.ClassName"), "Sample.Customer");
    EXPECT_EQ(client.eval("MOREFTEMP.RowSpec"), "Name:%String,First:%String");
    EXPECT_EQ(client.eval("MOREFTEMP.ContainId"), "1");
    client.execute("s MOREFTEMP=##class(%ParameterDefinition).%OpenId(\"Sample.Customer.EXTENTQUERYSPEC\")");
    EXPECT_EQ(client.eval("MOREFTEMP.Default"), "Name,First");
    EXPECT_EQ(client.eval("MOREFTEMP.Name_\"/\"_MOREFTEMP.ClassName"), "EXTENTQUERYSPEC/Sample.Customer");
    const RawClient::Reply rows = client.request("fl", {"$$RunQuery^%ZQRTLK(\"Sample.Customer\",\"Extent\")"});
    EXPECT_EQ(rows.groups.value(0), "1~Smith~John");

    // Ids that name nothing open nothing (case counts).
    for (const char *id : {"Sample.Customer.extent", "Sample.Customer", "No.Class.Extent", ""}) {
        client.execute(QByteArray("s MOREFTEMP=##class(%CompiledQuery).%OpenId(\"") + id + "\")");
        EXPECT_EQ(client.eval("MOREFTEMP"), "") << id;
    }
}

namespace {

// A query provider as a test or a later facility plugs one in.
class TableProvider : public QueryProvider {
public:
    std::optional<CompiledQueryInfo> findQuery(const GlobalStore &, const QByteArray &cls,
                                               const QByteArray &q) const override
    {
        if (cls != "%Library.ClassDefinition" || q != "ClassInfo")
            return std::nullopt;
        return CompiledQueryInfo{cls, q, "Name:%String,Super:%String", 0};
    }
    void run(const GlobalStore &, const CompiledQueryInfo &, const std::vector<Value> &args,
             const std::function<void(const QList<QByteArray> &)> &row) const override
    {
        row({"A.One", "%Persistent"});
        row({"B.Two", args.empty() ? QByteArray("-") : args.front().toBytes()});
    }
};

} // namespace

TEST_F(DispatcherTest, PluggedQueryProviderAnswersBothClassNameSpellings)
{
    auto provider = std::make_shared<TableProvider>();
    server->system().addQueryProvider(provider);
    // A version-3 client asks for %ClassDefinition, a later one for %Library.ClassDefinition.
    for (const char *cls : {"%Library.ClassDefinition", "%ClassDefinition"}) {
        client.execute(QByteArray("s MOREFTEMP=##class(%CompiledQuery).%OpenId(\"") + cls + ".ClassInfo\")");
        EXPECT_EQ(client.eval("MOREFTEMP.Name"), "ClassInfo") << cls;
        const RawClient::Reply r =
            client.request("fl", {QByteArray("$$RunQuery^%ZQRTLK(\"") + cls + "\",\"ClassInfo\",\"x\"\"y\")"});
        EXPECT_EQ(r.groups, (QList<QByteArray>{"A.One~%Persistent", "B.Two~x\"y", "2"})) << cls;
    }
    server->system().removeQueryProvider(provider);
    // Without it the class dictionary's own catalogue answers, with the dictionary's classes.
    const RawClient::Reply after = client.request("fl", {"$$RunQuery^%ZQRTLK(\"%ClassDefinition\",\"ClassInfo\")"});
    ASSERT_TRUE(after.ok) << after.error.constData();
    EXPECT_FALSE(after.groups.contains("A.One~%Persistent"));
}

TEST_F(DispatcherTest, ObjectStreamReadAsTheClientReadsIt)
{
    client.execute("s S=##class(%GlobalCharacterStream).%New() f i=1:1:70 d S.Write($j(i,1000))");
    const QByteArray oref = client.eval("S");
    const QByteArray ref = "$zobjref(\"" + oref + "\")";
    client.execute("s TempStream=" + ref + ".Size");
    const int size = client.eval("TempStream").toInt();
    ASSERT_EQ(size, 70000);
    QByteArray all;
    int total = 0;
    int reads = 0;
    while (total < size && reads++ < 100) {
        all += client.eval(ref + ".Read(.TempStream)");
        total += client.eval("TempStream").toInt();
    }
    EXPECT_EQ(total, size);
    ASSERT_EQ(all.size(), size);
    EXPECT_EQ(all.mid(999, 1), "1");
    EXPECT_EQ(all.right(2), "70");
    EXPECT_GT(reads, 2) << "every read stays within one reply";
    EXPECT_EQ(client.eval("S.AtEnd"), "1");
    EXPECT_EQ(client.eval(ref + ".Read(.n)_\"|\"_n"), "|-1");

    // Rewind reads again; a write after reading starts afresh; MoveToEnd appends.
    client.execute("d S.Rewind() s a=S.Read(3) d S.Write(\"xy\") d S.MoveToEnd() d S.Write(\"z\")");
    EXPECT_EQ(client.eval("a_\"|\"_S.Size_\"|\"_S.Read()"), "   |3|xyz");
    client.execute("d S.Clear()");
    EXPECT_EQ(client.eval("S.Size_S.AtEnd"), "01");
}

// Opens the real client on the USER namespace of a local test server.
static bool connectClient(TMConnect &connect, std::uint16_t port)
{
    connect.SetServerAddress(QStringLiteral("127.0.0.1"));
    connect.SetServerPort(port);
    connect.SetNameSpace(QStringLiteral("USER"));
    connect.SetActive(true);
    return connect.Active();
}

TEST(DispatcherProfiles, VersionTextFollowsTheProfile)
{
    for (VersionProfile profile : {VersionProfile::V3, VersionProfile::V41, VersionProfile::V42, VersionProfile::V50}) {
        TestServerOptions o;
        o.profile = profile;
        TestServer server(o);
        const std::uint16_t port = server.start();
        // Through the real client's version probe.
        TMConnect connect;
        ASSERT_TRUE(connectClient(connect, port));
        EXPECT_EQ(connect.ServerVersion(), majorVersion(profile));
        EXPECT_EQ(connect.Eval("$$GetVersion^%apiOBJ()"), versionText(profile));
        connect.SetActive(false);
    }
}

TEST(DispatcherClient, RealClientRequests)
{
    TestServerOptions o;
    o.sample = true;
    TestServer server(o);
    const std::uint16_t port = server.start();
    TMConnect c;
    ASSERT_TRUE(connectClient(c, port));

    c.SetLocal("MCode(\"CLQ\")", "CLQ()\n q $$RunQuery^%ZQRTLK(\"Sample.Customer\",\"ByName\")");
    QList<QByteArray> rows;
    c.OnGroupRead = [&](TMConnect *, const QByteArray &value, bool &) { rows.append(value); };
    const QByteArray last = c.EvalGroups("$$CallFunc($na(MCode(\"CLQ\")),\"CLQ\")");
    c.OnGroupRead = nullptr;
    EXPECT_EQ(rows, (QList<QByteArray>{"Smith~John~London", "Meyer~Anna~Hamburg", "Dubois~Claire~Lyon"}));
    EXPECT_EQ(last, "3");
    c.KillLocal("MCode(\"CLQ\")");
    EXPECT_EQ(c.Eval("$d(MCode)"), "0");

    QByteArray output;
    c.OnTerminalOutput = [&](TMConnect *, const QByteArray &value) { output += value; };
    c.ExecuteTerminal("w $p(^KRVSample(\"Customer\",2),\"~\",3)");
    EXPECT_EQ(output, "Hamburg");

    c.Execute("s ^Note=\"via client\"");
    EXPECT_EQ(c.Eval("^Note"), "via client");
    EXPECT_THROW(c.Eval("1/0"), EMConnectError);
    c.SetActive(false);
}

TEST(DispatcherLogon, WrongPasswordIsRefusedAndNeverRecorded)
{
    TestServerOptions o;
    o.userName = "alice";
    o.password = "pa55word";
    TestServer server(o);
    const std::uint16_t port = server.start();
    RawClient anonymous, wrong, right;
    QString error;
    EXPECT_FALSE(anonymous.connect(port, "USER", &error));
    EXPECT_FALSE(wrong.connect(port, "USER", &error, "alice", "guess"));
    EXPECT_TRUE(error.contains(QLatin1String("<NO SESSION>"))) << error.toStdString();
    ASSERT_TRUE(right.connect(port, "USER", &error, "alice", "pa55word")) << error.toStdString();
    EXPECT_EQ(right.eval("1+1"), "2");
    for (const TranscriptEntry &e : server.protocol().transcript().entries())
        EXPECT_FALSE(e.bytes.contains("pa55word"));
    right.quit();
}

TEST_F(DispatcherTest, HaltEndsTheJobAndReleasesItsLocks)
{
    RawClient other;
    ASSERT_TRUE(other.connect(port));
    other.execute("l +^H");
    const RawClient::Reply r = other.request("x", {"h"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "connection closed");
    ASSERT_TRUE(server->protocol().waitForJobEnd(other.job().toInt(), std::chrono::seconds(5)));
    client.execute("l +^H:0");
    EXPECT_EQ(client.eval("$t"), "1");
}

TEST_F(DispatcherTest, QueriesDeclaredInGlobals)
{
    client.execute("s ^KRVQueryDef(\"T.C\",\"Q\")=\"A:%String,B:%String\",^T(\"x\",\"b\")=\"1~2~3\",^T(\"x\",\"a\")=\"4\"");
    const struct {
        const char *source;
        QList<QByteArray> groups;
        const char *error;
    } cases[] = {
        {"^T(\"\"x\"\")", {"4~", "1~2", "2"}, nullptr}, // collation order; missing pieces empty
        {"^T", {"0"}, nullptr},                          // no first-level node holds a value
        {"^T(\"\"x\"\",", {}, "<ILLEGAL VALUE>"},
        {"T(1)", {}, "<ILLEGAL VALUE>"},
        {"^T(x)", {}, "<ILLEGAL VALUE>"},
    };
    for (const auto &c : cases) {
        client.execute(QByteArray("s ^KRVQueryDef(\"T.C\",\"Q\",\"Source\")=\"") + c.source + "\"");
        const RawClient::Reply r = client.request("fl", {"$$RunQuery^%ZQRTLK(\"T.C\",\"Q\")"});
        if (c.error) {
            EXPECT_TRUE(r.error.startsWith(c.error)) << c.source << " -> " << r.error.constData();
        } else {
            EXPECT_TRUE(r.ok) << c.source << " -> " << r.error.constData();
            EXPECT_EQ(r.groups, c.groups) << c.source;
        }
    }
}
