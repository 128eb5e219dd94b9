// $System.OBJ.Load with the rest of what an XML export holds: XData members of classes, CSP
// pages and projects, read back through the dictionary objects, %File, the project class and the
// stored nodes the programs read; and files that are refused store nothing.

#include "testserver/system/dictionarymodel.h"
#include "testserver/system/routineload.h"
#include "testserver/system/tests/clientfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

using namespace ts;

namespace {

// Fixture for tests that drive the server as a client would. A test builds an export as text,
// load() writes it to a host file and has the server load it, and the results are read back over
// the client connection or straight from the sandbox folder. The server session and the test share
// the variable sc, which holds the status of the latest load or save until something sets it
// again. Googletest builds a new fixture for each test, so the folders, the file counter and the
// stored data do not carry over.
class ExportLoad : public ServerClientTest {
protected:
    // Reads the members files and sandbox, so the base must ask for the options after this object
    // is fully constructed. A virtual call from the base constructor would not reach this
    // override.
    TestServerOptions serverOptions() override
    {
        TestServerOptions o;
        // load() writes its exports into this same folder, so the path it hands to the server lies
        // inside a folder the server was told to load from.
        o.loadFolders = {files.path()};
        o.sandboxDir = sandbox.path();
        // Two CSP applications: "app" and "other".
        QDir(sandbox.path()).mkpath(QStringLiteral("cspfiles/app"));
        // The folder is what makes the application exist: a page for "/csp/nosuch/", which has no
        // folder here, is refused in a later test.
        QDir(sandbox.path()).mkpath(QStringLiteral("cspfiles/other"));
        return o;
    }

