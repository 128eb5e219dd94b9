#pragma once
// The one code editor of the development environment (routines, CSP pages, templates): a
// QScintilla editor with our ObjectScript highlighting, Basic and HTML highlighting, whole-line
// access, the Ctrl+Enter request and the focus notification the source services need.

#include "ide/sources/qsciincludes.h"

#include <QStringList>

// ObjectScript: labels at the line start, comments (";", "//", "#;"), strings with doubled
// quotes, numbers, $functions and $$$macros, preprocessor lines ("#include", "#define").
class TObjectScriptLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default = 0, Comment, String, Label, Number, Function, Macro, Preprocessor };

    explicit TObjectScriptLexer(QObject *parent = nullptr);
    const char *language() const override { return "ObjectScript"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // The styles of one line's characters, as styleText gives them (for tests).
    static QList<int> StyleLine(const QString &line);
};

class TCodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    enum TLanguage { lgObjectScript, lgBasic, lgHtml, lgPlain };

    explicit TCodeEditor(QWidget *parent = nullptr);

    void SetLanguage(TLanguage language);
    TLanguage Language() const { return FLanguage; }

    // The text as lines without their line breaks; setting them marks the editor not modified
    // and empties the undo list.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    // Lines are joined with CR LF, as the server and the documents count them.
    QString CrLfText() const;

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

Q_SIGNALS:
    void CtrlEnterPressed();
    void FocusEntered();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    TLanguage FLanguage = lgPlain;
    int FQuiet = 0;
};
