#pragma once
// The source services as the main window sees them: the object life cycle, the routine and
// global workspaces, placed into the window's pages and wired to its commands.

#include "ide/sources/codetemplates.h"
#include "ide/sources/cspworkspace.h"
#include "ide/sources/globalworkspace.h"
#include "ide/sources/objectlifecycle.h"
#include "ide/sources/routineworkspace.h"

#include "ide/workbench/workbench.h"

class TSourceServices : public ISourceWorkspace {
public:
    explicit TSourceServices(IWorkbench &workbench);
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

private:
    IWorkbench &FWorkbench;
    TObjectLifecycle FLifecycle;
    TRoutineWorkspace FRoutines;
    TGlobalWorkspace FGlobals;
    TCSPWorkspace FCSPs;
    std::unique_ptr<TCodeInsightAdaptor> FTemplates;
};
