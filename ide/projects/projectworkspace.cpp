/*
 * Keeps one project open in the IDE and ties together its data, the tree that shows it and the
 * editor pages for its parts. Commands arrive by name through the workbench once Install has run,
 * or from the tree's own menu and keys. A change of project goes through SetCurrentProject, which
 * empties the tree before the old project is freed, because nodes point into it; BuildProjectTree
 * then fills the tree and treeProjectChange chooses the page for the selected node. Edits in the
 * tree come back to MarkProjectModified, and the Modified flag decides whether the user is asked
 * before the project is left.
 */
#include "ide/projects/projectworkspace.h"

#include "ide/projects/projectpages.h"
#include "ide/projects/projecttree.h"

#include "core/classnames.h"
#include "core/helpers.h"
#include "core/servertext.h"
#include "ide/workbench/filtercontrol.h"
#include "core/errors.h"
#include "core/finally.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classcompile.h"
#include "ide/designer/dfmanalyzer.h"
#include "ide/interchange/project.h"
#include "ide/interchange/wizards/importprojectform.h"
#include "ide/interchange/wizards/projectexportform.h"
#include "ide/picker/cachedialog.h"
#include "ide/sources/routineworkspace.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace projectworkspace_p {
namespace {

// Shared by AskSaveProject and miProjectCloseClick, so both ask in the same words.
QString changedQuestion(const QString &name)
{
    return QStringLiteral("Project '%1' was changed. Do\r\nyou want to save changes?").arg(name);
}

// The hourglass for the length of a scope.
class TBusyCursor {
public:
    // Qt keeps override cursors on a stack, so scopes may nest: each constructor pushes one and
    // its destructor pops one, also when an exception leaves the scope.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop a cursor it never pushed, so copying is ruled out.
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

} // namespace
} // namespace projectworkspace_p

// The two dialogs are built on nbProject, so that member has to be initialised before them; the
// order of declaration in the class decides this, not the order written here.
TProjectWorkspace::TProjectWorkspace(IWorkbench &workbench, QObject *parent)
    : QObject(parent), FWorkbench(workbench), treeProject(new TProjectTree), nbProject(new TProjectEditor),
      FNewLocale(new TNewLocaleForm(nbProject)), FStringResource(new TStringResourceForm(nbProject))
{
    // Dialogs and pickers are run through these two replaceable functions, so a caller can put in
    // its own answer without a window being shown. The defaults run them modally.
    RunDialog = [](QDialog &dialog) { return dialog.exec(); };
    RunPicker = [](TCustomCacheDialog &picker) { return picker.Execute(); };
    // This is a plain function, not a Qt signal, so a QSignalBlocker on the tree does not silence
    // it.
    treeProject->OnModified = [this] { MarkProjectModified(); };
    connect(treeProject, &QTreeWidget::currentItemChanged, this, [this] { treeProjectChange(); });
    connect(treeProject, &QTreeWidget::itemDoubleClicked, this, [this] { treeProjectDblClick(); });
    connectPages();
    installTreeMenu();
    // Remembers both widgets for the destructor, which has to tell whether they still exist and
    // whether a parent has taken them over.
    FTreeOwned = treeProject;
    FEditorOwned = nbProject;
}

// A widget that was given a parent is deleted by that parent, so only parentless ones are deleted
// here, as when Install was never called.
TProjectWorkspace::~TProjectWorkspace()
{
    // The project's PostClose would reach a workbench that may be going; the shell frees the
    // project itself while everything is still there.
    if (FProject) {
        // Must come before the reset, since freeing the project is what raises OnClose.
        FProject->OnClose = nullptr;
        FProject.reset();
    }
    if (FTreeOwned && !FTreeOwned->parent())
        delete FTreeOwned.data();
    if (FEditorOwned && !FEditorOwned->parent())
        delete FEditorOwned.data();
}

