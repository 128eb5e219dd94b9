/*
 * Turns the text of a bracketed memo expression into a tree and computes its value. Parsing is
 * recursive descent: each precedence level calls the next tighter one, and a shared position moves
 * forward through the text as tokens are taken. Evaluation walks the finished tree and asks a
 * scope for what the tree can't know: names, aggregates and user functions. It leaves the tree
 * unchanged, so one parsed expression can be evaluated again as the data changes. Splitting a memo
 * line comes before parsing and yields the texts to parse.
 */
#include "platform/report/reportexpr.h"

#include "platform/report/reportobjects.h"

#include <QLocale>

#include <cmath>

namespace reportexpr_p {
namespace {

using Node = TfrExprNode;
using NodePtr = std::unique_ptr<TfrExprNode>;

// Precedence from loosest to tightest is OR, AND, NOT, comparison, + and -, * and /, unary minus,
// primary. Each parse method leaves p just after what it consumed, so 1 + 2 * 3 becomes +(1, *(2,
// 3)): parseAdditive takes 1 and the +, then parseTerm takes the whole product.
class Parser {
public:
    explicit Parser(const QString &text) : s(text) {}

    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        skip();
        // Text left over after a complete expression is an error: for "1 2" parseOr returns the 1,
        // and the 2 is reported at position 3.
        if (p < s.size())
            fail(QStringLiteral("unexpected \"%1\"").arg(s.mid(p, 10)));
        return n;
    }

private:
    // A reference, not a copy: the text must outlive the parser, as it does for the temporary in
    // the TfrExpression constructor.
    const QString &s;
    qsizetype p = 0;

    [[noreturn]] void fail(const QString &what) const
    {
        throw EReportError(QStringLiteral("Expression \"%1\": %2 at position %3").arg(s, what).arg(p + 1));
    }

    void skip()
    {
        while (p < s.size() && s[p].isSpace())
            ++p;
    }

    bool eat(QStringView token)
    {
        skip();
        if (s.mid(p).startsWith(token)) {
            p += token.size();
            return true;
        }
        return false;
    }

