#pragma once
// The class workspace of the development environment: the catalogue of the namespace's classes
// (classcache.h), the class explorer (classtree.h) on the "Classes" browser tab, the current
// class and node, opening a class with its life-cycle events, marking it modified under the
// server lock, saving it (a form class with its design and generated code), asking about unsaved
// classes, copying and deleting classes, the new-class, rename and compile options dialogs, the
// hierarchy view and the superclass and member pickers, and the class branch of the generic
// commands (Save, Compile, Delete, New, Refresh, Refresh All).
//
// It reaches the main window only through IWorkbench (status, output pane, connection, settings,
// commands by handler name, editor sheets) and the object life cycle through
// IWorkbench::ObjectLifecycle(). The editor pages plug in through IClassEditorPages
// (editorpages.h), the form designer through IClassDesignHost (ide/classmodel/classservices.h).
// Install() puts the explorer on its tab and connects the commands it owns.
//
// Everything runs on the GUI thread; every server request is synchronous.

#include "ide/classeditor/classcache.h"
#include "ide/classeditor/classtree.h"
#include "ide/classeditor/editorpages.h"
#include "ide/workbench/workbench.h"

#include "ide/classmodel/classservices.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TDesignTextHost;
class TNewClassForm;
class TRenameClassForm;

class TClassWorkspace : public QObject, public IClassWorkspace {
    Q_OBJECT
public:
    explicit TClassWorkspace(IWorkbench &workbench, QObject *parent = nullptr);
    ~TClassWorkspace() override;

    IWorkbench &Workbench() const { return FWorkbench; }
    // Puts the explorer on the Classes tab and connects the commands the class editor owns
    // (miNewClassClick, miCompileOptionsClick, tbShowDocumentationClick, HideInheritedClick).
    void Install();

    // ---- Seams -----------------------------------------------------------------------------------
    void SetEditorPages(IClassEditorPages *pages);
    IClassEditorPages &EditorPages() const { return *FPages; }
    void SetDesignerHost(IClassDesignHost *host);
    IClassDesignHost &DesignerHost() const;
    // How an address is opened (the desktop's browser unless a test puts something else here).
    std::function<void(const QString &address)> OnShellOpen;
    // Asks for the name File > Save As stores the current class under (the server's save dialog
    // unless a test puts something else here); false on Cancel.
    std::function<bool(QString &name)> AskSaveName;

    // ---- Parts -----------------------------------------------------------------------------------
    TClassTree *ClassTree = nullptr;
    QMenu *PopupMenu2 = nullptr;
    TClassCache &Cache() { return FCache; }
    TNewClassForm &NewClassForm();
    TRenameClassForm &RenameClassForm();

    // ---- Versions and the class list ---------------------------------------------------------------
    // The object-API version as major*10+minor (42 for 4.2), read once and kept until the
    // server changes; 0 while the server gives none (then it is asked again at the next use).
    int ServerApiVersion();
    void ResetApiVersion() { FApiVersion = 0; }
    // The server's major version (the argument of every class-name conversion).
    int ServerVersion();
    QString Converted(const QString &name);
    // Reloads catalogue, family lists and explorer from the server's class list.
    void LoadClassList();
    TCacheClass *FindClass(const QString &name) const { return FCache.FindClass(name); }

    // ---- The explorer --------------------------------------------------------------------------------
    void RebuildClassTree();
    bool IsClassVisible(const TCacheClass &cls);
    // Shows and hides class nodes after a filter or option change.
    void ApplyClassTreeFilter();
    void SelectCurrentClass(TClassTreeNode *node);
    void ActivatePageForNode(TClassTreeNode *previous, TClassTreeNode *node);
    void SetClassCommandsEnabled(bool value);
    void ShowInheritedMembers(const QString &className, int memberKind, TClassTreeNode *placeholder);
    void OpenInheritedFolder(TClassTreeNode *node);
    // The address of a node's class documentation on the server's web server.
    QString DocumentationUrl(TClassTreeNode *node);
    void ShowClassDocumentation(TClassTreeNode *node);
    void ClassTreeChange(TClassTreeNode *node);
    void ClassTreeChanging(TClassTreeNode *node, bool &allowChange);
    void ClassTreeExpanding(TClassTreeNode *node);
    bool ClassTreeKeyDown(QKeyEvent *event);
    void HideInheritedClick();
    void PopupMenu2Popup();
    bool HideHiddenClasses() const { return FCache.HideHiddenClasses; }

    // ---- Opening, saving, copying, deleting ------------------------------------------------------------
    void OpenServerClass(const QString &name, bool withSuperclasses);
    void MarkClassModified(TClassTreeNode *node, bool modified);
    void SaveServerClass(const QString &name);
    bool SaveClassAs(const QString &oldName, const QString &newName, QString &error);
    void DeleteClass(TCacheClass *cls);
    void DeleteClassByName(const QString &name);
    void DeleteTreeNode(TClassTreeNode *node);
    // Whether the server has a compiled class of that name.
    bool ClassExists(const QString &className);
    // Puts a class read from a file into the catalogue and saves it, replacing a cached class of
    // the same name. The new class is stored before the old one leaves: when the save fails or
    // is refused, the old class is back in the catalogue and the explorer as it was and
    // EDravexUserError is raised, so a failing import loses nothing. The class's node is added
    // when the explorer's filters show the class. Answers the class now in the catalogue.
    TCacheClass *PutImportedClass(std::unique_ptr<TCacheClass> incoming);

