/*
 * Implements a Scintilla-based code editor and the pop-up list it uses for completion and
 * templates. A key press is offered in turn to the open list, the incremental search and the
 * shortcuts, and reaches the Scintilla base class only when none of them consumes it. Completion,
 * parameter hints, templates, bookmarks and status text all go through one shared services object,
 * which may be null, so code that uses it tests for that first. Three single-shot timers delay
 * completion and hints until after the key that caused them. Bookmarks exist twice, as a marker
 * handle in the editor and as a record in the services, and the two are kept in step when lines
 * move or another editor takes a number.
 */
#include "ide/codeeditor/codeeditor.h"

#include "ide/codeeditor/classinsight.h"
#include "ide/codeeditor/expressionscanner.h"
#include "ide/codeeditor/insightservices.h"
#include "ide/codeeditor/paramhint.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace codeeditor_p {
namespace {

// Display texts are "name=kind rest"; templates "name=description".
struct TItemParts {
    QString Name;
    QString Kind;
    QString Tail;
};

// Cuts at the first '=' and then at the first blank after it. "Open=METHOD (file)" gives Name
// "Open", Kind "METHOD " and Tail "(file)". A text without '=' is all Name, and a rest without a
// blank is all Kind.
TItemParts splitItem(const QString &text)
{
    TItemParts parts;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    parts.Name = eq < 0 ? text : text.left(eq);
    const QString rest = eq < 0 ? QString() : text.mid(eq + 1);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    // The blank stays at the end of Kind, so the width measured for Kind when painting already
    // holds the gap before the name.
    parts.Kind = blank < 0 ? rest : rest.left(blank + 1);
    parts.Tail = blank < 0 ? QString() : rest.mid(blank + 1);
    return parts;
}

// Draws a row in one of two layouts, chosen by the popup's TemplateMode at each paint, so one
// delegate serves both kinds of list. The popup is also the parent and thus outlives the
// delegate's pointer to it.
class ItemDelegate : public QStyledItemDelegate {
public:
    ItemDelegate(TCompletionPopup *popup) : QStyledItemDelegate(popup), FPopup(popup) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QString text = index.data().toString();
        QFont normal = option.font;
        QFont bold = normal;
        bold.setBold(true);
        const QFontMetrics nm(normal);
        const QFontMetrics bm(bold);
        const int x = option.rect.x();
        // Centres the text by its baseline. With a row height of 16, ascent 12 and descent 3 the
        // baseline lies (16 + 12 - 3) / 2 = 12 pixels below the top of the row.
        const int y = option.rect.y() + (option.rect.height() + nm.ascent() - nm.descent()) / 2;
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (FPopup->TemplateMode) {
            const QString name = eq < 0 ? text : text.left(eq);
            painter->setFont(normal);
            painter->drawText(x + 1, y, name);
            painter->setFont(bold);
            const int nameWidth = bm.horizontalAdvance(name);
            // Descriptions line up at 70 pixels as long as the name is narrower than 71. A wider
            // name pushes its own description along: a width of 80 puts it at x + 86.
            painter->drawText(nameWidth < 71 ? x + 70 : x + 1 + nameWidth + 5, y, eq < 0 ? QString() : text.mid(eq + 1));
        } else {
            const TItemParts parts = splitItem(text);
            painter->setFont(normal);
            painter->drawText(x + 1, y, parts.Kind);
            // The names start in a common column, at least as wide as "PROCEDURE". Only a row
            // whose kind is wider than that moves its name further right.
            const int column = std::max(nm.horizontalAdvance(QStringLiteral("PROCEDURE")), bm.horizontalAdvance(parts.Kind));
            painter->setFont(bold);
            painter->drawText(x + column, y, parts.Name);
            painter->setFont(normal);
            painter->drawText(x + column + bm.horizontalAdvance(parts.Name), y, parts.Tail);
        }
        painter->restore();
    }

private:
    TCompletionPopup *FPopup;
};

// Draws the margin symbol for one bookmark number. The constructor registers the result as the
// marker with that same number.
QPixmap bookmarkPixmap(int number)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x30, 0x60, 0xC0));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 12, 12), 2, 2);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 14, 14), Qt::AlignCenter, QString::number(number));
    return pixmap;
}

// The digit of a bookmark key; Shift turns the digits into symbols on the usual layout.
int digitOfKey(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // The index in this table is the digit: '@' stands at index 2, so Shift+2 yields 2. The order
    // of the entries must therefore stay 0 to 9.
    static const int shifted[] = {Qt::Key_ParenRight, Qt::Key_Exclam,     Qt::Key_At,        Qt::Key_NumberSign,
                                  Qt::Key_Dollar,     Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                  Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (int d = 0; d < 10; ++d)
        if (shifted[d] == key)
            return d;
    // No digit; handleShortcuts tests for digit >= 0 before it uses the result.
    return -1;
}

constexpr int kBookmarkMarginMask = 0x3FF; // markers 0 to 9

} // namespace
} // namespace codeeditor_p

// ---- TCompletionPopup ---------------------------------------------------------------------------

TCompletionPopup::TCompletionPopup(QWidget *owner) : QListWidget(owner)
{
    // The list must not take the focus: losing it makes the editor close the list in
    // focusOutEvent. Keys thus keep arriving at the editor, which steers the list from
    // handleCompletionKeys.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setItemDelegate(new codeeditor_p::ItemDelegate(this));
    // Lets the view measure one row and use that height for all, which relies on every row being a
    // single line in the same font.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    // A click does what Enter does in handleCompletionKeys. The parent must be the editor itself,
    // otherwise the click has no effect.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *) {
        if (auto *editor = qobject_cast<TCodeEditor *>(parentWidget())) {
            // The text is read while the row is still current, before the list is hidden and the
            // editor's text changes.
            const QString text = CurrentItemText();
            hide();
            if (TemplateMode)
                editor->InsertTemplate(text);
            else
                editor->InsertCompletionItem(text);
        }
    });
}

// Items and keys are parallel lists, and row i of the widget shows items[i]. Filter depends on
// this, so rows are hidden rather than removed or sorted.
void TCompletionPopup::SetLists(const QStringList &items, const QStringList &keys)
{
    FItems = items;
    FKeys = keys;
    clear();
    addItems(items);
    if (count() > 0)
        setCurrentRow(0);
}

