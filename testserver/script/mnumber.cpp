#include "testserver/script/mnumber.h"

#include "testserver/script/merror.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ts {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr int MaxPow10 = 38; // 10^38 < 2^127

constexpr u128 pow10u(int n)
{
    u128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

struct Pow10Table {
    u128 v[MaxPow10 + 1];
    constexpr Pow10Table() : v()
    {
        for (int i = 0; i <= MaxPow10; ++i)
            v[i] = pow10u(i);
    }
};
constexpr Pow10Table Pow10;

int digitCount(u128 v)
{
    int n = 1;
    while (n <= MaxPow10 && v >= Pow10.v[n])
        ++n;
    return n;
}

u128 magnitude(i128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

[[noreturn]] void maxNumber() { throw MError(merr::MaxNumber); }

// u / 10^k rounded half up (k may exceed the table: the result is then 0).
u128 roundDown(u128 u, int k)
{
    if (k <= 0)
        return u;
    if (k > MaxPow10)
        return 0;
    const u128 p = Pow10.v[k];
    u128 q = u / p;
    const u128 r = u % p;
    if (r >= p - r) // 2r >= p without overflow
        ++q;
    return q;
}

} // namespace

MNumber MNumber::fromWide(i128 mantissa, int exponent)
{
    if (mantissa == 0)
        return MNumber();
    const bool negative = mantissa < 0;
    const u128 u = magnitude(mantissa);
    // Keep as many leading digits as fit the 64-bit mantissa, rounding on the first digit
    // dropped; dropping one more digit when the rounded value still does not fit.
    int k = std::max(0, digitCount(u) - 19);
    u128 q = roundDown(u, k);
    while (q > u128(Int64Max)) {
        ++k;
        q = roundDown(u, k);
    }
    int e = exponent + k;
    while (q != 0 && q % 10 == 0) {
        q /= 10;
        ++e;
    }
    if (q != 0 && e < MinExponent) {
        q = roundDown(q, MinExponent - e);
        e = MinExponent;
        while (q != 0 && q % 10 == 0) {
            q /= 10;
            ++e;
        }
    }
    if (q == 0)
        return MNumber();
    // A value whose exponent is too large may still fit by carrying zeros in the mantissa.
    while (e > MaxExponent) {
        if (q > u128(Int64Max / 10))
            maxNumber();
        q *= 10;
        --e;
    }
    const qint64 m = qint64(q);
    return MNumber(negative ? -m : m, e);
}

MNumber MNumber::fromInt(qint64 value)
{
    return fromWide(value, 0);
}

MNumber MNumber::fromUInt64(quint64 value)
{
    return fromWide(i128(value), 0);
}

MNumber MNumber::fromParts(qint64 mantissa, int exponent)
{
    // Exponents far outside the range cannot come back into it; clamp to keep int arithmetic safe.
    if (mantissa != 0 && exponent > MaxExponent + 40)
        maxNumber();
    if (exponent < MinExponent - 40)
        return MNumber();
    return fromWide(mantissa, exponent);
}

MNumber MNumber::fromLongDouble(long double value)
{
    if (!std::isfinite(value))
        maxNumber();
    if (value == 0)
        return MNumber();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17Le", value);
    return parse(QByteArray(buffer));
}

MNumber MNumber::parse(const QByteArray &text, int *consumed)
{
    const qsizetype n = text.size();
    qsizetype pos = 0;
    bool negative = false;
    while (pos < n && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-')
            negative = !negative;
        ++pos;
    }
    // Twenty significant digits are enough: results keep at most nineteen, and rounding half
    // up depends only on the first digit dropped.
    constexpr int KeepDigits = 20;
    u128 digits = 0;
    int kept = 0;
    qint64 exponent = 0;
    bool anyDigit = false;
    // Takes one digit into the kept ones (leading zeros count for nothing); false once
    // KeepDigits are kept and the digit is dropped.
    auto keep = [&](int d) {
        if (kept >= KeepDigits)
            return false;
        if (kept > 0 || d != 0) {
            digits = digits * 10 + d;
            ++kept;
        }
        return true;
    };
    qsizetype end = pos;
    while (end < n && text[end] >= '0' && text[end] <= '9') {
        anyDigit = true;
        if (!keep(text[end] - '0'))
            ++exponent; // a dropped integer digit still counts for the magnitude
        ++end;
    }
    if (end < n && text[end] == '.' && end + 1 < n && text[end + 1] >= '0' && text[end + 1] <= '9') {
        ++end;
        while (end < n && text[end] >= '0' && text[end] <= '9') {
            anyDigit = true;
            if (keep(text[end] - '0'))
                --exponent;
            ++end;
        }
    } else if (anyDigit && end < n && text[end] == '.') {
        ++end; // "5." reads as 5
    }
    if (!anyDigit) {
        if (consumed)
            *consumed = 0;
        return MNumber();
    }
    if (end < n && (text[end] == 'E' || text[end] == 'e')) {
        qsizetype e = end + 1;
        bool expNegative = false;
        if (e < n && (text[e] == '+' || text[e] == '-')) {
            expNegative = text[e] == '-';
            ++e;
        }
        if (e < n && text[e] >= '0' && text[e] <= '9') {
            qint64 value = 0;
            while (e < n && text[e] >= '0' && text[e] <= '9') {
                if (value < 100000)
                    value = value * 10 + (text[e] - '0');
                ++e;
            }
            exponent += expNegative ? -value : value;
            end = e;
        }
    }
    if (consumed)
        *consumed = int(end);
    if (digits == 0)
        return MNumber();
    if (exponent > MaxExponent + 40)
        maxNumber();
    if (exponent < MinExponent - 40)
        return MNumber();
    const i128 m = negative ? -i128(digits) : i128(digits);
    return fromWide(m, int(exponent));
}

bool MNumber::isCanonicalText(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    }
    try {
        int consumed = 0;
        const MNumber n = parse(text, &consumed);
        return consumed == text.size() && n.toText() == text;
    } catch (const MError &) {
        return false;
    }
}

