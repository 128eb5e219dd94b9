#pragma once
// The one code editor of the development environment (routines, CSP pages, methods, SQL,
// templates): a QScintilla editor with our highlighters, whole-line access, the code-insight
// popups (completion, parameter hint, templates), incremental search, the ten bookmarks, the
// editing commands (comment toggle, prefix continuation on Enter, brace jump, keyboard macros)
// and the options it takes its look from.

#include "ide/codeeditor/completion.h"
#include "ide/codeeditor/editorcommands.h"
#include "ide/codeeditor/insightservices.h"
#include "ide/codeeditor/lexers.h"
#include "ide/codeeditor/qsciincludes.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class TPopupCacheHint;

// The completion and template list: a kind column, the name in bold and the rest after it.
class TCompletionPopup : public QListWidget {
    Q_OBJECT
public:
    explicit TCompletionPopup(QWidget *owner);

    // Templates show "name=description" with the description in bold.
    bool TemplateMode = false;
    void SetLists(const QStringList &items, const QStringList &keys);
    // Shows the items whose key or name begins with the typed text (without regard to case).
    // False when none does.
    bool Filter(const QString &typed);
    QString CurrentItemText() const;
    QStringList VisibleItems() const;
    void ShowBelow(const QPoint &screenPoint);

private:
    QStringList FItems;
    QStringList FKeys;
};

class TCodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    enum TLanguage { lgObjectScript, lgBasic, lgHtml, lgSql, lgPlain };

    explicit TCodeEditor(QWidget *parent = nullptr);
    ~TCodeEditor() override;

    void SetLanguage(TLanguage language);
    TLanguage Language() const { return FLanguage; }
    // Where the editor works: routine and CSP editors follow from the language unless set.
    void SetRole(TEditorRole role)
    {
        FRole = role;
        FRoleSet = true;
    }
    TEditorRole Role() const;
    // The program's code-insight services (the current ones unless set); none switches code
    // insight off.
    void SetServices(TCodeInsightServices *services);
    TCodeInsightServices *Services() const { return FServices; }

    // The text as lines without their line breaks; setting them marks the editor not modified,
    // empties the undo list and puts the editor's bookmarks back.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    // Lines are joined with CR LF, as the server and the documents count them.
    QString CrLfText() const;

    // The caret and selections in characters (not the component's bytes).
    void CaretLineColumn(int &line, int &column) const;
    void SetCaretLineColumn(int line, int column);
    // Anchor at the first point, caret at the second.
    void SelectChars(int fromLine, int fromColumn, int toLine, int toColumn);

    // Puts the caret at the start of line (from 0) and scrolls so that it stands a third down
    // the view: the top line becomes max(0, line + 1 - visible lines / 3).
    void ShowLine(int line);
    int VisibleLines();
    // The word around the caret, delimited by blanks, tabs and "(),.;".
    QString WordAtCaret() const;

    // Undoes the last change as a quiet change (below).
    void UndoQuietly();

    // Changes made while a TQuietChanges of the editor lives are the program's own: the
    // handlers of user changes ask IsQuiet and leave them alone. (Blocking the editor's signals
    // instead would keep its modified flag from following.)
    bool IsQuiet() const { return FQuiet > 0; }
    class TQuietChanges {
    public:
        explicit TQuietChanges(TCodeEditor *editor) : FEditor(editor) { ++FEditor->FQuiet; }
        ~TQuietChanges() { --FEditor->FQuiet; }
        TQuietChanges(const TQuietChanges &) = delete;
        TQuietChanges &operator=(const TQuietChanges &) = delete;

    private:
        TCodeEditor *FEditor;
    };
    // One undo step for everything done while it lives.
    class TUndoGroup {
    public:
        explicit TUndoGroup(TCodeEditor *editor) : FEditor(editor) { FEditor->beginUndoAction(); }
        ~TUndoGroup() { FEditor->endUndoAction(); }
        TUndoGroup(const TUndoGroup &) = delete;
        TUndoGroup &operator=(const TUndoGroup &) = delete;

    private:
        TCodeEditor *FEditor;
    };

    void ApplyOptions(const TEditorOptions &options);

    // ---- Code insight ------------------------------------------------------------------------
    // Opens the completion list (Ctrl+Space, or automatically after a "."); false when refused.
    bool ExecuteCompletion();
    TCompletionPopup *CompletionPopup() const { return FPopup; }
    // Writes a display text of the list over the word at the caret.
    void InsertCompletionItem(const QString &itemText);
    void ShowParamHint();
    void UpdateParamHint();
    TPopupCacheHint *ParamHint() const { return FHint; }
    bool HintShown() const;
    int HintParamCount() const;
    QPoint CaretScreenPoint() const;
    // Ctrl+J: the template named by the word before the caret, or the list of candidates.
    bool ExecuteTemplate();
    void InsertTemplate(const QString &code);
    int AutoActivateDelay = -1; // -1: the setting
    int HintDelay = 500;
    int HintUpdateDelay = 500;

    // ---- Commands ------------------------------------------------------------------------------
    void ToggleCommentCommand();
    bool AutoIndentOnEnterCommand();
    bool JumpToMatchingBrace();

    // ---- Bookmarks -----------------------------------------------------------------------------
    // The owner of this editor's bookmarks: the method shown (class editor), else the editor.
    QString BookmarkMethod;
    void SetBookmark(int number);
    void GotoBookmark(int number);
    // The line (from 0) of the editor's own mark, -1 when it has none.
    int BookmarkLine(int number) const;
    bool BookmarkOnCaretLine(int &number) const;
    void RestoreBookmarks();
    void ToggleBookmarkFromMenu(int number);
    QMenu *CreateEditorPopupMenu(QWidget *parent);

Q_SIGNALS:
    void CtrlEnterPressed();
    void FocusEntered();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool handleIncrementalSearch(QKeyEvent *event);
    bool handleCompletionKeys(QKeyEvent *event);
    bool handleShortcuts(QKeyEvent *event);
    void refilterCompletion();
    void showCaretPosition();
    void closeCompletion();
    void hideHint();
    void setOwnMark(int number, int line);
    void clearOwnMark(int number);
    void syncBookmarkLines();
    bool ownsBookmark(const struct TGlobalBookmark &bookmark) const;
    int insightLanguage() const;
    void styleLexer();

    TLanguage FLanguage = lgPlain;
    TEditorRole FRole = TEditorRole::Plain;
    bool FRoleSet = false;
    int FQuiet = 0;
    QPointer<TCodeInsightServices> FServices;
    TCompletionPopup *FPopup = nullptr;
    int FPopupStartColumn = 0; // where the typed text the list filters by begins
    QString FPopupStart;
    TPopupCacheHint *FHint = nullptr;
    QString FHintCallName;
    int FHintParenPos = -1;
    QTimer FAutoActivate;
    QTimer FHintTimer;
    QTimer FHintUpdateTimer;
    int FMarks[10];
    TEditorOptions FOptions;
};