// Hides the rows that do not match and selects the first one that does. Returns false only when
// the list has rows but none fits, which tells refilterCompletion to close it; an empty list
// counts as a success.
bool TCompletionPopup::Filter(const QString &typed)
{
    int first = -1;
    for (int i = 0; i < count(); ++i) {
        const QString name = codeeditor_p::splitItem(FItems.at(i)).Name;
        // A row stays if either its key or its displayed name begins with the typed text, in any
        // case. value() yields an empty string when there are fewer keys than items, and that
        // matches no typed text, so the name then decides alone.
        const bool match = typed.isEmpty() || FKeys.value(i).startsWith(typed, Qt::CaseInsensitive)
                           || name.startsWith(typed, Qt::CaseInsensitive);
        item(i)->setHidden(!match);
        if (match && first < 0)
            first = i;
    }
    // Moves the selection off a row that may just have been hidden. Without a match the current
    // row is left alone, and CurrentItemText covers that case.
    if (first >= 0)
        setCurrentRow(first);
    return first >= 0 || count() == 0;
}

// Gives an empty string when there is no current row or when the filter has hidden it, so a row
// the user cannot see is not inserted.
QString TCompletionPopup::CurrentItemText() const
{
    const QListWidgetItem *current = currentItem();
    return current && !current->isHidden() ? current->text() : QString();
}

QStringList TCompletionPopup::VisibleItems() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        if (!item(i)->isHidden())
            list.append(item(i)->text());
    return list;
}

void TCompletionPopup::ShowBelow(const QPoint &screenPoint)
{
    // sizeHintForRow(0) is -1 for an empty list; the font height then supplies a usable row
    // height.
    const int rowHeight = std::max(sizeHintForRow(0), fontMetrics().height() + 2);
    const int width = TemplateMode ? 262 : 350;
    const int height = rowHeight * 8 + 2 * frameWidth();
    QPoint at = screenPoint;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // A list that would cross the right edge is moved left by its whole width. With the edge
        // at 1919, a width of 350 and x = 1700, it opens at 1350; a negative result becomes 0.
        if (at.x() + width > screen->geometry().right())
            at.setX(std::max(0, at.x() - width));
    }
    setGeometry(at.x(), at.y(), width, height);
    show();
}

// ---- TCodeEditor ---------------------------------------------------------------------------------

TCodeEditor::TCodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    // -1 means that the number has no marker in this editor. Any other value is a Scintilla marker
    // handle, not a line number.
    std::fill(std::begin(FMarks), std::end(FMarks), -1);
    setUtf8(true);
    // Matches the CR LF pairs that SetLines, AutoIndentOnEnterCommand and ToggleCommentCommand
    // write.
    setEolMode(EolWindows);
    setMarginType(0, NumberMargin);
    setMarginWidth(0, QStringLiteral("00000"));
    setMarginType(1, SymbolMargin);
    setMarginWidth(1, 16);
    // The symbol margin shows only the ten bookmark markers, one bit of the mask for each.
    setMarginMarkerMask(1, codeeditor_p::kBookmarkMarginMask);
    // Marker number and bookmark number are the same, so setOwnMark can pass the bookmark number
    // straight to markerAdd.
    for (int n = 0; n < 10; ++n)
        markerDefine(codeeditor_p::bookmarkPixmap(n), n);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setMarginsFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setAutoIndent(true);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(0xF4, 0xF4, 0xFF));
    FAutoActivate.setSingleShot(true);
    // The focus is tested again when the time is up, because the user may have gone elsewhere
    // since the key was typed.
    connect(&FAutoActivate, &QTimer::timeout, this, [this] {
        if (hasFocus())
            ExecuteCompletion();
    });
    FHintTimer.setSingleShot(true);
    connect(&FHintTimer, &QTimer::timeout, this, [this] {
        if (hasFocus())
            ShowParamHint();
    });
    FHintUpdateTimer.setSingleShot(true);
    connect(&FHintUpdateTimer, &QTimer::timeout, this, [this] {
        if (HintShown())
            UpdateParamHint();
    });
    // The hint is placed at a fixed screen point. Once the text scrolls beneath it, it would no
    // longer stand by its call.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideHint(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideHint(); });
    // Markers move along with their lines when lines are inserted or deleted above them; the
    // stored bookmark lines have to be brought up to date afterwards.
    connect(this, &QsciScintilla::linesChanged, this, [this] { syncBookmarkLines(); });
    // Comes last because it applies the options of the services, which replace the font, tab and
    // indent defaults set above. Without services those defaults stay.
    SetServices(TCodeInsightServices::Current());
}

TCodeEditor::~TCodeEditor()
{
    // The bookmarks of this editor go when it does; it must not hear of that itself.
    if (FServices) {
        disconnect(&FServices->Bookmarks, nullptr, this, nullptr);
        FServices->Unregister(this);
    }
}

// Moves the editor from one services object to another; null detaches it. Passing the current
// object again does nothing, so the editor is not registered or connected twice.
void TCodeEditor::SetServices(TCodeInsightServices *services)
{
    if (FServices == services)
        return;
    if (FServices) {
        // Unlike in the destructor, the editor is still connected here while it unregisters, so a
        // change signalled at that moment can still clear its marks.
        FServices->Unregister(this);
        disconnect(&FServices->Bookmarks, nullptr, this, nullptr);
    }
    FServices = services;
    if (!services)
        return;
    services->Register(this);
    // A number set elsewhere leaves this editor.
    connect(&services->Bookmarks, &TGlobalBookmarksInfo::Changed, this, [this](int number) {
        // Runs for a change of any number. The marker is dropped if the bookmark no longer exists
        // or now belongs to another owner; a bookmark still owned here keeps its marker.
        TGlobalBookmark b;
        if (!FServices->Bookmarks.FindBookmark(number, b) || !ownsBookmark(b))
            clearOwnMark(number);
    });
    ApplyOptions(services->Options);
}

// A role that was set explicitly wins. Otherwise the language decides, and no language leads to
// MethodEditor, so that role exists only when it has been set.
TEditorRole TCodeEditor::Role() const
{
    if (FRoleSet)
        return FRole;
    switch (FLanguage) {
    case lgObjectScript:
    case lgBasic: return TEditorRole::RoutineEditor;
    case lgHtml: return TEditorRole::CspEditor;
    case lgSql: return TEditorRole::SqlEditor;
    case lgPlain: break;
    }
    return TEditorRole::Plain;
}

