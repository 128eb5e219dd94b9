#pragma once
// The editing commands the code editor adds, as text operations: toggling ";" comments,
// continuing comment and dot-block prefixes on Enter, the matching brace, the other form of a
// routine, the caret display; and the options every editor takes its look from.

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

namespace insight {

// Comments the lines out, or back in when the text as a whole begins with the mark. Every line
// ends with a line break afterwards.
QString ToggleComment(const QString &text, const QString &mark);

struct TEnterSplit {
    bool Handled = false;
    QString Line;    // the caret's line after the cut
    QString NewLine; // the line inserted after it
    int Column = 0;  // the caret's column on the new line
};
// Enter on a ";" comment or dot-block line continues the prefix on a new line.
TEnterSplit AutoIndentOnEnter(const QString &line, int caretColumn);

// The brace that matches the "{" or "}" at (line, column); braces in comments and strings do not
// count. False when there is none or the character is no brace.
bool MatchingBrace(const QStringList &lines, int line, int column, int &matchLine, int &matchColumn);

// ABC.MAC <-> ABC.INT; empty for any other name. A trailing modified mark is ignored.
QString OtherRoutineName(QString name);

// "column:line" of the caret (both from 1); with countEmptyLines off the blank lines up to the
// caret's line are not counted. Empty when the caret's line lies beyond the text.
QString CaretPositionText(const QStringList &lines, int line, int column, bool countEmptyLines);

} // namespace insight

struct TStyleOption {
    QColor Foreground;
    QColor Background; // invalid: the editor's paper
    bool Bold = false;
    bool Italic = false;
};

// What the options dialog sets for every code editor.
struct TEditorOptions {
    QString FontName = QStringLiteral("Courier New");
    int FontSize = 10;
    int FontCharSet = 0;
    int TabSize = 4;
    bool AutoIndent = true;
    bool SmartTab = false;
    bool TabsToSpaces = true;
    // ObjectScript styles by the lexer's style name ("Comment", "String", ...); a style missing
    // here keeps the lexer's default.
    QHash<QString, TStyleOption> Styles;
};
