#pragma once
// TMEdit: the wrapper of a single-line edit (QLineEdit). The template every simple control wrapper
// follows: a typed reference to its widget, published properties that read and write the widget,
// the "OnChange" forwarder and the edit's methods by name.

#include "runtime/controls/mcontrol.h"

#include <QLineEdit>

class TMEdit : public TMWinControl {
    KORVEL_WRAPPER(TMEdit, TMWinControl)
public:
    explicit TMEdit(QObject *owner);
    // Over an edit the caller has made (a data-aware variant): no parent is set, and the caller
    // keeps the edit.
    TMEdit(QObject *owner, QLineEdit *edit);

    QLineEdit *Edit() const { return Wrapped<QLineEdit>(); }
    QLineEdit &EditRef() const { return WrappedRef<QLineEdit>(); }

    void BindEvents() override;

    // Selects the whole text when the edit takes the focus other than by a click.
    bool AutoSelect = true;
    // Hides the selection while the edit has no focus (it is kept, and shows again with the
    // focus); false shows it all the time.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    bool OEMConvert = false;
    TBorderStyle BorderStyle() const { return EditRef().hasFrame() ? bsSingle : bsNone; }
    void SetBorderStyle(TBorderStyle value) { EditRef().setFrame(value != bsNone); }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    // 0: no limit.
    int MaxLength() const;
    void SetMaxLength(int value);
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar value);
    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);
    QString SelText() const { return EditRef().selectedText(); }
    void SetSelText(const QString &value) { EditRef().insert(value); }

    void DoChange();

protected:
    int DefaultColor() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hook(QLineEdit *edit);
    // The selection's colours: the edit's own, or its text colours while it is to be hidden.
    void showSelection();
    // The edit's own focus handling, then the selection as this edit keeps it.
    void focusIn(QLineEdit &edit, QEvent *event);
    void focusOut(QLineEdit &edit, QEvent *event);

    TEditCharCase FCharCase = ecNormal;
    QChar FPasswordChar = QChar(0);
    bool FCasing = false;
    bool FHideSelection = true;
    bool FInFocusChange = false;
};
