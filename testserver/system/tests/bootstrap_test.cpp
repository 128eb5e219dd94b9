// The server before its dispatcher runs: the terminal port, loading routines from files, the
// dispatcher routine's RUN and HALT that an installation loads, and the job scan; then the
// krvtestsrv program's terminal tool and kept instances.

#include "testserver/system/rawclient.h"
#include "testserver/system/dictionarymodel.h"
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
    // Once the port accepts, the server's greeting is read up to its first prompt. The result is
    // false both when the connection is refused and when no prompt follows it.
    bool connect(std::uint16_t port)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        // The greeting has to be consumed here: left in the socket, it would be returned as the
        // output of the first line() call, and each later answer would be one prompt behind.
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
        // The line feed ends the command. MSG_NOSIGNAL turns a write to a closed connection into
        // an error where SIGPIPE would end the test process. The result of send is not looked at:
        // a lost connection shows up as a null text from readToPrompt().
        const QByteArray bytes = text + '\n';
        ::send(FFd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        return readToPrompt();
    }
    // Set only when readToPrompt() gives up without a prompt; after a line that succeeded it still
    // holds its earlier value.
    QByteArray lastOutput;

private:
    // Collects bytes until they end in a prompt, however the server's writes are split over
    // several recv calls. Returns the text before the prompt, or null after a close, an error or a
    // time-out, with the partial text moved to lastOutput.
    QByteArray readToPrompt()
    {
        QByteArray got;
        for (;;) {
            const qsizetype prompt = got.lastIndexOf("\r\n");
            // A prompt is the last line, ends in '>' and has no line feed after it. With a prompt
            // "A>", the bytes "2!\r\nA>" give index 2 and the answer "2!". As the last "\r\n" is
            // searched for, earlier line breaks stay in the answer, such as the one an error
            // message begins with.
            if (prompt >= 0 && got.endsWith('>') && !got.mid(prompt + 2).contains('\n'))
                return got.left(prompt);
            pollfd p{FFd, POLLIN, 0};
            // The ten seconds apply to each wait, not to the whole answer: a command that keeps
            // printing may take longer. A time-out ends the read in the same way as a closed
            // connection.
            if (::poll(&p, 1, 10000) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, qsizetype(n));
        }
        // The null text means that no prompt came; a command that printed nothing gives an empty
        // text, so callers tell the two apart with isNull().
        lastOutput = got;
        return QByteArray();
    }
    // -1 means no socket, so that the destructor of a client that was never connected closes
    // nothing.
    int FFd = -1;
};

// The labels RUN and HALT stand in the first column and pass the work on to %ZQRVXDNET, a routine
// this export does not contain: the server has to supply it. The CDATA section keeps the line
// breaks and leading blanks, which are part of the routine's syntax.
const QByteArray kDispatcherExport =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Export generator=\"Korvel\" version=\"1\">\n"
    "<Routine name=\"%ZQRVXD\" type=\"INT\" languagemode=\"0\"><![CDATA[%ZQRVXD ;request dispatcher\n"
    " q\n"
    "RUN d Listen^%ZQRVXDNET q\n"
    "HALT d Halt^%ZQRVXDNET q]]></Routine>\n"
    "</Export>\n";

// The file is flushed and closed when f goes out of scope, so a server can load it as soon as this
// returns. A failed ASSERT leaves only this helper; the calling test goes on with the failure
// recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A server that may load the files of folder, and a client connected to it.
struct LoadingServer {
    // The server is declared before the client, so it exists when the client connects and is
    // destroyed after it. A constructor cannot use ASSERT, so the outcome is kept in connected,
    // which each test checks before its first request.
    explicit LoadingServer(const QString &folder) : server(options(folder)) { connected = client.connect(server.start()); }
    // Static because it runs in the initializer list, before any member exists.
    static TestServerOptions options(const QString &folder)
    {
        TestServerOptions o;
        o.loadFolders = {folder};
        return o;
    }
    TestServer server;
    RawClient client;
    bool connected = false;
};

