#pragma once
// TOverrideForm: the value of one parameter of the property page, and whether it is overridden
// here, in an editor that suits the parameter's type. The caller builds the editor for the
// value kind, puts the value in, shows the dialog and on OK reads the value back.

#include <QDialog>

class QCheckBox;

// The value kinds the caller derives from a parameter's type.
enum TParameterValueKind {
    pvkString = 0,
    pvkText = 1,
    pvkBoolean = 2,
    pvkInteger = 3,
    pvkNumber = 4,
    pvkCode = 5,
    pvkSQL = 6,
};

class TOverrideForm : public QDialog {
    Q_OBJECT
public:
    explicit TOverrideForm(QWidget *parent = nullptr);

    // Creates the one editor: a drop-down list of the constraint's values for flags exactly
    // "ENUM", else the editor of the kind; and sets the dialog's size limits.
    void BuildOverrideEditor(int kind, const QString &flags, const QString &constraint);
    void SetValue(const QString &value);
    QString GetValue() const;

    // "Override value with:"; the editor is enabled only while it is checked.
    QCheckBox *OverrideCB() const { return FOverride; }
    void SetOverridden(bool overridden);
    QWidget *Editor() const { return FEditor; }

private:
    void applyCheck();

    QCheckBox *FOverride = nullptr;
    QWidget *FEditor = nullptr;
    int FKind = pvkString;
    bool FEnum = false;
};

// Whether a text is a number as the server writes one: an optional sign, digits with at most one
// decimal point, an optional exponent.
bool IsServerNumber(const QString &text);
