// The server before its dispatcher runs: the terminal port, loading routines from files, the
// dispatcher routine's RUN and HALT that an installation loads, and the job scan; then the
// krvtestsrv program's terminal tool and kept instances.

#include "testserver/system/rawclient.h"
#include "testserver/system/routineload.h"
#include "testserver/system/testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bootstrap_test_p {

using namespace ts;

namespace {

// A person at the server's terminal: sends a line, reads until the next prompt.
class TerminalClient {
public:
    bool connect(std::uint16_t port)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        return !readToPrompt().isNull();
    }
    ~TerminalClient()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    // The output of the line up to the next prompt (without it); a null text when the server
    // closed the connection first (what it wrote before is in lastOutput).
    QByteArray line(const QByteArray &text)
    {
        const QByteArray bytes = text + '\n';
        ::send(FFd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        return readToPrompt();
    }
    QByteArray lastOutput;

private:
    QByteArray readToPrompt()
    {
        QByteArray got;
        for (;;) {
            const qsizetype prompt = got.lastIndexOf("\r\n");
            if (prompt >= 0 && got.endsWith('>') && !got.mid(prompt + 2).contains('\n'))
                return got.left(prompt);
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, qsizetype(n));
        }
        lastOutput = got;
        return QByteArray();
    }
    int FFd = -1;
};

const QByteArray kDispatcherExport =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Export generator=\"Korvel\" version=\"1\">\n"
    "<Routine name=\"%ZQRVXD\" type=\"INT\" languagemode=\"0\"><![CDATA[%ZQRVXD ;request dispatcher\n"
    " q\n"
    "RUN d Listen^%ZQRVXDNET q\n"
    "HALT d Halt^%ZQRVXDNET q]]></Routine>\n"
    "</Export>\n";

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

std::uint16_t freePort()
{
    TestServerOptions o;
    TestServer probe(o);
    return probe.start();
}

const QByteArray kJobScan = "s (P0,ix)=\"\" f  s ix=$o(^$j(ix)) q:ix=\"\"  s:$zu(67,0,ix)=2 P0=P0_ix_\":\"_$p($v(-1,ix),\"^\",6)";

} // namespace

TEST(Terminal, RunsLinesPrintsErrorsAndEndsWithHalt)
{
    TestServerOptions o;
    o.terminalPort = 0;
    TestServer server(o);
    server.start();
    TerminalClient t;
    ASSERT_TRUE(t.connect(server.terminalPort()));
    EXPECT_EQ(t.line("w 1+1,\"!\""), "2!");
    EXPECT_EQ(t.line("s x=nosuch"), "\r\n<UNDEFINED> *nosuch");
    EXPECT_EQ(t.line("w $ZE"), "<UNDEFINED> *nosuch");
    EXPECT_EQ(t.line("zn \"%SYS\" w $ZNSPACE"), "%SYS");
    // Its job is in the job table while it lasts.
    EXPECT_EQ(t.line("w $d(^$JOB($J)),$zu(67,0,$J)"), "12");
    EXPECT_TRUE(t.line("w \"bye\" h").isNull());
    EXPECT_TRUE(t.lastOutput.endsWith("bye"));
}