// Hands the two widgets to the workbench and registers the commands by name. Several names may
// lead to one method: pmiAddClassClick and mmiAddclassesClick both run pmiAddClassClick.
void TProjectWorkspace::Install()
{
    FWorkbench.SetBrowserWidget(TBrowserTab::Project, treeProject);
    FWorkbench.SetSheetWidget(QStringLiteral("tsProjOptions"), nbProject);
    const struct {
        const char *name;
        void (TProjectWorkspace::*method)();
    } handlers[] = {
        {"miProjectNewClick", &TProjectWorkspace::miProjectNewClick},
        {"miProjectOpenClick", &TProjectWorkspace::miProjectOpenClick},
        {"miProjectSaveClick", &TProjectWorkspace::miProjectSaveClick},
        {"miProjectCloseClick", &TProjectWorkspace::miProjectCloseClick},
        {"miProjectDeleteClick", &TProjectWorkspace::miProjectDeleteClick},
        {"miProjectExportClick", &TProjectWorkspace::miProjectExportClick},
        {"miProjectImportClick", &TProjectWorkspace::miProjectImportClick},
        {"pmiAddClassClick", &TProjectWorkspace::pmiAddClassClick},
        {"mmiAddclassesClick", &TProjectWorkspace::pmiAddClassClick},
        {"pmiNewFolderClick", &TProjectWorkspace::pmiNewFolderClick},
        {"mmiNewFolderClick", &TProjectWorkspace::pmiNewFolderClick},
        {"pmiDeleteFolderClick", &TProjectWorkspace::pmiDeleteFolderClick},
        {"mmiDeleteFolderClick", &TProjectWorkspace::pmiDeleteFolderClick},
        {"pmiAddIncludeClick", &TProjectWorkspace::pmiAddIncludeClick},
        {"mmiAddIncludeClick", &TProjectWorkspace::pmiAddIncludeClick},
        {"pmiAddRoutineClick", &TProjectWorkspace::pmiAddRoutineClick},
        {"mmiAddRoutineClick", &TProjectWorkspace::pmiAddRoutineClick},
        {"pmiAddGlobalClick", &TProjectWorkspace::pmiAddGlobalClick},
        {"mmiAddGlobalClick", &TProjectWorkspace::pmiAddGlobalClick},
        {"pmiAddCSPClick", &TProjectWorkspace::pmiAddCSPClick},
        {"mmiAddCSPpageClick", &TProjectWorkspace::pmiAddCSPClick},
        {"pmiDeleteProjectItemClick", &TProjectWorkspace::pmiDeleteProjectItemClick},
        {"sbNewImageClick", &TProjectWorkspace::sbNewImageClick},
        {"sbDeleteImageClick", &TProjectWorkspace::sbDeleteImageClick},
        {"sbNewLocaleClick", &TProjectWorkspace::sbNewLocaleClick},
        {"sbDeleteLocaleClick", &TProjectWorkspace::sbDeleteLocaleClick},
        {"sbNewStringClick", &TProjectWorkspace::sbNewStringClick},
    };
    for (const auto &h : handlers)
        FWorkbench.SetCommandHandler(QString::fromLatin1(h.name), [this, m = h.method] { (this->*m)(); });
    FWorkbench.SetProjectWorkspace(this);
    // No project is open yet, so save, close and export start disabled.
    setProjectCommands(false);
}

// Asks the workbench's server each time and keeps no copy of the reference here.
TMConnect &TProjectWorkspace::connection()
{
    return FWorkbench.Server().Connection();
}

// Gives a picker its connection and settings file, which it needs before it runs. Callers treat
// false as a cancelled choice and stop without a message.
bool TProjectWorkspace::pick(TCustomCacheDialog &picker)
{
    picker.SetCacheConnect(&connection());
    picker.SetSettingsFile(PickerSettingsFile);
    return RunPicker(picker);
}

// ---- Current project ------------------------------------------------------------------------------------

bool TProjectWorkspace::ClassExists(const QString &className)
{
    const int version = FWorkbench.Server().ServerVersion();
    const QString d = ClassNameForServer(QStringLiteral("%CompiledClass"), version);
    // Both names are first put in the form this server version uses; comparing versions is left to
    // ClassNameForServer.
    const QString c = ClassNameForServer(className, version);
    // The dictionary class is named by this program; the class name is quoted like any text.
    const QByteArray answer = connection().Eval("##class(" + toServer(d) + ").%ExistsId(\"" + doubleQuotes(toServer(c)) + "\")");
    // Any other reply, an empty one included, counts as "does not exist".
    return answer == "1";
}

// Leaves its result in ClassMode as well as returning it. New, opened, deleted and exported
// projects are all handed ClassMode, so this has to run on a live connection before those
// commands.
bool TProjectWorkspace::CheckProjectClassInstalled()
{
    ClassMode = ClassExists(QStringLiteral("%KRVProject"));
    if (ClassMode)
        return true;
    userPrompts()->message(QStringLiteral("Could not find %Library.KRVProject class that is required for %1 to work correctly. "
                                          "Please, install and compile %Library.KRVProject class in %CACHELIB namespace.")
                               .arg(QStringLiteral("Korvel Studio")),
                           mtCustom, mbOK, QString());
    return false;
}

bool TProjectWorkspace::IsFormClass(const QString &name)
{
    return FWorkbench.ClassWorkspace().IsFormClass(name);
}

// Forwards the project's load, save and close events to the workbench's lifecycle. The two
// "before" events can veto: the result of FireObjectEvent goes back through allow. Calling this
// again on the same project replaces its handlers, which SetCurrentProject relies on.
void TProjectWorkspace::BindProjectEvents(TKorvelProject &project)
{
    // The handlers hold the workbench and not this object, so they don't depend on the workspace's
    // lifetime, but the workbench must outlive every project that still has OnClose set.
    IWorkbench *wb = &FWorkbench;
    project.OnBeforeLoad = [wb](TKorvelProject *, const QString &name, bool &allow) {
        allow = wb->ObjectLifecycle().FireObjectEvent(oePreRead, name, ObjectKind::Project);
    };
    project.OnAfterLoad = [wb](TKorvelProject *, const QString &name) {
        wb->ObjectLifecycle().FireObjectEvent(oePostRead, name, ObjectKind::Project);
    };
    project.OnBeforeSave = [wb](TKorvelProject *, const QString &name, bool &allow) {
        allow = wb->ObjectLifecycle().FireObjectEvent(oePreSave, name, ObjectKind::Project);
    };
    project.OnAfterSave = [wb](TKorvelProject *, const QString &name) {
        wb->ObjectLifecycle().FireObjectEvent(oePostSave, name, ObjectKind::Project);
    };
    project.OnClose = [wb](TKorvelProject *, const QString &name) {
        wb->ObjectLifecycle().FireObjectEvent(oePostClose, name, ObjectKind::Project);
    };
}

