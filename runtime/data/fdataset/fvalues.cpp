#include "runtime/data/fdataset/fvalues.h"

#include "core/delphifloat.h"

#include <cmath>
#include <limits>

namespace fvalue {

int strToIntDef(QStringView text, int defaultValue)
{
    const QStringView trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed.at(i) == QLatin1Char('-') || trimmed.at(i) == QLatin1Char('+'))) {
        negative = trimmed.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= trimmed.size())
        return defaultValue;
    qint64 value = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return defaultValue;
        value = value * 10 + (c.unicode() - '0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return defaultValue;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return int(value);
}

QString fromInteger(qint64 value)
{
    return QString::number(value);
}

int toInteger(const QString &text)
{
    return strToIntDef(text, 0);
}

QString fromBoolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool toBoolean(const QString &text)
{
    return !(text == QLatin1String("False") || text == QLatin1String("0"));
}

QString fromFloat(double value)
{
    return FloatToStrDot(value);
}

double toFloat(const QString &text)
{
    return double(StrToFloatDot(QStringView(text), 0));
}

QString fromCurrency(Currency value)
{
    return value.toString();
}

Currency toCurrency(const QString &text)
{
    const long double scaled = roundHalfEven(StrToFloatDot(QStringView(text), 0) * 10000.0L);
    // A number no currency can hold reads as the zero every unreadable text reads as.
    if (!std::isfinite(double(scaled)) || scaled > 9.2e18L || scaled < -9.2e18L)
        return Currency();
    return Currency::fromScaled(qint64(scaled));
}

QString fromDateTime(TDateTime value)
{
    return DateTimeToHorolog(value);
}

TDateTime toDateTime(const QString &text)
{
    return HorologTextToDateTime(text);
}

} // namespace fvalue