void TCodeEditor::SetLanguage(TLanguage language)
{
    // The lexer test lets the first call through even if FLanguage already holds the requested
    // value but no lexer exists yet.
    if (language == FLanguage && lexer())
        return;
    QsciLexer *old = lexer();
    switch (language) {
    case lgObjectScript: setLexer(new TObjectScriptLexer(this)); break;
    case lgBasic: setLexer(new TBasicLexer(this)); break;
    case lgHtml: setLexer(new QsciLexerHTML(this)); break;
    case lgSql: setLexer(new QsciLexerSQL(this)); break;
    case lgPlain: setLexer(nullptr); break;
    }
    // The old lexer is deleted only after the editor has been given its replacement, so the editor
    // does not point at a deleted object in between. Plain text has none, and deleting null does
    // nothing.
    delete old;
    FLanguage = language;
    styleLexer();
}

// Brings the fonts and colours in FOptions to the editor, its margins and the current lexer. It
// has to run after each change of either the options or the lexer; SetLanguage and ApplyOptions
// both do so.
void TCodeEditor::styleLexer()
{
    QsciLexer *lex = lexer();
    QFont font(FOptions.FontName, FOptions.FontSize);
    font.setStyleHint(QFont::TypeWriter);
    // A font the system lacks falls back to its fixed font in the size asked for.
    if (!QFontDatabase::families().contains(FOptions.FontName)) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // A point size must be above zero, so a missing or zero size in the options becomes 1.
        font.setPointSize(std::max(1, FOptions.FontSize));
    }
    setFont(font);
    setMarginsFont(font);
    if (!lex)
        return;
    lex->setDefaultFont(font);
    for (int style = 0; style < 128; ++style) {
        const QString name = lex->description(style);
        // A style without a description is not used by the lexer. Style 0 is handled regardless,
        // so the base style gets the font even if it has no name.
        if (name.isEmpty() && style > 0)
            continue;
        QFont f = font;
        // Bold and italic start from what the lexer has now, so a style the options do not mention
        // keeps its look and changes only in family and size.
        f.setBold(lex->font(style).bold());
        f.setItalic(lex->font(style).italic());
        const auto it = FOptions.Styles.constFind(name);
        // Only the ObjectScript lexer takes styles from the options, looked up by the lexer's
        // description of the style. The other lexers keep their own colours.
        if (qobject_cast<TObjectScriptLexer *>(lex) && it != FOptions.Styles.constEnd()) {
            if (it->Foreground.isValid())
                lex->setColor(it->Foreground, style);
            if (it->Background.isValid())
                lex->setPaper(it->Background, style);
            // Bold and italic are replaced outright, whereas an invalid colour in the options
            // leaves the lexer's colour as it is.
            f.setBold(it->Bold);
            f.setItalic(it->Italic);
        }
        lex->setFont(f, style);
    }
    // The lexer's fonts are taken when it is set; setting it again applies the new ones.
    setLexer(lex);
}

void TCodeEditor::ApplyOptions(const TEditorOptions &options)
{
    // Stored first, because styleLexer reads its font and styles from FOptions and not from a
    // parameter.
    FOptions = options;
    setTabWidth(std::max(1, options.TabSize));
    setIndentationsUseTabs(!options.TabsToSpaces);
    setAutoIndent(options.AutoIndent);
    setTabIndents(options.SmartTab);
    setBackspaceUnindents(options.TabsToSpaces);
    styleLexer();
    update();
}

