#pragma once
// The highlighters of the code editor: our own ObjectScript lexer, and Basic on the editor
// component's built-in "vb" lexer.

#include "ide/codeeditor/qsciincludes.h"

#include <QList>
#include <QString>

// ObjectScript: labels in column 1, commands, ";", "//", "#;" and "/* */" comments (the last
// may span lines), strings with doubled quotes, numbers, $functions, $$labels, $$$macros,
// "##class(...)" references, the dots of dot blocks and preprocessor lines.
class TObjectScriptLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default = 0, Comment, String, Label, Number, Function, Macro, Preprocessor, Command, ClassRef, DotBlock };
    static constexpr int StyleCount = DotBlock + 1;

    explicit TObjectScriptLexer(QObject *parent = nullptr);
    const char *language() const override { return "ObjectScript"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // The styles of one line's characters; inBlockComment carries an open "/*" from line to line.
    static QList<int> StyleLine(const QString &line, bool &inBlockComment);
    static QList<int> StyleLine(const QString &line)
    {
        bool block = false;
        return StyleLine(line, block);
    }
};

class TBasicLexer : public QsciLexer {
    Q_OBJECT
public:
    explicit TBasicLexer(QObject *parent = nullptr) : QsciLexer(parent) {}
    const char *language() const override { return "Basic"; }
    const char *lexer() const override { return "vb"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    const char *keywords(int set) const override;
};
