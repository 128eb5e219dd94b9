#include "testserver/script/builtins.h"

#include "testserver/script/builtins_p.h"

#include <QHash>

#include <cmath>
#include <limits>

#include <memory>
#include <random>

namespace ts {

using namespace builtins;

BuiltinEnv::BuiltinEnv()
{
    clock = [] { return QDateTime::currentDateTime(); };
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    random = [engine](quint64 bound) {
        std::uniform_int_distribution<quint64> pick(0, bound - 1);
        return pick(*engine);
    };
    startMSecs = QDateTime::currentMSecsSinceEpoch();
}

namespace {

struct Registry {
    std::vector<Builtin> table;
    QHash<QByteArray, const Builtin *> byName;

    Registry()
    {
        addStringBuiltins(table);
        addListBuiltins(table);
        addDateBuiltins(table);
        addNameBuiltins(table);
        for (const Builtin &b : table) {
            byName.insert(QByteArray(b.name), &b);
            byName.insert(QByteArray(b.abbrev), &b);
        }
    }
};

const Registry &registry()
{
    static const Registry r;
    return r;
}

} // namespace

const Builtin *findBuiltin(const QByteArray &name)
{
    return registry().byName.value(name.toUpper(), nullptr);
}

Value callBuiltin(const Builtin &builtin, BuiltinEnv &env, const std::vector<Value> &args)
{
    const int count = int(args.size());
    if (count < builtin.minArgs || (builtin.maxArgs >= 0 && count > builtin.maxArgs))
        throw MError(merr::Syntax, QByteArray("$") + builtin.name);
    if (!builtin.omittable) {
        for (const Value &v : args) {
            if (v.isAbsent())
                throw MError(merr::Syntax, QByteArray("$") + builtin.name);
        }
    }
    return builtin.call(env, args);
}

Value callBuiltin(const QByteArray &name, BuiltinEnv &env, const std::vector<Value> &args)
{
    const Builtin *builtin = findBuiltin(name);
    if (!builtin)
        throw MError(merr::Function, "$" + name);
    return callBuiltin(*builtin, env, args);
}

QByteArray mPiece(const QByteArray &s, const QByteArray &delim, qint64 from, qint64 to)
{
    if (delim.isEmpty() || to < from || to < 1)
        return QByteArray();
    if (from < 1)
        from = 1;
    qsizetype start = 0; // start of the current piece
    qint64 piece = 1;
    while (piece < from) {
        const qsizetype at = s.indexOf(delim, start);
        if (at < 0)
            return QByteArray();
        start = at + delim.size();
        ++piece;
    }
    qsizetype end = start;
    while (true) {
        const qsizetype at = s.indexOf(delim, end);
        if (at < 0)
            return s.mid(start);
        if (piece == to)
            return s.mid(start, at - start);
        end = at + delim.size();
        ++piece;
    }
}

QByteArray mSetPiece(const QByteArray &s, const QByteArray &delim, qint64 from, qint64 to,
                     const QByteArray &value)
{
    if (delim.isEmpty() || to < from || to < 1)
        return s;
    if (from < 1)
        from = 1;
    // Locate the start of piece from and the end of piece to, adding delimiters when the string
    // has fewer pieces.
    QByteArray out = s;
    qsizetype start = 0;
    qint64 piece = 1;
    while (piece < from) {
        const qsizetype at = out.indexOf(delim, start);
        if (at < 0) {
            const qint64 missing = from - piece;
            if (missing > MaxStringLength) // each missing piece costs a delimiter
                throw MError(merr::MaxString);
            checkStringLength(out.size() + missing * delim.size() + value.size());
            for (qint64 i = 0; i < missing; ++i)
                out += delim;
            out += value;
            return out;
        }
        start = at + delim.size();
        ++piece;
    }
    qsizetype end = start;
    while (true) {
        const qsizetype at = out.indexOf(delim, end);
        if (at < 0) {
            end = out.size();
            break;
        }
        if (piece == to) {
            end = at;
            break;
        }
        end = at + delim.size();
        ++piece;
    }
    checkStringLength(out.size() - (end - start) + value.size());
    out.replace(start, end - start, value);
    return out;
}

QByteArray mSetExtract(const QByteArray &s, qint64 from, qint64 to, const QByteArray &value)
{
    if (to < from || to < 1)
        return s;
    if (from < 1)
        from = 1;
    QByteArray out = s;
    if (from > out.size()) {
        if (from > MaxStringLength)
            throw MError(merr::MaxString);
        checkStringLength(from - 1 + value.size());
        out += QByteArray(qsizetype(from - 1) - out.size(), ' ');
        out += value;
        return out;
    }
    const qsizetype start = qsizetype(from - 1);
    const qsizetype end = qsizetype(std::min<qint64>(to, out.size()));
    checkStringLength(out.size() - (end - start) + value.size());
    out.replace(start, end - start, value);
    return out;
}

namespace builtins {

namespace {

bool isUpperLatin1(uchar c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
bool isLowerLatin1(uchar c) { return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7); }
bool isAlphaLatin1(uchar c) { return isUpperLatin1(c) || isLowerLatin1(c) || c == 0xAA || c == 0xB5 || c == 0xBA; }
bool isDigitChar(uchar c) { return c >= '0' && c <= '9'; }
bool isControl(uchar c) { return c < 32 || (c >= 127 && c < 160); }
bool isWhite(uchar c) { return c == ' ' || (c >= 9 && c <= 13) || c == 0xA0; }
bool isPunct(uchar c) { return !isControl(c) && !isWhite(c) && !isAlphaLatin1(c) && !isDigitChar(c); }

char toUpperLatin1(uchar c)
{
    // ß and ÿ have no upper case in Latin-1; they stay.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char(c - 0x20);
    return char(c);
}

char toLowerLatin1(uchar c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char(c + 0x20);
    return char(c);
}

QByteArray upper(QByteArray s)
{
    for (char &c : s)
        c = toUpperLatin1(uchar(c));
    return s;
}

QByteArray lower(QByteArray s)
{
    for (char &c : s)
        c = toLowerLatin1(uchar(c));
    return s;
}

Value fLength(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    if (a.size() == 1)
        return Value(qint64(s.size()));
    const QByteArray d = a[1].toBytes();
    if (d.isEmpty())
        return Value(0);
    qint64 pieces = 1;
    qsizetype at = 0;
    while ((at = s.indexOf(d, at)) >= 0) {
        ++pieces;
        at += d.size();
    }
    return Value(pieces);
}

Value fExtract(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    qint64 from = a.size() > 1 ? a[1].toInt64() : 1;
    qint64 to = a.size() > 2 ? a[2].toInt64() : from;
    if (from < 1)
        from = 1;
    if (to > s.size())
        to = s.size();
    if (to < from)
        return Value(QByteArray());
    return Value(s.mid(qsizetype(from - 1), qsizetype(to - from + 1)));
}

Value fFind(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    const QByteArray sub = a[1].toBytes();
    qint64 start = a.size() > 2 ? a[2].toInt64() : 1;
    if (start < 1)
        start = 1;
    if (start > s.size() + 1)
        return Value(0);
    if (sub.isEmpty())
        return Value(start);
    const qsizetype at = s.indexOf(sub, qsizetype(start - 1));
    return Value(at < 0 ? qint64(0) : qint64(at + sub.size() + 1));
}

Value fPiece(BuiltinEnv &, const Args &a)
{
    const qint64 from = a.size() > 2 ? a[2].toInt64() : 1;
    const qint64 to = a.size() > 3 ? a[3].toInt64() : from;
    return Value(mPiece(a[0].toBytes(), a[1].toBytes(), from, to));
}

Value fTranslate(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    const QByteArray from = a[1].toBytes();
    const QByteArray to = a.size() > 2 ? a[2].toBytes() : QByteArray();
    int map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = i;
    for (qsizetype i = from.size() - 1; i >= 0; --i) // the first occurrence in from wins
        map[uchar(from[i])] = i < to.size() ? uchar(to[i]) : -1;
    QByteArray out;
    out.reserve(s.size());
    for (char c : s) {
        const int m = map[uchar(c)];
        if (m >= 0)
            out += char(m);
    }
    return Value(std::move(out));
}

Value fChar(BuiltinEnv &, const Args &a)
{
    QByteArray out;
    for (const Value &v : a) {
        if (v.isAbsent())
            continue;
        const qint64 code = v.toInt64();
        if (code >= 0 && code <= 255) // this server's strings are 8-bit
            out += char(code);
    }
    return Value(std::move(out));
}

Value fAscii(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    const qint64 pos = a.size() > 1 ? a[1].toInt64() : 1;
    if (pos < 1 || pos > s.size())
        return Value(-1);
    return Value(int(uchar(s[qsizetype(pos - 1)])));
}

Value fReverse(BuiltinEnv &, const Args &a)
{
    QByteArray s = a[0].toBytes();
    std::reverse(s.begin(), s.end());
    return Value(std::move(s));
}

// The number rounded to decimals fraction digits, with exactly that many digits and a leading
// zero before the point; never "-0".
QByteArray fixedText(const MNumber &n, int decimals, bool withSign = true)
{
    const MNumber r = n.rounded(decimals);
    QByteArray text = r.abs().toText();
    QByteArray intPart = text, frac;
    const qsizetype point = text.indexOf('.');
    if (point >= 0) {
        intPart = text.left(point);
        frac = text.mid(point + 1);
    }
    if (intPart.isEmpty())
        intPart = "0";
    QByteArray out;
    if (withSign && r.isNegative())
        out += '-';
    out += intPart;
    if (decimals > 0) {
        out += '.';
        out += frac;
        out += QByteArray(decimals - frac.size(), '0');
    }
    return out;
}

int decimalsArg(const Value &v)
{
    const qint64 d = v.toInt64();
    if (d < 0)
        fail(merr::IllegalValue);
    if (d > 1000)
        fail(merr::MaxString);
    return int(d);
}

QByteArray padLeft(const QByteArray &s, qint64 width)
{
    if (width <= s.size())
        return s;
    checkStringLength(qsizetype(width));
    return QByteArray(qsizetype(width) - s.size(), ' ') + s;
}

Value fJustify(BuiltinEnv &, const Args &a)
{
    const qint64 width = a[1].toInt64();
    if (a.size() == 2)
        return Value(padLeft(a[0].toBytes(), width));
    const int decimals = decimalsArg(a[2]);
    return Value(padLeft(fixedText(a[0].toNumber(), decimals), width));
}

QByteArray groupThousands(const QByteArray &digits)
{
    QByteArray out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

Value fFNumber(BuiltinEnv &, const Args &a)
{
    const MNumber n = a[0].toNumber();
    const QByteArray format = upper(a[1].toBytes());
    bool thousands = false, parens = false, trailing = false, plusSign = false, noMinus = false;
    for (char c : format) {
        switch (c) {
        case ',': thousands = true; break;
        case 'P': parens = true; break;
        case 'T': trailing = true; break;
        case '+': plusSign = true; break;
        case '-': noMinus = true; break;
        default: fail(merr::Function);
        }
    }
    if (parens && (trailing || plusSign || noMinus))
        fail(merr::Function);
    QByteArray body;
    bool negative;
    if (a.size() > 2) {
        const int decimals = decimalsArg(a[2]);
        const MNumber r = n.rounded(decimals);
        negative = r.isNegative();
        body = fixedText(r, decimals, false);
    } else {
        negative = n.isNegative();
        body = n.abs().toText();
    }
    if (thousands) {
        const qsizetype point = body.indexOf('.');
        const QByteArray intPart = point >= 0 ? body.left(point) : body;
        body = groupThousands(intPart) + (point >= 0 ? body.mid(point) : QByteArray());
    }
    if (parens)
        return Value(negative ? "(" + body + ")" : " " + body + " ");
    QByteArray sign;
    if (negative && !noMinus)
        sign = "-";
    else if (!negative && plusSign)
        sign = "+";
    if (trailing)
        return Value(body + (sign.isEmpty() ? QByteArray(" ") : sign));
    return Value(sign + body);
}

Value fAbs(BuiltinEnv &, const Args &a) { return Value(a[0].toNumber().abs()); }

// The square root to the full precision of a number (19 significant digits where the mantissa
// holds them): the integer square root of the value scaled to 36 or 37 digits, rounded.
MNumber squareRoot(const MNumber &n)
{
    if (n.isZero())
        return MNumber();
    // n = m x 10^e; N = m x 10^(e + 2t) lies in [1E36, 1E38) and its root r has 19 or 20 digits.
    __int128 scaled = n.mantissa();
    int digits = 0;
    for (__int128 v = scaled; v > 0; v /= 10)
        ++digits;
    const int magnitude = digits + n.exponent(); // N's digits when t = 0
    int t = (37 - magnitude) / 2;
    if (magnitude + 2 * t < 37)
        ++t;
    int shift = n.exponent() + 2 * t;            // power of ten applied to the mantissa
    if (shift >= 0) {
        for (int i = 0; i < shift; ++i)
            scaled *= 10;
    } else {
        // Dropped digits lie below the precision the root can show.
        for (int i = 0; i < -shift; ++i)
            scaled /= 10;
    }
    using U = unsigned __int128;
    const U big = U(scaled);
    U r = U(std::sqrt(static_cast<long double>(big)));
    while (r * r > big)
        --r;
    while ((r + 1) * (r + 1) <= big)
        ++r;
    if (big - r * r > r) // nearer to r + 1: (r + 1/2)^2 = r^2 + r + 1/4
        ++r;
    int exponent = -t;
    while (r > U(std::numeric_limits<qint64>::max())) {
        r = (r + 5) / 10;
        ++exponent;
    }
    return MNumber::fromParts(qint64(r), exponent);
}

Value fSqr(BuiltinEnv &, const Args &a)
{
    const MNumber n = a[0].toNumber();
    if (n.isNegative())
        fail(merr::IllegalValue);
    return Value(squareRoot(n));
}

Value fConvert(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    const QByteArray mode = upper(a[1].toBytes());
    const QByteArray table = a.size() > 2 ? upper(a[2].toBytes()) : QByteArray();
    if (mode == "U" || mode == "T")
        return Value(upper(s));
    if (mode == "L")
        return Value(lower(s));
    if (mode == "W" || mode == "S") {
        // "W" capitalises every word, "S" every sentence; the other letters become lower case.
        QByteArray out = lower(s);
        bool start = true;
        for (char &c : out) {
            const uchar u = uchar(c);
            if (isAlphaLatin1(u)) {
                if (start)
                    c = toUpperLatin1(u);
                start = false;
            } else if (mode == "W" ? isWhite(u) : (u == '.' || u == '!' || u == '?')) {
                start = true;
            }
        }
        return Value(std::move(out));
    }
    if ((mode == "O" || mode == "I") && (table == "HTML" || table == "XML")) {
        static const std::pair<const char *, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}};
        QByteArray out;
        if (mode == "O") {
            for (char c : s) {
                bool done = false;
                for (const auto &e : entities) {
                    if (e.second == c && !(table == "HTML" && qstrcmp(e.first, "&apos;") == 0)
                        && !(table == "XML" && qstrcmp(e.first, "&#39;") == 0)) {
                        out += e.first;
                        done = true;
                        break;
                    }
                }
                if (!done)
                    out += c;
            }
        } else {
            for (qsizetype i = 0; i < s.size();) {
                bool done = false;
                if (s[i] == '&') {
                    for (const auto &e : entities) {
                        const QByteArray name(e.first);
                        if (s.mid(i, name.size()) == name) {
                            out += e.second;
                            i += name.size();
                            done = true;
                            break;
                        }
                    }
                }
                if (!done)
                    out += s[i++];
            }
        }
        return Value(std::move(out));
    }
    if ((mode == "O" || mode == "I") && table == "URL") {
        if (mode == "O")
            return Value(s.toPercentEncoding());
        return Value(QByteArray::fromPercentEncoding(s));
    }
    if (mode == "O" && table == "JS") {
        QByteArray out;
        for (char c : s) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
            }
        }
        return Value(std::move(out));
    }
    fail(merr::Function);
}

