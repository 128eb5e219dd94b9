#include "platform/vcl/displayformat.h"

#include "core/delphifloat.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace vcl {

namespace displayformat_p {
namespace {

// Splits the picture at ";" outside quotes (at most three sections).
QStringList sections(const QString &format)
{
    QStringList parts;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';') && parts.size() < 2) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

// One section read: where the digits go, how many there must be, whether it groups or is
// scientific.
struct Picture {
    int intPlaceholders = 0;    // "0" and "#" before the point
    int minIntDigits = 0;       // from the first "0" before the point on
    int fracPlaceholders = 0;   // "0" and "#" after the point
    int minFracDigits = 0;      // up to the last "0" after the point
    bool grouping = false;
    bool scientific = false;
    bool exponentSign = false;  // "E+": always a sign
    int exponentDigits = 0;
    bool any = false;           // any digit placeholder at all
};

Picture readPicture(const QString &section)
{
    Picture p;
    bool afterPoint = false;
    bool firstZeroSeen = false;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (p.scientific)
            break;
        switch (c.unicode()) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '0':
        case '#':
            p.any = true;
            if (afterPoint) {
                ++p.fracPlaceholders;
                if (c == QLatin1Char('0'))
                    p.minFracDigits = p.fracPlaceholders;
            } else {
                ++p.intPlaceholders;
                if (c == QLatin1Char('0'))
                    firstZeroSeen = true;
                if (firstZeroSeen)
                    ++p.minIntDigits;
            }
            break;
        case '.':
            afterPoint = true;
            break;
        case ',':
            if (!afterPoint)
                p.grouping = true;
            break;
        case 'E':
        case 'e':
            if (i + 1 < section.size() && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
                p.scientific = true;
                p.exponentSign = section.at(i + 1) == QLatin1Char('+');
                for (qsizetype j = i + 2; j < section.size() && section.at(j) == QLatin1Char('0'); ++j)
                    ++p.exponentDigits;
            }
            break;
        default:
            break;
        }
    }
    return p;
}

// The decimal digits of |value| rounded to `decimals` places, halves away from zero, on the
// value's first 15 significant digits: integer digits ("" for zero) and exactly `decimals`
// fraction digits.
void roundedDigits(double value, int decimals, QString *integerPart, QString *fractionPart)
{
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde[+-]xx
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    int exponent = e.mid(ePos + 1).toInt();
    if (std::fabs(value) == 0) {
        digits = QStringLiteral("0");
        exponent = 0;
    }
    // digits d0 d1 ... stand for d0.d1d2... x 10^exponent; the point sits after digit exponent.
    int pointAt = exponent + 1;
    // Make sure digits reach to the last decimal and before the point.
    if (pointAt < 0) {
        digits = QString(-pointAt, QLatin1Char('0')) + digits;
        pointAt = 0;
    }
    const int keep = pointAt + decimals;
    if (digits.size() < keep)
        digits += QString(keep - digits.size(), QLatin1Char('0'));
    if (keep < digits.size()) {
        const bool up = keep >= 0 && digits.at(keep) >= QLatin1Char('5');
        digits.truncate(qMax(0, keep));
        if (up) {
            int i = int(digits.size()) - 1;
            for (; i >= 0; --i) {
                if (digits.at(i) == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                } else {
                    digits[i] = QChar(digits.at(i).unicode() + 1);
                    break;
                }
            }
            if (i < 0) {
                digits.prepend(QLatin1Char('1'));
                ++pointAt;
            }
        }
        if (digits.size() < pointAt + decimals)
            digits += QString(pointAt + decimals - digits.size(), QLatin1Char('0'));
    }
    QString integer = digits.left(pointAt);
    while (integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    *integerPart = integer;
    *fractionPart = digits.mid(pointAt, decimals);
}

// Writes one section with the number's parts placed where its placeholders stand.
QString render(const QString &section, const Picture &p, double value, bool minus, const NumberSeparators &sep)
{
    QString integer;
    QString fraction;
    int exponent = 0;
    if (p.scientific) {
        const double magnitude = std::fabs(value);
        if (magnitude != 0) {
            exponent = int(std::floor(std::log10(magnitude))) - (p.intPlaceholders > 0 ? p.intPlaceholders - 1 : 0);
            double mantissa = magnitude / std::pow(10.0, exponent);
            roundedDigits(mantissa, p.fracPlaceholders, &integer, &fraction);
            if (integer.size() > qMax(1, p.intPlaceholders)) {
                // Rounding carried into one more digit.
                ++exponent;
                mantissa = magnitude / std::pow(10.0, exponent);
                roundedDigits(mantissa, p.fracPlaceholders, &integer, &fraction);
            }
        } else {
            fraction = QString(p.fracPlaceholders, QLatin1Char('0'));
        }
    } else {
        roundedDigits(value, p.fracPlaceholders, &integer, &fraction);
    }
    while (fraction.size() > p.minFracDigits && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (integer.size() < p.minIntDigits)
        integer = QString(p.minIntDigits - integer.size(), QLatin1Char('0')) + integer;

    QString out;
    int intSeen = 0;
    int fracSeen = 0;
    bool afterPoint = false;
    bool numberStarted = false;
    const int extra = qMax(0, int(integer.size()) - p.intPlaceholders);
    const auto startNumber = [&] {
        if (!numberStarted && minus)
            out += QLatin1Char('-');
        numberStarted = true;
    };
    // Integer digit k (from the left) as grouping and placement ask.
    const auto emitIntegerDigits = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            if (p.grouping && k > 0 && (integer.size() - k) % 3 == 0)
                out += sep.thousands;
            out += integer.at(k);
        }
    };
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        switch (c.unicode()) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '0':
        case '#':
            startNumber();
            if (!afterPoint) {
                // The first placeholder also takes the digits the picture has no room for.
                const int position = intSeen++ - (p.intPlaceholders - int(integer.size()));
                if (intSeen == 1 && extra > 0)
                    emitIntegerDigits(0, extra + 1);
                else if (position >= 0 && position < integer.size())
                    emitIntegerDigits(position, position + 1);
            } else {
                if (fracSeen < fraction.size())
                    out += fraction.at(fracSeen);
                ++fracSeen;
            }
            break;
        case '.':
            if (!afterPoint) {
                afterPoint = true;
                startNumber();
                // A picture without integer places still shows the integer part.
                if (p.intPlaceholders == 0)
                    emitIntegerDigits(0, int(integer.size()));
                if (!fraction.isEmpty())
                    out += sep.decimal;
            }
            break;
        case ',':
            break;
        case 'E':
        case 'e':
            if (p.scientific && i + 1 < section.size()
                && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
                out += c;
                if (exponent < 0)
                    out += QLatin1Char('-');
                else if (p.exponentSign)
                    out += QLatin1Char('+');
                QString digits = QString::number(std::abs(exponent));
                if (digits.size() < p.exponentDigits)
                    digits = QString(p.exponentDigits - digits.size(), QLatin1Char('0')) + digits;
                out += digits;
                i += 1 + p.exponentDigits;
                // Nothing of the picture after the exponent is a placeholder any more.
                afterPoint = true;
                fracSeen = int(fraction.size());
                break;
            }
            out += c;
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace
} // namespace displayformat_p

