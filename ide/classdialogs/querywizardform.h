#pragma once
// TQueryWizardForm: the four steps of the new-query wizard. Step 1 names the query and its
// parameters, step 2 picks result columns from the class's properties (following references into
// other classes), step 3 states conditions and step 4 a sort order. The caller runs Prepare and a
// modal show, and on OK composes the query with Answers() (see querycomposition.h).

#include "ide/classdialogs/querycomposition.h"

#include <QDialog>

class IClassLookup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TQueryWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TQueryWizardForm(IClassLookup &lookup, QWidget *parent = nullptr);

    // Fills the property tree for the class and the field choices of steps 3 and 4.
    void Prepare(const QString &className);
    QString ClassName() const { return FClassName; }
    int CurrentStep() const { return FStep; }

    // Step changes as the buttons make them. Next on step 1 refuses a name the class's own
    // queries already use (EDravexUserError); on step 4 it closes with OK.
    void NextBtnClick();
    void BackBtnClick();
    void ChangeStep(int step);
    // Empties the texts and lists and goes to step 1 (every show does this).
    void FormShow();

    // Step 2: the buttons act on the selected tree node or column.
    void AddProperty();
    void RemoveProperty();
    void AddAllProperties();
    void RemoveAllProperties();
    void MoveColumn(int delta);

    // Step 3: the AND (2) and OR (1) buttons by their tag; Delete of the selected row.
    void AddCondition(int tag);
    void DeleteCondition();
    // Step 4.
    void AddOrder();
    void DeleteOrder();

    // The answers, read after OK.
    QString QueryName() const;
    TQueryWizardAnswers Answers() const;
    QList<TQueryColumn> Columns() const;

    // Property nodes: their text, whether they stand for an unexpanded reference.
    QTreeWidget *tree() const { return FTree; }
    // The node of that path of texts below the root ("Company", "->Name"); none when absent.
    QTreeWidgetItem *findNode(const QStringList &path) const;
    // Expands the node as opening it in the tree does.
    void expandNode(QTreeWidgetItem *node);

    // The wizard never follows a reference chain deeper than this in Add All Properties.
    static constexpr int MaxExpansionDepth = 8;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillNode(QTreeWidgetItem *parent, const QString &className, const QString &separator);
    void addPropertyNode(QTreeWidgetItem *parent, const TCacheProperty &property, const QString &text);
    void addPlaceholder(QTreeWidgetItem *node);
    bool hasPlaceholder(const QTreeWidgetItem *node) const;
    bool canExpand(const TCacheProperty *property) const;
    void addColumnsOf(QTreeWidgetItem *node, const QString &prefix);
    void addColumn(const QString &text, const TCacheProperty *property);
    QString prefixOf(QTreeWidgetItem *node) const;
    QTreeWidgetItem *nextExpandable(QTreeWidgetItem *node, QStringList &path) const;
    QString expansionClass(const TCacheProperty *property) const;
    QWidget *buildStep1();
    QWidget *buildStep2();
    QWidget *buildStep3();
    QWidget *buildStep4();

    IClassLookup &FLookup;
    QString FClassName;
    int FStep = 0;

    QStackedWidget *FPages = nullptr;
    QPushButton *FBack = nullptr;
    QPushButton *FNext = nullptr;
    QLineEdit *FName = nullptr;
    QPlainTextEdit *FDescription = nullptr;
    QLineEdit *FParams = nullptr;
    QTreeWidget *FTree = nullptr;
    QListWidget *FColumns = nullptr;
    QComboBox *FFieldName = nullptr;
    QComboBox *FCondition = nullptr;
    QComboBox *FExpression = nullptr;
    QTreeWidget *FConditionList = nullptr;
    QComboBox *FOrderField = nullptr;
    QComboBox *FDirection = nullptr;
    QTreeWidget *FOrderList = nullptr;
};