// Takes ownership of the new project, or closes the current one when given null. It leaves the
// tree empty and the commands as they were; callers go on with setProjectCommands and, for a new
// project, BuildProjectTree.
void TProjectWorkspace::SetCurrentProject(std::unique_ptr<TKorvelProject> project)
{
    // The old project goes first (its PostClose fires) and the tree forgets its items with it.
    {
        // Without the blocker, clearing would raise currentItemChanged and run treeProjectChange
        // while the project is being swapped.
        const QSignalBlocker quiet(treeProject);
        treeProject->clear();
    }
    // The separate reset makes FProject null while the old project's PostClose handlers run. A
    // plain move assignment would let them see the new project as current already.
    FProject.reset();
    FProject = std::move(project);
    // For a project from OpenProject this also replaces the temporary OnAfterLoad handler, which
    // refers to a local variable there.
    if (FProject)
        BindProjectEvents(*FProject);
}

void TProjectWorkspace::FreeProject()
{
    SetCurrentProject(nullptr);
}

// PostModify fires once per step from unmodified to modified: ten edits in a row give one event,
// and the next comes only after Modified has been reset. Without a project it does nothing, so the
// tree may call it at any time.
void TProjectWorkspace::MarkProjectModified()
{
    if (!FProject || FProject->Modified)
        return;
    FProject->Modified = true;
    FWorkbench.ObjectLifecycle().FireObjectEvent(oePostModify, FProject->Name, ObjectKind::Project);
}

// Rebuilds the whole tree from the current project; with none open the tree just stays empty.
// Nodes get raw pointers to the project's own lists and items and do not own them, so the tree
// must be cleared before the project is freed.
void TProjectWorkspace::BuildProjectTree()
{
    TKorvelProject *p = FProject.get();
    // Signals stay blocked to the end of the method, so selection changes during the build don't
    // switch editor pages. Callers select a node themselves afterwards.
    const QSignalBlocker quiet(treeProject);
    treeProject->clear();
    if (!p)
        return;
    using namespace ProjectNode;
    QTreeWidgetItem *root = treeProject->AddProjectTreeNode(nullptr, Root, p->Name, 0, p);
    // Has to exist before the forms are added below, because class folders live under this node.
    treeProject->AddProjectTreeNode(root, Classes, QStringLiteral("Classes"), 1);
    QTreeWidgetItem *images = treeProject->AddProjectTreeNode(root, Images, QStringLiteral("Images"), 5, &p->Images);
    QTreeWidgetItem *icons = treeProject->AddProjectTreeNode(root, Icons, QStringLiteral("Icons"), 20, &p->Icons);
    QTreeWidgetItem *tables =
        treeProject->AddProjectTreeNode(root, StringTables, QStringLiteral("StringTables"), 7, &p->StringTables);
    for (int i = 0; i < p->Forms.Count(); ++i)
        addClassNode(p->Forms[i].Name, treeProject->FindOrCreateClassFolder(p->Forms[i].Folder));
    for (int i = 0; i < p->Images.Count(); ++i)
        treeProject->AddProjectTreeNode(images, Image, p->Images[i].Name, 6, &p->Images[i]);
    for (int i = 0; i < p->Icons.Count(); ++i)
        treeProject->AddProjectTreeNode(icons, Icon, p->Icons[i].Name, 6, &p->Icons[i]);
    for (int i = 0; i < p->StringTables.Count(); ++i)
        treeProject->AddProjectTreeNode(tables, StringTable, p->StringTables[i].Locale, 8, &p->StringTables[i]);
    QTreeWidgetItem *includes = treeProject->AddProjectTreeNode(root, Includes, QStringLiteral("Includes"), 15, &p->Includes);
    for (int i = 0; i < p->Includes.Count(); ++i)
        treeProject->AddProjectTreeNode(includes, Include, p->Includes[i].Name, 9, &p->Includes[i]);
    QTreeWidgetItem *routines = treeProject->AddProjectTreeNode(root, Routines, QStringLiteral("Routines"), 14, &p->Routines);
    for (int i = 0; i < p->Routines.Count(); ++i) {
        const QString &name = p->Routines[i].Name;
        // The suffix test respects case: "Load.INT" gets picture 17, "Load.BAS" gets 16, and
        // everything else, "Load.int" among it, gets 10.
        const int image = name.endsWith(QLatin1String(".INT")) ? 17 : name.endsWith(QLatin1String(".BAS")) ? 16 : 10;
        treeProject->AddProjectTreeNode(routines, Routine, name, image, &p->Routines[i]);
    }
    QTreeWidgetItem *globals = treeProject->AddProjectTreeNode(root, Globals, QStringLiteral("Globals"), 12, &p->Globals);
    for (int i = 0; i < p->Globals.Count(); ++i)
        treeProject->AddProjectTreeNode(globals, Global, p->Globals[i].Name, 12, &p->Globals[i]);
    // CSP pages are offered above server version 3 only. The same test governs the menu command
    // below and the entry in the tree's context menu, so the three have to change together.
    if (FWorkbench.Server().ServerVersion() > 3) {
        QTreeWidgetItem *csp = treeProject->AddProjectTreeNode(root, CSPPages, QStringLiteral("CSP pages"), 19, &p->CSPPages);
        for (int i = 0; i < p->CSPPages.Count(); ++i)
            treeProject->AddProjectTreeNode(csp, CSPPage, p->CSPPages[i].Name, 11, &p->CSPPages[i]);
    }
    if (QAction *addCsp = FWorkbench.Command(QStringLiteral("mmiAddCSPpage")))
        addCsp->setVisible(FWorkbench.Server().ServerVersion() > 3);
    treeProject->expandAll();
    // A project built in a new tree is a change: a new project starts modified.
    MarkProjectModified();
    FillProjectSettingsPage();
}

