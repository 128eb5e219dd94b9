#include "platform/vcl/richedit.h"

#include "core/errors.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <memory>

namespace vcl {

namespace richedit_p {
namespace {

constexpr int ProtectedProperty = QTextFormat::UserProperty + 1;
constexpr int CharsetProperty = QTextFormat::UserProperty + 2;
// The screen resolution sizes in points are measured against.
constexpr int PixelsPerInch = 96;
// New tab stops come every half inch.
constexpr int TabStep = PixelsPerInch / 2;

unsigned styleOf(const QTextCharFormat &format)
{
    unsigned bits = 0;
    if (format.fontWeight() >= QFont::Bold)
        bits |= rfsBold;
    if (format.fontItalic())
        bits |= rfsItalic;
    if (format.fontUnderline())
        bits |= rfsUnderline;
    if (format.fontStrikeOut())
        bits |= rfsStrikeOut;
    return bits;
}

// Calls f for each block the cursor's selection touches (the cursor's block when none).
void forEachBlock(QTextDocument *document, const QTextCursor &cursor, const std::function<void(QTextBlock)> &f)
{
    QTextBlock block = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (; block.isValid(); block = block.next()) {
        f(block);
        if (block == last)
            break;
    }
}

} // namespace
} // namespace richedit_p

// ---- TextAttributes -----------------------------------------------------------------------------

TextAttributes::TextAttributes(RichEdit *edit, Kind kind) : QObject(edit), FEdit(edit), FKind(kind) {}

QTextCharFormat TextAttributes::current() const
{
    if (!FEdit)
        return QTextCharFormat();
    QTextCharFormat format;
    format.setFont(FEdit->document()->defaultFont());
    format.setForeground(FEdit->palette().color(QPalette::Text));
    if (FKind == Kind::Default) {
        format.merge(FEdit->defaultFormat());
        return format;
    }
    const QTextCursor cursor = FEdit->textCursor();
    if (!cursor.hasSelection()) {
        format.merge(FEdit->currentCharFormat());
        return format;
    }
    // The attributes of the selection's first character.
    QTextCursor first(FEdit->document());
    first.setPosition(cursor.selectionStart() + 1);
    format.merge(first.charFormat());
    return format;
}

void TextAttributes::apply(const QTextCharFormat &format)
{
    if (!FEdit)
        return;
    if (FKind == Kind::Default) {
        QTextCharFormat merged = FEdit->defaultFormat();
        merged.merge(format);
        FEdit->setDefaultFormat(merged);
        return;
    }
    QTextCursor cursor = FEdit->textCursor();
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(format);
        FEdit->setTextCursor(cursor);
    } else {
        FEdit->mergeCurrentCharFormat(format);
    }
}

int TextAttributes::charset() const
{
    const QTextCharFormat format = current();
    return format.hasProperty(richedit_p::CharsetProperty) ? format.intProperty(richedit_p::CharsetProperty) : 1;
}

void TextAttributes::setCharset(int value)
{
    QTextCharFormat format;
    format.setProperty(richedit_p::CharsetProperty, value);
    apply(format);
}

QRgb TextAttributes::color() const
{
    return current().foreground().color().rgb();
}

void TextAttributes::setColor(QRgb value)
{
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(value));
    apply(format);
}

unsigned TextAttributes::consistent() const
{
    const unsigned all = rcaBold | rcaColor | rcaFace | rcaItalic | rcaSize | rcaStrikeOut | rcaUnderline | rcaProtected;
    if (!FEdit || FKind == Kind::Default)
        return all;
    const QTextCursor cursor = FEdit->textCursor();
    if (!cursor.hasSelection())
        return all;
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    unsigned bits = all;
    bool haveFirst = false;
    QTextCharFormat first;
    for (QTextBlock block = FEdit->document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= from || fragment.position() >= to)
                continue;
            const QTextCharFormat f = fragment.charFormat();
            if (!haveFirst) {
                first = f;
                haveFirst = true;
                continue;
            }
            if ((f.fontWeight() >= QFont::Bold) != (first.fontWeight() >= QFont::Bold))
                bits &= ~rcaBold;
            if (f.foreground() != first.foreground())
                bits &= ~rcaColor;
            if (f.fontFamilies() != first.fontFamilies())
                bits &= ~rcaFace;
            if (f.fontItalic() != first.fontItalic())
                bits &= ~rcaItalic;
            if (f.fontPointSize() != first.fontPointSize())
                bits &= ~rcaSize;
            if (f.fontStrikeOut() != first.fontStrikeOut())
                bits &= ~rcaStrikeOut;
            if (f.fontUnderline() != first.fontUnderline())
                bits &= ~rcaUnderline;
            if (f.boolProperty(richedit_p::ProtectedProperty) != first.boolProperty(richedit_p::ProtectedProperty))
                bits &= ~rcaProtected;
        }
    }
    return bits;
}

