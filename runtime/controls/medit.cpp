#include "runtime/controls/medit.h"

#include "runtime/objects/classbuilder.h"

#include "platform/vcl/vclcolors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPalette>

KORVEL_DEFINE_WRAPPER(TMEdit)

void TMEdit::declare(TMClassBuilder<TMEdit> &c)
{
    c.property("AutoSelect", [](TMEdit &w) { return w.AutoSelect; }, [](TMEdit &w, bool v) { w.AutoSelect = v; })
        .property("AutoSize", &TMEdit::AutoSize, &TMEdit::SetAutoSize)
        .property("BorderStyle", &TMEdit::BorderStyle, &TMEdit::SetBorderStyle)
        // Written by the server's generated code too; the edit alone knows whether it can undo.
        .property("CanUndo", [](TMEdit &w) { return w.EditRef().isUndoAvailable(); },
                  [](TMEdit &, bool) {})
        .property("CharCase", &TMEdit::CharCase, &TMEdit::SetCharCase)
        .property("HideSelection", &TMEdit::HideSelection, &TMEdit::SetHideSelection)
        .property("MaxLength", &TMEdit::MaxLength, &TMEdit::SetMaxLength)
        .property("Modified", [](TMEdit &w) { return w.EditRef().isModified(); },
                  [](TMEdit &w, bool v) { w.EditRef().setModified(v); })
        .property("OEMConvert", [](TMEdit &w) { return w.OEMConvert; }, [](TMEdit &w, bool v) { w.OEMConvert = v; })
        .property("PasswordChar", &TMEdit::PasswordChar, &TMEdit::SetPasswordChar)
        .property("ReadOnly", [](TMEdit &w) { return w.EditRef().isReadOnly(); },
                  [](TMEdit &w, bool v) { w.EditRef().setReadOnly(v); })
        .property("SelLength", &TMEdit::SelLength, &TMEdit::SetSelLength)
        .property("SelStart", &TMEdit::SelStart, &TMEdit::SetSelStart)
        .property("SelText", &TMEdit::SelText, &TMEdit::SetSelText)
        .event("OnChange")
        .method("Clear", [](TMEdit &w) { w.EditRef().clear(); })
        .method("ClearSelection", [](TMEdit &w) {
            if (w.EditRef().hasSelectedText())
                w.EditRef().del();
        })
        .method("ClearUndo", [](TMEdit &w) {
            // Setting the text anew is the edit's one way to forget its undo steps; the text and
            // its modified flag stay as they are, and nothing changed, so no change is reported.
            QLineEdit &edit = w.EditRef();
            const bool modified = edit.isModified();
            const QSignalBlocker block(edit);
            edit.setText(edit.text());
            edit.setModified(modified);
        })
        .method("CopyToClipboard", [](TMEdit &w) { w.EditRef().copy(); })
        .method("CutToClipboard", [](TMEdit &w) { w.EditRef().cut(); })
        .method("PasteFromClipboard", [](TMEdit &w) { w.EditRef().paste(); })
        .method("SelectAll", [](TMEdit &w) { w.EditRef().selectAll(); })
        .method("Undo", [](TMEdit &w) { w.EditRef().undo(); });
}

TMEdit::TMEdit(QObject *owner) : TMWinControl(owner)
{
    auto *edit = new QLineEdit(childHostOf(owner)); // on its parent at once, as a button
    SetControl(edit, owner);
    hook(edit);
}

TMEdit::TMEdit(QObject *owner, QLineEdit *edit) : TMWinControl(owner)
{
    AdoptControl(edit);
    hook(edit);
}

void TMEdit::hook(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] { DoChange(); });
}

void TMEdit::BindEvents()
{
    // The tag names this wrapper again: a wrapper adopting an edit takes it over.
    if (QLineEdit *edit = Edit())
        setTag(edit, Handle());
    TMWinControl::BindEvents();
    if (Edit())
        showSelection();
}

void TMEdit::SetHideSelection(bool value)
{
    FHideSelection = value;
    showSelection();
}