// Adds a class below the given folder or Classes node; a null parent or no open project makes it a
// no-op. The node refers to the project's form entry found by name, so the entry should be in the
// project before its node is added.
void TProjectWorkspace::addClassNode(const QString &name, QTreeWidgetItem *parent)
{
    if (!parent || !FProject)
        return;
    TFormItem *item = FProject->FindForm(name);
    // Picture 2 marks a form class and 3 any other class.
    treeProject->AddProjectTreeNode(parent, ProjectNode::Class, name, IsFormClass(name) ? 2 : 3, item);
}

// Returns -1 for no selection, which stays distinct from ProjectNode::None, whose value is 0.
int TProjectWorkspace::SelectedNodeKind()
{
    QTreeWidgetItem *node = treeProject->currentItem();
    return node ? TProjectTree::NodeKind(node) : -1;
}

// Empty when nothing is selected or the selected node is not a class.
QString TProjectWorkspace::SelectedClassName()
{
    const QTreeWidgetItem *node = treeProject->currentItem();
    return node && TProjectTree::NodeKind(node) == ProjectNode::Class ? node->text(0) : QString();
}

// Enables or disables the commands that need an open project. A command the workbench does not
// know is skipped.
void TProjectWorkspace::setProjectCommands(bool open)
{
    for (const char *name : {"miProjectSave", "miProjectClose", "miProjectExport"}) {
        if (QAction *action = FWorkbench.Command(QString::fromLatin1(name)))
            action->setEnabled(open);
    }
    FWorkbench.UpdateCommandState();
}

// ---- Commands -------------------------------------------------------------------------------------------

void TProjectWorkspace::miProjectNewClick()
{
    // A modified project is not dropped without asking: its changes would be lost silently.
    if (!AskSaveProject())
        return;
    SetCurrentProject(std::make_unique<TKorvelProject>(QStringLiteral("New project"), ClassMode, &connection()));
    setProjectCommands(true);
    // Must follow SetCurrentProject, as the tree is built from FProject; the build also marks the
    // new project modified.
    BuildProjectTree();
    if (treeProject->topLevelItemCount() > 0)
        treeProject->setCurrentItem(treeProject->topLevelItem(0));
    // Setting the current item already raises this through the signal when the selection changes;
    // the direct call covers the case where it did not.
    treeProjectChange();
    FWorkbench.SetCurrentBrowserTab(TBrowserTab::Project);
}

// The user chooses first and is asked about unsaved changes afterwards, so cancelling the picker
// never brings up that question.
void TProjectWorkspace::miProjectOpenClick()
{
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Open project"));
    picker.SetFilter(QStringLiteral("Project File (*.prj)|*.prj"));
    picker.SetFilterIndex(1);
    picker.SetMultiSelect(false);
    if (!pick(picker))
        return;
    const QString chosen = picker.FileName().trimmed();
    if (chosen.isEmpty()) {
        InfoMessage(QStringLiteral("No Files Selected"));
        return;
    }
    if (FProject && FProject->Modified && !AskSaveProject())
        return;
    QString name = chosen;
    // Drops the extension whatever its case: "Demo.PRJ" opens the project "Demo".
    name.remove(QRegularExpression(QStringLiteral("\\.prj"), QRegularExpression::CaseInsensitiveOption));
    OpenProject(name);
}

