// The data file of the store, in the manner of an M global export: a header line, then one line
// per node that holds a value:
//
//     ^Name(sub,sub,...)=value        or  ^Name=value for the global's own value
//     ^|"NS"|Name(sub,...)=value      a node of the namespace NS
//
// A node written without a namespace is one the default namespace sees: its own, a "%" global or
// a "%" item of the routine and class storage globals (those two belong to the system namespace
// whichever namespace names them). Nodes the default namespace does not see are written with
// their namespace. A file of the format's first version has no namespaces: its nodes belong to
// the namespace it is loaded into.
//
// Subscripts and values are M literals (mliteral.h): canonical numbers bare, strings in double
// quotes with inner quotes doubled, and bytes outside printable ASCII as $c(n,...) joined to the
// rest with _, so every byte survives and no line ever holds a raw CR or LF. A value that is a
// number whose text is not canonical (it cannot be written bare) is written as + followed by its
// text as a string. Lines are LF-terminated; a CR before the LF and blank lines are accepted when
// reading. A file holding the same line twice keeps the later value.

#include "testserver/store/globalstore.h"
#include "testserver/store/mliteral.h"

namespace ts {

namespace {

const QByteArray HeaderPrefix = QByteArrayLiteral("KORVEL-TESTSERVER-GLOBALS ");
const QByteArray Header = HeaderPrefix + '2';
const QByteArray FirstHeader = HeaderPrefix + '1';

void appendValue(QByteArray &out, const StoredValue &v)
{
    if (v.number && isCanonicalNumber(v.text)) {
        out += v.text;
    } else {
        if (v.number)
            out += '+';
        out += stringLiteral(v.text);
    }
}

// One line being read. Every parse step returns false with why set.
struct LineReader {
    QByteArrayView line;
    qsizetype pos = 0;
    QString why;

    bool atEnd() const { return pos >= line.size(); }
    char peek() const { return atEnd() ? '\0' : line.at(pos); }
    bool fail(const QString &message)
    {
        why = QStringLiteral("%1 (column %2)").arg(message).arg(pos + 1);
        return false;
    }
    bool expect(char c, const QString &what)
    {
        if (peek() != c || atEnd())
            return fail(QStringLiteral("expected %1").arg(what));
        ++pos;
        return true;
    }

    static bool startsNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    bool number(QByteArray *out)
    {
        const qsizetype start = pos;
        while (!atEnd() && startsNumber(peek()))
            ++pos;
        *out = line.sliced(start, pos - start).toByteArray();
        if (!isCanonicalNumber(*out)) {
            pos = start;
            return fail(QStringLiteral("\"%1\" is not a number in canonical form").arg(QLatin1String(*out)));
        }
        return true;
    }

    bool quoted(QByteArray *out)
    {
        ++pos;   // the opening quote
        for (;;) {
            if (atEnd())
                return fail(QStringLiteral("string without its closing quote"));
            const char c = line.at(pos++);
            if (c == '"') {
                if (peek() != '"' || atEnd())
                    return true;
                ++pos;
            }
            *out += c;
        }
    }

    bool chars(QByteArray *out)
    {
        pos += 2;   // "$c" or "$C"
        if (!expect('(', QStringLiteral("\"(\" after $c")))
            return false;
        for (;;) {
            const qsizetype start = pos;
            int code = 0;
            while (!atEnd() && peek() >= '0' && peek() <= '9' && pos - start < 4)
                code = code * 10 + (line.at(pos++) - '0');
            if (pos == start)
                return fail(QStringLiteral("expected a character code in $c()"));
            if (code > 255 || (!atEnd() && peek() >= '0' && peek() <= '9')) {
                pos = start;
                return fail(QStringLiteral("character code out of range 0-255 in $c()"));
            }
            *out += static_cast<char>(code);
            if (peek() == ',' && !atEnd()) {
                ++pos;
                continue;
            }
            return expect(')', QStringLiteral("\",\" or \")\" in $c()"));
        }
    }

    // "..." or $c(...) joined by _
    bool stringExpression(QByteArray *out)
    {
        out->clear();
        for (;;) {
            if (peek() == '"' && !atEnd()) {
                if (!quoted(out))
                    return false;
            } else if (peek() == '$' && pos + 1 < line.size()
                       && (line.at(pos + 1) == 'c' || line.at(pos + 1) == 'C')) {
                if (!chars(out))
                    return false;
            } else {
                return fail(QStringLiteral("expected a string literal or $c()"));
            }
            if (peek() != '_' || atEnd())
                return true;
            ++pos;
        }
    }

