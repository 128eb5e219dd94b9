// The main window offscreen on a data module connected to the test server: bounds, closing and
// its questions, the output pane, status bar and hints, the routers and Reconnect, with
// workspaces that record what the window asks of them.

#include "ide/shell/commandtable.h"
#include "ide/shell/mainform.h"
#include "ide/shell/outputpane.h"
#include "ide/shell/settingstable.h"
#include "ide/shell/statuspanels.h"
#include "ide/workbench/filtercontrol.h"

#include "ide/shell/tests/shelltestsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QProgressBar>
#include <QTimer>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

using namespace shelltest;

class MainFormTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        connected();
    }
    void TearDown() override
    {
        form.reset();
        ShellTest::TearDown();
    }

    // A main window with recording workspaces, shown as the start-up shows it.
    TMainForm &shownForm()
    {
        form = std::make_unique<TMainForm>(*dm);
        form->SetClassWorkspace(&classes);
        form->SetSourceWorkspace(&sources);
        form->SetProjectWorkspace(&project);
        form->FormShow();
        EXPECT_TRUE(waitUntil([&] { return form->isVisible(); }));
        log.clear();
        return *form;
    }

    // A setting as another reader of the settings file sees it.
    QVariant stored(const char *name, const char *subKey = "") const
    {
        TVRegistry reread;
        reread.setSettingsFile(settingsFile);
        DeclareDeveloperSettings(reread);
        reread.Loaded();
        return reread.Get(S(name), S(subKey));
    }

    CallLog log;
    RecordingClasses classes{log};
    RecordingSources sources{log};
    RecordingProject project{log};
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormTest, FirstStartUsesTheDefaultBoundsAndTitle)
{
    TMainForm &f = shownForm();
    EXPECT_EQ(f.RestoreBounds(), QRect(47, 59, 705, 506));
    EXPECT_EQ(f.pos(), QPoint(47, 59));
    EXPECT_EQ(f.size(), QSize(705, 506));
    EXPECT_EQ(f.StoredWindowState(), 0);
    EXPECT_EQ(f.windowTitle(), S("[127.0.0.1,USER] Korvel Studio"));
    EXPECT_TRUE(f.tlbMain->isVisible());
    EXPECT_TRUE(f.tlbNavigation->isVisible());
    EXPECT_FALSE(f.tlbPallete->isVisible());
    EXPECT_FALSE(f.pcClasses->isTabVisible(int(TBrowserTab::Project)));
    EXPECT_EQ(f.CurrentEditorSheet(), S("tsClass"));
    // The class pages show; other kinds' sheets do not.
    EXPECT_TRUE(f.PC->isTabVisible(f.PC->indexOf(f.EditorSheet(S("tsClassIndex")))));
    EXPECT_FALSE(f.PC->isTabVisible(f.PC->indexOf(f.EditorSheet(S("tsMethod")))));
    EXPECT_FALSE(f.PC->isTabVisible(f.PC->indexOf(f.EditorSheet(S("tsDesign")))));
    EXPECT_TRUE(f.ConnectTimer->isActive());
    EXPECT_EQ(f.ConnectTimer->interval(), 60000);

    // Closing the main toolbar is unticking View > Toolbars > Main.
    f.tlbMain->close();
    EXPECT_FALSE(f.Command(S("miMainToolbar"))->isChecked());
    EXPECT_EQ(stored("Main", "Toolbars").toInt(), 0);
    f.Command(S("miMainToolbar"))->trigger();
    EXPECT_TRUE(f.tlbMain->isVisible());
    EXPECT_EQ(stored("Main", "Toolbars").toInt(), 1);
}