// Returns false when a handler refused the load and passes on exceptions from loading; in both
// cases the open project stays. It does not ask about unsaved changes, so callers do that first.
// RefreshProject passes the open project's own Name, which dies in SetCurrentProject, so name must
// not be read after that call.
bool TProjectWorkspace::OpenProject(const QString &name)
{
    // The project is read into a new object first; only a project that loaded replaces the open
    // one, so a failed or refused load leaves the previous project current and untouched.
    auto project = std::make_unique<TKorvelProject>(name, ClassMode, &connection());
    BindProjectEvents(*project);
    bool loaded = false;
    // Stands in for the handler just bound, because reaching "after load" is the sign that the
    // load really took place. It still fires PostRead, so listeners notice no difference.
    project->OnAfterLoad = [wb = &FWorkbench, &loaded](TKorvelProject *, const QString &n) {
        loaded = true;
        wb->ObjectLifecycle().FireObjectEvent(oePostRead, n, ObjectKind::Project);
    };
    try {
        project->LoadProject();
    } catch (...) {
        // The object is freed as the exception leaves; without this, PostClose would fire for a
        // project that never became current.
        project->OnClose = nullptr;
        throw;
    }
    if (!loaded) {
        project->OnClose = nullptr;
        return false;
    }
    SetCurrentProject(std::move(project));
    setProjectCommands(true);
    // Set beforehand so that MarkProjectModified returns at once during the build and no
    // PostModify is fired for a project that was merely opened. The flag is cleared again at the
    // end, after the page has been filled.
    FProject->Modified = true;
    BuildProjectTree();
    nbProject->imgPreview->clear();
    if (treeProject->topLevelItemCount() > 0)
        treeProject->setCurrentItem(treeProject->topLevelItem(0));
    FWorkbench.SetCurrentBrowserTab(TBrowserTab::Project);
    treeProjectChange();
    FProject->Modified = false;
    return true;
}

void TProjectWorkspace::miProjectSaveClick()
{
    if (FProject)
        FProject->SaveProject(false);
}

void TProjectWorkspace::SaveProjectAs()
{
    if (!FProject)
        return;
    QString chosen;
    // False means the choice was cancelled; nothing has been saved or renamed at that point.
    if (!ChooseSaveAsName(connection(), FWorkbench.MainWindow(), TBrowserTab::Project, FProject->Name, chosen))
        return;
    const QString name = SaveAsName(chosen, QStringLiteral(".prj"));
    if (name.isEmpty())
        return;
    FProject->SaveProjectAs(name);
    // The root node shows the project's name, so its caption and the settings page are refreshed
    // from the project after the save.
    if (QTreeWidgetItem *root = treeProject->FindProjectNode(ProjectNode::Root))
        root->setText(0, FProject->Name);
    FillProjectSettingsPage();
}