// Breaks the text at CR LF, a lone CR or a lone LF. "a\r\n\r\nb" gives "a", "" and "b", while
// "a\r\n" gives just "a". The result can therefore be one shorter than lines(), which also counts
// the empty line after a final break.
QStringList TCodeEditor::Lines() const
{
    // One copy of the whole text, split, is much cheaper than asking for every line.
    const QString all = text();
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        result.append(all.mid(start, i - start));
        // The LF of a pair is skipped, or each CR LF would produce an additional empty line.
        if (c == QLatin1Char('\r') && i + 1 < all.size() && all.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A text ending in a line break has no further line; an empty editor has none.
    if (start < all.size())
        result.append(all.mid(start));
    return result;
}

// Loads a new text. Each line gets a CR LF, the last one too, so that Lines() returns the same
// list again; an empty list gives an empty text.
void TCodeEditor::SetLines(const QStringList &lines)
{
    setText(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // Undo must not lead back to the text from before the load. UndoQuietly also relies on this:
    // an exhausted undo history means the text is as loaded.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    // The handles belong to the text just replaced. They are forgotten here, and RestoreBookmarks
    // sets new markers from the stored records.
    std::fill(std::begin(FMarks), std::end(FMarks), -1);
    RestoreBookmarks();
}

// Writes every line break as CR LF, whatever the text holds, and ends the last line with one too.
// An empty editor gives an empty string.
QString TCodeEditor::CrLfText() const
{
    const QStringList all = Lines();
    QString text;
    for (const QString &line : all)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TCodeEditor::CaretLineColumn(int &line, int &column) const
{
    int index = 0;
    getCursorPosition(&line, &index);
    column = int(QString::fromUtf8(text(line).toUtf8().left(index)).size());
}

void TCodeEditor::SetCaretLineColumn(int line, int column)
{
    QString lineText = text(line);
    // The line break is cut off first, so a column beyond the end of the line puts the caret after
    // the last character and not behind the break.
    while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r')))
        lineText.chop(1);
    setCursorPosition(line, int(lineText.left(column).toUtf8().size()));
}

void TCodeEditor::SelectChars(int fromLine, int fromColumn, int toLine, int toColumn)
{
    auto bytes = [this](int line, int column) { return int(text(line).left(column).toUtf8().size()); };
    setSelection(fromLine, bytes(fromLine, fromColumn), toLine, bytes(toLine, toColumn));
}

int TCodeEditor::VisibleLines() { return int(SendScintilla(SCI_LINESONSCREEN)); }

void TCodeEditor::ShowLine(int line)
{
    // Bounds the line to the existing ones; qMax keeps the upper bound from falling below zero.
    const int target = qBound(0, line, qMax(0, lines() - 1));
    setCursorPosition(target, 0);
    // Leaves about a third of the window above the target. With 30 visible lines and target 100
    // the first visible line becomes 101 - 10 = 91.
    setFirstVisibleLine(qMax(0, target + 1 - VisibleLines() / 3));
}

// Extends from the caret in both directions up to a delimiter. Operators are not delimiters: with
// the caret inside Foo in "Set x=Foo(1)" the result is "x=Foo". A caret with delimiters on both
// sides gives an empty string.
QString TCodeEditor::WordAtCaret() const
{
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    const QString text = this->text(line);
    const QString delimiters = QStringLiteral("\t (),.;\r\n");
    qsizetype from = qMin<qsizetype>(column, text.size());
    qsizetype to = from;
    while (from > 0 && !delimiters.contains(text.at(from - 1)))
        --from;
    while (to < text.size() && !delimiters.contains(text.at(to)))
        ++to;
    return text.mid(from, to - from);
}

void TCodeEditor::UndoQuietly()
{
    // Held until the end of the method, so it spans both the undo and the change of the modified
    // flag.
    const TQuietChanges quiet(this);
    undo();
    // Back at the text as loaded: nothing is left to save.
    if (!isUndoAvailable())
        setModified(false);
}

// The language number handed to the Templates callback: 1 for Basic, 2 for HTML and 0 for
// everything else.
int TCodeEditor::insightLanguage() const
{
    return FLanguage == lgBasic ? 1 : FLanguage == lgHtml ? 2 : 0;
}

// ---- Completion ------------------------------------------------------------------------------------

bool TCodeEditor::ExecuteCompletion()
{
    // An explicit request replaces the pending automatic one; otherwise the timer would open the
    // list a second time shortly afterwards.
    FAutoActivate.stop();
    if (!FServices)
        return false;
    const TEditorRole role = Role();
    if (role != TEditorRole::MethodEditor && role != TEditorRole::RoutineEditor)
        return false;
    if (FLanguage != lgObjectScript && FLanguage != lgBasic)
        return false;
    hideHint();
    if (!FServices->CurrentSettings().CodeComplete)
        return false;
    TCompletionRequest request;
    request.Lines = Lines();
    CaretLineColumn(request.Line, request.Column);
    request.Basic = FLanguage == lgBasic;
    request.Role = role;
    request.CodeComplete = FServices->CurrentSettings().CodeComplete;
    // Class details are asked for only in a method editor. Each source is an optional callback, so
    // an unset one gives an empty value instead of being called.
    if (role == TEditorRole::MethodEditor) {
        request.CurrentClass = FServices->CurrentClass ? FServices->CurrentClass() : QString();
        request.MethodFormalSpec = FServices->MethodFormalSpec ? FServices->MethodFormalSpec() : QString();
        request.ClassIncludes = FServices->ClassIncludes ? FServices->ClassIncludes() : QStringList();
        request.IsFormClass = FServices->IsFormClass && FServices->IsFormClass();
    }
    if (FServices->ProjectForms)
        request.ProjectForms = FServices->ProjectForms();
    request.ServerApiVersion = FServices->ServerApiVersion ? FServices->ServerApiVersion() : 0;
    const TCompletionResult result = FServices->Completion().Build(request);
    if (!result.Error.isEmpty())
        FServices->ShowStatus(0, result.Error);
    // A list still open from an earlier request would no longer fit the caret position, so it is
    // closed too.
    if (!result.CanExecute) {
        closeCompletion();
        return false;
    }
    // Created at the first use and then reused for completion and templates alike, which is why
    // TemplateMode has to be set at each opening.
    if (!FPopup)
        FPopup = new TCompletionPopup(this);
    FPopup->TemplateMode = false;
    FPopup->SetLists(result.Items, result.Keys);
    // Start is the text the list is filtered by at opening, and the column is where the caret
    // stood then. refilterCompletion builds the current filter from these two plus whatever was
    // typed since.
    FPopupStart = result.Start;
    FPopupStartColumn = request.Column;
    FPopup->Filter(FPopupStart);
    FPopup->ShowBelow(CaretScreenPoint());
    return true;
}

void TCodeEditor::refilterCompletion()
{
    if (!FPopup || !FPopup->isVisible())
        return;
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    // The caret has moved left of where the list was opened, so FPopupStart no longer describes
    // the text before it.
    if (column < FPopupStartColumn) {
        closeCompletion();
        return;
    }
    // If the list opened at column 8 with the start "Wr" and an "i" was typed, the caret is at 9
    // and the filter becomes "Wri".
    const QString typed = FPopupStart + text(line).mid(FPopupStartColumn, column - FPopupStartColumn);
    if (!FPopup->Filter(typed))
        closeCompletion();
}

void TCodeEditor::closeCompletion()
{
    if (FPopup)
        FPopup->hide();
}

// Has the insight code work out the whole new line and its caret column, then replaces the old
// line with it. An empty text, as given for a hidden row, changes nothing.
void TCodeEditor::InsertCompletionItem(const QString &itemText)
{
    if (itemText.isEmpty())
        return;
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    QString lineText = text(line);
    QString eol;
    while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r'))) {
        eol.prepend(lineText.back());
        lineText.chop(1);
    }
    const insight::TInsertion insertion = insight::InsertCompletion(lineText, column, itemText);
    // Makes the replacement a single undo step. The selection covers the line without its break,
    // so the following line is not touched.
    const TUndoGroup group(this);
    SelectChars(line, 0, line, int(lineText.size()));
    replaceSelectedText(insertion.Line);
    SetCaretLineColumn(line, insertion.Column);
}

// Handles a key while the list is visible. True means the key is used up; false lets keyPressEvent
// treat it as usual, by then with the list closed.
bool TCodeEditor::handleCompletionKeys(QKeyEvent *event)
{
    if (!FPopup || !FPopup->isVisible())
        return false;
    const int key = event->key();
    const QStringList visible = FPopup->VisibleItems();
    // Steps over hidden rows and stops at either end. With rows 1 and 2 hidden, Down goes from 0
    // to 3. If only hidden rows lie in that direction, the selection stays where it is.
    auto move = [&](int step) {
        int row = FPopup->currentRow();
        for (int guard = 0; guard < FPopup->count(); ++guard) {
            row = qBound(0, row + step, FPopup->count() - 1);
            if (!FPopup->item(row)->isHidden())
                break;
            if (row == 0 || row == FPopup->count() - 1)
                break;
        }
        if (!FPopup->item(row)->isHidden())
            FPopup->setCurrentRow(row);
    };
    switch (key) {
    case Qt::Key_Up: move(-1); return true;
    case Qt::Key_Down: move(1); return true;
    // A page is seven single moves, so hidden rows are not counted and the eight-row window keeps
    // one row of overlap.
    case Qt::Key_PageUp: for (int i = 0; i < 7; ++i) move(-1); return true;
    case Qt::Key_PageDown: for (int i = 0; i < 7; ++i) move(1); return true;
    case Qt::Key_Escape: closeCompletion(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: {
        // Text and mode are read before the list closes, since the insertion that follows must act
        // on the row and mode the user saw.
        const QString chosen = FPopup->CurrentItemText();
        const bool templ = FPopup->TemplateMode;
        closeCompletion();
        if (templ)
            InsertTemplate(chosen);
        else
            InsertCompletionItem(chosen);
        return true;
    }
    default: break;
    }
    const QString typed = event->text();
    const bool wordKey = !typed.isEmpty() && (insight::IsIdentChar(typed.at(0)) || typed.at(0) == QLatin1Char('$'));
    if (key == Qt::Key_Backspace || wordKey) {
        // Calls the base class directly so that the character enters the text without passing the
        // search, shortcut and timer code. The filter can only run afterwards, because it reads
        // the typed text back from the line.
        QsciScintilla::keyPressEvent(event);
        refilterCompletion();
        return true;
    }
    // Any other key ends the completion and then has its normal effect, such as a "(" that starts
    // the hint timer.
    closeCompletion();
    return false;
}

// ---- Parameter hints -------------------------------------------------------------------------------

QPoint TCodeEditor::CaretScreenPoint() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos));
    const int lineHeight = int(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    // The text height is added so that the point lies just below the caret line; the list and the
    // hint then leave that line readable.
    return viewport()->mapToGlobal(QPoint(x, y + lineHeight));
}

void TCodeEditor::ShowParamHint()
{
    if (!FServices)
        return;
    const TEditorRole role = Role();
    // CSP and SQL editors never show a hint.
    if ((role != TEditorRole::MethodEditor && role != TEditorRole::RoutineEditor)
        || (FLanguage != lgObjectScript && FLanguage != lgBasic)) {
        hideHint();
        return;
    }
    // Made on demand, because focusOutEvent destroys the hint each time the editor loses the
    // focus.
    if (!FHint)
        FHint = new TPopupCacheHint(this);
    THintRequest request;
    request.Lines = Lines();
    CaretLineColumn(request.Line, request.Column);
    request.Basic = FLanguage == lgBasic;
    request.Role = role;
    request.ParametersHint = FServices->CurrentSettings().ParametersHint;
    if (role == TEditorRole::MethodEditor) {
        request.CurrentClass = FServices->CurrentClass ? FServices->CurrentClass() : QString();
        request.MethodFormalSpec = FServices->MethodFormalSpec ? FServices->MethodFormalSpec() : QString();
    }
    if (FServices->Provider())
        request.ClassList = FServices->Provider()->ClassList();
    const THintAnswer answer = FServices->Hints().Request(request);
    // Kept for UpdateParamHint, which follows the caret within this call by its name and
    // parenthesis position instead of asking for the hint again.
    FHintCallName = answer.CallName;
    FHintParenPos = answer.ParenPos;
    if (!answer.Show) {
        FHint->HideHint();
        return;
    }
    // "none" is the answer for a call without parameters; the hint then gets an empty list and not
    // that word.
    FHint->SetParams(answer.Parameters == QLatin1String("none") ? QString() : answer.Parameters);
    FHint->Anchor = CaretScreenPoint();
    FHint->ShowAt(answer.Highlight);
}

// Looks only at the caret line to find which parameter the caret is in. A negative result means it
// has left the remembered call, and the hint goes away.
void TCodeEditor::UpdateParamHint()
{
    if (!FHint)
        return;
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    const int n = TParamHintResolver::Update(text(line), column, FLanguage == lgBasic, FHintCallName, FHintParenPos);
    if (n < 0)
        FHint->HideHint();
    else
        FHint->ShowAt(n);
}

bool TCodeEditor::HintShown() const { return FHint && FHint->IsShown(); }

int TCodeEditor::HintParamCount() const { return FHint ? int(FHint->Params().size()) : 0; }

// Also stops the start timer, so that a hint still waiting to appear does not show up after a
// scroll or a click.
void TCodeEditor::hideHint()
{
    FHintTimer.stop();
    if (FHint && FHint->IsShown())
        FHint->HideHint();
}

// ---- Templates -----------------------------------------------------------------------------------

bool TCodeEditor::ExecuteTemplate()
{
    if (!FServices || !FServices->CurrentSettings().CodeInsight || !FServices->Templates)
        return false;
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    const QString lineText = text(line);
    int from = std::min<int>(column, int(lineText.size()));
    // Collects the word before the caret, ASCII letters and digits only. In "x = for" with the
    // caret at the end it stops at the blank and yields "for".
    while (from > 0 && lineText.at(from - 1).unicode() < 128 && lineText.at(from - 1).isLetterOrNumber())
        --from;
    const QString word = lineText.mid(from, column - from);
    // The word stays selected, so the template replaces it, whether it is inserted at once or
    // chosen from the list later.
    SelectChars(line, from, line, column);
    const TCodeInsightList templates = FServices->Templates(insightLanguage());
    // An exact name, in any case, is inserted without showing the list, even if other names begin
    // with it.
    for (const TCodeInsight &t : templates) {
        if (t.Name.compare(word, Qt::CaseInsensitive) == 0) {
            InsertTemplate(t.Name);
            return true;
        }
    }
    QStringList items;
    QStringList keys;
    // With no word before the caret every name passes this test, so the full list is offered.
    for (const TCodeInsight &t : templates) {
        if (t.Name.startsWith(word, Qt::CaseInsensitive)) {
            items.append(QStringLiteral("%1=%2").arg(t.Name, t.Description));
            keys.append(t.Name);
        }
    }
    // Nothing begins with the word, so all templates are offered instead. The list is still empty
    // after this only if there are no templates for the language.
    if (items.isEmpty()) {
        for (const TCodeInsight &t : templates) {
            items.append(QStringLiteral("%1=%2").arg(t.Name, t.Description));
            keys.append(t.Name);
        }
    }
    if (items.isEmpty())
        return false;
    if (!FPopup)
        FPopup = new TCompletionPopup(this);
    FPopup->TemplateMode = true;
    FPopup->SetLists(items, keys);
    FPopupStart.clear();
    FPopupStartColumn = column;
    FPopup->ShowBelow(CaretScreenPoint());
    return true;
}

// Accepts a bare name, as ExecuteTemplate passes it, or a whole "name=description" row from the
// list. An unknown name changes nothing.
void TCodeEditor::InsertTemplate(const QString &nameOrItem)
{
    if (!FServices || !FServices->Templates)
        return;
    const QString name = nameOrItem.left(nameOrItem.indexOf(QLatin1Char('=')) < 0 ? nameOrItem.size()
                                                                                    : nameOrItem.indexOf(QLatin1Char('=')));
    for (const TCodeInsight &t : FServices->Templates(insightLanguage())) {
        if (t.Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const insight::TTemplateText code = insight::TemplateText(t.Code);
        int line = 0;
        int column = 0;
        // With a selection, the text goes in where the selection begins, so that is the start of
        // the count; the caret may stand at its other end.
        if (hasSelectedText()) {
            int lineTo = 0;
            int indexTo = 0;
            int index = 0;
            getSelection(&line, &index, &lineTo, &indexTo);
            column = int(QString::fromUtf8(text(line).toUtf8().left(index)).size());
        } else {
            CaretLineColumn(line, column);
        }
        // Measured before the text changes, while line and column still refer to the old text.
        const int start = insight::LineColumnToOffset(Lines(), line, column);
        const TUndoGroup group(this);
        replaceSelectedText(code.Text);
        // A negative Caret means that the template names no position, and the caret goes behind
        // the inserted text. With start 40 and 12 characters it lands at 52; a Caret of 5 would
        // put it at 45.
        const int caret = start + (code.Caret >= 0 ? code.Caret : int(code.Text.size()));
        // The lines are read again because the template may have added some. The point carries the
        // line in y and the column in x.
        const QPoint at = insight::OffsetToLineColumn(Lines(), caret);
        SetCaretLineColumn(at.y(), at.x());
        return;
    }
}

// ---- Commands ----------------------------------------------------------------------------------------

void TCodeEditor::ToggleCommentCommand()
{
    if (!hasSelectedText())
        return;
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // A selection that ends at the start of a line does not take that line in.
    if (indexTo == 0 && lineTo > lineFrom)
        --lineTo;
    // Whole lines are toggled, so a selection that starts or ends inside a line never splits it.
    const QStringList all = Lines();
    QStringList chosen = all.mid(lineFrom, lineTo - lineFrom + 1);
    QString toggled = insight::ToggleComment(chosen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), QStringLiteral(";"));
    // Takes off the break that was added for ToggleComment. The last line's own break lies outside
    // the selection and stays in the text.
    toggled.chop(2);
    const TUndoGroup group(this);
    SelectChars(lineFrom, 0, lineTo, int(all.value(lineTo).size()));
    replaceSelectedText(toggled);
    // Selects the same lines again with their new length, so that repeating the command toggles
    // the same block back.
    SelectChars(lineFrom, 0, lineTo, int(Lines().value(lineTo).size()));
}

// Returns false when it leaves the key alone, and handleShortcuts passes that on so that the
// editor inserts an ordinary line break.
bool TCodeEditor::AutoIndentOnEnterCommand()
{
    if (FLanguage != lgObjectScript)
        return false;
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    if (line >= lines())
        return false;
    QString lineText = text(line);
    while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r')))
        lineText.chop(1);
    const insight::TEnterSplit split = insight::AutoIndentOnEnter(lineText, column);
    if (!split.Handled)
        return false;
    const TUndoGroup group(this);
    SelectChars(line, 0, line, int(lineText.size()));
    // Replaces the line by its two parts. The break that followed the old line is not selected and
    // now ends the second part.
    replaceSelectedText(split.Line + QStringLiteral("\r\n") + split.NewLine);
    SetCaretLineColumn(line + 1, split.Column);
    return true;
}

// Moves the caret only if a match is found. The status text is refreshed explicitly, since the
// shortcut path returns before keyPressEvent does so.
bool TCodeEditor::JumpToMatchingBrace()
{
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    int matchLine = 0;
    int matchColumn = 0;
    if (!insight::MatchingBrace(Lines(), line, column, matchLine, matchColumn))
        return false;
    SetCaretLineColumn(matchLine, matchColumn);
    ensureCursorVisible();
    showCaretPosition();
    return true;
}

// ---- Bookmarks -----------------------------------------------------------------------------------------

bool TCodeEditor::ownsBookmark(const TGlobalBookmark &bookmark) const
{
    // Kind 1 is bound to an editor object; other kinds are bound to a method name and can belong
    // only to a method editor that currently has that name.
    if (bookmark.OwnerKind == 1)
        return bookmark.Tab == this;
    return Role() == TEditorRole::MethodEditor && !BookmarkMethod.isEmpty() && bookmark.Method == BookmarkMethod;
}

// The number must be 0 to 9, since it indexes FMarks directly. The old marker goes first, so
// setting a number on another line moves it instead of leaving two.
void TCodeEditor::setOwnMark(int number, int line)
{
    clearOwnMark(number);
    FMarks[number] = markerAdd(line, number);
}

void TCodeEditor::clearOwnMark(int number)
{
    if (number < 0 || number > 9 || FMarks[number] < 0)
        return;
    markerDeleteHandle(FMarks[number]);
    FMarks[number] = -1;
}

// Asks Scintilla for the line behind the handle, so the answer follows edits made since the mark
// was set. -1 means there is no such mark here.
int TCodeEditor::BookmarkLine(int number) const
{
    if (number < 0 || number > 9 || FMarks[number] < 0)
        return -1;
    return markerLine(FMarks[number]);
}

bool TCodeEditor::BookmarkOnCaretLine(int &number) const
{
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    for (int n = 0; n < 10; ++n) {
        if (BookmarkLine(n) == line) {
            number = n;
            return true;
        }
    }
    number = -1;
    return false;
}

// Works as a toggle for the caret line, which holds one bookmark at most. If the line carries 3,
// setting 3 removes it, while setting 5 removes 3 and puts 5 in its place.
void TCodeEditor::SetBookmark(int number)
{
    if (number < 0 || number > 9)
        return;
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    int onLine = -1;
    const bool had = BookmarkOnCaretLine(onLine);
    if (FServices) {
        if (had) {
            FServices->Bookmarks.RemoveBookmark(onLine);
            // Clears the editor's own marker directly as well, so this does not depend on the
            // Changed signal; clearing it twice does no harm.
            clearOwnMark(onLine);
            if (onLine == number)
                return;
        }
        if (Role() == TEditorRole::MethodEditor) {
            if (BookmarkMethod.isEmpty())
                return;
            // Stored lines and columns count from 1, those of the editor from 0.
            FServices->Bookmarks.SetNodeBookmark(number, BookmarkMethod, column + 1, line + 1);
        } else {
            FServices->Bookmarks.SetTabBookmark(number, this, column + 1, line + 1);
        }
    } else if (had) {
        clearOwnMark(onLine);
        if (onLine == number)
            return;
    }
    // Comes after the record has been stored: the Changed handler would clear this number's marker
    // if the record did not yet name this editor.
    setOwnMark(number, line);
}

void TCodeEditor::ToggleBookmarkFromMenu(int number) { SetBookmark(number); }

void TCodeEditor::GotoBookmark(int number)
{
    TCodeEditor *target = this;
    TGlobalBookmark b;
    // The bookmark lies elsewhere, so its owner has to be found first. The callback may bring it
    // into view; without one, only a bookmark bound to an editor can be reached.
    if (FServices && FServices->Bookmarks.FindBookmark(number, b) && !ownsBookmark(b)) {
        target = nullptr;
        if (FServices->ShowBookmarkOwner)
            target = FServices->ShowBookmarkOwner(b);
        else if (b.OwnerKind == 1)
            target = qobject_cast<TCodeEditor *>(b.Tab.data());
        if (!target)
            return;
    }
    // The line comes from the marker in the target and not from the record, so a target that shows
    // no marker for this number ends the jump.
    const int line = target->BookmarkLine(number);
    if (line < 0)
        return;
    int column = 0;
    if (target->FServices && target->FServices->Bookmarks.FindBookmark(number, b))
        column = b.Column - 1;
    target->SetCaretLineColumn(line, column);
    target->ensureCursorVisible();
    target->setFocus();
}

void TCodeEditor::RestoreBookmarks()
{
    for (int n = 0; n < 10; ++n)
        clearOwnMark(n);
    // Also removes markers whose handles were forgotten, as SetLines does before calling this.
    markerDeleteAll(-1);
    if (!FServices)
        return;
    const QList<TGlobalBookmark> list = Role() == TEditorRole::MethodEditor
                                            ? FServices->Bookmarks.GetNodeBookmarks(BookmarkMethod)
                                            : FServices->Bookmarks.GetTabBookmarks(this);
    for (const TGlobalBookmark &b : list) {
        // Without a method name the editor owns no records, so none are drawn.
        if (Role() == TEditorRole::MethodEditor && BookmarkMethod.isEmpty())
            break;
        setOwnMark(b.Number, std::max(0, std::min(b.Line - 1, lines() - 1)));
    }
}

// Writes the present line of each marker back to its record, but only for bookmarks this editor
// owns; a number held by another editor keeps its line.
void TCodeEditor::syncBookmarkLines()
{
    if (!FServices)
        return;
    for (int n = 0; n < 10; ++n) {
        if (FMarks[n] < 0)
            continue;
        TGlobalBookmark b;
        if (FServices->Bookmarks.FindBookmark(n, b) && ownsBookmark(b))
            FServices->Bookmarks.MoveBookmark(n, markerLine(FMarks[n]) + 1);
    }
}

QMenu *TCodeEditor::CreateEditorPopupMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const bool classes = Role() == TEditorRole::MethodEditor;
    // The entry stands in for the shared close action and triggers it, so the same action object
    // does the work wherever it is chosen.
    if (FServices && FServices->CloseAction && !classes) {
        QAction *source = FServices->CloseAction;
        QAction *close = menu->addAction(source->icon(), source->text());
        close->setObjectName(QStringLiteral("CodeEditorPM") + source->objectName());
        close->setShortcut(source->shortcut());
        connect(close, &QAction::triggered, source, &QAction::trigger);
        menu->addSeparator();
    }
    QAction *cut = menu->addAction(QStringLiteral("Cu&t"), this, &QsciScintilla::cut);
    cut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    cut->setEnabled(hasSelectedText() && !isReadOnly());
    QAction *copyAction = menu->addAction(QStringLiteral("&Copy"), this, &QsciScintilla::copy);
    copyAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    copyAction->setEnabled(hasSelectedText());
    QAction *paste = menu->addAction(QStringLiteral("&Paste"), this, &QsciScintilla::paste);
    paste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    paste->setEnabled(!isReadOnly());
    menu->addSeparator();
    QMenu *toggle = menu->addMenu(QStringLiteral("&Toggle Bookmarks"));
    QMenu *go = menu->addMenu(QStringLiteral("&Goto Bookmarks"));
    const QSet<int> set = FServices ? FServices->Bookmarks.Numbers() : QSet<int>();
    for (int n = 0; n < 10; ++n) {
        QAction *t = toggle->addAction(QStringLiteral("Bookmark &%1").arg(n), this, [this, n] { ToggleBookmarkFromMenu(n); });
        t->setCheckable(true);
        // Ticked when the number is in use in any editor, not only in this one, since both
        // submenus act on shared numbers.
        t->setChecked(set.contains(n) || BookmarkLine(n) >= 0);
        t->setData(n);
        QAction *g = go->addAction(QStringLiteral("Bookmark &%1").arg(n), this, [this, n] { GotoBookmark(n); });
        g->setCheckable(true);
        g->setChecked(t->isChecked());
        // Offset by 10, so that the data values 0 to 9 mean toggle and 10 to 19 mean go to.
        g->setData(10 + n);
    }
    return menu;
}

void TCodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = CreateEditorPopupMenu(this);
    // popup() returns while the menu is still open, so it cannot be deleted here; it deletes
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---- Keys and events ----------------------------------------------------------------------------------

bool TCodeEditor::handleIncrementalSearch(QKeyEvent *event)
{
    // While a search runs, keys feed the search text instead of the editor. True means the key was
    // used up; false passes it on.
    if (!FServices || !FServices->IncrementalSearch())
        return false;
    const int key = event->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        FServices->EndIncrementalSearch();
        // All these keys end the search. Escape, Control and Alt do nothing more, while Enter and
        // the arrows go on to their usual effect.
        return key == Qt::Key_Escape || key == Qt::Key_Control || key == Qt::Key_Alt;
    case Qt::Key_Shift:
        // Swallowed on its own, so that the Shift needed for a capital letter does not end the
        // search.
        return true;
    case Qt::Key_Backspace: {
        // The selected match stays: Backspace only shortens the search text.
        TFindRec &rec = FServices->FindRec;
        if (!rec.Text.isEmpty()) {
            rec.Text.chop(1);
            FServices->ShowIncrementalSearchStatus();
        }
        return true;
    }
    default: break;
    }
    const QString typed = event->text();
    // Takes printable characters without Control or Alt. Tab, with code 9, falls through, ends the
    // search and then works as usual.
    if (!typed.isEmpty() && typed.at(0).unicode() >= 32 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        TFindRec &rec = FServices->FindRec;
        rec.Text += typed;
        FServices->ShowIncrementalSearchStatus();
        // The longer text is searched from the start of the current match, which it may extend.
        if (hasSelectedText()) {
            int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
            getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
            setCursorPosition(lineFrom, indexFrom);
        }
        rec.Origin = 0;
        editorsearch::FindNext(this, rec);
        return true;
    }
    FServices->EndIncrementalSearch();
    return false;
}

