// Display formats: numbers through FormatFloat pictures, dates through FormatDateTime pictures, and
// dates typed after a short date picture.

#include "platform/vcl/displayformat.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace formats_test {
namespace {

TEST(FormatFloat, PicturesPlaceDigitsGroupsSignsAndLiterals)
{
    const vcl::NumberSeparators dot;
    const struct {
        const char *format;
        double value;
        const char *expected;
    } cases[] = {
        {",0.##", 1234.5, "1,234.5"},
        {",0.##", 0, "0"},
        {",0.##", 1234567.891, "1,234,567.89"},
        {"0.00", 2.5, "2.50"},
        {"#.##", 0.5, ".5"},
        {"000", 7, "007"},
        {"0", 2.5, "3"},                       // halves away from zero
        {"0", -2.5, "-3"},
        {"0.00", -0.001, "0.00"},              // rounds to zero: no sign
        {"0.00;(0.00);zero", -3.456, "(3.46)"}, // the negative section shows the absolute value
        {"0.00;(0.00);zero", 0.001, "zero"},
        {"0.00;;zero", -1.5, "-1.50"},          // an empty negative section: the first one, signed
        {"\"$\"#,##0.00", 1234567.891, "$1,234,567.89"},
        {"'Total: '0", 42, "Total: 42"},
        {"#", 0, ""},
        {".00", 12.3, "12.30"},                 // no integer places: the integer part still shows
        {"#-##-##", 123456, "12-34-56"},        // literals between the digits
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0e-0", 0.00012, "1.2e-4"},
        {"0.00E+00", 0, "0.00E+00"},
        {"", 1.5, "1.5"},                       // no picture: the general format
        {"0.##", 0.1 + 0.2, "0.3"},             // fifteen significant digits count, not binary noise
    };
    for (const auto &c : cases)
        EXPECT_EQ(vcl::FormatFloat(QString::fromLatin1(c.format), c.value, dot), QString::fromLatin1(c.expected))
            << c.format << " " << c.value;

    // The user's separators, whatever the picture writes.
    vcl::NumberSeparators comma;
    comma.decimal = QLatin1Char(',');
    comma.thousands = QLatin1Char('.');
    EXPECT_EQ(vcl::FormatFloat(QStringLiteral(",0.00"), 1234.5, comma), QStringLiteral("1.234,50"));
    EXPECT_EQ(vcl::FormatFloat(QString(), 1.5, comma), QStringLiteral("1,5"));
    EXPECT_EQ(vcl::FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::quiet_NaN(), dot),
              QStringLiteral("NAN"));
}

TEST(FormatDateTime, PicturesOfDaysMonthsAndTimes)
{
    const QDateTime monday(QDate(2024, 1, 15), QTime(13, 7, 3, 45));
    const struct {
        const char *format;
        const char *expected;
    } cases[] = {
        {"dd/mm/yyyy hh:nn:ss", "15/01/2024 13:07:03"},
        {"d-m-yy", "15-1-24"},
        {"h:mm am/pm", "1:07 pm"},     // "m" right after the hour counts minutes
        {"'Day:' dddd", "Day: Monday"},
        {"ddd d mmm", "Mon 15 Jan"},
        {"mmmm yyyy", "January 2024"},
        {"hh:nn:ss.zzz", "13:07:03.045"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vcl::FormatDateTime(QString::fromLatin1(c.format), monday), QString::fromLatin1(c.expected))
            << c.format;
}

TEST(ParseShortDate, DayMonthAndYearInThePicturesOrder)
{
    QDate date;
    ASSERT_TRUE(vcl::parseShortDate(QStringLiteral("15/01/2024"), QStringLiteral("dd/mm/yyyy"), &date));
    EXPECT_EQ(date, QDate(2024, 1, 15));
    ASSERT_TRUE(vcl::parseShortDate(QStringLiteral("01.15.2024"), QStringLiteral("mm.dd.yyyy"), &date));
    EXPECT_EQ(date, QDate(2024, 1, 15));
    ASSERT_TRUE(vcl::parseShortDate(QStringLiteral("2024-1-15"), QStringLiteral("yyyy-mm-dd"), &date));
    EXPECT_EQ(date, QDate(2024, 1, 15));
    // Two digits: the year nearest to this one.
    ASSERT_TRUE(vcl::parseShortDate(QStringLiteral("1/2/03"), QStringLiteral("dd/mm/yy"), &date));
    EXPECT_EQ(date.year() % 100, 3);
    EXPECT_LE(std::abs(date.year() - QDate::currentDate().year()), 50);

    date = QDate(1999, 9, 9);
    for (const char *text : {"31/02/2024", "15/13/2024", "abc", "", "  /  /    ", "15/01", "15/01/2024/7", "1/1/12345"})
        EXPECT_FALSE(vcl::parseShortDate(QString::fromLatin1(text), QStringLiteral("dd/mm/yyyy"), &date)) << text;
    EXPECT_EQ(date, QDate(1999, 9, 9)); // untouched
}

TEST(ShortDateFormat, TwoDigitDaysAndMonthsAndTheAskedYear)
{
    const QString four = vcl::shortDateFormat(true);
    const QString two = vcl::shortDateFormat(false);
    EXPECT_TRUE(four.contains(QLatin1String("dd")) && four.contains(QLatin1String("mm")) && four.contains(QLatin1String("yyyy")));
    EXPECT_TRUE(two.contains(QLatin1String("yy")) && !two.contains(QLatin1String("yyyy")));
    // What is written after it reads back.
    QDate date;
    ASSERT_TRUE(vcl::parseShortDate(vcl::FormatDateTime(four, QDateTime(QDate(2031, 12, 9), QTime())), four, &date));
    EXPECT_EQ(date, QDate(2031, 12, 9));
}

} // namespace
} // namespace formats_test
