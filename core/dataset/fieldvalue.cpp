#include "core/dataset/fieldvalue.h"

#include "core/delphifloat.h"
#include "core/servertext.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// The calendar the client date-times cover: 1 January 0001 to 31 December 9999.
constexpr double MinDateTime = -693594.0;
constexpr double MaxDateTime = 2958466.0;
constexpr qint64 MillisecondsPerDay = SecondsPerDay * 1000;

QString forField(const QString &fieldName)
{
    return fieldName.isEmpty() ? QString() : QStringLiteral(" for field '%1'").arg(fieldName);
}

[[noreturn]] void invalidValue(const QString &text, const char *what, const QString &fieldName)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2%3")
                            .arg(text, QLatin1String(what), forField(fieldName)));
}

[[noreturn]] void cannotConvert(TFieldType from, const char *to, const QString &fieldName)
{
    throw EConvertError(QStringLiteral("Cannot access a %1 value as %2%3")
                            .arg(fieldTypeName(from), QLatin1String(to), forField(fieldName)));
}

QString withoutBlanks(const QString &text)
{
    return text.trimmed();
}

bool parseInteger(const QString &text, qint64 *value)
{
    const QString t = withoutBlanks(text);
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

bool parseDot(const QString &text, double *value)
{
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double v = StrToFloatDot(QStringView(text), nan);
    if (std::isnan(v) || !std::isfinite(static_cast<double>(v)))
        return false;
    *value = static_cast<double>(v);
    return true;
}

qint64 checkedInteger(TFieldType type, qint64 value, const QString &fieldName)
{
    qint64 lo = 0, hi = 0;
    integerRange(type, &lo, &hi);
    if (value < lo || value > hi)
        throw EConvertError(QStringLiteral("%1 is not a valid value%2. The allowed range is %3 to %4")
                                .arg(value).arg(forField(fieldName)).arg(lo).arg(hi));
    return value;
}

qint64 integerFromDouble(TFieldType type, double value, const QString &fieldName)
{
    const long double rounded = roundHalfEven(static_cast<long double>(value));
    if (!std::isfinite(value) || rounded < -9.2e18L || rounded > 9.2e18L)
        throw EConvertError(QStringLiteral("%1 is not a valid value%2")
                                .arg(FloatToStrDot(value), forField(fieldName)));
    return checkedInteger(type, static_cast<qint64>(rounded), fieldName);
}

double checkedDateTime(FieldValueKind kind, double value, const QString &fieldName)
{
    if (!std::isfinite(value) || value < MinDateTime || value >= MaxDateTime)
        throw EConvertError(QStringLiteral("%1 is not a valid date and time%2")
                                .arg(FloatToStrDot(value), forField(fieldName)));
    const double day = std::trunc(value);
    switch (kind) {
    case FieldValueKind::Date:
        return day;
    case FieldValueKind::Time:
        return std::fabs(value - day);
    default:
        return value;
    }
}

// Server text is 8-bit: a character beyond Latin-1 would silently become "?" on its way there.
QByteArray checkedServerBytes(const QString &text, const QString &fieldName)
{
    for (const QChar ch : text) {
        if (ch.unicode() > 0xFF)
            throw EConvertError(QStringLiteral("The character '%1' cannot be stored as server text%2")
                                    .arg(ch).arg(forField(fieldName)));
    }
    return toServer(text);
}

TDateTime dateTimeFromParts(const QDate &date, const QTime &time)
{
    static const QDate epoch(1899, 12, 30);
    const double day = static_cast<double>(epoch.daysTo(date));
    const double fraction = time.msecsSinceStartOfDay() / static_cast<double>(MillisecondsPerDay);
    return day < 0 ? day - fraction : day + fraction;
}

bool parseDateTimeText(const QString &text, TDateTime *value)
{
    const QString t = withoutBlanks(text);
    if (parseHorolog(t, value))
        return true;
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid() && t.contains(QLatin1Char('T'))) {
        *value = dateTimeFromParts(dt.date(), dt.time());
        return true;
    }
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) {
        *value = dateTimeFromParts(d, QTime(0, 0));
        return true;
    }
    const QTime tm = QTime::fromString(t, Qt::ISODate);
    if (tm.isValid()) {
        *value = tm.msecsSinceStartOfDay() / static_cast<double>(MillisecondsPerDay);
        return true;
    }
    return false;
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

