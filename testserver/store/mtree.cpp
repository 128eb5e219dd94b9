#include "testserver/store/mtree.h"

#include <cstring>

namespace ts {

bool isCanonicalNumber(const QByteArray &text)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    if (p == end)
        return false;
    if (text == "0")
        return true;
    if (*p == '-')
        ++p;
    const char *intStart = p;
    while (p != end && *p >= '0' && *p <= '9')
        ++p;
    const qsizetype intLen = p - intStart;
    if (intLen > 0 && *intStart == '0')
        return false;                       // "01", "-0", "0.5" are not canonical
    if (p == end)
        return intLen > 0;
    if (*p != '.')
        return false;
    ++p;
    const char *fracStart = p;
    while (p != end && *p >= '0' && *p <= '9')
        ++p;
    if (p != end || p == fracStart)
        return false;                       // junk after the digits, or "1."
    return *(p - 1) != '0';                 // no trailing fractional zero
}

namespace {

// Compares the magnitudes of two canonical numbers without their signs, as decimal strings, so
// any length orders right.
int compareMagnitude(QByteArrayView a, QByteArrayView b)
{
    const qsizetype dotA = a.indexOf('.');
    const qsizetype dotB = b.indexOf('.');
    // Zero is the one canonical number whose integer part is "0"; below 1 it is empty (".5").
    QByteArrayView intA = dotA < 0 ? a : a.first(dotA);
    QByteArrayView intB = dotB < 0 ? b : b.first(dotB);
    if (intA == "0")
        intA = QByteArrayView();
    if (intB == "0")
        intB = QByteArrayView();
    if (intA.size() != intB.size())
        return intA.size() < intB.size() ? -1 : 1;
    if (const int c = intA.compare(intB); c != 0)
        return c < 0 ? -1 : 1;
    // Canonical fractions have no trailing zeros, so plain string order is numeric order.
    const QByteArrayView fracA = dotA < 0 ? QByteArrayView() : a.sliced(dotA + 1);
    const QByteArrayView fracB = dotB < 0 ? QByteArrayView() : b.sliced(dotB + 1);
    const int c = fracA.compare(fracB);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareNumbers(const QByteArray &a, const QByteArray &b)
{
    const bool negA = a.startsWith('-');
    const bool negB = b.startsWith('-');
    if (negA != negB)
        return negA ? -1 : 1;
    const int m = compareMagnitude(QByteArrayView(a).sliced(negA ? 1 : 0),
                                   QByteArrayView(b).sliced(negB ? 1 : 0));
    return negA ? -m : m;
}

int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    // memcmp compares as unsigned bytes, which is M's order for strings.
    if (const int c = std::memcmp(a.constData(), b.constData(), size_t(n)); c != 0)
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A plain non-negative integer in canonical form: "0", or digits without a leading zero. Most
// subscripts are such, and two of them order by their length and then by their bytes.
bool isPlainInteger(const QByteArray &text)
{
    const char *p = text.constData();
    const qsizetype n = text.size();
    if (*p < '1' || *p > '9')
        return n == 1 && *p == '0';
    for (qsizetype i = 1; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
    }
    return true;
}

} // namespace

int collate(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
    if (isPlainInteger(a) && isPlainInteger(b)) {
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        const int c = std::memcmp(a.constData(), b.constData(), size_t(a.size()));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const bool numA = isCanonicalNumber(a);
    const bool numB = isCanonicalNumber(b);
    if (numA && numB)
        return compareNumbers(a, b);
    if (numA != numB)
        return numA ? -1 : 1;
    return compareBytes(a, b);
}

qint64 plainIntegerValue(const QByteArray &text)
{
    const char *p = text.constData();
    const qsizetype n = text.size();
    if (n == 1 && *p == '0')
        return 0;
    if (n == 0 || n > 18 || *p < '1' || *p > '9')
        return -1;
    qint64 value = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

bool validSubscripts(const Subscripts &subs)
{
    if (subs.size() > MaxSubscripts)
        return false;
    for (const QByteArray &s : subs) {
        if (s.isEmpty())
            return false;
    }
    return true;
}

} // namespace ts
