// The source services as the main window wires them, offscreen against the test server: the
// lists' pop-up menus, the labels box, "View Source" of the Messages pane, Compile and Save As.

#include "ide/sources/codeeditor.h"
#include "ide/sources/sourceservices.h"
#include "ide/sources/tests/sourcesfixture.h"

#include "core/errors.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/xmlitems.h"
#include "ide/picker/cachedialog.h"
#include "ide/picker/cachedialogform.h"

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace sourceservices_test {

// Runs the event loop until the condition holds (or two seconds passed).
bool waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(2000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SourceServicesTest : public sourcestest::SourcesTest {
protected:
    void SetUp() override
    {
        SourcesTest::SetUp();
        // The code templates file goes to a scratch configuration folder.
        QStandardPaths::setTestModeEnabled(true);
        labels = workbench->addWindowPart<QComboBox>("cbLabelsList");
        labels->setEditable(true);
        messages = workbench->addWindowPart<QListWidget>("MessagesLB");
        auto *menu = workbench->addWindowPart<QMenu>("pmMessages");
        viewSource = menu->addAction(QStringLiteral("View Source"));
        viewSource->setObjectName(QStringLiteral("miViewSource"));
        viewSource->setVisible(false);
        workbench->projectWorkspace = &projects;

        using sourcestest::storeRoutine;
        storeRoutine(store(), "rINC", "A1", {"#define X 1"});
        storeRoutine(store(), "rMAC", "A2", {"A2 ; macro", "Go s x=1", " s y=2", " s z=3", " q", "Next q"});
        storeRoutine(store(), "rMAC", "B2", {"B2 ;", " q"});
        services = std::make_unique<TSourceServices>(*workbench, *lifecycle);
        services->Install();
        services->LoadRoutineList(QStringLiteral("*.*"));
    }
    void TearDown() override
    {
        services.reset();
        SourcesTest::TearDown();
    }

    TRoutineWorkspace &routines() { return services->Routines(); }
    void selectRoutine(const char *name)
    {
        routines().RoutinesListView()->setCurrentItem(routines().FindListItem(QString::fromLatin1(name)));
    }
    // The menu's items by object name, with their states as the menu is about to show.
    static QAction *item(QMenu *menu, const char *name)
    {
        Q_EMIT menu->aboutToShow();
        for (QAction *action : menu->actions()) {
            if (action->objectName() == QLatin1String(name))
                return action;
        }
        ADD_FAILURE() << "no menu item " << name;
        return nullptr;
    }
    QStringList routineLines(const QByteArray &global, const QByteArray &name)
    {
        QStringList lines;
        const int n = this->global(global, {name, "0", "0"}).toInt();
        for (int i = 1; i <= n; ++i)
            lines.append(QString::fromLatin1(this->global(global, {name, "0", QByteArray::number(i)})));
        return lines;
    }
    QStringList labelItems() const
    {
        QStringList items;
        for (int i = 0; i < labels->count(); ++i)
            items.append(labels->itemText(i));
        return items;
    }
    int caretLine(TCodeEditor *editor)
    {
        int line = 0;
        int index = 0;
        editor->getCursorPosition(&line, &index);
        return line;
    }

    QComboBox *labels = nullptr;
    QListWidget *messages = nullptr;
    QAction *viewSource = nullptr;
    sourcestest::FakeProjectWorkspace projects;
    std::unique_ptr<TSourceServices> services;
};

TEST_F(SourceServicesTest, RoutinePopupFollowsSelectionAndProject)
{
    QMenu *menu = services->RoutinesPopup();
    ASSERT_TRUE(menu);
    routines().RoutinesListView()->setCurrentItem(nullptr);
    for (const char *name : {"miOpenRoutine", "miOpenRoutineReadOnly", "Addtoproject1", "Rename1", "miRoutineDelete"})
        EXPECT_FALSE(item(menu, name)->isEnabled()) << name;

    selectRoutine("A2.MAC");
    EXPECT_TRUE(item(menu, "miOpenRoutine")->isEnabled());
    EXPECT_FALSE(item(menu, "Addtoproject1")->isEnabled());

    // With a project open the routine goes to it through the project workspace.
    TKorvelProject project(QStringLiteral("P"), false, connection.get());
    projects.project = &project;
    ASSERT_TRUE(item(menu, "Addtoproject1")->isEnabled());
    item(menu, "Addtoproject1")->trigger();
    selectRoutine("A1.INC");
    item(menu, "Addtoproject1")->trigger();
    EXPECT_EQ(projects.added, (QStringList{QStringLiteral("routine|A2.MAC|"), QStringLiteral("routine|A1.INC|")}));
}

TEST_F(SourceServicesTest, OpenReadOnlyUntilOpenedAgain)
{
    selectRoutine("A2.MAC");
    item(services->RoutinesPopup(), "miOpenRoutineReadOnly")->trigger();
    TCodeEditor *editor = routines().ActiveRoutineEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->Lines().value(1), QStringLiteral("Go s x=1"));
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(workbench->panels.value(5), QStringLiteral("RO"));
    EXPECT_EQ(workbench->shownPageKind, PageKind::Routines);
    // Looked at, not locked by someone else: the panel's hint says nothing of another user.
    EXPECT_EQ(lifecycle->ReadOnlyPanelHint(), QString());

    item(services->RoutinesPopup(), "miOpenRoutine")->trigger();
    EXPECT_FALSE(routines().ActiveRoutineEditor()->isReadOnly());
    EXPECT_EQ(workbench->panels.value(5), QString());
}

TEST_F(SourceServicesTest, GlobalPopupsAddAndExport)
{
    connection->Execute("s ^Stock(\"a\")=1,^Stock(\"b\",1)=\"x\"\"y\",^Stock(\"b\",2)=$c(9)");
    services->LoadGlobalsList(QStringLiteral("^Stock"));
    TGlobalWorkspace &globals = services->Globals();
    ASSERT_EQ(globals.GlobalNames(), QStringList{QStringLiteral("^Stock")});
    globals.GlobalsListView()->setCurrentRow(0);
    EXPECT_FALSE(item(services->GlobalsPopup(), "Addtoproject2")->isEnabled());
    TKorvelProject project(QStringLiteral("P"), false, connection.get());
    projects.project = &project;
    item(services->GlobalsPopup(), "Addtoproject2")->trigger();

    // The viewer's items need a node.
    item(services->GlobalsPopup(), "miOpenGlobal")->trigger();
    QMenu *viewer = services->GlobalViewerPopup();
    globals.GlobalTreeView()->setCurrentItem(nullptr);
    EXPECT_FALSE(item(viewer, "miGlobalNodeExportToXML")->isEnabled());
    QTreeWidgetItem *top = globals.GlobalTreeView()->topLevelItem(0);
    ASSERT_TRUE(top && top->childCount() >= 2);
    globals.GlobalTreeView()->setCurrentItem(top->child(1));
    item(viewer, "miGlobalNodeAddToProject")->trigger();
    EXPECT_EQ(projects.added, (QStringList{QStringLiteral("global|^Stock|"), QStringLiteral("global|^Stock(\"b\")|")}));

    // Export to XML: the node with everything below it, into the file chosen.
    QTemporaryDir dir;
    QString proposed;
    globals.AskExportFile = [&](QString &fileName) {
        proposed = fileName;
        fileName = dir.filePath(QStringLiteral("node.xml"));
        return true;
    };
    workbench->messages.clear();
    item(viewer, "miGlobalNodeExportToXML")->trigger();
    // The name proposed is the global's, without its subscripts.
    EXPECT_TRUE(proposed.endsWith(QLatin1String("^Stock.xml"))) << proposed.toStdString();
    EXPECT_EQ(workbench->messages, (QStringList{QStringLiteral("Exporting to XML"), QStringLiteral("Export complete")}));
    // Read back into an emptied global, it gives the node as it was and nothing else.
    const QDomDocument document = LoadExportDocument(dir.filePath(QStringLiteral("node.xml")));
    connection->Execute("k ^Stock");
    ASSERT_TRUE(ImportGlobalXML(connection.get(), document.documentElement().firstChildElement(QStringLiteral("Global"))));
    EXPECT_EQ(connection->Eval("$d(^Stock(\"a\"))"), "0");
    EXPECT_EQ(connection->Eval("^Stock(\"b\",1)"), "x\"y");
    EXPECT_EQ(connection->Eval("$a(^Stock(\"b\",2))"), "9");

    // A file that cannot be written says so and stops there.
    globals.AskExportFile = [&](QString &fileName) {
        fileName = dir.filePath(QStringLiteral("missing/folder/node.xml"));
        return true;
    };
    workbench->messages.clear();
    globals.ExportNode();
    EXPECT_EQ(workbench->messages, (QStringList{QStringLiteral("Exporting to XML"), QStringLiteral("Export failed")}));
}

TEST_F(SourceServicesTest, ViewSourceOpensTheLineOfTheSelectedMessage)
{
    workbench->currentTab = TBrowserTab::Globals;
    messages->addItems({QStringLiteral("Compiling A2.MAC - on 2026-01-01 10:00:00"),
                        QStringLiteral("A2.MAC(4) : <SYNTAX> s z=3"), QStringLiteral("   ^ here"),
                        QStringLiteral("Compile Finished")});
    // The first line names no routine: nothing happens.
    messages->setCurrentRow(0);
    viewSource->trigger();
    EXPECT_EQ(routines().RoutinesControl()->count(), 0);
    EXPECT_EQ(workbench->currentTab, TBrowserTab::Globals);

    // A continuation line stands for the message above it.
    messages->setCurrentRow(2);
    viewSource->trigger();
    EXPECT_EQ(workbench->currentTab, TBrowserTab::Routines);
    EXPECT_EQ(workbench->shownPageKind, PageKind::Routines);
    ASSERT_TRUE(routines().ActiveRoutineEditor());
    EXPECT_EQ(routines().TabName(routines().RoutinesControl()->currentIndex()), QStringLiteral("A2.MAC"));
    EXPECT_EQ(caretLine(routines().ActiveRoutineEditor()), 3);

    // A name that is no routine name never reaches the server.
    messages->addItem(QStringLiteral("A2\")_$$x^y(\".MAC(2) : <SYNTAX>"));
    messages->setCurrentRow(messages->count() - 1);
    transcript().clear();
    EXPECT_THROW(services->ViewSourceOfMessages(), EDravexUserError);
    EXPECT_FALSE(anySent("$$x^y"));
}

TEST_F(SourceServicesTest, LabelsBoxFollowsTheActiveRoutine)
{
    routines().OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    ASSERT_TRUE(waitFor([&] { return labelItems() == QStringList{"A2", "Go", "Next"}; })) << labelItems().join(',').toStdString();

    // A typed "label+offset" jumps on Enter.
    TCodeEditor *editor = routines().ActiveRoutineEditor();
    labels->setEditText(QStringLiteral("Go+3"));
    Q_EMIT labels->lineEdit()->returnPressed();
    EXPECT_EQ(caretLine(editor), 4);
    // A label chosen from the list jumps to its line.
    Q_EMIT labels->textActivated(QStringLiteral("Next"));
    EXPECT_EQ(caretLine(editor), 5);

    // Typing a new label shows it shortly after; the text in the box stays.
    labels->setEditText(QStringLiteral("Go"));
    editor->append(QStringLiteral("\r\nLast q"));
    ASSERT_TRUE(waitFor([&] { return labelItems().contains(QStringLiteral("Last")); }));
    EXPECT_EQ(labels->currentText(), QStringLiteral("Go"));

    // A Basic routine has no labels.
    routines().NewRoutine(true);
    routines().ActiveRoutineEditor()->setText(QStringLiteral("Sub Main()\r\nEnd Sub"));
    ASSERT_TRUE(waitFor([&] { return labelItems().isEmpty(); }));

    // Another tab, other labels; no tab, none.
    routines().OpenRoutineTab(QStringLiteral("B2.MAC"), true);
    ASSERT_TRUE(waitFor([&] { return labelItems() == QStringList{"B2"}; }));
    prompts->answer(mrNo); // A2.MAC was changed: not saved
    prompts->answer(mrNo); // nor the new Basic routine
    EXPECT_TRUE(routines().CloseAllTabs());
    EXPECT_TRUE(waitFor([&] { return labelItems().isEmpty(); }));
}

TEST_F(SourceServicesTest, CompileGoesToTheCurrentRoutine)
{
    routines().OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    services->CompileCurrentRoutine();
    ASSERT_FALSE(workbench->messages.isEmpty());
    EXPECT_TRUE(workbench->messages.first().startsWith(QLatin1String("Compiling A2.MAC - on ")));
    EXPECT_EQ(workbench->messages.last(), QStringLiteral("Compile Finished"));
}

class SaveAsTest : public SourceServicesTest {
protected:
    // Save As through the server save dialog, the name typed into it.
    void saveAs(TBrowserTab tab, const QString &typed)
    {
        ScopedPickerRunner runner([&](TCustomCacheDialogForm &form) {
            form.cbFileName->setEditText(typed);
            form.btnOKClick();
            return form.result();
        });
        services->SaveAs(tab);
    }
};

TEST_F(SaveAsTest, RoutineTextGoesUnderTheNewName)
{
    selectRoutine("A2.MAC");
    TCodeEditor *editor = routines().OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    editor->append(QStringLiteral("\r\nMore q"));
    const QStringList edited = editor->Lines();
    saveAs(TBrowserTab::Routines, QStringLiteral("C2.mac"));

    // The copy holds the text as it stood in the editor; the source is untouched.
    EXPECT_EQ(routineLines("rMAC", "C2"), edited);
    EXPECT_EQ(routineLines("rMAC", "A2").size(), 6);
    EXPECT_EQ(routines().TabName(routines().RoutinesControl()->currentIndex()), QStringLiteral("C2.MAC"));
    EXPECT_EQ(routines().RoutinesListView()->currentItem()->text(), QStringLiteral("C2.MAC"));
    EXPECT_TRUE(routines().TabIndexOf(QStringLiteral("A2.MAC")) >= 0);
}

TEST_F(SaveAsTest, AnExistingRoutineIsReplacedOnlyWhenConfirmedAndUnlocked)
{
    routines().OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    // No to the dialog's question: nothing is written.
    prompts->answer(mrNo);
    saveAs(TBrowserTab::Routines, QStringLiteral("B2.MAC"));
    EXPECT_EQ(routineLines("rMAC", "B2"), (QStringList{"B2 ;", " q"}));
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("B2.MAC already exists.\r\nDo you want to replace it?")});

    // Yes while another user edits it: refused, and B2 keeps its lines.
    auto other = connect();
    ASSERT_EQ(other->Eval("##class(%Routine).LockRoutine(\"B2.MAC\",1)"), "1");
    prompts->clearRecords();
    prompts->answer(mrYes);
    routines().RoutinesControl()->setCurrentIndex(routines().TabIndexOf(QStringLiteral("A2.MAC")));
    saveAs(TBrowserTab::Routines, QStringLiteral("B2.MAC"));
    EXPECT_EQ(routineLines("rMAC", "B2"), (QStringList{"B2 ;", " q"}));
    EXPECT_EQ(shownMessages().last(), QStringLiteral("Routine \"B2.MAC\" is being edited by another user."));

    // Yes once it is free: replaced, with no line of the old text left over.
    other->Execute("d ##class(%Routine).LockRoutine(\"B2.MAC\",0)");
    prompts->answer(mrYes);
    saveAs(TBrowserTab::Routines, QStringLiteral("B2.MAC"));
    EXPECT_EQ(routineLines("rMAC", "B2"), routineLines("rMAC", "A2"));
    EXPECT_EQ(hasNode("rMAC", {"B2", "0", "7"}), false);
}

