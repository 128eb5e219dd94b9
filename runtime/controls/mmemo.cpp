#include "runtime/controls/mmemo.h"

#include "runtime/controls/subwrappers.h"
#include "runtime/controls/widgetstrings.h"

#include "runtime/objects/classbuilder.h"

#include "platform/vcl/vclcolors.h"

#include "core/cachelist.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

KORVEL_DEFINE_WRAPPER(TMMemo)

void TMMemo::declare(TMClassBuilder<TMMemo> &c)
{
    c.property("Alignment", &TMMemo::Alignment, &TMMemo::SetAlignment)
        // The caret is placed by the user and by the selection properties; writing it changes nothing.
        .property("CaretPos", &TMMemo::CaretPos, [](TMMemo &, const QByteArray &) {})
        .property("Lines", &TMMemo::Lines, [](TMMemo &w, TMStrings *v) { copyStringsFrom(*w.Lines(), v); })
        .property("ScrollBars", &TMMemo::ScrollBars, &TMMemo::SetScrollBars)
        .property("WantReturns", [](TMMemo &w) { return w.WantReturns; }, [](TMMemo &w, bool v) { w.WantReturns = v; })
        .property("WantTabs", [](TMMemo &w) { return !w.Memo().tabChangesFocus(); },
                  [](TMMemo &w, bool v) { w.Memo().setTabChangesFocus(!v); })
        .property("WordWrap", &TMMemo::WordWrap, &TMMemo::SetWordWrap)
        .property("BorderStyle", [](TMMemo &w) { return w.Memo().frameShape() == QFrame::NoFrame ? bsNone : bsSingle; },
                  [](TMMemo &w, TBorderStyle v) {
                      w.Memo().setFrameShape(v == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
                  })
        .property("CanUndo", [](TMMemo &w) { return w.Memo().document()->isUndoAvailable(); },
                  [](TMMemo &, bool) {})
        .property("HideSelection", [](TMMemo &w) { return w.HideSelection; },
                  [](TMMemo &w, bool v) { w.HideSelection = v; })
        .property("MaxLength", &TMMemo::MaxLength, &TMMemo::SetMaxLength)
        .property("Modified", [](TMMemo &w) { return w.Memo().document()->isModified(); },
                  [](TMMemo &w, bool v) { w.Memo().document()->setModified(v); })
        .property("OEMConvert", [](TMMemo &w) { return w.OEMConvert; }, [](TMMemo &w, bool v) { w.OEMConvert = v; })
        .property("ReadOnly", [](TMMemo &w) { return w.Memo().isReadOnly(); },
                  [](TMMemo &w, bool v) { w.Memo().setReadOnly(v); })
        .property("SelLength", &TMMemo::SelLength, &TMMemo::SetSelLength)
        .property("SelStart", &TMMemo::SelStart, &TMMemo::SetSelStart)
        .property("SelText", &TMMemo::SelText, &TMMemo::SetSelText)
        .event("OnChange")
        .method("Clear", [](TMMemo &w) { w.Memo().clear(); })
        .method("ClearSelection", [](TMMemo &w) { w.Memo().textCursor().removeSelectedText(); })
        .method("ClearUndo", [](TMMemo &w) {
            QTextDocument &document = *w.Memo().document();
            const bool modified = document.isModified();
            document.clearUndoRedoStacks();
            document.setModified(modified);
        })
        .method("CopyToClipboard", [](TMMemo &w) { w.Memo().copy(); })
        .method("CutToClipboard", [](TMMemo &w) { w.Memo().cut(); })
        .method("PasteFromClipboard", [](TMMemo &w) { w.Memo().paste(); })
        .method("SelectAll", [](TMMemo &w) { w.Memo().selectAll(); })
        .method("Undo", [](TMMemo &w) { w.Memo().undo(); });
}

TMMemo::TMMemo(QObject *owner) : TMWinControl(owner)
{
    auto *memo = new QPlainTextEdit();
    memo->resize(185, 89);
    SetControl(memo, owner);
    setUp(memo);
}

TMMemo::TMMemo(QObject *owner, QPlainTextEdit *memo) : TMWinControl(owner)
{
    AdoptControl(memo);
    parentToOwner(memo, owner);
    setUp(memo);
}

void TMMemo::setUp(QPlainTextEdit *memo)
{
    SetWordWrap(true);
    SetScrollBars(ssNone);
    FList = new MemoLinesStrings(memo);
    FLines = createWrapper<TMStrings>(this);
    QObject::connect(memo, &QPlainTextEdit::textChanged, this, [this] { DoChange(); });
}

void TMMemo::BindEvents()
{
    if (QPlainTextEdit *memo = Wrapped<QPlainTextEdit>()) {
        setTag(memo, Handle());
        FLines->AttachStrings(FList);
    }
    TMWinControl::BindEvents();
}

int TMMemo::DefaultColor() const
{
    return vcl::clWindow;
}

bool TMMemo::eventFilter(QObject *watched, QEvent *event)
{
    // Without WantReturns, Enter belongs to the form (its default button), not to the memo.
    if (watched == Control() && event->type() == QEvent::KeyPress && !WantReturns) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier)) {
            event->ignore();
            return true;
        }
    }
    return TMWinControl::eventFilter(watched, event);
}

