/*
 * Searches text, method code and tree captions, and drives find and replace in an editor from the
 * options of two dialogs. Store copies a dialog's options into a TFindRec; SearchInText cuts the
 * text at the record's start offset and passes the piece to SearchText, and FoundOffsetInText
 * turns the result back into a position in the whole text. The editor functions map that to lines
 * and columns, counting two characters per line break. Match positions are 1-based with 0 for no
 * match, while offsets, lines and columns start at 0, hence each "position - 1".
 */
#include "ide/codeeditor/findreplace.h"

#include "ide/codeeditor/codeeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace findreplace_p {
namespace {

// Only ASCII letters and digits belong to a word, so an underscore or an accented letter ends one:
// "foo" is a whole word in "foo_bar".
bool wordChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// Steps in preorder through the model, whether or not a node is expanded: first child, else next
// sibling, else the next sibling of the nearest ancestor that has one. An invalid index marks the
// end of the tree.
QModelIndex nextInTree(const QAbstractItemModel *model, const QModelIndex &index)
{
    if (model->rowCount(index) > 0)
        return model->index(0, 0, index);
    QModelIndex at = index;
    while (at.isValid()) {
        const QModelIndex sibling = at.sibling(at.row() + 1, 0);
        if (sibling.isValid())
            return sibling;
        at = at.parent();
    }
    return QModelIndex();
}

QModelIndex lastDescendant(const QAbstractItemModel *model, QModelIndex index)
{
    while (model->rowCount(index) > 0)
        index = model->index(model->rowCount(index) - 1, 0, index);
    return index;
}

// The reverse of nextInTree: the node before this one is the deepest last child under the previous
// sibling, or the parent when there is no previous sibling. The first top-level node has an
// invalid parent, which ends the walk.
QModelIndex previousInTree(const QAbstractItemModel *model, const QModelIndex &index)
{
    if (index.row() > 0)
        return lastDescendant(model, index.sibling(index.row() - 1, 0));
    return index.parent();
}

bool captionMatches(QString caption, QString text, bool caseSensitive, bool wholeWords)
{
    if (!caseSensitive) {
        caption = caption.toLower();
        text = text.toLower();
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = caption.indexOf(text, from);
        if (at < 0)
            return false;
        if (!wholeWords)
            return true;
        const qsizetype end = at + text.size();
        // A blank must really be there on each side, so a match at the very start or end of the
        // caption does not count: "set" is found in "a set b" but not in "set b".
        if (at > 0 && end < caption.size() && caption.at(at - 1) == QLatin1Char(' ') && caption.at(end) == QLatin1Char(' '))
            return true;
        // Moves on by one character, not past the match, so overlapping matches are tried too.
        from = at + 1;
    }
}

// Qt makes radio buttons under one parent exclude each other, so each pair needs a box of its own;
// directly in the dialog all six would form a single choice. The buttons are handed back through
// the references, and the box has no parent until the caller's layout takes it.
QGroupBox *radioGroup(const QString &title, QRadioButton *&first, const QString &firstText, QRadioButton *&second,
                      const QString &secondText)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    first = new QRadioButton(firstText);
    second = new QRadioButton(secondText);
    layout->addWidget(first);
    layout->addWidget(second);
    return box;
}

} // namespace
} // namespace findreplace_p

namespace insight {

int SearchText(const QString &pattern, const QString &text, bool wholeWords, bool caseSensitive, bool backward)
{
    if (pattern.isEmpty() || text.isEmpty() || pattern.size() > text.size())
        return 0;
    // The number of places where the pattern fits: 2 characters in a text of 5 give 4, so pos runs
    // from 1 to 4 forward and from 4 to 1 backward. In "xabab" the pattern "ab" is found at 2
    // forward and at 4 backward.
    const int last = int(text.size() - pattern.size()) + 1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int k = 0; k < last; ++k) {
        const int pos = backward ? last - k : k + 1;
        if (QStringView(text).mid(pos - 1, pattern.size()).compare(pattern, cs) != 0)
            continue;
        if (wholeWords) {
            // 0-based indexes of the characters around the match. For pos 1 before is -1, and for
            // a match at the end after equals the text's size; a missing neighbour counts as a
            // word boundary.
            const int before = pos - 2;
            const int after = pos - 1 + int(pattern.size());
            if (before >= 0 && findreplace_p::wordChar(text.at(before)))
                continue;
            if (after < text.size() && findreplace_p::wordChar(text.at(after)))
                continue;
        }
        return pos;
    }
    return 0;
}

