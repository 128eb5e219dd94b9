// The XML project document: the "Project" element and the contents written from a project
// (against a golden file), the listing of a document's items, documents that are not project
// documents, and what an import does with deselected pictures, hostile names and a failure
// half-way.

#include "core/tests/latin1.h"
#include "ide/interchange/projectxml.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/tests/xmltestsupport.h"

#include "core/errors.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cachecsp.h"

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A project document around the given Items children and content elements.
QByteArray projectDocument(const char *projectName, const char *items, const char *contents)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Export generator=\"Cache\" version=\"8\" exporter=\"Korvel Studio\">\n<Project name=\"")
           + projectName + "\">\n<Items>" + items + "</Items>\n</Project>\n" + contents + "\n</Export>\n";
}

TEST(ProjectXml, ProjectElementThenListingGivesTheItemsWithContent)
{
    TKorvelProject p(S("Demo"), false, nullptr);
    p.AddForm(S("User.Main")).Folder = S("F");
    p.AddRoutine(S("PP.MAC"));
    p.AddRoutine(S("lower.mac"));
    p.AddInclude(S("DEF.INC"));
    p.AddGlobal(S("NoContent"));
    p.AddImage(S("a.png"));
    p.PrePostRoutine = S("PP.MAC");
    p.AutoList << S("User.Main=frm");
    p.StringTables.Add().Locale = S("enus");
    int range = -1, steps = 0;
    TProjectXmlProgress progress{[&](int m) { range = m; }, [&] { ++steps; }};

    QDomDocument doc = NewExportDocument(ExportDocumentKind::Projects);
    QDomElement root = doc.documentElement();
    ASSERT_TRUE(ExportProjectXML(root, p, &progress));
    EXPECT_EQ(range, 1 + 1 + 2 + 1 + 1 + 1 + 1 + 2);
    EXPECT_EQ(steps, range);
    // The pre/post routine is written once, as its own item.
    QStringList written;
    const QDomElement items = root.firstChildElement(S("Project")).firstChildElement(S("Items"));
    for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        written << e.attribute(S("type")) + S(":") + e.attribute(S("name"));
    EXPECT_EQ(written, QStringList({S("CLS:User.Main"), S("MAC:DEF.INC"), S("MAC:lower.mac"), S("PREPOST:PP.MAC"),
                                    S("GLB:NoContent"), S("IMG:a.png")}));

    // Content for some items: a routine matches by name "." type exactly.
    for (const auto &[tag, attrs] : {std::pair{"Class", QStringList{S("name"), S("User.Main")}},
                                     std::pair{"Routine", QStringList{S("name"), S("PP"), S("type"), S("MAC")}},
                                     std::pair{"Routine", QStringList{S("name"), S("lower"), S("type"), S("MAC")}},
                                     std::pair{"Image", QStringList{S("name"), S("a.png")}}}) {
        QDomElement e = doc.createElement(S(tag));
        for (int i = 0; i < attrs.size(); i += 2)
            e.setAttribute(attrs[i], attrs[i + 1]);
        root.appendChild(e);
    }
    TProjectXmlListing listing;
    QString message;
    ASSERT_TRUE(ListProjectXml(doc, listing, message));
    EXPECT_EQ(listing.ProjectName, S("Demo"));
    EXPECT_EQ(listing.Classes, QStringList({S("User.Main")}));
    EXPECT_EQ(listing.Routines, QStringList({S("PP.MAC")})); // "lower.mac" has no matching content
    EXPECT_TRUE(listing.Includes.isEmpty());                  // no content for DEF.INC
    EXPECT_EQ(listing.Globals, QStringList({S("NoContent")}));
    EXPECT_EQ(listing.Pictures, QStringList({S("a.png")}));
    EXPECT_EQ(listing.PrePostRoutine, S("PP.MAC"));
}