// Starts a server on a port of the system's choosing and returns the number; the probe is
// destroyed on return, which releases the port. This serves tests that must name a port before
// anything listens on it, as with a bootstrap server whose dispatcher starts later.
std::uint16_t freePort()
{
    TestServerOptions o;
    TestServer probe(o);
    return probe.start();
}

// Walks the job table with $o until it returns "" and appends "job:name" for each job whose
// $zu(67,0,job) is 2, the name being the sixth "^" piece of $v(-1,job). Job 12 running %ZQRVXD
// adds "12:%ZQRVXD". The list stays in P0 of the terminal's job, so a following "w P0" can print
// it. The doubled blanks after "f" and "q:ix=\"\"" are syntax: those commands have no argument.
const QByteArray kJobScan = "s (P0,ix)=\"\" f  s ix=$o(^$j(ix)) q:ix=\"\"  s:$zu(67,0,ix)=2 P0=P0_ix_\":\"_$p($v(-1,ix),\"^\",6)";

} // namespace

// All lines run in one job, so what one line leaves behind is there for the next: $ZE still holds
// the error of the line before it.
TEST(Terminal, RunsLinesPrintsErrorsAndEndsWithHalt)
{
    TestServerOptions o;
    // Port 0 lets the system choose, so the real number is asked from server.terminalPort() after
    // start().
    o.terminalPort = 0;
    TestServer server(o);
    server.start();
    TerminalClient t;
    ASSERT_TRUE(t.connect(server.terminalPort()));
    // The "!" is inside quotes and therefore printed as a character; outside them it would start a
    // new line.
    EXPECT_EQ(t.line("w 1+1,\"!\""), "2!");
    EXPECT_EQ(t.line("s x=nosuch"), "\r\n<UNDEFINED> *nosuch");
    EXPECT_EQ(t.line("w $ZE"), "<UNDEFINED> *nosuch");
    EXPECT_EQ(t.line("zn \"%SYS\" w $ZNSPACE"), "%SYS");
    // Its job is in the job table while it lasts.
    EXPECT_EQ(t.line("w $d(^$JOB($J)),$zu(67,0,$J)"), "12");
    // "h" ends the job, so no prompt follows and line() returns null; the text printed before the
    // end has to be taken from lastOutput.
    EXPECT_TRUE(t.line("w \"bye\" h").isNull());
    EXPECT_TRUE(t.lastOutput.endsWith("bye"));
}

// The steps build on each other: nothing listens, the routine is loaded, RUN opens the port, HALT
// closes it and ends its jobs, and RUN opens it again. The terminal has its own port and job, so
// it can give these commands while the dispatcher is down.
TEST(Bootstrap, DispatcherStartsOnlyOnceItsRoutineIsLoadedAndRun)
{
    QTemporaryDir package;
    const QString file = package.filePath(QStringLiteral("zqrobj5.xml"));
    writeFile(file, kDispatcherExport);

    TestServerOptions o;
    o.bootstrap = true;
    // The number must be known in advance: the test connects to it before RUN to show that nothing
    // answers there.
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
    // Load prints its messages first, so the "!" puts the status on a line of its own, where
    // endsWith finds it.
    const QByteArray load = t.line("s P0=$System.OBJ.Load(\"" + file.toLatin1() + "\") w !,\"P0=\",P0");
    EXPECT_TRUE(load.endsWith("P0=1")) << load.constData();
    EXPECT_TRUE(load.contains("Loaded routine %ZQRVXD.INT"));
    EXPECT_EQ(t.line("w $d(^rOBJ(\"%ZQRVXD\"))"), "1");

    // The scan before RUN is the control for the one after it: the name must be absent now for its
    // later appearance to prove anything.
    t.line(kJobScan);
    EXPECT_FALSE(t.line("w P0").toUpper().contains("ZQRVXD"));
    t.line("d RUN^%ZQRVXD");
    // Checked without waiting, so RUN has to have the port open by the time the terminal gets its
    // prompt back. That the prompt comes back at all shows that the listening is done by another
    // job.
    EXPECT_TRUE(server.dispatcherListening());
    t.line(kJobScan);
    EXPECT_TRUE(t.line("w P0").contains(":%ZQRVXD")) << "the listening job runs the dispatcher routine";

    RawClient client;
    ASSERT_TRUE(client.connect(o.port, "%SYS"));
    EXPECT_EQ(client.eval("1+2"), "3");
    EXPECT_EQ(client.eval("$$CreateBLOB(\"x\")>0"), "1") << "the native request entry points serve as before";
    t.line("d RUN^%ZQRVXD"); // a second RUN changes nothing
    // The client connected before the second RUN still has its job, which shows that RUN did not
    // restart a dispatcher that was already listening.
    EXPECT_EQ(client.eval("$zu(67,0," + client.job() + ")"), "2");

    t.line("d HALT^%ZQRVXD");
    EXPECT_FALSE(server.dispatcherListening());
    // eval throws when it gets no answer, whereas request returns a reply whose ok is false.
    EXPECT_THROW(client.eval("1"), std::runtime_error) << "HALT ends the dispatcher's jobs";
    RawClient late;
    EXPECT_FALSE(late.connect(o.port));

    // It can run again, and a dispatcher job may halt its own dispatcher.
    t.line("d RUN^%ZQRVXD");
    RawClient again;
    ASSERT_TRUE(again.connect(o.port));
    // The job that sends HALT is one of those HALT ends, so whether a reply arrives is left open.
    // That is why request is used here and its result ignored; eval could throw.
    const RawClient::Reply halt = again.request("x", {"d HALT^%ZQRVXD"});
    Q_UNUSED(halt);
    EXPECT_FALSE(server.dispatcherListening());
    t.line("d RUN^%ZQRVXD");
    RawClient third;
    EXPECT_TRUE(third.connect(o.port));
}

