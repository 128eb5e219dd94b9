// From the development environment: the sample project exported to a binary project file through
// the export wizard, imported into an empty namespace through the import wizard with the
// environment's class handler (pictures attached, form code generated, class saved), then played
// by the engine on that namespace: the same form comes up and answers a click.

#include "projectsfixture.h"

#include "core/vregistry.h"
#include "ide/interchange/wizards/importprojectform.h"
#include "ide/interchange/wizards/projectexportform.h"
#include "runtime/engine/application.h"
#include "runtime/engine/dm.h"
#include "runtime/engine/forms.h"
#include "runtime/engine/projectsteps.h"
#include "runtime/engine/startup.h"
#include "runtime/objects/handles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace projectstest {
namespace {

// Presses Next until the wizard shows the page (at most a dozen steps).
bool nextUntil(TWizardForm &wizard, const QString &page)
{
    for (int i = 0; i < 12 && wizard.CurrentPageName() != page; ++i) {
        if (!wizard.btnNext()->isEnabled())
            return false;
        wizard.btnNext()->click();
    }
    return wizard.CurrentPageName() == page;
}

class ProjectTransferTest : public ProjectsTest {
protected:
    void SetUp() override
    {
        ProjectsTest::SetUp();
        workbench->Server().Settings().AddEntry(S("EXIMPath"), QString(), dir.path(), etString);
    }
};

TEST_F(ProjectTransferTest, SampleProjectTravelsToAnEmptyNamespaceAndPlays)
{
    // Export, from the open project.
    openDemo();
    const QString file = dir.filePath(S("Demo.dpf"));
    QString exportStatus;
    onDialog([&](QDialog &dialog) {
        auto &wizard = static_cast<TProjectExportForm &>(dialog);
        wizard.show();
        wizard.btnNext()->click();
        wizard.findChild<QRadioButton *>(S("rbDPF"))->click();
        wizard.findChild<QLineEdit *>(S("edtFileName"))->setText(file);
        if (nextUntil(wizard, S("Page5")))
            wizard.btnNext()->click();
        exportStatus = wizard.findChild<QLabel *>(S("lblStatus"))->text();
        return int(QDialog::Accepted);
    });
    workspace->miProjectExportClick();
    ASSERT_EQ(exportStatus, S("Project was exported successfully!"));
    ASSERT_TRUE(QFile::exists(file));

    // Import into a namespace that has nothing, from another environment.
    servertest::ServerClient target(ts::VersionProfile::V50, false);
    ProjectWorkbench targetBench(target.connection.get());
    targetBench.Server().Settings().AddEntry(S("CompileOptions"), QString(), S("cuk"), etString);
    TProjectWorkspace targetSpace(targetBench);
    QStringList importLog;
    targetSpace.RunDialog = [&](QDialog &dialog) {
        auto &wizard = static_cast<TImportProjectForm &>(dialog);
        wizard.show();
        EXPECT_EQ(wizard.edtFileName()->text(), file);
        if (nextUntil(wizard, S("Page5"))) {
            wizard.findChild<QCheckBox *>(S("cbCompileProject"))->setChecked(true);
            wizard.btnNext()->click();
        }
        if (auto *status = wizard.findChild<QListWidget *>(S("lbImportStatus"))) {
            for (int i = 0; i < status->count(); ++i)
                importLog << status->item(i)->text();
        }
        return int(QDialog::Accepted);
    };
    targetSpace.RunProjectImportWizard(file);
    ASSERT_FALSE(importLog.isEmpty());
    EXPECT_EQ(importLog.last(), S("Project was successfully imported!")) << importLog.join(S("|")).toStdString();
    // The handler saved the classes and had the class workspace read them again.
    EXPECT_TRUE(targetBench.classes.reloaded.contains(S("Sample.DemoForm")));
    EXPECT_EQ(target.connection->Eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Sample.DemoForm\")"), "1");
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);

    // Play it on the target, as the engine does.
    static const bool registered = [] {
        registerEngineWrappers();
        return true;
    }();
    (void)registered;
    ResetApplicationRun();
    auto dm = std::make_unique<TDM>();
    servertest::openLocal(*dm->MCC(), target.server->port(), 5000);
    ASSERT_TRUE(dm->MCC()->Active());
    TProjectStart start;
    ReadProjectStart(*dm->MCC(), S("Demo"), &start);
    dm->SetProjectName(start.Name);
    dm->SetMainFormClass(start.MainFormClass);
    dm->AutoList() = start.AutoList;
    RunProjectSteps(*dm, start, S("Hopper"), false);
    const auto widget = [&dm](const QByteArray &expression) -> QWidget * {
        TMComponent *wrapper = HandleRegistry::find(dm->MCC()->Eval(expression + ".Address").toInt());
        return wrapper ? qobject_cast<QWidget *>(wrapper->WrappedObject()) : nullptr;
    };
    auto *last = qobject_cast<QLineEdit *>(widget("DemoMain.EditLast"));
    auto *result = qobject_cast<QLineEdit *>(widget("DemoMain.EditResult"));
    auto *join = qobject_cast<QPushButton *>(widget("DemoMain.ButtonJoin"));
    ASSERT_TRUE(last && result && join);
    EXPECT_EQ(last->text(), S("Hopper"));
    join->click();
    EXPECT_EQ(result->text(), S("Ada Hopper"));
    FreeAllForms();
    dm.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ResetApplicationRun();
}

} // namespace
} // namespace projectstest
