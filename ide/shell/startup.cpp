#include "ide/shell/startup.h"

#include "ide/shell/logoform.h"
#include "ide/shell/mainform.h"
#include "ide/shell/codeinsight.h"
#include "ide/shell/projectservices.h"
#include "ide/shell/services.h"

#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/connection/conform.h"
#include "ide/interchange/wizards/compileoptionsform.h"
#include "ide/interchange/wizards/openprojectform.h"
#include "ide/sources/sourceservices.h"
#include "ide/transfer/transferservice.h"
#include "platform/crash/crashreporter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>

std::unique_ptr<TDM> ConnectLoop(const std::function<bool(TConnectValues &values)> &ask,
                                 const std::function<std::unique_ptr<TDM>()> &create)
{
    std::unique_ptr<TDM> dm;
    const auto connect = [&dm, &create](const TConnectValues &values) {
        dm = create();
        try {
            dm->Connect(values);
        } catch (...) {
            CrashReporter::instance().handleException(std::current_exception(), QStringLiteral("connect"));
        }
        return dm->CC->Active();
    };
    if (ConnectAttempts(MaxConnectAttempts, ask, connect) != coConnected)
        return nullptr;
    return dm;
}

int RunMainBlock()
{
    QGuiApplication::setApplicationDisplayName(TMainForm::ProductTitle());
    const int hook = CrashReporter::instance().addExceptionHook(ShowKnownError);

    auto conForm = std::make_unique<TConForm>();
    const auto ask = [&conForm](TConnectValues &values) {
        conForm->raise();
        conForm->activateWindow();
        if (conForm->exec() != QDialog::Accepted)
            return false;
        values = ConnectValuesOf(*conForm);
        return true;
    };
    std::unique_ptr<TDM> dm = ConnectLoop(ask, [] { return std::make_unique<TDM>(); });
    if (!dm) {
        CrashReporter::instance().removeExceptionHook(hook);
        return 0;
    }

    QPointer<TLogoForm> logo = new TLogoForm;
    logo->show();
    logo->repaint();
    QCoreApplication::processEvents();

    auto mainForm = std::make_unique<TMainForm>(*dm);
    mainForm->SetConnectionDialog(ask);
    // The dialogs that live as long as the program; the services that use them find them by name.
    mainForm->RegisterDialog(QStringLiteral("CompileOptionsForm"), new TCompileOptionsForm(dm->VR, mainForm.get()));
    mainForm->RegisterDialog(QStringLiteral("OpenProjectForm"), new TOpenProjectForm(dm->CC, mainForm.get()));
    auto codeEditors = std::make_unique<TCodeEditorFactory>();
    mainForm->SetCodeEditorFactory(codeEditors.get());
    auto services = std::make_unique<TIdeServices>(*mainForm);

    auto sources = std::make_unique<TSourceServices>(*mainForm, services->Lifecycle());
    auto insight = std::make_unique<TCodeInsightWiring>(*mainForm, services->Classes(), *sources);
    codeEditors->SetServices(&insight->Services());
    sources->Install();
    auto transfer = std::make_unique<TTransferService>(*mainForm, services->Classes(), sources.get());
    transfer->Install();
    sources->Globals().ExportGlobals = [t = transfer.get()](const QStringList &names) { t->ExportGlobals(names); };
    auto projects = std::make_unique<TProjectServices>(*mainForm, *sources);
    projects->OnEditorOptionsApplied = [i = insight.get()] { i->ApplyEditorOptions(); };
    // A project found in an XML file goes through the project import wizard.
    transfer->RunProjectImportWizard = [p = projects.get()](const QString &fileName) {
        p->Projects().RunProjectImportWizard(fileName);
    };
    if (logo)
        logo->close();
    mainForm->FormShow();
    const int result = QApplication::exec();

    try {
        if (dm->CC->Active())
            dm->CC->SetActive(false);
    } catch (const KorvelError &) {
        // The server is gone already; nothing is left to tell it.
    }
    projects.reset();
    mainForm->SetSourceWorkspace(nullptr);
    transfer.reset();
    sources.reset();
    codeEditors->SetServices(nullptr);
    insight.reset();
    services.reset();
    mainForm.reset();
    dm.reset();
    conForm.reset();
    CrashReporter::instance().removeExceptionHook(hook);
    return result;
}
