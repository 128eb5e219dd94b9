/*
 * Works out which class the expression at the caret belongs to, and reads labels and include names
 * from source lines. A scan splits the text left of the caret into segments closed by an end
 * marker; inference then finds the class of the first segment and walks the others through the
 * provider's properties and methods. For a variable, the class is sought in an assignment to it,
 * whose right side may be scanned and inferred in turn. ObjectScript and Basic share this path,
 * told apart by a flag. Inference changes the context it is given, including its segments.
 */
#include "ide/codeeditor/expressionscanner.h"

#include "ide/codeeditor/classinsight.h"
#include "ide/codeeditor/insighttables.h"

#include <QRegularExpression>

#include <algorithm>

namespace expressionscanner_p {
namespace {

// A chain of assignments (x = y.a, y = x.b) or one that names its own variable (x = x.Next)
// would send the inference round for ever: it stops at this depth.
constexpr int kMaxInferDepth = 8;

// An underscore joins strings in ObjectScript and so ends the expression there; in Basic it stays
// part of the text.
bool endsScan(QChar c, bool basic)
{
    static const QString common = QStringLiteral(",:*+-/\\");
    return common.contains(c) || (!basic && c == QLatin1Char('_'));
}

// Moves left from the end of text to just before the "(" that opens the argument list the
// end stands in; -1 when there is none.
int beforeOpenParen(const QString &text, bool basic)
{
    // Closed pairs are stepped over: for "a.Foo(b(1),c" the ")" raises the depth, the "(" after b
    // lowers it, and the next "(" stands at 5, so the result is 4, the last letter of Foo.
    int depth = 0;
    bool inString = false;
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (basic && c == QLatin1Char('"')) {
            inString = !inString;
            continue;
        }
        if (inString)
            continue;
        if (c == QLatin1Char(')'))
            ++depth;
        else if (c == QLatin1Char('(')) {
            if (depth > 0)
                --depth;
            else
                return i - 1;
        }
    }
    return -1;
}

// Reads from right to left and prepends, which keeps segments and expression in reading order.
// Separators count only outside parentheses: "set y=a.Find(b, c.d).Na" gives a, Find(b, c.d), Na
// and the end marker. With inCall set and no open parenthesis found, the loop does not run and the
// marker stands alone.
void scan(const QString &text, QStringList &segments, QString &expression, bool inCall, bool basic)
{
    segments.clear();
    expression.clear();
    int i = int(text.size()) - 1;
    if (inCall)
        i = beforeOpenParen(text, basic);
    int depth = 0;
    bool inString = false;
    QString current;
    for (; i >= 0; --i) {
        const QChar c = text.at(i);
        if (basic && c == QLatin1Char('"')) {
            inString = !inString;
            expression.prepend(c);
            current.prepend(c);
            continue;
        }
        if (!inString) {
            if (c == QLatin1Char(')')) {
                ++depth;
            } else if (c == QLatin1Char('(')) {
                // An unmatched "(" means the text ends inside an argument list, so the expression
                // starts right after it: "Foo(x.Na" gives x and Na.
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && endsScan(c, basic)) {
                break;
            } else if (depth == 0 && c == QLatin1Char('.')) {
                // A dot at the very end has nothing after it, so "a.b." gives a and b, with no
                // empty segment before the marker.
                if (!current.isEmpty())
                    segments.prepend(current);
                current.clear();
                expression.prepend(c);
                continue;
            } else if (depth == 0 && (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('='))) {
                break;
            }
        }
        expression.prepend(c);
        current.prepend(c);
    }
    segments.append(insight::kEndMarker);
    if (!current.isEmpty())
        segments.prepend(current);
}

QString escapeForPattern(const QString &text)
{
    static const QString special = QStringLiteral("^$.[()|?+*\\{]}");
    QString result;
    for (const QChar c : text) {
        // A segment may hold "$" or parentheses, which would otherwise act as pattern syntax.
        if (special.contains(c))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

// Lazy quantifiers, "." across line breaks, "^" and "$" at the ends of the whole text.
QRegularExpression pattern(const QString &text)
{
    return QRegularExpression(text, QRegularExpression::InvertedGreedinessOption
                                        | QRegularExpression::DotMatchesEverythingOption);
}

// The assignment pattern of a variable: the name must not be the tail of a longer name.
QString assignmentOf(const QString &escaped)
{
    // With the name x this finds "set x = 1" but not "max = 1".
    return QStringLiteral("(?<![A-Za-z0-9%])") + escaped + QStringLiteral("\\s*\\=\\s*");
}

bool argumentType(const QString &formalSpec, const QString &name, Qt::CaseSensitivity cs, QString &type)
{
    for (QString piece : formalSpec.split(QLatin1Char(','))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq >= 0)
            piece = piece.left(eq);
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        const QString argName = (colon >= 0 ? piece.left(colon) : piece).trimmed();
        if (!argName.isEmpty() && argName.compare(name, cs) == 0) {
            // An argument listed without a type still counts as found, with type left empty; infer
            // tests for that and goes on looking. For "a:%String=1" the default is cut off first,
            // which leaves %String.
            type = colon >= 0 ? piece.mid(colon + 1).trimmed() : QString();
            return true;
        }
    }
    return false;
}

// Walks the segments after the first through properties and methods. True when the walk got
// to the end of the list.
bool walkSegments(TClassMemberProvider &provider, insight::TInferContext &ctx, QString &cls)
{
    // The first segment counts as resolved because the caller already has its class. Each member
    // found adds one, so after a failed walk the count shows how far it got, and cls holds the
    // class reached there.
    ctx.ResolvedCount = 1;
    for (int k = 1; k < ctx.Segments.size(); ++k) {
        QString seg = ctx.Segments.at(k);
        if (seg == insight::kEndMarker)
            return true;
        // Must be read before the argument list is cut off below, since the closing parenthesis is
        // what lets a method win over a property of the same name.
        const bool call = seg.endsWith(QLatin1Char(')'));
        const qsizetype paren = seg.indexOf(QLatin1Char('('));
        if (paren >= 0) {
            seg = seg.left(paren);
            ctx.Segments[k] = seg;
        }
        if (!provider.KnowsClass(cls))
            return false;
        QString error;
        // The class is opened before its members are looked up; if that fails, the reason is kept
        // in the context and the walk ends.
        if (!provider.OpenClass(cls, &error)) {
            ctx.Error = error;
            return false;
        }
        const auto property = provider.FindProperty(cls, seg);
        const auto method = provider.FindMethod(cls, seg);
        if (method && (!property || call)) {
            cls = method->Type;
            // The text "none" marks a method without arguments, so an empty ArgumentList does not
            // stand for one.
            ctx.ArgumentList = method->FormalSpec.isEmpty() ? QStringLiteral("none") : method->FormalSpec;
        } else if (property) {
            cls = property->Type;
        } else {
            return false;
        }
        ++ctx.ResolvedCount;
    }
    return true;
}

// Declared ahead because classOfAssignment and infer call each other.
bool infer(TClassMemberProvider &provider, insight::TInferContext &ctx, bool basic, int depth);

// Step 5: the class of an assignment to the first segment.
QString classOfAssignment(TClassMemberProvider &provider, insight::TInferContext &ctx, bool basic, int depth,
                          bool &fromCache)
{
    const QString first = ctx.Segments.value(0);
    const QString name = basic ? QRegularExpression::escape(first) : escapeForPattern(first);
    const QRegularExpression assign = pattern(assignmentOf(name));
    int found = -1;
    // Basic takes the first matching line from the top, ObjectScript the last one, which is the
    // assignment nearest the end of the lines.
    if (basic) {
        for (int i = 0; i < ctx.Lines.size() && found < 0; ++i)
            if (assign.match(ctx.Lines.at(i)).hasMatch())
                found = i;
    } else {
        for (int i = int(ctx.Lines.size()) - 1; i >= 0 && found < 0; --i)
            if (assign.match(ctx.Lines.at(i)).hasMatch())
                found = i;
    }
    if (found < 0)
        return QString();
    const QString line = ctx.Lines.at(found);
    if (basic) {
        // Matches a word, then a dotted class name with parentheses: "x = New App.Person()"
        // captures App.Person. The name is returned even when the provider does not know it;
        // fromCache records the difference.
        const auto m = pattern(assignmentOf(name) + QStringLiteral("\\S+\\s+(\\S+\\.\\S+)\\s*\\(.*\\)")).match(line);
        if (m.hasMatch()) {
            fromCache = provider.KnowsClass(m.captured(1));
            return m.captured(1);
        }
    } else {
        // For "set x=##class(App.Person).%New()" the captures are App.Person and %New.
        const auto m = pattern(assignmentOf(name) + QStringLiteral("\\#\\#class\\((\\S+)\\).(\\S+)\\(")).match(line);
        if (m.hasMatch()) {
            const QString cls = m.captured(1);
            const QString method = m.captured(2);
            if (!provider.KnowsClass(cls))
                return QString();
            QString error;
            if (!provider.OpenClass(cls, &error)) {
                ctx.Error = error;
                return QString();
            }
            const auto found = provider.FindMethod(cls, method);
            if (!found)
                return QString();
            fromCache = true;
            // These methods hand back an object of the class they are called on, so the class
            // itself is the answer rather than the method's declared type.
            if (method == QLatin1String("%New") || method == QLatin1String("%OpenId") || method == QLatin1String("%Open"))
                return cls;
            return found->Type;
        }
    }
    const auto rhs = pattern(QStringLiteral("=\\s*(.*)$")).match(line);
    // Neither direct form matched, so the right side is treated as an expression of its own,
    // unless the depth limit has been reached.
    if (!rhs.hasMatch() || depth >= kMaxInferDepth)
        return QString();
    insight::TInferContext inner;
    QString expression;
    insight::ScanExpression(rhs.captured(1), inner.Segments, expression, false);
    // Later lines are dropped, but the assignment's own line is kept. An assignment like "x =
    // x.Next" therefore finds itself again, and only the depth limit ends the recursion.
    inner.Lines = ctx.Lines.mid(0, found + 1);
    inner.FormalSpec = ctx.FormalSpec;
    inner.MethodEditor = ctx.MethodEditor;
    inner.CurrentClass = ctx.CurrentClass;
    inner.ClassList = ctx.ClassList;
    infer(provider, inner, basic, depth + 1);
    if (!inner.Error.isEmpty())
        ctx.Error = inner.Error;
    // Once set, the restriction to class methods stays set while the result passes back up through
    // the nested calls.
    ctx.ClassMethodsOnly = ctx.ClassMethodsOnly || inner.ClassMethodsOnly;
    fromCache = !inner.ClassName.isEmpty() && provider.KnowsClass(inner.ClassName);
    return inner.ClassName;
}

bool infer(TClassMemberProvider &provider, insight::TInferContext &ctx, bool basic, int depth)
{
    ctx.ClassName.clear();
    ctx.ResolvedCount = 0;
    if (ctx.Segments.isEmpty())
        return false;
    const QString first = ctx.Segments.first();
    const QString lower = first.toLower();
    QString cls;
    bool applied = false;
    if (ctx.MethodEditor) {
        if (basic ? lower == QLatin1String("me") : (first == QLatin1String("%this") || first == QLatin1String("##this"))) {
            cls = ctx.CurrentClass;
            // The marker comes first when nothing stood before the dot, as with a lone ".".
            applied = true;
        } else if (basic ? lower == QLatin1String("mapplication") : first == insight::kEndMarker) {
            cls = QStringLiteral("%TMApplication");
            applied = true;
        }
    }
    if (!applied && basic && lower == QLatin1String("err")) {
        ctx.ClassName.clear();
        // Returns true with an empty ClassName, so a true result alone does not mean that a class
        // was found.
        return true;
    }
    if (!applied && (basic ? lower == QLatin1String("system") : first == QLatin1String("$SYSTEM"))
        && ctx.Segments.size() > 1 && ctx.Segments.at(1) != insight::kEndMarker) {
        cls = TCacheSystemObjectSystem(ctx.ClassList).PropertyType(ctx.Segments.at(1));
        // The property takes the place of the first segment, so the walk begins with the member
        // after it: "$SYSTEM.OBJ.Load" becomes OBJ, Load and the marker. ResolvedCount then refers
        // to the shortened list.
        ctx.Segments.removeFirst();
        applied = true;
    }
    bool fromCache = false;
    if (!applied) {
        QString type;
        if (argumentType(ctx.FormalSpec, first, basic ? Qt::CaseInsensitive : Qt::CaseSensitive, type) && !type.isEmpty())
            cls = type;
    }
    if (!applied && cls.isEmpty()) {
        if (!basic && first.startsWith(QLatin1String("##class(")) && first.endsWith(QLatin1Char(')'))) {
            // The opening "##class(" has 8 characters and the closing parenthesis one more:
            // "##class(A.B)" has 12, so 3 are taken from position 8, giving A.B.
            cls = first.mid(8, first.size() - 9);
        } else if (basic && first.size() >= 2 && first.startsWith(QLatin1Char('"')) && first.endsWith(QLatin1Char('"'))) {
            cls = first.mid(1, first.size() - 2);
            ctx.ClassMethodsOnly = true;
        }
    }
    if (!applied && cls.isEmpty())
        cls = classOfAssignment(provider, ctx, basic, depth, fromCache);
    // A special name that yielded no class still counts as recognised; anything else fails here.
    if (cls.isEmpty())
        return applied;
    const bool walked = walkSegments(provider, ctx, cls);
    // Stored even when the walk stopped early. With a half-typed member such as "x.Na", ClassName
    // is still the class of x, and the result is true if the provider knows that class.
    ctx.ClassName = cls;
    return applied || walked || fromCache || provider.KnowsClass(cls);
}

} // namespace
} // namespace expressionscanner_p