// What is listed: only items the document holds content for, matched exactly; globals without
// that test; routines and includes by their extension; the pre/post routine when it has content.
TEST(ProjectXml, ListingMatchesItemsToTheirContentExactly)
{
    const QByteArray doc = projectDocument(
        "Listing",
        "<ProjectItem name=\"User.A\" folder=\"F\" type=\"CLS\"/>"
        "<ProjectItem name=\"User.NoContent\" folder=\"\" type=\"CLS\"/>"
        "<ProjectItem name=\"user.b\" folder=\"\" type=\"CLS\"/>"
        "<ProjectItem name=\"ONE.MAC\" type=\"MAC\"/>"
        "<ProjectItem name=\"two.mac\" type=\"MAC\"/>"
        "<ProjectItem name=\"THREE.INT\" type=\"MAC\"/>"
        "<ProjectItem name=\"DEF.INC\" type=\"MAC\"/>"
        "<ProjectItem name=\"ODD.TXT\" type=\"MAC\"/>"
        "<ProjectItem name=\"PP.MAC\" type=\"PREPOST\"/>"
        "<ProjectItem name=\"HK.BAS\" type=\"HOOK\"/>"
        "<ProjectItem name=\"^Listed\" type=\"GLB\"/>"
        "<ProjectItem name=\"/csp/a.csp\" type=\"CSP\"/>"
        "<ProjectItem name=\"i.ico\" type=\"ICO\"/>"
        "<ProjectItem name=\"p.png\" type=\"IMG\"/>"
        "<Other name=\"User.A\" type=\"CLS\"/>",
        "<Class name=\"User.A\"/><Class name=\"User.B\"/>"
        "<Routine name=\"ONE\" type=\"MAC\"/><Routine name=\"two\" type=\"MAC\"/><Routine name=\"THREE\" type=\"INT\"/>"
        "<Routine name=\"DEF\" type=\"INC\"/><Routine name=\"ODD\" type=\"TXT\"/>"
        "<Routine name=\"PP\" type=\"MAC\"/><Routine name=\"HK\" type=\"BAS\"/>"
        "<CSP name=\"/csp/a.csp\"/><Icon name=\"i.ico\"/><Image name=\"p.png\"/>");
    TProjectXmlReader reader;
    QString message;
    ASSERT_TRUE(reader.ParseProjectXmlBytes(doc, message)) << message.toStdString();
    const TProjectXmlListing &l = reader.Listing();
    EXPECT_EQ(l.ProjectName, S("Listing"));
    EXPECT_EQ(l.Classes, QStringList({S("User.A")})); // "user.b" differs in case from its content
    // "two.mac" matches the Routine of type "mac" only, not "MAC"; ".TXT" goes nowhere.
    EXPECT_EQ(l.Routines, QStringList({S("ONE.MAC"), S("THREE.INT"), S("PP.MAC"), S("HK.BAS")}));
    EXPECT_EQ(l.Includes, QStringList({S("DEF.INC")}));
    EXPECT_EQ(l.PrePostRoutine, S("PP.MAC"));
    EXPECT_EQ(l.Globals, QStringList({S("^Listed")})); // no Global element needed
    EXPECT_EQ(l.CSPPages, QStringList({S("/csp/a.csp")}));
    EXPECT_EQ(l.Pictures, QStringList({S("i.ico"), S("p.png")}));

    // A pre/post routine without content is not taken as the pre/post routine.
    ASSERT_TRUE(reader.ParseProjectXmlBytes(projectDocument("X", "<ProjectItem name=\"PP.MAC\" type=\"PREPOST\"/>", ""),
                                            message));
    EXPECT_TRUE(reader.Listing().PrePostRoutine.isEmpty());
    EXPECT_TRUE(reader.Listing().Routines.isEmpty());
}