QString TextAttributes::name() const
{
    const QTextCharFormat format = current();
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? format.font().family() : families.first();
}

void TextAttributes::setName(const QString &value)
{
    QTextCharFormat format;
    format.setFontFamilies({value});
    apply(format);
}

int TextAttributes::size() const
{
    const QTextCharFormat format = current();
    const qreal points = format.fontPointSize() > 0 ? format.fontPointSize() : format.font().pointSizeF();
    return qRound(points);
}

void TextAttributes::setSize(int value)
{
    if (value <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(value);
    apply(format);
}

int TextAttributes::height() const
{
    return qRound(size() * qreal(richedit_p::PixelsPerInch) / 72);
}

void TextAttributes::setHeight(int value)
{
    setSize(qRound(std::abs(value) * 72.0 / richedit_p::PixelsPerInch));
}

RichPitch TextAttributes::pitch() const
{
    return current().fontFixedPitch() ? RichPitch::Fixed : RichPitch::Default;
}

void TextAttributes::setPitch(RichPitch value)
{
    QTextCharFormat format;
    format.setFontFixedPitch(value == RichPitch::Fixed);
    if (value == RichPitch::Fixed)
        format.setFontStyleHint(QFont::Monospace);
    apply(format);
}

bool TextAttributes::isProtected() const
{
    return current().boolProperty(richedit_p::ProtectedProperty);
}

void TextAttributes::setProtected(bool value)
{
    QTextCharFormat format;
    format.setProperty(richedit_p::ProtectedProperty, value);
    apply(format);
}

unsigned TextAttributes::style() const
{
    return richedit_p::styleOf(current());
}

void TextAttributes::setStyle(unsigned value)
{
    QTextCharFormat format;
    format.setFontWeight(value & rfsBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(value & rfsItalic);
    format.setFontUnderline(value & rfsUnderline);
    format.setFontStrikeOut(value & rfsStrikeOut);
    apply(format);
}

// ---- ParaAttributes -----------------------------------------------------------------------------

ParaAttributes::ParaAttributes(RichEdit *edit) : QObject(edit), FEdit(edit) {}

QTextBlockFormat ParaAttributes::block() const
{
    if (!FEdit)
        return QTextBlockFormat();
    const QTextCursor cursor = FEdit->textCursor();
    return FEdit->document()->findBlock(cursor.selectionStart()).blockFormat();
}

void ParaAttributes::apply(const std::function<void(QTextBlockFormat &)> &change)
{
    if (!FEdit)
        return;
    QTextDocument *document = FEdit->document();
    QTextCursor editing(document);
    editing.beginEditBlock();
    richedit_p::forEachBlock(document, FEdit->textCursor(), [&](QTextBlock block) {
        QTextBlockFormat format = block.blockFormat();
        change(format);
        QTextCursor at(block);
        at.setBlockFormat(format);
    });
    editing.endEditBlock();
}

int ParaAttributes::alignment() const
{
    const Qt::Alignment a = block().alignment();
    if (a & Qt::AlignRight)
        return 1;
    if (a & Qt::AlignHCenter)
        return 2;
    return 0;
}

void ParaAttributes::setAlignment(int value)
{
    const Qt::Alignment a = value == 1 ? Qt::AlignRight : value == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    apply([a](QTextBlockFormat &f) { f.setAlignment(a | Qt::AlignAbsolute); });
}

int ParaAttributes::firstIndent() const
{
    return qRound(block().textIndent());
}

void ParaAttributes::setFirstIndent(int value)
{
    apply([value](QTextBlockFormat &f) { f.setTextIndent(value); });
}

int ParaAttributes::leftIndent() const
{
    return qRound(block().leftMargin());
}

void ParaAttributes::setLeftIndent(int value)
{
    apply([value](QTextBlockFormat &f) { f.setLeftMargin(value); });
}

int ParaAttributes::rightIndent() const
{
    return qRound(block().rightMargin());
}

void ParaAttributes::setRightIndent(int value)
{
    apply([value](QTextBlockFormat &f) { f.setRightMargin(value); });
}

RichNumbering ParaAttributes::numbering() const
{
    if (!FEdit)
        return RichNumbering::None;
    const QTextBlock b = FEdit->document()->findBlock(FEdit->textCursor().selectionStart());
    return b.textList() ? RichNumbering::Bullet : RichNumbering::None;
}

void ParaAttributes::setNumbering(RichNumbering value)
{
    if (!FEdit)
        return;
    QTextDocument *document = FEdit->document();
    QTextCursor cursor = FEdit->textCursor();
    if (value == RichNumbering::Bullet) {
        if (numbering() == RichNumbering::Bullet)
            return;
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        cursor.createList(list);
        return;
    }
    richedit_p::forEachBlock(document, cursor, [](QTextBlock block) {
        if (QTextList *list = block.textList()) {
            list->remove(block);
            QTextCursor at(block);
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            at.setBlockFormat(format);
        }
    });
}

int ParaAttributes::tabCount() const
{
    return int(block().tabPositions().size());
}

void ParaAttributes::setTabCount(int value)
{
    value = std::clamp(value, 0, 32);
    apply([value](QTextBlockFormat &f) {
        QList<QTextOption::Tab> tabs = f.tabPositions();
        while (tabs.size() > value)
            tabs.removeLast();
        while (tabs.size() < value) {
            const qreal last = tabs.isEmpty() ? 0 : tabs.last().position;
            tabs.append(QTextOption::Tab(last + richedit_p::TabStep, QTextOption::LeftTab));
        }
        f.setTabPositions(tabs);
    });
}

int ParaAttributes::tab(int index) const
{
    const QList<QTextOption::Tab> tabs = block().tabPositions();
    if (index < 0 || index >= tabs.size())
        throw KorvelError(QStringLiteral("Tab index out of range (%1)").arg(index));
    return qRound(tabs.at(index).position);
}

void ParaAttributes::setTab(int index, int value)
{
    if (index < 0 || index >= tabCount())
        throw KorvelError(QStringLiteral("Tab index out of range (%1)").arg(index));
    apply([index, value](QTextBlockFormat &f) {
        QList<QTextOption::Tab> tabs = f.tabPositions();
        if (index < tabs.size())
            tabs[index].position = value;
        f.setTabPositions(tabs);
    });
}

// ---- RichEdit -----------------------------------------------------------------------------------

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent)
{
    FDefault = new TextAttributes(this, TextAttributes::Kind::Default);
    FSelection = new TextAttributes(this, TextAttributes::Kind::Selection);
    FParagraph = new ParaAttributes(this);
    setTabChangesFocus(true);
    applyScrollBars();
    resize(185, 89);
    QObject::connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                     [this](const QSizeF &size) {
                         if (onResizeRequest)
                             onResizeRequest(QRect(0, 0, qCeil(size.width()), qCeil(size.height())));
                     });
}

