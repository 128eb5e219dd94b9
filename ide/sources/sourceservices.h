#pragma once
// The source services as the main window sees them: the routine, CSP and global workspaces,
// placed into the window's pages and wired to its commands, as clients of the one object life
// cycle the shell made. Besides the workspaces' own commands this wires the lists' pop-up
// menus, the labels box of the navigation toolbar, "View Source" of the Messages pane, Compile
// and Save As of the Routines, CSP and Globals tabs.

#include "ide/sources/codetemplates.h"
#include "ide/sources/cspworkspace.h"
#include "ide/sources/globalworkspace.h"
#include "ide/lifecycle/objectlifecycle.h"
#include "ide/sources/routineworkspace.h"

#include "ide/workbench/workbench.h"

class QComboBox;
class QMenu;
class QTimer;

class TSourceServices : public ISourceWorkspace {
public:
    TSourceServices(IWorkbench &workbench, TObjectLifecycle &lifecycle);
    ~TSourceServices() override;

    // Puts the lists and editors into the window, connects the commands and registers the
    // workspace with the window.
    void Install();

    TObjectLifecycle &Lifecycle() { return FLifecycle; }
    TRoutineWorkspace &Routines() { return FRoutines; }
    TGlobalWorkspace &Globals() { return FGlobals; }
    TCSPWorkspace &CSPs() { return FCSPs; }
    // The code templates, read at Install from the user's configuration folder (with the one-time
    // merge of the older file found there); the options dialog edits and saves them.
    TCodeInsightAdaptor *CodeInsightAdaptor() { return FTemplates.get(); }

    // The pop-up menus of the routine list, the global list, the CSP tree and the global viewer's
    // tree (made by Install). Their items' states follow the selection and the open project
    // each time a menu is about to show.
    QMenu *RoutinesPopup() const { return FRoutinesPopup; }
    QMenu *GlobalsPopup() const { return FGlobalsPopup; }
    QMenu *CSPPopup() const { return FCSPPopup; }
    QMenu *GlobalViewerPopup() const { return FGlobalViewerPopup; }

    // Fills the labels box with the labels of the active routine tab (none without one); the
    // text typed in the box stays.
    void RefillLabelsBox();

    // "View Source" of the Messages pane: the routine and line of the selected message (or the
    // message it continues) open on the Routines tab.
    void ViewSourceOfMessages();

    // Whether the server answers the project class's CSP methods (asked, not remembered: the
    // server may change with a reconnect).
    bool ProjectClassAnswers();

    // ISourceWorkspace
    bool AskSaveRoutines() override { return FRoutines.AskSaveRoutines(); }
    bool CloseAllRoutineTabs() override { return FRoutines.CloseAllTabs(); }
    void SaveRoutineToServer() override { FRoutines.SaveRoutineToServer(); }
    void SaveModifiedRoutineTabs() override { FRoutines.SaveModifiedRoutineTabs(); }
    void ClearGlobalViewer() override { FGlobals.ClearGlobalViewer(); }
    void LoadRoutineList(const QString &filter) override { FRoutines.LoadRoutineList(filter); }
    void LoadGlobalsList(const QString &filter) override { FGlobals.LoadGlobalsList(filter); }
    bool AskSaveCSPs() override { return FCSPs.AskSaveCSPs(); }
    bool CloseAllCSPTabs() override { return FCSPs.CloseAllTabs(); }
    void SaveCSPToServer() override { FCSPs.SaveCSPToServer(); }
    void SaveModifiedCSPTabs() override { FCSPs.SaveModifiedCSPTabs(); }
    void LoadCSPTree(const QString &filter) override { FCSPs.LoadCSPTree(filter); }
    void CompileCurrentRoutine() override { FRoutines.CompileCurrentRoutine(); }
    // File > Save As... through the server save dialog: a routine or CSP tab not saved yet is
    // saved as by Save; otherwise the active tab's text, or the selected global, is stored
    // under the chosen name.
    void SaveAs(TBrowserTab tab) override;

private:
    void installPopups();
    void installNavigation();
    bool projectOpen() { return FWorkbench.ProjectWorkspace().CurrentProject() != nullptr; }

    IWorkbench &FWorkbench;
    TObjectLifecycle &FLifecycle;
    TRoutineWorkspace FRoutines;
    TGlobalWorkspace FGlobals;
    TCSPWorkspace FCSPs;
    std::unique_ptr<TCodeInsightAdaptor> FTemplates;
    QMenu *FRoutinesPopup = nullptr;
    QMenu *FGlobalsPopup = nullptr;
    QMenu *FCSPPopup = nullptr;
    QMenu *FGlobalViewerPopup = nullptr;
    QComboBox *FLabelsBox = nullptr;
    QTimer *FLabelsTimer = nullptr;
};