TEST(ProjectXml, DocumentsThatAreNotProjectsAreRefused)
{
    const struct {
        const char *xml;
        const char *message;
    } cases[] = {
        {"<Other><Project name=\"x\"/></Other>", "Invalid project format.\r\nTag \"Export\" not found."},
        {"<Export><Class name=\"A\"/></Export>", "Invalid project format.\r\nTag \"Project\" not found."},
        {"<Export>\n<Project name=\"x\">\n</Export>", "(line 3, column"},
        {"", "(line 1, column 0)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        TProjectXmlReader reader;
        QString message;
        ASSERT_TRUE(reader.ParseProjectXmlBytes(projectDocument("Held", "", ""), message));
        EXPECT_FALSE(reader.ParseProjectXmlBytes(QByteArray(c.xml), message));
        EXPECT_TRUE(message.contains(S(c.message))) << message.toStdString();
        // Nothing of the document read before stays listed or importable.
        EXPECT_TRUE(reader.Listing().ProjectName.isEmpty());
        EXPECT_THROW(reader.ImportProjectXml(nullptr, false, {}), EDravexUserError);
    }
    TProjectXmlReader reader;
    QString message;
    EXPECT_FALSE(reader.ParseProjectXml(S("/nonexistent/dir/project.xml"), message));
    EXPECT_TRUE(message.contains(S("Cannot open file"))) << message.toStdString();
}

// A small project with one item of every kind, written as the export wizard writes it.
TEST(ProjectXml, ExportedDocumentMatchesTheGoldenFile)
{
    xmltest::ServerUnderTest s;
    s.connection->SetLocal("^rMAC(\"R\",0,0)", "2");
    s.connection->SetLocal("^rMAC(\"R\",0,1)", "R ; small");
    s.connection->SetLocal("^rMAC(\"R\",0,2)", " q");
    s.connection->SetLocal("^rMAC(\"R\",0)", "66000,100");
    s.connection->SetLocal("^rINC(\"DEF\",0,0)", "1");
    s.connection->SetLocal("^rINC(\"DEF\",0,1)", "#define X 1");
    s.connection->SetLocal("^rINC(\"DEF\",0)", "66000,200");
    s.connection->SetLocal("^G", "top");
    s.connection->SetLocal("^G(1)", "a<b");

    TKorvelProject p(S("Small \"one\""), false, s.c());
    p.Title = S("Small & tidy");
    p.Locale = S("enus");
    p.LogoTime = 1500;
    p.SingleInstance = true;
    p.MainForm = S("User.Small");
    p.AutoList << S("User.Small=frmSmall");
    p.PrePostRoutine = S("R.MAC");
    p.AddForm(S("User.Small")).Folder = S("Forms");
    p.AddInclude(S("DEF.INC"));
    p.AddRoutine(S("R.MAC"));
    p.AddGlobal(S("^G"));
    p.AddCSP(S("/csp/user/small.csp"));
    p.AddIcon(S("s.ico")).setBytes(QByteArray("\x00\x01\xfe", 3));
    p.AddImage(S("s.png"));
    TStringTableItem &t = p.StringTables.Add();
    t.Locale = S("enus");
    t.Strings << S("1=One") << S("2=\"Two\"");
    const QString csp = TCacheCSP::GetFileNameByUrl(s.c(), S("/csp/user/small.csp"));
    ASSERT_TRUE(TCacheCSP::WriteFile(s.c(), csp, S("<html>\r\n</html>\r\n")));
    TCacheClass cls;
    cls.SetClassName(S("User.Small"));
    cls.Super = S("%RegisteredObject");
    cls.AddProperty(S("Caption"))->SetType(S("%String"));

    QDomDocument doc = NewExportDocument(ExportDocumentKind::Projects);
    QDomElement root = doc.documentElement();
    ASSERT_TRUE(ExportProjectXML(root, p));
    root.firstChildElement(S("Project")).setAttribute(S("LastModified"), S("Mon Jan 1 10:00:00 2024"));
    int range = -1, steps = 0;
    TProjectXmlProgress progress{[&](int m) { range = m; }, [&] { ++steps; }};
    ASSERT_TRUE(ExportProjectContentsXML(root, p, {&cls}, s.c(), &progress));
    EXPECT_EQ(range, 7);
    EXPECT_EQ(steps, 7);
    root.appendChild(doc.createTextNode(S("\n")));
    const QByteArray bytes = WriteExportDocument(doc);
    xmltest::expectGolden("project.xml", bytes);

    // The document lists every item it carries.
    TProjectXmlReader reader;
    QString message;
    ASSERT_TRUE(reader.ParseProjectXmlBytes(bytes, message)) << message.toStdString();
    EXPECT_EQ(reader.Listing().ProjectName, S("Small \"one\""));
    EXPECT_EQ(reader.Listing().Classes, QStringList({S("User.Small")}));
    EXPECT_EQ(reader.Listing().Includes, QStringList({S("DEF.INC")}));
    EXPECT_EQ(reader.Listing().Routines, QStringList({S("R.MAC")}));
    EXPECT_EQ(reader.Listing().Pictures, QStringList({S("s.ico"), S("s.png")}));

    // Without project data only the pictures follow; a form class missing from the loaded
    // classes fails the contents.
    QDomDocument pictures = NewExportDocument(ExportDocumentKind::Projects);
    QDomElement picturesRoot = pictures.documentElement();
    ASSERT_TRUE(ExportProjectPicturesXML(picturesRoot, p, s.c(), &progress));
    EXPECT_EQ(range, 2);
    QStringList tags;
    for (QDomElement e = picturesRoot.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags << e.tagName() + S(":") + e.attribute(S("name"));
    EXPECT_EQ(tags, QStringList({S("Icon:s.ico"), S("Image:s.png")}));
    EXPECT_FALSE(ExportProjectContentsXML(picturesRoot, p, {}, s.c()));
}

// A deselected picture enters the project without bytes, or with the bytes the namespace
// already stores for it; the selected ones bring theirs.
TEST(ProjectXmlImport, DeselectedPicturesKeepWhatTheNamespaceStores)
{
    xmltest::ServerUnderTest s;
    auto scripted = std::make_unique<ScriptedUserPrompts>();
    const ScriptedUserPrompts *asked = scripted.get();
    ScopedUserPrompts prompts(std::move(scripted));
    for (bool classMode : {false, true}) {
        SCOPED_TRACE(classMode ? "class mode" : "global mode");
        const char *name = classMode ? "PicsClass" : "PicsGlobal";
        const QByteArray doc = projectDocument(name,
                                               "<ProjectItem name=\"a.png\" type=\"IMG\"/>"
                                               "<ProjectItem name=\"b.png\" type=\"IMG\"/>"
                                               "<ProjectItem name=\"c.ico\" type=\"ICO\"/>",
                                               "<Image name=\"a.png\"><![CDATA[414243]]></Image>"
                                               "<Image name=\"b.png\"><![CDATA[444546]]></Image>"
                                               "<Icon name=\"c.ico\"><![CDATA[00FF]]></Icon>");
        TProjectXmlReader reader;
        QString message;
        ASSERT_TRUE(reader.ParseProjectXmlBytes(doc, message));
        TProjectXmlSelection selection;
        selection.Pictures = {S("A.PNG"), S("c.ico")};
        reader.ImportProjectXml(s.c(), classMode, selection);
        auto stored = [&] {
            auto p = std::make_unique<TKorvelProject>(S(name), classMode, s.c());
            p->LoadProject();
            return p;
        };
        auto first = stored();
        ASSERT_NE(first->FindImage(S("b.png")), nullptr);
        EXPECT_TRUE(first->FindImage(S("b.png"))->bytes().isEmpty());
        EXPECT_EQ(first->FindImage(S("a.png"))->bytes(), QByteArray("ABC"));
        EXPECT_EQ(first->FindIcon(S("c.ico"))->bytes(), QByteArray("\x00\xff", 2));

        first->FindImage(S("b.png"))->setBytes("mine");
        first->FindImage(S("a.png"))->setBytes("old a");
        first->SaveProject(true);
        reader.ImportProjectXml(s.c(), classMode, selection);
        auto second = stored();
        EXPECT_EQ(second->FindImage(S("b.png"))->bytes(), QByteArray("mine"));
        EXPECT_EQ(second->FindImage(S("a.png"))->bytes(), QByteArray("ABC"));
    }
    EXPECT_TRUE(asked->records().isEmpty()); // the import never asks to overwrite
}

// Names and values from a document reach the server only as literals; a Global element
// replaces only the global it names, and only when that global was chosen; bad values get
// defaults or a clear error and the rest of the import goes on.
TEST(ProjectXmlImport, HostileDocumentsChangeOnlyWhatTheyName)
{
    xmltest::ServerUnderTest s;
    ScopedUserPrompts prompts(std::make_unique<ScriptedUserPrompts>());
    s.connection->SetLocal("^Keep", "1");
    s.connection->SetLocal("^Orders(9)", "old");
    const QByteArray doc = projectDocument(
        "x&quot;)) k ^Keep s y=(&quot;",
        "<ProjectItem name=\"^Orders\" type=\"GLB\"/>"
        "<ProjectItem name=\"^Keep\" type=\"GLB\"/>"
        "<ProjectItem name=\"p&quot;.png\" type=\"IMG\"/>"
        "<ProjectItem name=\"/csp/user/../../x.csp\" type=\"CSP\"/>",
        "<Global><Node><Sub>^Keep</Sub><Data>replaced</Data></Node></Global>"
        "<Global><Node><Sub>^Orders</Sub><Data>new</Data><Node><Sub>^Keep\") k ^Keep</Sub><Data>x</Data></Node>"
        "</Node></Global>"
        "<Global><Node><Sub>^Orders k ^Keep</Sub><Data>x</Data></Node></Global>"
        "<Image name=\"p&quot;.png\"><![CDATA[ZZ]]></Image>"
        "<CSP name=\"/csp/user/../../x.csp\"><![CDATA[evil]]></CSP>");
    TProjectXmlReader reader;
    QString message;
    ASSERT_TRUE(reader.ParseProjectXmlBytes(doc, message)) << message.toStdString();
    TProjectXmlSelection selection;
    selection.Globals = {S("^Orders"), S("^Orders k ^Keep")};
    selection.Pictures = {S("p\".png")};
    selection.CSPPages = reader.Listing().CSPPages;
    QStringList errors;
    TProjectTransferHooks hooks;
    hooks.ReportError = [&](const QString &e) { errors << e; };
    reader.ImportProjectXml(s.c(), false, selection, hooks);

    EXPECT_EQ(s.eval("^Keep"), "1");
    EXPECT_EQ(s.dump("^Orders"), QStringList({S("^Orders=new"), S("^Orders(\"^Keep\"\") k ^Keep\")=x")}));
    EXPECT_EQ(errors.size(), 3) << errors.join(S("; ")).toStdString(); // the global, the picture, the page
    TKorvelProject p(S("x\")) k ^Keep s y=(\""), false, s.c());
    p.LoadProject();
    ASSERT_NE(p.FindImage(S("p\".png")), nullptr);
    EXPECT_TRUE(p.FindImage(S("p\".png"))->bytes().isEmpty());
    EXPECT_EQ(p.Globals.Count(), 2);
}

// Settings come from the document's texts; what is not a number or not "1" gets its default.
TEST(ProjectXmlImport, SettingsFormsAndStringTablesFromTheDocument)
{
    xmltest::ServerUnderTest s;
    ScopedUserPrompts prompts(std::make_unique<ScriptedUserPrompts>());
    QByteArray doc = projectDocument("Settings", "<ProjectItem name=\"H.INT\" type=\"HOOK\"/>", "");
    doc.replace("</Project>",
                "<ApplicationSetting><AppTitle>T &amp; \"q\"</AppTitle><HelpFile>h.hlp</HelpFile>"
                "<LogoImage>l.png</LogoImage><LogoTime>12x</LogoTime><AppIcon>a.ico</AppIcon>"
                "<DefaultLocale>dede</DefaultLocale><SingleInstance>true</SingleInstance><Other>x</Other>"
                "</ApplicationSetting>"
                "<ApplicationForms MainForm=\"User.M\"><AUTO classname=\"User.M\" oref=\"frmM\"/></ApplicationForms>"
                "<StringTable Locale=\"dede\"><ITEM id=\"1\" string=\"Eins=1\"/></StringTable></Project>");
    TProjectXmlReader reader;
    QString message;
    ASSERT_TRUE(reader.ParseProjectXmlBytes(doc, message)) << message.toStdString();
    reader.ImportProjectXml(s.c(), false, {});
    TKorvelProject p(S("Settings"), false, s.c());
    p.LoadProject();
    EXPECT_EQ(p.Title, S("T & \"q\""));
    EXPECT_EQ(p.HelpFile, S("h.hlp"));
    EXPECT_EQ(p.LogoImage, S("l.png"));
    EXPECT_EQ(p.LogoTime, 0);
    EXPECT_EQ(p.Icon, S("a.ico"));
    EXPECT_EQ(p.Locale, S("dede"));
    EXPECT_FALSE(p.SingleInstance);
    EXPECT_EQ(p.MainForm, S("User.M"));
    EXPECT_EQ(p.AutoList, QStringList({S("User.M=frmM")}));
    EXPECT_EQ(p.HookRoutine, S("H.INT"));
    EXPECT_NE(p.FindRoutine(S("H.INT")), nullptr);
    ASSERT_EQ(p.StringTables.Count(), 1);
    EXPECT_EQ(p.StringTables[0].Strings, QStringList({S("1=Eins=1")}));
}

// The stored project is replaced only by the import's last step: an import that stops on the
// way leaves it as it was.
TEST(ProjectXmlImport, AnImportThatStopsLeavesTheStoredProjectWhole)
{
    xmltest::ServerUnderTest s;
    ScopedUserPrompts prompts(std::make_unique<ScriptedUserPrompts>());
    TKorvelProject stored(S("Keep"), false, s.c());
    stored.Title = S("stored");
    stored.AddImage(S("a.png")).setBytes("stored bytes");
    stored.AddForm(S("User.Stored"));
    stored.SaveProject(true);
    const QByteArray before = s.server->store().exportText();

    const QByteArray doc = projectDocument("Keep",
                                           "<ProjectItem name=\"User.New\" folder=\"\" type=\"CLS\"/>"
                                           "<ProjectItem name=\"a.png\" type=\"IMG\"/>",
                                           "<Image name=\"a.png\"><![CDATA[41]]></Image>"
                                           "<Class name=\"User.New\"><Super>%RegisteredObject</Super></Class>");
    TProjectXmlReader reader;
    QString message;
    ASSERT_TRUE(reader.ParseProjectXmlBytes(doc, message));
    TProjectXmlSelection selection;
    selection.Classes = {S("User.New")};
    selection.Pictures = {S("a.png")};
    TProjectTransferHooks hooks;
    int kind = -1;
    hooks.ClassHandler = [&](std::unique_ptr<TCacheClass> cls, TKorvelProject &project, int k) {
        kind = k;
        EXPECT_EQ(cls->ClassName(), S("User.New"));
        EXPECT_EQ(project.Name, S("Keep"));
        throw EDravexUserError(S("Import cancelled"));
    };
    EXPECT_THROW(reader.ImportProjectXml(s.c(), false, selection, hooks), EDravexUserError);
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(s.server->store().exportText(), before);
}

} // namespace