NumberSeparators userNumberSeparators()
{
    NumberSeparators s;
    s.decimal = QLatin1Char(korvelDecimalSeparator());
    s.thousands = s.decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    return s;
}

QString FormatFloat(const QString &format, double value, const NumberSeparators &separators)
{
    using namespace displayformat_p;
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (format.isEmpty()) {
        return QString::fromLatin1(formatFloatGeneral(value, 15, separators.decimal.toLatin1()));
    }
    const QStringList parts = sections(format);
    const Picture positive = readPicture(parts.at(0));
    // The zero section counts a value that rounds to zero in the positive picture.
    QString integer;
    QString fraction;
    roundedDigits(value, positive.scientific ? 14 : positive.fracPlaceholders, &integer, &fraction);
    const bool zero = integer.isEmpty() && fraction.count(QLatin1Char('0')) == fraction.size();
    if (zero && parts.size() >= 3 && !parts.at(2).isEmpty())
        return render(parts.at(2), readPicture(parts.at(2)), 0.0, false, separators);
    if (value < 0 && !zero && parts.size() >= 2 && !parts.at(1).isEmpty())
        return render(parts.at(1), readPicture(parts.at(1)), -value, false, separators);
    return render(parts.at(0), positive, value, value < 0 && !zero && positive.any, separators);
}

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, userNumberSeparators());
}

// ---- Dates --------------------------------------------------------------------------------------

