// The routine list and the routine editor tabs, offscreen against the test server, with the
// prompts scripted.

#include "ide/sources/codeeditor.h"
#include "ide/sources/routineworkspace.h"
#include "ide/sources/tests/sourcesfixture.h"

#include "ide/workbench/filtercontrol.h"

#include <QListWidget>
#include <QTabWidget>

namespace routineworkspace_test {

class RoutineWorkspaceTest : public sourcestest::SourcesTest {
protected:
    void SetUp() override
    {
        SourcesTest::SetUp();
        workspace = std::make_unique<TRoutineWorkspace>(*workbench, *lifecycle);
        lifecycle->RegisterClient(TBrowserTab::Routines, {okInclude, okIntermediate, okMacro, okBasic}, workspace.get());
        using sourcestest::storeRoutine;
        storeRoutine(store(), "rINC", "A1", {"#define X 1"});
        storeRoutine(store(), "rMAC", "A2", {"A2 ; macro", "Go s x=1", " s y=2", " s z=3", " q", "Next q"});
        storeRoutine(store(), "rMAC", "B2", {"B2 ;", "#include A1", " q"});
        storeRoutine(store(), "ROUTINE", "A3", {"A3 ;"});
        storeRoutine(store(), "ROUTINE", "A4", {"Sub Main()", "End Sub"});
        store().set("ROUTINE", {"A4", "LANG"}, ts::StoredValue{"9", false});
    }
    void TearDown() override
    {
        workspace.reset();
        SourcesTest::TearDown();
    }
    QStringList listed()
    {
        QStringList names;
        for (int i = 0; i < workspace->RoutinesListView()->count(); ++i)
            names.append(workspace->RoutinesListView()->item(i)->text());
        return names;
    }
    QStringList captions()
    {
        QStringList texts;
        for (int i = 0; i < workspace->RoutinesControl()->count(); ++i)
            texts.append(workspace->RoutinesControl()->tabText(i));
        return texts;
    }
    bool otherCanLock(const QByteArray &name)
    {
        if (!other)
            other = connect();
        const bool got = other->Eval("##class(%Routine).LockRoutine(\"" + name + "\",1)") == "1";
        if (got)
            other->Execute("d ##class(%Routine).LockRoutine(\"" + name + "\",0)");
        return got;
    }
    std::unique_ptr<TRoutineWorkspace> workspace;
    std::unique_ptr<TMConnect> other;
};

TEST_F(RoutineWorkspaceTest, MasksSelectKindsAndNames)
{
    struct Case {
        const char *filter;
        QStringList expected;
    } const cases[] = {
        {"*.*", {"A1.INC", "A2.MAC", "A3.INT", "A4.BAS", "B2.MAC"}},
        {"A*.MAC", {"A2.MAC"}},
        // A lower-case extension other than .bas walks every kind.
        {"A*.mac", {"A1.INC", "A2.MAC", "A3.INT", "A4.BAS"}},
        {"*.bas", {"A4.BAS"}},
        {"A?.INT", {"A3.INT"}},
        {"A1.INC;*.INC", {"A1.INC"}},
        {"a*.*", {}},
    };
    for (const Case &c : cases) {
        workspace->LoadRoutineList(QString::fromLatin1(c.filter));
        EXPECT_EQ(listed(), c.expected) << c.filter;
    }
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(RoutineWorkspaceTest, EmptyResultOfAnActiveFilterSwitchesItOff)
{
    TFilterControl *bar = workbench->FilterBar(TBrowserTab::Routines);
    bar->SetActive(true);
    workspace->LoadRoutineList(QStringLiteral("ZZ*.*"));
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("No routines found for current filter expression.")});
    EXPECT_FALSE(bar->Active());
}

