#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/horolog.h"
#include "core/tests/qtprinters.h"

#include <cmath>
#include <limits>

namespace {

TEST(Horolog, FromClientDateTime)
{
    struct Case {
        double dateTime;
        const char *expected;
    };
    const Case cases[] = {
        {0.0, "21548,0"},                   // 30 December 1899, midnight
        {1.5, "21549,43200"},
        {1.0 + 1.0 / 86400, "21549,1"},
        {-21548.0, "0,0"},                  // 31 December 1840, the server's day 0
        {-1.25, "21547,21600"},             // 29 December 1899, 06:00: the fraction counts forward
        {-1.75, "21547,64800"},
        {2.0 - 1e-9, "21550,0"},            // rounds up to midnight: the next day's first second
        {-1.0 - (1.0 - 1e-9), "21548,0"},   // 29 December 23:59:59.9999 rounds to 30 December
        {36526.5, "58074,43200"},           // 1 January 2000, noon
        {2958465.0 + 86399.0 / 86400, "2980013,86399"}, // 31 December 9999, last second
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateTimeToHorolog(c.dateTime), S(c.expected)) << c.dateTime;
}

TEST(Horolog, SecondsRoundHalfToEven)
{
    for (const auto &[seconds, expected] : {std::pair{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {1.4, 1}, {1.6, 2}}) {
        const double fraction = seconds / 86400.0;
        ASSERT_EQ(fraction * 86400.0, seconds) << "the case itself must be exact";
        EXPECT_EQ(DateTimeToHorolog(fraction), QStringLiteral("21548,%1").arg(expected)) << seconds;
    }
}

TEST(Horolog, ValuesOutsideAnyCalendarAreRefused)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e300, -1e300})
        EXPECT_THROW(DateTimeToHorolog(bad), EConvertError) << bad;
}

TEST(Horolog, ToClientDateTime)
{
    struct Case {
        const char *text;
        double expected;
    };
    const Case cases[] = {
        {"21549", 1.0},
        {"21549,43200", 1.5},
        {"21548,0", 0.0},
        {"0,0", -21548.0},
        {"21547,21600", -1.25},
        {"58074,43200", 36526.5},
        {"21548,x", 0.0},                        // a part that is not an integer counts as 0
        {"abc,43200", -21548.0 - 0.5},
        {"", -21548.0},
        {"21549,43200,7", 1.0},                  // seconds "43200,7" are no integer
        {"21549.5,0", -21548.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(HorologTextToDateTime(S(c.text)), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(HorologToDateTime(S("21550"), S("21600")), 2.25);
}

TEST(Horolog, ServerTextsRoundTrip)
{
    for (const char *text : {"0,0", "1,1", "21547,86399", "21547,1", "21548,0", "21548,86399", "58074,43200",
                             "67000,12345", "2980013,86399", "10000,43201"})
        EXPECT_EQ(DateTimeToHorolog(HorologTextToDateTime(S(text))), S(text)) << text;
}

TEST(Horolog, QtDateTimesMeetTheServerCalendar)
{
    struct Case {
        QDate date;
        QTime time;
        const char *horolog;
    };
    const Case cases[] = {
        {QDate(1840, 12, 31), QTime(0, 0), "0,0"},
        {QDate(1899, 12, 29), QTime(6, 0), "21547,21600"},
        {QDate(1899, 12, 30), QTime(0, 0, 1), "21548,1"},
        {QDate(2000, 1, 1), QTime(12, 0), "58074,43200"},
        {QDate(2024, 2, 29), QTime(23, 59, 59), "66899,86399"},
    };
    for (const Case &c : cases) {
        const QDateTime dateTime(c.date, c.time);
        const TDateTime client = DateTimeFromQt(dateTime);
        EXPECT_EQ(DateTimeToHorolog(client), S(c.horolog)) << c.horolog;
        EXPECT_EQ(QtFromDateTime(HorologTextToDateTime(S(c.horolog))), dateTime) << c.horolog;
    }
    EXPECT_THROW(DateTimeFromQt(QDateTime()), EConvertError);
}

// The date edits' form keeps the sign of the time; a time never reads a whole day.
TEST(Horolog, DateEditFormBothWays)
{
    struct Case {
        double dateTime;
        const char *horolog;
    };
    const double jan15 = 45306.0; // 15 January 2024
    const Case cases[] = {
        {jan15 + 45000.0 / 86400, "66854,45000"},      // 12:30:00
        {-0.25, "21548,-21600"},                        // six hours before 30 December 1899
        {1.0 / 86400, "21548,1"},
        {jan15 + 86399.6 / 86400, "66855,0"},            // rounds to midnight: the next day
        {-(86399.6 / 86400), "21547,0"},                 // and below zero the day before
        {jan15 + 86399.4 / 86400, "66854,86399"},
        {0.5 / 86400, "21548,0"},                        // halves to even
        {1.5 / 86400, "21548,2"},
        {2.5 / 86400, "21548,2"},
        {-2.5 / 86400, "21548,-2"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateEditDateTimeToHorolog(c.dateTime), S(c.horolog)) << c.horolog;
        const QString text = S(c.horolog);
        const int comma = text.indexOf(QLatin1Char(','));
        // Reading back and writing again gives the same text.
        EXPECT_EQ(DateEditDateTimeToHorolog(DateEditHorologToDateTime(text.left(comma), text.mid(comma + 1))), text);
    }
    EXPECT_DOUBLE_EQ(DateEditHorologToDateTime(S("21548"), S("-21600")), -0.25);
    EXPECT_DOUBLE_EQ(DateEditHorologToDateTime(S("66854"), QString()), jan15);
    EXPECT_DOUBLE_EQ(DateEditHorologToDateTime(S("x"), S("y")), -21548.0);
    EXPECT_THROW(DateEditDateTimeToHorolog(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

} // namespace