// ---- Currency ---------------------------------------------------------------------------------

Currency Currency::fromDouble(double value)
{
    const long double scaled = roundHalfEven(static_cast<long double>(value) * 10000.0L);
    if (!std::isfinite(value) || scaled < -9.2e18L || scaled > 9.2e18L)
        throw EConvertError(QStringLiteral("%1 is not a valid currency value").arg(FloatToStrDot(value)));
    return fromScaled(static_cast<qint64>(scaled));
}

Currency Currency::fromString(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    quint64 whole = 0;
    int digits = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
        whole = whole * 10 + static_cast<quint64>(t[i].unicode() - '0');
        if (whole > 922337203685477ULL)
            throw EConvertError(QStringLiteral("'%1' is not a valid currency value").arg(text));
    }
    quint64 fraction = 0;
    int decimals = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        QString rest;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits)
            rest.append(t[i]);
        for (int k = 0; k < 4; ++k) {
            fraction = fraction * 10 + (k < rest.size() ? static_cast<quint64>(rest[k].unicode() - '0') : 0);
            ++decimals;
        }
        if (rest.size() > 4) {
            const int next = rest[4].unicode() - '0';
            const bool moreThanHalf = next > 5 || (next == 5 && rest.mid(5).contains(QRegularExpression(QStringLiteral("[1-9]"))));
            const bool exactHalf = next == 5 && !moreThanHalf;
            roundUp = moreThanHalf || (exactHalf && (fraction % 2 == 1));
        }
    }
    if (digits == 0 || i != t.size()) {
        // An exponent form is still a number; read it through the float path.
        double v = 0;
        if (parseDot(t, &v))
            return fromDouble(v);
        throw EConvertError(QStringLiteral("'%1' is not a valid currency value").arg(text));
    }
    Q_UNUSED(decimals);
    quint64 scaled = whole * 10000 + fraction + (roundUp ? 1 : 0);
    return fromScaled(negative ? -static_cast<qint64>(scaled) : static_cast<qint64>(scaled));
}

QString Currency::toString() const
{
    const bool negative = FScaled < 0;
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(FScaled) : static_cast<quint64>(FScaled);
    QString text = QString::number(magnitude / 10000);
    quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        QString decimals = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    return negative ? QLatin1Char('-') + text : text;
}

// ---- Kinds ------------------------------------------------------------------------------------

QString fieldTypeName(TFieldType type)
{
    static const char *const names[] = {
        "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
        "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
        "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
        "Largeint", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
        "Interface", "IDispatch", "Guid"};
    const int i = static_cast<int>(type);
    if (i < 0 || i >= static_cast<int>(sizeof(names) / sizeof(names[0])))
        return QStringLiteral("Unknown");
    return QLatin1String(names[i]);
}

FieldValueKind fieldValueKind(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        return FieldValueKind::Integer;
    case ftFloat: case ftBCD:
        return FieldValueKind::Float;
    case ftCurrency:
        return FieldValueKind::Currency;
    case ftBoolean:
        return FieldValueKind::Boolean;
    case ftDate:
        return FieldValueKind::Date;
    case ftTime:
        return FieldValueKind::Time;
    case ftDateTime:
        return FieldValueKind::DateTime;
    case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo:
    case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftADT: case ftArray:
    case ftReference: case ftDataSet: case ftOraBlob: case ftOraClob:
        return FieldValueKind::Bytes;
    default:
        return FieldValueKind::Text;
    }
}

