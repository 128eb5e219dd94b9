#pragma once
// TLookupOptionsForm: binds one field of the form wizard to a class query. The query class is
// one of the persistent classes, the query one of its queries (own and inherited); the ID field
// and the lookup field are columns of the query's row specification ("Extent": the class's
// EXTENTQUERYSPEC and "ID"). The ID field may stay empty; OK refuses a missing class, query or
// lookup field, and the dialog stays open.

#include "ide/formwizard/wizardhost.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

class TLookupOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TLookupOptionsForm(IFormWizardHost &host, QWidget *parent = nullptr);

    // The choice, handed in before showing and read back after OK.
    QString QueryClass;
    QString QueryName;
    QString IdField;
    QString LookupField;

    void FormShow();
    // OK: raises EDravexUserError to refuse; otherwise stores the choice and closes with OK.
    void Button1Click();
    // Clear: nothing chosen, the dependent lists disabled.
    void Button3Click();
    void cmbQueryClassChange();
    void cmbQueryNameChange();

    QComboBox *cmbQueryClass = nullptr;
    QComboBox *cmbQueryName = nullptr;
    QComboBox *cmbIdField = nullptr;
    QComboBox *cmbLookupField = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel
    QPushButton *Button3 = nullptr; // Clear

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillQueryClasses();
    IFormWizardHost &FHost;
};