// Each refused load is followed where possible by a look at the globals, because an error status
// alone would not show that nothing had been stored.
TEST(Bootstrap, LoadersReadOnlyFilesTheyMayAndReportWhatFailed)
{
    QTemporaryDir package;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("x.xml"));
    writeFile(outside, kDispatcherExport);
    const QString save = package.filePath(QStringLiteral("zqrobj.rsa"));
    // Two header lines, then for each routine a line with its name, type and time stamp, its code,
    // and an empty line that closes it; one more empty line ends the file.
    writeFile(save, "Korvel routines^INT^test\r\nsaved today\r\n"
                    "KRVA.INT^INT^66000,100\r\nKRVA ;a\r\n q 1\r\n\r\n"
                    "KRVB.INC^INC^66000,200\r\n#define KRVB 2\r\n\r\n\r\n");
    const QString bad = package.filePath(QStringLiteral("bad.rsa"));
    // The same layout, but the text stops after the code, without the empty line that closes the
    // routine.
    writeFile(bad, "Korvel routines^INT^test\r\nsaved\r\nKRVC.INT^INT^1,1\r\nKRVC q\r\n");
    const QString broken = package.filePath(QStringLiteral("broken.xml"));
    writeFile(broken, "<Export><Routine name=\"KRVX\" type=\"INT\">x</Export>");

    LoadingServer s(package.path());
    ASSERT_TRUE(s.connected);
    RawClient &c = s.client;

    // The unary plus turns the status into a number: 1 for success, while an error status gives
    // something else.
    EXPECT_NE(c.eval("+$System.OBJ.Load(\"" + outside.toLatin1() + "\")"), "1") << "outside the load folders";
    EXPECT_EQ(c.eval("$d(^ROUTINE(\"%ZQRVXD\"))"), "0");
    EXPECT_NE(c.eval("+$System.OBJ.Load(\"" + broken.toLatin1() + "\")"), "1");
    // This path begins with the load folder and then climbs out of it, so comparing the beginning
    // of the text would not be enough to refuse it.
    EXPECT_NE(c.eval("+$System.OBJ.Load(\"" + package.filePath(QStringLiteral("../x/../../etc/passwd")).toLatin1() + "\")"), "1");

    // The result is the number of routines loaded, here KRVA and KRVB. The doubled quotes become
    // single ones inside the string, so the file name is followed by :("UR").
    EXPECT_EQ(c.eval("$$rload^%Wr(\"" + save.toLatin1() + ":(\"\"UR\"\")\",\"Object\",4,2,1,1,1,0)"), "2");
    EXPECT_EQ(c.eval("$$^KRVA"), "1");
    // Two values joined: $d gives 1 for the compiled code, and the stamp from the file is
    // 66000,100, hence "166000,100".
    EXPECT_EQ(c.eval("$d(^rOBJ(\"KRVA\"))_^ROUTINE(\"KRVA\",0)"), "166000,100");
    // Node 0 holds the number of lines and node 1 the first line.
    EXPECT_EQ(c.eval("^rINC(\"KRVB\",0,0)_\"|\"_^rINC(\"KRVB\",0,1)"), "1|#define KRVB 2");
    EXPECT_EQ(c.eval("$$rload^%Wr(\"" + bad.toLatin1() + "\",\"Object\")"), "0") << "a routine cut off loads nothing";
    EXPECT_EQ(c.eval("$d(^ROUTINE(\"KRVC\"))"), "0");
    const RawClient::Reply missing = c.request("r", {"$$rload^%Wr(\"" + package.filePath(QStringLiteral("none.rsa")).toLatin1() + "\",\"Object\")"});
    EXPECT_TRUE(missing.error.startsWith("<NOTOPEN>")) << missing.error.constData();
}

