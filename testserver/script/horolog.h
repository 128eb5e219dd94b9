#pragma once
// Horolog dates and times on the server side: day 0 is 31 December 1840 (day 1 is 1 January
// 1841), seconds count from midnight. Proleptic Gregorian calendar throughout.

#include <QtGlobal>

namespace ts::horolog {

struct Date {
    int year = 1840;
    int month = 12;
    int day = 31;
};

// Days since 31 Dec 1840 (negative before it, back to 1 Jan 0001).
qint64 fromDate(int year, int month, int day);
Date toDate(qint64 days);
bool isValidDate(int year, int month, int day);
int daysInMonth(int year, int month);
// 0 = Sunday ... 6 = Saturday.
int dayOfWeek(qint64 days);

} // namespace ts::horolog
