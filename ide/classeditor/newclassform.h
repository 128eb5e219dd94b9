#pragma once
// The "Add New Class" dialog: a name (the first free "NewClass<n>" proposed), one of six class
// types with its description and proposed superclasses, the superclass text, and the form wizard
// for the form type. OK refuses a name the class cache holds and a superclass it does not know,
// and the dialog stays open. The dialog is made once and kept; the class cache is asked through
// the two functions the workspace sets.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TNewClassForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewClassForm(QWidget *parent = nullptr);

    // Whether the class cache holds a class of the name.
    std::function<bool(const QString &name)> FindClass;
    // A class name in the form the server version uses.
    std::function<QString(const QString &name)> ConvertName;
    // Runs the form wizard, which creates a form class itself; true when it ended with OK.
    std::function<bool()> RunWizard;

    // The six class types in their order, their descriptions and the superclass each proposes
    // (before conversion; empty for "DataType" and "Custom").
    static const QStringList &TypeNames();
    static QString TypeDescription(int type);
    static QString ProposedSuperclass(int type);
    enum { ctPersistent, ctEmbeddable, ctRegistered, ctDataType, ctForm, ctCustom };

    // Handlers, as the buttons and the type box call them.
    void FormShow();
    void cmbTypeChange();
    // Raises EDravexUserError (the dialog stays open) for a known name or an unknown superclass;
    // otherwise closes with OK.
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();
    void btnWizardClick();

    QLineEdit *edtName = nullptr;
    QComboBox *cmbType = nullptr;
    QLineEdit *edtSuper = nullptr;
    QGroupBox *gbDescription = nullptr;
    QLabel *DescriptionLabel = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnWizard = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString converted(const QString &name) const { return ConvertName ? ConvertName(name) : name; }
};