int LineColumnToOffset(const QStringList &lines, int line, int column)
{
    int offset = 0;
    for (int i = 0; i < line && i < lines.size(); ++i)
        offset += int(lines.at(i).size()) + 2;
    return offset + column;
}

QPoint OffsetToLineColumn(const QStringList &lines, int offset)
{
    int line = 0;
    while (line < lines.size() && offset > lines.at(line).size()) {
        offset -= int(lines.at(line).size()) + 2;
        ++line;
    }
    // An offset between CR and LF, such as 4 after "abc", has become -1 here and is moved to the
    // start of the next line. For an offset beyond the text the line is lines.size().
    return QPoint(std::max(0, offset), line);
}

// FoundPosition counts within the piece searched. Origin, Backward and StartOffset must stay
// unchanged until FoundOffsetInText is called, as it works out the cut from them.
bool SearchInText(const QString &text, TFindRec &rec)
{
    QString part = text;
    if (rec.Origin == 0)
        part = rec.Backward ? text.left(rec.StartOffset) : text.mid(rec.StartOffset);
    rec.FoundPosition = SearchText(rec.Text, part, rec.WholeWords, rec.CaseSensitive, rec.Backward);
    return rec.FoundPosition > 0;
}

int FoundOffsetInText(const TFindRec &rec)
{
    // Only a forward search from the cursor cuts off the front of the text: start offset 10 and a
    // match at 3 give 13. The other pieces begin at the text's first character.
    return rec.FoundPosition + (rec.Origin == 0 && !rec.Backward ? rec.StartOffset : 0);
}

// The results are cleared first, so after a failed search the record names no class or method.
// With scope 1 an index outside the list finds nothing.
bool FindInMethods(const QString &className, const QList<TMethodCode> &methods, int selected, int selectionStart,
                   TFindRec &rec)
{
    rec.ClassName.clear();
    rec.MethodName.clear();
    rec.FoundPosition = 0;
    if (rec.Scope == 1) {
        if (selected < 0 || selected >= methods.size())
            return false;
        const QString &code = methods.at(selected).Code;
        const int s = rec.Origin == 0 ? selectionStart : 0;
        const QString part = rec.Backward ? code.left(s) : code.mid(s);
        const int pos = SearchText(rec.Text, part, rec.WholeWords, rec.CaseSensitive, rec.Backward);
        if (pos == 0)
            return false;
        rec.ClassName = className;
        rec.MethodName = methods.at(selected).Name;
        // The forward piece starts at s, which has to be added back; the backward piece starts at
        // the beginning of the code.
        rec.FoundPosition = rec.Backward ? pos : s + pos;
        return true;
    }
    const int n = int(methods.size());
    for (int k = 0; k < n; ++k) {
        const int i = rec.Backward ? n - 1 - k : k;
        int base = 0;
        QString code = methods.at(i).Code;
        if (i == selected) {
            base = selectionStart;
            code = code.mid(selectionStart);
        }
        const int pos = SearchText(rec.Text, code, rec.WholeWords, rec.CaseSensitive, rec.Backward);
        if (pos == 0)
            continue;
        rec.ClassName = className;
        rec.MethodName = methods.at(i).Name;
        rec.FoundPosition = base + pos;
        return true;
    }
    return false;
}

bool ContinueInMethods(const QString &className, const QList<TMethodCode> &methods, int selected, int selectionStart,
                       int selectionEnd, TFindRec &rec)
{
    // Without a selected method there is no place to go on from, so a fresh search is made.
    if (selected < 0 || selected >= methods.size())
        return FindInMethods(className, methods, selected, selectionStart, rec);
    rec.FoundPosition = 0;
    // Forward the search goes on after the selection, backward before it: the match that is
    // selected now is never found again.
    const QString &code = methods.at(selected).Code;
    // Origin is not looked at here; the selection alone decides the cut. With a selection from 4
    // to 7, a forward match at 3 in the rest becomes 7 + 3 = 10.
    const QString part = rec.Backward ? code.left(selectionStart) : code.mid(selectionEnd);
    int pos = SearchText(rec.Text, part, rec.WholeWords, rec.CaseSensitive, rec.Backward);
    if (pos > 0) {
        rec.ClassName = className;
        rec.MethodName = methods.at(selected).Name;
        rec.FoundPosition = rec.Backward ? pos : selectionEnd + pos;
        return true;
    }
    if (rec.Scope == 1)
        return false;
    // The selected method has been searched already, so the loop starts at its neighbour and stops
    // when the index leaves the list at either end. On failure FoundPosition is 0, but the names
    // of the last match stay in the record.
    for (int i = rec.Backward ? selected - 1 : selected + 1; i >= 0 && i < methods.size(); i += rec.Backward ? -1 : 1) {
        pos = SearchText(rec.Text, methods.at(i).Code, rec.WholeWords, rec.CaseSensitive, rec.Backward);
        if (pos > 0) {
            rec.ClassName = className;
            rec.MethodName = methods.at(i).Name;
            rec.FoundPosition = pos;
            return true;
        }
    }
    return false;
}