    // A keyword operator (AND, OR, NOT) standing alone.
    bool eatWord(QStringView word)
    {
        skip();
        if (s.mid(p, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype after = p + word.size();
        // The word must end here, so a name such as ORDER isn't split into OR and a rest.
        if (after < s.size() && (s[after].isLetterOrNumber() || s[after] == QLatin1Char('_')))
            return false;
        p = after;
        return true;
    }

    static NodePtr binary(const QString &op, NodePtr a, NodePtr b)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Binary;
        n->text = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    NodePtr parseOr()
    {
        NodePtr n = parseAnd();
        while (eatWord(u"OR"))
            n = binary(QStringLiteral("OR"), std::move(n), parseAnd());
        return n;
    }

    NodePtr parseAnd()
    {
        NodePtr n = parseNot();
        while (eatWord(u"AND"))
            n = binary(QStringLiteral("AND"), std::move(n), parseNot());
        return n;
    }

    NodePtr parseNot()
    {
        // NOT binds looser than a comparison, so NOT a = b negates the whole comparison. The
        // recursion accepts NOT NOT a.
        if (eatWord(u"NOT")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Unary;
            n->text = QStringLiteral("NOT");
            n->args.push_back(parseNot());
            return n;
        }
        return parseComparison();
    }

    NodePtr parseComparison()
    {
        NodePtr n = parseAdditive();
        // Two-character operators are tried first; otherwise <= would be taken as < and the = left
        // where an operand is expected. At most one comparison is taken, so a = b = c fails to
        // parse at the second =.
        for (const char16_t *op : {u"<>", u"<=", u">=", u"=", u"<", u">"}) {
            if (eat(op))
                return binary(QString::fromUtf16(op), std::move(n), parseAdditive());
        }
        return n;
    }

    NodePtr parseAdditive()
    {
        NodePtr n = parseTerm();
        // The loop groups to the left: 10 - 4 - 3 first becomes -(10, 4), which is then the left
        // operand of the next node, giving 3 and not 9.
        for (;;) {
            if (eat(u"+"))
                n = binary(QStringLiteral("+"), std::move(n), parseTerm());
            else if (eat(u"-"))
                n = binary(QStringLiteral("-"), std::move(n), parseTerm());
            else
                return n;
        }
    }

    NodePtr parseTerm()
    {
        NodePtr n = parseUnary();
        for (;;) {
            if (eat(u"*"))
                n = binary(QStringLiteral("*"), std::move(n), parseUnary());
            else if (eat(u"/"))
                n = binary(QStringLiteral("/"), std::move(n), parseUnary());
            else
                return n;
        }
    }

    NodePtr parseUnary()
    {
        if (eat(u"-")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Unary;
            n->text = QStringLiteral("-");
            n->args.push_back(parseUnary());
            return n;
        }
        return parsePrimary();
    }

    QString quoted(QChar quote)
    {
        // At the opening quote; a doubled quote stands for itself.
        QString out;
        ++p;
        for (;;) {
            if (p >= s.size())
                fail(QStringLiteral("a quoted text is not closed"));
            // A doubled quote adds one quote and goes on; a single one ends the text. 'it''s'
            // gives it's, with p left after the closing quote.
            if (s[p] == quote) {
                if (p + 1 < s.size() && s[p + 1] == quote) {
                    out += quote;
                    p += 2;
                    continue;
                }
                ++p;
                return out;
            }
            out += s[p++];
        }
    }

    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

    QString identifier()
    {
        const qsizetype start = p;
        while (p < s.size() && identChar(s[p]))
            ++p;
        return s.mid(start, p - start);
    }

    // A name as written: F, DS.F or DS."F" (the quotes kept, so the data set part is clear).
    QString name()
    {
        QString n;
        if (s[p] == QLatin1Char('"'))
            n = QLatin1Char('"') + quoted(QLatin1Char('"')) + QLatin1Char('"');
        else
            n = identifier();
        if (p < s.size() && s[p] == QLatin1Char('.')) {
            ++p;
            if (p < s.size() && s[p] == QLatin1Char('"'))
                n += QStringLiteral(".\"") + quoted(QLatin1Char('"')) + QLatin1Char('"');
            else if (p < s.size() && identStart(s[p]))
                n += QLatin1Char('.') + identifier();
            else
                fail(QStringLiteral("a field name must follow \".\""));
        }
        return n;
    }

    NodePtr parsePrimary()
    {
        skip();
        if (p >= s.size())
            fail(QStringLiteral("the expression ends too early"));
        auto n = std::make_unique<Node>();
        const QChar c = s[p];
        if (c == QLatin1Char('(')) {
            ++p;
            n = parseOr();
            if (!eat(u")"))
                fail(QStringLiteral("\")\" expected"));
            return n;
        }
        if (c == QLatin1Char('[')) {
            // A bracketed name or expression.
            ++p;
            // [Amount] gives the same tree as Amount, so usesName and the scope see the name
            // without brackets.
            n = parseOr();
            if (!eat(u"]"))
                fail(QStringLiteral("\"]\" expected"));
            return n;
        }
        if (c == QLatin1Char('\'')) {
            n->kind = Node::Text;
            n->text = quoted(QLatin1Char('\''));
            return n;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && p + 1 < s.size() && s[p + 1].isDigit())) {
            const qsizetype start = p;
            while (p < s.size() && (s[p].isDigit() || s[p] == QLatin1Char('.')))
                ++p;
            bool ok = false;
            n->kind = Node::Number;
            n->number = s.mid(start, p - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" is not a number").arg(s.mid(start, p - start)));
            return n;
        }
        if (identStart(c) || c == QLatin1Char('"')) {
            const QString written = name();
            skip();
            if (p < s.size() && s[p] == QLatin1Char('(') && !written.contains(QLatin1Char('.'))) {
                ++p;
                n->kind = Node::Call;
                // Upper case here lets evaluate and collect compare function names exactly.
                n->text = written.toUpper();
                skip();
                if (!eat(u")")) {
                    do {
                        n->args.push_back(parseOr());
                    } while (eat(u","));
                    if (!eat(u")"))
                        fail(QStringLiteral("\")\" expected"));
                }
                return n;
            }
            n->kind = Node::Name;
            n->text = written;
            return n;
        }
        fail(QStringLiteral("unexpected \"%1\"").arg(c));
    }
};

bool isNumber(const QVariant &v)
{
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int ||
           v.metaType().id() == QMetaType::LongLong;
}

// A value used as a number where it may be one: numbers, and texts that read as numbers.
bool numeric(const QVariant &v, double &out)
{
    bool ok = false;
    if (!v.isValid())
        return false;
    out = ReportExpr::toNumber(v, &ok);
    return ok;
}

// Tests run in the order Boolean, number, text that reads as a number, then the word True in any
// case. So '0' is false, '2' is true, and null or another text is false.
bool truth(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    double d = 0;
    if (numeric(v, d))
        return d != 0;
    return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// Both calls in SUM(a) + COUNT() are found, but the arguments of an aggregate aren't searched, so
// one nested in another isn't listed.
void collect(const Node &n, QList<const Node *> &out)
{
    if (n.kind == Node::Call && (n.text == QLatin1String("SUM") || n.text == QLatin1String("COUNT"))) {
        out << &n;
        return;
    }
    for (const auto &a : n.args)
        collect(*a, out);
}

// Unlike collect, this looks into the arguments of aggregates too. It compares the whole name as
// written, so searching for F doesn't find DS."F".
bool findName(const Node &n, const QString &name)
{
    if (n.kind == Node::Name && n.text.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    for (const auto &a : n.args)
        if (findName(*a, name))
            return true;
    return false;
}

} // namespace
} // namespace reportexpr_p

TfrExpression::TfrExpression(const QString &text) : FRoot(reportexpr_p::Parser(text).parseAll()) {}

// The pointers refer to nodes owned by this expression and are valid only as long as its tree
// lives.
QList<const TfrExprNode *> TfrExpression::aggregates() const
{
    QList<const TfrExprNode *> out;
    reportexpr_p::collect(*FRoot, out);
    return out;
}

bool TfrExpression::usesName(const QString &name) const
{
    return reportexpr_p::findName(*FRoot, name);
}

QVariant TfrExpression::evaluate(const TfrExprNode &n, TfrExprScope &scope)
{
    using reportexpr_p::numeric;
    switch (n.kind) {
    case TfrExprNode::Number:
        return n.number;
    case TfrExprNode::Text:
        return n.text;
    case TfrExprNode::Name:
        return scope.nameValue(n.text);
    case TfrExprNode::Unary: {
        const QVariant v = evaluate(*n.args[0], scope);
        if (n.text == QLatin1String("NOT"))
            return !reportexpr_p::truth(v);
        return -ReportExpr::toNumber(v);
    }
    case TfrExprNode::Binary: {
        const QString &op = n.text;
        // && and || skip the right operand when the left one decides, so a division by zero there
        // isn't reached.
        if (op == QLatin1String("AND"))
            return reportexpr_p::truth(evaluate(*n.args[0], scope)) && reportexpr_p::truth(evaluate(*n.args[1], scope));
        if (op == QLatin1String("OR"))
            return reportexpr_p::truth(evaluate(*n.args[0], scope)) || reportexpr_p::truth(evaluate(*n.args[1], scope));
        const QVariant a = evaluate(*n.args[0], scope);
        const QVariant b = evaluate(*n.args[1], scope);
        double x = 0, y = 0;
        // Texts that read as numbers count as numbers: '2' + '3' is 5 and '10' > '9' is true. One
        // side that isn't numeric, null included, sends both to the text path, so 'A' + 1 gives
        // A1.
        const bool nums = numeric(a, x) && numeric(b, y);
        if (op == QLatin1String("+"))
            return nums ? QVariant(x + y) : QVariant(ReportExpr::toText(a) + ReportExpr::toText(b));
        if (op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/")) {
            // Converted again, since the && above may have stopped before filling y. A text that
            // is no number counts as 0: 'abc' - 2 is -2.
            x = ReportExpr::toNumber(a);
            y = ReportExpr::toNumber(b);
            if (op == QLatin1String("-"))
                return x - y;
            if (op == QLatin1String("*"))
                return x * y;
            if (y == 0)
                throw EReportError(QStringLiteral("Division by zero"));
            return x / y;
        }
        int cmp = 0;
        // The text comparison is case-sensitive, and null equals an empty text because toText
        // makes both empty.
        if (nums)
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        else
            cmp = QString::compare(ReportExpr::toText(a), ReportExpr::toText(b));
        if (op == QLatin1String("="))
            return cmp == 0;
        if (op == QLatin1String("<>"))
            return cmp != 0;
        if (op == QLatin1String("<"))
            return cmp < 0;
        if (op == QLatin1String(">"))
            return cmp > 0;
        if (op == QLatin1String("<="))
            return cmp <= 0;
        return cmp >= 0;
    }
    case TfrExprNode::Call:
        break;
    }
    const QString &f = n.text;
    // Evaluates the argument at the moment of the call, which is what keeps IF lazy. An argument
    // that wasn't written becomes an invalid value, so a user function may receive nulls.
    auto arg = [&](size_t i) { return i < n.args.size() ? evaluate(*n.args[i], scope) : QVariant(); };
    if (f == QLatin1String("IF")) {
        // Only the branch taken is evaluated.
        if (n.args.size() != 3)
            throw EReportError(QStringLiteral("IF needs three arguments"));
        return reportexpr_p::truth(arg(0)) ? arg(1) : arg(2);
    }
    if (f == QLatin1String("SUM") || f == QLatin1String("COUNT"))
        return scope.aggregateValue(n);
    if (f == QLatin1String("FORMATFLOAT")) {
        if (n.args.size() != 2)
            throw EReportError(QStringLiteral("FORMATFLOAT needs two arguments"));
        return ReportExpr::formatFloat(ReportExpr::toText(arg(0)), ReportExpr::toNumber(arg(1)));
    }
    if (f == QLatin1String("ISNULL")) {
        if (n.args.size() != 1)
            throw EReportError(QStringLiteral("ISNULL needs one argument"));
        // A plain name is decided by the scope; another expression counts as null when its value
        // is invalid or its text is empty, so ISNULL('') is true.
        if (n.args[0]->kind == TfrExprNode::Name)
            return scope.nameIsNull(n.args[0]->text);
        const QVariant v = arg(0);
        return !v.isValid() || ReportExpr::toText(v).isEmpty();
    }
    return scope.userFunction(f, arg(0), arg(1), arg(2));
}

namespace ReportExpr {

// For "Total: [SUM([Amount])] pcs" the scan reaches depth 2 at the inner bracket and stops at
// depth 0, giving "Total: ", "SUM([Amount])" and " pcs". The number of parts is odd, as text,
// possibly empty, goes in front of each expression and once at the end.
QStringList splitLine(const QString &line)
{
    QStringList parts;
    QString plain;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] != QLatin1Char('[')) {
            plain += line[i++];
            continue;
        }
        // Find the matching bracket, stepping over quoted texts.
        int depth = 0;
        qsizetype j = i;
        QChar quote;
        for (; j < line.size(); ++j) {
            const QChar c = line[j];
            // A null quote means outside quotes. Brackets in a quoted text don't count, and a
            // doubled quote closes and reopens at once, so the scan stays inside.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                quote = c;
            else if (c == QLatin1Char('['))
                ++depth;
            else if (c == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= line.size()) {
            plain += line.mid(i);
            break;
        }
        parts << plain << line.mid(i + 1, j - i - 1);
        plain.clear();
        i = j + 1;
    }
    parts << plain;
    return parts;
}