void integerRange(TFieldType type, qint64 *minimum, qint64 *maximum)
{
    switch (type) {
    case ftSmallint:
        *minimum = -32768; *maximum = 32767; break;
    case ftWord:
        *minimum = 0; *maximum = 65535; break;
    case ftLargeint:
        *minimum = std::numeric_limits<qint64>::min(); *maximum = std::numeric_limits<qint64>::max(); break;
    default:
        *minimum = std::numeric_limits<qint32>::min(); *maximum = std::numeric_limits<qint32>::max(); break;
    }
}

// ---- Into the native form ---------------------------------------------------------------------

QVariant fieldValueFromText(TFieldType type, const QString &text, const QString &fieldName)
{
    const FieldValueKind kind = fieldValueKind(type);
    if (kind == FieldValueKind::Text)
        return text;
    if (kind == FieldValueKind::Bytes)
        return checkedServerBytes(text, fieldName);
    if (withoutBlanks(text).isEmpty())
        return QVariant();
    switch (kind) {
    case FieldValueKind::Integer: {
        qint64 v = 0;
        if (!parseInteger(text, &v))
            invalidValue(text, "integer value", fieldName);
        return QVariant::fromValue<qlonglong>(checkedInteger(type, v, fieldName));
    }
    case FieldValueKind::Float: {
        double v = 0;
        if (!parseDot(text, &v))
            invalidValue(text, "floating point value", fieldName);
        return v;
    }
    case FieldValueKind::Currency:
        try {
            return QVariant::fromValue<qlonglong>(Currency::fromString(text).scaled());
        } catch (const EConvertError &) {
            invalidValue(text, "currency value", fieldName);
        }
    case FieldValueKind::Boolean: {
        const QString t = withoutBlanks(text).toLower();
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes")
            || t == QLatin1String("y") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("no")
            || t == QLatin1String("n") || t == QLatin1String("0"))
            return false;
        invalidValue(text, "boolean value", fieldName);
    }
    default: {
        TDateTime v = 0;
        if (!parseDateTimeText(text, &v))
            invalidValue(text, "date and time", fieldName);
        return checkedDateTime(kind, v, fieldName);
    }
    }
}

QVariant fieldValueFromInteger(TFieldType type, qint64 value, const QString &fieldName)
{
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text:
        return QString::number(value);
    case FieldValueKind::Integer:
        return QVariant::fromValue<qlonglong>(checkedInteger(type, value, fieldName));
    case FieldValueKind::Float:
        return static_cast<double>(value);
    case FieldValueKind::Currency:
        if (value > 922337203685477LL || value < -922337203685477LL)
            throw EConvertError(QStringLiteral("%1 is not a valid currency value%2").arg(value).arg(forField(fieldName)));
        return QVariant::fromValue<qlonglong>(value * 10000);
    case FieldValueKind::Boolean:
        return value != 0;
    case FieldValueKind::Bytes:
        return toServer(QString::number(value));
    default:
        cannotConvert(ftInteger, "a date", fieldName);
    }
}

QVariant fieldValueFromFloat(TFieldType type, double value, const QString &fieldName)
{
    const FieldValueKind kind = fieldValueKind(type);
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("%1 is not a valid floating point value%2")
                                .arg(FloatToStrDot(value), forField(fieldName)));
    switch (kind) {
    case FieldValueKind::Text:
        return FloatToStrDot(value);
    case FieldValueKind::Integer:
        return QVariant::fromValue<qlonglong>(integerFromDouble(type, value, fieldName));
    case FieldValueKind::Float:
        return value;
    case FieldValueKind::Currency:
        return QVariant::fromValue<qlonglong>(Currency::fromDouble(value).scaled());
    case FieldValueKind::Boolean:
        cannotConvert(ftFloat, "a Boolean", fieldName);
    case FieldValueKind::Bytes:
        return toServer(FloatToStrDot(value));
    default:
        return checkedDateTime(kind, value, fieldName);
    }
}