TEST(RoutineTabs, NonameNumbering)
{
    EXPECT_EQ(TRoutineWorkspace::NextNonameNumber({}), 1);
    EXPECT_EQ(TRoutineWorkspace::NextNonameNumber({QStringLiteral("Noname1"), QStringLiteral("Noname3 *"),
                                                   QStringLiteral("ABC.MAC")}),
              4);
    EXPECT_EQ(TRoutineWorkspace::NextNonameNumber({QStringLiteral("nonAME7"), QStringLiteral("NonameX")}), 1);
    EXPECT_EQ(TRoutineWorkspace::StripModifiedMark(QStringLiteral("A.MAC *")), QStringLiteral("A.MAC"));
}

TEST(RoutineTabs, LabelsAndCompilerMessages)
{
    EXPECT_EQ(TRoutineWorkspace::LabelOf(QStringLiteral("Go s x=1")), QStringLiteral("Go"));
    EXPECT_EQ(TRoutineWorkspace::LabelOf(QStringLiteral("%Init(a) q")), QStringLiteral("%Init"));
    EXPECT_EQ(TRoutineWorkspace::LabelOf(QStringLiteral(" s x=1")), QString());
    EXPECT_EQ(TRoutineWorkspace::LabelOf(QStringLiteral("\tq")), QString());

    const QStringList messages{QStringLiteral("Compiling A2.MAC - on today"),
                               QStringLiteral("A2.MAC(4) : <SYNTAX> : s z=="),
                               QStringLiteral("   continued detail"),
                               QStringLiteral("Compile Finished")};
    struct Case {
        int selected;
        bool found;
        const char *routine;
        int line;
    } const cases[] = {{1, true, "A2.MAC", 4}, {2, true, "A2.MAC", 4}, {0, false, "", 0}, {3, false, "", 0}};
    for (const Case &c : cases) {
        QString routine;
        int line = -1;
        EXPECT_EQ(TRoutineWorkspace::ParseMessageLine(messages, c.selected, routine, line), c.found) << c.selected;
        if (c.found) {
            EXPECT_EQ(routine, QString::fromLatin1(c.routine));
            EXPECT_EQ(line, c.line);
        }
    }
    QString routine;
    int line = -1;
    EXPECT_TRUE(TRoutineWorkspace::ParseMessageLine({QStringLiteral("X.INT(abc) oops")}, 0, routine, line));
    EXPECT_EQ(line, 0);
}

TEST_F(RoutineWorkspaceTest, OpenTypeAndCloseWithNoReleasesTheLock)
{
    workspace->LoadRoutineList(QStringLiteral("*.*"));
    workspace->RoutinesListView()->setCurrentRow(1);
    TCodeEditor *editor = workspace->OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->Lines().size(), 6);
    EXPECT_FALSE(editor->isModified());
    EXPECT_FALSE(workspace->StoredTimeStamp(QStringLiteral("A2.MAC"), okMacro).isEmpty());
    EXPECT_TRUE(otherCanLock("A2.MAC"));

    editor->insert(QStringLiteral("x"));
    EXPECT_EQ(captions(), QStringList{QStringLiteral("A2.MAC *")});
    EXPECT_TRUE(workspace->TabModified(0));
    EXPECT_FALSE(otherCanLock("A2.MAC"));

    prompts->answer(mrNo);
    EXPECT_TRUE(workspace->CloseActiveTab());
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Routine 'A2.MAC' was changed. Do\r\nyou want to save changes?")});
    EXPECT_TRUE(captions().isEmpty());
    EXPECT_TRUE(otherCanLock("A2.MAC"));
    // Nothing was written.
    EXPECT_EQ(global("rMAC", {"A2", "0", "1"}), "A2 ; macro");
}

TEST_F(RoutineWorkspaceTest, ALockedRoutineUndoesTheFirstKeyPress)
{
    other = connect();
    ASSERT_EQ(other->Eval("##class(%Routine).LockRoutine(\"A2.MAC\",1)"), "1");
    workspace->RoutinesListView()->addItem(QStringLiteral("A2.MAC"));
    workspace->RoutinesListView()->setCurrentRow(0);
    TCodeEditor *editor = workspace->OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    const QString before = editor->text();
    editor->insert(QStringLiteral("x"));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->text(), before);
    EXPECT_FALSE(editor->isModified());
    EXPECT_FALSE(workspace->TabModified(0));
    EXPECT_EQ(captions(), QStringList{QStringLiteral("A2.MAC")});
    EXPECT_EQ(shownMessages(),
              QStringList{QStringLiteral("Can not edit routine \"A2.MAC\" - it is being edited by another user.")});
}

