#include "ide/shell/services.h"

#include "ide/shell/mainform.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/designtexthost.h"
#include "ide/classpages/classpages.h"
#include "ide/designer/designerservice.h"
#include "ide/formwizard/generatewizardform.h"
#include "ide/interchange/project.h"
#include "ide/lifecycle/objectlifecycle.h"
#include "ide/reportdialogs/reportdesign.h"


namespace services_p {

// The class workspace's view of the form designer on the Design page: a form class made current
// in the explorer goes onto the surface, and what was designed there goes into its class before
// the class is saved. Without a design on the surface a save goes through the design text alone.
class TDesignPageHost : public TDesignTextHost {
public:
    explicit TDesignPageHost(TMainForm &form) : FForm(form) {}

    bool PrepareDesignForSave(TCacheClass &cls) override
    {
        SaveDesignerIntoClass(cls);
        return TDesignTextHost::PrepareDesignForSave(cls);
    }
    void LoadClassDesign(TCacheClass &cls) override
    {
        // A design that cannot be read leaves the class as it is and says why; the class pages
        // still open.
        try {
            FForm.Design().LoadDesignIntoDesigner(&cls);
        } catch (const KorvelError &e) {
            userPrompts()->message(e.message(), mtError, mbOK, QString());
        }
    }
    bool DesignModified() override { return FForm.Design().DesignModified(); }
    void SaveDesignerIntoClass(TCacheClass &cls) override
    {
        if (designs(cls) && FForm.Design().DesignModified())
            FForm.Design().SaveDesignerIntoClass();
    }
    void DeleteDesignComponent(TCacheClass &cls, const QString &name) override
    {
        if (designs(cls))
            FForm.Design().DeleteControl(name);
    }

private:
    bool designs(const TCacheClass &cls) const { return FForm.Designer().DesignedClass() == &cls; }

    TMainForm &FForm;
};

} // namespace services_p

TIdeServices::TIdeServices(TMainForm &form)
    : FForm(form), FLifecycle(std::make_unique<TObjectLifecycle>(form)),
      FClasses(std::make_unique<TClassWorkspace>(form)),
      FDesignHost(std::make_unique<services_p::TDesignPageHost>(form))
{
    TClassWorkspace *classes = FClasses.get();
    classes->SetDesignerHost(FDesignHost.get());
    TObjectLifecycle *lifecycle = FLifecycle.get();
    form.SetObjectLifecycle(lifecycle);
    form.SetReadOnlyPanelHandler([lifecycle] { lifecycle->ToggleObjectLock(); });
    classes->Install();
    FClassPages = std::make_unique<TClassEditorPages>(*classes);
    FClassPages->Install();
    FFormWizard = std::make_unique<TFormWizardService>(*classes, form);
    FReportDialogs = std::make_unique<TReportDialogsService>(form);
}

TIdeServices::~TIdeServices()
{
    FForm.SetReadOnlyPanelHandler(nullptr);
    FReportDialogs.reset();
    FClassPages.reset();
    FFormWizard.reset();
    FClasses.reset();
    FDesignHost.reset();
    FForm.SetObjectLifecycle(nullptr);
}