// Two classes, the second building on the first, and a routine with its time stamp, in one export.
const QByteArray kClassExport =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Export generator=\"Cache\" version=\"1\">\n"
    "<Class name=\"Demo.Base\">\n"
    "<Super>%Persistent</Super>\n"
    "<ProcedureBlock>1</ProcedureBlock>\n"
    "<Parameter name=\"GREETING\"><Default>hello</Default></Parameter>\n"
    "<Property name=\"Label\"><Type>%String</Type><InitialExpression>\"base\"</InitialExpression>"
    "<Parameter name=\"MAXLEN\" value=\"10\"/></Property>\n"
    "<Method name=\"Hello\"><FormalSpec>who:%String</FormalSpec><ReturnType>%String</ReturnType>\n"
    "<Implementation><![CDATA[ s x=(..#GREETING)_\" \"_who\n q x_\"<\"_..Label_\">\"]]></Implementation></Method>\n"
    "<Storage name=\"Default\"><Type>%Library.CacheStorage</Type><DataLocation>^Demo.BaseD</DataLocation>\n"
    "<Data name=\"BaseDefaultData\"><Value name=\"1\"><Value>%%CLASSNAME</Value></Value>"
    "<Value name=\"2\"><Value>Label</Value></Value></Data></Storage>\n"
    "</Class>\n"
    "<Class name=\"Demo.Kid\">\n"
    "<Super>Demo.Base</Super>\n"
    "<Method name=\"Hello\"><FormalSpec>who</FormalSpec>"
    "<Implementation><![CDATA[ q \"kid:\"_##super(who)]]></Implementation></Method>\n"
    "<Method name=\"Twice\"><ClassMethod>1</ClassMethod><FormalSpec>n</FormalSpec><CodeMode>expression</CodeMode>"
    "<Implementation>n*2</Implementation></Method>\n"
    "</Class>\n"
    "<Routine name=\"KRVL\" type=\"MAC\" timestamp=\"66000,3661\"><![CDATA[KRVL ;loaded\n q 7]]></Routine>\n"
    "</Export>\n";