Value fStrip(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    const QByteArray action = a[1].toBytes();
    const QByteArray remove = a.size() > 2 ? a[2].toBytes() : QByteArray();
    const QByteArray keep = a.size() > 3 ? a[3].toBytes() : QByteArray();
    bool all = false, leading = false, trailing = false, collapse = false;
    bool classes[256] = {};
    auto addClass = [&](bool (*test)(uchar)) {
        for (int c = 0; c < 256; ++c)
            if (test(uchar(c)))
                classes[c] = true;
    };
    for (char c : action) {
        switch (c) {
        case '*': all = true; break;
        case '<': leading = true; break;
        case '>': trailing = true; break;
        case '=': collapse = true; break;
        case 'A': case 'a': addClass(isAlphaLatin1); break;
        case 'U': case 'u': addClass(isUpperLatin1); break;
        case 'L': case 'l': addClass(isLowerLatin1); break;
        case 'N': case 'n': addClass(isDigitChar); break;
        case 'P': case 'p': addClass(isPunct); break;
        case 'C': case 'c': addClass(isControl); break;
        case 'W': case 'w': addClass(isWhite); break;
        case 'E': case 'e': addClass([](uchar) { return true; }); break;
        default: fail(merr::Function);
        }
    }
    for (char c : remove)
        classes[uchar(c)] = true;
    for (char c : keep)
        classes[uchar(c)] = false;
    auto strip = [&](char c) { return classes[uchar(c)]; };
    qsizetype begin = 0, end = s.size();
    if (leading || all)
        while (begin < end && strip(s[begin]))
            ++begin;
    if (trailing || all)
        while (end > begin && strip(s[end - 1]))
            --end;
    QByteArray out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const char c = s[i];
        if (strip(c)) {
            if (all)
                continue;
            if (collapse && i > begin && strip(s[i - 1]))
                continue;
        }
        out += c;
    }
    return Value(std::move(out));
}

