#pragma once
// TSQLStorageForm: edits one "%CacheSQLStorage" storage definition: its keywords, its SQL binding
// and the SQL maps with their data items, row ids and subscripts (with invalid conditions and
// access variables). All editing happens on a working copy; OK copies it back, Cancel leaves the
// edited definition untouched. The layout follows the server version: the location and Sql
// panels from 4.2 on, the older binding panel below it. It never talks to the server.

#include "core/storagedefs.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The tree's node kinds; each shows the page of its number.
enum TSQLStorageNodeKind {
    sskStorage = 1,
    sskBinding = 2,
    sskMap = 3,
    sskDataFolder = 4,
    sskData = 5,
    sskSubscriptFolder = 6,
    sskSubscript = 7,
    sskRowIdFolder = 8,
    sskRowId = 9,
    sskMapFolder = 10,
};

class TSQLStorageForm : public QDialog {
    Q_OBJECT
public:
    explicit TSQLStorageForm(QWidget *parent = nullptr);
    ~TSQLStorageForm() override;

    // Filled by the caller before LoadStorage: "property=kind" lines (the names are the data
    // items' choices), the storage type names, and the server version (major*10+minor).
    QStringList ClassProperties;
    QStringList StorageTypes;
    void SetServerVersion(int versionNumber);

    void LoadStorage(TStorageDefinition *storage);
    TStorageDefinition *WorkingCopy() const { return FCopy; }

    QTreeWidget *Tree() const { return FTree; }
    QTreeWidgetItem *NodeOf(const void *item, int kind) const;
    void SelectNode(QTreeWidgetItem *node);

    // The grids of the subscript shown.
    void NewCondition();
    void DeleteCondition();
    void NewAccessvar();
    void DeleteAccessvar();

    void OKClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void applyVersion();
    void treeStorageChange(QTreeWidgetItem *current);
    void writeBack(QTreeWidgetItem *node);
    void showNode(QTreeWidgetItem *node);
    void fillGrids(TSQLMapSubscriptDefinition *subscript);
    void gridEdited(QTableWidget *grid, int row, int column);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, int kind, void *item);
    void addMapNode(QTreeWidgetItem *maps, TSQLMapDefinition &map);
    void freeCopy();
    TSQLMapSubscriptDefinition *shownSubscript() const;

    TStorageDefinition *FEdited = nullptr;
    TStorageDefinitions FCopies;
    TStorageDefinition *FCopy = nullptr;
    QTreeWidgetItem *FSelected = nullptr;
    bool FLoading = false;
    bool FFillingGrids = false;
    int FVersion = 50;

    QTreeWidget *FTree = nullptr;
    QStackedWidget *FPages = nullptr;
    QWidget *FLocationsPanel = nullptr;
    QWidget *FSqlPanel = nullptr;
    QWidget *FOldPanel = nullptr;
    QWidget *FNewerSubscriptPanel = nullptr;
    QTableWidget *FConditions = nullptr;
    QTableWidget *FAccessvars = nullptr;
    QPlainTextEdit *FDescription = nullptr;
    QPlainTextEdit *FRetrievalCode = nullptr;
    QPlainTextEdit *FNextCode = nullptr;
    QCheckBox *FUseRetrievalCode = nullptr;
    QCheckBox *FFinal = nullptr;
};
