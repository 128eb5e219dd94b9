// Dates, times and the clock: $ZD $ZDH $ZT $ZTH $ZDT $ZDTH and $H $ZTS $ZH.

#include "testserver/script/builtins_p.h"
#include "testserver/script/horolog.h"

#include <QTimeZone>

namespace ts {

using namespace builtins;

namespace {

const char *const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char *const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

constexpr qint64 MinDate = -672045; // 1 Jan 0001
constexpr qint64 MaxDate = 2980013; // 31 Dec 9999

QByteArray twoDigits(int v)
{
    return QByteArray::number(v).rightJustified(2, '0');
}

QByteArray fourDigits(int v)
{
    return QByteArray::number(v).rightJustified(4, '0');
}

// Years of the 1900s show two digits unless four are asked for.
QByteArray shortYear(int year, bool fourAlways)
{
    if (!fourAlways && year >= 1900 && year <= 1999)
        return twoDigits(year - 1900);
    return fourDigits(year);
}

QByteArray monthAbbrev(int month) { return QByteArray(MonthNames[month - 1]).left(3); }

// Returns false for a format this server does not know.
bool formatDate(qint64 h, int format, bool fourYear, QByteArray *out)
{
    const horolog::Date d = horolog::toDate(h);
    switch (format) {
    case 1: *out = twoDigits(d.month) + '/' + twoDigits(d.day) + '/' + shortYear(d.year, fourYear); return true;
    case 2: *out = twoDigits(d.day) + ' ' + monthAbbrev(d.month) + ' ' + shortYear(d.year, fourYear); return true;
    case 3: *out = fourDigits(d.year) + '-' + twoDigits(d.month) + '-' + twoDigits(d.day); return true;
    case 4: case 15: *out = twoDigits(d.day) + '/' + twoDigits(d.month) + '/' + shortYear(d.year, fourYear); return true;
    case 5: *out = monthAbbrev(d.month) + ' ' + QByteArray::number(d.day) + ", " + fourDigits(d.year); return true;
    case 6: *out = monthAbbrev(d.month) + ' ' + QByteArray::number(d.day) + ' ' + fourDigits(d.year); return true;
    case 7: *out = monthAbbrev(d.month) + ' ' + twoDigits(d.day) + ' ' + fourDigits(d.year); return true;
    case 8: *out = fourDigits(d.year) + twoDigits(d.month) + twoDigits(d.day); return true;
    case 9: *out = QByteArray(MonthNames[d.month - 1]) + ' ' + QByteArray::number(d.day) + ", " + fourDigits(d.year); return true;
    case 10: *out = QByteArray::number(horolog::dayOfWeek(h)); return true;
    case 11: *out = QByteArray(DayNames[horolog::dayOfWeek(h)]).left(3); return true;
    case 12: *out = QByteArray(DayNames[horolog::dayOfWeek(h)]); return true;
    case 13: *out = QByteArray::number(d.day) + '/' + QByteArray::number(d.month) + '/' + shortYear(d.year, fourYear); return true;
    case 14: *out = QByteArray::number(h - horolog::fromDate(d.year, 1, 1) + 1).rightJustified(3, '0'); return true;
    default: return false;
    }
}

// Seconds (with fraction digits when precision > 0) as a time of day.
bool formatTime(const MNumber &seconds, int format, int precision, QByteArray *out)
{
    const MNumber rounded = seconds.rounded(std::max(precision, 0));
    const qint64 whole = rounded.truncated().toInt64();
    QByteArray fraction;
    if (precision > 0) {
        const MNumber frac = rounded - MNumber::fromInt(whole);
        QByteArray text = frac.toText(); // ".25" or "0"
        text = text.startsWith('.') ? text.mid(1) : QByteArray();
        fraction = '.' + text + QByteArray(precision - text.size(), '0');
    }
    const int hh = int(whole / 3600), mm = int(whole / 60 % 60), ss = int(whole % 60);
    auto twelve = [&](QByteArray body) {
        const int h12 = hh % 12 == 0 ? 12 : hh % 12;
        return twoDigits(h12) + body + (hh < 12 ? "AM" : "PM");
    };
    switch (format) {
    case 1: *out = twoDigits(hh) + ':' + twoDigits(mm) + ':' + twoDigits(ss) + fraction; return true;
    case 2: *out = twoDigits(hh) + ':' + twoDigits(mm); return true;
    case 3: *out = twelve(':' + twoDigits(mm) + ':' + twoDigits(ss) + fraction); return true;
    case 4: *out = twelve(':' + twoDigits(mm)); return true;
    default: return false;
    }
}

int monthFromName(const QByteArray &name)
{
    if (name.size() < 3)
        return 0;
    for (int m = 1; m <= 12; ++m) {
        const QByteArray full = QByteArray(MonthNames[m - 1]).toUpper();
        const QByteArray n = name.toUpper();
        if (n == full || n == full.left(3))
            return m;
    }
    return 0;
}

bool allDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A year of two digits belongs to the 1900s; of four digits to itself.
int yearOf(const QByteArray &s)
{
    if (!allDigits(s) || (s.size() != 2 && s.size() != 4))
        return -1;
    const int y = s.toInt();
    return s.size() == 2 ? 1900 + y : y;
}

// How many blank-separated words a date of this format has.
int dateWords(int format)
{
    switch (format) {
    case 2: case 5: case 6: case 7: case 9: return 3;
    default: return 1;
    }
}

// The date forms that format 5 also reads besides its own "Mmm D, YYYY": the server's format 5
// is its lenient one and takes an ODBC date ("2004-02-13", the form of a time stamp) or a
// "MM/DD/YYYY" date as well. The format those are read as; 0 for none.
int lenientFormatOf(int format, const QByteArray &firstWord)
{
    if (format != 5)
        return 0;
    if (firstWord.count('-') == 2)
        return 3;
    if (firstWord.count('/') == 2)
        return 1;
    return 0;
}

// Returns false when the text is not a valid date of the format.
bool parseDate(const QByteArray &textIn, int format, qint64 *h)
{
    const QByteArray text = textIn.trimmed();
    if (const int other = lenientFormatOf(format, text))
        return parseDate(text, other, h);
    int year = -1, month = 0, day = 0;
    switch (format) {
    case 1: case 4: case 13: case 15: {
        const QList<QByteArray> parts = text.split('/');
        if (parts.size() != 3 || !allDigits(parts[0]) || !allDigits(parts[1]) || parts[0].size() > 2 || parts[1].size() > 2)
            return false;
        const bool monthFirst = format == 1;
        month = (monthFirst ? parts[0] : parts[1]).toInt();
        day = (monthFirst ? parts[1] : parts[0]).toInt();
        year = yearOf(parts[2]);
        break;
    }
    case 2: {
        const QList<QByteArray> parts = text.simplified().split(' ');
        if (parts.size() != 3 || !allDigits(parts[0]) || parts[0].size() > 2)
            return false;
        day = parts[0].toInt();
        month = monthFromName(parts[1]);
        year = yearOf(parts[2]);
        break;
    }
    case 3: {
        const QList<QByteArray> parts = text.split('-');
        if (parts.size() != 3 || parts[0].size() != 4 || !allDigits(parts[0]) || !allDigits(parts[1])
            || !allDigits(parts[2]) || parts[1].size() > 2 || parts[2].size() > 2)
            return false;
        year = parts[0].toInt();
        month = parts[1].toInt();
        day = parts[2].toInt();
        break;
    }
    case 5: case 6: case 7: case 9: {
        QByteArray t = text.simplified();
        t.replace(", ", " ");
        const QList<QByteArray> parts = t.split(' ');
        if (parts.size() != 3 || !allDigits(parts[1]) || parts[1].size() > 2)
            return false;
        month = monthFromName(parts[0]);
        day = parts[1].toInt();
        year = yearOf(parts[2]);
        break;
    }
    case 8:
        if (text.size() != 8 || !allDigits(text))
            return false;
        year = text.left(4).toInt();
        month = text.mid(4, 2).toInt();
        day = text.mid(6, 2).toInt();
        break;
    default:
        throw MError(merr::Function);
    }
    if (!horolog::isValidDate(year, month, day))
        return false;
    *h = horolog::fromDate(year, month, day);
    return true;
}

// "HH:MM[:SS[.fff]]" with an optional AM/PM, or "NOON" / "MIDNIGHT". Returns seconds.
bool parseTime(const QByteArray &textIn, MNumber *seconds)
{
    QByteArray text = textIn.trimmed().toUpper();
    if (text == "NOON") {
        *seconds = MNumber::fromInt(43200);
        return true;
    }
    if (text == "MIDNIGHT") {
        *seconds = MNumber();
        return true;
    }
    int meridian = 0; // 1 AM, 2 PM
    if (text.endsWith("AM") || text.endsWith("PM")) {
        meridian = text.endsWith("AM") ? 1 : 2;
        text = text.left(text.size() - 2).trimmed();
    }
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    if (!allDigits(parts[0]) || !allDigits(parts[1]) || parts[0].size() > 2 || parts[1].size() != 2)
        return false;
    int hh = parts[0].toInt();
    const int mm = parts[1].toInt();
    MNumber ss;
    if (parts.size() == 3) {
        const QByteArray s = parts[2];
        const qsizetype point = s.indexOf('.');
        const QByteArray whole = point >= 0 ? s.left(point) : s;
        const QByteArray frac = point >= 0 ? s.mid(point + 1) : QByteArray();
        if (whole.size() != 2 || !allDigits(whole) || (point >= 0 && !frac.isEmpty() && !allDigits(frac)))
            return false;
        ss = MNumber::parse(s);
        if (whole.toInt() > 59)
            return false;
    }
    if (meridian) {
        if (hh < 1 || hh > 12)
            return false;
        hh = hh % 12 + (meridian == 2 ? 12 : 0);
    }
    if (hh > 23 || mm > 59)
        return false;
    *seconds = MNumber::fromInt(hh * 3600 + mm * 60) + ss;
    return true;
}

qint64 dateArg(const Value &v)
{
    const qint64 h = v.toNumber().truncated().toInt64();
    if (h < MinDate || h > MaxDate)
        throw MError(merr::ValueRange);
    return h;
}

int formatArg(const Args &a, size_t i, int fallback)
{
    return has(a, i) ? int(std::clamp<qint64>(a[i].toInt64(), -100, 100)) : fallback;
}

bool fourYearOption(const Args &a, size_t i) { return has(a, i) && a[i].toInt64() == 4; }

// Runs a date or time conversion, answering erropt (when given) instead of an error about the
// value; errors about the format stay errors.
template <class F>
Value withErrOpt(const Args &a, size_t errAt, F &&convert)
{
    try {
        return convert();
    } catch (const MError &e) {
        if (has(a, errAt) && (e.name == merr::IllegalValue || e.name == merr::ValueRange))
            return a[errAt];
        throw;
    }
}

// $ZD(h, format, monthlist, yearopt, startwin, endwin, mindate, maxdate, erropt)
Value fZDate(BuiltinEnv &, const Args &a)
{
    return withErrOpt(a, 8, [&] {
        const qint64 h = dateArg(a[0]);
        QByteArray out;
        if (!formatDate(h, formatArg(a, 1, 1), fourYearOption(a, 3), &out))
            throw MError(merr::Function);
        return Value(out);
    });
}

// $ZDH(date, format, monthlist, yearopt, startwin, endwin, mindate, maxdate, erropt)
Value fZDateH(BuiltinEnv &, const Args &a)
{
    return withErrOpt(a, 8, [&] {
        qint64 h = 0;
        if (!parseDate(a[0].toBytes(), formatArg(a, 1, 1), &h))
            throw MError(merr::IllegalValue);
        return Value(h);
    });
}

// $ZT(seconds, format, precision, erropt)
Value fZTime(BuiltinEnv &, const Args &a)
{
    return withErrOpt(a, 3, [&] {
        const MNumber s = a[0].toNumber();
        if (s.isNegative() || s.compare(MNumber::fromInt(86400)) >= 0)
            throw MError(merr::IllegalValue);
        QByteArray out;
        if (!formatTime(s, formatArg(a, 1, 1), formatArg(a, 2, 0), &out))
            throw MError(merr::Function);
        return Value(out);
    });
}

// $ZTH(time, format, erropt)
Value fZTimeH(BuiltinEnv &, const Args &a)
{
    return withErrOpt(a, 2, [&] {
        MNumber s;
        if (!parseTime(a[0].toBytes(), &s))
            throw MError(merr::IllegalValue);
        return Value(s);
    });
}

// $ZDT(h, dformat, tformat, precision, monthlist, yearopt, startwin, endwin, mindate, maxdate, erropt)
Value fZDateTime(BuiltinEnv &, const Args &a)
{
    return withErrOpt(a, 10, [&] {
        const QByteArray h = a[0].toBytes();
        const qsizetype comma = h.indexOf(',');
        const qint64 day = dateArg(Value(h.left(comma < 0 ? h.size() : comma)));
        const MNumber seconds = comma < 0 ? MNumber() : MNumber::parse(h.mid(comma + 1));
        if (seconds.isNegative() || seconds.compare(MNumber::fromInt(86400)) >= 0)
            throw MError(merr::IllegalValue);
        QByteArray date, time;
        if (!formatDate(day, formatArg(a, 1, 1), fourYearOption(a, 5), &date)
            || !formatTime(seconds, formatArg(a, 2, 1), formatArg(a, 3, 0), &time))
            throw MError(merr::Function);
        return Value(date + ' ' + time);
    });
}

// $ZDTH(text, dformat, tformat, monthlist, yearopt, startwin, endwin, mindate, maxdate, erropt)
Value fZDateTimeH(BuiltinEnv &, const Args &a)
{
    return withErrOpt(a, 9, [&] {
        const int dformat = formatArg(a, 1, 1);
        const QList<QByteArray> words = a[0].toBytes().simplified().split(' ');
        const int lenient = lenientFormatOf(dformat, words.value(0));
        const int n = dateWords(lenient ? lenient : dformat);
        if (words.size() < n)
            throw MError(merr::IllegalValue);
        qint64 h = 0;
        if (!parseDate(words.mid(0, n).join(' '), dformat, &h))
            throw MError(merr::IllegalValue);
        MNumber seconds;
        const QByteArray time = words.mid(n).join(' ');
        if (!time.isEmpty() && !parseTime(time, &seconds))
            throw MError(merr::IllegalValue);
        return Value(QByteArray::number(h) + ',' + seconds.toText());
    });
}

} // namespace

QByteArray horologNow(const BuiltinEnv &env)
{
    const QDateTime now = env.clock();
    const QDate d = now.date();
    const qint64 day = horolog::fromDate(d.year(), d.month(), d.day());
    return QByteArray::number(day) + ',' + QByteArray::number(now.time().msecsSinceStartOfDay() / 1000);
}

bool specialVariable(const QByteArray &nameIn, BuiltinEnv &env, Value *result)
{
    const QByteArray name = nameIn.toUpper();
    if (name == "H" || name == "HOROLOG") {
        *result = Value(horologNow(env));
        return true;
    }
    if (name == "ZTS" || name == "ZTIMESTAMP") {
        const QDateTime utc = env.clock().toUTC();
        const QDate d = utc.date();
        const qint64 day = horolog::fromDate(d.year(), d.month(), d.day());
        const int ms = utc.time().msecsSinceStartOfDay();
        *result = Value(QByteArray::number(day) + ',' + QByteArray::number(ms / 1000) + '.'
                        + QByteArray::number(ms % 1000).rightJustified(3, '0'));
        return true;
    }
    if (name == "ZH" || name == "ZHOROLOG") {
        const qint64 ms = env.clock().toMSecsSinceEpoch() - env.startMSecs;
        *result = Value(MNumber::fromParts(std::max<qint64>(ms, 0), -3));
        return true;
    }
    return false;
}

namespace builtins {

void addDateBuiltins(std::vector<Builtin> &t)
{
    t.push_back({"ZDATE", "ZD", 1, 9, true, fZDate});
    t.push_back({"ZDATEH", "ZDH", 1, 9, true, fZDateH});
    t.push_back({"ZTIME", "ZT", 1, 4, true, fZTime});
    t.push_back({"ZTIMEH", "ZTH", 1, 3, true, fZTimeH});
    t.push_back({"ZDATETIME", "ZDT", 1, 11, true, fZDateTime});
    t.push_back({"ZDATETIMEH", "ZDTH", 1, 10, true, fZDateTimeH});
}

} // namespace builtins

} // namespace ts