TEST_F(MainFormTest, MaximiseThenCloseKeepsTheRestoreBounds)
{
    TMainForm &f = shownForm();
    f.move(100, 80);
    f.resize(640, 480);
    ASSERT_TRUE(waitUntil([&] { return f.RestoreBounds() == QRect(100, 80, 640, 480); }));
    f.showMaximized();
    ASSERT_TRUE(waitUntil([&] { return f.isMaximized(); }));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(stored("WindowState", "MainWindow").toInt(), 2);
    EXPECT_EQ(stored("Left", "MainWindow").toInt(), 100);
    EXPECT_EQ(stored("Top", "MainWindow").toInt(), 80);
    EXPECT_EQ(stored("Width", "MainWindow").toInt(), 640);
    EXPECT_EQ(stored("Height", "MainWindow").toInt(), 480);

    // The next start opens maximised over those bounds.
    form.reset();
    TMainForm &again = shownForm();
    EXPECT_TRUE(waitUntil([&] { return again.isMaximized(); }));
    EXPECT_EQ(again.RestoreBounds(), QRect(100, 80, 640, 480));
}

TEST_F(MainFormTest, CloseAsksAllFourQuestionsAndACancelKeepsTheWindow)
{
    TMainForm &f = shownForm();
    sources.routinesAnswer = false;
    EXPECT_FALSE(f.close());
    EXPECT_EQ(log, (QStringList{S("AskSaveRoutines"), S("AskSaveCSPs"), S("AskSaveProject"), S("AskSaveClasses")}));
    EXPECT_TRUE(f.isVisible());

    log.clear();
    sources.routinesAnswer = true;
    f.FilterBar(TBrowserTab::Globals)->SetFilter(S("^Sample*"));
    f.Command(S("Navigation1"))->trigger();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(log.mid(4), (QStringList{S("FreeProject"), S("CloseAllRoutineTabs"), S("CloseAllCSPTabs")}));
    EXPECT_EQ(stored("GlobalFilter").toString(), S("^Sample*"));
    EXPECT_FALSE(stored("NavigationVisible").toBool());
    EXPECT_EQ(stored("WindowState", "MainWindow").toInt(), 0);
    // The toolbars going with the window do not count as the user closing them.
    EXPECT_EQ(stored("Main", "Toolbars").toInt(), 1);
}

TEST_F(MainFormTest, ClosingWhileNotConnectedAsksAndWritesNothing)
{
    TMainForm &f = shownForm();
    f.move(300, 200);
    dm->CC->SetActive(false);
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(stored("Left", "MainWindow").toInt(), 47);
}

TEST_F(MainFormTest, TheOutputPaneRemembersItsHeight)
{
    TMainForm &f = shownForm();
    const int first = f.OutputPaneHeight();
    EXPECT_NEAR(first, f.height() / 6, 2) << f.height() << " " << f.HSplitter->height();
    EXPECT_TRUE(f.Command(S("miOutputWindow"))->isChecked());

    // Dragging the splitter makes the new height the remembered one.
    const int total = f.HSplitter->height();
    f.HSplitter->setSizes({total - 150, 150});
    f.OutputPaneResized(f.OutputPaneHeight());
    f.ShowOutputWindow(false);
    EXPECT_EQ(f.OutputPaneHeight(), 0);
    EXPECT_FALSE(f.Command(S("miOutputWindow"))->isChecked());
    f.ShowOutputWindow(false);
    EXPECT_EQ(f.RememberedOutputHeight(), 150);
    f.ShowOutputWindow(true);
    EXPECT_EQ(f.OutputPaneHeight(), 150);

    // A drag down to nothing hides the pane and keeps the height it comes back with.
    f.HSplitter->setSizes({total, 0});
    f.OutputPaneResized(0);
    EXPECT_EQ(f.RememberedOutputHeight(), 150);
    EXPECT_FALSE(f.Command(S("miOutputWindow"))->isChecked());
}

