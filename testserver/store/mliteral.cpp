#include "testserver/store/mliteral.h"

namespace ts {

namespace {

bool isPrintable(char c)
{
    return c >= 0x20 && c <= 0x7e;
}

} // namespace

QByteArray stringLiteral(const QByteArray &s)
{
    if (s.isEmpty())
        return QByteArrayLiteral("\"\"");
    QByteArray out;
    out.reserve(s.size() + 2);
    qsizetype i = 0;
    while (i < s.size()) {
        if (i > 0)
            out += '_';
        if (isPrintable(s.at(i))) {
            out += '"';
            for (; i < s.size() && isPrintable(s.at(i)); ++i) {
                if (s.at(i) == '"')
                    out += '"';
                out += s.at(i);
            }
            out += '"';
        } else {
            out += "$c(";
            for (bool first = true; i < s.size() && !isPrintable(s.at(i)); ++i, first = false) {
                if (!first)
                    out += ',';
                out += QByteArray::number(static_cast<unsigned char>(s.at(i)));
            }
            out += ')';
        }
    }
    return out;
}

QByteArray subscriptLiteral(const QByteArray &text)
{
    return isCanonicalNumber(text) ? text : stringLiteral(text);
}

QByteArray referenceText(const QByteArray &name, const Subscripts &subs)
{
    QByteArray out = name;
    if (subs.isEmpty())
        return out;
    out += '(';
    for (qsizetype i = 0; i < subs.size(); ++i) {
        if (i > 0)
            out += ',';
        out += subscriptLiteral(subs.at(i));
    }
    out += ')';
    return out;
}

} // namespace ts