TEST_F(RoutineWorkspaceTest, NewRoutineIsSavedUnderTheChosenName)
{
    workspace->LoadRoutineList(QStringLiteral("*.MAC"));
    EXPECT_EQ(workspace->NewRoutine(false), QStringLiteral("Noname1"));
    EXPECT_EQ(workspace->NewRoutine(false), QStringLiteral("Noname2"));
    transcript().clear();
    TCodeEditor *editor = workspace->ActiveRoutineEditor();
    editor->setText(QStringLiteral("abc ; new\r\n\tq\r\n"));
    // Typing in an unnamed tab takes no lock and calls no hook.
    EXPECT_FALSE(anySent("LockRoutine"));
    workspace->AskSaveName = [](QString &name) {
        EXPECT_EQ(name, QStringLiteral("Noname2"));
        name = QStringLiteral("abc.mac");
        return true;
    };
    ASSERT_TRUE(workspace->SaveRoutineToServer());
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("Noname1 *"), QStringLiteral("abc.MAC")}));
    EXPECT_EQ(global("rMAC", {"abc", "0", "2"}), " q");
    EXPECT_EQ(global("rMAC", {"abc", "0", "0"}), "2");
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A2.MAC"), QStringLiteral("B2.MAC"), QStringLiteral("abc.MAC")}));
    EXPECT_FALSE(editor->isModified());
    EXPECT_FALSE(workspace->StoredTimeStamp(QStringLiteral("abc.MAC"), okMacro).isEmpty());

    // A cancelled dialog and a blank choice save nothing.
    workspace->RoutinesControl()->setCurrentIndex(0);
    workspace->AskSaveName = [](QString &) { return false; };
    EXPECT_FALSE(workspace->SaveRoutineToServer());
    workspace->AskSaveName = [](QString &name) {
        name = QStringLiteral("  ");
        return true;
    };
    EXPECT_FALSE(workspace->SaveRoutineToServer());
    EXPECT_EQ(shownMessages().last(), QStringLiteral("No Files Selected"));
}

TEST_F(RoutineWorkspaceTest, ClosingTheWindowAsksPerModifiedTab)
{
    workspace->RoutinesListView()->addItem(QStringLiteral("A2.MAC"));
    workspace->RoutinesListView()->setCurrentRow(0);
    workspace->OpenRoutineTab(QStringLiteral("A2.MAC"), true)->insert(QStringLiteral("; more\r\n"));
    workspace->OpenRoutineTab(QStringLiteral("A3.INT"), true)->insert(QStringLiteral("; more\r\n"));
    prompts->answer(mrYes);
    prompts->answer(mrCancel);
    EXPECT_FALSE(workspace->AskSaveRoutines());
    EXPECT_EQ(global("rMAC", {"A2", "0", "1"}), "; more");
    // Yes saved the first; the second asks again, No then lets the tabs close without a question.
    prompts->answer(mrNo);
    EXPECT_TRUE(workspace->AskSaveRoutines());
    prompts->clearRecords();
    EXPECT_TRUE(workspace->CloseAllTabs());
    EXPECT_TRUE(prompts->records().isEmpty());
    EXPECT_EQ(global("ROUTINE", {"A3", "0", "1"}), "A3 ;");
}

TEST_F(RoutineWorkspaceTest, TheTabStripSitsAtTheBottomOnlyWhileTabsAreOpen)
{
    QTabWidget *tabs = workspace->RoutinesControl();
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);
    workspace->OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    EXPECT_FALSE(tabs->documentMode());
    workspace->OpenRoutineTab(QStringLiteral("A3.INT"), true);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    EXPECT_TRUE(workspace->CloseAllTabs());
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);
    EXPECT_TRUE(tabs->documentMode());
}

