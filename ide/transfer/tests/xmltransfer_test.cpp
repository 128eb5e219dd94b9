// XML import and export: a class, a routine, a global and a CSP page moved into an empty
// namespace come out the same; the check list and the overwrite answer; names from files.

#include "ide/transfer/tests/transfertestsupport.h"

#include "ide/classmodel/cacheclass.h"
#include "ide/shell/datamodule.h"
#include "ide/workbench/filtercontrol.h"

#include <QRegularExpression>

namespace xmltransfer_test {

using transfertest::S;

// Builds import files from small pieces and reads routines back from the server's global, so that
// results are checked without going through the export.
class XMLTransferTest : public transfertest::TransferTest {
protected:
    // Takes the server as a parameter and writes straight into its sandbox folder; the page is
    // then known to the export as /csp/user/ plus the name.
    void cspPage(ts::TestServer &on, const char *name, const QByteArray &text)
    {
        QDir().mkpath(on.sandboxDir() + S("/cspfiles/user"));
        QFile page(on.sandboxDir() + S("/cspfiles/user/") + S(name));
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(text);
    }
    // The items are put in as they are, so special characters in them must already be escaped as
    // XML.
    QString xmlFile(const char *name, const QByteArray &items)
    {
        return writeFile(S(name), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export generator=\"Cache\" version=\"1\">\n"
                                      + items + "</Export>\n");
    }
    static QByteArray routine(const char *name, const char *line)
    {
        return QByteArrayLiteral("<Routine name=\"") + name + "\" type=\"MAC\"><![CDATA[" + name + " ; x\n " + line
               + "\n]]></Routine>\n";
    }
    static QByteArray xmlClass(const char *name, const char *description)
    {
        return QByteArrayLiteral("<Class name=\"") + name + "\"><Description>" + description
               + "</Description><Super>%RegisteredObject</Super></Class>\n";
    }
    // A missing line reads as empty because of $g, so an absent routine gives "" and no error.
    QByteArray routineLine(int n, const char *name)
    {
        return conn().Eval(QByteArrayLiteral("$g(^rMAC(\"") + name + "\",0," + QByteArray::number(n) + "))");
    }
};

TEST_F(XMLTransferTest, ItemsMovedIntoAnEmptyNamespaceExportTheSame)
{
    defineClass("Move.Item", "%Persistent", {"Twice"}, {"Label"}, true);
    start();
    pickCancels = false;
    // The doubled quotes here, the mixed subscripts and top node of the global, and the quotes,
    // tags and CRLF of the page are the things a careless export or import would change.
    sources->Routines().Store().WriteRoutine(S("MOVE.MAC"), {S("MOVE ; moved"), S(" s x=\"a\"\"b\" q x")});
    conn().Execute("s ^Move(1)=\"one\",^Move(\"k\",2)=\"two\",^Move=\"top\"");
    cspPage(*server, "move.csp", "<p>moved \"page\"</p>\r\n<csp:if>x</csp:if>\r\n");
    const QString classes = path(S("a-class.xml")), routines = path(S("a-routine.xml")),
                  globals = path(S("a-global.xml")), pages = path(S("a-csp.xml"));
    ASSERT_TRUE(transfer->XMLExportClasses(classes, {S("Move.Item")}));
    ASSERT_TRUE(transfer->XMLExportRoutines(routines, {S("MOVE.MAC")}));
    ASSERT_TRUE(transfer->XMLExportGlobals(globals, {S("^Move")}));
    ASSERT_TRUE(transfer->XMLExportCSP(pages, {S("/csp/user/move.csp")}));
    // The global export carries the exporter attribute and the class export doesn't.
    EXPECT_TRUE(readFile(globals).contains("exporter=\"Korvel Studio\""));
    EXPECT_FALSE(readFile(classes).contains("exporter="));

    // A second server with nothing in it, and a second development environment on it.
    ts::TestServerOptions options;
    ts::TestServer empty(options);
    const std::uint16_t emptyPort = empty.start();
    // cspPage made this folder for the first server; here it is made by hand, as no page is
    // written before the import.
    QDir().mkpath(empty.sandboxDir() + S("/cspfiles/user"));
    // A settings file of its own keeps the second environment apart from the first.
    auto dm2 = std::make_unique<TDM>(nullptr, dir.filePath(S("settings2.ini")));
    dm2->Connect(shelltest::localValues(emptyPort));
    ASSERT_TRUE(dm2->CC->Active());
    auto form2 = std::make_unique<TMainForm>(*dm2);
    auto services2 = std::make_unique<TIdeServices>(*form2);
    form2->FormShow();
    auto sources2 = std::make_unique<TSourceServices>(*form2, services2->Lifecycle());
    sources2->Install();
    auto transfer2 = std::make_unique<TTransferService>(*form2, services2->Classes(), sources2.get());
    // With the same script, listRows and questions now record what the second service asks.
    script(*transfer2);
    // Proves the class is absent beforehand, so finding it later can only be due to the import.
    ASSERT_EQ(services2->Classes().FindClass(S("Move.Item")), nullptr);

    transfer2->ImportFromXML({classes, routines, globals, pages});
    // Four files in one command give one list, in file order. The routine is listed as MOVE,
    // without the extension it was exported under.
    EXPECT_EQ(listRows, (QStringList{S("Move.Item|Class|a-class.xml"), S("MOVE|Routine|a-routine.xml"),
                                     S("^Move|Global|a-global.xml"), S("/csp/user/move.csp|CSP|a-csp.xml")}));
    EXPECT_TRUE(questions.isEmpty());

    const QString classes2 = path(S("b-class.xml")), routines2 = path(S("b-routine.xml")),
                  globals2 = path(S("b-global.xml")), pages2 = path(S("b-csp.xml"));
    ASSERT_TRUE(transfer2->XMLExportClasses(classes2, {S("Move.Item")}));
    ASSERT_TRUE(transfer2->XMLExportRoutines(routines2, {S("MOVE.MAC")}));
    ASSERT_TRUE(transfer2->XMLExportGlobals(globals2, {S("^Move")}));
    ASSERT_TRUE(transfer2->XMLExportCSP(pages2, {S("/csp/user/move.csp")}));
    // A class carries the time it was last saved, which the import's save moves on.
    auto withoutSaveTime = [](QByteArray xml) {
        // The line break and indent before the element are removed with it, so no blank line is
        // left to upset the comparison.
        static const QRegularExpression saved(QStringLiteral("\n *<TimeChanged>[^<]*</TimeChanged>"));
        return QString::fromUtf8(xml).remove(saved);
    };
    EXPECT_EQ(withoutSaveTime(readFile(classes2)), withoutSaveTime(readFile(classes)));
    EXPECT_EQ(readFile(routines2), readFile(routines));
    EXPECT_EQ(readFile(globals2), readFile(globals));
    EXPECT_EQ(readFile(pages2), readFile(pages));
    // Equal exports alone could both lack this node, so its value is also read from the second
    // server directly.
    EXPECT_EQ(dm2->CC->Eval("^Move(\"k\",2)"), "two");

    // Taken down in reverse order of building, since each object was built on the ones before it.
    // As in TearDown, the form drops the source workspace before that is destroyed.
    transfer2.reset();
    form2->SetSourceWorkspace(nullptr);
    sources2.reset();
    services2.reset();
    form2.reset();
    dm2.reset();
    empty.stop();
}

TEST_F(XMLTransferTest, CheckListOverwriteAnswerAndUnknownTags)
{
    defineClass("Xml.Old", "%RegisteredObject");
    conn().Execute("s d=##class(%Dictionary.ClassDefinition).%OpenId(\"Xml.Old\"),d.Description=\"old\" d d.%Save()");
    start();
    // The order matters: Xml.Old stands between the two routines, so XTWO shows whether the rest
    // of the file is read after the answer. The last two elements are no items to import.
    const QString first = xmlFile("first.xml", routine("XONE", "q 1") + xmlClass("Xml.Old", "new")
                                                   + routine("XTWO", "q 2") + "<Checksum value=\"1\"/>\n<Colour/>\n");
    const QString second = xmlFile("second.xml", routine("XTHREE", "q 3") + xmlClass("Xml.Fresh", "fresh"));

    // No at the existing class: it and what follows it in that file stay out; the next file is read.
    untick = QStringList{S("XONE")};
    // One answer is enough, because Xml.Fresh is new and Xml.Old is the only class that exists
    // already.
    answers = {mrNo};
    transfer->ImportFromXML({first, second});
    // Three items from the first file and two from the second; Checksum and Colour get no row.
    EXPECT_EQ(listRows.size(), 5);
    EXPECT_EQ(listRows.value(0), S("XONE|Routine|first.xml"));
    EXPECT_EQ(questions, QStringList{S("Class 'Xml.Old' already exists. Overwrite it?")});
    EXPECT_EQ(routineLine(1, "XONE"), "") << "unticked";
    EXPECT_EQ(routineLine(1, "XTWO"), "") << "after the class answered No";
    EXPECT_EQ(routineLine(2, "XTHREE"), " q 3");
    EXPECT_EQ(storedKeyword("Xml.Old", "Description"), "old");
    EXPECT_EQ(storedKeyword("Xml.Fresh", "Description"), "fresh");
    EXPECT_NE(classNode("Xml.Fresh"), nullptr);
    EXPECT_EQ(messages().constLast(), S("Import complete"));

    // Yes: replaced, and the rest of the file follows; the unknown tag is reported, Checksum not.
    clearMessages();
    untick.clear();
    questions.clear();
    // Two answers this time: the first run created Xml.Fresh, so it is asked about as well as
    // Xml.Old.
    answers = {mrYes, mrYes};
    transfer->ImportFromXML({first, second});
    EXPECT_EQ(storedKeyword("Xml.Old", "Description"), "new");
    EXPECT_EQ(routineLine(2, "XTWO"), " q 2");
    const QStringList lines = messages();
    EXPECT_TRUE(lines.contains(S("Unknown tag Colour of tag Export, skipped."))) << lines.join(S("|")).toStdString();
    EXPECT_EQ(lines.filter(S("Checksum")).size(), 0);
    // XTHREE was also there from the first run, yet only the two classes raised a question.
    EXPECT_EQ(questions.size(), 2);

    // Cancel at the question: nothing further, and the outcome says cancelled.
    clearMessages();
    // The earlier runs stored this routine. It is removed so that finding it empty afterwards
    // proves the second file was not imported.
    conn().Execute("k ^rMAC(\"XTHREE\")");
    answers = {mrCancel};
    transfer->ImportFromXML({first, second});
    EXPECT_EQ(routineLine(2, "XTHREE"), "");
    EXPECT_EQ(messages().constLast(), S("Import has been canceled"));
    EXPECT_FALSE(messages().contains(S("Import complete")));

    // No file chosen.
    clearMessages();
    // An empty list ends like a Cancel, with one message and nothing else.
    transfer->ImportFromXML({});
    EXPECT_EQ(messages(), QStringList{S("Import has been canceled")});
}

TEST_F(XMLTransferTest, FailingItemsAreCountedAndBadNamesNeverReachTheServer)
{
    start();
    // The XML parser turns each &quot; into a quote, so the class name the import sees holds
    // quotes and a method call. It must be refused before any statement containing it is sent.
    const QString bad = xmlFile("bad.xml", xmlClass("Bad&quot;) d ##class(X).Y(&quot;", "evil"));
    const QString good = xmlFile("good.xml", routine("XGOOD", "q 9"));
    // The failing file comes first, so XGOOD arriving shows that one failed item doesn't stop the
    // next file.
    transfer->ImportFromXML({bad, good});
    EXPECT_EQ(countSent("##class(X).Y"), 0);
    EXPECT_TRUE(promptTexts().constLast().contains(S("is not a valid class name")));
    EXPECT_EQ(routineLine(2, "XGOOD"), " q 9");
    EXPECT_EQ(messages().constLast(), S("Import finished with errors: 1 item(s) failed"));

    // Not XML at all: the command ends before anything is imported.
    clearMessages();
    // The Routine element is never closed, so this is not well-formed XML.
    const QString broken = writeFile(S("broken.xml"), "<Export><Routine name=\"X\"></Export>");
    // The broken file is second, so a good file ahead of it doesn't let the command complete.
    transfer->ImportFromXML({good, broken});
    EXPECT_TRUE(promptTexts().contains(S("Invalid XML file format")));
    EXPECT_FALSE(messages().contains(S("Import complete")));
}

TEST_F(XMLTransferTest, NewClassesFollowTheExplorerFilter)
{
    // The filter goes off by itself while no class matches it.
    defineClass("Shown.Base", "%RegisteredObject");
    start();
    TFilterControl *bar = form->FilterBar(TBrowserTab::Classes);
    bar->SetFilter(S("Shown.*"));
    bar->SetActive(true);
    ASSERT_TRUE(bar->Active());
    // One name matches the filter Shown.* and one doesn't, both in the same import.
    const QString file = xmlFile("filtered.xml", xmlClass("Hidden.One", "h") + xmlClass("Shown.One", "s"));
    transfer->ImportFromXML({file});
    // The filter affects the tree only: Hidden.One is in the catalogue and on the server but has
    // no node, while Shown.One gets one.
    ASSERT_NE(ws().FindClass(S("Hidden.One")), nullptr);
    EXPECT_FALSE(ws().IsClassVisible(*ws().FindClass(S("Hidden.One"))));
    EXPECT_EQ(classNode("Hidden.One"), nullptr);
    EXPECT_NE(classNode("Shown.One"), nullptr);
    EXPECT_EQ(storedKeyword("Hidden.One", "Description"), "h");
}

} // namespace xmltransfer_test