void TMEdit::showSelection()
{
    QLineEdit *edit = Edit();
    if (!edit)
        return;
    QPalette palette = edit->palette();
    const QPalette own = QApplication::palette(edit);
    const bool hide = FHideSelection && !edit->hasFocus();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, hide ? palette.color(group, QPalette::Base)
                                                          : own.color(group, QPalette::Highlight));
        palette.setColor(group, QPalette::HighlightedText, hide ? palette.color(group, QPalette::Text)
                                                                : own.color(group, QPalette::HighlightedText));
    }
    edit->setPalette(palette);
}

void TMEdit::focusIn(QLineEdit &edit, QEvent *event)
{
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    const bool hadSelection = edit.hasSelectedText();
    const int cursor = edit.cursorPosition();
    FInFocusChange = true;
    static_cast<QObject &>(edit).event(event);
    FInFocusChange = false;
    if (AutoSelect && reason != Qt::MouseFocusReason) {
        edit.selectAll();
    } else if (!AutoSelect && !hadSelection && edit.hasSelectedText()) {
        // The edit's own habit of selecting everything on a tab is not ours without AutoSelect.
        edit.deselect();
        edit.setCursorPosition(cursor);
    }
    showSelection();
}

void TMEdit::focusOut(QLineEdit &edit, QEvent *event)
{
    // The edit drops its selection with the focus; this one keeps it (shown or hidden).
    const bool hadSelection = edit.hasSelectedText();
    const int start = edit.selectionStart();
    const int length = edit.selectionLength();
    FInFocusChange = true;
    static_cast<QObject &>(edit).event(event);
    FInFocusChange = false;
    if (hadSelection && !edit.hasSelectedText())
        edit.setSelection(start, length);
    showSelection();
}

bool TMEdit::eventFilter(QObject *watched, QEvent *event)
{
    QLineEdit *edit = Edit();
    if (watched != edit || FInFocusChange
        || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut))
        return TMWinControl::eventFilter(watched, event);
    QPointer<TMEdit> self(this);
    if (event->type() == QEvent::FocusIn)
        focusIn(*edit, event);
    else
        focusOut(*edit, event);
    // Then the server hears of it (OnEnter, OnExit), as after the edit's own handling.
    if (self)
        TMWinControl::eventFilter(watched, event);
    return true;
}

int TMEdit::DefaultColor() const
{
    return vcl::clWindow;
}

void TMEdit::DoChange()
{
    if (FCasing)
        return;
    if (FCharCase != ecNormal) {
        QLineEdit &edit = EditRef();
        const QString cased = FCharCase == ecUpperCase ? edit.text().toUpper() : edit.text().toLower();
        if (cased != edit.text()) {
            // One change, reported once, with the text as it will stay.
            FCasing = true;
            const int cursor = edit.cursorPosition();
            edit.setText(cased);
            edit.setCursorPosition(cursor);
            FCasing = false;
        }
    }
    FireEvent(QStringLiteral("OnChange"));
}

void TMEdit::SetCharCase(TEditCharCase value)
{
    FCharCase = value;
    if (value != ecNormal)
        DoChange();
}

int TMEdit::MaxLength() const
{
    const int length = EditRef().maxLength();
    return length >= 32767 ? 0 : length;
}

void TMEdit::SetMaxLength(int value)
{
    EditRef().setMaxLength(value <= 0 ? 32767 : value);
}

void TMEdit::SetPasswordChar(QChar value)
{
    FPasswordChar = value;
    EditRef().setEchoMode(value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

int TMEdit::SelStart() const
{
    const QLineEdit &edit = EditRef();
    return edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
}

void TMEdit::SetSelStart(int value)
{
    EditRef().setCursorPosition(qMax(0, value));
}

int TMEdit::SelLength() const
{
    return EditRef().selectionLength();
}

void TMEdit::SetSelLength(int value)
{
    QLineEdit &edit = EditRef();
    const int start = SelStart();
    if (value <= 0)
        edit.setCursorPosition(start);
    else
        edit.setSelection(start, value);
}