TEST_F(RoutineWorkspaceTest, LabelJumpAndIncludeJump)
{
    workspace->OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    TCodeEditor *editor = workspace->ActiveRoutineEditor();
    EXPECT_TRUE(workspace->JumpToLabel(QStringLiteral("Go+3")));
    int line = 0;
    int index = 0;
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 4);
    EXPECT_TRUE(workspace->JumpToLabel(QStringLiteral("Next")));
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 5);
    EXPECT_FALSE(workspace->JumpToLabel(QStringLiteral("Nowhere")));

    workspace->OpenRoutineTab(QStringLiteral("B2.MAC"), true);
    TCodeEditor *b2 = workspace->ActiveRoutineEditor();
    b2->setCursorPosition(1, 10);
    EXPECT_TRUE(workspace->IncludeJump());
    EXPECT_EQ(workspace->TabName(workspace->RoutinesControl()->currentIndex()), QStringLiteral("A1.INC"));
    // A word that is no routine name is not asked about.
    workspace->RoutinesControl()->setCurrentIndex(1);
    b2->setText(QStringLiteral("#include A1\")_$$x^y(\"\r\n"));
    b2->setCursorPosition(0, 10);
    transcript().clear();
    EXPECT_FALSE(workspace->IncludeJump());
    EXPECT_FALSE(anySent("$$x^y"));
}

TEST_F(RoutineWorkspaceTest, ViewSourceOpensTheReportedLine)
{
    const QStringList messages{QStringLiteral("A2.MAC(4) : <SYNTAX>")};
    EXPECT_TRUE(workspace->ViewSource(messages, 0));
    int line = 0;
    int index = 0;
    workspace->ActiveRoutineEditor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_TRUE(workspace->ViewSource({QStringLiteral("GONE.INT(2) : <SYNTAX>")}, 0));
    EXPECT_TRUE(shownMessages().last().startsWith(QLatin1String("Routine GONE.INT does not exists.")));
    EXPECT_ANY_THROW(workspace->ViewSource({QStringLiteral("X.ZZZ(2) : oops")}, 0));
}

TEST_F(RoutineWorkspaceTest, RenameAsksAgainAndKeepsTheProjectInStep)
{
    TKorvelProject project(QStringLiteral("P"), false, connection.get());
    project.AddRoutine(QStringLiteral("A2.MAC"));
    project.PrePostRoutine = QStringLiteral("A2.MAC");
    workspace->CurrentProject = [&project] { return &project; };
    workspace->LoadRoutineList(QStringLiteral("*.MAC"));
    workspace->RoutinesListView()->setCurrentRow(0);
    workspace->OpenRoutineTab(QStringLiteral("A2.MAC"), true);
    // A lower-case extension is asked again; then the new name.
    prompts->answer(mrOk);
    prompts->answerInput(QStringLiteral("C2.mac"));
    prompts->answer(mrOk);
    prompts->answerInput(QStringLiteral("C2.MAC"));
    workspace->RenameSelected();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("C2.MAC"), QStringLiteral("B2.MAC")}));
    EXPECT_EQ(captions(), QStringList{QStringLiteral("C2.MAC")});
    EXPECT_TRUE(project.FindRoutine(QStringLiteral("C2.MAC")));
    EXPECT_FALSE(project.FindRoutine(QStringLiteral("A2.MAC")));
    EXPECT_EQ(project.PrePostRoutine, QStringLiteral("C2.MAC"));
    EXPECT_FALSE(hasNode("rMAC", {"A2", "0", "0"}));
    EXPECT_EQ(global("rMAC", {"C2", "0", "2"}), "Go s x=1");

    // Renaming onto an existing routine is refused with the reason.
    prompts->clearRecords();
    prompts->answer(mrOk);
    prompts->answerInput(QStringLiteral("B2.MAC"));
    workspace->RenameSelected();
    EXPECT_EQ(shownMessages().last(), QStringLiteral("Routine \"B2.MAC\" already exists."));
    EXPECT_TRUE(hasNode("rMAC", {"C2", "0", "0"}));
}

