#pragma once
// The project workspace and the options dialog as the main window wires them: the project tree,
// the project commands, the Run button's drop-down (run the project or the current form) and
// Tools > Options... with what its OK changes in the running program.

#include <functional>
#include <memory>

class TMainForm;
class TOptionsForm;
class TProjectWorkspace;
class TSourceServices;

class TProjectServices {
public:
    TProjectServices(TMainForm &form, TSourceServices &sources);
    ~TProjectServices();
    TProjectServices(const TProjectServices &) = delete;
    TProjectServices &operator=(const TProjectServices &) = delete;

    TProjectWorkspace &Projects() const { return *FProjects; }
    TOptionsForm &Options() const { return *FOptions; }
    // Tools > Options...: the dialog, then what OK changed applied to the program.
    void miOptionsClick();
    // Called after OK wrote the editor settings (the code editors read them again).
    std::function<void()> OnEditorOptionsApplied;

private:
    void installRunTarget();

    TMainForm &FForm;
    TSourceServices &FSources;
    std::unique_ptr<TProjectWorkspace> FProjects;
    TOptionsForm *FOptions; // owned by the main window
};
