#pragma once
// The value wire format of the engine's data sets. Every field value is a text, and the engine,
// the server and the reports exchange values only in this form:
//
//   string      as it is
//   integer     decimal; read leniently, anything that is no 32-bit integer reads 0
//   Boolean     "True"/"False"; read as false exactly for "False" and "0" (case-sensitive)
//   float       the general format with 15 significant digits and "." whatever the locale; read
//               with "."; anything that is no number reads 0
//   currency    fixed notation, at most 4 decimals, "."; read as a float times 10,000 rounded
//               half to even
//   date-time   horolog "day,second" (client day + 21548); read by splitting at the first ","
//               with each part read as an integer (0 when it is none)
//
// Reading never fails: the texts come from the server and from what users type, and a field
// that cannot make sense of its text shows the type's zero rather than stopping the form.

#include "core/dataset/fieldvalue.h"
#include "core/horolog.h"

#include <QString>

namespace fvalue {

// The text as a 32-bit integer: optional blanks, an optional sign, decimal digits, optional
// blanks; `defaultValue` for anything else and for numbers out of range.
int strToIntDef(QStringView text, int defaultValue);

QString fromInteger(qint64 value);
int toInteger(const QString &text);
QString fromBoolean(bool value);
bool toBoolean(const QString &text);
QString fromFloat(double value);
double toFloat(const QString &text);
QString fromCurrency(Currency value);
Currency toCurrency(const QString &text);
// Days before 30 December 1899 keep their time of day as the seconds (never negative seconds).
QString fromDateTime(TDateTime value);
TDateTime toDateTime(const QString &text);

} // namespace fvalue
