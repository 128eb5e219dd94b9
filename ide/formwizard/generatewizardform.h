#pragma once
// The form wizard's end: the new form class made from what the wizard collected. The class
// derives from %TMFormClass, holds the wizard's design, the generated members of that design and
// the two methods LoadObjectData and SaveObjectData (formal spec "ObjectRef:<data class>"),
// and is left in the explorer as a new, modified, unsaved class.

#include "ide/formwizard/formwizardform.h"

class TCacheClass;

// Creates the class from a wizard that closed with OK. The generator's warnings replace the
// Import pane's lines. Raises what creating or generating raises (a name taken meanwhile: "Class
// with the same name is already exist!").
TCacheClass *CreateWizardFormClass(IFormWizardHost &host, const TFormWizardForm &wizard);

// Runs the wizard (the new class name emptied first) and, on OK, creates the class. Answers the
// wizard's result (QDialog::Accepted when a class was made).
int GenerateWizardForm(IFormWizardHost &host, TFormWizardForm &wizard);
