#pragma once
// Floating-point text in the form the server and the original client agree on: the "general"
// format (at most 15 significant digits, fixed notation unless the exponent is out of range,
// then `1E15` / `1.5E-5` style), and halves rounded to even. Numbers on the wire always use "."
// as the decimal point; only texts the user types or sees follow the user's separator.
//
// Nothing here touches the C or Qt locale: every conversion names its separator explicitly, so
// the functions are thread-safe and independent of setlocale()/QLocale::setDefault().

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The user's decimal separator for StrToFloatDefault. It starts as the system locale's separator
// (a Latin-1 character; "." when the system's is something else) and is ours to change: settings
// dialogs and tests set it without touching any global locale. Safe to read from any thread.
char korvelDecimalSeparator();
void setKorvelDecimalSeparator(char separator);
// Back to the system locale's separator.
void resetKorvelDecimalSeparator();

// The general format of x with `precision` significant digits (clamped to 1..18, the digits an
// extended value carries) and the given decimal separator. Digits beyond the precision are rounded
// half away from zero, as the original run-time library does. Fixed notation is used while the
// decimal exponent e (x = d.ddd x 10^e) satisfies -5 < e < precision; otherwise "d.dddE<exp>" with
// "-" for negative exponents, no "+" and no leading zeros. Trailing zeros and a bare separator are
// dropped. Zero (either sign) is "0"; non-finite values are "NAN", "INF", "-INF". ASCII only.
QByteArray formatFloatGeneral(long double x, int precision, char decimalSeparator);

// The general-format text of x with 15 significant digits and "." whatever the user's locale.
QString FloatToStrDot(long double x);
// The same text as server bytes, for the list codec.
QByteArray floatToBytesDot(long double x);

// Reads text as a floating-point number with the given separator. Accepted: optional blanks,
// an optional sign, digits with at most one separator (at least one digit in all), an optional
// exponent "E"/"e" with optional sign and at least one digit, optional blanks. Anything else, or a
// value outside the extended range, fails and leaves *value untouched.
bool parseFloat(QByteArrayView text, char decimalSeparator, long double *value);

// The text read as a number with the user's separator (korvelDecimalSeparator()); the default when
// the text is not a number.
long double StrToFloatDefault(QByteArrayView text, long double defaultValue);
long double StrToFloatDefault(QStringView text, long double defaultValue);
// The text read as a number with "." as the separator; the default when it is not a number.
long double StrToFloatDot(QByteArrayView text, long double defaultValue);
long double StrToFloatDot(QStringView text, long double defaultValue);

// x rounded to the nearest integer, exact halves to the even neighbour, independent of the
// floating-point environment's rounding mode. Infinities and NaN come back unchanged.
long double roundHalfEven(long double x);
