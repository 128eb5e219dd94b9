#include "ide/shell/services.h"

#include "ide/shell/mainform.h"

#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/objectlifecycle.h"
#include "ide/interchange/project.h"

TIdeServices::TIdeServices(TMainForm &form)
    : FForm(form), FLifecycle(std::make_unique<TObjectLifecycle>(form)),
      FClasses(std::make_unique<TClassWorkspace>(form))
{
    TClassWorkspace *classes = FClasses.get();
    TObjectLifecycle *lifecycle = FLifecycle.get();
    lifecycle->ApiVersion = [classes] { return classes->ServerApiVersion(); };
    // The current object is what the browser tab shown has selected.
    lifecycle->CurrentObject = [&form, classes](QString &name, int &kind) {
        switch (form.CurrentBrowserTab()) {
        case TBrowserTab::Classes:
            name = classes->CurrentClassName();
            kind = ObjectKind::Class;
            return true;
        case TBrowserTab::Project:
            if (TKorvelProject *project = form.ProjectWorkspace().CurrentProject()) {
                name = project->Name;
                kind = ObjectKind::Project;
                return true;
            }
            return false;
        default: return false;
        }
    };
    form.SetObjectLifecycle(lifecycle);
    form.SetReadOnlyPanelHandler([lifecycle] { lifecycle->ToggleObjectLock(); });
    classes->Install();
}

TIdeServices::~TIdeServices()
{
    FForm.SetReadOnlyPanelHandler(nullptr);
    FClasses.reset();
    FForm.SetObjectLifecycle(nullptr);
}
