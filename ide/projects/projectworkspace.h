#pragma once
// The project workspace: the one open project of the development environment and its storage
// mode, the project tree on the "Project" browser tab, the project editor on the "Project
// Options" sheet, and the project commands (new, open, save, close, delete, export, import,
// compiling the project's classes). The project's hook events (PreRead ... PostClose, object
// kind PRJ) go through the workbench's object life cycle.
//
// The project is marked modified through MarkProjectModified, which fires PostModify once per
// change from clean. Opening builds the tree and fills the pages with the flag already set, so a
// freshly opened project is clean and no PostModify fires.

#include "ide/interchange/wizards/shellservices.h"
#include "ide/workbench/workbench.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QTreeWidgetItem;
class TCustomCacheDialog;
class TKorvelProject;
class TProjectEditor;
class TProjectTree;
class TRoutineWorkspace;
class TNewLocaleForm;
class TStringResourceForm;
class TPictureEditDialog;

class TProjectWorkspace : public QObject, public IProjectWorkspace, public IProjectImportEvents, public IProjectShellServices {
    Q_OBJECT
public:
    explicit TProjectWorkspace(IWorkbench &workbench, QObject *parent = nullptr);
    ~TProjectWorkspace() override;

    // Puts the tree and the editor into the window, connects the commands and registers itself.
    void Install();

    // ---- Seams (the shell wires them; tests replace them)
    // The routine editors (hook routines open there); none: the routine steps are skipped.
    TRoutineWorkspace *RoutineEditors = nullptr;
    // Shows a modal dialog; the dialog's result.
    std::function<int(QDialog &)> RunDialog;
    // Shows the server picker; true when something was chosen.
    std::function<bool(TCustomCacheDialog &)> RunPicker;
    // Opens a global in the global viewer and a CSP page in its editor.
    std::function<void(const QString &)> OpenGlobal;
    std::function<void(const QString &url, const QString &fileName)> OpenCSP;
    // The program's settings file for the picker's history (empty: the program's own).
    QString PickerSettingsFile;

    bool ClassMode = false;
    TProjectTree *Tree() const { return treeProject; }
    TProjectEditor *Editor() const { return nbProject; }

    // ---- IProjectWorkspace
    TKorvelProject *CurrentProject() override { return FProject.get(); }
    bool AskSaveProject() override;
    void CloseProject() override { miProjectCloseClick(); }
    void FreeProject() override;
    void SaveProject() override { miProjectSaveClick(); }
    bool CheckProjectClassInstalled() override;
    bool CompileProjectClasses() override;
    void SaveProjectAs() override;
    int SelectedNodeKind() override;
    QString SelectedClassName() override;
    void RefreshProject() override;
    bool AddSourceToProject(TProjectSourceKind kind, const QString &name, const QString &fileName) override;

    // ---- Current project
    bool ClassExists(const QString &className);
    void SetCurrentProject(std::unique_ptr<TKorvelProject> project);
    void BindProjectEvents(TKorvelProject &project);
    void MarkProjectModified();
    void BuildProjectTree();
    bool IsFormClass(const QString &name);

    // ---- Commands
    void miProjectNewClick();
    void miProjectOpenClick();
    // Opens the named project (the open command after its picker); false when it failed.
    bool OpenProject(const QString &name);
    void miProjectSaveClick();
    void miProjectCloseClick();
    void miProjectDeleteClick();
    void DeleteProjectNamed(const QString &chosen);
    void miProjectExportClick();
    void miProjectImportClick() { RunProjectImportWizard(QString()); }
    void RunProjectImportWizard(const QString &fileName);
    void SaveProjectAndClasses(TKorvelProject *project);
    bool CompileProjectClasses(TKorvelProject *project);

    // ---- Tree
    void treeProjectChange();
    void treeProjectDblClick();
    void pmiNewFolderClick();
    void pmiDeleteFolderClick();

    // ---- Settings page
    void FillProjectSettingsPage();
    void edtProjectNameChange();
    void edtTitleChange();
    void edtHelpFileChange();
    void cmbMainIconChange();
    void cmbDefLocaleChange();
    void cmbLogoImageChange();
    void edtLogoTimeChange();
    void cbSingleInstanceClick();
    void cmbMainFormChange();
    void sbRightClick();
    void sbLeftClick();
    void lwAutoCreateDblClick();

    // ---- Items
    void FillProjectImageList();
    void FillProjectClassList();
    void FillProjectIncludeList();
    void FillProjectRoutineList();
    void FillProjectCSPList();
    void FillProjectGlobalList();
    void FillProjectLocales();
    void ShowStringTable(const QString &locale);
    void pmiAddClassClick();
    void sbNewFormClick();
    // Adds a class as the commands do; placement: 0 by the selected node, 1 under "Classes".
    void AddClassToProject(const QString &name, int placement);
    void pmiDeleteClassClick();
    void sbDeleteFormClick();
    void pmiAddIncludeClick();
    void pmiAddRoutineClick();
    void pmiAddGlobalClick();
    void pmiAddCSPClick();
    // Adds the chosen names of one item kind (the add commands after their picker).
    void AddItems(int sectionKind, const QStringList &names);
    void pmiDeleteProjectItemClick();
    void sbNewImageClick();
    // Adds or replaces the picture from a file; false when nothing was added.
    bool AddPictureFile(const QString &fileName);
    void sbDeleteImageClick();
    void listImagesChange();
    void sbNewLocaleClick();
    void sbDeleteLocaleClick();
    void cmbLocalesChange();
    void sbNewStringClick();
    void sbDeleteStringClick();
    void lstResStringsDblClick();

    // ---- Hook and pre/post routines
    static bool HasHookLabels(const QStringList &lines);
    bool IsValidHookRoutine(const QString &name);
    void FillProjectRoutineCombo(QComboBox *combo);
    // Creates the routine from its template (hook: the hook template, else the pre/post one).
    void CreateProjectRoutine(bool hook);
    void SelectProjectRoutine(bool hook);
    void EditProjectRoutine(bool hook);
    void edtPrepostRoutineClick();
    void edtHookRoutineClick();
    static QString PrePostTemplate();

    // ---- IProjectImportEvents
    void ProjectClassImported(std::unique_ptr<TCacheClass> cls, TKorvelProject &project, int kind) override;
    void ProjectRoutineImported() override;
    void ProjectGlobalImported() override;
    void ProjectCSPImported() override {}
    // ---- IProjectShellServices (the wizards' questions)
    bool PrepareExportFile(const QString &fileName) override;
    bool RoutineExists(const QString &routineName) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IWorkbench &FWorkbench;
    std::unique_ptr<TKorvelProject> FProject;
    TProjectTree *treeProject;
    TProjectEditor *nbProject;
    TNewLocaleForm *FNewLocale;
    TStringResourceForm *FStringResource;
    bool FFilling = false;
    // The tree and the editor belong to the window they are put into; until then, to this.
    QPointer<QWidget> FTreeOwned, FEditorOwned;

    TMConnect &connection();
    bool pick(TCustomCacheDialog &picker);
    void setProjectCommands(bool open);
    void addClassNode(const QString &name, QTreeWidgetItem *parent);
    void addRoutineItem(const QString &name, bool include);
    void removeTreeNode(int kind, const QString &caption);
    void openRoutine(const QString &name);
    void selectComboText(QComboBox *combo, const QString &text);
    void fillItemCombo(QComboBox *combo, const QStringList &names, const QString &selected);
    void reapplyClassFilter();
    bool beginFieldWrite();
    void installTreeMenu();
    void connectPages();
};