    bool subscript(QByteArray *out)
    {
        if (!atEnd() && startsNumber(peek()))
            return number(out);
        const qsizetype start = pos;
        if (!stringExpression(out))
            return false;
        if (out->isEmpty()) {
            pos = start;
            return fail(QStringLiteral("empty subscript"));
        }
        return true;
    }

    bool value(StoredValue *out)
    {
        out->number = false;
        if (!atEnd() && startsNumber(peek())) {
            out->number = true;
            return number(&out->text);
        }
        if (peek() == '+' && !atEnd()) {
            ++pos;
            out->number = true;
        }
        return stringExpression(&out->text);
    }

    bool node(QByteArray *nameSpace, QByteArray *name, Subscripts *subs, StoredValue *v)
    {
        if (!expect('^', QStringLiteral("\"^\" and a global name")))
            return false;
        nameSpace->clear();
        if (peek() == '|' && !atEnd()) {
            ++pos;
            const qsizetype at = pos;
            if (peek() != '"' || !quoted(nameSpace))
                return fail(QStringLiteral("expected a namespace in quotes"));
            if (!isValidNamespaceName(*nameSpace)) {
                pos = at;
                return fail(QStringLiteral("not a valid namespace name"));
            }
            if (!expect('|', QStringLiteral("\"|\" after the namespace")))
                return false;
        }
        const qsizetype start = pos;
        while (!atEnd() && peek() != '(' && peek() != '=')
            ++pos;
        *name = line.sliced(start, pos - start).toByteArray();
        if (!isValidGlobalName(*name)) {
            pos = start;
            return fail(QStringLiteral("not a valid global name"));
        }
        subs->clear();
        if (peek() == '(' && !atEnd()) {
            ++pos;
            for (;;) {
                if (subs->size() == MaxSubscripts)
                    return fail(QStringLiteral("more than %1 subscripts").arg(MaxSubscripts));
                QByteArray s;
                if (!subscript(&s))
                    return false;
                subs->append(s);
                if (peek() == ',' && !atEnd()) {
                    ++pos;
                    continue;
                }
                if (!expect(')', QStringLiteral("\",\" or \")\" after a subscript")))
                    return false;
                break;
            }
        }
        if (!expect('=', QStringLiteral("\"=\" after the node")))
            return false;
        if (!value(v))
            return false;
        if (!atEnd())
            return fail(QStringLiteral("unexpected text after the value"));
        return true;
    }
};

} // namespace

bool isValidNamespaceName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '_' || c == '-'))
            || (i == 0 && c == '%');
        if (!ok)
            return false;
    }
    return true;
}

QByteArray GlobalData::exportText() const
{
    QByteArray out = Header;
    out += '\n';
    for (const auto &[database, globals] : FContent->databases) {
        const QByteArray elsewhere = "^|" + stringLiteral(database) + '|';
        for (const auto &[name, tree] : globals) {
            tree.forEach([&](const Subscripts &subs, const StoredValue &v) {
                out += databaseOf(DefaultNamespace, name, subs) == database ? QByteArrayLiteral("^") : elsewhere;
                out += referenceText(name, subs);
                out += '=';
                appendValue(out, v);
                out += '\n';
            });
        }
    }
    return out;
}

bool GlobalData::importText(const QByteArray &text, QString *error)
{
    GlobalData parsed;
    qsizetype start = 0;
    int lineNumber = 0;
    QByteArray plain = DefaultNamespace; // where nodes named without a namespace go
    while (start < text.size()) {
        ++lineNumber;
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = QByteArrayView(text).sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        auto failAt = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
            return false;
        };
        if (lineNumber == 1) {
            if (line != Header && line != FirstHeader)
                return failAt(QStringLiteral("not a global data file (the first line must be \"%1\")")
                                  .arg(QLatin1String(Header)));
            if (line == FirstHeader)
                plain = FNameSpace;
            continue;
        }
        if (line.isEmpty())
            continue;
        LineReader reader;
        reader.line = line;
        QByteArray nameSpace;
        QByteArray name;
        Subscripts subs;
        StoredValue value;
        if (!reader.node(&nameSpace, &name, &subs, &value))
            return failAt(reader.why);
        parsed.in(nameSpace.isEmpty() ? plain : nameSpace).set(name, subs, std::move(value));
    }
    if (lineNumber == 0) {
        if (error)
            *error = QStringLiteral("line 1: not a global data file (it is empty)");
        return false;
    }
    FContent->databases.swap(parsed.FContent->databases);
    FContent->reshaped();
    parsed.FContent->reshaped();
    for (auto &[database, globals] : FContent->databases) {
        for (auto &[global, tree] : globals)
            tree.setMeter(FContent->meter);
    }
    ++FContent->generation;
    return true;
}

} // namespace ts