bool MNumber::isNumericText(const QByteArray &text)
{
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    bool digits = false;
    while (pos < n && text[pos] >= '0' && text[pos] <= '9') {
        ++pos;
        digits = true;
    }
    if (pos < n && text[pos] == '.') {
        ++pos;
        while (pos < n && text[pos] >= '0' && text[pos] <= '9') {
            ++pos;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (pos < n && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        if (pos < n && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        if (pos >= n || text[pos] < '0' || text[pos] > '9')
            return false;
        while (pos < n && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
    }
    return pos == n;
}

bool MNumber::fitsInt64() const
{
    if (FExponent < 0)
        return false;
    if (FMantissa == 0)
        return true;
    if (FExponent > 18)
        return false;
    return magnitude(i128(FMantissa)) * Pow10.v[FExponent] <= u128(Int64Max);
}

qint64 MNumber::toInt64() const
{
    if (FMantissa == 0)
        return 0;
    if (FExponent < 0) {
        if (-FExponent > 18)
            return 0;
        return FMantissa / qint64(Pow10.v[-FExponent]);
    }
    if (FExponent > 18)
        return FMantissa < 0 ? std::numeric_limits<qint64>::min() : Int64Max;
    const i128 v = i128(FMantissa) * i128(Pow10.v[FExponent]);
    if (v > Int64Max)
        return Int64Max;
    if (v < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

long double MNumber::toLongDouble() const
{
    return (long double)FMantissa * std::pow(10.0L, (long double)FExponent);
}

QByteArray MNumber::toText() const
{
    if (FMantissa == 0)
        return QByteArrayLiteral("0");
    // Made in one allocation: every number used as a subscript or as text passes here. The
    // longest text is a sign, 20 digits and up to 128 zeros and a point around them.
    char digits[24];
    const quint64 magnitude = FMantissa < 0 ? quint64(0) - quint64(FMantissa) : quint64(FMantissa);
    const qsizetype count = std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits;
    char out[24 + 2 * 130];
    char *w = out;
    if (FMantissa < 0)
        *w++ = '-';
    if (FExponent >= 0) {
        w = std::copy_n(digits, count, w);
        w = std::fill_n(w, FExponent, '0');
    } else {
        const qsizetype point = count + FExponent; // digits before the point
        if (point > 0) {
            w = std::copy_n(digits, point, w);
            *w++ = '.';
            w = std::copy_n(digits + point, count - point, w);
        } else {
            *w++ = '.';
            w = std::fill_n(w, -point, '0');
            w = std::copy_n(digits, count, w);
        }
    }
    return QByteArray(out, w - out);
}

MNumber MNumber::rounded(int decimals) const
{
    if (FMantissa == 0 || FExponent >= -decimals)
        return *this;
    const int k = -FExponent - decimals;
    const u128 q = roundDown(magnitude(i128(FMantissa)), k);
    const i128 m = FMantissa < 0 ? -i128(q) : i128(q);
    return fromWide(m, -decimals);
}

MNumber MNumber::truncated() const
{
    if (FExponent >= 0)
        return *this;
    if (-FExponent > 18)
        return MNumber();
    return fromWide(FMantissa / qint64(Pow10.v[-FExponent]), 0);
}

MNumber MNumber::abs() const
{
    return FMantissa < 0 ? MNumber(-FMantissa, FExponent) : *this;
}

int MNumber::compare(const MNumber &other) const
{
    const int sa = (FMantissa > 0) - (FMantissa < 0);
    const int sb = (other.FMantissa > 0) - (other.FMantissa < 0);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (sa == 0)
        return 0;
    const u128 ma = magnitude(FMantissa), mb = magnitude(other.FMantissa);
    const int da = digitCount(ma), db = digitCount(mb);
    const int ea = da + FExponent, eb = db + other.FExponent; // position of the leading digit
    int cmp;
    if (ea != eb) {
        cmp = ea < eb ? -1 : 1;
    } else {
        // Same magnitude class: line the digits up (both have at most 19).
        const u128 xa = ma * Pow10.v[std::max(0, db - da)];
        const u128 xb = mb * Pow10.v[std::max(0, da - db)];
        cmp = xa < xb ? -1 : (xa > xb ? 1 : 0);
    }
    return sa > 0 ? cmp : -cmp;
}

MNumber operator+(const MNumber &a, const MNumber &b)
{
    if (a.FMantissa == 0)
        return b;
    if (b.FMantissa == 0)
        return a;
    const MNumber &hi = a.FExponent >= b.FExponent ? a : b;
    const MNumber &lo = a.FExponent >= b.FExponent ? b : a;
    const int diff = hi.FExponent - lo.FExponent;
    // Scale the operand with the larger exponent up as far as 37 digits allow; whatever of the
    // other lies below that is far beyond the kept precision. It is cut towards the side that
    // keeps the rounding of the sum exact (the sum has the sign of hi when anything is cut).
    const int room = 37 - digitCount(magnitude(hi.FMantissa));
    const int shift = std::min(diff, room);
    const int rest = diff - shift;
    const i128 hm = i128(hi.FMantissa) * i128(Pow10.v[shift]);
    i128 lm = lo.FMantissa;
    if (rest > 0) {
        i128 q = 0;
        i128 r = lm;
        if (rest <= MaxPow10) {
            const i128 p = i128(Pow10.v[rest]);
            q = lm / p;
            r = lm % p;
        }
        if (r != 0) {
            if (hm > 0 && r < 0)
                --q;
            else if (hm < 0 && r > 0)
                ++q;
        }
        lm = q;
    }
    return MNumber::fromWide(hm + lm, hi.FExponent - shift);
}

MNumber operator-(const MNumber &a)
{
    return MNumber(-a.FMantissa, a.FExponent);
}

MNumber operator-(const MNumber &a, const MNumber &b)
{
    return a + (-b);
}

MNumber operator*(const MNumber &a, const MNumber &b)
{
    return MNumber::fromWide(i128(a.FMantissa) * i128(b.FMantissa), a.FExponent + b.FExponent);
}

namespace {

// The checks every division starts with: <DIVIDE> for a zero divisor; true when the dividend
// is zero, so that quotient and remainder are zero too.
bool zeroDividend(const MNumber &a, const MNumber &b)
{
    if (b.isZero())
        throw MError(merr::Divide);
    return a.isZero();
}

} // namespace

MNumber MNumber::divide(const MNumber &a, const MNumber &b)
{
    if (zeroDividend(a, b))
        return MNumber();
    // Widen the dividend so that the quotient carries at least nineteen digits.
    i128 num = a.FMantissa;
    int e = a.FExponent - b.FExponent;
    const i128 limit = (i128(1) << 126) / 10 * 2; // keeps num * 10 below 2^127
    while (num < limit && num > -limit) {
        num *= 10;
        --e;
    }
    i128 q = num / b.FMantissa;
    const i128 r = num % b.FMantissa;
    if (magnitude(q) <= u128(Int64Max) && r != 0) {
        // Nothing will be dropped later, so round here on the remainder.
        if (magnitude(r) >= magnitude(b.FMantissa) - magnitude(r))
            q += q < 0 ? -1 : 1; // q is never 0 here: the dividend was widened past the divisor
    }
    return fromWide(q, e);
}

namespace {

// Both operands as integers over a common power of ten, when that fits 128 bits.
bool align(const MNumber &a, const MNumber &b, i128 *ia, i128 *ib, int *exponent)
{
    const int e = std::min(a.exponent(), b.exponent());
    const int sa = a.exponent() - e, sb = b.exponent() - e;
    if (sa > 0 && a.mantissa() != 0 && digitCount(magnitude(a.mantissa())) + sa > 37)
        return false;
    if (sb > 0 && b.mantissa() != 0 && digitCount(magnitude(b.mantissa())) + sb > 37)
        return false;
    *ia = i128(a.mantissa()) * i128(Pow10.v[std::min(sa, MaxPow10)]);
    *ib = i128(b.mantissa()) * i128(Pow10.v[std::min(sb, MaxPow10)]);
    *exponent = e;
    return true;
}

} // namespace

MNumber MNumber::intDivide(const MNumber &a, const MNumber &b)
{
    if (zeroDividend(a, b))
        return MNumber();
    i128 ia, ib;
    int e;
    if (align(a, b, &ia, &ib, &e))
        return fromWide(ia / ib, 0);
    if (a.FExponent < b.FExponent)
        return MNumber(); // |b| dwarfs |a|
    // The quotient has more digits than are kept: the rounded quotient's integer part.
    return divide(a, b).truncated();
}

MNumber MNumber::modulo(const MNumber &a, const MNumber &b)
{
    if (zeroDividend(a, b))
        return MNumber();
    i128 ia, ib;
    int e;
    if (align(a, b, &ia, &ib, &e)) {
        i128 r = ia % ib;
        if (r != 0 && ((r < 0) != (ib < 0)))
            r += ib;
        return fromWide(r, e);
    }
    if (a.FExponent > b.FExponent) {
        // a = am * 10^s * 10^be: reduce am and 10^s modulo bm separately.
        const i128 bm = b.FMantissa;
        const i128 mb = bm < 0 ? -bm : bm;
        i128 acc = i128(a.FMantissa) % mb;
        int s = a.FExponent - b.FExponent;
        while (s-- > 0)
            acc = (acc * 10) % mb;
        if (acc != 0 && ((acc < 0) != (bm < 0)))
            acc += bm;
        return fromWide(acc, b.FExponent);
    }
    // |b| dwarfs |a|: a itself when the signs agree, otherwise a + b.
    if ((a.FMantissa < 0) == (b.FMantissa < 0))
        return a;
    return a + b;
}

MNumber MNumber::power(const MNumber &a, const MNumber &b)
{
    if (b.isInteger() && b.compare(fromInt(1000000)) <= 0 && b.compare(fromInt(-1000000)) >= 0) {
        qint64 n = b.toInt64();
        if (a.isZero()) {
            if (n < 0)
                throw MError(merr::Divide);
            return MNumber();
        }
        if (n == 0)
            return fromInt(1);
        const bool invert = n < 0;
        if (invert)
            n = -n;
        MNumber result = fromInt(1);
        MNumber base = a;
        try {
            while (true) {
                if (n & 1)
                    result = result * base;
                n >>= 1;
                if (n == 0)
                    break;
                base = base * base;
            }
        } catch (const MError &) {
            if (invert)
                return MNumber(); // 1 / (something beyond the range) is below the smallest step
            throw;
        }
        return invert ? divide(fromInt(1), result) : result;
    }
    if (a.isZero()) {
        if (b.isNegative())
            throw MError(merr::Divide);
        return MNumber();
    }
    if (a.isNegative()) {
        if (!b.isInteger())
            throw MError(merr::IllegalValue);
        // An integer exponent this large: only the sign and the magnitude's overflow matter.
        const bool odd = b.truncated().mantissa() % 2 != 0 && b.exponent() == 0;
        const MNumber m = fromLongDouble(std::pow(a.abs().toLongDouble(), b.toLongDouble()));
        return odd ? -m : m;
    }
    return fromLongDouble(std::pow(a.toLongDouble(), b.toLongDouble()));
}

} // namespace ts