QString shortDateFormat(bool fourDigitYear)
{
    // The order of day, month and year and the separator follow the locale's short format.
    const QString locale = QLocale::system().dateFormat(QLocale::ShortFormat);
    QString order;
    QChar separator = QLatin1Char('/');
    for (QChar c : locale) {
        const QChar lower = c.toLower();
        if ((lower == QLatin1Char('d') || lower == QLatin1Char('m') || lower == QLatin1Char('y'))
            && !order.contains(lower))
            order += lower;
        else if (!c.isLetter() && !c.isSpace() && order.size() == 1)
            separator = c;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    QStringList parts;
    for (QChar part : order) {
        if (part == QLatin1Char('d'))
            parts << QStringLiteral("dd");
        else if (part == QLatin1Char('m'))
            parts << QStringLiteral("mm");
        else
            parts << (fourDigitYear ? QStringLiteral("yyyy") : QStringLiteral("yy"));
    }
    return parts.join(separator);
}

QString longTimeFormat()
{
    return QStringLiteral("hh:nn:ss");
}

QString FormatDateTime(const QString &format, const QDateTime &dateTime)
{
    using displayformat_p::twoDigits;
    const QString picture = format.isEmpty() ? QStringLiteral("c") : format;
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const QLocale c = QLocale::c();
    QString out;
    bool afterHour = false;
    bool twelveHour = false;
    // An am/pm marker anywhere turns the hours to twelve.
    const QString lower = picture.toLower();
    twelveHour = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"));
    const auto run = [&](qsizetype i, QChar ch) {
        qsizetype n = 0;
        while (i + n < picture.size() && picture.at(i + n).toLower() == ch)
            ++n;
        return n;
    };
    for (qsizetype i = 0; i < picture.size();) {
        const QChar ch = picture.at(i);
        const QChar lc = ch.toLower();
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const qsizetype end = picture.indexOf(ch, i + 1);
            out += picture.mid(i + 1, (end < 0 ? picture.size() : end) - i - 1);
            i = end < 0 ? picture.size() : end + 1;
            continue;
        }
        if (lower.mid(i, 5) == QLatin1String("am/pm")) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (lower.mid(i, 3) == QLatin1String("a/p")) {
            out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        const qsizetype n = run(i, lc);
        switch (lc.unicode()) {
        case 'c':
            out += FormatDateTime(shortDateFormat(), dateTime) + QLatin1Char(' ')
                   + FormatDateTime(longTimeFormat(), dateTime);
            i += 1;
            continue;
        case 'd':
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += twoDigits(date.day());
            else if (n == 3)
                out += c.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4)
                out += c.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5)
                out += FormatDateTime(shortDateFormat(), dateTime);
            else
                out += c.toString(date, QLocale::LongFormat);
            i += qMin<qsizetype>(n, 6);
            afterHour = false;
            continue;
        case 'm':
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += twoDigits(date.month());
            } else if (n == 3) {
                out += c.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += c.monthName(date.month(), QLocale::LongFormat);
            }
            i += qMin<qsizetype>(n, 4);
            afterHour = false;
            continue;
        case 'y':
            out += n <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            i += n;
            continue;
        case 'h': {
            int hour = time.hour();
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : twoDigits(hour);
            i += qMin<qsizetype>(n, 2);
            afterHour = true;
            continue;
        }
        case 'n':
            out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            i += qMin<qsizetype>(n, 2);
            continue;
        case 's':
            out += n == 1 ? QString::number(time.second()) : twoDigits(time.second());
            i += qMin<qsizetype>(n, 2);
            continue;
        case 'z':
            out += n >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
            i += qMin<qsizetype>(n, 3);
            continue;
        case 't':
            out += FormatDateTime(n >= 2 ? longTimeFormat() : QStringLiteral("hh:nn"), dateTime);
            i += qMin<qsizetype>(n, 2);
            continue;
        default:
            out += ch;
            ++i;
            continue;
        }
    }
    return out;
}

bool parseShortDate(const QString &text, const QString &format, QDate *date)
{
    QString order;
    for (QChar c : format.toLower()) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    QList<int> numbers;
    QList<int> widths;
    QString current;
    const auto flush = [&] {
        if (!current.isEmpty()) {
            numbers << current.toInt();
            widths << int(current.size());
            current.clear();
        }
    };
    for (QChar c : text) {
        if (c.isDigit() && c.unicode() < 128)
            current += c;
        else
            flush();
        if (current.size() > 4)
            return false;
    }
    flush();
    if (numbers.size() != 3)
        return false;
    int day = 0;
    int month = 0;
    int year = 0;
    int yearWidth = 4;
    for (int i = 0; i < 3; ++i) {
        switch (order.at(i).unicode()) {
        case 'd': day = numbers.at(i); break;
        case 'm': month = numbers.at(i); break;
        default: year = numbers.at(i); yearWidth = widths.at(i); break;
        }
    }
    if (yearWidth <= 2) {
        // Two digits: the year nearest to this one.
        const int thisYear = QDate::currentDate().year();
        year += thisYear / 100 * 100;
        if (year > thisYear + 50)
            year -= 100;
        else if (year <= thisYear - 50)
            year += 100;
    }
    const QDate parsed(year, month, day);
    if (!parsed.isValid())
        return false;
    *date = parsed;
    return true;
}

} // namespace vcl