bool FindInTree(QTreeView *tree, const QString &text, bool backward, bool caseSensitive, bool wholeWords,
                bool includeCurrent)
{
    const QAbstractItemModel *model = tree ? tree->model() : nullptr;
    if (!model || text.isEmpty() || !tree->currentIndex().isValid())
        return false;
    // By Qt's convention only column 0 has children, so the walk must not start from another
    // column of the current row.
    QModelIndex at = tree->currentIndex().siblingAtColumn(0);
    // Steps off the current node first; otherwise a repeated search would stop at the node just
    // found.
    if (!includeCurrent)
        at = backward ? findreplace_p::previousInTree(model, at) : findreplace_p::nextInTree(model, at);
    while (at.isValid()) {
        if (findreplace_p::captionMatches(at.data().toString(), text, caseSensitive, wholeWords)) {
            tree->setCurrentIndex(at);
            tree->scrollTo(at);
            return true;
        }
        at = backward ? findreplace_p::previousInTree(model, at) : findreplace_p::nextInTree(model, at);
    }
    return false;
}

} // namespace insight

namespace editorsearch {

int CaretTextOffset(TCodeEditor *editor)
{
    int line = 0;
    int column = 0;
    editor->CaretLineColumn(line, column);
    return insight::LineColumnToOffset(editor->Lines(), line, column);
}

void SetCaretTextOffset(TCodeEditor *editor, int offset)
{
    const QPoint at = insight::OffsetToLineColumn(editor->Lines(), offset);
    editor->SetCaretLineColumn(at.y(), at.x());
}

// Backward the two ends are handed over in reverse order, so that the caret comes to stand at the
// match's first character.
void SelectMatch(TCodeEditor *editor, int position, int length, bool backward)
{
    const QStringList lines = editor->Lines();
    const QPoint from = insight::OffsetToLineColumn(lines, position - 1);
    const QPoint to = insight::OffsetToLineColumn(lines, position - 1 + length);
    if (backward)
        editor->SelectChars(to.y(), to.x(), from.y(), from.x());
    else
        editor->SelectChars(from.y(), from.x(), to.y(), to.x());
}

void SelectionTextOffsets(TCodeEditor *editor, int &start, int &end)
{
    // Set before the selection is asked for, so that an editor without one reports an empty range
    // at the caret.
    start = end = CaretTextOffset(editor);
    if (!editor->hasSelectedText())
        return;
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    const QStringList lines = editor->Lines();
    auto offset = [&](int line, int index) {
        const int column = int(QString::fromUtf8(editor->text(line).toUtf8().left(index)).size());
        return insight::LineColumnToOffset(lines, line, column);
    };
    start = offset(lineFrom, indexFrom);
    end = offset(lineTo, indexTo);
}

bool FindNext(TCodeEditor *editor, TFindRec &rec)
{
    if (rec.Text.isEmpty())
        return false;
    // One rule for where the search starts: forward after the selection, backward before it, so
    // that the match selected now is never found again in either direction.
    int start = 0;
    int end = 0;
    SelectionTextOffsets(editor, start, end);
    rec.StartOffset = rec.Backward ? start : end;
    // The offsets count two characters per line break, so the text searched must have CR LF breaks
    // too; with single-character breaks the match would shift by one for each line above it.
    if (!insight::SearchInText(editor->CrLfText(), rec))
        return false;
    SelectMatch(editor, insight::FoundOffsetInText(rec), int(rec.Text.size()), rec.Backward);
    editor->ensureCursorVisible();
    return true;
}

// The record is taken by value, so the changes to Origin and StartOffset do not reach the caller.
// Each pass reads the text anew, because the last replacement changed it, and searches it from
// offset. The loop ends when nothing is found, on Cancel, or after one match unless all is set.
int Replace(TCodeEditor *editor, TFindRec rec, const QString &replacement, bool all, bool prompt,
            const std::function<TAnswer()> &ask)
{
    int count = 0;
    if (rec.Text.isEmpty())
        return 0;
    // Replace All always runs from the caret; a fresh search over the whole scope would meet
    // its own replacements again.
    if (all)
        rec.Origin = 0;
    // The entire scope is expressed as a start offset: 0 forward, the text's length backward.
    // Origin can then be 0 for each pass, which makes SearchInText cut at offset instead of
    // starting over.
    int offset = rec.Origin == 0 ? CaretTextOffset(editor) : (rec.Backward ? int(editor->CrLfText().size()) : 0);
    rec.Origin = 0;
    // Lives until the function returns, so all replacements of one command fall into one group.
    const TCodeEditor::TUndoGroup group(editor);
    for (;;) {
        rec.StartOffset = offset;
        const QString text = editor->CrLfText();
        if (!insight::SearchInText(text, rec))
            break;
        const int position = insight::FoundOffsetInText(rec);
        SelectMatch(editor, position, int(rec.Text.size()), rec.Backward);
        TAnswer answer = TAnswer::Yes;
        if (prompt && ask)
            answer = ask();
        // Cancel keeps the replacements made so far and leaves the current match selected.
        if (answer == TAnswer::Cancel)
            break;
        if (answer == TAnswer::YesToAll)
            prompt = false;
        // A refused match is passed over without being counted. YesToAll takes the other branch,
        // so the match it was given for is replaced as well.
        if (answer == TAnswer::No) {
            offset = rec.Backward ? position - 1 : position - 1 + int(rec.Text.size());
        } else {
            editor->replaceSelectedText(replacement);
            ++count;
            // Replacing "a" by "aa" in "aXa" finds position 1 and moves offset to 2, then finds
            // position 4 in "aaXa" and moves it to 5, the end of the text: two replacements.
            // Backward only the text before the match is searched next, and the replacement did
            // not move it.
            offset = rec.Backward ? position - 1 : position - 1 + int(replacement.size());
        }
        if (!all)
            break;
    }
    return count;
}

} // namespace editorsearch

