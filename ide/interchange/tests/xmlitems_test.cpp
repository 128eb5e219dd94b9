// Routines, globals, CSP pages and pictures: exported from one in-process server, imported into
// an empty second one, compared node by node; the documents against golden files; names from
// files that must not reach the server as commands.

#include "core/tests/latin1.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/xmlitems.h"
#include "ide/interchange/tests/xmltestsupport.h"

#include "core/horolog.h"
#include "ide/classmodel/cachecsp.h"

#include <QBuffer>
#include <QDateTime>

#include <gtest/gtest.h>

namespace {

QString cspFile(xmltest::ServerUnderTest &s, const QString &url) { return TCacheCSP::GetFileNameByUrl(s.c(), url); }

class XmlItems : public ::testing::Test {
protected:
    xmltest::ServerUnderTest source;
    xmltest::ServerUnderTest target;

    void set(xmltest::ServerUnderTest &s, const QByteArray &ref, const QByteArray &value)
    {
        s.connection->SetLocal(ref, value);
    }

    // Exports, writes, reads back and imports the first item element of kind into the target.
    QDomElement roundTrip(QDomDocument &d, const QString &kind)
    {
        bytes = WriteExportDocument(d);
        readBack = ReadExportDocument(bytes);
        return readBack.documentElement().firstChildElement(kind);
    }

