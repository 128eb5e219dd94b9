#pragma once
// The one conversion between client date-times and the server's $HOROLOG form, used by every
// part of the system that moves dates.
//
// A client date-time counts days since 30 December 1899 with the time of day as the fraction.
// Before that day the value is negative, and the fraction still counts forward from midnight:
// -1.25 is 29 December 1899, 06:00 (the integer part is the day, the fraction's size the time).
// The horolog text is "days,seconds": days since 31 December 1840 and seconds since midnight, so
// server day = client day + 21548.

#include <QDateTime>
#include <QString>

using TDateTime = double;

constexpr qint64 HorologDayOffset = 21548;
constexpr qint64 SecondsPerDay = 86400;

// "day,second": day = whole days (toward zero) + 21548, second = the time of day in seconds,
// rounded to the nearest (halves to even). A time that rounds up to midnight counts as 0 seconds
// of the next day. A value that is not finite or lies beyond any calendar raises EConvertError.
QString DateTimeToHorolog(TDateTime dateTime);

// days - 21548 plus the time of day seconds / 86400 (taken away from a day before 30 December
// 1899, so the result reads back as the same day and time). A text that is not an integer
// counts as 0.
TDateTime HorologToDateTime(const QString &daysText, const QString &secondsText);

// The text cut at its first ","; without a comma the whole text is the days and the seconds 0.
TDateTime HorologTextToDateTime(const QString &text);

// The date edits' and file searches' form, which keeps the sign of the fraction: days = whole days
// (toward zero) + 21548, seconds = (date-time - whole days) x 86400 rounded to the nearest, halves
// to even, so -0.25 gives "21548,-21600". A time that rounds to a whole day (86399.6 seconds)
// counts as second 0 of the next day (of the day before, below zero): a horolog time never reads
// 86400. A value that is not finite or lies beyond any calendar raises EConvertError.
QString DateEditDateTimeToHorolog(TDateTime dateTime);
// The reverse of DateEditDateTimeToHorolog: days - 21548 + seconds / 86400, each text read as an
// integer (0 when it is not one).
TDateTime DateEditHorologToDateTime(const QString &daysText, const QString &secondsText);

// Between Qt's date-times and the client form. Local time, as the client form carries no zone.
TDateTime DateTimeFromQt(const QDateTime &dateTime);
QDateTime QtFromDateTime(TDateTime dateTime);
