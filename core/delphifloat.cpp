#include "core/delphifloat.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

namespace {

constexpr int kUnsetSeparator = -1;
std::atomic<int> gDecimalSeparator{kUnsetSeparator};

char systemDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x100)
        return char(point.at(0).unicode());
    return '.';
}

// The most digits an extended value carries; more would only show binary noise.
constexpr int kMaxPrecision = 18;

} // namespace

char korvelDecimalSeparator()
{
    int current = gDecimalSeparator.load(std::memory_order_acquire);
    if (current == kUnsetSeparator) {
        const int fromSystem = static_cast<unsigned char>(systemDecimalSeparator());
        // Another thread may have set it meanwhile; its value wins.
        if (gDecimalSeparator.compare_exchange_strong(current, fromSystem, std::memory_order_acq_rel))
            current = fromSystem;
    }
    return char(current);
}

void setKorvelDecimalSeparator(char separator)
{
    gDecimalSeparator.store(static_cast<unsigned char>(separator), std::memory_order_release);
}

void resetKorvelDecimalSeparator()
{
    gDecimalSeparator.store(static_cast<unsigned char>(systemDecimalSeparator()), std::memory_order_release);
}

QByteArray formatFloatGeneral(long double x, int precision, char decimalSeparator)
{
    if (std::isnan(x))
        return QByteArrayLiteral("NAN");
    if (std::isinf(x))
        return x < 0 ? QByteArrayLiteral("-INF") : QByteArrayLiteral("INF");
    if (x == 0)
        return QByteArrayLiteral("0");
    precision = std::clamp(precision, 1, kMaxPrecision);

    // 18 correctly rounded significant digits first, then the rounding to the precision on those
    // digits, half away from zero: the same two steps the original run-time library takes.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific,
                                   kMaxPrecision - 1);
    const char *p = buf;
    const char *const end = res.ptr;
    QByteArray digits;
    digits.reserve(kMaxPrecision + 1);
    while (p < end && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            digits.append(*p);
        ++p;
    }
    int exp10 = 0;
    if (p < end) {
        ++p; // 'e'
        if (p < end && *p == '+')
            ++p;
        std::from_chars(p, end, exp10);
    }

    if (digits.size() > precision) {
        const bool up = digits.at(precision) >= '5';
        digits.truncate(precision);
        if (up) {
            int i = precision - 1;
            while (i >= 0 && digits.at(i) == '9') {
                digits[i] = '0';
                --i;
            }
            if (i < 0) {
                digits.prepend('1');
                digits.chop(1);
                ++exp10;
            } else {
                digits[i] = char(digits.at(i) + 1);
            }
        }
    }
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QByteArray out;
    out.reserve(digits.size() + 8);
    if (std::signbit(x))
        out.append('-');
    if (exp10 >= precision || exp10 < -4) {
        out.append(digits.at(0));
        if (digits.size() > 1) {
            out.append(decimalSeparator);
            out.append(digits.constData() + 1, digits.size() - 1);
        }
        out.append('E');
        if (exp10 < 0)
            out.append('-');
        out.append(QByteArray::number(std::abs(exp10)));
    } else if (exp10 >= 0) {
        const qsizetype intDigits = exp10 + 1;
        if (digits.size() <= intDigits) {
            out.append(digits);
            out.append(QByteArray(intDigits - digits.size(), '0'));
        } else {
            out.append(digits.constData(), intDigits);
            out.append(decimalSeparator);
            out.append(digits.constData() + intDigits, digits.size() - intDigits);
        }
    } else {
        out.append('0');
        out.append(decimalSeparator);
        out.append(QByteArray(-exp10 - 1, '0'));
        out.append(digits);
    }
    return out;
}

QByteArray floatToBytesDot(long double x)
{
    return formatFloatGeneral(x, 15, '.');
}

QString FloatToStrDot(long double x)
{
    return QString::fromLatin1(floatToBytesDot(x));
}

bool parseFloat(QByteArrayView text, char decimalSeparator, long double *value)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;

    // Rebuild the number in the one form std::from_chars reads, independent of any locale.
    QByteArray plain;
    plain.reserve(end - p + 2);
    if (p < end && (*p == '+' || *p == '-')) {
        if (*p == '-')
            plain.append('-');
        ++p;
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char *intStart = p;
    while (p < end && isDigit(*p))
        ++p;
    const qsizetype intDigits = p - intStart;
    qsizetype fracDigits = 0;
    const char *fracStart = p;
    if (p < end && *p == decimalSeparator) {
        ++p;
        fracStart = p;
        while (p < end && isDigit(*p))
            ++p;
        fracDigits = p - fracStart;
    }
    if (intDigits + fracDigits == 0)
        return false;
    if (intDigits > 0)
        plain.append(intStart, intDigits);
    else
        plain.append('0');
    if (fracDigits > 0) {
        plain.append('.');
        plain.append(fracStart, fracDigits);
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        plain.append('e');
        if (p < end && (*p == '+' || *p == '-')) {
            if (*p == '-')
                plain.append('-');
            ++p;
        }
        const char *expStart = p;
        while (p < end && isDigit(*p))
            ++p;
        if (p == expStart)
            return false;
        plain.append(expStart, p - expStart);
    }
    if (p != end)
        return false;

    long double parsed = 0;
    const auto res = std::from_chars(plain.constData(), plain.constData() + plain.size(), parsed,
                                     std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != plain.constData() + plain.size() || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

namespace {

long double parseOrDefault(QStringView text, char separator, long double defaultValue)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return defaultValue;
        bytes.append(char(c.unicode()));
    }
    long double value = defaultValue;
    return parseFloat(bytes, separator, &value) ? value : defaultValue;
}

} // namespace

long double StrToFloatDefault(QByteArrayView text, long double defaultValue)
{
    long double value = defaultValue;
    return parseFloat(text, korvelDecimalSeparator(), &value) ? value : defaultValue;
}

long double StrToFloatDefault(QStringView text, long double defaultValue)
{
    return parseOrDefault(text, korvelDecimalSeparator(), defaultValue);
}

long double StrToFloatDot(QByteArrayView text, long double defaultValue)
{
    long double value = defaultValue;
    return parseFloat(text, '.', &value) ? value : defaultValue;
}

long double StrToFloatDot(QStringView text, long double defaultValue)
{
    return parseOrDefault(text, '.', defaultValue);
}

long double roundHalfEven(long double x)
{
    if (!std::isfinite(x))
        return x;
    long double whole = std::floor(x);
    // Exact for |x| >= 1; for small negative x a rounded fraction can only land on 1 or on 0.5
    // with an odd floor of -1, and both still give 0.
    const long double fraction = x - whole;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0))
        whole += 1;
    return whole;
}