TEST(Bootstrap, DispatcherStartsOnlyOnceItsRoutineIsLoadedAndRun)
{
    QTemporaryDir package;
    const QString file = package.filePath(QStringLiteral("zqrobj5.xml"));
    writeFile(file, kDispatcherExport);

    TestServerOptions o;
    o.bootstrap = true;
    o.port = freePort();
    o.terminalPort = 0;
    o.loadFolders = {package.path()};
    TestServer server(o);
    server.start();
    EXPECT_FALSE(server.dispatcherListening());
    RawClient early;
    EXPECT_FALSE(early.connect(o.port)) << "nothing listens before RUN";

    TerminalClient t;
    ASSERT_TRUE(t.connect(server.terminalPort()));
    EXPECT_EQ(t.line("w $d(^rOBJ(\"%ZQRVXD\"))"), "0");
    EXPECT_TRUE(t.line("d RUN^%ZQRVXD").contains("<NOLINE>")) << "the native dispatcher has no RUN of its own";
    const QByteArray load = t.line("s P0=$System.OBJ.Load(\"" + file.toLatin1() + "\") w !,\"P0=\",P0");
    EXPECT_TRUE(load.endsWith("P0=1")) << load.constData();
    EXPECT_TRUE(load.contains("Loaded routine %ZQRVXD.INT"));
    EXPECT_EQ(t.line("w $d(^rOBJ(\"%ZQRVXD\"))"), "1");

    t.line(kJobScan);
    EXPECT_FALSE(t.line("w P0").toUpper().contains("ZQRVXD"));
    t.line("d RUN^%ZQRVXD");
    EXPECT_TRUE(server.dispatcherListening());
    t.line(kJobScan);
    EXPECT_TRUE(t.line("w P0").contains(":%ZQRVXD")) << "the listening job runs the dispatcher routine";

    RawClient client;
    ASSERT_TRUE(client.connect(o.port, "%SYS"));
    EXPECT_EQ(client.eval("1+2"), "3");
    EXPECT_EQ(client.eval("$$CreateBLOB(\"x\")>0"), "1") << "the native request entry points serve as before";
    t.line("d RUN^%ZQRVXD"); // a second RUN changes nothing
    EXPECT_EQ(client.eval("$zu(67,0," + client.job() + ")"), "2");

    t.line("d HALT^%ZQRVXD");
    EXPECT_FALSE(server.dispatcherListening());
    EXPECT_THROW(client.eval("1"), std::runtime_error) << "HALT ends the dispatcher's jobs";
    RawClient late;
    EXPECT_FALSE(late.connect(o.port));

    // It can run again, and a dispatcher job may halt its own dispatcher.
    t.line("d RUN^%ZQRVXD");
    RawClient again;
    ASSERT_TRUE(again.connect(o.port));
    const RawClient::Reply halt = again.request("x", {"d HALT^%ZQRVXD"});
    Q_UNUSED(halt);
    EXPECT_FALSE(server.dispatcherListening());
    t.line("d RUN^%ZQRVXD");
    RawClient third;
    EXPECT_TRUE(third.connect(o.port));
}

TEST(Bootstrap, LoadersReadOnlyFilesTheyMayAndReportWhatFailed)
{
    QTemporaryDir package;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("x.xml"));
    writeFile(outside, kDispatcherExport);
    const QString save = package.filePath(QStringLiteral("zqrobj.rsa"));
    writeFile(save, "Korvel routines^INT^test\r\nsaved today\r\n"
                    "KRVA.INT^INT^66000,100\r\nKRVA ;a\r\n q 1\r\n\r\n"
                    "KRVB.INC^INC^66000,200\r\n#define KRVB 2\r\n\r\n\r\n");
    const QString bad = package.filePath(QStringLiteral("bad.rsa"));
    writeFile(bad, "Korvel routines^INT^test\r\nsaved\r\nKRVC.INT^INT^1,1\r\nKRVC q\r\n");
    const QString broken = package.filePath(QStringLiteral("broken.xml"));
    writeFile(broken, "<Export><Routine name=\"KRVX\" type=\"INT\">x</Export>");

    TestServerOptions o;
    o.loadFolders = {package.path()};
    TestServer server(o);
    RawClient c;
    ASSERT_TRUE(c.connect(server.start()));

    EXPECT_NE(c.eval("+$System.OBJ.Load(\"" + outside.toLatin1() + "\")"), "1") << "outside the load folders";
    EXPECT_EQ(c.eval("$d(^ROUTINE(\"%ZQRVXD\"))"), "0");
    EXPECT_NE(c.eval("+$System.OBJ.Load(\"" + broken.toLatin1() + "\")"), "1");
    EXPECT_NE(c.eval("+$System.OBJ.Load(\"" + package.filePath(QStringLiteral("../x/../../etc/passwd")).toLatin1() + "\")"), "1");

    EXPECT_EQ(c.eval("$$rload^%Wr(\"" + save.toLatin1() + ":(\"\"UR\"\")\",\"Object\",4,2,1,1,1,0)"), "2");
    EXPECT_EQ(c.eval("$$^KRVA"), "1");
    EXPECT_EQ(c.eval("$d(^rOBJ(\"KRVA\"))_^ROUTINE(\"KRVA\",0)"), "166000,100");
    EXPECT_EQ(c.eval("^rINC(\"KRVB\",0,0)_\"|\"_^rINC(\"KRVB\",0,1)"), "1|#define KRVB 2");
    EXPECT_EQ(c.eval("$$rload^%Wr(\"" + bad.toLatin1() + "\",\"Object\")"), "0") << "a routine cut off loads nothing";
    EXPECT_EQ(c.eval("$d(^ROUTINE(\"KRVC\"))"), "0");
    const RawClient::Reply missing = c.request("r", {"$$rload^%Wr(\"" + package.filePath(QStringLiteral("none.rsa")).toLatin1() + "\",\"Object\")"});
    EXPECT_TRUE(missing.error.startsWith("<NOTOPEN>")) << missing.error.constData();
}