    // Writes the export into a file of its own and loads it: the %Status.
    QByteArray load(const QByteArray &xml, const QByteArray &flags = {})
    {
        // The counter goes up before use, so the first file is export1.xml and a second load in
        // the same test gets export2.xml instead of overwriting the first.
        const QString file = files.filePath(QStringLiteral("export%1.xml").arg(++fileCount));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
        // Closing writes out what QFile still buffers. The server opens the file by its path, so
        // without this it could read a shorter one.
        f.close();
        // The status stays in the session variable sc, where errorText() finds it. Ask for the
        // error text before the next load or save replaces it.
        client.execute("s sc=$System.OBJ.Load(\"" + file.toLatin1() + "\",\"" + flags + "\")");
        return client.eval("sc");
    }
    static QByteArray exportOf(const QByteArray &body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export generator=\"Cache\" version=\"25\">\n" + body
               + "\n</Export>\n";
    }
    QByteArray hostFile(const QString &relative) const
    {
        QFile f(QDir(sandbox.path()).filePath(relative));
        // The marker keeps a missing file apart from an empty one: the page empty.csp must read
        // back as an empty text, while a page that was refused must give the marker.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Every file below the sandbox, as relative paths.
    QStringList sandboxFiles() const
    {
        QStringList found;
        QDir root(sandbox.path());
        // A std::function rather than auto, because the lambda calls itself and an auto variable
        // cannot be used inside its own initializer.
        const std::function<void(const QString &)> walk = [&](const QString &at) {
            // The System flag adds entries a plain listing leaves out, such as FIFOs and sockets
            // on Unix, so that an unexpected one would show up in the comparison too.
            const QFileInfoList infos = QDir(at).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
            for (const QFileInfo &info : infos) {
                // A link to a folder is listed as an entry and not entered. Otherwise the link
                // that one test makes from app to other would list the files of other twice.
                if (info.isDir() && !info.isSymLink())
                    walk(info.filePath());
                else
                    found << root.relativeFilePath(info.filePath());
            }
        };
        walk(sandbox.path());
        // Snapshots are compared with ==, so the order must not depend on how the folders happen
        // to be listed.
        found.sort();
        return found;
    }

    RawClient &c() { return client; }

    // The folder and what is in it are deleted when the fixture object is destroyed at the end of
    // the test.
    QTemporaryDir files;
    QTemporaryDir sandbox;
    int fileCount = 0;
};

// Works on the session's sc, not on an argument, so it describes whichever load or save set that
// variable last.
QByteArray errorText(RawClient &c) { return c.eval("$system.Status.GetErrorText(sc)"); }

} // namespace

TEST_F(ExportLoad, XDataKeepsItsTextAndKeywords)
{
    // Each fragment becomes one XData block of a single class. The data is what the stream must
    // return: line breaks come back as CR LF, whether the export held LF or CR LF, and characters
    // come back as single bytes.
    const struct {
        const char *fragment;
        QByteArray data;
        const char *keyword; // "Name=value" read from the definition, or ""
    } cases[] = {
        // The export's own layout: a line break after the opening and before the closing.
        {"<XData name=\"UrlMap\"><Description>Routes</Description><Data><![CDATA[\n<Routes>\n"
         "\t<Route Url=\"/a\" Method=\"GET\" Call=\"A\"/>\n</Routes>\n]]></Data></XData>",
         "<Routes>\r\n\t<Route Url=\"/a\" Method=\"GET\" Call=\"A\"/>\r\n</Routes>\r\n", "Description=Routes"},
        // "]]>" inside, written as two sections; no final line break.
        {"<XData name=\"Nested\"><Data><![CDATA[<x><![CDATA[a]]]]><![CDATA[></x>]]></Data></XData>",
         "<x><![CDATA[a]]></x>", ""},
        // Escaped text, no section; a character beyond ASCII.
        {"<XData name=\"Escaped\"><Data>&lt;a href=&quot;x&amp;y&quot;&gt;'&#233;'&lt;/a&gt;</Data></XData>",
         "<a href=\"x&y\">'\xE9'</a>", ""},
        // Empty lines inside are kept; only the first line break is the export's.
        {"<XData name=\"Blank\"><MimeType>text/plain</MimeType><Data><![CDATA[\n\nline\n\n]]></Data></XData>",
         "\r\nline\r\n\r\n", "MimeType=text/plain"},
        {"<XData name=\"Empty\"><XMLNamespace>http://example.com/x</XMLNamespace><SchemaSpec>A.B</SchemaSpec>"
         "<Data></Data></XData>",
         "", "XMLNamespace=http://example.com/x"},
        {"<XData name=\"Json\"><MimeType>application/json</MimeType><Internal>1</Internal>"
         "<Data><![CDATA[{\"a\":1,\r\n\"b\":[2]}]]></Data></XData>",
         "{\"a\":1,\r\n\"b\":[2]}", "Internal=1"},
    };
    QByteArray body = "<Class name=\"Demo.X\"><Super>%RegisteredObject</Super>\n";
    for (const auto &k : cases)
        body += QByteArray(k.fragment) + '\n';
    // The method gives the compiled class something to call, and its CDATA opens with a line break
    // just as the first XData block does.
    body += "<Method name=\"M\"><Implementation><![CDATA[\n q 1\n]]></Implementation></Method></Class>";
    // The c in the flags asks for a compile. Without it there would be no compiled class to look
    // up and no method M to run below.
    ASSERT_EQ(load(exportOf(body), "ck"), "1") << errorText(client).constData();

    RawClient &c = client;
    EXPECT_EQ(c.eval("##class(%Library.CompiledClass).%ExistsId(\"Demo.X\")"), "1") << "XData does not stop a compile";
    c.execute("s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.X\")");
    ASSERT_EQ(c.eval("o.XDatas.Count()"), QByteArray::number(std::size(cases)));
    int position = 0;
    for (const auto &k : cases) {
        // Takes the text between the first pair of quotes, so name must be the first attribute of
        // the fragment: splitting <XData name="UrlMap"> at the quotes gives UrlMap as part 1.
        const QByteArray name = QByteArray(k.fragment).split('"').value(1);
        // Raised before use because positions in the XDatas list count from 1.
        ++position;
        SCOPED_TRACE(name.constData());
        EXPECT_EQ(c.eval("o.XDatas.GetAt(" + QByteArray::number(position) + ").Name"), name) << "in the file's order";
        const QByteArray id = "\"Demo.X||" + name + "\"";
        EXPECT_EQ(c.eval("##class(%Dictionary.XDataDefinition).%ExistsId(" + id + ")"), "1");
        c.execute("s x=##class(%Dictionary.XDataDefinition).%OpenId(" + id + ")");
        EXPECT_EQ(c.eval("x.Data.Read(32000)"), k.data);
        // The size counts CR and LF separately. The Blank block keeps an empty line, "line" and
        // another empty line, which makes 2 + 4 + 2 + 2 = 10 bytes.
        EXPECT_EQ(c.eval("x.Data.Size"), QByteArray::number(k.data.size()));
        // An empty keyword starts with the terminating zero, which skips the check for blocks
        // without one.
        if (*k.keyword) {
            const QByteArray keyword = k.keyword;
            // Cut at the first equals sign: "MimeType=text/plain" becomes the property MimeType
            // and the value text/plain.
            const qsizetype eq = keyword.indexOf('=');
            EXPECT_EQ(c.eval("x." + keyword.left(eq)), keyword.mid(eq + 1));
        }
    }
    // The stored layout the dictionary's readers share.
    EXPECT_EQ(c.eval("^KRVClassDef(\"Demo.X\",\"XDatas\",1)"), "UrlMap");
    EXPECT_EQ(c.eval("^KRVClassDef(\"Demo.X\",\"XDatas\",1,\"Data\",2)"), "\t<Route Url=\"/a\" Method=\"GET\" Call=\"A\"/>");
    // A method's code loses the export's first line break the same way.
    EXPECT_EQ(c.eval("##class(%Dictionary.MethodDefinition).%OpenId(\"Demo.X||M\").Implementation.Read(100)"),
              " q 1\r\n");
    EXPECT_EQ(c.eval("##class(Demo.X).%New().M()"), "1");
}

TEST_F(ExportLoad, XDataSurvivesSavesThatDoNotTouchIt)
{
    // Two blocks and a method: the method is what the save removes, and the blocks are what it
    // must leave alone.
    ASSERT_EQ(load(exportOf("<Class name=\"Demo.Keep\"><XData name=\"A\"><Data>one</Data></XData>"
                            "<XData name=\"B\"><Data>two</Data></XData>"
                            "<Method name=\"M\"><Implementation> q 1</Implementation></Method></Class>")),
              "1") << errorText(client).constData();
    RawClient &c = client;
    // What the development environment does on a save: open, empty the lists it knows, refill.
    c.execute("s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Keep\",0) d o.Methods.Clear() s sc=o.%Save()");
    // Here sc is the status of the %Save call, no longer that of the load.
    ASSERT_EQ(c.eval("sc"), "1");
    // Shows that the save did rewrite the class. If it had changed nothing, finding the XData
    // afterwards would prove little.
    EXPECT_EQ(c.eval("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Keep\").Methods.Count()"), "0");
    EXPECT_EQ(c.eval("##class(%Dictionary.XDataDefinition).%OpenId(\"Demo.Keep||B\").Data.Read(10)"), "two");
    // XData written through the dictionary objects, and removed.
    c.execute("s x=##class(%Dictionary.XDataDefinition).%New(\"Demo.Keep:C\") d x.Data.Write(\"<c/>\") s sc=x.%Save()");
    ASSERT_EQ(c.eval("sc"), "1");
    // A and B hold positions 1 and 2, so the new block must land in position 3, with its one line
    // of text in Data node 1.
    EXPECT_EQ(c.eval("^KRVClassDef(\"Demo.Keep\",\"XDatas\",3)_\"=\"_^KRVClassDef(\"Demo.Keep\",\"XDatas\",3,\"Data\",1)"),
              "C=<c/>");
    // The plus sign turns the status into a number: 1 for success, 0 for an error status, whose
    // text starts with a zero.
    EXPECT_EQ(c.eval("+##class(%Dictionary.XDataDefinition).%DeleteId(\"Demo.Keep||A\")"), "1");
    // Walks positions 1 to Count, so it gives "BC" only if the list closes up after A is deleted
    // and B and C keep their order.
    c.execute("s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Keep\"),l=\"\" f i=1:1:o.XDatas.Count() s l=l_o.XDatas.GetAt(i).Name");
    EXPECT_EQ(c.eval("l"), "BC");
}

// The same on a server whose dictionary has no XData classes yet.
class ExportLoadOlderServer : public ExportLoad {
protected:
    TestServerOptions serverOptions() override
    {
        // Starts from the parent's options so that the load folder and the sandbox stay the same
        // and only the version profile differs.
        TestServerOptions o = ExportLoad::serverOptions();
        o.profile = VersionProfile::V42;
        return o;
    }
};

TEST_F(ExportLoadOlderServer, OlderDictionariesKeepXDataTheyCannotShow)
{
    ASSERT_EQ(load("<Export><Class name=\"Demo.Old\"><XData name=\"A\"><Data>kept</Data></XData>"
                   "<Property name=\"P\"><Type>%String</Type></Property></Class></Export>"),
              "1");
    RawClient &c = client;
    // An error is the expected answer here, so the call goes through request(), whose result
    // carries the error text to compare.
    EXPECT_TRUE(c.request("r", {"##class(%Dictionary.XDataDefinition).%ExistsId(\"Demo.Old||A\")"}).error.startsWith(
        "<CLASS DOES NOT EXIST>"));
    // A save through the older class object, which has no XData list, keeps them.
    c.execute("s o=##class(%ClassDefinition).%OpenId(\"Demo.Old\") d o.Properties.Clear() s sc=o.%Save()");
    ASSERT_EQ(c.eval("sc"), "1");
    // $d gives 0 only when neither the node nor anything below it exists. The cleared list is
    // gone, so the save really wrote the class whose XData is checked next.
    EXPECT_EQ(c.eval("$d(^KRVClassDef(\"Demo.Old\",\"Properties\"))"), "0");
    // Read from the global, since no dictionary class of this server can show the block.
    EXPECT_EQ(c.eval("^KRVClassDef(\"Demo.Old\",\"XDatas\",1,\"Data\",1)"), "kept");
}

TEST_F(ExportLoad, CspPagesAreWrittenIntoTheirApplicationsFolder)
{
    // The cases cover an application with and without its closing slash, a page in subfolders that
    // do not exist yet, a name and text beyond ASCII, and an empty page. Unlike XData, pages keep
    // plain LF line breaks, but the export's first one is dropped here too.
    const struct {
        const char *application;
        const char *name;
        const char *text;     // the element's content
        QByteArray expected;  // the file
        const char *file;     // below the sandbox
    } cases[] = {
        {"/csp/app/", "index.csp", "<![CDATA[\n<html>\n<body>#(1+2)#</body>\n</html>\n]]>",
         "<html>\n<body>#(1+2)#</body>\n</html>\n", "cspfiles/app/index.csp"},
        {"/csp/app", "js/lib/app.js", "<![CDATA[if (a < b && c) { x = \"]]]]><![CDATA[>\"; }]]>",
         "if (a < b && c) { x = \"]]>\"; }", "cspfiles/app/js/lib/app.js"},
        {"/csp/other/", "caf\xC3\xA9.csp", "&lt;p&gt;caf&#233;&lt;/p&gt;", "<p>caf\xE9</p>", "cspfiles/other/caf\xE9.csp"},
        {"/csp/app/", "empty.csp", "", "", "cspfiles/app/empty.csp"},
    };
    QByteArray body;
    for (const auto &k : cases)
        body += "<CSP name=\"" + QByteArray(k.name) + "\" application=\"" + k.application + "\" default=\"1\">" + k.text
                + "</CSP>\n";
    ASSERT_EQ(load(exportOf(body)), "1") << errorText(client).constData();
    RawClient &c = client;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The expected path is written in Latin-1, while the name attribute in the export is
        // UTF-8. Both must lead to the same name on disk.
        const QString relative = QString::fromLatin1(k.file);
        EXPECT_EQ(hostFile(relative), k.expected);
        // Where the programs find it: the file name of its URL, and %File reading that file.
        const QByteArray application = k.application;
        // Puts exactly one slash between the two parts, so "/csp/app" and "js/lib/app.js" give
        // "/csp/app/js/lib/app.js". The name is turned from UTF-8 into the single-byte text the
        // server uses.
        const QByteArray url = (application.endsWith('/') ? application : application + '/')
                               + QString::fromUtf8(k.name).toLatin1();
        const QByteArray fileName = c.eval("##class(%KRVProject).GetFileNameByUrl(\"" + url + "\")");
        // The server names files from the sandbox as its root: the page index.csp of /csp/app/ is
        // "/cspfiles/app/index.csp".
        EXPECT_EQ(fileName, "/" + relative.toLatin1());
        c.execute("s f=##class(%File).%New(\"" + fileName + "\") d f.Open(\"R\") s n=f.Size,t=f.Read(32000) d f.Close()");
        // Size covers the whole file although the read below returns one line: for index.csp it is
        // 36 bytes, while the text read is just the html tag.
        EXPECT_EQ(c.eval("n"), QByteArray::number(k.expected.size()));
        EXPECT_EQ(c.eval("t"), k.expected.split('\n').value(0)) << "a line at a time";
    }
    // Asked with the URL of a subfolder, the list holds the one page below it, given as a file
    // name and not as a URL.
    EXPECT_EQ(c.eval("$lts(##class(%KRVProject).GetCSPFiles(\"/csp/app/js/lib/\"))"), "/cspfiles/app/js/lib/app.js");
    // Loaded again, a page replaces the file.
    ASSERT_EQ(load(exportOf("<CSP name=\"index.csp\" application=\"/csp/app/\">new</CSP>")), "1");
    // The new text is shorter than the old page, so anything left of the old content would show
    // after it.
    EXPECT_EQ(hostFile(QStringLiteral("cspfiles/app/index.csp")), "new");
}