QVariant fieldValueFromCurrency(TFieldType type, Currency value, const QString &fieldName)
{
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text:
        return value.toString();
    case FieldValueKind::Integer:
        return QVariant::fromValue<qlonglong>(checkedInteger(
            type, static_cast<qint64>(roundHalfEven(static_cast<long double>(value.scaled()) / 10000.0L)), fieldName));
    case FieldValueKind::Float:
        return value.toDouble();
    case FieldValueKind::Currency:
        return QVariant::fromValue<qlonglong>(value.scaled());
    case FieldValueKind::Bytes:
        return toServer(value.toString());
    default:
        cannotConvert(ftCurrency, "a Boolean or date", fieldName);
    }
}

QVariant fieldValueFromBoolean(TFieldType type, bool value, const QString &fieldName)
{
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text:
        return value ? QStringLiteral("True") : QStringLiteral("False");
    case FieldValueKind::Integer:
        return QVariant::fromValue<qlonglong>(value ? 1 : 0);
    case FieldValueKind::Boolean:
        return value;
    case FieldValueKind::Bytes:
        return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
    default:
        cannotConvert(ftBoolean, "a number or date", fieldName);
    }
}

QVariant fieldValueFromDateTime(TFieldType type, TDateTime value, const QString &fieldName)
{
    const FieldValueKind kind = fieldValueKind(type);
    switch (kind) {
    case FieldValueKind::Text:
        return DateTimeToHorolog(checkedDateTime(FieldValueKind::DateTime, value, fieldName));
    case FieldValueKind::Float:
        return checkedDateTime(FieldValueKind::DateTime, value, fieldName);
    case FieldValueKind::Date: case FieldValueKind::Time: case FieldValueKind::DateTime:
        return checkedDateTime(kind, value, fieldName);
    case FieldValueKind::Bytes:
        return toServer(DateTimeToHorolog(checkedDateTime(FieldValueKind::DateTime, value, fieldName)));
    default:
        cannotConvert(ftDateTime, "a number", fieldName);
    }
}

QVariant fieldValueFromBytes(TFieldType type, const QByteArray &value, const QString &fieldName)
{
    if (fieldValueKind(type) == FieldValueKind::Bytes)
        return value;
    return fieldValueFromText(type, fromServer(value), fieldName);
}

QVariant fieldValueFromVariant(TFieldType type, const QVariant &value, const QString &fieldName)
{
    if (isNull(value))
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::QString:
        return fieldValueFromText(type, value.toString(), fieldName);
    case QMetaType::QByteArray:
        return fieldValueFromBytes(type, value.toByteArray(), fieldName);
    case QMetaType::Bool:
        return fieldValueFromBoolean(type, value.toBool(), fieldName);
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::Long:
        return fieldValueFromInteger(type, value.toLongLong(), fieldName);
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort: case QMetaType::UChar:
    case QMetaType::ULong: {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            throw EConvertError(QStringLiteral("%1 is not a valid value%2").arg(u).arg(forField(fieldName)));
        return fieldValueFromInteger(type, static_cast<qint64>(u), fieldName);
    }
    case QMetaType::Double: case QMetaType::Float:
        return fieldValueFromFloat(type, value.toDouble(), fieldName);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            throw EConvertError(QStringLiteral("Invalid date and time%1").arg(forField(fieldName)));
        return fieldValueFromDateTime(type, DateTimeFromQt(dt), fieldName);
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            throw EConvertError(QStringLiteral("Invalid date%1").arg(forField(fieldName)));
        return fieldValueFromDateTime(type, dateTimeFromParts(d, QTime(0, 0)), fieldName);
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            throw EConvertError(QStringLiteral("Invalid time%1").arg(forField(fieldName)));
        return fieldValueFromDateTime(type, t.msecsSinceStartOfDay() / static_cast<double>(MillisecondsPerDay), fieldName);
    }
    default:
        if (value.canConvert<QString>())
            return fieldValueFromText(type, value.toString(), fieldName);
        throw EConvertError(QStringLiteral("A value of type %1 cannot be stored%2")
                                .arg(QLatin1String(value.typeName()), forField(fieldName)));
    }
}