TEST_F(MainFormTest, TheDesignPagePutsThePaneAwayAndLeavingItBringsItBack)
{
    TMainForm &f = shownForm();
    classes.currentClass = S("Sample.MainForm");
    classes.formClasses = {S("Sample.MainForm")};
    f.ShowEditorPages(PageKind::Class);
    ASSERT_TRUE(f.PC->isTabVisible(f.PC->indexOf(f.EditorSheet(S("tsDesign")))));
    EXPECT_TRUE(f.pcClasses->isTabVisible(int(TBrowserTab::ObjectInspector)));
    EXPECT_TRUE(f.Command(S("miDesignWindow"))->isEnabled());
    f.Command(S("miComponentPaletteToolbar"))->setChecked(true);

    f.SetCurrentEditorSheet(S("tsDesign"));
    EXPECT_EQ(f.OutputPaneHeight(), 0);
    EXPECT_TRUE(f.tlbPallete->isVisible());
    f.SetCurrentEditorSheet(S("tsClass"));
    EXPECT_GT(f.OutputPaneHeight(), 0);
    EXPECT_TRUE(f.Command(S("miOutputWindow"))->isChecked());
    EXPECT_FALSE(f.tlbPallete->isVisible());

    // Unticking the palette on a class page changes the tick and the setting only.
    f.Command(S("miComponentPaletteToolbar"))->trigger();
    EXPECT_FALSE(f.tlbPallete->isVisible());
    EXPECT_EQ(stored("Palette", "Toolbars").toInt(), 0);
}

TEST_F(MainFormTest, StatusPanelsAndHints)
{
    TMainForm &f = shownForm();
    // Panel 0 gets the width the fixed panels leave.
    int fixed = 0;
    for (int i = 1; i < TStatusPanels::PanelCount; ++i) {
        EXPECT_EQ(f.STB->Panel(i)->width(), TStatusPanels::PanelWidth(i)) << i;
        fixed += TStatusPanels::PanelWidth(i);
    }
    EXPECT_GT(f.STB->Panel(0)->width(), f.STB->width() - fixed - 60);
    QStatusTipEvent withBar(S("Save|Saves current item"));
    QCoreApplication::sendEvent(&f, &withBar);
    EXPECT_EQ(f.STB->PanelText(0), S("Saves current item"));
    QStatusTipEvent plain(S("Whole hint"));
    QCoreApplication::sendEvent(&f, &plain);
    EXPECT_EQ(f.STB->PanelText(0), S("Whole hint"));

    // The read-only mark and its double click belong to the object lock service.
    int toggled = 0;
    f.SetReadOnlyPanelHandler([&] { ++toggled; });
    f.SetStatusPanelText(5, S("RO"));
    EXPECT_EQ(f.STB->PanelText(5), S("RO"));
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QCoreApplication::sendEvent(f.STB->Panel(5), &doubleClick);
    EXPECT_EQ(toggled, 1);

    f.ProgressOn();
    f.SetProgress(60);
    EXPECT_TRUE(f.STB->Gauge()->isEnabled());
    EXPECT_EQ(f.STB->Gauge()->value(), 60);
    f.ProgressOff();
    EXPECT_FALSE(f.STB->Gauge()->isEnabled());
    EXPECT_EQ(f.STB->Gauge()->value(), 0);
}

TEST_F(MainFormTest, CopyTakesTheFocusedList)
{
    TMainForm &f = shownForm();
    f.AddMessage(S("first"));
    f.AppendTerminalOutput(S("\r\nsecond"));
    f.AddEventLogRow(S("10:00"), S("Demo"), S("started"));
    f.BottomDockPanel->ShowTab(otMessages);
    f.activateWindow();
    f.BottomDockPanel->MessagesLB->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == f.BottomDockPanel->MessagesLB; }));
    f.miCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), S("first\r\nsecond\r\n"));

    f.BottomDockPanel->ShowTab(otEventLog);
    f.BottomDockPanel->lstMessages->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == f.BottomDockPanel->lstMessages; }));
    f.miCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), S("10:00\tDemo\tstarted\t\r\n"));

    // A registered target takes its widget's clipboard commands.
    QList<TClipboardAction> seen;
    f.RegisterClipboardTarget(f.BottomDockPanel->ImportLB, [&](TClipboardAction a) { seen << a; });
    f.BottomDockPanel->ShowTab(otImport);
    f.BottomDockPanel->ImportLB->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == f.BottomDockPanel->ImportLB; }));
    f.miCutClick();
    f.miPasteClick();
    EXPECT_EQ(seen, (QList<TClipboardAction>{caCut, caPaste}));
}