// Each case puts one unacceptable page among good content: a class, a routine and a page before it
// and a project after it. The load must fail because of that page and leave neither files nor
// globals behind. The cases share one server, so something stored by one of them would also fail
// the later ones.
TEST_F(ExportLoad, UnsafeCspPagesRefuseTheWholeFile)
{
    // A link inside one application that leads into another.
    ASSERT_TRUE(QFile::link(QDir(sandbox.path()).filePath(QStringLiteral("cspfiles/other")),
                            QDir(sandbox.path()).filePath(QStringLiteral("cspfiles/app/elsewhere"))));
    // Taken after the link is made, so the link itself is part of both lists.
    const QStringList before = sandboxFiles();
    // The names cover dot segments, absolute paths, empty segments, backslashes, a colon, percent
    // codes, URL query and fragment marks, a control character, and names that end in no file.
    // "elsewhere/x.csp" looks ordinary and is refused only because of the link. The last five
    // cases have a good name and an application that does not exist or is not written as one.
    const struct {
        const char *application;
        const char *name;
    } cases[] = {
        {"/csp/app/", "../other/x.csp"},
        {"/csp/app/", "a/../../other/x.csp"},
        {"/csp/app/", ".."},
        {"/csp/app/", "."},
        {"/csp/app/", "a/./x.csp"},
        {"/csp/app/", "/etc/passwd"},
        {"/csp/app/", "a//x.csp"},
        {"/csp/app/", "a\\..\\..\\x.csp"},
        {"/csp/app/", "c:x.csp"},
        {"/csp/app/", "%2e%2e/other/x.csp"},
        {"/csp/app/", "x.csp%3F"},
        {"/csp/app/", "x.csp?y=1"},
        {"/csp/app/", "x.csp#top"},
        {"/csp/app/", ""},
        {"/csp/app/", "js/"},
        {"/csp/app/", "elsewhere/x.csp"},
        {"/csp/app/", "a&#9;b.csp"},
        {"/csp/nosuch/", "x.csp"},
        {"/other/", "x.csp"},
        {"/csp/", "x.csp"},
        {"/csp/../cspfiles/app/", "x.csp"},
        {"", "x.csp"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.application) + " + " + k.name);
        // Everything else in the file is good and comes first.
        const QByteArray xml = exportOf("<Class name=\"Demo.Before\"><Super>%RegisteredObject</Super></Class>\n"
                                        "<Routine name=\"KRVBEFORE\" type=\"MAC\"><![CDATA[KRVBEFORE q 1]]></Routine>\n"
                                        "<CSP name=\"good.csp\" application=\"/csp/app/\">good</CSP>\n"
                                        "<CSP name=\"" + QByteArray(k.name) + "\" application=\"" + k.application
                                        + "\">bad</CSP>\n"
                                        "<Project name=\"Before\"><Items><ProjectItem name=\"Demo.Before\" type=\"CLS\"/>"
                                        "</Items></Project>");
        const QByteArray status = load(xml);
        EXPECT_EQ(client.eval("+sc"), "0") << status.constData();
        EXPECT_TRUE(errorText(client).contains("CSP")) << "refused for the page: " << errorText(client).constData();
        // good.csp stands before the refused page, so writing pages one by one while reading would
        // leave it behind.
        EXPECT_EQ(sandboxFiles(), before) << "no file is written";
        // Three $d results side by side, one each for the class, the routine and the project. Each
        // must be 0; a stored entry would put a nonzero value in its place.
        EXPECT_EQ(client.eval("$d(^KRVClassDef(\"Demo.Before\"))_$d(^rMAC(\"KRVBEFORE\"))_$d(^KRVProject(\"Before\"))"),
                  "000");
    }
}