// A number gives its hexadecimal text (negative ones as 64-bit two's complement); a fraction or
// a value beyond 64 bits is <FUNCTION>. A string is read as hexadecimal digits up to the first
// character that is not one ("F.7" and "FRED" are 15; "-F" and "XXX" are 0); the empty string
// and a value beyond a signed 64-bit integer are <FUNCTION>.
Value fHex(BuiltinEnv &, const Args &a)
{
    if (a[0].isNumber()) {
        const MNumber n = a[0].toNumber();
        if (!n.isInteger() || !n.fitsInt64())
            fail(merr::Function);
        return Value(QByteArray::number(quint64(n.toInt64()), 16).toUpper());
    }
    const QByteArray s = a[0].toBytes();
    if (s.isEmpty())
        fail(merr::Function);
    quint64 v = 0;
    for (char c : s) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        if (v > (quint64(std::numeric_limits<qint64>::max()) - quint64(digit)) / 16)
            fail(merr::Function);
        v = v * 16 + quint64(digit);
    }
    return Value(qint64(v));
}

quint32 crc32(const QByteArray &s)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : s) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

Value fCrc(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    switch (a[1].toInt64()) {
    case 0: {
        unsigned sum = 0;
        for (char c : s)
            sum += uchar(c);
        return Value(qint64(sum & 0xFF));
    }
    case 1: {
        unsigned x = 0;
        for (char c : s)
            x ^= uchar(c);
        return Value(qint64(x));
    }
    case 7:
        return Value(qint64(crc32(s)));
    default:
        fail(merr::Function);
    }
}

