#pragma once
// The IDE services the shell wires into the main window: the one object life cycle (every
// workspace's objects go through it) and the class workspace (with the explorer on the Classes
// tab and the class commands), which reaches the form designer of the Design page. The other
// workspaces join here as they are built. The services live as long as the window and go
// before it.

#include <memory>

class IClassDesignHost;
class TClassEditorPages;
class TClassWorkspace;
class TMainForm;
class TObjectLifecycle;
class TFormWizardService;
class TReportDialogsService;

class TIdeServices {
public:
    explicit TIdeServices(TMainForm &form);
    ~TIdeServices();
    TIdeServices(const TIdeServices &) = delete;
    TIdeServices &operator=(const TIdeServices &) = delete;

    TObjectLifecycle &Lifecycle() const { return *FLifecycle; }
    TClassWorkspace &Classes() const { return *FClasses; }
    TClassEditorPages &ClassPages() const { return *FClassPages; }
    TReportDialogsService &ReportDialogs() const { return *FReportDialogs; }

private:
    TMainForm &FForm;
    std::unique_ptr<TObjectLifecycle> FLifecycle;
    std::unique_ptr<TClassWorkspace> FClasses;
    std::unique_ptr<TClassEditorPages> FClassPages;
    std::unique_ptr<IClassDesignHost> FDesignHost; // the Design page, as the class workspace sees it
    std::unique_ptr<TFormWizardService> FFormWizard;
    std::unique_ptr<TReportDialogsService> FReportDialogs; // the report dialogs and the report Data editor
};
