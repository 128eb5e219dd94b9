#pragma once
// The class editor's pages: the sheets on the right of the main window that edit what the class
// explorer has selected - the class (Basic, SQL, Storage and the index, foreign key, trigger and
// projection lists), one property, method, parameter or query, or a member folder shown as a
// list - and the apply cycle that fills them from a node and writes them back into the class
// model. An edit of an inherited member becomes an override: the class gets its own copy of the
// member and the superclass's record is never written.
//
// Every text control remembers what it showed after a fill; a field whose control still shows
// that text is left as it was, so applying unchanged pages changes nothing in the class (a type
// shown in its full spelling, a keyword the server version does not show, a combo value that is
// none of the combo's items all survive).
//
// The pages reach the model and the explorer through the class workspace and the main window
// through IWorkbench; their dialogs are the class dialogs (ide/classdialogs). The member
// clipboard (copy, cut and paste of members as CDL text) goes through IMemberClipboard so that
// tests can put a clipboard of their own in.

#include "ide/classdialogs/classlookup.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/editorpages.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDualListDialog;

// The MIME type members travel under beside plain text.
QString MemberClipboardFormat(); // "KorvelDeveloperClipboardFormat"

// Where copied members go and come from; the default is the desktop's clipboard.
class IMemberClipboard {
public:
    virtual ~IMemberClipboard() = default;
    // Replaces the clipboard's content; false when it could not be written.
    virtual bool SetData(QMimeData *data) = 0;
    // The clipboard's content; none when empty.
    virtual const QMimeData *Data() = 0;
};

// The class-name rule: the part after the last '.' is not empty, shorter than 128 characters,
// starts with a letter or '%' and continues with letters and digits.
bool IsValidClassName(const QString &name);
// The first "<format with %d>" of 1 to 1000 that taken does not hold; empty when all are.
QString FirstFreeName(const QString &format, const std::function<bool(const QString &)> &taken);

class TClassEditorPages : public QObject, public IClassEditorPages, public IClassLookup {
    Q_OBJECT
public:
    explicit TClassEditorPages(TClassWorkspace &workspace, QObject *parent = nullptr);
    ~TClassEditorPages() override;

    // Builds the sheets' contents, puts them into the main window's sheets, connects the class
    // commands the pages own and registers with the workspace.
    void Install();
    void SetClipboard(IMemberClipboard *clipboard);

    // ---- IClassEditorPages -----------------------------------------------------------------
    bool PagesModified() const override { return FPagesModified; }
    void SetPagesModified(bool modified) override { FPagesModified = modified; }
    void ShowNodeInPages(TClassTreeNode *node) override;
    void ApplyNodePages(TClassTreeNode *node) override;
    void FillKeywordLists() override;
    void SetReadOnly(bool readOnly) override;
    void RefillFolderList(TClassTreeNode *folder) override;

    // ---- IClassLookup (the dialogs' view of the class cache) ---------------------------------
    TCacheClass *FindClass(const QString &className) override;
    QList<TCacheProperty *> ListClassProperties(const QString &className, bool includeOwn) override;
    QList<TCacheQuery *> ListClassQueries(const QString &className, bool includeOwn) override;
    QList<TCacheParameter *> ListClassParameters(const QString &className, bool includeOwn) override;
    QList<TCacheIndex *> ListClassIndices(const QString &className, bool includeOwn) override;
    QList<TForeignKey *> ListClassForeignKeys(const QString &className, bool includeOwn) override;
    QStringList ClassNames() override;
    int ServerVersionNumber() override;

    // Every editing control's change handler: the pages now hold edits.
    void ValueChanged();

    // ---- Members --------------------------------------------------------------------------------
    // Adds a member of the kind (2 to 5) to the class with the name, or the first free default
    // name when empty, records the "added" undo entry and puts its node under the folder.
    // A name the class already has (own or inherited) raises the kind's message.
    TClassTreeNode *AddMember(int kind, TCacheClass *cls, const QString &name, bool noSort);
    TClassTreeNode *AddProperty(TCacheClass *cls, const QString &name = {}, bool noSort = false)
    {
        return AddMember(2, cls, name, noSort);
    }
    TClassTreeNode *AddMethod(TCacheClass *cls, const QString &name = {}, bool noSort = false)
    {
        return AddMember(3, cls, name, noSort);
    }
    TClassTreeNode *AddParameter(TCacheClass *cls, const QString &name = {}, bool noSort = false)
    {
        return AddMember(4, cls, name, noSort);
    }
    TClassTreeNode *AddQuery(TCacheClass *cls, const QString &name = {}, bool noSort = false)
    {
        return AddMember(5, cls, name, noSort);
    }
    // The Class menu's New Property ... New Query.
    void NewMemberCommand(int kind);
    // The default name a new member of the kind gets in the class.
    QString DefaultMemberName(int kind, TCacheClass &cls);