TEST(Bootstrap, RoutineFileParsersRefuseMalformedText)
{
    const QList<QByteArray> badSaves{"", "one line", "no caret\r\nx\r\n",
                                     "d^INT\r\nx\r\nBAD^INT^1,1\r\n q\r\n\r\n",
                                     "d^INT\r\nx\r\nA.MAC^INT^1,1\r\n q\r\n\r\n", "d^INT\r\nx\r\n\r\n"};
    for (const QByteArray &text : badSaves) {
        std::vector<LoadedRoutine> routines;
        QByteArray error;
        EXPECT_FALSE(parseRoutineSaveFile(text, &routines, &error)) << text.constData();
        EXPECT_FALSE(error.isEmpty());
    }
    const QList<QByteArray> badXml{"", "<Other/>", "<Export><Class name=\"A\"/></Export>",
                                   "<Export><Routine name=\"\" type=\"INT\"/></Export>",
                                   "<Export><Routine name=\"A\" type=\"TXT\"/></Export>"};
    for (const QByteArray &text : badXml) {
        std::vector<LoadedRoutine> routines;
        QByteArray error;
        EXPECT_FALSE(parseRoutineExportXml(text, &routines, &error)) << text.constData();
    }
}

#ifdef KRVTESTSRV_PATH

namespace {

int runProgram(const QStringList &args, QByteArray *output = nullptr, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(KRVTESTSRV_PATH), args);
    if (!p.waitForStarted(5000))
        return -1;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return -2;
    if (output)
        *output = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitCode();
}

} // namespace

TEST(Program, KeptInstanceStartsReportsAndStops)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("instance"));
    const std::uint16_t port = freePort();
    const std::uint16_t terminal = freePort();
    const QStringList instance{QStringLiteral("--instance"), folder};
    // Whatever fails below, the background server does not outlive the test.
    struct StopAtEnd {
        QStringList args;
        ~StopAtEnd() { runProgram(args); }
    } stopAtEnd{instance + QStringList{QStringLiteral("stop")}};
    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("status")}), 3);
    QByteArray out;
    const QStringList start = instance + QStringList{QStringLiteral("start"), QStringLiteral("--bootstrap"), QStringLiteral("--port"),
                                                     QString::number(port), QStringLiteral("--terminal-port"),
                                                     QString::number(terminal)};
    ASSERT_EQ(runProgram(start, &out), 0) << out.constData();
    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("status")}), 0);
    EXPECT_EQ(runProgram(start), 0) << "already running";
    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("start"), QStringLiteral("--data"), QStringLiteral("x")}), 2)
        << "the folder keeps the data file";

    // The terminal tool: lines from standard input, the server's answers on standard output.
    ASSERT_EQ(runProgram({QStringLiteral("--terminal"), QString::number(terminal)}, &out,
                         "s ^KRVKept=42\nw \"got \",^KRVKept\n"),
              0);
    EXPECT_TRUE(out.contains("got 42")) << out.constData();

    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("stop")}), 0);
    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("status")}), 3);
    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("stop")}), 0) << "stopping a stopped one is no error";
    // Stopping saved the data, which the next start reads.
    QFile data(QDir(folder).filePath(QStringLiteral("data.glo")));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_TRUE(data.readAll().contains("KRVKept"));
    // Whether the terminal port is free again is not asked: other programs on this machine may
    // take a port the moment it is released, so the status above is the stopped instance's proof.
}

#endif

} // namespace bootstrap_test_p