// A file with text that 8-bit server text cannot hold stores nothing rather than text changed.
TEST_F(ExportLoad, TextServerTextCannotHoldRefusesTheWholeFile)
{
    const QStringList before = sandboxFiles();
    // The character that does not fit is in the last element, so everything before it has been
    // read by the time it turns up.
    const QByteArray xml = exportOf("<Class name=\"Demo.Before\"><Super>%RegisteredObject</Super></Class>\n"
                                    "<Routine name=\"KRVBEFORE\" type=\"MAC\"><![CDATA[KRVBEFORE q 1]]></Routine>\n"
                                    "<CSP name=\"good.csp\" application=\"/csp/app/\">good</CSP>\n"
                                    "<Project name=\"Before\"><Items><ProjectItem name=\"Demo.Before\" type=\"CLS\"/>"
                                    "</Items></Project>\n"
                                    "<Class name=\"Demo.Wide\"><Description>caf\xC3\xA9 \xE2\x82\xAC</Description></Class>");
    const QByteArray status = load(xml);
    EXPECT_EQ(client.eval("+sc"), "0") << status.constData();
    EXPECT_TRUE(errorText(client).contains("character U+20AC at line 7, column 43 is beyond what server text holds"))
        << errorText(client).constData();
    EXPECT_EQ(sandboxFiles(), before) << "no file is written";
    EXPECT_EQ(client.eval("$d(^KRVClassDef(\"Demo.Before\"))_$d(^rMAC(\"KRVBEFORE\"))_$d(^KRVProject(\"Before\"))"),
              "000");
}