    // The folder lists: New (with in-place rename), Delete (asks first), in-place rename.
    void ListNew(QTreeWidget *view);
    void ListDelete(QTreeWidget *view);
    void ListRenamed(QTreeWidget *view, QTreeWidgetItem *row, const QString &text);
    void ListDoubleClicked(QTreeWidget *view);

    // ---- Class lists ---------------------------------------------------------------------------------
    void NewIndex();
    void EditIndex();
    void DeleteIndex();
    void NewForeignKey();
    void EditForeignKey();
    void DeleteForeignKey();
    void NewTrigger();
    void EditTrigger();
    void DeleteTrigger();
    void MoveTrigger(int delta);
    void NewProjection();
    void EditProjection();
    void DeleteProjection();
    // The Class menu's New Index ... New Projection: select the class node and its sheet first.
    void ClassMenuNew(const QString &sheet, bool classesTab, void (TClassEditorPages::*run)());
    // Undoes the newest deletion of an index, foreign key, trigger or projection of the class.
    bool UndoListDeletion(TCacheClass &cls);

    // ---- Storage page --------------------------------------------------------------------------------
    void NewStorage();
    void DeleteStorage();
    void EditStorage();
    // A grid cell was edited: column 0 the name, 1 the type.
    void StorageCellEdited(int row, int column, const QString &text);
    // The type choices of the grid's second column for the class type shown.
    QStringList StorageTypeChoices();

    // ---- Pickers and dialogs of the pages ------------------------------------------------------
    void PickCompileAfter();
    void PickImport();
    void EditPropertyParameter();
    void EditPropertyUDLTexts();
    void QueryWizard();
    // The value kind the override dialog edits a type parameter with.
    int ParameterValueKind(const TCacheParameter &parameter);

    // ---- Clipboard and undo ----------------------------------------------------------------------
    void CopyMember(TClassTreeNode *node);
    void CutMember(TClassTreeNode *node);
    bool ClipboardHasMembers();
    void PasteMembers(TClassTreeNode *node);
    void ClipboardCommand(int action);
    // Edit > Undo on the class pages.
    void Undo();

    // Hands every dialog the pages open to the caller just before it is shown (tests script them).
    std::function<void(QDialog *)> OnDialog;
    // Runs a dialog modally (through OnDialog when set); true for OK.
    bool RunDialog(QDialog &dialog);
    // The two-list picker of the class workspace, run through RunDialog.
    bool RunDualList(TDualListDialog &dialog);