Value wordAt(const Args &a, int bytes)
{
    const QByteArray s = a[0].toBytes();
    const qint64 pos = a.size() > 1 ? a[1].toInt64() : 1;
    if (pos < 1 || pos - 1 + bytes > s.size())
        return Value(-1);
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uchar(s[qsizetype(pos - 1 + i)]);
    return Value(qint64(v));
}

Value wordChars(const Args &a, int bytes)
{
    QByteArray out;
    const quint64 limit = bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    for (const Value &v : a) {
        const qint64 n = v.toInt64();
        if (n < 0 || quint64(n) > limit)
            fail(merr::Function);
        for (int i = 0; i < bytes; ++i)
            out += char((quint64(n) >> (8 * i)) & 0xFF);
    }
    return Value(std::move(out));
}

Value fZwa(BuiltinEnv &, const Args &a) { return wordAt(a, 2); }
Value fZla(BuiltinEnv &, const Args &a) { return wordAt(a, 4); }
Value fZwc(BuiltinEnv &, const Args &a) { return wordChars(a, 2); }
Value fZlc(BuiltinEnv &, const Args &a) { return wordChars(a, 4); }

Value fBoolean(BuiltinEnv &, const Args &a)
{
    const quint64 x = quint64(a[0].toInt64()), y = quint64(a[1].toInt64());
    const qint64 op = a[2].toInt64();
    if (op < 0 || op > 15)
        fail(merr::Function);
    quint64 r = 0;
    if (op & 1)
        r |= x & y;
    if (op & 2)
        r |= x & ~y;
    if (op & 4)
        r |= ~x & y;
    if (op & 8)
        r |= ~x & ~y;
    return Value(qint64(r));
}