QString TMMemo::Text() const
{
    return Memo().toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void TMMemo::SetText(const QString &value)
{
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo().setPlainText(text);
}

void TMMemo::SetAlignment(TAlignment value)
{
    FAlignment = value;
    QTextOption option = Memo().document()->defaultTextOption();
    option.setAlignment(value == taRightJustify ? Qt::AlignRight : value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    Memo().document()->setDefaultTextOption(option);
}

QByteArray TMMemo::CaretPos() const
{
    const QTextCursor cursor = Memo().textCursor();
    return TCacheList::Build({cursor.positionInBlock(), cursor.blockNumber()});
}

void TMMemo::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    QPlainTextEdit &memo = Memo();
    const bool horizontal = value == ssHorizontal || value == ssBoth;
    const bool vertical = value == ssVertical || value == ssBoth;
    memo.setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo.setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMMemo::WordWrap() const
{
    return Memo().lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TMMemo::SetWordWrap(bool value)
{
    Memo().setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMMemo::SetMaxLength(int value)
{
    FMaxLength = qMax(0, value);
}

int TMMemo::toServerPosition(int position) const
{
    // Each line break before the position counts one more.
    const QTextBlock block = Memo().document()->findBlock(position);
    return position + qMax(0, block.blockNumber());
}

int TMMemo::fromServerPosition(int position) const
{
    const QTextDocument &document = *Memo().document();
    int counted = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1; // without its line break
        if (position <= counted + length || !block.next().isValid())
            return block.position() + qBound(0, position - counted, length);
        counted += length + 2;
    }
    return 0;
}

int TMMemo::SelStart() const
{
    return toServerPosition(Memo().textCursor().selectionStart());
}

void TMMemo::SetSelStart(int value)
{
    QTextCursor cursor = Memo().textCursor();
    cursor.setPosition(fromServerPosition(qMax(0, value)));
    Memo().setTextCursor(cursor);
}

int TMMemo::SelLength() const
{
    const QTextCursor cursor = Memo().textCursor();
    return toServerPosition(cursor.selectionEnd()) - toServerPosition(cursor.selectionStart());
}

void TMMemo::SetSelLength(int value)
{
    QTextCursor cursor = Memo().textCursor();
    const int start = SelStart();
    cursor.setPosition(fromServerPosition(start));
    cursor.setPosition(fromServerPosition(start + qMax(0, value)), QTextCursor::KeepAnchor);
    Memo().setTextCursor(cursor);
}

QString TMMemo::SelText() const
{
    // The document writes its line breaks as paragraph separators.
    QString text = Memo().textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return text;
}

void TMMemo::SetSelText(const QString &value)
{
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Memo().textCursor().insertText(text);
}

void TMMemo::DoChange()
{
    if (FTrimming)
        return;
    QPlainTextEdit &memo = Memo();
    if (FMaxLength > 0 && memo.document()->characterCount() - 1 > FMaxLength) {
        // Typing past MaxLength is taken back at once: the memo never holds more.
        FTrimming = true;
        QTextCursor cursor = memo.textCursor();
        const int keep = cursor.position();
        const int excess = memo.document()->characterCount() - 1 - FMaxLength;
        QTextCursor cut(memo.document());
        cut.setPosition(qMax(0, keep - excess));
        cut.setPosition(keep, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        FTrimming = false;
    }
    FireEvent(QStringLiteral("OnChange"));
}
