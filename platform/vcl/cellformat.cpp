#include "platform/vcl/cellformat.h"

#include "core/delphifloat.h"
#include "core/helpers.h"


#include <cmath>
#include <limits>

namespace vcl {

namespace cellformat_p {
namespace {

// A private-use character stands in for the currency symbol and is taken out again: the locale's
// currency pattern (where the sign and the blanks go) stays, the symbol does not.
constexpr char16_t SymbolPlaceholder = u'\uE000';

char decimalSeparatorOf(const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 128 ? char(point.at(0).unicode()) : '.';
}

QString integerText(long double rounded)
{
    constexpr long double limit = 9.2e18L;
    if (std::isfinite(rounded) && std::fabs(rounded) < limit)
        return QString::number(static_cast<qint64>(rounded));
    return QString::fromLatin1(formatFloatGeneral(rounded, 18, '.'));
}

} // namespace
} // namespace cellformat_p

QDate horologEpoch()
{
    return QDate(1840, 12, 31);
}

long double cellNumber(QByteArrayView text, const QLocale &locale)
{
    // The server's "." becomes the locale's separator, and the text is read with that separator,
    // as a cell typed in the user's own notation is too.
    const char separator = cellformat_p::decimalSeparatorOf(locale);
    QByteArray local = text.toByteArray();
    const qsizetype dot = local.indexOf('.');
    if (dot >= 0)
        local[dot] = separator;
    long double value = 0;
    if (!parseFloat(local, separator, &value))
        return 0;
    return value;
}

long double cellNumber(QStringView text, const QLocale &locale)
{
    return cellNumber(QByteArrayView(text.toLatin1()), locale);
}

qint64 cellInteger(QByteArrayView text)
{
    const qsizetype dot = text.indexOf('.');
    bool ok = false;
    const qint64 value = (dot >= 0 ? text.first(dot) : text).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

qint64 cellInteger(QStringView text)
{
    return cellInteger(QByteArrayView(text.toLatin1()));
}

void cellHorolog(QByteArrayView text, qint64 *day, qint64 *seconds)
{
    const qsizetype comma = text.indexOf(',');
    bool ok = false;
    *day = (comma >= 0 ? text.first(comma) : text).trimmed().toLongLong(&ok);
    if (!ok)
        *day = 0;
    *seconds = comma >= 0 ? text.sliced(comma + 1).trimmed().toLongLong(&ok) : 0;
    if (!ok)
        *seconds = 0;
}

void cellHorolog(QStringView text, qint64 *day, qint64 *seconds)
{
    cellHorolog(QByteArrayView(text.toLatin1()), day, seconds);
}

QDateTime horologDateTime(qint64 day, qint64 seconds)
{
    // UTC: a day has 86,400 seconds whatever the user's clocks did that day.
    return QDateTime(horologEpoch().addDays(day), QTime(0, 0), Qt::UTC).addSecs(seconds);
}

QString shortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The time zone ("t") has no meaning for a server time of day.
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    out = out.trimmed();
    if (!out.contains(QLatin1Char('s')))
        out = QStringLiteral("HH:mm:ss");
    return out;
}

QString FormatCellText(TColumnType type, const QString &text, const QLocale &locale)
{
    if (type == ctString || text.isEmpty())
        return text;
    switch (type) {
    case ctInteger:
        return cellformat_p::integerText(roundHalfEven(cellNumber(text, locale)));
    case ctDouble: {
        QString general = QString::fromLatin1(formatFloatGeneral(cellNumber(text, locale), 15, '.'));
        general.replace(QLatin1Char('.'), locale.decimalPoint());
        return FormatThousands(general, true, locale);
    }
    case ctDate: {
        qint64 day = 0;
        qint64 seconds = 0;
        cellHorolog(text, &day, &seconds);
        const QDateTime at = horologDateTime(day, seconds);
        if (!at.isValid())
            return QString();
        const QString date = locale.toString(at.date(), shortDateFormat(locale));
        if (seconds == 0 || at.time() == QTime(0, 0))
            return date;
        return date + QLatin1Char(' ') + locale.toString(at.time(), longTimeFormat(locale));
    }
    case ctCurrency: {
        // Fixed point with four places, as a currency value is kept, then the locale's currency
        // format with its own decimals.
        const long double scaled = roundHalfEven(cellNumber(text, locale) * 10000.0L) / 10000.0L;
        QString shown = locale.toCurrencyString(double(scaled), QString(QChar(cellformat_p::SymbolPlaceholder)));
        shown.remove(QChar(cellformat_p::SymbolPlaceholder));
        return shown.trimmed();
    }
    case ctString:
        break;
    }
    return text;
}

} // namespace vcl