// ---- Out of the native form -------------------------------------------------------------------

QString fieldValueToText(TFieldType type, const QVariant &native, const QString &fieldName)
{
    if (isNull(native))
        return QString();
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text:
        return native.toString();
    case FieldValueKind::Integer:
        return QString::number(native.toLongLong());
    case FieldValueKind::Float:
        return FloatToStrDot(native.toDouble());
    case FieldValueKind::Currency:
        return Currency::fromScaled(native.toLongLong()).toString();
    case FieldValueKind::Boolean:
        return native.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldValueKind::Bytes:
        return fromServer(native.toByteArray());
    default:
        return DateTimeToHorolog(native.toDouble());
    }
}

qint64 fieldValueToInteger(TFieldType type, const QVariant &native, const QString &fieldName)
{
    if (isNull(native))
        return 0;
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text: case FieldValueKind::Bytes: {
        const QString text = fieldValueToText(type, native);
        qint64 v = 0;
        if (withoutBlanks(text).isEmpty())
            return 0;
        if (!parseInteger(text, &v))
            invalidValue(text, "integer value", fieldName);
        return v;
    }
    case FieldValueKind::Integer:
        return native.toLongLong();
    case FieldValueKind::Float:
        return integerFromDouble(ftLargeint, native.toDouble(), fieldName);
    case FieldValueKind::Currency:
        return static_cast<qint64>(roundHalfEven(static_cast<long double>(native.toLongLong()) / 10000.0L));
    case FieldValueKind::Boolean:
        return native.toBool() ? 1 : 0;
    default:
        cannotConvert(type, "an integer", fieldName);
    }
}

double fieldValueToFloat(TFieldType type, const QVariant &native, const QString &fieldName)
{
    if (isNull(native))
        return 0.0;
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text: case FieldValueKind::Bytes: {
        const QString text = fieldValueToText(type, native);
        double v = 0;
        if (withoutBlanks(text).isEmpty())
            return 0.0;
        if (!parseDot(text, &v))
            invalidValue(text, "floating point value", fieldName);
        return v;
    }
    case FieldValueKind::Integer:
        return static_cast<double>(native.toLongLong());
    case FieldValueKind::Currency:
        return Currency::fromScaled(native.toLongLong()).toDouble();
    case FieldValueKind::Boolean:
        cannotConvert(type, "a float", fieldName);
    default:
        return native.toDouble();
    }
}

Currency fieldValueToCurrency(TFieldType type, const QVariant &native, const QString &fieldName)
{
    if (isNull(native))
        return Currency();
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text: case FieldValueKind::Bytes: {
        const QString text = fieldValueToText(type, native);
        if (withoutBlanks(text).isEmpty())
            return Currency();
        try {
            return Currency::fromString(text);
        } catch (const EConvertError &) {
            invalidValue(text, "currency value", fieldName);
        }
    }
    case FieldValueKind::Integer:
        return Currency::fromScaled(fieldValueFromInteger(ftCurrency, native.toLongLong(), fieldName).toLongLong());
    case FieldValueKind::Float:
        return Currency::fromDouble(native.toDouble());
    case FieldValueKind::Currency:
        return Currency::fromScaled(native.toLongLong());
    default:
        cannotConvert(type, "a currency", fieldName);
    }
}

bool fieldValueToBoolean(TFieldType type, const QVariant &native, const QString &fieldName)
{
    if (isNull(native))
        return false;
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text: case FieldValueKind::Bytes: {
        const QVariant v = fieldValueFromText(ftBoolean, fieldValueToText(type, native), fieldName);
        return v.toBool();
    }
    case FieldValueKind::Integer:
        return native.toLongLong() != 0;
    case FieldValueKind::Boolean:
        return native.toBool();
    default:
        cannotConvert(type, "a Boolean", fieldName);
    }
}