bool TCodeEditor::handleShortcuts(QKeyEvent *event)
{
    // Only these three modifiers count, so a further one, such as that of the number pad, does not
    // break the exact comparisons below.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    const int digit = codeeditor_p::digitOfKey(event);
    if (mods == Qt::ControlModifier && key == Qt::Key_Space) {
        ExecuteCompletion();
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Space) {
        ShowParamHint();
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_J) {
        ExecuteTemplate();
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_E && FServices) {
        FServices->StartIncrementalSearch();
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::AltModifier) && key == Qt::Key_C) {
        if (Role() == TEditorRole::MethodEditor || Role() == TEditorRole::RoutineEditor)
            ToggleCommentCommand();
        // The key is used up in every role, even where the command does not apply.
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_B) {
        moveToMatchingBrace();
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_R && FServices) {
        FServices->ToggleMacroRecording(this);
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_P && FServices) {
        FServices->PlayMacro(this);
        return true;
    }
    if (digit >= 0 && mods == Qt::ControlModifier) {
        GotoBookmark(digit);
        return true;
    }
    if (digit >= 0 && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (FServices)
            FServices->EndIncrementalSearch();
        SetBookmark(digit);
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier)
        return AutoIndentOnEnterCommand();
    return false;
}

void TCodeEditor::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Tested before everything else, so Ctrl+Enter gives its signal even when the list is open or
    // a search is running.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        Q_EMIT CtrlEnterPressed();
        event->accept();
        return;
    }
    // The list comes before the search and the shortcuts because it needs Enter, Tab, Escape and
    // the arrows for itself.
    if (handleCompletionKeys(event)) {
        event->accept();
        return;
    }
    if (handleIncrementalSearch(event)) {
        event->accept();
        return;
    }
    const int key = event->key();
    // These keys hide the hint but are not used up, so the arrows still move the caret.
    if (HintShown() && mods == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Escape))
        FHint->HideHint();
    if (handleShortcuts(event)) {
        event->accept();
        return;
    }
    // The hint appears after a pause behind "(". Typing on cancels it, except for Shift, which may
    // be pressed for the next character.
    if (event->text() == QLatin1String("("))
        FHintTimer.start(HintDelay);
    else if (key != Qt::Key_Shift)
        FHintTimer.stop();
    // Started again at each key, so the hint is updated once typing pauses and the key handled
    // below is already in the text.
    if (HintShown())
        FHintUpdateTimer.start(HintUpdateDelay);
    QsciScintilla::keyPressEvent(event);
    if (event->text() == QLatin1String(".") && FServices && FServices->CurrentSettings().CodeComplete) {
        // A delay of zero or more set on this editor overrides the one in the settings.
        const int delay = AutoActivateDelay >= 0 ? AutoActivateDelay : FServices->CurrentSettings().CodeCompleteTimeOut;
        FAutoActivate.start(delay);
    } else if (!event->text().isEmpty()) {
        // Typed text cancels the automatic list. Keys without text, such as Shift or the arrows,
        // leave the timer running.
        FAutoActivate.stop();
    }
    showCaretPosition();
}