namespace insight {

bool IsIdentChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '%';
}

bool IsLabelChar(QChar c)
{
    const ushort u = c.unicode();
    // The Cyrillic letters a label may hold: Ё, ё and А to я.
    return IsIdentChar(c) || u == 0x0401 || u == 0x0451 || (u >= 0x0410 && u <= 0x044F);
}

// Rewrites the text before scanning, so expression holds the rewritten form: "..Name" comes out as
// "%this.Name", whose first segment infer takes as the current class in the method editor.
// Apostrophes, the ObjectScript "not", are dropped so that "'x.Flag" still starts with x.
void ScanExpression(const QString &text, QStringList &segments, QString &expression, bool inCall)
{
    QString rewritten;
    rewritten.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\''))
            continue;
        if (c == QLatin1Char('.') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('.'))
            rewritten += QStringLiteral("%this");
        else
            rewritten += c;
    }
    expressionscanner_p::scan(rewritten, segments, expression, inCall, false);
}

void ScanBasicExpression(const QString &text, QStringList &segments, QString &expression, bool inCall)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\''))
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
            ++i;
            continue;
        }
        // A single apostrophe with text after it opens a Basic comment, so the caret stands in
        // one. Both outputs are left empty, without even the end marker, and infer returns false
        // for such a list.
        if (i + 1 < text.size()) {
            segments.clear();
            expression.clear();
            return;
        }
    }
    expressionscanner_p::scan(text, segments, expression, inCall, true);
}