// Loads two projects from one export and checks them through the project object and the stored
// nodes, then loads one of them again in a reduced form to see what is removed and what stays.
TEST_F(ExportLoad, ProjectsAreStoredWhereTheProgramsListThem)
{
    // A server's project and one as the development environment exports its own.
    const QByteArray xml = exportOf(
        "<Project name=\"Server\" LastModified=\"2015-06-16 16:02:06.30964\" Target=\"x\" TargetType=\"0\">\n"
        "  <Items>\n"
        "    <ProjectItem name=\"CLM.Broker\" type=\"CLS\"></ProjectItem>\n"
        "    <ProjectItem name=\"csp/clm/index.CSP\" type=\"CSP\"></ProjectItem>\n"
        "    <ProjectItem name=\"dummy.INC\" type=\"MAC\"></ProjectItem>\n"
        "    <ProjectItem name=\"dummy.MAC\" type=\"MAC\"></ProjectItem>\n"
        "    <ProjectItem name=\"mvb.4.MVI\" type=\"MAC\"></ProjectItem>\n"
        "    <ProjectItem name=\"dummy.dashboard.DFI\" type=\"DFI\"></ProjectItem>\n"
        "  </Items>\n"
        "  <WatchVariables><WatchVariable Variable=\"language\" Pane=\"1\"></WatchVariable></WatchVariables>\n"
        "</Project>\n"
        "<Project name=\"Own &quot;one&quot;\" LastModified=\"18.12.2026 10:00:00\">\n"
        "  <Items>\n"
        "    <ProjectItem name=\"User.Main\" folder=\"Forms/Main\" type=\"CLS\"/>\n"
        "    <ProjectItem name=\"ORDDEF.INC\" type=\"MAC\"/>\n"
        "    <ProjectItem name=\"ORD.MAC\" type=\"MAC\"/>\n"
        "    <ProjectItem name=\"ORDPP.MAC\" type=\"PREPOST\"/>\n"
        "    <ProjectItem name=\"ORDHOOK.INT\" type=\"HOOK\"/>\n"
        "    <ProjectItem name=\"Orders\" type=\"GLB\"/>\n"
        "    <ProjectItem name=\"/csp/app/orders.csp\" type=\"CSP\"/>\n"
        "    <ProjectItem name=\"app.ico\" type=\"ICO\"/>\n"
        "    <ProjectItem name=\"logo.png\" type=\"IMG\"/>\n"
        "  </Items>\n"
        "  <ApplicationSetting><AppTitle>Orders &amp; more</AppTitle><HelpFile>h.hlp</HelpFile>"
        "<LogoImage>logo.png</LogoImage><LogoTime>2500</LogoTime><AppIcon>app.ico</AppIcon>"
        "<DefaultLocale>enus</DefaultLocale><SingleInstance>1</SingleInstance></ApplicationSetting>\n"
        "  <ApplicationForms MainForm=\"User.Main\"><AUTO classname=\"User.Main\" oref=\"frmMain\"/>"
        "<AUTO classname=\"User.Other\" oref=\"frmOther\"/></ApplicationForms>\n"
        "  <StringTable Locale=\"enus\"><ITEM id=\"1\" string=\"Hello\"/><ITEM id=\"2\" string=\"Say &quot;yes&quot;\"/>"
        "</StringTable>\n"
        "</Project>");
    ASSERT_EQ(load(xml), "1") << errorText(client).constData();
    RawClient &c = client;
    // The open-project list walks the global's first level.
    EXPECT_EQ(c.eval("$o(^KRVProject(\"\"))_\"|\"_$o(^KRVProject(\"Own \"\"one\"\"\"))"), "Own \"one\"|Server");
    // Items are sorted by type and extension: of the MAC items, dummy.INC goes to the includes and
    // dummy.MAC to the routines. PREPOST and HOOK items count as routines as well as filling their
    // own property. Class and page entries are pairs of name and folder, so "CLM.Broker," ends in
    // an empty folder. Routines come back in name order, not in file order.
    const struct {
        const char *project;
        const char *expression; // on o, the project object after Load()
        const char *expected;
    } cases[] = {
        {"Server", "$lts($lg(o.GetClassesList()))", "CLM.Broker,"},
        {"Server", "$lts($lg(o.GetCSPList()))", "csp/clm/index.CSP,"},
        {"Server", "$lts(o.GetIncludesList())_\"|\"_$lts(o.GetRoutinesList())", "dummy.INC|dummy.MAC"},
        {"Server", "$ll(o.GetGlobalsList())_o.Title_o.MainForm", "0"},
        {"Own \"\"one\"\"", "$lts($lg(o.GetClassesList()))", "User.Main,Forms/Main"},
        {"Own \"\"one\"\"", "$lts(o.GetRoutinesList())", "ORD.MAC,ORDHOOK.INT,ORDPP.MAC"},
        {"Own \"\"one\"\"", "$lts(o.GetIncludesList())_\"|\"_$lts(o.GetGlobalsList())", "ORDDEF.INC|Orders"},
        {"Own \"\"one\"\"", "o.PrePostRoutine_\"|\"_o.HookRoutine", "ORDPP.MAC|ORDHOOK.INT"},
        {"Own \"\"one\"\"", "o.Title_\"|\"_o.HelpFile_\"|\"_o.Icon_\"|\"_o.Locale_\"|\"_o.LogoImage_\"|\"_o.LogoTime_\"|\"_o.SingleInstance",
         "Orders & more|h.hlp|app.ico|enus|logo.png|2500|1"},
        {"Own \"\"one\"\"", "o.MainForm_\"|\"_$lts($lg(o.GetAutoList(),1))_\"|\"_$lts($lg(o.GetAutoList(),2))",
         "User.Main|User.Main,frmMain|User.Other,frmOther"},
        {"Own \"\"one\"\"", "o.StringTables.GetAt(\"enus\").GetAt(2)", "Say \"yes\""},
        {"Own \"\"one\"\"", "o.Images.Next(\"\")_\"|\"_o.Icons.Next(\"\")", "logo.png|app.ico"},
    };
    for (const auto &k : cases) {
        // A new object for each case, so no value can remain from the project loaded before it.
        c.execute("s o=##class(%KRVProject).%New(\"" + QByteArray(k.project) + "\") d o.Load()");
        EXPECT_EQ(c.eval(k.expression), QByteArray(k.expected)) << k.project << ": " << k.expression;
    }
    // The header the readers check, and the main form's node in the run-time engine's form.
    EXPECT_EQ(c.eval("$lts(^KRVProject(\"Server\"))"), "KRVP,Server");
    // The MainForm attribute names only the class. The second part, frmMain, comes from the AUTO
    // entry for User.Main.
    EXPECT_EQ(c.eval("$lts(^KRVProject(\"Own \"\"one\"\"\",\"MainForm\"))"), "User.Main,frmMain");

    // Loaded again with fewer items, a project loses the ones that are gone and keeps its
    // pictures' BLOBs.
    c.execute("s id=$$CreateBLOB(\"Own \"\"one\"\".logo.png\") d AddBLOBBlock(id,\"PNGDATA\")");
    ASSERT_EQ(load(exportOf("<Project name=\"Own &quot;one&quot;\"><Items>"
                            "<ProjectItem name=\"logo.png\" type=\"IMG\"/></Items></Project>")),
              "1");
    c.execute("s o=##class(%KRVProject).%New(\"Own \"\"one\"\"\") d o.Load()");
    // Two list lengths of 0 followed by an empty title. The second export has no settings at all,
    // so the old title must go along with the classes and routines.
    EXPECT_EQ(c.eval("$ll(o.GetClassesList())_$ll(o.GetRoutinesList())_o.Title"), "00");
    // Rewinding makes the read start at the first byte, wherever the stream was positioned.
    c.execute("s s=o.Images.GetAt(\"logo.png\") d s.Rewind()");
    EXPECT_EQ(c.eval("s.Read(100)"), "PNGDATA");
}

