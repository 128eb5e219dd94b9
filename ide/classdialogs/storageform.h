#pragma once
// TStorageForm: edits one default storage definition ("%CacheStorage", "%CacheSerialState"): its
// global references, its data nodes (which properties go into which node, and how) and its index
// nodes. All editing happens on a working copy; OK copies it back into the edited definition,
// Cancel leaves that untouched. The dialog never talks to the server.

#include "core/storagedefs.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The tree's node kinds; each shows the page of its number.
enum TStorageNodeKind {
    snkStorage = 1,
    snkDataFolder = 2,
    snkDataNode = 3,
    snkIndexNode = 4,
    snkIndexFolder = 5,
};

// The global reference a data node is stored at, with what is stored there: "^P(ID,x)=Name",
// "^P(1,ID)=$lb(A,B)"; empty when the storage has no data location.
QString StorageGlobalReference(const QString &dataLocation, const TStorageDataDefinition &node);
// The text of a data node's value in the data-node list: the property, or "$LB(A,B)".
QString StorageNodeValueText(const TStorageDataDefinition &node);

class TStorageForm : public QDialog {
    Q_OBJECT
public:
    explicit TStorageForm(QWidget *parent = nullptr);
    ~TStorageForm() override;

    // "property=kind" per property of the class and its superclasses, the kind "array",
    // "binarystream", "characterstream", "list" or empty. Filled before LoadStorage.
    QStringList ClassProperties;
    // Whether "One Property:" and "Array Property:" may be chosen (a serial state stores no
    // single properties); before LoadStorage.
    void EnableSingleProperties(bool enabled);

    void LoadStorage(TStorageDefinition *storage);
    TStorageDefinition *WorkingCopy() const { return FCopy; }

    // The tree, its nodes by kind and the commands on them.
    QTreeWidget *Tree() const { return FTree; }
    QTreeWidgetItem *NodeOf(const void *item) const;
    void SelectNode(QTreeWidgetItem *node);
    void NewDataNode();
    void NewIndexNode();
    void DeleteNode(QTreeWidgetItem *node);
    // Moves the selected entry of "Several Properties:" one place, with its check mark.
    void MoveSeveral(int delta);
    // Recomputes the global reference at once (the edits do it 100 ms after the last change).
    void RefreshGlobalReference();
    QString GlobalReferenceText() const;

    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void treeStorageChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void writeBack(QTreeWidgetItem *node);
    void showNode(QTreeWidgetItem *node);
    void fillDataList();
    void fillIndexList();
    void changed();
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, int kind, void *item);
    QTreeWidgetItem *folder(int kind) const;
    QString uniqueItemName(const QStringList &taken) const;
    void freeCopy();
    QWidget *buildStoragePage();
    QWidget *buildNodeListPage(int kind, QTreeWidget *&list, const char *listName, const QString &second,
                               const char *newName, const char *deleteName, void (TStorageForm::*add)());
    QWidget *buildDataNodePage();
    QWidget *buildIndexNodePage();

    TStorageDefinition *FEdited = nullptr;
    TStorageDefinitions FCopies; // holds the working copy
    TStorageDefinition *FCopy = nullptr;
    QTreeWidgetItem *FSelected = nullptr;
    bool FLoading = false;

    QTreeWidget *FTree = nullptr;
    QStackedWidget *FPages = nullptr;
    QTimer *FTimer = nullptr;
    // page 1
    QLineEdit *FName = nullptr;
    QComboBox *FType = nullptr;
    QPlainTextEdit *FDescription = nullptr;
    QLineEdit *FData = nullptr;
    QLineEdit *FIndex = nullptr;
    QLineEdit *FCounter = nullptr;
    // pages 2 and 5
    QTreeWidget *FDataList = nullptr;
    QTreeWidget *FIndexList = nullptr;
    // page 3
    QLineEdit *FNodeName = nullptr;
    QLineEdit *FSubscript = nullptr;
    QRadioButton *FOneRB = nullptr;
    QRadioButton *FArrayRB = nullptr;
    QRadioButton *FSeveralRB = nullptr;
    QComboBox *FOne = nullptr;
    QComboBox *FArray = nullptr;
    QListWidget *FSeveral = nullptr;
    QLabel *FReference = nullptr;
    // page 4
    QLineEdit *FIndexName = nullptr;
    QLineEdit *FLocation = nullptr;
};