void RememberInHistory(QComboBox *box, const QString &text)
{
    if (text.isEmpty())
        return;
    // Runs from the last entry down, because removing one shifts those after it.
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            box->removeItem(i);
    }
    box->insertItem(0, text);
    // Removing the current entry can change the edit text; selecting the new first entry puts the
    // text back.
    box->setCurrentIndex(0);
}

// Makes only the widgets that both dialogs share. The radio buttons stay null until the derived
// constructor makes them, and the widgets here have no parent until its grid takes them.
TSearchOptionsForm::TSearchOptionsForm(QWidget *parent) : QDialog(parent)
{
    TextCB = new QComboBox;
    TextCB->setEditable(true);
    TextCB->setMinimumWidth(260);
    cbCaseSensitive = new QCheckBox(QStringLiteral("Case sensitive"));
    cbWholeWords = new QCheckBox(QStringLiteral("Whole words only"));
}

// StartOffset, FoundPosition and the result names keep their values.
void TSearchOptionsForm::Store(TFindRec &rec) const
{
    rec.Text = TextCB->currentText();
    rec.Backward = rbBackward->isChecked();
    rec.Scope = rbGlobal->isChecked() ? 0 : 1;
    rec.Origin = rbEntireScope->isChecked() ? 1 : 0;
    rec.CaseSensitive = cbCaseSensitive->isChecked();
    rec.WholeWords = cbWholeWords->isChecked();
}

void TSearchOptionsForm::SetScopeFixed(bool global, bool fixed)
{
    (global ? rbGlobal : rbSelectedMethod)->setChecked(true);
    // The parent of the radio button is its group box, so this locks both choices at once; Store
    // still reads the checked one.
    rbGlobal->parentWidget()->setEnabled(!fixed);
}

void TSearchOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TextCB->setFocus();
    // lineEdit() is null for a combo box that is not editable, so this relies on the constructor's
    // setEditable(true). With the old text selected, typing replaces it.
    TextCB->lineEdit()->selectAll();
}