// The class and the page stand before the faulty project and are good in themselves, so their
// absence shows that the whole export was refused.
TEST_F(ExportLoad, MalformedProjectsStoreNothing)
{
    // A project needs a nonempty name, an item a name and a type, a string table a locale, its
    // entries an id, and an AUTO entry a class name. A setting may hold text only. The last case
    // leaves a tag unclosed and so is not well-formed XML at all.
    const char *projects[] = {
        "<Project><Items/></Project>",
        "<Project name=\"\"/>",
        "<Project name=\"P\"><Items><ProjectItem type=\"CLS\"/></Items></Project>",
        "<Project name=\"P\"><Items><ProjectItem name=\"A\"/></Items></Project>",
        "<Project name=\"P\"><StringTable><ITEM id=\"1\" string=\"x\"/></StringTable></Project>",
        "<Project name=\"P\"><StringTable Locale=\"enus\"><ITEM string=\"x\"/></StringTable></Project>",
        "<Project name=\"P\"><ApplicationForms MainForm=\"A\"><AUTO oref=\"x\"/></ApplicationForms></Project>",
        "<Project name=\"P\"><ApplicationSetting><AppTitle><b>x</b></AppTitle></ApplicationSetting></Project>",
        "<Project name=\"P\"><Items><ProjectItem name=\"A\" type=\"CLS\"></Items></Project>",
    };
    for (const char *project : projects) {
        SCOPED_TRACE(project);
        const QByteArray xml = exportOf("<Class name=\"Demo.Before\"><Super>%RegisteredObject</Super></Class>\n"
                                        "<CSP name=\"before.csp\" application=\"/csp/app/\">x</CSP>\n"
                                        + QByteArray(project));
        EXPECT_NE(load(xml), "1");
        // Looks at the whole project global rather than one name, because some of the cases have
        // no project name to look for.
        EXPECT_EQ(client.eval("$d(^KRVProject)_$d(^KRVClassDef(\"Demo.Before\"))"), "00");
        EXPECT_EQ(hostFile(QStringLiteral("cspfiles/app/before.csp")), "<none>");
    }
}

