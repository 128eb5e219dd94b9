#include "ide/classmodel/serverversion.h"

#include "core/cachepiece.h"

namespace {

// The whole run of decimal digits at pos (advanced past it); -1 when there is none. A run too
// long for an int saturates instead of wrapping into a small or negative version.
int readNumber(const QByteArray &text, qsizetype &pos)
{
    const qsizetype start = pos;
    long long value = 0;
    while (pos < text.size() && text.at(pos) >= '0' && text.at(pos) <= '9') {
        if (value < 100000000)
            value = value * 10 + (text.at(pos) - '0');
        ++pos;
    }
    return pos == start ? -1 : int(value);
}

} // namespace

int TServerVersion::code() const
{
    return Major > 0 ? versionCode(Major, Minor) : 0;
}

TServerVersion ParseServerVersion(const QByteArray &banner)
{
    TServerVersion version;
    const QByteArray word = TCachePiece(banner, ' ').Piece(3);
    qsizetype pos = 0;
    const int major = readNumber(word, pos);
    if (major < 0)
        return version;
    version.Major = major;
    if (pos < word.size() && word.at(pos) == '.') {
        ++pos;
        version.Minor = qMax(0, readNumber(word, pos));
    }
    return version;
}

QByteArray serverVersionExpression()
{
    return QByteArrayLiteral("$$GetVersion^%apiOBJ()");
}
