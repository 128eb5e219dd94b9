// A whole project carried from one server's namespace into an empty one, in both storage modes,
// through the XML project document and through the binary project file: the same project, the
// same classes, routines, globals, CSP pages and picture bytes on the other side.

#include "ide/interchange/projectfile.h"
#include "ide/interchange/projectxml.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/tests/projectserver_fixture.h"
#include "ide/interchange/tests/xmltestsupport.h"

#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cachecsp.h"
#include "ide/classmodel/cdlwriter.h"
#include "ide/classmodel/classservices.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <stdexcept>

using namespace projecttest;

namespace {

using Server = xmltest::ServerUnderTest;

const QString kCspUrl = S("/csp/user/orders.csp");
const QString kCspText = S("<html>\r\n#(x)#\r\n</html>\r\n");

// A class cache of the development environment as the binary export uses it: the classes it
// was told about, loaded from the server when first opened.
class TestClassCache : public IClassEditorServices {
public:
    TestClassCache(TMConnect *connection, const QStringList &names)
    {
        for (const QString &name : names) {
            auto cls = std::make_unique<TCacheClass>();
            cls->Connection = connection;
            cls->SetClassName(name);
            FClasses[name] = std::move(cls);
        }
    }
    TCacheClass *FindClass(const QString &className) override
    {
        const auto it = FClasses.find(className);
        return it == FClasses.end() ? nullptr : it->second.get();
    }
    void OpenServerClass(const QString &className, bool) override
    {
        TCacheClass *cls = FindClass(className);
        if (!cls)
            throw EDravexUserError(S("Class '%1' not found").arg(className));
        cls->LoadClassFromServer();
        cls->Loaded = true;
    }
    TCacheClass *CreateClass(const QString &) override { throw std::logic_error("not used"); }
    void AddMethod(TCacheClass &, const QString &) override {}
    void AddParameter(TCacheClass &, const QString &) override {}
    void AddProperty(TCacheClass &, const QString &) override {}
    void AddQuery(TCacheClass &, const QString &) override {}
    void UpdateUndoState(TClassUndo *) override {}
    void PasteMembers(TCacheClass &, const QString &) override {}
    bool SaveClass(TCacheClass &) override { return false; }
    void DeleteClass(TCacheClass &) override {}
    bool EditCompileOptions() override { return false; }

private:
    std::map<QString, std::unique_ptr<TCacheClass>> FClasses;
};

std::unique_ptr<TCacheClass> loadedClass(TMConnect *connection, const QString &name)
{
    auto cls = std::make_unique<TCacheClass>();
    cls->Connection = connection;
    cls->SetClassName(name);
    cls->LoadClassFromServer();
    return cls;
}

// The class as the server holds it, written as CDL: every part of the model in one text.
std::string classText(TMConnect *connection, const QString &name)
{
    QStringList lines;
    WriteCDL(*loadedClass(connection, name), lines);
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The class's methods with their code, as the server holds them.
std::string methodCode(TMConnect *connection, const QString &name)
{
    const std::unique_ptr<TCacheClass> cls = loadedClass(connection, name);
    QStringList lines;
    for (const TCacheMethod &m : cls->Methods)
        lines << m.Name + QLatin1Char('(') + m.FormalSpec + QLatin1Char(')') << m.Implementation;
    return lines.join(QLatin1Char('\n')).toStdString();
}

std::string text(const QStringList &lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

QStringList formNames(const TKorvelProject &p)
{
    QStringList names;
    for (int i = 0; i < p.Forms.Count(); ++i)
        names << p.Forms[i].Name;
    return names;
}

// Two form classes, routines of every kind, a global, a CSP page and a project that names them
// all, with pictures and a string table, stored in the given mode.
void seedSource(Server &s, const QString &projectName, bool classMode)
{
    for (const char *name : {"User.OrderForm", "User.AboutForm"}) {
        TCacheClass c;
        c.Connection = s.c();
        c.SetClassName(S(name));
        c.Super = S("%RegisteredObject");
        c.Description = S("Form \"%1\"\r\nsecond line").arg(S(name));
        c.Loaded = true;
        TCacheProperty *p = c.AddProperty(S("Customer"));
        p->SetType(S("%Library.String"));
        p->Parameters << S("MAXLEN=40");
        TCacheMethod *m = c.AddMethod(S("Show"));
        m->FormalSpec = S("caption:%String=\"<none>\"");
        m->Implementation << S(" w caption,!") << S(" q");
        ASSERT_TRUE(c.SaveClassToServer());
    }
    auto set = [&](const QByteArray &ref, const QByteArray &value) { s.connection->SetLocal(ref, value); };
    for (const QByteArray &global : {QByteArray("^rMAC(\"ORDX\""), QByteArray("^rMAC(\"ORDPP\""),
                                     QByteArray("^ROUTINE(\"ORDHOOK\""), QByteArray("^rINC(\"ORDDEF\"")}) {
        set(global + ",0,0)", "2");
        set(global + ",0,1)", " ; " + global);
        set(global + ",0,2)", " q \"]]>\"");
        set(global + ",0)", "66000,100");
        set(global + ",0,\"LANG\")", "0");
    }
    set("^Orders", "top");
    set("^Orders(1,\"a\"\"b\")", "line1\r\nline2");
    set("^Orders(2)", "two");
    ASSERT_TRUE(TCacheCSP::WriteFile(s.c(), TCacheCSP::GetFileNameByUrl(s.c(), kCspUrl), kCspText));

    // The settings, pictures and string table of the shared fixture, with the items above.
    TKorvelProject p(projectName, classMode, s.c());
    fillProject(p);
    p.MainForm = S("User.OrderForm");
    p.AutoList = QStringList({S("User.OrderForm=frmOrder"), S("User.AboutForm=frmAbout")});
    p.PrePostRoutine = S("ORDPP.MAC");
    p.HookRoutine = S("ORDHOOK.INT");
    p.Forms.Clear();
    p.Routines.Clear();
    p.Includes.Clear();
    p.Globals.Clear();
    p.CSPPages.Clear();
    p.AddForm(S("User.OrderForm")).Folder = S("Forms");
    p.AddForm(S("User.AboutForm")).Folder = S("Forms/More \"quoted\"");
    for (const char *routine : {"ORDX.MAC", "ORDPP.MAC", "ORDHOOK.INT"})
        p.AddRoutine(S(routine));
    p.AddInclude(S("ORDDEF.INC"));
    p.AddGlobal(S("^Orders"));
    p.AddCSP(kCspUrl);
    p.SaveProject(true);
}

// What the export wizard does for an XML document with project data.
QByteArray exportDocument(Server &s, const QString &projectName, bool classMode)
{
    TKorvelProject p(projectName, classMode, s.c());
    p.LoadProject();
    std::vector<std::unique_ptr<TCacheClass>> loaded;
    QList<TCacheClass *> classes;
    for (const QString &name : formNames(p)) {
        loaded.push_back(loadedClass(s.c(), name));
        classes << loaded.back().get();
    }
    QDomDocument doc = NewExportDocument(ExportDocumentKind::Projects);
    QDomElement root = doc.documentElement();
    EXPECT_TRUE(ExportProjectXML(root, p));
    EXPECT_TRUE(ExportProjectContentsXML(root, p, classes, s.c()));
    root.appendChild(doc.createTextNode(S("\n")));
    return WriteExportDocument(doc);
}

// Everything the source holds arrived in the target: the project, and its form classes whole
// or by their methods' code.
void expectSameContents(Server &source, Server &target, const QString &projectName, bool classMode,
                        bool wholeClasses = true)
{
    TKorvelProject original(projectName, classMode, source.c());
    original.LoadProject();
    TKorvelProject imported(projectName, classMode, target.c());
    imported.LoadProject();
    // A CSP page's file is the target's own.
    for (int i = 0; i < original.CSPPages.Count(); ++i) {
        const TCSPItem *page = imported.FindCSP(original.CSPPages[i].Name);
        original.CSPPages[i].Folder = page ? page->Folder : QString();
    }
    expectSameProject(original, imported);
    for (const QString &cls : formNames(original)) {
        if (wholeClasses)
            EXPECT_EQ(classText(target.c(), cls), classText(source.c(), cls)) << cls.toStdString();
        else
            EXPECT_EQ(methodCode(target.c(), cls), methodCode(source.c(), cls)) << cls.toStdString();
    }
}

// Imports everything the document lists.
void importAll(TProjectXmlReader &reader, Server &target, bool classMode, const TProjectTransferHooks &hooks = {})
{
    const TProjectXmlListing &l = reader.Listing();
    TProjectXmlSelection all{l.Classes, l.Pictures, l.Includes, l.Routines, l.Globals, l.CSPPages};
    reader.ImportProjectXml(target.c(), classMode, all, hooks);
}

class ProjectTransfer : public ::testing::TestWithParam<bool> {
protected:
    bool classMode() const { return GetParam(); }
    Server source;
    Server target;
};

TEST_P(ProjectTransfer, XmlDocumentCarriesTheWholeProject)
{
    ScopedUserPrompts prompts(std::make_unique<ScriptedUserPrompts>());
    const QString name = S("Trans\"fer");
    seedSource(source, name, classMode());
    if (HasFatalFailure())
        return;
    QTemporaryDir dir;
    const QString file = dir.filePath(S("project.xml"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(exportDocument(source, name, classMode()));
    }

    TProjectXmlReader reader;
    QString message;
    ASSERT_TRUE(reader.ParseProjectXml(file, message)) << message.toStdString();
    const TProjectXmlListing &listing = reader.Listing();
    EXPECT_EQ(listing.ProjectName, name);
    // The stored project hands its collections back in collation order; the pre/post and the
    // hook routine come after the other routines, as their own items.
    EXPECT_EQ(listing.Classes, QStringList({S("User.AboutForm"), S("User.OrderForm")}));
    EXPECT_EQ(listing.Includes, QStringList({S("ORDDEF.INC")}));
    EXPECT_EQ(listing.Routines, QStringList({S("ORDX.MAC"), S("ORDPP.MAC"), S("ORDHOOK.INT")}));
    EXPECT_EQ(listing.PrePostRoutine, S("ORDPP.MAC"));
    EXPECT_EQ(listing.Globals, QStringList({S("^Orders")}));
    EXPECT_EQ(listing.CSPPages, QStringList({kCspUrl}));
    EXPECT_EQ(listing.Pictures, QStringList({S("app.ico"), S("empty.bmp"), S("logo.v2.png")}));

    // Selections are compared without regard to case, CSP URLs also without their outer "/".
    TProjectXmlSelection selection;
    selection.Classes = {S("user.orderform"), S("User.AboutForm")};
    selection.Includes = listing.Includes;
    selection.Routines = {S("ordx.mac"), S("ORDPP.MAC"), S("ORDHOOK.INT")};
    selection.Globals = listing.Globals;
    selection.CSPPages = {S("csp/user/orders.csp/")};
    selection.Pictures = listing.Pictures;
    QStringList log, handled, errors;
    QList<int> progress;
    TProjectTransferHooks hooks;
    hooks.Log = [&](const QString &line) { log << line; };
    hooks.ReportError = [&](const QString &e) { errors << e; };
    hooks.Progress = [&](int p) { progress << p; };
    hooks.RoutineHandler = [&](const QString &n) { handled << S("routine ") + n; };
    hooks.CSPHandler = [&](const QString &n) { handled << S("csp ") + n; };
    hooks.GlobalHandler = [&](const QString &n) { handled << S("global ") + n; };
    reader.ImportProjectXml(target.c(), classMode(), selection, hooks);

    EXPECT_TRUE(errors.isEmpty()) << errors.join(S("; ")).toStdString();
    EXPECT_TRUE(log.contains(S("Importing class 'User.OrderForm'...")));
    EXPECT_TRUE(log.contains(S("Importing routine 'ORDDEF.INC'...")));
    EXPECT_TRUE(log.contains(S("Importing CSP file '/csp/user/orders.csp'...")));
    EXPECT_TRUE(log.contains(S("Importing global '^Orders'...")));
    EXPECT_EQ(handled, QStringList({S("routine ORDDEF.INC"), S("routine ORDHOOK.INT"), S("routine ORDPP.MAC"),
                                    S("routine ORDX.MAC"), S("csp /csp/user/orders.csp"), S("global ^Orders")}));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    expectSameContents(source, target, name, classMode());
    for (const char *global : {"^rMAC(\"ORDX\")", "^rMAC(\"ORDPP\")", "^ROUTINE(\"ORDHOOK\")", "^rINC(\"ORDDEF\")",
                               "^Orders"}) {
        EXPECT_EQ(text(target.dump(global)), text(source.dump(global))) << global;
        EXPECT_FALSE(target.dump(global).isEmpty()) << global;
    }
    EXPECT_EQ(TCacheCSP::ReadFile(target.c(), TCacheCSP::GetFileNameByUrl(target.c(), kCspUrl)), kCspText);
}

TEST_P(ProjectTransfer, BinaryFileCarriesTheProjectItsClassesAndPictures)
{
    ScopedUserPrompts prompts(std::make_unique<ScriptedUserPrompts>());
    const QString name = S("Bin\"ary");
    seedSource(source, name, classMode());
    if (HasFatalFailure())
        return;
    TestClassCache cache(source.c(), {S("User.OrderForm"), S("User.AboutForm")});
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    ExportProjectDpf(&file, source.c(), name, {S("logo.v2.png"), S("app.ico"), S("empty.bmp")},
                     {S("User.OrderForm=Order form"), S("User.AboutForm=About")}, &cache);

    TProjectFileReader reader;
    QBuffer in;
    in.setData(file.data());
    in.open(QIODevice::ReadOnly);
    reader.ReadProjectFile(&in);
    ASSERT_EQ(reader.ClassRows().size(), 2);
    EXPECT_EQ(reader.ClassRows()[0].Value, S("Order form"));
    QStringList errors;
    TProjectTransferHooks hooks;
    hooks.ReportError = [&](const QString &e) { errors << e; };
    reader.ImportProjectDpf(target.c(), classMode(), {S("user.orderform"), S("User.AboutForm")},
                            {S("logo.v2.png"), S("APP.ICO"), S("empty.bmp")}, hooks);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(S("; ")).toStdString();
    expectSameContents(source, target, name, classMode());
}

INSTANTIATE_TEST_SUITE_P(Modes, ProjectTransfer, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "ClassMode" : "GlobalMode"; });

// The sample namespace's class-mode project is stored exactly as the project class writes it,
// and travels with its forms, routine and pictures into an empty namespace.
TEST(SampleProject, ClassModeProjectLoadsAndTravels)
{
    Server source(ts::VersionProfile::V50, true);
    Server target;
    ScopedUserPrompts prompts(std::make_unique<ScriptedUserPrompts>());
    const QString name = S("DemoClass");
    const QStringList stored = source.dump("^KRVProject(\"DemoClass\")");
    TKorvelProject p(name, true, source.c());
    p.LoadProject();
    EXPECT_EQ(p.Title, S("Korvel demo (class storage)"));
    EXPECT_EQ(p.MainForm, S("Sample.DemoForm"));
    EXPECT_EQ(formNames(p), QStringList({S("Sample.DemoAbout"), S("Sample.DemoForm")}));
    ASSERT_NE(p.FindImage(S("sample.bmp")), nullptr);
    ASSERT_NE(p.FindIcon(S("sample.ico")), nullptr);
    QFile bmp(ts::defaultSampleDir() + S("/blobs/sample.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.FindImage(S("sample.bmp"))->bytes(), bmp.readAll());
    ASSERT_EQ(p.StringTables.Count(), 1);
    EXPECT_EQ(p.StringTables[0].Strings, QStringList({S("1=Hello"), S("2=Say \"yes\"")}));
    p.SaveProject(true);
    EXPECT_EQ(source.dump("^KRVProject(\"DemoClass\")"), stored);

    TProjectXmlReader reader;
    QString message;
    ASSERT_TRUE(reader.ParseProjectXmlBytes(exportDocument(source, name, true), message)) << message.toStdString();
    EXPECT_EQ(reader.Listing().Routines, QStringList({S("KRVSAMPLE.INT")}));
    QStringList errors;
    TProjectTransferHooks hooks;
    hooks.ReportError = [&](const QString &e) { errors << e; };
    importAll(reader, target, true, hooks);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(S("; ")).toStdString();
    // The sample's dictionary entries hold only what differs from the defaults, which the
    // class document's reader fills in: the classes compare by their code.
    expectSameContents(source, target, name, true, false);
    // The routine's lines; its time stamp and language mode are the import's own.
    auto lines = [](Server &s) {
        QStringList nodes = s.dump("^ROUTINE(\"KRVSAMPLE\",0)");
        nodes.removeIf([](const QString &n) { return !n.startsWith(S("^ROUTINE(\"KRVSAMPLE\",0,")) || n.contains(S("LANG")); });
        return text(nodes);
    };
    EXPECT_EQ(lines(target), lines(source));
    EXPECT_NE(lines(source).find("Square(x)"), std::string::npos);
}

} // namespace