TEST_F(RoutineWorkspaceTest, DeleteAsksAndClosesTheTab)
{
    TKorvelProject project(QStringLiteral("P"), false, connection.get());
    project.AddRoutine(QStringLiteral("B2.MAC"));
    project.HookRoutine = QStringLiteral("B2.MAC");
    workspace->CurrentProject = [&project] { return &project; };
    workspace->LoadRoutineList(QStringLiteral("B*.MAC"));
    workspace->RoutinesListView()->setCurrentRow(0);
    workspace->OpenRoutineTab(QStringLiteral("B2.MAC"), true);
    prompts->answer(mrYes);
    prompts->answer(mrNo);
    workspace->DeleteSelected();
    EXPECT_TRUE(hasNode("rMAC", {"B2", "0", "0"}));
    prompts->answer(mrYes);
    prompts->answer(mrYes);
    workspace->DeleteSelected();
    EXPECT_FALSE(hasNode("rMAC", {"B2", "0", "0"}));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(captions().isEmpty());
    EXPECT_FALSE(project.FindRoutine(QStringLiteral("B2.MAC")));
    EXPECT_TRUE(project.HookRoutine.isEmpty());
}

TEST_F(RoutineWorkspaceTest, CompileSavesFirstAndReportsIntoMessages)
{
    std::string terminal;
    connection->OnTerminalOutput = [&terminal](TMConnect *, const QByteArray &text) { terminal += text.toStdString(); };
    workspace->RoutinesListView()->addItem(QStringLiteral("A2.MAC"));
    workspace->RoutinesListView()->setCurrentRow(0);
    workspace->OpenRoutineTab(QStringLiteral("A2.MAC"), true)->insert(QStringLiteral("; changed\r\n"));
    workspace->CompileCurrentRoutine();
    // The change went to the server before the compile, which made object code of it.
    EXPECT_EQ(global("rMAC", {"A2", "0", "1"}), "; changed");
    EXPECT_TRUE(hasNode("rOBJ", {"A2"}));
    ASSERT_GE(workbench->messages.size(), 2);
    EXPECT_TRUE(workbench->messages.first().startsWith(QLatin1String("Compiling A2.MAC - on ")));
    EXPECT_EQ(workbench->messages.last(), QStringLiteral("Compile Finished"));
    EXPECT_NE(terminal.find("Compiling routine A2.MAC"), std::string::npos);
    EXPECT_EQ(workbench->statusText, QStringLiteral("Ready"));

    // Include routines are not compiled.
    workbench->messages.clear();
    workspace->OpenRoutineTab(QStringLiteral("A1.INC"), true);
    workspace->CompileCurrentRoutine();
    EXPECT_TRUE(workbench->messages.isEmpty());
}

TEST(ObjectScriptLexer, StylesOfALine)
{
    const QString line = QStringLiteral("Go s x=\"a\"\"b\",y=$$$M+$L(z) ; note");
    const QList<int> styles = TObjectScriptLexer::StyleLine(line);
    auto styleAt = [&](const QString &piece) { return styles.at(line.indexOf(piece)); };
    EXPECT_EQ(styleAt(QStringLiteral("Go")), TObjectScriptLexer::Label);
    EXPECT_EQ(styleAt(QStringLiteral("\"a\"")), TObjectScriptLexer::String);
    EXPECT_EQ(styles.at(line.indexOf(QStringLiteral("b\","))), TObjectScriptLexer::String);
    EXPECT_EQ(styleAt(QStringLiteral("$$$M")), TObjectScriptLexer::Macro);
    EXPECT_EQ(styleAt(QStringLiteral("$L")), TObjectScriptLexer::Function);
    EXPECT_EQ(styleAt(QStringLiteral("; note")), TObjectScriptLexer::Comment);
    EXPECT_EQ(styleAt(QStringLiteral("y=")), TObjectScriptLexer::Default);
    EXPECT_EQ(TObjectScriptLexer::StyleLine(QStringLiteral("#include A1")).value(3), TObjectScriptLexer::Preprocessor);
}

} // namespace routineworkspace_test