TEST(Bootstrap, LoadReadsClassesAndCompilesThemWhenAsked)
{
    QTemporaryDir package;
    const QString classes = package.filePath(QStringLiteral("classes.xml"));
    writeFile(classes, kClassExport);
    QByteArray changed = kClassExport;
    // The second file keeps Demo.Base with a different Hello and has Demo.Kid2 in place of
    // Demo.Kid, so one load both replaces a class and adds one.
    changed.replace("q x_\"<\"", "q \"changed \"_x_\"<\"").replace("<Class name=\"Demo.Kid\">", "<Class name=\"Demo.Kid2\">");
    const QString second = package.filePath(QStringLiteral("second.xml"));
    writeFile(second, changed);
    const QString badCode = package.filePath(QStringLiteral("badcode.xml"));
    writeFile(badCode, "<Export><Class name=\"Demo.Bad\"><Method name=\"M\"><Implementation> s x=(</Implementation>"
                       "</Method></Class></Export>");
    const QString halfBad = package.filePath(QStringLiteral("halfbad.xml"));
    // The first class is well formed and the second has a property without a name; the good one
    // comes first to show that it is not stored before the bad one is found.
    writeFile(halfBad, "<Export><Class name=\"Demo.Good\"><Super>%RegisteredObject</Super></Class>"
                       "<Class name=\"Demo.Nameless\"><Property><Type>%String</Type></Property></Class></Export>");

    LoadingServer s(package.path());
    ASSERT_TRUE(s.connected);
    RawClient &c = s.client;
    // A null flags text leaves the second argument out altogether, while an empty one would be
    // passed as "". With flags "ck" the expression ends in ,"ck").
    auto load = [&](const QString &file, const QByteArray &flags) {
        return c.eval("+$System.OBJ.Load(\"" + file.toLatin1() + "\"" + (flags.isNull() ? "" : ",\"" + flags + '"') + ')');
    };
    const QByteArray compiled = "##class(%Library.CompiledClass).%ExistsId(\"Demo.Kid\")";

    ASSERT_EQ(load(classes, {}), "1");
    EXPECT_EQ(c.eval(compiled), "0") << "no compile without the flag";
    EXPECT_EQ(c.eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Demo.Base\")"), "1");
    // Run after a load without compiling, so these expressions work from the definitions alone. In
    // the first, Demo.Kid's Hello calls its superclass, where x becomes "hello you" and the
    // Label's initial value is added as "<base>"; "kid:" is then put in front.
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"##class(Demo.Kid).%New().Hello(\"you\")", "kid:hello you<base>"},
        {"##class(Demo.Kid).Twice(21)", "42"},
        {"##class(Demo.Base).#GREETING", "hello"},
        {"^KRVClassDef(\"Demo.Base\",\"Properties\",1,\"Parameters\",\"MAXLEN\")", "10"},
        {"##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Kid\").Super", "Demo.Base"},
        {"##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Base\").ProcedureBlock", "1"},
        {"^KRVClassDef(\"Demo.Base\",\"Storages\",1,\"Data\",1,\"Values\",2,\"Value\")", "Label"},
        {"$$^KRVL", "7"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(c.eval(k.expression), QByteArray(k.expected)) << k.expression;
    // The routine's time stamp is the one in the file; the classes' the moment they were loaded.
    EXPECT_EQ(c.eval("##class(%RoutineMgr).TS(\"KRVL.MAC\")"), c.eval("$zd(66000,3)_\" 01:01:01\""));
    // The stamp compared above is 3661 seconds after midnight, which is 01:01:01. It belongs to
    // the MAC routine the file contains, and the INT name has none.
    EXPECT_EQ(c.eval("##class(%RoutineMgr).TS(\"KRVL.INT\")"), "");
    // Only the date is compared, as the second at which the load ran is not known here.
    EXPECT_EQ(c.eval("$p(##class(%RoutineMgr).TS(\"Demo.Kid.cls\"),\" \")"), c.eval("$zd($h,3)"));

    // Loaded again with the compile flag: the definitions are replaced and compiled.
    ASSERT_EQ(load(second, "ck"), "1");
    // Demo.Kid2 has no changed code itself: "changed" comes through ##super from the replaced
    // Demo.Base.
    EXPECT_EQ(c.eval("##class(Demo.Kid2).%New().Hello(\"me\")"), "kid:changed hello me<base>");
    EXPECT_EQ(c.eval("##class(%Library.CompiledClass).%ExistsId(\"Demo.Kid2\")"), "1");
    EXPECT_EQ(c.eval(compiled), "0") << "a class of the first file only";

    // Code that does not compile: stored, not compiled, an error status.
    EXPECT_NE(load(badCode, "c"), "1");
    EXPECT_EQ(c.eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Demo.Bad\")"), "1");
    EXPECT_EQ(c.eval("##class(%Library.CompiledClass).%ExistsId(\"Demo.Bad\")"), "0");
    // A file with one malformed class loads nothing of it.
    EXPECT_NE(load(halfBad, "c"), "1");
    EXPECT_EQ(c.eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Demo.Good\")"), "0");
}