QString toText(const QVariant &value)
{
    if (!value.isValid())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Whole numbers below 1e15 fit qint64 and print without point or exponent. Others keep 15
        // significant digits, so 0.1 + 0.2 shows as 0.3.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return value.toString();
    }
}

double toNumber(const QVariant &value, bool *ok)
{
    bool good = false;
    double d = 0;
    if (reportexpr_p::isNumber(value)) {
        d = value.toDouble();
        good = true;
    } else if (value.metaType().id() == QMetaType::Bool) {
        d = value.toBool() ? 1 : 0;
        good = true;
    } else if (value.isValid()) {
        const QString t = value.toString().trimmed();
        // The C form is tried first, so "1.5" means the same in each locale; only a text it
        // refuses, such as "1,5", is read by the current locale.
        d = t.toDouble(&good);
        if (!good && !t.isEmpty())
            d = QLocale().toDouble(t, &good);
        // A text that overflows leaves an infinity in d, hence the reset.
        if (!good)
            d = 0;
    }
    if (ok)
        *ok = good;
    return d;
}

// With '#,##0.00' and 1234.5, minFrac and maxFrac are 2, minInt is 1 and group is set; "1234.50"
// splits into 1234 and 50, and the comma makes it 1,234.50. A # before the point has no effect.
QString formatFloat(const QString &format, double value)
{
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? format : format.left(dot);
    const QString fracPart = dot < 0 ? QString() : format.mid(dot + 1);
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPart.count(QLatin1Char('#')));
    const bool group = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));

    QString text = QString::number(std::fabs(value), 'f', maxFrac);
    QString whole = text, frac;
    if (const qsizetype d = text.indexOf(QLatin1Char('.')); d >= 0) {
        whole = text.left(d);
        frac = text.mid(d + 1);
    }
    // Drops zeros that only # places asked for: with '0.##', 2.5 goes from 2.50 to 2.5, and 2
    // becomes plain 2.
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    // Padding comes before grouping, so added zeros are grouped too: 12 with '000,000' gives
    // 000,012.
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    if (group) {
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    }
    QString out = whole;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    if (out.isEmpty())
        out = QStringLiteral("0");
    // True when the digits left are all 0, so -0.001 with '0.00' prints 0.00 and not -0.00.
    const bool zero = QString(out).remove(QLatin1Char(',')).remove(QLatin1Char('.')).count(QLatin1Char('0')) ==
                      QString(out).remove(QLatin1Char(',')).remove(QLatin1Char('.')).size();
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace ReportExpr