TEST_F(MainFormTest, SaveAllSavesModifiedClassesTheTreeDoesNotShow)
{
    TMainForm &f = shownForm();
    classes.addClass("A.Shown", true);
    classes.addClass("B.Filtered", true);
    classes.addClass("C.Clean", false);
    classes.addClass("%Library.Sys", true, true);
    classes.hidden = {S("B.Filtered")};
    classes.pagesModified = true;
    f.tbSaveAllClick();
    EXPECT_EQ(log, (QStringList{S("PagesModified"), S("ApplyNodePages"), S("Select A.Shown"), S("Save A.Shown"),
                                S("Select B.Filtered"), S("Save B.Filtered"), S("SaveModifiedRoutineTabs"),
                                S("SaveModifiedCSPTabs"), S("ReloadSelectedNode"), S("SelectNode node")}));
    EXPECT_FALSE(classes.classes.at(1)->Modified);
    EXPECT_TRUE(classes.classes.at(3)->Modified);
}

TEST_F(MainFormTest, ApplyChangesGoesToTheSheetShown)
{
    TMainForm &f = shownForm();
    f.SetCurrentEditorSheet(S("tsRoutinesView"));
    f.miApplyChangesClick();
    f.SetCurrentEditorSheet(S("tsCSPsView"));
    f.miApplyChangesClick();
    f.SetCurrentEditorSheet(S("tsClass"));
    classes.pagesModified = true;
    f.miApplyChangesClick();
    f.miApplyChangesClick();
    EXPECT_EQ(log, (QStringList{S("SaveRoutineToServer"), S("SaveCSPToServer"), S("PagesModified"), S("ApplyNodePages"),
                                S("PagesModified")}));
}

TEST_F(MainFormTest, CompileGoesToTheWorkspaceOfTheTabShown)
{
    TMainForm &f = shownForm();
    const std::pair<TBrowserTab, const char *> cases[] = {{TBrowserTab::Routines, "CompileCurrentRoutine"},
                                                          {TBrowserTab::Classes, "CompileCurrentClass"},
                                                          {TBrowserTab::Project, "CompileProjectClasses"}};
    for (const auto &[tab, call] : cases) {
        log.clear();
        f.SetCurrentBrowserTab(tab);
        f.RunHandler(S("tbCompileClick"));
        EXPECT_EQ(log, QStringList{S(call)}) << call;
    }
}

TEST_F(MainFormTest, ReconnectAppliesPendingEditsBeforeAskingAndReloads)
{
    TMainForm &f = shownForm();
    classes.pagesModified = true;
    int asked = 0;
    f.SetConnectionDialog([&](TConnectValues &values) {
        values = localValues(port, "5");
        return ++asked == 1;
    });
    f.miReconnectClick();
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.mid(0, 4), (QStringList{S("PagesModified"), S("ApplyNodePages"), S("AskSaveClasses"),
                                          S("CloseAllRoutineTabs")}));
    EXPECT_TRUE(log.contains(S("ServerChanged")));
    EXPECT_TRUE(log.contains(S("LoadRoutineList *.*")));
    EXPECT_EQ(dm->CC->TimeOut(), 5 * 60000);
    EXPECT_EQ(asked, 1);

    // Cancel on the class question stops before anything is reconnected.
    log.clear();
    asked = 0;
    classes.askAnswer = false;
    const QByteArray job = dm->CC->Job();
    f.miReconnectClick();
    EXPECT_EQ(dm->CC->Job(), job);
    EXPECT_FALSE(log.contains(S("CloseAllRoutineTabs")));
}