TEST(Bootstrap, CompileFlagsOfALoad)
{
    QTemporaryDir package;
    const QString file = package.filePath(QStringLiteral("one.xml"));
    writeFile(file, "<Export><Class name=\"Demo.One\"><Super>%RegisteredObject</Super></Class></Export>");
    LoadingServer s(package.path());
    ASSERT_TRUE(s.connected);
    RawClient &c = s.client;
    // Flags are read from left to right and the last word on "c" counts. A minus applies to the
    // letters after it until a plus, so "-cd" switches off both, while "-d+c" switches "c" on
    // again. In "c/nocompile" the later qualifier wins.
    const struct {
        const char *flags;
        bool compiles;
    } cases[] = {
        {"", false}, {"k", false}, {"c", true}, {"CK", true}, {"ck-d", true}, {"k-c", false},
        {"-cd", false}, {"-d+c", true}, {"/compile", true}, {"/nocompile", false}, {"c/nocompile", false},
    };
    for (const auto &k : cases) {
        // The compiled class of the previous row has to go first, or a row that does not compile
        // would still find it. The definition may stay, since each load replaces it.
        c.request("x", {"k ^KRVCompiled(\"Demo.One\")"});
        ASSERT_EQ(c.eval("+$System.OBJ.Load(\"" + file.toLatin1() + "\",\"" + k.flags + "\")"), "1") << k.flags;
        EXPECT_EQ(c.eval("##class(%Library.CompiledClass).%ExistsId(\"Demo.One\")"), k.compiles ? "1" : "0") << k.flags;
    }
}

TEST(Bootstrap, RoutineFileParsersRefuseMalformedText)
{
    // In order: nothing at all, a single line, a first line without "^", a routine name without a
    // type, a name whose type differs from the piece after it, and a file without routines.
    const QList<QByteArray> badSaves{"", "one line", "no caret\r\nx\r\n",
                                     "d^INT\r\nx\r\nBAD^INT^1,1\r\n q\r\n\r\n",
                                     "d^INT\r\nx\r\nA.MAC^INT^1,1\r\n q\r\n\r\n", "d^INT\r\nx\r\n\r\n"};
    for (const QByteArray &text : badSaves) {
        std::vector<LoadedRoutine> routines;
        QByteArray error;
        EXPECT_FALSE(parseRoutineSaveFile(text, &routines, &error)) << text.constData();
        EXPECT_FALSE(error.isEmpty());
    }
    // The third text holds a class, which this parser refuses because it takes routines alone;
    // classes go through parseExportXml.
    const QList<QByteArray> badXml{"", "<Other/>", "<Export><Class name=\"A\"/></Export>",
                                   "<Export><Routine name=\"\" type=\"INT\"/></Export>",
                                   "<Export><Routine name=\"A\" type=\"TXT\"/></Export>"};
    for (const QByteArray &text : badXml) {
        std::vector<LoadedRoutine> routines;
        QByteArray error;
        EXPECT_FALSE(parseRoutineExportXml(text, &routines, &error)) << text.constData();
    }
    // Classes: a name the server takes, members with names, keywords that are plain text.
    const QList<QByteArray> badClasses{
        "<Export><Class/></Export>",
        "<Export><Class name=\"1A\"/></Export>",
        "<Export><Class name=\"A..B\"/></Export>",
        "<Export><Class name=\"A.\"/></Export>",
        "<Export><Class name=\"A\"><Method><FormalSpec/></Method></Class></Export>",
        "<Export><Class name=\"A\"><Super><x/></Super></Class></Export>",
        "<Export><Class name=\"A\"><Storage name=\"S\"><Data><Value name=\"1\"/></Data></Storage></Class></Export>",
        "<Export><Class name=\"A\"><Super>B</Super></Export>",
        "<Export><Global name=\"A\"/></Export>",
        "<Export><Class name=\"A\"><Widget name=\"X\"><Data>y</Data></Widget></Class></Export>",  // not kept here
        "<Export><Class name=\"A\"><Methods>x</Methods></Class></Export>",   // where members are kept
        "<Export><Class name=\"A\"><Property name=\"P\"><Parameters>x</Parameters></Property></Class></Export>",
    };
    for (const QByteArray &text : badClasses) {
        // A new result for each text, so that nothing an earlier one left behind can influence the
        // next.
        ExportContents contents;
        QByteArray error;
        EXPECT_FALSE(parseExportXml(text, &contents, &error)) << text.constData();
        EXPECT_FALSE(error.isEmpty()) << text.constData();
    }
    // What a good one becomes: line ends of code as the dictionary keeps them, parameters apart
    // from members, a keyword that names a member elsewhere (an index's Data) as a keyword.
    ExportContents contents;
    QByteArray error;
    ASSERT_TRUE(parseExportXml("<Export><Class name=\"%A.B2\"><Abstract>1</Abstract>"
                               "<Parameter name=\"P\"><Default>5</Default></Parameter>"
                               "<Property name=\"X\"><Parameter name=\"MAXLEN\" value=\"3\"/></Property>"
                               "<Index name=\"I\"><Data>X</Data><Properties>X</Properties></Index>"
                               "<Method name=\"M\"><Implementation> s a=1\r\n q a\n</Implementation></Method>"
                               "</Class></Export>", &contents, &error)) << error.constData();
    ASSERT_EQ(contents.classes.size(), 1u);
    const DictData &cls = contents.classes.front();
    EXPECT_EQ(cls.name, "%A.B2");
    EXPECT_EQ(cls.field("Abstract").toBytes(), "1");
    ASSERT_NE(cls.findList("Parameters"), nullptr);
    EXPECT_EQ(cls.findList("Parameters")->front().field("Default").toBytes(), "5");
    // A property's parameter is kept in the property's own map and does not join the class's
    // Parameters list, which holds P.
    EXPECT_EQ(cls.findList("Properties")->front().parameters.at("MAXLEN"), "3");
    EXPECT_EQ(cls.findList("Indices")->front().field("Data").toBytes(), "X");
    // An XML reader delivers each line end as a bare line feed, so the parser has to put "\r\n"
    // back. The last line, which had only "\n" in the text, gets the same ending.
    EXPECT_EQ(cls.findList("Methods")->front().stream, " s a=1\r\n q a\r\n");
}

