#include "core/horolog.h"
#include "core/delphifloat.h"
#include "core/errors.h"

#include <cmath>

namespace {

// Far beyond any calendar date either side can show, and well inside what 64-bit day and second
// counts hold, so the arithmetic below never overflows.
constexpr double MaxDays = 1.0e12;

qint64 integerOrZero(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

const QDate &clientEpoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

} // namespace

QString DateTimeToHorolog(TDateTime dateTime)
{
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > MaxDays)
        throw EConvertError(QStringLiteral("Invalid date-time value %1").arg(dateTime));
    const double whole = std::trunc(dateTime);
    qint64 day = static_cast<qint64>(whole) + HorologDayOffset;
    // The fraction's size is the time of day on either side of the epoch.
    qint64 second = static_cast<qint64>(std::nearbyint(std::fabs(dateTime - whole) * SecondsPerDay));
    if (second >= SecondsPerDay) {
        second -= SecondsPerDay;
        ++day;
    }
    return QStringLiteral("%1,%2").arg(day).arg(second);
}

TDateTime HorologToDateTime(const QString &daysText, const QString &secondsText)
{
    const qint64 day = integerOrZero(daysText) - HorologDayOffset;
    const double time = static_cast<double>(integerOrZero(secondsText)) / SecondsPerDay;
    return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

QString DateEditDateTimeToHorolog(TDateTime dateTime)
{
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > MaxDays)
        throw EConvertError(QStringLiteral("Invalid date-time value %1").arg(dateTime));
    const double whole = std::trunc(dateTime);
    qint64 day = static_cast<qint64>(whole) + HorologDayOffset;
    // The product in double precision, as the client's date-times are: 1.5 seconds stays 1.5.
    const double seconds = (dateTime - whole) * SecondsPerDay;
    qint64 second = static_cast<qint64>(roundHalfEven(static_cast<long double>(seconds)));
    if (second >= SecondsPerDay) {
        second -= SecondsPerDay;
        ++day;
    } else if (second <= -SecondsPerDay) {
        second += SecondsPerDay;
        --day;
    }
    return QStringLiteral("%1,%2").arg(day).arg(second);
}

TDateTime DateEditHorologToDateTime(const QString &daysText, const QString &secondsText)
{
    return static_cast<double>(integerOrZero(daysText) - HorologDayOffset)
           + static_cast<double>(integerOrZero(secondsText)) / SecondsPerDay;
}

TDateTime HorologTextToDateTime(const QString &text)
{
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return HorologToDateTime(text, QString());
    return HorologToDateTime(text.left(comma), text.mid(comma + 1));
}

TDateTime DateTimeFromQt(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        throw EConvertError(QStringLiteral("Invalid date-time value"));
    const QDateTime local = dateTime.toLocalTime();
    const double day = static_cast<double>(clientEpoch().daysTo(local.date()));
    const double time = local.time().msecsSinceStartOfDay() / (SecondsPerDay * 1000.0);
    return day < 0 ? day - time : day + time;
}

QDateTime QtFromDateTime(TDateTime dateTime)
{
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > MaxDays)
        throw EConvertError(QStringLiteral("Invalid date-time value %1").arg(dateTime));
    const double whole = std::trunc(dateTime);
    qint64 day = static_cast<qint64>(whole);
    qint64 msecs = static_cast<qint64>(std::nearbyint(std::fabs(dateTime - whole) * SecondsPerDay * 1000.0));
    if (msecs >= SecondsPerDay * 1000) {
        msecs -= SecondsPerDay * 1000;
        ++day;
    }
    return QDateTime(clientEpoch().addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}