    // ---- New class and compile options ---------------------------------------------------------------
    void miNewClassClick();
    TClassTreeNode *CreateClass(const QString &name, const QString &super, bool noSort);
    void miCompileOptionsClick();

    // ---- Hierarchy and pickers ------------------------------------------------------------------------
    void BuildHierarchy(QTreeWidget *tree, const QString &className);
    void BuildNodeHierarchy(QTreeWidget *tree, QTreeWidgetItem *node, const QString &name);
    void treeHierarchyDblClick(QTreeWidget *tree);
    // The superclass picker over every class the server lists; the text given when cancelled.
    QString SelectSuperclasses(const QString &text);
    // The two-list pickers: the edit's comma text as the used list, the current class's own
    // methods (properties) not in it as the available one. The result is refused, with a
    // message, while the class is read-only.
    void PickMethods(QLineEdit *edit);
    void PickProperties(QLineEdit *edit);
    // Enables the relationship controls when the type is a known class: exactly when it is
    // persistent. An unknown type leaves them as they are.
    void RelationshipControlsEnabled(const QString &typeName, const QList<QWidget *> &controls);

    // ---- State -------------------------------------------------------------------------------------
    TCacheClass *CurrentClass() const;
    TClassTreeNode *CurrentClassNode() const { return FCurrentClassNode; }
    TClassTreeNode *LastShownNode() const { return FLastShownNode; }
    bool UpdatingPages() const { return FUpdatingPages; }
    void SetUpdatingPages(bool on) { FUpdatingPages = on; }
    // The result text of the last class compile ("0" = success).
    QString CompileResult() const { return FCompileResult; }

    // ---- IClassWorkspace --------------------------------------------------------------------------------
    bool PagesModified() override;
    void ApplyNodePages() override;
    bool AskSaveClasses() override;
    QList<TCacheClass *> CachedClasses() override { return FCache.Classes(); }
    bool SelectClassNode(TCacheClass &cls) override;
    bool SaveServerClass(TCacheClass &cls) override;
    QVariant SelectedNode() override;
    void SelectNode(const QVariant &node) override;
    void ReloadSelectedNode() override;
    QString CurrentClassName() override { return FCurrentClassName; }
    bool IsFormClass(const QString &name) override;
    bool CurrentClassCompiled() override;
    bool CompileCurrentClass() override;
    void ServerChanged() override;
    QStringList CachedClassNames() override { return FCache.ClassNames(); }
    void ApplyClassTreeFilter(const QString &filter, bool active) override;
    void UpdateUndoState() override;
    void SaveClassAs() override;
    void EditorPageChanging() override;
    // The browser tab follows the sheet shown: the designer's sheet shows the Object Inspector,
    // the global, routine and CSP sheets their tabs, the class editor's sheets the Classes tab.
    void EditorPageChanged() override;
    void SaveCurrentClass() override;
    void DeleteSelectedNode() override;
    void RefreshCurrentClass() override;
    void RefreshAllClasses() override;
    int SelectedNodeKind() override;
    void SetClassReadOnly(bool readOnly) override;
    void ReloadClass(const QString &name) override;
    QString ClassTimeChanged(const QString &name) override;
    void SetClassTimeChanged(const QString &name, const QString &horolog) override;
    QStringList DisabledClassCommands() override { return FDisabledCommands; }

    // The commands SetClassCommandsEnabled switches.
    static const QStringList &ClassCommandNames();

private:
    IObjectLifecycle &lifecycle() const { return FWorkbench.ObjectLifecycle(); }
    void prepareClass(TCacheClass &cls);
    // Applies the pending page edits to the selected node when there are any.
    void applyPendingPages();
    void leaveNode(TClassTreeNode *node, bool &allowChange);
    void nodeDeleted(TClassTreeNode *node);
    void buildPopupMenu();
    void classNodeImage(TClassTreeNode *node);
    void removeInheritedNodes(TClassTreeNode *folder);
    void restorePlaceholder(TClassTreeNode *folder);
    void reshowInheritedMember(TClassTreeNode *folder, int memberKind, const QString &memberName);
    // Inherited nodes that show members of the class (or these records) go, their folders show
    // the placeholder again: the records are about to be freed.
    void forgetMembersOf(const TCacheClass &cls);
    void forgetRecords(const QSet<const void *> &records);
    bool ClassDefinitionExists(const QString &className);
    QString classNameFromList(const QString &name);
    void compileClass();

    IWorkbench &FWorkbench;
    TClassCache FCache;
    IClassEditorPages FNoPages;
    IClassEditorPages *FPages = &FNoPages;
    std::unique_ptr<TDesignTextHost> FTextHost;
    IClassDesignHost *FDesigner = nullptr;
    QPointer<TNewClassForm> FNewClassForm;
    QPointer<TRenameClassForm> FRenameClassForm;

    int FApiVersion = 0;
    QString FCurrentClassName;
    TClassTreeNode *FCurrentClassNode = nullptr;
    TClassTreeNode *FLastShownNode = nullptr;
    bool FUpdatingPages = false;
    bool FClassCommandsEnabled = true;
    QStringList FDisabledCommands;
    QString FCompileResult;
};