RichEdit::~RichEdit()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (!FClipboardData || !clipboard || clipboard->mimeData() != FClipboardData)
        return;
    const int characters = int(FClipboardData->text().size());
    if (onSaveClipboard && !onSaveClipboard(0, characters))
        clipboard->clear();
}

void RichEdit::setDefaultFormat(const QTextCharFormat &format)
{
    FDefaultFormat = format;
    QFont font = document()->defaultFont();
    font = format.font().resolve(font);
    document()->setDefaultFont(font);
    if (document()->isEmpty())
        setCurrentCharFormat(format);
}

int RichEdit::selStart() const
{
    return textCursor().selectionStart();
}

void RichEdit::setSelStart(int value)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(value, 0, document()->characterCount() - 1));
    setTextCursor(cursor);
}

int RichEdit::selLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void RichEdit::setSelLength(int value)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    cursor.setPosition(std::clamp(start + std::max(0, value), 0, document()->characterCount() - 1),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString RichEdit::selText() const
{
    // Paragraph separators read as line breaks.
    return textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void RichEdit::setSelText(const QString &value)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(value);
    setTextCursor(cursor);
}

QPoint RichEdit::caretPos() const
{
    const QTextCursor cursor = textCursor();
    return QPoint(cursor.positionInBlock(), cursor.blockNumber());
}

void RichEdit::clearUndo()
{
    document()->clearUndoRedoStacks();
}

void RichEdit::applyScrollBars()
{
    const Qt::ScrollBarPolicy shown = FHideScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    const bool horizontal = FScrollBars == RichScrollBars::Horizontal || FScrollBars == RichScrollBars::Both;
    const bool vertical = FScrollBars == RichScrollBars::Vertical || FScrollBars == RichScrollBars::Both;
    setHorizontalScrollBarPolicy(horizontal ? shown : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? shown : Qt::ScrollBarAlwaysOff);
}

void RichEdit::setScrollBars(RichScrollBars value)
{
    FScrollBars = value;
    applyScrollBars();
}

void RichEdit::setHideScrollBars(bool value)
{
    FHideScrollBars = value;
    applyScrollBars();
}

void RichEdit::setHideSelection(bool value)
{
    FHideSelection = value;
    applySelectionLook();
}

void RichEdit::applySelectionLook()
{
    QPalette p = palette();
    const QPalette standard = QApplication::palette(this);
    if (FHideSelection && !hasFocus()) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
    } else {
        p.setColor(QPalette::Inactive, QPalette::Highlight, standard.color(QPalette::Inactive, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   standard.color(QPalette::Inactive, QPalette::HighlightedText));
    }
    setPalette(p);
}

void RichEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    applySelectionLook();
}

void RichEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    applySelectionLook();
}

int RichEdit::alignment() const
{
    return FParagraph->alignment();
}

void RichEdit::setAlignment(int value)
{
    // The whole text, and so every paragraph made from it.
    const QTextCursor kept = textCursor();
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    setTextCursor(all);
    FParagraph->setAlignment(value);
    setTextCursor(kept);
}

int RichEdit::findText(const QString &text, int from, int length, bool matchCase, bool wholeWord) const
{
    if (text.isEmpty() || from < 0)
        return -1;
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    const QTextCursor found = document()->find(text, from, flags);
    if (found.isNull())
        return -1;
    const qint64 end = length < 0 ? qint64(INT_MAX) : qint64(from) + length;
    if (found.selectionEnd() > end)
        return -1;
    return found.selectionStart();
}

void RichEdit::render(QPainter &painter, const QRect &page, const std::function<void()> &newPage) const
{
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setPageSize(QSizeF(page.size()));
    const int pages = std::max(1, copy->pageCount());
    for (int n = 0; n < pages; ++n) {
        if (n > 0 && newPage)
            newPage();
        painter.save();
        painter.translate(page.left(), page.top() - n * page.height());
        const QRectF clip(0, n * page.height(), page.width(), page.height());
        painter.setClipRect(clip);
        copy->drawContents(&painter, clip);
        painter.restore();
    }
}

void RichEdit::appendLine(const QString &text)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty())
        cursor.insertBlock(cursor.blockFormat(), FDefaultFormat);
    cursor.insertText(text, FDefaultFormat);
}

void RichEdit::clearAll()
{
    clear();
    setCurrentCharFormat(FDefaultFormat);
}

void RichEdit::rememberClipboard()
{
    if (QClipboard *clipboard = QApplication::clipboard())
        FClipboardData = clipboard->mimeData();
}

void RichEdit::copyToClipboard()
{
    copy();
    rememberClipboard();
}

void RichEdit::cutToClipboard()
{
    const QTextCursor cursor = textCursor();
    if (!allowEdit(cursor.selectionStart(), cursor.selectionEnd()))
        return;
    cut();
    rememberClipboard();
}

bool RichEdit::isProtectedRange(int from, int to) const
{
    auto protectedAt = [this](int position) {
        if (position < 0 || position >= document()->characterCount() - 1)
            return false;
        QTextCursor at(document());
        at.setPosition(position + 1);
        return at.charFormat().boolProperty(richedit_p::ProtectedProperty);
    };
    if (from == to)
        return protectedAt(from - 1) && protectedAt(from);
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= from || fragment.position() >= to)
                continue;
            if (fragment.charFormat().boolProperty(richedit_p::ProtectedProperty))
                return true;
        }
    }
    return false;
}

bool RichEdit::allowEdit(int from, int to)
{
    if (!isProtectedRange(from, to))
        return true;
    return onProtectChange && onProtectChange(from, to);
}

void RichEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (isReturn && !FWantReturns && !(event->modifiers() & Qt::ControlModifier)) {
        // The form's default button takes it.
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        QTextEdit::keyPressEvent(event);
        rememberClipboard();
        return;
    }
    const QString typed = event->text();
    const bool inserts = isReturn || (!typed.isEmpty() && typed.at(0).isPrint()) || (key == Qt::Key_Tab && wantTabs());
    const bool removes = key == Qt::Key_Backspace || key == Qt::Key_Delete || event->matches(QKeySequence::Cut)
                         || event->matches(QKeySequence::Paste);
    if (!isReadOnly() && (inserts || removes)) {
        const QTextCursor cursor = textCursor();
        int from = cursor.selectionStart();
        int to = cursor.selectionEnd();
        if (!cursor.hasSelection()) {
            if (key == Qt::Key_Backspace)
                from = std::max(0, from - 1);
            else if (key == Qt::Key_Delete)
                to = std::min(document()->characterCount() - 1, to + 1);
        }
        if (!allowEdit(from, to)) {
            event->accept();
            return;
        }
        if (inserts && FMaxLength > 0
            && document()->characterCount() - 1 - (to - from) + std::max<qsizetype>(1, typed.size()) > FMaxLength) {
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
    if (event->matches(QKeySequence::Cut))
        rememberClipboard();
}

void RichEdit::insertFromMimeData(const QMimeData *source)
{
    const QTextCursor cursor = textCursor();
    if (!allowEdit(cursor.selectionStart(), cursor.selectionEnd()))
        return;
    if (FMaxLength > 0 && source && source->hasText()) {
        const int room = FMaxLength - (document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart()));
        if (room <= 0)
            return;
        if (source->text().size() > room) {
            QTextCursor c = textCursor();
            c.insertText(source->text().left(room));
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}

} // namespace vcl