TFindForm::TFindForm(QWidget *parent) : TSearchOptionsForm(parent)
{
    using findreplace_p::radioGroup;
    setWindowTitle(QStringLiteral("Find Text"));
    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("&Text To Find:"));
    label->setBuddy(TextCB);
    grid->addWidget(label, 0, 0);
    grid->addWidget(TextCB, 0, 1, 1, 2);
    auto *options = new QVBoxLayout;
    options->addWidget(cbCaseSensitive);
    options->addWidget(cbWholeWords);
    options->addStretch();
    grid->addLayout(options, 1, 0);
    grid->addWidget(radioGroup(QStringLiteral(" Direction "), rbForward, QStringLiteral("Forward"), rbBackward,
                               QStringLiteral("Backward")), 1, 1);
    grid->addWidget(radioGroup(QStringLiteral(" Scope "), rbGlobal, QStringLiteral("Global"), rbSelectedMethod,
                               QStringLiteral("Selected method")), 2, 0);
    grid->addWidget(radioGroup(QStringLiteral(" Origin "), rbFromCursor, QStringLiteral("From cusor"), rbEntireScope,
                               QStringLiteral("Entire scope")), 2, 1);
    // One button of each pair has to be checked, since Store reads one of the two and takes the
    // other as its opposite.
    rbForward->setChecked(true);
    rbSelectedMethod->setChecked(true);
    rbFromCursor->setChecked(true);
    auto *buttons = new QVBoxLayout;
    btnOK = new QPushButton(QStringLiteral("&OK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 2, 2, 1);
    // The history changes only on OK; Cancel leaves it as it was.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Remember();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFindForm::Remember() { RememberInHistory(TextCB, TextCB->currentText()); }

TReplaceForm::TReplaceForm(QWidget *parent) : TSearchOptionsForm(parent)
{
    using findreplace_p::radioGroup;
    setWindowTitle(QStringLiteral("Replace Text"));
    auto *grid = new QGridLayout(this);
    ReplaceCB = new QComboBox;
    ReplaceCB->setEditable(true);
    auto *findLabel = new QLabel(QStringLiteral("&Text To Find:"));
    findLabel->setBuddy(TextCB);
    auto *replaceLabel = new QLabel(QStringLiteral("&Replace With:"));
    replaceLabel->setBuddy(ReplaceCB);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(TextCB, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(ReplaceCB, 1, 1);
    cbPromtOnReplace = new QCheckBox(QStringLiteral("Promt on replace"));
    cbPromtOnReplace->setChecked(true);
    auto *options = new QVBoxLayout;
    options->addWidget(cbCaseSensitive);
    options->addWidget(cbWholeWords);
    options->addWidget(cbPromtOnReplace);
    options->addStretch();
    grid->addLayout(options, 2, 0);
    grid->addWidget(radioGroup(QStringLiteral("Direction"), rbForward, QStringLiteral("Forward"), rbBackward,
                               QStringLiteral("Backward")), 2, 1);
    grid->addWidget(radioGroup(QStringLiteral(" Scope "), rbGlobal, QStringLiteral("Global"), rbSelectedMethod,
                               QStringLiteral("Selected method")), 3, 0);
    grid->addWidget(radioGroup(QStringLiteral(" Origin "), rbFromCursor, QStringLiteral("From cusor"), rbEntireScope,
                               QStringLiteral("Entire scope")), 3, 1);
    rbForward->setChecked(true);
    rbSelectedMethod->setChecked(true);
    // Unlike the Find dialog, this one starts with the entire scope, which Store turns into Origin
    // 1.
    rbEntireScope->setChecked(true);
    auto *buttons = new QVBoxLayout;
    btnOK = new QPushButton(QStringLiteral("&OK"));
    btnOK->setDefault(true);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    btnHelp = new QPushButton(QStringLiteral("&Help"));
    for (QPushButton *b : {btnOK, btnReplaceAll, btnCancel, btnHelp})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 4, 1);
    // RememberInHistory ignores empty text, so replacing with nothing leaves the replacement
    // history unchanged.
    auto remember = [this] {
        RememberInHistory(TextCB, TextCB->currentText());
        RememberInHistory(ReplaceCB, ReplaceCB->currentText());
    };
    connect(btnOK, &QPushButton::clicked, this, [this, remember] {
        remember();
        accept();
    });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this, remember] {
        remember();
        // Replace sets Origin to 0 itself when all is set; checking the button here makes Store
        // give the same value.
        rbFromCursor->setChecked(true);
        // The result 2 differs from QDialog's Rejected (0) and Accepted (1), so it tells this
        // button from OK and Cancel.
        done(ReplaceAll);
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