// Calls the parser directly, without a server, to check what it reports: notes for content it
// skips while still succeeding, and a reason when it refuses.
TEST(ExportLoadParse, PartsWithoutAPlaceAreNamedAndMalformedXDataRefused)
{
    ExportContents contents;
    QByteArray error;
    ASSERT_TRUE(parseExportXml("<Export><Project name=\"P\"><Items><ProjectItem name=\"x.DFI\" type=\"DFI\"/>"
                               "<ProjectItem name=\"y.MVI\" type=\"MAC\"/><ProjectItem name=\"z.mac\" type=\"MAC\"/>"
                               "<Other/></Items><BreakPoints/></Project></Export>",
                               &contents, &error))
        << error.constData();
    ASSERT_EQ(contents.projects.size(), 1u);
    // The item z.mac has its extension in lower case. It does not become a routine and must appear
    // in the notes instead.
    EXPECT_TRUE(contents.projects.front().routines.isEmpty()) << "routine names are matched exactly";
    const QByteArray notes = contents.notes.join('\n');
    for (const char *named : {"x.DFI", "y.MVI", "z.mac", "BreakPoints"})
        EXPECT_TRUE(notes.contains(named)) << named << " in " << notes.constData();

    // A missing name or application, elements where only text is allowed, a wrong child inside
    // XData, broken XML, and a kind of item that is not loaded.
    const char *bad[] = {
        "<Export><Class name=\"A\"><XData><Data>x</Data></XData></Class></Export>",
        "<Export><Class name=\"A\"><XData name=\"X\"><Data><Routes/></Data></XData></Class></Export>",
        "<Export><Class name=\"A\"><XData name=\"X\"><Property name=\"P\"/></XData></Class></Export>",
        "<Export><Class name=\"A\"><XData name=\"X\"><Data><![CDATA[x</Data></XData></Class></Export>",
        "<Export><Class name=\"A\"><XData name=\"X\"><Data>x</Data></Class></Export>",
        "<Export><CSP name=\"a.csp\">x</CSP></Export>",
        "<Export><CSP name=\"a.csp\" application=\"/csp/app/\"><b>x</b></CSP></Export>",
        "<Export><Icon name=\"a.ico\">AAAA</Icon></Export>",
    };
    for (const char *text : bad) {
        ExportContents refused;
        QByteArray why;
        EXPECT_FALSE(parseExportXml(text, &refused, &why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
    }

    // Text that 8-bit server text cannot hold refuses the file, naming the first such character.
    const struct {
        QByteArray xml;
        QByteArray place;
    } wide[] = {
        {"<Export><Class name=\"A\"><Description>ab\xD0\x91\xD0\x92</Description></Class></Export>",
         "character U+0411 at line 1, column 40"},
        {"<Export>\n<Class name=\"A\">\n<Description>\xC3\xA9\nx\xE2\x82\xAC</Description></Class></Export>",
         "character U+20AC at line 4, column 2"},
        {"<Export><Routine name=\"R\" type=\"MAC\"><![CDATA[R q \"\xF0\x9F\x98\x80\"]]></Routine></Export>",
         "character U+1F600 at line 1, column 52"},
        {"<Export>\n<CSP name=\"\xD0\x91.csp\" application=\"/csp/app/\">x</CSP></Export>",
         "character U+0411 at line 2"},
    };
    for (const auto &w : wide) {
        ExportContents refused;
        QByteArray why;
        EXPECT_FALSE(parseExportXml(w.xml, &refused, &why)) << w.xml.constData();
        // The whole message is compared. Where two such characters follow each other, as in the
        // first case, it must name just the first.
        EXPECT_EQ(why, w.place + " is beyond what server text holds");
    }
}

#ifdef KORVEL_XMLCLASS_CORPUS

// A real export with a class with XData, a project and a CSP page.
TEST_F(ExportLoad, RealExportWithXDataProjectAndPage)
{
    // The fixture makes only app and other, and a page is refused when its application has no
    // folder.
    QDir(sandbox.path()).mkpath(QStringLiteral("cspfiles/clm"));
    QFile f(QStringLiteral(KORVEL_XMLCLASS_CORPUS "/intersystems-community__cache-localization-manager__CLM.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    ASSERT_EQ(load(xml), "1") << errorText(client).constData();
    RawClient &c = client;
    // Pieces 1 to 2 split at CR LF are the first two lines with the break between them, which
    // checks both the text and the line ending.
    EXPECT_EQ(c.eval("$p(##class(%Dictionary.XDataDefinition).%OpenId(\"CLM.Broker||UrlMap\").Data.Read(32000),$c(13,10),1,2)"),
              "<Routes>\r\n\t<Route Url=\"/messages\" Method=\"GET\" Call=\"GetMessages\"/>");
    c.execute("s o=##class(%KRVProject).%New(\"CLM\") d o.Load()");
    EXPECT_EQ(c.eval("$ll(o.GetClassesList())_\"|\"_$lts($lg(o.GetCSPList()))"), "2|csp/clm/index.CSP,");
    const QByteArray page = hostFile(QStringLiteral("cspfiles/clm/index.CSP"));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\n<html>")) << page.left(40).constData();
    EXPECT_TRUE(page.contains("Cach\xE9 Localization Manager")) << "UTF-8 in the file, server text on disk";
}

#endif

#ifdef KORVEL_XMLCLASS_CORPUS

// Every real export either loads, with each class's XData, each project and each page where the
// programs find them, or is refused for a kind of content this server does not keep, storing
// nothing.
TEST_F(ExportLoad, EveryRealExportLoadsOrNamesWhatItCannotKeep)
{
    // What one export should leave on the server. The loader's results are compared with this, so
    // it must not be filled by the loader's own parser.
    struct Expected {
        std::map<QByteArray, QList<std::pair<QByteArray, QByteArray>>> xdata; // class: (name, Data text)
        std::map<QByteArray, int> projectClasses;                              // project: CLS items
        QList<QByteArray> pageUrls;
        bool wide = false; // holds text that 8-bit server text cannot hold
    };
    // What the file holds, read independently of the loader.
    const auto expectedOf = [](const QByteArray &xml) {
        Expected e;
        QXmlStreamReader r(xml);
        QByteArray cls;
        QByteArray xdata;
        QByteArray project;
        const auto wide = [](QStringView text) {
            // Tests UTF-16 units. A character beyond the 16-bit range is stored as two surrogates,
            // both above 0xFF, so it is caught as well.
            return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
        };
        while (!r.atEnd()) {
            r.readNext();
            e.wide = e.wide || wide(r.text());
            for (const QXmlStreamAttribute &a : r.attributes())
                e.wide = e.wide || wide(a.value());
            // Leaving the block clears the name, which lets the next Class tag count as a class
            // again.
            if (r.isEndElement() && r.name() == QLatin1String("XData"))
                xdata.clear();
            if (!r.isStartElement())
                continue;
            const QByteArray tag = r.name().toLatin1();
            const QByteArray name = r.attributes().value(QLatin1String("name")).toLatin1();
            // A tag named Class inside an XData block is part of its content and must not start a
            // new class.
            if (tag == "Class" && r.tokenType() == QXmlStreamReader::StartElement && xdata.isEmpty()) {
                cls = name;
                // The bare lookup creates an empty entry, so a class without XData is still
                // checked, with 0 blocks expected.
                e.xdata[cls];
            } else if (tag == "XData" && !cls.isEmpty()) {
                xdata = name;
                e.xdata[cls].append({name, QByteArray()});
            } else if (tag == "Data" && !xdata.isEmpty()) {
                // Moves the reader on to the closing Data tag and fills the block appended last. A
                // block without a Data element keeps its empty text.
                e.xdata[cls].last().second = r.readElementText().toLatin1();
            } else if (tag == "Project") {
                project = name;
                // Set to 0 here so that a project without class items is checked too.
                e.projectClasses[project] = 0;
            } else if (tag == "ProjectItem" && r.attributes().value(QLatin1String("type")) == QLatin1String("CLS")) {
                ++e.projectClasses[project];
            } else if (tag == "CSP" && r.attributes().hasAttribute(QLatin1String("application"))) {
                const QByteArray application = r.attributes().value(QLatin1String("application")).toLatin1();
                e.pageUrls.append(application + name);
            }
        }
        return e;
    };

    QDir corpus(QStringLiteral(KORVEL_XMLCLASS_CORPUS));
    const QStringList names = corpus.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    // With a wrong or nearly empty folder the loop would check little or nothing and still pass.
    ASSERT_GT(names.size(), 50);
    int loaded = 0;
    int wide = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        const Expected e = expectedOf(xml);
        // The file's CSP applications exist on this server.
        for (const QByteArray &url : e.pageUrls)
            QDir(sandbox.path()).mkpath(QStringLiteral("cspfiles/") + QString::fromLatin1(url.split('/').value(2)));
        // One server takes all the exports in turn. Without clearing these globals, the $d checks
        // for a refused file would see what earlier files stored.
        client.execute("k ^KRVClassDef,^KRVProject");
        if (e.wide) {
            ++wide;
            EXPECT_NE(load(xml), "1");
            EXPECT_TRUE(errorText(client).contains("is beyond what server text holds")) << errorText(client).constData();
            EXPECT_EQ(client.eval("$d(^KRVClassDef)_$d(^KRVProject)"), "00");
            continue;
        }
        if (load(xml) != "1") {
            const QByteArray why = errorText(client);
            // Only these two reasons are accepted; a refusal for anything else counts as a failure
            // of the loader.
            EXPECT_TRUE(why.contains("not a routine name") || why.contains("loads routines, classes, CSP pages and projects only"))
                << why.constData();
            EXPECT_EQ(client.eval("$d(^KRVClassDef)_$d(^KRVProject)"), "00");
            continue;
        }
        ++loaded;
        for (const auto &[cls, blocks] : e.xdata) {
            // Reads the class directly from the server's store, so the comparison does not depend
            // on the dictionary objects.
            const std::optional<DictData> stored = dictstore::readClass(server->store(), cls);
            ASSERT_TRUE(stored) << cls.constData();
            const std::vector<DictData> *list = stored->findList("XDatas");
            // A class without XData may have no list at all, which counts as 0 blocks.
            ASSERT_EQ(list ? qsizetype(list->size()) : 0, blocks.size()) << cls.constData();
            for (qsizetype i = 0; i < blocks.size(); ++i) {
                const DictData &x = list->at(size_t(i));
                EXPECT_EQ(x.name, blocks[i].first);
                // The file's text, less at most the one line break after the opening.
                const QByteArray data = QByteArray(x.stream).replace("\r\n", "\n");
                // The stored text must be the end of the file's text and at most one byte shorter.
                // A block written as a line break, the Routes tag and a line break has 10 bytes in
                // the file and 9 when stored.
                EXPECT_TRUE(blocks[i].second.endsWith(data) && blocks[i].second.size() - data.size() <= 1)
                    << cls.constData() << "||" << x.name.constData();
            }
        }
        for (const auto &[project, classes] : e.projectClasses) {
            c().execute("s o=##class(%KRVProject).%New(\"" + project + "\") d o.Load()");
            EXPECT_EQ(c().eval("$ll(o.GetClassesList())"), QByteArray::number(classes)) << project.constData();
        }
        for (const QByteArray &url : e.pageUrls) {
            const QByteArray file = c().eval("##class(%KRVProject).GetFileNameByUrl(\"" + url + "\")");
            // The returned name starts with a slash, so it can be appended to the sandbox path as
            // it is.
            EXPECT_TRUE(QFileInfo::exists(sandbox.path() + QString::fromLatin1(file))) << url.constData();
        }
    }
    // At most two exports may be refused for the kind of content they hold.
    EXPECT_GE(loaded + wide, names.size() - 2);
    // Refusals for wide text count towards the check above, so this one makes sure that more than
    // half of the exports really load.
    EXPECT_GT(loaded, names.size() / 2);
}

#endif