    QByteArray bytes;
    QDomDocument readBack;
};

// ---- Routines -----------------------------------------------------------------------------------

TEST_F(XmlItems, RoutineRoundTripWritesCountLinesStampAndMode)
{
    set(source, "^rMAC(\"A\",0,0)", "3");
    set(source, "^rMAC(\"A\",0,1)", "A ; first");
    set(source, "^rMAC(\"A\",0,2)", " w \"x]]>y\",!");
    set(source, "^rMAC(\"A\",0,3)", " q");
    set(source, "^rMAC(\"A\",0)", "66000,100");
    // Something already in the target under that name goes.
    set(target, "^rMAC(\"A\",0,9)", "stale");

    QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
    QDomElement e = AppendItemElement(d, S("Routine"));
    ASSERT_TRUE(ExportRoutineXML(source.c(), e, S("A.MAC")));
    xmltest::expectGolden("routine.xml", WriteExportDocument(d));

    QStringList log{S("Importing A.MAC")};
    ASSERT_TRUE(ImportRoutineXML(target.c(), roundTrip(d, S("Routine")), &log));
    EXPECT_EQ(log, QStringList{S("Imported routine: A.MAC")});
    QStringList expected = source.dump("^rMAC(\"A\")");
    expected << S("^rMAC(\"A\",0,\"LANG\")=0");
    EXPECT_EQ(target.dump("^rMAC(\"A\")"), expected);
}

TEST_F(XmlItems, RoutineWithoutStampGetsTheCurrentTimeAndTabsBecomeBlanks)
{
    const QByteArray doc = "<Export><Routine name=\"B\" type=\"INT\" languagemode=\"\"><![CDATA[B\t; x\n\tq]]>"
                           "</Routine></Export>";
    const QString before = DateTimeToHorolog(DateTimeFromQt(QDateTime::currentDateTime()));
    const QDomDocument d = ReadExportDocument(doc);
    ASSERT_TRUE(ImportRoutineXML(target.c(), d.documentElement().firstChildElement(), nullptr));
    const QString after = DateTimeToHorolog(DateTimeFromQt(QDateTime::currentDateTime()));
    EXPECT_EQ(target.dump("^ROUTINE(\"B\")"),
              (QStringList{S("^ROUTINE(\"B\",0)=") + fromServer(target.eval("^ROUTINE(\"B\",0)")),
                           S("^ROUTINE(\"B\",0,0)=2"), S("^ROUTINE(\"B\",0,1)=B ; x"), S("^ROUTINE(\"B\",0,2)= q"),
                           S("^ROUTINE(\"B\",0,\"LANG\")=0")}));
    const QString stamp = fromServer(target.eval("^ROUTINE(\"B\",0)"));
    EXPECT_TRUE(stamp >= before.section(QLatin1Char(','), 0, 0) && stamp.section(QLatin1Char(','), 0, 0) <=
                                                                        after.section(QLatin1Char(','), 0, 0))
        << stamp.toStdString();
}

TEST_F(XmlItems, BadRoutinesWriteNothing)
{
    const char *docs[] = {
        "<Routine name=\"C\" type=\"XYZ\"><![CDATA[x]]></Routine>",
        "<Routine name=\"\" type=\"MAC\"><![CDATA[x]]></Routine>",
    };
    set(target, "^rMAC(\"Keep\",0,0)", "1");
    for (const char *doc : docs) {
        EXPECT_FALSE(ImportRoutineXML(target.c(), ReadExportDocument(QByteArray(doc)).documentElement(), nullptr))
            << doc;
    }
    EXPECT_EQ(target.eval("$D(^rMAC)"), "10");
    EXPECT_EQ(target.eval("$D(^rXYZ)_$D(^ROUTINE)"), "00");

    QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
    QDomElement e = AppendItemElement(d, S("Routine"));
    EXPECT_FALSE(ExportRoutineXML(source.c(), e, S("A.XYZ")));
}

// A name with quotes stays inside its string literal.
TEST_F(XmlItems, RoutineNamesAreQuotedForTheServer)
{
    const QByteArray doc = "<Routine name='Q\") k ^Keep s x=(\"' type=\"MAC\" timestamp='1\",^Keep=\"2'>"
                           "<![CDATA[line]]></Routine>";
    set(target, "^Keep", "1");
    ASSERT_TRUE(ImportRoutineXML(target.c(), ReadExportDocument(QByteArray(doc)).documentElement(), nullptr));
    EXPECT_EQ(target.eval("^Keep"), "1");
    EXPECT_EQ(target.eval("^rMAC(\"Q\"\") k ^Keep s x=(\"\"\",0,1)"), "line");
    EXPECT_EQ(target.eval("^rMAC(\"Q\"\") k ^Keep s x=(\"\"\",0)"), "1\",^Keep=\"2");
}

// ---- Globals ------------------------------------------------------------------------------------

void fillGlobal(xmltest::ServerUnderTest &s)
{
    TMConnect *c = s.c();
    c->SetLocal("^X", "top");
    c->SetLocal("^X(1)", "one");
    c->SetLocal("^X(1,\"a\")", "line1\r\nline2");
    c->SetLocal("^X(1,\"b\")", "");
    c->SetLocal("^X(2,\"deep\",3)", "only below");
    c->SetLocal("^X(\"a\"\"b\")", "quote in subscript");
    c->SetLocal("^X(\"tab\tsub\")", QByteArray("ctl\x01\x1f", 5));
    c->SetLocal("^X(-1.5)", QByteArray("\xe9t\xe9"));
    c->SetLocal("^X(\"<&>\")", "<markup> & ]]>");
}

TEST_F(XmlItems, GlobalRoundTripKeepsEveryNode)
{
    fillGlobal(source);
    set(target, "^X(\"stale\")", "goes");
    set(target, "^Other", "stays");
    QDomDocument d = NewExportDocument(ExportDocumentKind::Globals);
    QDomElement e = AppendItemElement(d, S("Global"));
    ASSERT_TRUE(ExportGlobalXML(source.c(), e, S("^X")));
    xmltest::expectGolden("global.xml", WriteExportDocument(d));

    const QDomElement back = roundTrip(d, S("Global"));
    EXPECT_EQ(GlobalNameFromXML(back), S("^X"));
    ASSERT_TRUE(ImportGlobalXML(target.c(), back, nullptr));
    EXPECT_EQ(target.dump("^X"), source.dump("^X"));
    EXPECT_EQ(target.eval("^Other"), "stays");
    // The empty value of a $D 1 node came as an empty Data element, the $D 10 node got none.
    EXPECT_NE(bytes.indexOf("<Sub>b</Sub>\n        <Data/>"), -1) << bytes.toStdString();
    EXPECT_NE(bytes.indexOf("<Sub>2</Sub>\n      <Node>"), -1) << bytes.toStdString();
    EXPECT_NE(bytes.indexOf("<DataBase64>"), -1);
    EXPECT_NE(bytes.indexOf("<SubBase64>"), -1);
}

TEST_F(XmlItems, NodeReferenceExportsAndReplacesOnlyThatNode)
{
    fillGlobal(source);
    fillGlobal(target);
    set(target, "^X(1,\"stale\")", "goes");
    set(source, "^X(1,\"a\")", "changed");
    QDomDocument d = NewExportDocument(ExportDocumentKind::Globals);
    QDomElement e = AppendItemElement(d, S("Global"));
    ASSERT_TRUE(ExportGlobalXML(source.c(), e, S("^X(1)")));
    ASSERT_TRUE(ImportGlobalXML(target.c(), roundTrip(d, S("Global")), nullptr));
    EXPECT_EQ(target.dump("^X"), source.dump("^X"));
}

TEST_F(XmlItems, GlobalNamesFromFilesMustBeGlobalReferences)
{
    set(target, "^Keep", "1");
    set(target, "^Keep(1)", "2");
    const char *names[] = {
        "^Keep,^X", "^X) k ^Keep s ^Y=(1", "X", "^|\"%SYS\"|Keep", "^Keep(@a)", "^Keep(1", "^Keep(1)x",
        "^Keep($i(^Z))", "^1A", "^A.", "^Keep(\"a)", "^Keep()", "^^Keep",
    };
    for (const char *name : names) {
        QDomDocument d = NewExportDocument(ExportDocumentKind::Globals);
        QDomElement g = AppendItemElement(d, S("Global"));
        AddGlobalNode(g, S(name), S("v"), false);
        EXPECT_FALSE(IsValidGlobalReference(S(name))) << name;
        EXPECT_FALSE(ImportGlobalXML(target.c(), roundTrip(d, S("Global")), nullptr)) << name;
        QDomElement out = AppendItemElement(d, S("Global"));
        EXPECT_FALSE(ExportGlobalXML(target.c(), out, S(name))) << name;
    }
    EXPECT_EQ(target.dump("^Keep"), (QStringList{S("^Keep=1"), S("^Keep(1)=2")}));
    for (const char *good : {"^X", "^%Y", "^A.B", "^X(1,\"a\"\"b\",-2.5,.5)", "^X(\"\")"})
        EXPECT_TRUE(IsValidGlobalReference(S(good))) << good;

    // Only the first Sub names what is replaced; a second one kills nothing.
    const QByteArray two = "<Global><Node><Sub>^New</Sub><Data>n</Data><Sub>^Keep</Sub></Node></Global>";
    ASSERT_TRUE(ImportGlobalXML(target.c(), ReadExportDocument(two).documentElement(), nullptr));
    EXPECT_EQ(target.eval("^New"), "n");
    EXPECT_EQ(target.eval("^Keep"), "1");
    // An empty name imports nothing.
    EXPECT_TRUE(ImportGlobalXML(target.c(), ReadExportDocument("<Global><Node><Sub></Sub></Node></Global>")
                                                .documentElement(),
                                nullptr));
}

TEST_F(XmlItems, NestedSubscriptsTravelAsStringLiterals)
{
    const QByteArray doc = "<Global><Node><Sub>^S</Sub><Node><Sub>x\") k ^Keep s a=(\"</Sub><Data>1</Data></Node>"
                           "<Node><Sub></Sub><Node><Sub>2</Sub><Data>under empty</Data></Node></Node></Node></Global>";
    set(target, "^Keep", "1");
    // The empty subscript is the empty literal, which the server refuses for a set: the import
    // says so.
    EXPECT_FALSE(ImportGlobalXML(target.c(), ReadExportDocument(doc).documentElement(), nullptr));
    EXPECT_EQ(target.eval("^Keep"), "1");
    EXPECT_EQ(target.eval("^S(\"x\"\") k ^Keep s a=(\"\"\")"), "1");
    EXPECT_EQ(BuildGlobalRef(S("^S("), QuoteSubscript(S("")), true), S("^S(\"\")"));
    EXPECT_EQ(BuildGlobalRef(S("^S(1"), QuoteSubscript(S("a\"b")), false), S("^S(1,\"a\"\"b\""));
}

// ---- CSP pages ----------------------------------------------------------------------------------

TEST_F(XmlItems, CspPageRoundTripKeepsItsLineEnds)
{
    const QString url = S("/csp/user/page.csp");
    const QString page = S("<html>\r\n<body>#(x)#</body>\r\n]]>\rlone CR\r\n</html>\r\n");
    const QString sourceFile = cspFile(source, url);
    ASSERT_FALSE(sourceFile.isEmpty());
    ASSERT_TRUE(TCacheCSP::WriteFile(source.c(), sourceFile, page));

    QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
    QDomElement e = AppendItemElement(d, S("CSP"));
    ASSERT_TRUE(ExportCSPXML(source.c(), e, url, sourceFile));
    xmltest::expectGolden("csp.xml", WriteExportDocument(d));
    ASSERT_TRUE(ImportCSPXML(target.c(), roundTrip(d, S("CSP")), nullptr));
    EXPECT_EQ(TCacheCSP::ReadFile(target.c(), cspFile(target, url)).toStdString(), page.toStdString());
}

TEST_F(XmlItems, CspUrlsFromFilesStayInsideTheirApplication)
{
    for (const char *url : {"/csp/user/../../escape.csp", "/csp/user/%2e%2e/escape.csp", "/nowhere/x.csp", ""}) {
        QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
        QDomElement e = AppendItemElement(d, S("CSP"));
        e.setAttribute(S("name"), S(url));
        e.appendChild(d.createCDATASection(S("evil")));
        EXPECT_FALSE(ImportCSPXML(target.c(), roundTrip(d, S("CSP")), nullptr)) << url;
    }
    EXPECT_FALSE(QFile::exists(target.server->sandboxDir() + S("/escape.csp")));
    EXPECT_FALSE(QFile::exists(QFileInfo(target.server->sandboxDir()).path() + S("/escape.csp")));
}

// ---- Pictures -----------------------------------------------------------------------------------

TEST(XmlPictures, HexLinesRoundTrip)
{
    QByteArray bytes;
    for (int i = 0; i < 41; ++i)
        bytes += char(i * 7);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
    QDomElement e = AppendItemElement(d, S("Icon"));
    ASSERT_TRUE(ExportPictureXML(e, S("Form1.Icon"), &in));
    const QByteArray doc = WriteExportDocument(d);
    xmltest::expectGolden("picture.xml", doc);
    const QStringList lines = SplitTextLines(ElementText(ReadExportDocument(doc).documentElement().firstChildElement()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 80);
    EXPECT_EQ(lines[1].size(), 2);

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QString name;
    ASSERT_TRUE(ImportPictureXML(ReadExportDocument(doc).documentElement().firstChildElement(), name, &out));
    EXPECT_EQ(name, S("Form1.Icon"));
    EXPECT_EQ(out.data(), bytes);

    // No stream: an empty picture.
    QDomElement empty = AppendItemElement(d, S("Image"));
    ASSERT_TRUE(ExportPictureXML(empty, S("Img"), nullptr));
    EXPECT_EQ(ElementText(empty), S("\n"));

    // Damaged hex: false, the stream untouched.
    QBuffer untouched;
    untouched.open(QIODevice::ReadWrite);
    untouched.write("keep");
    EXPECT_FALSE(ImportPictureXML(ReadExportDocument("<Icon name=\"x\"><![CDATA[41G2]]></Icon>").documentElement(),
                                  name, &untouched));
    EXPECT_EQ(untouched.data(), QByteArray("keep"));
}

} // namespace
