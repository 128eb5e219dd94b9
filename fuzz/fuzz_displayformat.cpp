// Display pictures from the server and dates from the user. The first input byte picks the check:
//  - a number shown through any picture holds only the picture's own characters, digits, the
//    separators and a sign (or the general format's exponent, or NAN/INF);
//  - a date shown through any picture comes out of bounded length;
//  - a typed date that is accepted is a real date, and written back through a four-digit picture it
//    reads as the same date.
// Anything else (a crash, an endless loop, a broken promise) aborts.
#include "fuzz/fuzzcheck.h"
#include "platform/vcl/displayformat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

void checkNumber(const QByteArray &bytes)
{
    double value = 0;
    if (bytes.size() >= 8)
        std::memcpy(&value, bytes.constData(), 8);
    const QString format = QString::fromLatin1(bytes.mid(8));
    vcl::NumberSeparators separators;
    const QString shown = vcl::FormatFloat(format, value, separators);
    if (!std::isfinite(value))
        return;
    for (QChar c : shown) {
        require(c.isDigit() || c == separators.decimal || c == separators.thousands || c == QLatin1Char('-')
                || c == QLatin1Char('+') || c == QLatin1Char('E') || format.contains(c));
    }
}

void checkDate(const QByteArray &bytes)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 999));
    const QString picture = QString::fromLatin1(bytes);
    const QString shown = vcl::FormatDateTime(picture, when);
    require(shown.size() <= 64 * (picture.size() + 1));
}

void checkTyped(const QByteArray &bytes, bool yearFirst)
{
    const QString format = yearFirst ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("dd/mm/yyyy");
    QDate date;
    if (!vcl::parseShortDate(QString::fromLatin1(bytes), format, &date))
        return;
    require(date.isValid());
    QDate again;
    require(vcl::parseShortDate(vcl::FormatDateTime(format, QDateTime(date, QTime())), format, &again));
    require(again == date || date.year() > 9999 || date.year() < 1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        checkNumber(bytes);
        break;
    case 1:
        checkDate(bytes);
        break;
    default:
        checkTyped(bytes, data[0] & 8);
        break;
    }
    return 0;
}