bool inRange(const MNumber &n, const Args &a, size_t minAt)
{
    if (has(a, minAt) && !a[minAt].toBytes().isEmpty() && n.compare(a[minAt].toNumber()) < 0)
        return false;
    if (has(a, minAt + 1) && !a[minAt + 1].toBytes().isEmpty() && n.compare(a[minAt + 1].toNumber()) > 0)
        return false;
    return true;
}

// Rounded to scale fraction digits; a negative scale rounds to a power of ten left of the point
// (-2 makes 234.45 into 200). Halves go away from zero.
MNumber roundedToScale(const MNumber &n, int scale)
{
    if (scale >= 0)
        return n.rounded(scale);
    // Powers of ten beyond one step are applied in steps the exponent can hold.
    std::vector<MNumber> units;
    for (int k = -scale; k > 0; k -= MNumber::MaxExponent)
        units.push_back(MNumber::fromParts(1, std::min(k, MNumber::MaxExponent)));
    MNumber q = n;
    for (const MNumber &unit : units)
        q = MNumber::divide(q, unit);
    q = q.rounded(0);
    for (const MNumber &unit : units)
        q = q * unit;
    return q;
}

Value fIsValidNum(BuiltinEnv &, const Args &a)
{
    if (!a[0].isNumber() && !MNumber::isNumericText(a[0].toBytes()))
        return Value(0);
    MNumber n;
    try {
        n = a[0].toNumber();
    } catch (const MError &) {
        return Value(0);
    }
    if (has(a, 1) && !a[1].toBytes().isEmpty())
        n = n.rounded(int(std::clamp<qint64>(a[1].toInt64(), 0, 100)));
    return Value::fromBool(inRange(n, a, 2));
}

