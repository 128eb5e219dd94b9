/*
 * Text operations behind the editor's commands, working on the strings and line lists passed in
 * and keeping no state between calls. Commenting, the Enter key, routine names and the caret
 * display each scan their text directly and return a new string or a small result. The brace
 * search first has the whole text marked, character by character, as code or not code, then walks
 * from the starting brace and counts nesting. Lines and columns count from 0, except in the caret
 * text made for display.
 */
#include "ide/codeeditor/editorcommands.h"

#include <algorithm>
#include <vector>

namespace editorcommands_p {
namespace {

bool blankOrControl(QChar c) { return c == QLatin1Char(' ') || c.unicode() < 32; }

QString stripLeading(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && blankOrControl(text.at(i)))
        ++i;
    return text.mid(i);
}

bool tabOrBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Which characters of the text count as code for the brace jump: not inside a string, a ";" or
// "//" comment, or a "/* */" comment (which may run over several lines).
std::vector<std::vector<bool>> codeMask(const QStringList &lines)
{
    // The mask has one entry per character of each line, so it takes the same line and column as
    // the text. The block flag outlives a line, whereas string starts anew on each one: an
    // unclosed quote hides braces only up to the end of its own line.
    std::vector<std::vector<bool>> mask;
    bool block = false;
    for (const QString &line : lines) {
        std::vector<bool> m(size_t(line.size()), false);
        bool string = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
            if (block) {
                if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                    block = false;
                    ++i;
                }
                continue;
            }
            if (string) {
                if (c == QLatin1Char('"'))
                    string = false;
                continue;
            }
            if (c == QLatin1Char('"')) {
                string = true;
                continue;
            }
            if (c == QLatin1Char(';'))
                break;
            if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                break;
            if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                block = true;
                ++i;
                continue;
            }
            m[size_t(i)] = true;
        }
        mask.push_back(std::move(m));
    }
    return mask;
}

} // namespace
} // namespace editorcommands_p

namespace insight {

QString ToggleComment(const QString &text, const QString &mark)
{
    using namespace editorcommands_p;
    // The first visible text sets the direction for all lines: either marked lines lose the mark
    // and the others stay, or unmarked lines gain it, so no line is marked twice.
    const bool remove = stripLeading(text).startsWith(mark);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A text that ends with a line break has no further line after it.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString result;
    for (QString line : lines) {
        const bool cr = line.endsWith(QLatin1Char('\r'));
        if (cr)
            line.chop(1);
        const bool marked = stripLeading(line).startsWith(mark);
        if (remove && marked) {
            line.remove(line.indexOf(mark), mark.size());
        } else if (!remove && !marked && !line.isEmpty()) {
            qsizetype at = 0;
            while (at < line.size() && tabOrBlank(line.at(at)))
                ++at;
            // A line of blanks has no text to put the mark before, so it goes before the last
            // character: three blanks become two blanks, the mark and one blank. Empty lines were
            // excluded above, which keeps the index from falling below 0.
            if (at == line.size())
                at = line.size() - 1;
            line.insert(at, mark);
        }
        result += line + (cr ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    }
    return result;
}

TEnterSplit AutoIndentOnEnter(const QString &line, int caretColumn)
{
    using namespace editorcommands_p;
    TEnterSplit split;
    if (line.isEmpty())
        return split;
    int p = 0;
    while (p < line.size() && tabOrBlank(line.at(p)))
        ++p;
    const QString indent = line.left(p);
    // A blank line, or a caret not yet past the first visible character, is left unhandled.
    if (p >= line.size() || p >= caretColumn)
        return split;
    QString prefix;
    if (line.at(p) == QLatin1Char(';')) {
        prefix = QStringLiteral(";");
        ++p;
    } else if (line.at(p) == QLatin1Char('.')) {
        prefix = QStringLiteral(".");
        ++p;
        while (p < line.size() && (tabOrBlank(line.at(p)) || line.at(p) == QLatin1Char('.') || line.at(p) == QLatin1Char(';')))
            prefix += line.at(p++);
    } else {
        return split;
    }
    QString rest = line.mid(caretColumn);
    const bool restEmpty = std::all_of(rest.begin(), rest.end(), tabOrBlank);
    QString gap;
    if (!restEmpty) {
        gap = rest;
    } else {
        while (p < line.size() && tabOrBlank(line.at(p)))
            gap += line.at(p++);
    }
    // Nothing follows the prefix and its blanks, so a bare ";" is not continued.
    if (p >= line.size())
        return split;
    split.Handled = true;
    split.Line = restEmpty ? line : line.left(caretColumn);
    split.NewLine = indent + prefix + gap;
    // The caret lands before the gap, not after it. With "  ; abc" and the caret at the end, the
    // new line is "  ; " and the column is 3.
    split.Column = int(indent.size() + prefix.size());
    return split;
}

bool MatchingBrace(const QStringList &lines, int line, int column, int &matchLine, int &matchColumn)
{
    if (line < 0 || line >= lines.size() || column < 0 || column >= lines.at(line).size())
        return false;
    const QChar start = lines.at(line).at(column);
    const bool forward = start == QLatin1Char('{');
    if (!forward && start != QLatin1Char('}'))
        return false;
    const auto mask = editorcommands_p::codeMask(lines);
    const QChar same = forward ? QLatin1Char('{') : QLatin1Char('}');
    const QChar other = forward ? QLatin1Char('}') : QLatin1Char('{');
    // Counts braces of the starting kind still open. In "{a{b}c}" from column 0, the inner "{"
    // makes it 1, the "}" at 4 brings it back to 0 and the "}" at 6 is the match.
    int depth = 0;
    int l = line;
    int c = column + (forward ? 1 : -1);
    while (l >= 0 && l < lines.size()) {
        const QString &text = lines.at(l);
        for (; c >= 0 && c < text.size(); c += forward ? 1 : -1) {
            if (!mask[size_t(l)][size_t(c)])
                continue;
            if (text.at(c) == other) {
                if (depth == 0) {
                    matchLine = l;
                    matchColumn = c;
                    return true;
                }
                --depth;
            } else if (text.at(c) == same) {
                ++depth;
            }
        }
        l += forward ? 1 : -1;
        // Going back, an empty line gives -1, so the inner loop is skipped and the walk moves on.
        if (l >= 0 && l < lines.size())
            c = forward ? 0 : int(lines.at(l).size()) - 1;
    }
    return false;
}

QString OtherRoutineName(QString name)
{
    while (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    name = name.trimmed();
    if (name.endsWith(QLatin1String(".MAC")))
        return name.left(name.size() - 4) + QStringLiteral(".INT");
    if (name.endsWith(QLatin1String(".INT")))
        return name.left(name.size() - 4) + QStringLiteral(".MAC");
    return QString();
}

QString CaretPositionText(const QStringList &lines, int line, int column, bool countEmptyLines)
{
    int shown = line + 1;
    if (!countEmptyLines) {
        if (line >= lines.size())
            return QString();
        for (int i = 0; i <= line; ++i) {
            const QString &text = lines.at(i);
            // Empty lines pass this test too, and the caret's own line is included: at index 4
            // with two blank lines among the first five, the line shown is 3.
            if (std::all_of(text.begin(), text.end(), editorcommands_p::blankOrControl))
                --shown;
        }
    }
    return QStringLiteral("%1:%2").arg(column + 1).arg(shown);
}

} // namespace insight
