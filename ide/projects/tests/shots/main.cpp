// Grabs the project tree with the settings page, and the options dialog, to PNG files, against an
// in-process test server with the sample namespace, for a look by eye:
//   korvel_projects_shots SETTINGS.png OPTIONS.png

#include "ide/interchange/project.h"
#include "ide/projects/optionsform.h"
#include "ide/projects/projectpages.h"
#include "ide/projects/projecttree.h"
#include "ide/projects/projectworkspace.h"
#include "ide/sources/codetemplates.h"
#include "ide/sources/tests/fakeworkbench.h"
#include "ide/sources/tests/shotsession.h"

#include <QApplication>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Stands in for the class workspace by judging a class from its name. The test is case-sensitive
// and looks at the ending: "OrderForm" and "MainAbout" count as forms, "orderform" does not.
class ShotClasses : public IClassWorkspace {
public:
    bool IsFormClass(const QString &name) override { return name.endsWith(QLatin1String("Form")) || name.endsWith(QLatin1String("About")); }
};

// Replaces just the class workspace of the fake workbench. The reference it hands out points into
// this object, so it is good only while the workbench lives.
class ShotWorkbench : public sourcestest::FakeWorkbench {
public:
    using FakeWorkbench::FakeWorkbench;
    IClassWorkspace &ClassWorkspace() override { return classes; }
    ShotClasses classes;
};

} // namespace

int main(int argc, char **argv)
{
    // Both output paths are required. Exit code 2 comes before the session is made.
    if (argc < 3)
        return 2;
    shots::SampleSession session(argc, argv);
    TMConnect &connection = session.connection;

    ShotWorkbench workbench(&connection);
    TProjectWorkspace projects(workbench);
    projects.Install();
    projects.OpenProject(QStringLiteral("Demo"));
    TKorvelProject *project = projects.CurrentProject();
    project->AddRoutine(QStringLiteral("DEMOPP.MAC"));
    project->AddGlobal(QStringLiteral("^DemoData"));
    // The project opened above must have at least one form, since index 0 is taken unchecked.
    // These direct edits come before the tree is built.
    project->Forms[0].Folder = QStringLiteral("Dialogs");
    project->Modified = true;
    projects.BuildProjectTree();
    projects.Tree()->setCurrentItem(projects.Tree()->topLevelItem(0));
    projects.treeProjectChange();

    QSplitter window;
    window.addWidget(projects.Tree());
    window.addWidget(projects.Editor());
    window.setSizes({220, 620});
    window.resize(860, 600);
    window.show();
    // Lets the pending show and layout events run, so that the grab gets the window at its final
    // size.
    QApplication::processEvents();
    window.grab().save(QString::fromLocal8Bit(argv[1]));

    // The settings and template files lie in a directory that is deleted with this object.
    QTemporaryDir dir;
    TVRegistry &settings = workbench.Server().Settings();
    settings.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
    TCodeInsightAdaptor templates(dir.filePath(QStringLiteral("studio.dci")));
    templates.AddTemplate(TCodeInsightAdaptor::lnObjectScript, QStringLiteral("fori"), QStringLiteral("for loop"),
                          QStringLiteral("f i=1:1:n {\n}"));
    TOptionsForm optionsForm(settings, &templates);
    optionsForm.show();
    // An optional third argument picks the page by its zero-based index. Text that is not a number
    // gives 0; without the argument page 1 is shown.
    optionsForm.Pages->setCurrentIndex(argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 1);
    QApplication::processEvents();
    optionsForm.grab().save(QString::fromLocal8Bit(argv[2]));
    projects.FreeProject();
    return 0;
}