Value fNumber(BuiltinEnv &, const Args &a)
{
    QByteArray s = a[0].toBytes().trimmed();
    const QByteArray format = upper(str(a, 1));
    char decimal = '.', group = ',';
    bool integerOnly = false;
    int scale = 0;
    QByteArray digits;
    bool hasScale = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const char c = format.at(i);
        if (c == ',') {
            decimal = ',';
            group = '.';
        } else if (c == '.') {
            decimal = '.';
            group = ',';
        } else if (c == 'I') {
            integerOnly = true;
        } else if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
            // The rounding factor: digits with an optional sign; negative rounds left of the point.
            QByteArray factor(1, c);
            while (i + 1 < format.size() && format.at(i + 1) >= '0' && format.at(i + 1) <= '9')
                factor += format.at(++i);
            if (factor == "+" || factor == "-")
                fail(merr::Syntax);
            digits = factor;
            hasScale = true;
        } else {
            fail(merr::Syntax);
        }
    }
    if (hasScale)
        scale = int(std::clamp(digits.toLongLong(), -100LL, 100LL));
    s.replace(group, QByteArray());
    if (decimal != '.')
        s.replace(decimal, '.');
    if (!MNumber::isNumericText(s))
        return Value(QByteArray());
    MNumber n;
    try {
        n = MNumber::parse(s);
    } catch (const MError &) {
        return Value(QByteArray());
    }
    if (integerOnly && !n.isInteger())
        return Value(QByteArray());
    if (hasScale)
        n = roundedToScale(n, scale);
    if (!inRange(n, a, 2))
        return Value(QByteArray());
    return Value(n);
}

