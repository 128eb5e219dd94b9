#include "ide/classmodel/classloadrequests.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheclass.h"

#include <cmath>

namespace classload {

namespace {

// Expands the template; next() yields the text for each %s or %d in turn.
template <typename Next>
QByteArray expand(QByteArrayView tmpl, Next next)
{
    QByteArray out;
    out.reserve(tmpl.size() + 64);
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const char c = tmpl.at(i);
        if (c == '%' && i + 1 < tmpl.size()) {
            const char k = tmpl.at(i + 1);
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                out += next(k);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

QByteArray num(qint64 n)
{
    return QByteArray::number(n);
}

QByteArray fill(QByteArrayView tmpl, std::initializer_list<QByteArray> args)
{
    auto it = args.begin();
    return expand(tmpl, [&](char) { return it == args.end() ? QByteArray() : *it++; });
}

QByteArray fillLocals(QByteArrayView tmpl, const QByteArray &first, const QByteArray &rest,
                      std::initializer_list<int> numbers)
{
    bool firstDone = false;
    auto it = numbers.begin();
    return expand(tmpl, [&](char kind) -> QByteArray {
        if (kind == 'd')
            return it == numbers.end() ? QByteArray() : num(*it++);
        if (!firstDone) {
            firstDone = true;
            return first;
        }
        return rest;
    });
}

QString Items::text(int index) const
{
    return fromServer(FList.GetPiece(index));
}

int Items::integer(int index) const
{
    // A decimal such as "1.0" counts by its whole part, as the server's own + would read it.
    const QByteArray piece = FList.GetPiece(index).trimmed();
    bool ok = false;
    const int n = piece.toInt(&ok);
    if (ok)
        return n;
    const double d = piece.toDouble(&ok);
    if (ok && d > -2147483648.0 && d < 2147483648.0)
        return int(d);
    return 0;
}

void Requests::execute(const QByteArray &line)
{
    FConnection.Execute(line);
}

QByteArray Requests::eval(const QByteArray &expression)
{
    return FConnection.Eval(expression);
}

Items Requests::setThenRead(const QByteArray &setLine)
{
    FConnection.Execute(setLine);
    return Items(FConnection.Eval(MITEMINFOLocal()));
}

Items Requests::readDirectly(const QByteArray &expression)
{
    return Items(FConnection.Eval(expression));
}

QStringList Requests::parameterLines(const QByteArray &memberPath)
{
    QStringList lines;
    QByteArray key = FConnection.Eval(memberPath + ".Parameters.Next(\"\")");
    while (!key.isEmpty()) {
        const QByteArray quoted = doubleQuotes(key);
        const QByteArray value = FConnection.Eval(memberPath + ".Parameters.GetAt(\"" + quoted + "\")");
        lines.append(fromServer(key) + QLatin1Char('=') + fromServer(value));
        const QByteArray next = FConnection.Eval(memberPath + ".Parameters.Next(\"" + quoted + "\")");
        // Keys come in collation order; one that does not move on would never end the walk.
        if (next == key)
            break;
        key = next;
    }
    return lines;
}

QString Requests::readStream(const QByteArray &local, const QByteArray &property)
{
    const QByteArray temp = TempStreamLocal();
    FConnection.Execute(fill("s %s=%s.%s.Size d %s.%s.Rewind()", {temp, local, property, local, property}));
    const qint64 size = qMax<qint64>(0, FConnection.Eval(temp).trimmed().toLongLong());
    QByteArray text;
    const QByteArray read = fill("%s.%s.Read(.%s)", {local, property, temp});
    while (text.size() < size) {
        const QByteArray piece = FConnection.Eval(read);
        if (piece.isEmpty())
            break;
        text += piece;
    }
    return fromServer(text);
}

void killQuietly(TMConnect &connection, std::initializer_list<QByteArray> locals)
{
    for (const QByteArray &local : locals) {
        try {
            connection.KillLocal(local);
        } catch (const KorvelError &) {
        }
    }
}

int percentOf(int done, int total)
{
    if (total <= 0)
        return 100;
    return int(std::nearbyint(double(done) * 100.0 / double(total)));
}

} // namespace classload