TDateTime fieldValueToDateTime(TFieldType type, const QVariant &native, const QString &fieldName)
{
    if (isNull(native))
        return 0.0;
    switch (fieldValueKind(type)) {
    case FieldValueKind::Text: case FieldValueKind::Bytes: {
        const QVariant v = fieldValueFromText(ftDateTime, fieldValueToText(type, native), fieldName);
        return v.toDouble();
    }
    case FieldValueKind::Float: case FieldValueKind::Date: case FieldValueKind::Time:
    case FieldValueKind::DateTime:
        return native.toDouble();
    default:
        cannotConvert(type, "a date", fieldName);
    }
}

QByteArray fieldValueToBytes(TFieldType type, const QVariant &native, const QString &fieldName)
{
    if (isNull(native))
        return QByteArray();
    if (fieldValueKind(type) == FieldValueKind::Bytes)
        return native.toByteArray();
    return checkedServerBytes(fieldValueToText(type, native, fieldName), fieldName);
}

// ---- Display ----------------------------------------------------------------------------------

QString fieldDisplayText(TFieldType type, const QVariant &native, const QLocale &locale)
{
    if (isNull(native))
        return QString();
    const FieldValueKind kind = fieldValueKind(type);
    switch (kind) {
    case FieldValueKind::Float: case FieldValueKind::Currency: {
        QString text = fieldValueToText(type, native);
        const int dot = text.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            text.replace(dot, 1, locale.decimalPoint());
        return text;
    }
    case FieldValueKind::Bytes:
        if (type == ftMemo || type == ftFmtMemo || type == ftOraClob)
            return QStringLiteral("(Memo)");
        if (type == ftGraphic)
            return QStringLiteral("(Graphic)");
        return QStringLiteral("(Blob)");
    case FieldValueKind::Date: case FieldValueKind::Time: case FieldValueKind::DateTime: {
        const TDateTime v = native.toDouble();
        const QDate date = dateOfDateTime(v);
        const QTime time = timeOfDateTime(v);
        QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
        if (time.second() != 0 && !timeFormat.contains(QLatin1String("ss")))
            timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
        const QString timeText = locale.toString(time, timeFormat);
        if (kind == FieldValueKind::Time)
            return timeText;
        const QString dateText = locale.toString(date, QLocale::ShortFormat);
        if (kind == FieldValueKind::Date || time.msecsSinceStartOfDay() == 0)
            return dateText;
        return dateText + QLatin1Char(' ') + timeText;
    }
    default:
        return fieldValueToText(type, native);
    }
}

// ---- Horolog and calendar ---------------------------------------------------------------------

bool parseHorolog(const QString &text, TDateTime *value)
{
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d{1,9})(?:,(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const QString seconds = m.captured(2);
    if (!seconds.isEmpty() && seconds.toLongLong() >= SecondsPerDay)
        return false;
    *value = HorologToDateTime(m.captured(1), seconds);
    return true;
}

namespace {
void splitDateTime(TDateTime value, QDate *date, QTime *time)
{
    static const QDate epoch(1899, 12, 30);
    if (!std::isfinite(value) || value < MinDateTime - 1 || value > MaxDateTime + 1)
        throw EConvertError(QStringLiteral("%1 is not a valid date and time").arg(FloatToStrDot(value)));
    const double whole = std::trunc(value);
    qint64 day = static_cast<qint64>(whole);
    qint64 ms = static_cast<qint64>(std::nearbyint(std::fabs(value - whole) * MillisecondsPerDay));
    if (ms >= MillisecondsPerDay) {
        ms -= MillisecondsPerDay;
        ++day;
    }
    *date = epoch.addDays(day);
    *time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}
} // namespace

QDate dateOfDateTime(TDateTime value)
{
    QDate d;
    QTime t;
    splitDateTime(value, &d, &t);
    return d;
}

QTime timeOfDateTime(TDateTime value)
{
    QDate d;
    QTime t;
    splitDateTime(value, &d, &t);
    return t;
}