#ifdef KRVTESTSRV_PATH

namespace {

// Returns the program's exit code, or -1 when it did not start and -2 when it was still running
// after 30 seconds, so neither failure can pass for one of the codes the tests expect.
int runProgram(const QStringList &args, QByteArray *output = nullptr, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(KRVTESTSRV_PATH), args);
    if (!p.waitForStarted(5000))
        return -1;
    p.write(input);
    // Closing the channel gives the program an end of input after the last line; the terminal tool
    // would otherwise go on waiting for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return -2;
    // Standard output comes first and the errors after it, so the text does not show the order in
    // which the two were written.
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
        // The destructor also runs when an ASSERT leaves the test early. The object is declared
        // after dir, so the server is stopped while its folder still exists, and a stop after the
        // regular one does no harm.
        QStringList args;
        ~StopAtEnd() { runProgram(args); }
    } stopAtEnd{instance + QStringList{QStringLiteral("stop")}};
    // The exit codes used below: status gives 3 when the instance is not running and 0 when it is,
    // and a refused command line gives 2.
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
    // Searched for with contains because prompts and other terminal text surround the answer. The
    // global set here is also what the data file must hold after the stop.
    EXPECT_TRUE(out.contains("got 42")) << out.constData();

    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("stop")}), 0);
    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("status")}), 3);
    EXPECT_EQ(runProgram(instance + QStringList{QStringLiteral("stop")}), 0) << "stopping a stopped one is no error";
    // Stopping saved the data, which the next start reads.
    QFile data(QDir(folder).filePath(QStringLiteral("data.glo")));
    // Read only after the stop, as the server keeps the data in memory while it runs and this test
    // relies on the save made at the end.
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_TRUE(data.readAll().contains("KRVKept"));
    // Whether the terminal port is free again is not asked: other programs on this machine may
    // take a port the moment it is released, so the status above is the stopped instance's proof.
}

#endif

} // namespace bootstrap_test_p