Value fNormalize(BuiltinEnv &, const Args &a)
{
    return Value(roundedToScale(a[0].toNumber(), int(std::clamp<qint64>(a[1].toInt64(), -200, 200))));
}

Value fRandom(BuiltinEnv &env, const Args &a)
{
    const MNumber n = a[0].toNumber();
    if (n.compare(MNumber::fromInt(1)) < 0)
        fail(merr::Function);
    const qint64 bound = n.toInt64();
    return Value(qint64(env.random(quint64(bound))));
}

} // namespace

void addStringBuiltins(std::vector<Builtin> &t)
{
    t.push_back({"ASCII", "A", 1, 2, false, fAscii});
    t.push_back({"CHAR", "C", 1, -1, true, fChar});
    t.push_back({"EXTRACT", "E", 1, 3, false, fExtract});
    t.push_back({"FIND", "F", 2, 3, false, fFind});
    t.push_back({"FNUMBER", "FN", 2, 3, false, fFNumber});
    t.push_back({"JUSTIFY", "J", 2, 3, false, fJustify});
    t.push_back({"LENGTH", "L", 1, 2, false, fLength});
    t.push_back({"PIECE", "P", 2, 4, false, fPiece});
    t.push_back({"REVERSE", "RE", 1, 1, false, fReverse});
    t.push_back({"TRANSLATE", "TR", 2, 3, false, fTranslate});
    t.push_back({"ZABS", "ZABS", 1, 1, false, fAbs});
    t.push_back({"ZSQR", "ZSQR", 1, 1, false, fSqr});
    t.push_back({"ZBOOLEAN", "ZB", 3, 3, false, fBoolean});
    t.push_back({"ZCONVERT", "ZCVT", 2, 3, false, fConvert});
    t.push_back({"ZSTRIP", "ZSTRIP", 2, 4, true, fStrip});
    t.push_back({"ZHEX", "ZH", 1, 1, false, fHex});
    t.push_back({"ZCRC", "ZCRC", 2, 2, false, fCrc});
    t.push_back({"ZWASCII", "ZWA", 1, 2, false, fZwa});
    t.push_back({"ZLASCII", "ZLA", 1, 2, false, fZla});
    t.push_back({"ZWCHAR", "ZWC", 1, -1, false, fZwc});
    t.push_back({"ZLCHAR", "ZLC", 1, -1, false, fZlc});
    t.push_back({"ISVALIDNUM", "ISVALIDNUM", 1, 4, true, fIsValidNum});
    t.push_back({"NUMBER", "NUM", 1, 4, true, fNumber});
    t.push_back({"NORMALIZE", "NORMALIZE", 2, 2, false, fNormalize});
    t.push_back({"RANDOM", "R", 1, 1, false, fRandom});
}

} // namespace builtins

} // namespace ts