// Tells the caller whether it may go on: true with no project, with no changes, after "No" and
// after a save; false only on Cancel. An error while saving is thrown, which also stops the caller
// before it drops the project.
bool TProjectWorkspace::AskSaveProject()
{
    if (!FProject || !FProject->Modified)
        return true;
    const TModalResult answer =
        MessageDlgCentered(projectworkspace_p::changedQuestion(FProject->Name), mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return false;
    // Saves the project's modified classes too, unlike the question in miProjectCloseClick.
    if (answer == mrYes)
        SaveProjectAndClasses(FProject.get());
    return true;
}

// Closing asks its own question, and "Yes" here saves the project alone, leaving its classes to
// the class workspace. An exception from the save leaves the project open, since SetCurrentProject
// comes later.
void TProjectWorkspace::miProjectCloseClick()
{
    if (!FProject)
        return;
    if (FProject->Modified) {
        const TModalResult answer =
            MessageDlgCentered(projectworkspace_p::changedQuestion(FProject->Name), mtConfirmation, mbYesNoCancel);
        if (answer == mrCancel)
            return;
        if (answer == mrYes)
            FProject->SaveProject(false);
    }
    SetCurrentProject(nullptr);
    setProjectCommands(false);
    FWorkbench.SetCurrentBrowserTab(TBrowserTab::Classes);
    FWorkbench.SetCurrentEditorSheet(QStringLiteral("tsClass"));
}

// Reads the open project again from the server. Answering "No" to the question throws away the
// unsaved changes; Cancel keeps everything as it is.
void TProjectWorkspace::RefreshProject()
{
    if (!FProject || !AskSaveProject())
        return;
    OpenProject(FProject->Name);
}

void TProjectWorkspace::miProjectDeleteClick()
{
    TCacheOpenDialog picker(FWorkbench.MainWindow());
    picker.SetCaption(QStringLiteral("Delete project"));
    picker.SetOKCaption(QStringLiteral("Delete"));
    picker.SetFilter(QStringLiteral("Project File (*.prj)|*.prj"));
    picker.SetFilterIndex(1);
    picker.SetMultiSelect(false);
    if (!pick(picker))
        return;
    DeleteProjectNamed(picker.FileName().trimmed());
}

void TProjectWorkspace::DeleteProjectNamed(const QString &chosen)
{
    if (chosen.isEmpty()) {
        InfoMessage(QStringLiteral("No Files Selected"));
        return;
    }
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot, so "Demo.prj" gives "Demo" and "Sales.Demo.prj" gives "Sales.Demo".
    const QString name = dot < 0 ? chosen : chosen.left(dot);
    // The open project is refused here, before the server is asked to delete anything. The
    // comparison respects case.
    if (FProject && FProject->Name == name) {
        userPrompts()->message(QStringLiteral("Can not delete project '%1'. It is opened in editor.\r\n"
                                              "Close project and try to delete it again.")
                                   .arg(name),
                               mtCustom, mbOK, QString());
        return;
    }
    TKorvelProject::DeleteProject(&connection(), name, ClassMode);
}

void TProjectWorkspace::miProjectExportClick()
{
    if (!FProject)
        return;
    // Declared before the form that uses it: locals are destroyed in reverse order, so the form
    // goes first.
    TServerClassCache classes(&connection(), &FWorkbench.Server().Settings());
    TProjectExportForm form(&connection(), &FWorkbench.Server().Settings(), &classes, this, ClassMode,
                            FWorkbench.MainWindow());
    form.SetProject(FProject.get());
    RunDialog(form);
}

void TProjectWorkspace::RunProjectImportWizard(const QString &fileName)
{
    TImportProjectForm form(&connection(), &FWorkbench.Server().Settings(), FWorkbench.MainWindow());
    // The form must know this workspace and the file name before RunDialog, which does not return
    // until the dialog is closed.
    form.BindEvents(this);
    form.edtFileName()->setText(fileName);
    RunDialog(form);
}

bool TProjectWorkspace::PrepareExportFile(const QString &fileName)
{
    return TProjectShellServices(&connection()).PrepareExportFile(fileName);
}

bool TProjectWorkspace::RoutineExists(const QString &routineName)
{
    return TProjectShellServices(&connection()).RoutineExists(routineName);
}

// Writes the project, if modified, and then each of its classes that is modified. Every class must
// be in the class workspace's cache; the first one that is not throws, and whatever was saved
// before it stays saved. Callers that must not lose work rely on that exception to stop.
void TProjectWorkspace::SaveProjectAndClasses(TKorvelProject *project)
{
    if (!project)
        throw EDravexUserError(QStringLiteral("No active project!"));
    projectworkspace_p::TBusyCursor busy;
    IClassWorkspace &classes = FWorkbench.ClassWorkspace();
    const QString current = classes.CurrentClassName();
    // Only a form class is selected again afterwards; with any other class, or none, the selection
    // is left alone.
    const bool reselect = !current.isEmpty() && classes.IsFormClass(current);
    // Runs on leaving the method, also after an exception. It is declared after the busy cursor,
    // so the hourglass stays until the selection is restored.
    TFinally restore([&] {
        if (!reselect)
            return;
        // Looks the class up by name in a fresh list and keeps no pointer across the saves.
        for (TCacheClass *cls : classes.CachedClasses()) {
            if (cls && cls->ClassName() == current) {
                classes.SelectClassNode(*cls);
                break;
            }
        }
    });
    if (project->Modified)
        project->SaveProject(false);
    const QList<TCacheClass *> cached = classes.CachedClasses();
    for (int i = 0; i < project->Forms.Count(); ++i) {
        const QString &name = project->Forms[i].Name;
        TCacheClass *found = nullptr;
        for (TCacheClass *cls : cached) {
            if (cls && cls->ClassName() == name)
                found = cls;
        }
        if (!found)
            throw EDravexUserError(QStringLiteral("Class '%1' not found!").arg(name));
        // Unmodified classes are not sent, so a second call straight after a successful one has
        // little to do.
        if (found->Modified)
            classes.SaveServerClass(*found);
    }
}

bool TProjectWorkspace::CompileProjectClasses()
{
    return CompileProjectClasses(FProject.get());
}

// Saves first, because the server compiles the classes as stored there; an error in saving
// therefore means nothing is compiled. Returns the result of CompileClassList.
bool TProjectWorkspace::CompileProjectClasses(TKorvelProject *project)
{
    if (!project)
        throw EDravexUserError(QStringLiteral("No active project!"));
    SaveProjectAndClasses(project);
    projectworkspace_p::TBusyCursor busy;
    IStatusServices &status = FWorkbench.Status();
    IOutputServices &output = FWorkbench.Output();
    // Puts the status text back on every way out, exceptions included.
    TFinally done([&] { status.SetStatusText(QStringLiteral("Ready")); });
    status.SetStatusText(QStringLiteral("Compiling classes..."));
    output.ShowOutputWindow(true);
    output.ClearOutput(otMessages);
    QStringList names;
    for (int i = 0; i < project->Forms.Count(); ++i)
        names.append(project->Forms[i].Name);
    const QString flags = FWorkbench.Server().Settings().Get(QStringLiteral("CompileOptions")).toString();
    // The classes go to the server as one list, for example "App.Main,App.Login", and not one call
    // each.
    return CompileClassList(connection(), names.join(QLatin1Char(',')), flags);
}

// ---- Import handlers --------------------------------------------------------------------------------------

void TProjectWorkspace::ProjectClassImported(std::unique_ptr<TCacheClass> cls, TKorvelProject &project, int kind)
{
    const QString name = ClassNameForServer(cls->ClassName(), FWorkbench.Server().ServerVersion());
    // The name comes from a file: only a class name goes into the server's commands.
    if (!IsServerClassName(name))
        throw EDravexUserError(QStringLiteral("Invalid class name: %1").arg(cls->ClassName()));
    cls->SetClassName(name);
    cls->Loaded = true;
    cls->Modified = true;
    cls->Connection = &connection();
    if (kind == 4 && cls->IsFormClass()) {
        // A binary project carries the pictures of its forms with the project: each form gets
        // them back as resources before its code is made from its design.
        for (int i = 0; i < project.Images.Count(); ++i) {
            TStreamItem resource;
            resource.Name = project.Images[i].Name;
            resource.Data = project.Images[i].bytes();
            cls->Resources.append(resource);
        }
        const bool optimized = FWorkbench.Server().Settings().Get(QStringLiteral("GenerateOptimizedInitialization")).toBool();
        TDFMAnalyzer generator(cls->DesignBytes(), true, optimized);
        // The presence of this property decides how the code is made from the design: with it
        // GenerateFormCode runs, without it BuildDesignDefinition.
        if (cls->FindProperty(QStringLiteral("KorvelDesignVersion")))
            generator.GenerateFormCode(*cls, true);
        else
            generator.BuildDesignDefinition(*cls);
    }
    // The new class reaches the server before the cached copy is given up: a failed save leaves
    // the class workspace's class as it was.
    if (!cls->SaveClassToServer())
        throw EDravexUserError(QStringLiteral("Class '%1' was not saved.").arg(name));
    FWorkbench.ClassWorkspace().ReloadClass(name);
}

// Reloads the list only while its tab is showing, and with the filter the user has set, so an
// import doesn't widen what is displayed. ProjectGlobalImported does the same for globals.
void TProjectWorkspace::ProjectRoutineImported()
{
    if (FWorkbench.CurrentBrowserTab() == TBrowserTab::Routines)
        FWorkbench.SourceWorkspace().LoadRoutineList(FWorkbench.FilterBar(TBrowserTab::Routines)->Filter());
}

void TProjectWorkspace::ProjectGlobalImported()
{
    if (FWorkbench.CurrentBrowserTab() == TBrowserTab::Globals)
        FWorkbench.SourceWorkspace().LoadGlobalsList(FWorkbench.FilterBar(TBrowserTab::Globals)->Filter());
}

// ---- Tree ---------------------------------------------------------------------------------------------------

void TProjectWorkspace::treeProjectChange()
{
    QTreeWidgetItem *node = treeProject->currentItem();
    const int kind = TProjectTree::NodeKind(node);
    using namespace ProjectNode;
    for (const char *name : {"mmiDeleteFolder"}) {
        if (QAction *action = FWorkbench.Command(QString::fromLatin1(name)))
            action->setEnabled(kind == Folder);
    }
    if (!node || !FProject)
        return;
    FWorkbench.ShowEditorPages(PageKind::ProjectOptions);
    // Has to be read before ShowPage: the image and locale pages are filled only on arrival from
    // another page, so moving from picture to picture doesn't rebuild the list. Code that changes
    // those lists while their page is showing must refresh them itself.
    const QString before = nbProject->CurrentPageName();
    switch (kind) {
    case Root:
        nbProject->ShowPage(QStringLiteral("Page1"));
        FillProjectSettingsPage();
        break;
    case Classes:
    case Class:
        nbProject->ShowPage(QStringLiteral("Page4"));
        FillProjectClassList();
        break;
    case Images:
    case Icons:
    case Image:
    case Icon:
        nbProject->ShowPage(QStringLiteral("Page2"));
        if (before != QLatin1String("Page2"))
            FillProjectImageList();
        if (kind == Image || kind == Icon) {
            const auto found = nbProject->listImages->findItems(node->text(0), Qt::MatchExactly);
            // A node whose caption is not in the list leaves the list's selection as it was.
            if (!found.isEmpty())
                nbProject->listImages->setCurrentItem(found.first());
        }
        break;
    case StringTables:
    case StringTable:
        nbProject->ShowPage(QStringLiteral("Page3"));
        if (before != QLatin1String("Page3"))
            FillProjectLocales();
        if (kind == StringTable) {
            // The combo box and the table shown are set separately, so both have to follow the
            // node.
            selectComboText(nbProject->cmbLocales, node->text(0));
            ShowStringTable(node->text(0));
        }
        break;
    case Includes:
    case Include:
        nbProject->ShowPage(QStringLiteral("Page5"));
        FillProjectIncludeList();
        break;
    case ProjectNode::Routines:
    case Routine:
        nbProject->ShowPage(QStringLiteral("Page6"));
        FillProjectRoutineList();
        break;
    case CSPPages:
    case CSPPage:
        nbProject->ShowPage(QStringLiteral("Page7"));
        FillProjectCSPList();
        break;
    case Globals:
    case Global:
        nbProject->ShowPage(QStringLiteral("Page8"));
        FillProjectGlobalList();
        break;
    default: break;
    }
}

// Switches to the routines tab in any case; opening needs RoutineEditors to be set. The name is
// added to the routine list only if it is missing there, which avoids a second entry.
void TProjectWorkspace::openRoutine(const QString &name)
{
    FWorkbench.SetCurrentBrowserTab(TBrowserTab::Routines);
    if (!RoutineEditors)
        return;
    RoutineEditors->OpenRoutineTab(name, true);
    if (!RoutineEditors->FindListItem(name))
        RoutineEditors->AddRoutineListItem(name);
}

// Opens what the selected node stands for in the tab of its kind. Includes are opened as routines;
// section nodes and folders do nothing here.
void TProjectWorkspace::treeProjectDblClick()
{
    QTreeWidgetItem *node = treeProject->currentItem();
    if (!node || !FProject)
        return;
    const QString caption = node->text(0);
    switch (TProjectTree::NodeKind(node)) {
    case ProjectNode::Class: {
        IClassWorkspace &classes = FWorkbench.ClassWorkspace();
        for (TCacheClass *cls : classes.CachedClasses()) {
            if (cls && cls->ClassName() == caption) {
                FWorkbench.SetCurrentBrowserTab(TBrowserTab::Classes);
                // If the class workspace declines the selection, the search goes on and ends in
                // the exception below, with the classes tab already in front.
                if (classes.SelectClassNode(*cls)) {
                    FWorkbench.SetCurrentEditorSheet(QStringLiteral("tsClass"));
                    return;
                }
            }
        }
        throw EDravexUserError(QStringLiteral("Class '%1' not found").arg(caption));
    }
    case ProjectNode::Routine:
    case ProjectNode::Include: openRoutine(caption); break;
    case ProjectNode::Global:
        FWorkbench.SetCurrentBrowserTab(TBrowserTab::Globals);
        if (OpenGlobal)
            OpenGlobal(caption.section(QLatin1Char('('), 0, 0));
        break;
    case ProjectNode::CSPPage:
        // NodeItem casts without a check, so it is valid only because the kind was tested first
        // and CSPPage nodes are created with a pointer to such an item. A page lacking its name or
        // folder is not opened.
        if (auto *item = TProjectTree::NodeItem<TCSPItem>(node); item && OpenCSP && !item->Name.isEmpty()
                                                                  && !item->Folder.isEmpty()) {
            FWorkbench.SetCurrentBrowserTab(TBrowserTab::CSP);
            OpenCSP(item->Name, item->Folder);
        }
        break;
    default: break;
    }
}

// Builds the context menu once, as a child of the tree so that it goes with it. Its state is
// brought up to date each time it is about to open.
void TProjectWorkspace::installTreeMenu()
{
    auto *menu = new QMenu(treeProject);
    menu->setObjectName(QStringLiteral("pmProject"));
    const struct {
        const char *name;
        const char *caption;
        void (TProjectWorkspace::*method)();
    } items[] = {
        {"pmiAddClass", "Add classes...", &TProjectWorkspace::pmiAddClassClick},
        {"pmiNewFolder", "New Folder", &TProjectWorkspace::pmiNewFolderClick},
        {"pmiDeletefolder", "Delete Folder", &TProjectWorkspace::pmiDeleteFolderClick},
        {"pmiAddInclude", "Add Includes...", &TProjectWorkspace::pmiAddIncludeClick},
        {"pmiAddRoutine", "Add Routines...", &TProjectWorkspace::pmiAddRoutineClick},
        {"pmiAddGlobal", "Add Globals...", &TProjectWorkspace::pmiAddGlobalClick},
        {"pmiAddCSP", "Add CSP pages...", &TProjectWorkspace::pmiAddCSPClick},
        {"pmiDeleteProjectItem", "Delete...", &TProjectWorkspace::pmiDeleteProjectItemClick},
    };
    for (const auto &item : items) {
        QAction *action = menu->addAction(QString::fromLatin1(item.caption));
        // The popup handler finds two of the actions by these names and uses the result directly,
        // so a name changed here must be changed there too.
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, [this, m = item.method] { (this->*m)(); });
    }
    treeProject->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeProject, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &at) {
        // Nothing to offer without a selection or while the project is shown read-only.
        if (!FProject || !treeProject->currentItem() || FWorkbench.ObjectLifecycle().IsCurrentObjectLocked())
            return;
        const bool folder = TProjectTree::NodeKind(treeProject->currentItem()) == ProjectNode::Folder;
        menu->findChild<QAction *>(QStringLiteral("pmiDeletefolder"))->setEnabled(folder);
        menu->findChild<QAction *>(QStringLiteral("pmiAddCSP"))->setVisible(FWorkbench.Server().ServerVersion() > 3);
        // The position comes in viewport coordinates, as Qt does for scrolling widgets. popup
        // returns at once; the chosen action runs through its own signal.
        menu->popup(treeProject->viewport()->mapToGlobal(at));
    });
    // Sends the tree's key presses through eventFilter before the tree handles them.
    treeProject->installEventFilter(this);
}

// Returning true ends the event, so the tree itself sees neither key. Other keys and events are
// passed on untouched.
bool TProjectWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    // Delete removes the selected item; Insert adds one of the selected kind.
    if (watched == treeProject && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete) {
            pmiDeleteProjectItemClick();
            return true;
        }
        if (key == Qt::Key_Insert) {
            // Goes through the workbench's general "new" handler, which Install does not register.
            FWorkbench.RunHandler(QStringLiteral("tbNewClick"));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The tree makes the folder and reports the change through OnModified, so nothing is marked
// modified here.
void TProjectWorkspace::pmiNewFolderClick()
{
    if (FProject)
        treeProject->NewFolder(treeProject->currentItem());
}

// DeleteFolder throws a user error while a class lies anywhere below the folder. The commands
// leading here are enabled for folder nodes only, by treeProjectChange and by the popup handler.
void TProjectWorkspace::pmiDeleteFolderClick()
{
    if (FProject)
        treeProject->DeleteFolder(treeProject->currentItem());
}
