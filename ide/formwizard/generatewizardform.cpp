/*
 * Turns what the closed wizard collected into a form class, and ties the wizard into the
 * workbench. The service owns one host and one dialog; the menu command and the new-class dialog
 * both end in the free GenerateWizardForm, which runs the dialog and, on OK, hands it to
 * CreateWizardFormClass. That function reads only the wizard's result fields, so it must run after
 * Finish has filled them.
 */
#include "ide/formwizard/generatewizardform.h"

#include "core/classnames.h"
#include "core/vregistry.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/newclassform.h"
#include "ide/designer/dfmanalyzer.h"
#include "ide/formwizard/lookupoptionsform.h"
#include "ide/workbench/workbench.h"

#include <QLineEdit>

TCacheClass *CreateWizardFormClass(IFormWizardHost &host, const TFormWizardForm &wizard)
{
    const bool optimized = host.Settings().Get(QStringLiteral("GenerateOptimizedInitialization")).toBool();
    TDFMAnalyzer analyzer(wizard.Design, true, optimized);
    const int version = host.ServerVersion();
    TCacheClass *cls = host.CreateClass(ClassNameForServer(wizard.FormClassName, version),
                                        ClassNameForServer(QStringLiteral("%TMFormClass"), version));
    if (!cls)
        return nullptr;
    analyzer.GenerateFormCode(*cls, true);
    QStringList warnings;
    for (const TDFMWarning &warning : analyzer.Warnings())
        warnings.append(warning.Text);
    host.ShowWarnings(warnings);

    cls->IsForm = true;
    cls->SetDesignBytes(wizard.Design);
    // For the data class User.Person this gives "ObjectRef:User.Person"; both methods take the
    // same argument.
    const QString formalSpec = QStringLiteral("%1:%2").arg(QStringLiteral("ObjectRef"), wizard.DataClassName);
    TCacheMethod *load = cls->AddMethod(QStringLiteral("LoadObjectData"));
    load->FormalSpec = formalSpec;
    load->Implementation = wizard.LoadCode;
    TCacheMethod *save = cls->AddMethod(QStringLiteral("SaveObjectData"));
    save->FormalSpec = formalSpec;
    save->Implementation = wizard.SaveCode;
    cls->Modified = true;
    // Comes last, so the host is told of the class once its design, members and both methods are
    // in place.
    host.FormClassCreated(*cls);
    return cls;
}

int GenerateWizardForm(IFormWizardHost &host, TFormWizardForm &wizard)
{
    // The dialog is reused, so the name typed in the previous run would otherwise still stand
    // here.
    wizard.edtFormClassName->clear();
    const int result = wizard.exec();
    if (result != QDialog::Accepted)
        return result;
    CreateWizardFormClass(host, wizard);
    return result;
}

TFormWizardService::TFormWizardService(TClassWorkspace &classes, IWorkbench &workbench)
    : FHost(std::make_unique<TWorkspaceWizardHost>(classes, workbench)),
      FWizard(std::make_unique<TFormWizardForm>(*FHost, workbench.MainWindow()))
{
    // The callback is stored in the wizard and holds plain pointers to the host and the wizard;
    // both belong to this service.
    TWorkspaceWizardHost *host = FHost.get();
    QWidget *parent = FWizard.get();
    FWizard->RunLookupOptions = [host, parent](TWizardQuery &query) {
        TLookupOptionsForm form(*host, parent);
        form.QueryClass = query.QueryClass;
        form.QueryName = query.QueryName;
        form.IdField = query.IdField;
        form.LookupField = query.QueryFields;
        if (form.exec() != QDialog::Accepted)
            return false;
        // Reached only on OK, so a cancelled dialog leaves the caller's query as it was.
        query = {form.QueryClass, form.QueryName, form.IdField, form.LookupField};
        return true;
    };
    workbench.SetCommandHandler(QStringLiteral("miFormWizardClick"), [this] { GenerateWizardForm(); });
    classes.NewClassForm().RunWizard = [this] { return GenerateWizardForm() == QDialog::Accepted; };
}

TFormWizardService::~TFormWizardService() = default;

int TFormWizardService::GenerateWizardForm()
{
    // The leading :: is needed: without it the name finds this member, which takes no arguments,
    // and the call doesn't compile.
    return ::GenerateWizardForm(*FHost, *FWizard);
}