TEST_F(MainFormTest, AFailingReconnectStepIsReportedAndTheWindowStays)
{
    TMainForm &f = shownForm();
    sources.failClearing = true;
    int asked = 0;
    f.SetConnectionDialog([&](TConnectValues &values) {
        values = localValues(port);
        return ++asked == 1;
    });
    f.miReconnectClick();
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_TRUE(prompts->records().at(0).text.contains(S("The global viewer would not clear.")));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(dm->CC->Active());
    EXPECT_TRUE(f.Command(S("miReconnect"))->isEnabled());
}

TEST_F(MainFormTest, RunNeedsAProjectWithAMainForm)
{
    TMainForm &f = shownForm();
    EXPECT_THROW(
        {
            try {
                f.tbRunClick();
            } catch (const EDravexUserError &e) {
                EXPECT_EQ(e.message(), S("No active project!"));
                throw;
            }
        },
        EDravexUserError);
    project.project = std::make_unique<TKorvelProject>(S("Demo"), false, dm->CC);
    f.SetCurrentBrowserTab(TBrowserTab::Project);
    try {
        f.tbRunClick();
        ADD_FAILURE() << "ran a project without a main form";
    } catch (const EDravexUserError &e) {
        EXPECT_EQ(e.message(), S("Can not run project Demo - main form not defined!"));
    }
    EXPECT_TRUE(f.RunProjectMode());
    // A failed project compile starts nothing and says nothing more.
    project.project->MainForm = S("Demo.Main");
    project.compileAnswer = false;
    f.tbRunClick();
    EXPECT_TRUE(log.contains(S("CompileProjectClasses")));
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(MainFormTest, FilterBarsAndTheirHistories)
{
    classes.classNames = {S("Sample.Person"), S("Sample.Company"), S("Plain"), S("%Library.Persistent")};
    TMainForm &f = shownForm();
    EXPECT_EQ(f.FilterBar(TBrowserTab::Classes)->History(),
              (QStringList{S("%Library.*"), S("*"), S(".*"), S("Sample.*")}));
    EXPECT_EQ(f.FilterBar(TBrowserTab::Routines)->History().size(), 7);
    EXPECT_EQ(f.FilterBar(TBrowserTab::CSP)->History().size(), 4);

    // An inactive or empty filter lists everything.
    f.FilterBar(TBrowserTab::Globals)->SetFilter(QString());
    f.FilterBar(TBrowserTab::Globals)->SetActive(true);
    f.FilterBar(TBrowserTab::Routines)->SetFilter(S("*.MAC"));
    f.FilterBar(TBrowserTab::Routines)->SetActive(true);
    f.FilterBar(TBrowserTab::Routines)->SetActive(false);
    EXPECT_EQ(log, (QStringList{S("LoadGlobalsList *"), S("LoadRoutineList *.MAC"), S("LoadRoutineList *.*")}));
    EXPECT_EQ(f.FilterBar(TBrowserTab::Routines)->Filter(), S("*.*"));
}

class OldServerMainFormTest : public MainFormTest {
protected:
    ts::TestServerOptions serverOptions() override
    {
        ts::TestServerOptions options;
        options.profile = ts::VersionProfile::V3;
        return options;
    }
};

TEST_F(OldServerMainFormTest, ClassFilterHistoryIsLeftAloneAndThereAreNoProjections)
{
    classes.classNames = {S("Person")};
    TMainForm &f = shownForm();
    // No package entries; only what the bar itself applies (the stored filter is off).
    EXPECT_TRUE(f.FilterBar(TBrowserTab::Classes)->History().isEmpty());
    f.FilterBar(TBrowserTab::Classes)->SetActive(true);
    EXPECT_EQ(f.FilterBar(TBrowserTab::Classes)->History(), QStringList{S("*")});
    EXPECT_FALSE(f.PC->isTabVisible(f.PC->indexOf(f.EditorSheet(S("tsProjections")))));
}

} // namespace
