#pragma once
// How the button grid reads and shows the texts of typed columns. The server sends numbers with
// "." as the decimal point and dates in horolog form ("day" or "day,seconds"); the grid shows them
// in its own locale, which is always passed in: nothing here reads or changes the process-wide
// locale, so two grids with different locales, or a test, never disturb each other.

#include "platform/vcl/gridtypes.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace vcl {

// The horolog day that the server's day 0 (31 December 1840) has on the proleptic calendar.
QDate horologEpoch();

// A number cell: its first "." taken as the locale's decimal separator; 0 when it is no number.
long double cellNumber(QStringView text, const QLocale &locale);
// An integer cell: the text before its first "." as an integer; 0 when it is no integer.
qint64 cellInteger(QStringView text);
// A date cell: the day before the first comma and the seconds after it; each 0 when absent or no
// integer.
void cellHorolog(QStringView text, qint64 *day, qint64 *seconds);
// The same on a cell's server bytes, as the row store keeps them.
long double cellNumber(QByteArrayView text, const QLocale &locale);
qint64 cellInteger(QByteArrayView text);
void cellHorolog(QByteArrayView text, qint64 *day, qint64 *seconds);
// The date and time of a horolog day and second (seconds beyond a day run into the next days).
QDateTime horologDateTime(qint64 day, qint64 seconds);

// The text a cell shows for its column type:
//   ctString   as it is;
//   ctInteger  rounded to an integer (halves to even);
//   ctDouble   15 significant digits, the integer part grouped in threes;
//   ctDate     the locale's short date, with the time when the seconds are not 0;
//   ctCurrency the locale's currency format to its decimals, without a currency symbol.
// Empty texts stay empty; texts that are no number count as 0.
QString FormatCellText(TColumnType type, const QString &text, const QLocale &locale);

// The locale's short date format, with a four-digit year where it writes two.
QString shortDateFormat(const QLocale &locale);
// The locale's time format with seconds and without a time zone.
QString longTimeFormat(const QLocale &locale);

} // namespace vcl
