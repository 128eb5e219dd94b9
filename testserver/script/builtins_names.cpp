// Name values: $QLENGTH and $QSUBSCRIPT read a variable reference written as text in its
// canonical form ("^|""NS""|G(1,""a"")"), as $NAME and $QUERY give it.

#include "testserver/script/builtins_p.h"

namespace ts {

namespace builtins_names_p {
namespace {

struct NameValue {
    QByteArray nameSpace; // of an extended global reference, "" otherwise
    QByteArray name;      // "^G", "^||G" or "x"
    QList<QByteArray> subscripts;
};

[[noreturn]] void badName() { throw MError(merr::Function); }

// A quoted string at text[pos] (doubled quotes stand for one); pos moves past it.
QByteArray quoted(const QByteArray &text, qsizetype &pos)
{
    QByteArray out;
    ++pos; // opening quote
    for (;;) {
        if (pos >= text.size())
            badName();
        const char c = text.at(pos++);
        if (c != '"') {
            out += c;
            continue;
        }
        if (pos < text.size() && text.at(pos) == '"') {
            out += '"';
            ++pos;
            continue;
        }
        return out;
    }
}

bool nameChar(char c, bool first)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || uchar(c) >= 0x80;
    if (first)
        return letter || c == '%';
    return letter || (c >= '0' && c <= '9') || c == '.';
}

// Refuses anything that is not a whole name value.
NameValue parseNameValue(const QByteArray &text)
{
    NameValue v;
    qsizetype pos = 0;
    if (text.startsWith('^')) {
        v.name = "^";
        ++pos;
        if (text.mid(pos, 2) == "||") {
            v.name = "^||"; // a global of the job's own
            pos += 2;
        } else if (pos < text.size() && (text.at(pos) == '|' || text.at(pos) == '[')) {
            const char close = text.at(pos) == '|' ? '|' : ']';
            ++pos;
            if (pos >= text.size() || text.at(pos) != '"')
                badName();
            v.nameSpace = quoted(text, pos);
            if (pos >= text.size() || text.at(pos) != close)
                badName();
            ++pos;
        }
    }
    const qsizetype start = pos;
    while (pos < text.size() && nameChar(text.at(pos), pos == start))
        ++pos;
    if (pos == start)
        badName();
    v.name += text.mid(start, pos - start);
    if (pos == text.size())
        return v;
    if (text.at(pos) != '(')
        badName();
    ++pos;
    for (;;) {
        if (pos >= text.size())
            badName();
        if (text.at(pos) == '"') {
            v.subscripts.append(quoted(text, pos));
        } else {
            const qsizetype numberStart = pos;
            while (pos < text.size() && text.at(pos) != ',' && text.at(pos) != ')')
                ++pos;
            const QByteArray number = text.mid(numberStart, pos - numberStart);
            if (!MNumber::isCanonicalText(number))
                badName();
            v.subscripts.append(number);
        }
        if (pos >= text.size())
            badName();
        const char c = text.at(pos++);
        if (c == ')')
            break;
        if (c != ',')
            badName();
    }
    if (pos != text.size())
        badName();
    return v;
}

Value fQLength(BuiltinEnv &, const builtins::Args &a)
{
    return Value(qint64(parseNameValue(a[0].toBytes()).subscripts.size()));
}

// -1 the namespace of an extended reference, 0 the name, n the n-th subscript ("" past the last);
// below -1 is <FUNCTION>.
Value fQSubscript(BuiltinEnv &, const builtins::Args &a)
{
    const NameValue v = parseNameValue(a[0].toBytes());
    const qint64 n = a[1].toInt64();
    if (n < -1)
        badName();
    if (n == -1)
        return Value(v.nameSpace);
    if (n == 0)
        return Value(v.name);
    if (n > v.subscripts.size())
        return Value(QByteArray());
    const QByteArray &s = v.subscripts.at(qsizetype(n - 1));
    return MNumber::isCanonicalText(s) ? Value(MNumber::parse(s)) : Value(s);
}

} // namespace
} // namespace builtins_names_p

namespace builtins {

void addNameBuiltins(std::vector<Builtin> &t)
{
    t.push_back({"QLENGTH", "QL", 1, 1, false, builtins_names_p::fQLength});
    t.push_back({"QSUBSCRIPT", "QS", 2, 2, false, builtins_names_p::fQSubscript});
}

} // namespace builtins

} // namespace ts