    // ---- Controls (named as the main window names them) -----------------------------------------
    // Class: Basic sheet
    QLineEdit *CNameEdit = nullptr, *SuperEdit = nullptr, *CodeIncEdit = nullptr, *GenIncEdit = nullptr,
              *CompileAfterEdit = nullptr, *edImport = nullptr, *edTimeCreated = nullptr, *edTimeChanged = nullptr;
    QPlainTextEdit *CDescriptionMemo = nullptr;
    QListWidget *ClassChecks = nullptr;
    QComboBox *cbClassLanguage = nullptr, *cbClassSoapBodyUse = nullptr, *cbClassSoapBindingStyle = nullptr;
    QTreeWidget *treeHierarchy = nullptr;
    QWidget *Panel26 = nullptr;
    // Class: SQL sheet
    QLineEdit *edtTableName = nullptr, *edtTableOwner = nullptr, *edtRecordName = nullptr,
              *edtClassSQLRoutinePrefix = nullptr;
    QCheckBox *cbInternalID = nullptr, *cbAllowDDL = nullptr;
    QComboBox *cbClientDataType = nullptr, *cbClassODBCType = nullptr;
    QWidget *edtClassViewQuery = nullptr;
    QWidget *Panel15 = nullptr;
    QTreeWidget *listTriggers = nullptr;
    // Class: Storage sheet
    QComboBox *rgClassType = nullptr;
    QComboBox *cmbStorage = nullptr;
    QTableWidget *grdStorages = nullptr;
    // Class: Index, Foreign Keys, Projections sheets
    QTreeWidget *IndicesList = nullptr, *ForeignKeysList = nullptr, *lvProjections = nullptr;
    // Property
    QLineEdit *PNameEdit = nullptr, *InitValueEdit = nullptr, *edPropUDLTexts = nullptr,
              *edPropSequenceNumber = nullptr, *edtSQLFieldName = nullptr, *edtColumnNumber = nullptr,
              *edtSQLListDelimiter = nullptr, *edtSQLComputeOnChange = nullptr, *edtPropClientName = nullptr;
    QComboBox *TypeCB = nullptr, *CollectionCB = nullptr, *cmbCardinality = nullptr, *cmbInverse = nullptr,
              *cbSQLListType = nullptr, *cbSQLCollation = nullptr;
    QListWidget *ChracteristicsLB = nullptr;
    QCheckBox *cbRelationship = nullptr, *cbSQLComputed = nullptr;
    QTreeWidget *ParamsView = nullptr;
    QPlainTextEdit *DescriptionMemo = nullptr;
    QWidget *memoCFCode = nullptr;
    QWidget *Panel25 = nullptr, *Panel19 = nullptr, *RelationshipGroup = nullptr;
    // Method
    QLineEdit *MNameEdit = nullptr, *ParamsEdit = nullptr, *edtSQLName = nullptr, *edtGenerateAfter = nullptr,
              *edtPlaceAfter = nullptr, *edClientName = nullptr, *edPublicList = nullptr, *edSequenceNumber = nullptr;
    QComboBox *ReturnTypeCB = nullptr, *CodeModeCB = nullptr, *cbMethodLang = nullptr, *edSoapBindingStyle = nullptr,
              *edSoapBodyUse = nullptr;
    QListWidget *ChecksLB = nullptr;
    QPlainTextEdit *MDescriptionMemo = nullptr;
    QWidget *CodeEditor = nullptr;
    QLabel *lblPrototype = nullptr;
    QWidget *Panel11 = nullptr, *pnlLanguagePlace = nullptr;
    // Parameter
    QLineEdit *ParamNameEdit = nullptr, *ValueEdit = nullptr, *edtParamConstraint = nullptr,
              *edParamSequenceNumber = nullptr;
    QCheckBox *FinalCB = nullptr;
    QPlainTextEdit *ParamDMemo = nullptr;
    QComboBox *cbParamFlags = nullptr, *cbParamType = nullptr;
    QWidget *Panel32 = nullptr, *Panel20 = nullptr;
    // Query
    QLineEdit *QNameEdit = nullptr, *QParamsEdit = nullptr, *IDColumnEdit = nullptr, *RowSpecEdit = nullptr,
              *SQLViewEdit = nullptr, *edtQuerySQLName = nullptr;
    QComboBox *QueryTypeCB = nullptr;
    QPlainTextEdit *QDescription = nullptr;
    QCheckBox *SQLViewCB = nullptr, *SQLStoredProcCB = nullptr;
    QGroupBox *ProjectionGroup = nullptr;
    QWidget *QueryEditor = nullptr;
    // Folder lists (their tag: the member kind)
    QTreeWidget *PropsView = nullptr, *MethodsView = nullptr, *ParamView = nullptr, *QueryView = nullptr;

    // The standard property parameters listed after the type class's own.
    static const QList<TCacheParameter> &StandardPropertyParameters();

    IWorkbench &Workbench() const { return FWorkspace.Workbench(); }
    TClassWorkspace &Workspace() const { return FWorkspace; }

private:
    friend class TPageTexts;
    // Building
    QWidget *buildClassBasic();
    QWidget *buildClassSQL();
    QWidget *buildStorage();
    QWidget *buildIndexSheet();
    QWidget *buildForeignKeySheet();
    QWidget *buildProjectionSheet();
    QWidget *buildPropertyBasic();
    QWidget *buildPropertySQL();
    QWidget *buildMethodBasic();
    QWidget *buildMethodCode();
    QWidget *buildParameter();
    QWidget *buildQueryBasic();
    QWidget *buildQueryText();
    QWidget *buildFolderList(QTreeWidget *&view, const char *name, int kind);
    QWidget *newCodeEditor(const char *name, const QString &language);
    void watch(QWidget *control);
    QToolButton *button(QWidget *parent, const char *name, const QString &caption, void (TClassEditorPages::*run)());

    // Fill and write-back of each page
    void loadClassPage(TClassTreeNode *node);
    void saveClassPage(TClassTreeNode *node);
    void loadPropertyPage(TClassNodeData &data);
    void savePropertyPage(TCacheClass &cls, TCacheProperty &property);
    void fillPropertyParameters(TCacheProperty &property);
    void loadMethodPage(TClassNodeData &data);
    void saveMethodPage(TCacheClass &cls, TCacheMethod &method);
    void showMethodPrototype(const TCacheMethod &method);
    void loadParameterPage(TClassNodeData &data);
    void saveParameterPage(TCacheClass &cls, TCacheParameter &parameter);
    void loadQueryPage(TClassNodeData &data);
    void saveQueryPage(TCacheClass &cls, TCacheQuery &query);
    void showFolderList(TClassTreeNode *folder);
    void loadStoragePage(TCacheClass &cls);
    void fillIndices(TCacheClass &cls);
    void fillForeignKeys(TCacheClass &cls);
    void fillTriggers(TCacheClass &cls);
    void fillProjections(TCacheClass &cls);
    void fillTypeList(QComboBox *combo);
    // The two-list picker over the edit's comma text; the choice goes into the edit.
    void pickList(QLineEdit *edit, const QString &title, const QStringList &available, const QStringList &chosen);
    // Renames a member in place as its page does: undo entries, the designer told for a form.
    template <typename T>
    void renameMember(TCacheClass &cls, T &member, const QString &name, bool tellDesigner);

