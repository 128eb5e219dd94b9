#pragma once
// Find and replace in the code editors: the find record shared by Find, Search Again, Replace
// and incremental search; the text search; the conversion between caret and text offsets (a
// line break counts two characters, as the server and the documents count them); the search
// over the code of a class's methods; the caption search in a tree; and the two dialogs.

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTreeView;
class TCodeEditor;

struct TFindRec {
    int Origin = 0; // 0 from the cursor, 1 the entire scope
    bool WholeWords = false;
    bool CaseSensitive = false;
    int Scope = 1; // 0 all methods of the class, 1 the selected method
    bool Backward = false;
    int StartOffset = 0;
    QString Text;
    QString ClassName;
    QString MethodName;
    int FoundPosition = 0;
};

namespace insight {

// The 1-based position of the first match (the last one backward); 0 when none.
int SearchText(const QString &pattern, const QString &text, bool wholeWords, bool caseSensitive, bool backward);
// The number of characters before (line, column) with CR LF line breaks.
int LineColumnToOffset(const QStringList &lines, int line, int column);
QPoint OffsetToLineColumn(const QStringList &lines, int offset); // x column, y line
// Cuts the text at the find record's start offset (from the cursor) and searches it.
bool SearchInText(const QString &text, TFindRec &rec);
// Where a match found by SearchInText stands in the whole text (1-based).
int FoundOffsetInText(const TFindRec &rec);

// One method of the class being searched.
struct TMethodCode {
    QString Name;
    QString Code;
};
// The class-wide search: from the selected method (searched from selectionStart on) onwards, or
// within it only (scope 1); fills ClassName, MethodName and FoundPosition.
bool FindInMethods(const QString &className, const QList<TMethodCode> &methods, int selected, int selectionStart,
                   TFindRec &rec);
// Search Again: the selected method's text after the selection (before it backward), then the
// following (preceding) methods for the global scope; no wrap-around.
bool ContinueInMethods(const QString &className, const QList<TMethodCode> &methods, int selected, int selectionStart,
                       int selectionEnd, TFindRec &rec);

// The caption search in a tree, in tree order from the current node (itself when included).
// Whole words need a blank on both sides. The found node becomes current.
bool FindInTree(QTreeView *tree, const QString &text, bool backward, bool caseSensitive, bool wholeWords,
                bool includeCurrent);

} // namespace insight

// The editor side of Find, Search Again and Replace.
namespace editorsearch {

int CaretTextOffset(TCodeEditor *editor);
void SetCaretTextOffset(TCodeEditor *editor, int offset);
// Selects the match at the 1-based whole-text position; the caret at its end (forward).
void SelectMatch(TCodeEditor *editor, int position, int length, bool backward);
// The text offsets of the selection's first character and of the character after it (both the
// caret's offset when nothing is selected).
void SelectionTextOffsets(TCodeEditor *editor, int &start, int &end);
// Find or Search Again from the record (the start offset taken from the caret).
bool FindNext(TCodeEditor *editor, TFindRec &rec);

enum class TAnswer { Yes, No, YesToAll, Cancel };
// Replace (one occurrence) or Replace All from the caret. The search goes on after each
// replaced text (before it backward), so a replacement that holds the searched text is never
// found again and the command always ends. The answer callback is asked while prompting is on.
// Returns the number of replacements.
int Replace(TCodeEditor *editor, TFindRec rec, const QString &replacement, bool all, bool prompt,
            const std::function<TAnswer()> &ask);

} // namespace editorsearch

// What the Find and Replace dialogs share: the text box with its history and the options.
class TSearchOptionsForm : public QDialog {
    Q_OBJECT
public:
    QComboBox *TextCB = nullptr;
    QRadioButton *rbForward = nullptr, *rbBackward = nullptr;
    QRadioButton *rbGlobal = nullptr, *rbSelectedMethod = nullptr;
    QRadioButton *rbFromCursor = nullptr, *rbEntireScope = nullptr;
    QCheckBox *cbCaseSensitive = nullptr, *cbWholeWords = nullptr;

    // The dialog's options into the record (text included).
    void Store(TFindRec &rec) const;
    void SetScopeFixed(bool global, bool fixed);

protected:
    explicit TSearchOptionsForm(QWidget *parent);
    void showEvent(QShowEvent *event) override;
};

// "Find Text".
class TFindForm : public TSearchOptionsForm {
    Q_OBJECT
public:
    explicit TFindForm(QWidget *parent = nullptr);
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    // Moves the entered text to the top of the history.
    void Remember();
};

// "Replace Text".
class TReplaceForm : public TSearchOptionsForm {
    Q_OBJECT
public:
    enum { ReplaceAll = 2 };
    explicit TReplaceForm(QWidget *parent = nullptr);
    QComboBox *ReplaceCB = nullptr;
    QCheckBox *cbPromtOnReplace = nullptr;
    QPushButton *btnOK = nullptr, *btnReplaceAll = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;
};

// Moves text to the top of a combo box's history (an equal entry, without regard to case, goes).
void RememberInHistory(QComboBox *box, const QString &text);