void TCodeEditor::showCaretPosition()
{
    if (!FServices)
        return;
    int line = 0;
    int column = 0;
    CaretLineColumn(line, column);
    // Only the lines up to the caret count; a long routine is not copied at every key.
    QStringList upToCaret;
    // If empty lines are not to be counted, the insight code must know which lines up to the caret
    // are blank. An "x" stands for any line with content, as only that difference is passed on.
    if (!FServices->CurrentSettings().CalculateEmptyLines) {
        for (int i = 0; i <= line && i < lines(); ++i)
            upToCaret.append(text(i).trimmed().isEmpty() ? QString() : QStringLiteral("x"));
    } else {
        upToCaret.append(QString());
    }
    const QString position = insight::CaretPositionText(upToCaret, line, column, FServices->CurrentSettings().CalculateEmptyLines);
    if (!position.isEmpty())
        FServices->ShowStatus(7, position);
}

void TCodeEditor::focusInEvent(QFocusEvent *event)
{
    QsciScintilla::focusInEvent(event);
    if (FServices)
        FServices->EditorEntered(this);
    Q_EMIT FocusEntered();
}

void TCodeEditor::focusOutEvent(QFocusEvent *event)
{
    QsciScintilla::focusOutEvent(event);
    // Stopped together with the hint timers, so that nothing opens over another window later.
    FAutoActivate.stop();
    closeCompletion();
    // The hint lives until the editor loses the focus.
    FHintTimer.stop();
    FHintUpdateTimer.stop();
    if (FHint) {
        FHint->HideHint();
        // Deleted later, since this may run during one of the hint's own events. The pointer is
        // cleared at once, so HintShown gives false and ShowParamHint builds a new hint.
        FHint->deleteLater();
        FHint = nullptr;
    }
    if (FServices)
        FServices->EditorLeft(this);
}

void TCodeEditor::mousePressEvent(QMouseEvent *event)
{
    // Hint and list refer to the old caret position, so both go before the base class moves the
    // caret.
    hideHint();
    closeCompletion();
    if (FServices)
        FServices->EndIncrementalSearch();
    QsciScintilla::mousePressEvent(event);
    showCaretPosition();
}

void TCodeEditor::wheelEvent(QWheelEvent *event)
{
    hideHint();
    QsciScintilla::wheelEvent(event);
}

void TCodeEditor::resizeEvent(QResizeEvent *event)
{
    // A new size can move the text beneath the hint, which stays at its screen point.
    hideHint();
    QsciScintilla::resizeEvent(event);
}
