#pragma once
// Numbers and dates shown the way the server's display formats ask.
//
// FormatFloat: up to three sections separated by ";" (positive; negative; zero), each a picture of
// "0" (a digit always shown), "#" (a digit shown when significant), "." (the decimal point, the
// first one counts), "," (thousands grouping, anywhere in the integer part), "E+", "E-", "e+",
// "e-" (scientific notation with the exponent's digits as the "0"s after it), quoted literals
// ("..." or '...') and any other character as itself. The value is rounded to the picture's
// decimals, halves away from zero, on its first 15 significant digits. A negative section shows
// the absolute value; without one the minus sign goes before the first digit. The zero section
// is used when the rounded value is zero. An empty picture gives the general format.
//
// FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm a/p, "/" and ":"
// as the date and time separators, c (date and time), ddddd (short date), t and tt (times), quoted
// literals. "m" right after an "h" counts minutes.

#include <QDateTime>
#include <QString>

namespace vcl {

struct NumberSeparators {
    QChar decimal = QLatin1Char('.');
    QChar thousands = QLatin1Char(',');
};
// The user's separators: the decimal separator the program uses, and the other of "." and "," for
// thousands.
NumberSeparators userNumberSeparators();

QString FormatFloat(const QString &format, double value, const NumberSeparators &separators);
QString FormatFloat(const QString &format, double value);

// The short date picture of the user's locale with two-digit days and months and a four-digit year
// (or a two-digit one), "dd/mm/yyyy" and the like.
QString shortDateFormat(bool fourDigitYear = true);
QString longTimeFormat();
QString FormatDateTime(const QString &format, const QDateTime &dateTime);

// Reads a date typed after a short date picture: day, month and year in the picture's order,
// separated by anything that is not a digit; a two-digit year falls in the fifty years either side
// of today. False when the text is no date.
bool parseShortDate(const QString &text, const QString &format, QDate *date);

} // namespace vcl
