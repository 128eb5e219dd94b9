#pragma once
// TIndexForm: edits one index of the class being edited (name, indexed properties or the extent,
// uniqueness, IDKEY and primary-key flags, the data it carries, type, SQL name, parameters and
// description). OK writes straight into the record it was loaded with.

#include "core/memberrecords.h"

#include <QDialog>

class IClassLookup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class TCacheClass;

class TIndexForm : public QDialog {
    Q_OBJECT
public:
    explicit TIndexForm(IClassLookup &lookup, QWidget *parent = nullptr);

    // The class whose indices, own and inherited, a new name must not repeat.
    void SetClass(TCacheClass *cls) { FClass = cls; }
    void LoadIndex(TCacheIndex *index);

    // OK: refuses a new name another index of the class has ("Index with the same name already
    // exists!", EDravexUserError, nothing written); otherwise writes the record and accepts.
    void Button1Click();

    // The parameters page.
    void NewParameter();
    void EditParameter();
    void DeleteParameter();

    // The first "Parameter%d" (1 to 1000) that no row's name equals, letter case ignored;
    // "DefaultParam" when all are taken.
    static QString NewParameterName(const QStringList &taken);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateEnabled();

    IClassLookup &FLookup;
    TCacheClass *FClass = nullptr;
    TCacheIndex *FIndex = nullptr;

    QTabWidget *FPages = nullptr;
    QLineEdit *FName = nullptr;
    QRadioButton *FAttributeRB = nullptr;
    QRadioButton *FExtentRB = nullptr;
    QLineEdit *FAttributes = nullptr;
    QCheckBox *FUnique = nullptr;
    QCheckBox *FIdKey = nullptr;
    QCheckBox *FPrimaryKey = nullptr;
    QRadioButton *FDataYes = nullptr;
    QRadioButton *FDataNo = nullptr;
    QLineEdit *FData = nullptr;
    QComboBox *FType = nullptr;
    QWidget *FTypeLabel = nullptr;
    QLineEdit *FSqlName = nullptr;
    QWidget *FSqlNameLabel = nullptr;
    QTreeWidget *FParams = nullptr;
    QPlainTextEdit *FDescription = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
};
