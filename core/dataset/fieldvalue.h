#pragma once
// Field values and their conversions. A record buffer keeps every value in the native form of
// its field's type (see FieldValueKind); these functions convert between that form, the other
// types a field can be read or written as, and text.
//
// Texts here are data texts, not display texts: numbers always use "." as the decimal point
// (whatever QLocale::setDefault says), floats keep 15 significant digits in the general format,
// currency at most four decimals, Booleans read "True"/"False", dates and times are horolog texts
// "day,second". Display texts, which do follow the locale, are made by fieldDisplayText.
// Every failed conversion raises EConvertError naming the value and, when given, the field.

#include "core/dataset/dbtypes.h"
#include "core/horolog.h"

#include <QLocale>
#include <QVariant>

// A currency amount: a 64-bit integer counting ten-thousandths, so four decimals are exact.
class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency fromScaled(qint64 scaled) { Currency c; c.FScaled = scaled; return c; }
    // Rounded to four decimals, halves to even; EConvertError when out of range or not finite.
    static Currency fromDouble(double value);
    // Decimal text with "." and at most four decimals (more are rounded half to even); blanks
    // around it are allowed. EConvertError for anything else.
    static Currency fromString(const QString &text);

    constexpr qint64 scaled() const { return FScaled; }
    double toDouble() const { return static_cast<double>(FScaled) / 10000.0; }
    // Fixed notation with "." and trailing zeros dropped: "1.2346", "-5", "0.5".
    QString toString() const;

    friend constexpr bool operator==(Currency a, Currency b) { return a.FScaled == b.FScaled; }
    friend constexpr bool operator!=(Currency a, Currency b) { return a.FScaled != b.FScaled; }

private:
    qint64 FScaled = 0;
};

// How a field type keeps its value: Text as QString, Integer as qlonglong, Float as double,
// Currency as qlonglong ten-thousandths, Boolean as bool, Date/Time/DateTime as double (TDateTime:
// a Date holds whole days, a Time only the time of day), Bytes as QByteArray.
enum class FieldValueKind { Text, Integer, Float, Currency, Boolean, Date, Time, DateTime, Bytes };

FieldValueKind fieldValueKind(TFieldType type);
// The range of an integer type (ftSmallint -32768..32767, ftWord 0..65535, ftInteger and
// ftAutoInc 32 bits, ftLargeint 64 bits).
void integerRange(TFieldType type, qint64 *minimum, qint64 *maximum);

// Any value brought to the native form of the type (a null variant stays null). Strings are
// read as data texts (fieldValueFromText); an empty text is null for every kind but Text.
QVariant fieldValueFromVariant(TFieldType type, const QVariant &value, const QString &fieldName = QString());
QVariant fieldValueFromText(TFieldType type, const QString &text, const QString &fieldName = QString());
QVariant fieldValueFromInteger(TFieldType type, qint64 value, const QString &fieldName = QString());
QVariant fieldValueFromFloat(TFieldType type, double value, const QString &fieldName = QString());
QVariant fieldValueFromCurrency(TFieldType type, Currency value, const QString &fieldName = QString());
QVariant fieldValueFromBoolean(TFieldType type, bool value, const QString &fieldName = QString());
QVariant fieldValueFromDateTime(TFieldType type, TDateTime value, const QString &fieldName = QString());
QVariant fieldValueFromBytes(TFieldType type, const QByteArray &value, const QString &fieldName = QString());

// A native value read as another type. Null reads as "", 0, false, 0.0 or empty bytes.
QString fieldValueToText(TFieldType type, const QVariant &native, const QString &fieldName = QString());
qint64 fieldValueToInteger(TFieldType type, const QVariant &native, const QString &fieldName = QString());
double fieldValueToFloat(TFieldType type, const QVariant &native, const QString &fieldName = QString());
Currency fieldValueToCurrency(TFieldType type, const QVariant &native, const QString &fieldName = QString());
bool fieldValueToBoolean(TFieldType type, const QVariant &native, const QString &fieldName = QString());
TDateTime fieldValueToDateTime(TFieldType type, const QVariant &native, const QString &fieldName = QString());
QByteArray fieldValueToBytes(TFieldType type, const QVariant &native, const QString &fieldName = QString());

// The value as the user sees it, in the locale's conventions (decimal separator, date format).
QString fieldDisplayText(TFieldType type, const QVariant &native, const QLocale &locale = QLocale());

// Strict horolog text "day,second" or "day" (second 0..86399) as a client date-time; false for
// anything else. Unlike HorologTextToDateTime, which reads junk as day 0, this one refuses it.
bool parseHorolog(const QString &text, TDateTime *value);

// The calendar parts of a client date-time, without any time-zone conversion.
QDate dateOfDateTime(TDateTime value);
QTime timeOfDateTime(TDateTime value);