TEST_F(SaveAsTest, AnUnsavedRoutineIsSavedAsByTheSaveDialog)
{
    routines().NewRoutine(false);
    routines().ActiveRoutineEditor()->setText(QStringLiteral("N ;\r\n q"));
    routines().AskSaveName = [](QString &name) {
        name = QStringLiteral("N1.MAC");
        return true;
    };
    services->SaveAs(TBrowserTab::Routines);
    EXPECT_EQ(routineLines("rMAC", "N1"), (QStringList{"N ;", " q"}));
}

TEST_F(SaveAsTest, GlobalsAreCopiedAndReplacedWhole)
{
    connection->Execute("s ^Src(1)=\"a\",^Src(2,\"x\")=\"b\",^Old(9)=\"stale\"");
    services->LoadGlobalsList(QStringLiteral("*"));
    TGlobalWorkspace &globals = services->Globals();
    globals.GlobalsListView()->setCurrentItem(globals.GlobalsListView()->findItems(QStringLiteral("^Src"), Qt::MatchExactly).value(0));
    saveAs(TBrowserTab::Globals, QStringLiteral("Copy.glb"));
    EXPECT_EQ(connection->Eval("^Copy(2,\"x\")"), "b");
    EXPECT_EQ(globals.GlobalsListView()->currentItem()->text(), QStringLiteral("^Copy"));
    EXPECT_EQ(globals.ReferenceEdit()->currentText(), QStringLiteral("^Copy"));

    // Written over after the question: the old nodes are gone, not merged.
    globals.GlobalsListView()->setCurrentItem(globals.GlobalsListView()->findItems(QStringLiteral("^Src"), Qt::MatchExactly).value(0));
    prompts->answer(mrYes);
    saveAs(TBrowserTab::Globals, QStringLiteral("^Old"));
    EXPECT_EQ(connection->Eval("$d(^Old(9))"), "0");
    EXPECT_EQ(connection->Eval("^Old(1)"), "a");
    EXPECT_EQ(globals.GlobalsListView()->findItems(QStringLiteral("^Old"), Qt::MatchExactly).size(), 1);
    EXPECT_EQ(connection->Eval("^Src(1)"), "a");
}

} // namespace sourceservices_test
