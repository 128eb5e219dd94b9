#pragma once
// TFormWizardForm (the form wizard dialog): the form wizard's six pages. Page1 picks the data class and names the new form
// class; Page3 ticks properties in a tree (objects expand on demand); Page4 orders the fields
// (and a group's sub-fields); Page5 sets each field's caption, width, reference and lookup;
// Page6 holds the layout options; Page7 finishes. Finish builds the form and leaves its design
// text in Design and the two methods' lines in LoadCode and SaveCode.
//
// The dialog is made once and reused: every showing reloads the class lists and the options
// and starts on Page1.

#include "ide/formwizard/wizardhost.h"
#include "ide/formwizard/wizardlayout.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TFormWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TFormWizardForm(IFormWizardHost &host, QWidget *parent = nullptr);
    ~TFormWizardForm() override;

    // Results, read after the dialog closed with OK.
    QByteArray Design;
    QString DataClassName;
    QString FormClassName;
    QStringList LoadCode;
    QStringList SaveCode;
    // The fields in form order (key = path).
    const TPropDataList &Fields() const { return FFields; }

    // How Finish measures captions; the dialog's font unless a test sets metrics of its own.
    const IWizardMetrics *Metrics = nullptr;
    // Runs the lookup options dialog on the query; true on OK. Tests put their answer here.
    std::function<bool(TWizardQuery &query)> RunLookupOptions;

    // Tree states of the check images.
    enum { NodeUnchecked = 1, NodeChecked = 2, NodePartly = 3 };

    // ---- Handlers, as the controls call them ---------------------------------------------------
    void FormShow();
    void btnNextClick();
    void btnBackClick();
    void btnCancelClick();
    void btnHelpClick();
    void treePropsExpanding(QTreeWidgetItem *node);
    // A click on a node's check image.
    void ToggleNode(QTreeWidgetItem *node);
    void lbFieldsClick();
    void sbFieldUpClick();
    void sbFieldDownClick();
    void sbArrayFieldUpClick();
    void sbArrayFieldDownClick();
    void lbDFieldsClick();
    void lbDArrayFieldsClick();
    void cbIsReferenceClick();
    void cmbDRClassnameChange(bool byUser);
    void cmbDRFieldnameChange();
    void edtDFieldnameChange();
    void edtDFieldWidthChange();
    void cbIsLookupClick();
    void btnLookupOptionsClick();
    void Finish();

    // The name of the page shown ("Page1" ...).
    QString CurrentPageName() const;
    void ShowPage(const QString &name);
    static int NodeState(const QTreeWidgetItem *node);
    QTreeWidgetItem *RootNode() const { return FRoot; }
    // The entry Page5 edits.
    TPropData *EditedEntry() const { return FEdited; }
    // The options as Page6 shows them.
    TWizardOptions PageOptions() const;

    // ---- Controls, by the names the dialog gives them ------------------------------------------
    QStackedWidget *NB = nullptr;
    QComboBox *cmbClassname = nullptr;
    QLineEdit *edtFormClassName = nullptr;
    QTreeWidget *treeProps = nullptr;
    QListWidget *lbFields = nullptr;
    QToolButton *sbFieldUp = nullptr;
    QToolButton *sbFieldDown = nullptr;
    QWidget *pnlArray = nullptr;
    QListWidget *lbArrayFields = nullptr;
    QToolButton *sbArrayFieldUp = nullptr;
    QToolButton *sbArrayFieldDown = nullptr;
    QListWidget *lbDFields = nullptr;
    QListWidget *lbDArrayFields = nullptr;
    QLineEdit *edtDFieldname = nullptr;
    QLineEdit *edtDFieldWidth = nullptr;
    QCheckBox *cbIsReference = nullptr;
    QLabel *lblDRClassname = nullptr;
    QLabel *lblDRFieldname = nullptr;
    QComboBox *cmbDRClassname = nullptr;
    QComboBox *cmbDRFieldname = nullptr;
    QCheckBox *cbIsLookup = nullptr;
    QPushButton *btnLookupOptions = nullptr;
    QRadioButton *rbLabelLeft = nullptr;
    QRadioButton *rbLabelTop = nullptr;
    QRadioButton *rbFieldsHorizontal = nullptr;
    QRadioButton *rbFieldsVertical = nullptr;
    QComboBox *cmbLabelColor = nullptr;
    QComboBox *cmbListControl = nullptr;
    QLineEdit *edtListButtonCaption = nullptr;
    QComboBox *cmbLBVPos = nullptr;
    QComboBox *cmbLBHPos = nullptr;
    QLineEdit *edtFormButtons = nullptr;
    QComboBox *cmbFBPos = nullptr;
    QCheckBox *cbBooleanFields = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    void pageChanged();
    void chooseClasses();
    void collectFields();
    void takeOrder();
    void loadOptions();
    void addPropertyNodes(QTreeWidgetItem *parent, const QString &className, bool embedded);
    void setSubtreeState(QTreeWidgetItem *node, int state);
    void recompute(QTreeWidgetItem *node);
    void editEntry(TPropData *entry);
    bool isDataTypeClass(const QString &name) const;
    TPropData *entryOf(const QListWidget *list, int row) const;
    void swapRows(QListWidget *list, int row, int other);

    IFormWizardHost &FHost;
    QTreeWidgetItem *FRoot = nullptr;
    QStringList FVisibleClasses;
    QStringList FDataTypeClasses;
    TPropDataList FFields;
    TPropData *FEdited = nullptr;
    bool FLoadingEntry = false;
};