bool InferClass(TClassMemberProvider &provider, TInferContext &context)
{
    return expressionscanner_p::infer(provider, context, false, 0);
}

bool InferBasicClass(TClassMemberProvider &provider, TInferContext &context)
{
    return expressionscanner_p::infer(provider, context, true, 0);
}

int FindClosingParen(const QString &text, int position)
{
    // The search starts after position, which should be that of the opening parenthesis: in
    // "f(a(1),2)" from 1, the inner pair cancels out and the result is 8. An unclosed list gives
    // -1.
    int depth = 0;
    for (int i = position + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')')) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

QString LineLabel(const QString &line)
{
    // A label has to start in the first column. A line starting with some other character, such as
    // ";", gives an empty label as well, because the loop below stops at once.
    if (line.isEmpty() || line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'))
        return QString();
    qsizetype i = 0;
    while (i < line.size() && IsLabelChar(line.at(i)))
        ++i;
    return line.left(i);
}

void CollectLabels(const QStringList &lines, QStringList &target)
{
    for (const QString &line : lines) {
        const QString label = LineLabel(line);
        if (!label.isEmpty())
            target.append(label);
    }
}

bool ParseLabelLine(const QString &line, QString &name, QString &arguments)
{
    name.clear();
    arguments.clear();
    if (line.isEmpty())
        return false;
    static const QString refused = QStringLiteral("\t #()");
    if (refused.contains(line.at(0)))
        return false;
    qsizetype i = 0;
    for (; i < line.size() && line.at(i) != QLatin1Char('(') && line.at(i) != QLatin1Char(' '); ++i) {
        // Other characters are left out of the name instead of ending it, unlike in LineLabel:
        // "My.Label(a)" gives MyLabel here and My there.
        if (IsLabelChar(line.at(i)))
            name += line.at(i);
    }
    if (i < line.size() && line.at(i) == QLatin1Char('(')) {
        const qsizetype close = line.indexOf(QLatin1Char(')'), i + 1);
        // Without a closing parenthesis the rest of the line is taken as the arguments. A blank
        // before the "(" has already ended the loop, so "Foo (x)" has none.
        arguments = close < 0 ? line.mid(i + 1) : line.mid(i + 1, close - i - 1);
    }
    return true;
}

QStringList BuildLabelTable(const QStringList &lines)
{
    QStringList table;
    QString name;
    QString arguments;
    for (const QString &line : lines) {
        if (ParseLabelLine(line, name, arguments))
            table.append(name + QLatin1Char('=') + arguments);
    }
    table.sort();
    return table;
}

bool FindLabelArguments(const QStringList &lines, QString name, QString &arguments)
{
    if (name.startsWith(QLatin1String("$$")))
        name = name.mid(2);
    for (const QString &entry : BuildLabelTable(lines)) {
        // Label characters do not include "=", so the first one is the separator and defaults
        // survive: "Add=a,b=1" splits into Add and "a,b=1". A label without arguments is found
        // too, with an empty result.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (entry.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            arguments = entry.mid(eq + 1);
            return true;
        }
    }
    arguments.clear();
    return false;
}

QString EnclosingLabelArguments(const QStringList &lines, int lineIndex)
{
    // The index is clamped to the last line, and a negative one skips the loop.
    for (int i = std::min(lineIndex, int(lines.size()) - 1); i >= 0; --i) {
        const QString &line = lines.at(i);
        if (line.isEmpty() || line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'))
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype close = line.indexOf(QLatin1Char(')'));
        if (open >= 0 && close > open)
            return line.mid(open + 1, close - open - 1);
        // The nearest line that starts in the first column decides alone; without a parenthesised
        // list there, the search does not go on to labels further up.
        return QString();
    }
    return QString();
}

QString IncludeListOfText(const QStringList &lines)
{
    static const QString keyword = QStringLiteral("#include");
    QStringList names;
    for (const QString &line : lines) {
        const qsizetype at = line.toLower().indexOf(keyword);
        if (at < 0)
            continue;
        // The extra 1 skips the separator after the keyword, and the name ends at the next blank:
        // "#Include MyInc extra" gives MyInc. A line with nothing after the keyword adds no name.
        QString name = line.mid(at + keyword.size() + 1).trimmed();
        const qsizetype blank = name.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            name = name.left(blank);
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QLatin1Char(','));
}

} // namespace insight
