#include "ide/codeeditor/lexers.h"

#include <QFontDatabase>
#include <QSet>

namespace lexers_p {
namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('%'); }

const QSet<QString> &commands()
{
    // Built once on first use and then shared. Entries must be in lower case, because the scanner
    // lowers a word before looking it up.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *w : {"b", "break", "c", "close", "catch", "continue", "d", "do", "e", "else", "elseif", "f",
                              "for", "g", "goto", "h", "halt", "hang", "i", "if", "j", "job", "k", "kill", "l", "lock",
                              "m", "merge", "n", "new", "o", "open", "q", "quit", "r", "read", "s", "set", "tcommit",
                              "tro", "trollback", "ts", "tstart", "throw", "try", "u", "use", "v", "view", "w", "while",
                              "write", "x", "xecute", "zbreak", "zkill", "zn", "znspace", "zw", "zwrite", "zt", "ztrap",
                              "return", "ret"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return set;
}

} // namespace
} // namespace lexers_p

TObjectScriptLexer::TObjectScriptLexer(QObject *parent) : QsciLexerCustom(parent)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setDefaultFont(font);
    // Entry k is the colour of style number k, so this array and the names in description() must
    // both follow the order of the style constants.
    static const QColor colours[StyleCount] = {QColor(Qt::black),         QColor(0x00, 0x80, 0x00),
                                               QColor(0x80, 0x00, 0x80), QColor(0x00, 0x00, 0xA0),
                                               QColor(0x80, 0x40, 0x00), QColor(0x00, 0x00, 0xC0),
                                               QColor(0x80, 0x00, 0x40), QColor(0x60, 0x60, 0x60),
                                               QColor(0x00, 0x00, 0x80), QColor(0x00, 0x60, 0x80),
                                               QColor(0xA0, 0xA0, 0xA0)};
    for (int style = 0; style < StyleCount; ++style) {
        setColor(colours[style], style);
        QFont f = font;
        f.setBold(style == Label || style == Command);
        setFont(f, style);
    }
}

QString TObjectScriptLexer::description(int style) const
{
    // An empty name is how a QScintilla lexer reports that a style number is not in use, hence the
    // range check before indexing.
    static const char *const names[StyleCount] = {"Default", "Comment", "String",  "Label",    "Number",  "Function",
                                                  "Macro",   "Preprocessor", "Command", "ClassRef", "DotBlock"};
    return style >= 0 && style < StyleCount ? QString::fromLatin1(names[style]) : QString();
}

// Returns one style per UTF-16 unit of the line. The flag is input and output: it says whether the
// line begins inside a block comment and is updated to how it ends.
QList<int> TObjectScriptLexer::StyleLine(const QString &line, bool &inBlockComment)
{
    QList<int> styles(line.size(), Default);
    auto fill = [&](qsizetype from, qsizetype to, int style) {
        // The upper bound is clipped to the line, so callers may pass an end beyond it, as the
        // string branch does for a missing closing quote.
        for (qsizetype k = from; k < to && k < line.size(); ++k)
            styles[k] = style;
    };
    qsizetype i = 0;
    if (inBlockComment) {
        const qsizetype end = line.indexOf(QLatin1String("*/"));
        if (end < 0) {
            fill(0, line.size(), Comment);
            return styles;
        }
        fill(0, end + 2, Comment);
        inBlockComment = false;
        i = end + 2;
    } else {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('#')) && !trimmed.startsWith(QLatin1String("#;"))
            && !trimmed.startsWith(QLatin1String("##"))) {
            fill(0, line.size(), Preprocessor);
            return styles;
        }
        // A label begins in column 0, so an indented line leaves i at 0 and nothing is filled.
        while (i < line.size() && lexers_p::isNameChar(line.at(i)))
            ++i;
        fill(0, i, Label);
    }
    // Leading dots (after the label or the indent) open dot blocks. A command word is followed by
    // a postcondition, one blank and its argument, or two blanks when it takes none; the next
    // command comes after the blank that ends the argument.
    bool commandPosition = true;
    bool afterCommand = false;
    bool waiting = false;
    bool argument = false;
    while (i < line.size()) {
        const QChar c = line.at(i);
        const QStringView two = QStringView(line).mid(i, 2);
        if (two == QLatin1String("/*")) {
            const qsizetype end = line.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                fill(i, line.size(), Comment);
                inBlockComment = true;
                break;
            }
            fill(i, end + 2, Comment);
            i = end + 2;
            continue;
        }
        // A ";" or "//" within a string does not get here, because the string branch moves i past
        // the closing quote in one step.
        if (c == QLatin1Char(';') || two == QLatin1String("//") || two == QLatin1String("#;")) {
            fill(i, line.size(), Comment);
            break;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (afterCommand) {
                afterCommand = false;
                waiting = true;
                commandPosition = false;
            } else if (waiting || argument) {
                waiting = false;
                argument = false;
                commandPosition = true;
            }
            ++i;
            continue;
        }
        if (waiting) {
            waiting = false;
            argument = true;
        }
        // A dot keeps commandPosition, so in ". . set x=1" both dots are marked and "set" is still
        // seen as a command.
        if (c == QLatin1Char('.') && commandPosition) {
            styles[i] = DotBlock;
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < line.size()) {
                if (line.at(j) == QLatin1Char('"')) {
                    // A doubled quote is a quote character inside the string, so both are skipped.
                    // "a""b" is therefore one string of six characters.
                    if (j + 1 < line.size() && line.at(j + 1) == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            fill(i, j + 1, String);
            i = j + 1;
            commandPosition = false;
            continue;
        }
        if (two == QLatin1String("##")) {
            qsizetype j = i + 2;
            while (j < line.size() && lexers_p::isNameChar(line.at(j)))
                ++j;
            // The reference includes its parentheses up to the first ")", as in
            // "##class(Demo.Item)". Without one it runs to the end of the line.
            if (j < line.size() && line.at(j) == QLatin1Char('(')) {
                const qsizetype close = line.indexOf(QLatin1Char(')'), j);
                j = close < 0 ? line.size() : close + 1;
            }
            fill(i, j, ClassRef);
            i = j;
            commandPosition = false;
            continue;
        }
        if (c == QLatin1Char('$')) {
            qsizetype j = i;
            while (j < line.size() && line.at(j) == QLatin1Char('$'))
                ++j;
            // One or two dollar signs mean a function, as in "$piece" or "$$Sum", and three or
            // more a macro, as in "$$$Max".
            const int style = j - i >= 3 ? Macro : Function;
            while (j < line.size() && lexers_p::isNameChar(line.at(j)))
                ++j;
            fill(i, j, style);
            i = j;
            commandPosition = false;
            continue;
        }
        // The digit in "x1" belongs to a name, so a number may start only where no name character
        // stands before it.
        if (c.isDigit() && (i == 0 || !lexers_p::isNameChar(line.at(i - 1)))) {
            qsizetype j = i;
            while (j < line.size() && (line.at(j).isDigit() || line.at(j) == QLatin1Char('.')))
                ++j;
            fill(i, j, Number);
            i = j;
            commandPosition = false;
            continue;
        }
        if (c.isLetter() && commandPosition) {
            qsizetype j = i;
            while (j < line.size() && c.isLetter() && line.at(j).isLetter())
                ++j;
            const bool ends = j >= line.size() || line.at(j) == QLatin1Char(' ') || line.at(j) == QLatin1Char(':')
                              || line.at(j) == QLatin1Char('\t');
            // The word must match as a whole: "quit:x" holds the command "quit", while the letters
            // of "setx=1" form "setx", which is not in the set.
            if (ends && lexers_p::commands().contains(line.mid(i, j - i).toLower())) {
                fill(i, j, Command);
                afterCommand = true;
            }
            i = j;
            commandPosition = false;
            continue;
        }
        commandPosition = false;
        ++i;
    }
    return styles;
}

void TObjectScriptLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    int line = 0;
    int index = 0;
    ed->lineIndexFromPosition(start, &line, &index);
    int lastLine = 0;
    ed->lineIndexFromPosition(end, &lastLine, &index);
    // Line state 1: the line ends inside a "/*" comment.
    bool block = line > 0 && ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line - 1) == 1;
    startStyling(int(ed->positionFromLineIndex(line, 0)));
    const int total = ed->lines();
    for (int l = line; l < total; ++l) {
        const QString text = ed->text(l);
        const QList<int> styles = StyleLine(text, block);
        // Scintilla styles bytes: each character's style covers its UTF-8 bytes.
        for (qsizetype k = 0; k < text.size(); ++k) {
            const QChar c = text.at(k);
            // The lengths must add up to the bytes of the line, or later styles would shift. A
            // surrogate pair counts 0 for its first half and its full four bytes for the second.
            const int length = c.isHighSurrogate() ? 0 : int(QString(c.isLowSurrogate() ? text.mid(k - 1, 2) : text.mid(k, 1)).toUtf8().size());
            if (length == 0)
                continue;
            const bool lineBreak = c == QLatin1Char('\r') || c == QLatin1Char('\n');
            setStyling(length, lineBreak ? Default : styles.value(k, Default));
        }
        // A line whose end state changed restyles the lines below it too.
        const bool old = ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, l) == 1;
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, l, block ? 1 : 0);
        if (l >= lastLine && old == block)
            break;
    }
}

QString TBasicLexer::description(int style) const { return style == 0 ? QStringLiteral("Default") : QString(); }

QColor TBasicLexer::defaultColor(int style) const
{
    // Styles not listed fall back to the default of the base class.
    switch (style) {
    case 1: return QColor(0x00, 0x80, 0x00); // comment
    case 3: return QColor(0x00, 0x00, 0xC0); // keyword
    case 4: return QColor(0x80, 0x00, 0x80); // string
    case 2: return QColor(0x80, 0x40, 0x00); // number
    default: return QsciLexer::defaultColor(style);
    }
}

const char *TBasicLexer::keywords(int set) const
{
    // The trailing blank in each literal separates its last word from the first of the next;
    // without it "function" and "goto" would join into one word. A null result tells QScintilla
    // there is no such keyword set.
    if (set == 1)
        return "and as byval byref call case dim do each else elseif end error exit false for function "
               "goto if in is loop me mod new next not nothing on or print println private public "
               "redim return select set step sub then to true until wend while with";
    return nullptr;
}
