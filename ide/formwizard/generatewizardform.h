#pragma once
// The form wizard's end: the new form class made from what the wizard collected. The class
// derives from %TMFormClass, holds the wizard's design, the generated members of that design and
// the two methods LoadObjectData and SaveObjectData (formal spec "ObjectRef:<data class>"),
// and is left in the explorer as a new, modified, unsaved class.

#include "ide/formwizard/formwizardform.h"

#include <memory>

class TCacheClass;

// Creates the class from a wizard that closed with OK. The generator's warnings replace the
// Import pane's lines. Raises what creating or generating raises (a name taken meanwhile: "Class
// with the same name is already exist!").
TCacheClass *CreateWizardFormClass(IFormWizardHost &host, const TFormWizardForm &wizard);

// Runs the wizard (the new class name emptied first) and, on OK, creates the class. Answers the
// wizard's result (QDialog::Accepted when a class was made).
int GenerateWizardForm(IFormWizardHost &host, TFormWizardForm &wizard);

class IWorkbench;
class TClassWorkspace;

// The wizard in the development environment: one dialog for the program's life, run by the
// command "miFormWizardClick" and by the new-class dialog's "&Wizard..." button.
class TFormWizardService {
public:
    TFormWizardService(TClassWorkspace &classes, IWorkbench &workbench);
    ~TFormWizardService();
    int GenerateWizardForm();
    TFormWizardForm &Wizard() { return *FWizard; }

private:
    std::unique_ptr<TWorkspaceWizardHost> FHost;
    std::unique_ptr<TFormWizardForm> FWizard;
};