    // What the text controls showed after the last fill: a field is written only when its
    // control shows something else now.
    void remember(QWidget *control);
    bool changed(QWidget *control) const;
    QString shown(QWidget *control) const;
    void setText(QWidget *control, const QString &text);
    QString textOf(QWidget *control) const;
    void setCheck(QListWidget *list, const QString &item, bool on);
    bool check(QListWidget *list, const QString &item, bool fallback) const;
    bool hasItem(QListWidget *list, const QString &item) const;
    bool checkChanged(QListWidget *list, const QString &item) const;

    // The class and node the pages are about
    TCacheClass *currentClass() const { return FWorkspace.CurrentClass(); }
    TClassTreeNode *currentClassNode() const { return FWorkspace.CurrentClassNode(); }
    bool readOnlyNow();
    void classModified();
    int apiVersion() { return FWorkspace.ServerApiVersion(); }
    int serverVersion() { return FWorkspace.ServerVersion(); }
    QTreeWidget *viewOfKind(int kind) const;
    QString typeForNewMember(int kind);
    // A member with a default name; a property typed %String, a query %SQLQuery.
    TClassTreeNode *newTypedMember(int kind, TCacheClass *cls);
    QLineEdit *newEdit(const char *name);
    void addListRow(QTreeWidget *view, TClassTreeNode *node);
    QString summaryOf(const TClassTreeNode *node) const;
    QString memberCDL(TClassTreeNode *node);
    // Records the undo entries of a member write: "changed" before it, or for a new name a
    // deletion of the old member now and (recordRenameAdded) the addition of the new one after.
    template <typename T>
    void recordChange(TCacheClass &cls, const T &member, const QString &newName);
    template <typename T>
    void recordRenameAdded(TCacheClass &cls, const T &member, const QString &oldName);

    // A deleted index, foreign key, trigger or projection, kept for Undo.
    struct TListDeletion {
        TCacheClass *Class = nullptr;
        int Position = 0;
        int UndoCount = 0; // the class's undo entries when the deletion happened
        std::variant<TCacheIndex, TForeignKey, TCacheTrigger, TCacheProjection> Record;
    };

    TClassWorkspace &FWorkspace;
    bool FPagesModified = false;
    bool FFilling = false;
    bool FReadOnly = false;
    bool FRecordUndo = true;
    bool FParamsEdited = false;
    bool FTriggersMoved = false;
    // Undo counts right after a rename was recorded as a deletion and an addition, per class:
    // Undo takes back both entries at once.
    QHash<TCacheClass *, QList<int>> FRenamePairs;
    TClassTreeNode *FShownNode = nullptr;
    QHash<QWidget *, QString> FShown;
    QHash<QListWidget *, QHash<QString, bool>> FShownChecks;
    QString FShownClassType;
    QList<QWidget *> FEditors;
    IMemberClipboard *FClipboard = nullptr;
    std::unique_ptr<IMemberClipboard> FSystemClipboard;
    std::vector<std::unique_ptr<TListDeletion>> FListDeletions;
};

template <typename T>
void TClassEditorPages::renameMember(TCacheClass &cls, T &member, const QString &name, bool tellDesigner)
{
    const QString oldName = member.Name;
    if (tellDesigner && cls.IsFormClass()) {
        Workbench().Design().RenameControl(oldName, name);
        FWorkspace.DesignerHost().SaveDesignerIntoClass(cls);
    }
    recordChange(cls, member, name);
    member.Name = name;
    recordRenameAdded(cls, member, oldName);
}

template <typename T>
void TClassEditorPages::recordChange(TCacheClass &cls, const T &member, const QString &newName)
{
    if (!FRecordUndo)
        return;
    // A rename is recorded as the old member's deletion and the new one's addition: undoing
    // both brings the old member back under its old name.
    cls.Undo().Push(member.Name.isEmpty() || member.Name == newName ? uaChanged : uaDeleted, member);
}

template <typename T>
void TClassEditorPages::recordRenameAdded(TCacheClass &cls, const T &member, const QString &oldName)
{
    if (!FRecordUndo || oldName.isEmpty() || oldName == member.Name)
        return;
    cls.Undo().Push(uaAdded, member);
    FRenamePairs[&cls].append(cls.Undo().Count());
}
