// Typed cell texts in fixed locales, without touching the process-wide locale, and edit masks.

#include "platform/vcl/cellformat.h"
#include "platform/vcl/editmask.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace vcl::cellformattest {
namespace {

const QLocale german(QLocale::German, QLocale::Germany);
const QLocale english(QLocale::English, QLocale::UnitedStates);

TEST(CellFormat, EachColumnTypeShowsInTheGivenLocale)
{
    const struct {
        TColumnType type;
        const char *text;
        const QLocale &locale;
        const char *shown;
    } cases[] = {
        {ctString, "1.5 as is", german, "1.5 as is"},
        {ctInteger, "", german, ""},
        {ctInteger, "2.5", german, "2"}, // halves go to the even neighbour
        {ctInteger, "3.5", german, "4"},
        {ctInteger, "-2.5", english, "-2"},
        {ctInteger, "abc", english, "0"},
        {ctInteger, "1234567", english, "1234567"}, // no grouping for integers
        {ctDouble, "1234567.25", german, "1.234.567,25"},
        {ctDouble, "1234567.25", english, "1,234,567.25"},
        {ctDouble, "-1234.5", german, "-1.234,5"},
        {ctDouble, "0.1", german, "0,1"},
        {ctDouble, "1E20", english, "1E20"},
        {ctDouble, "nonsense", english, "0"},
        {ctDouble, "", english, ""},
        {ctDate, "0", german, "31.12.1840"},
        {ctDate, "0", english, "12/31/1840"},
        {ctDate, "1,3600", german, "01.01.1841 01:00:00"},
        {ctDate, "66000,0", german, "13.09.2021"},
        {ctDate, "x", german, "31.12.1840"},
        {ctCurrency, "1234.5", german, "1.234,50"},
        {ctCurrency, "1234.5", english, "1,234.50"},
        {ctCurrency, "-3", german, "-3,00"},
        {ctCurrency, "", german, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " \"" << c.text << "\" in " << c.locale.name().toStdString());
        EXPECT_EQ(FormatCellText(c.type, QString::fromLatin1(c.text), c.locale), QString::fromUtf8(c.shown));
    }
}

TEST(CellFormat, CurrencyLeavesTheProcessLocaleAlone)
{
    const QLocale before = QLocale();
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString symbol = QLocale().currencySymbol();
    const QString systemSymbol = QLocale::system().currencySymbol();
    ASSERT_FALSE(symbol.isEmpty());

    const QString shown = FormatCellText(ctCurrency, QStringLiteral("1.5"), german);
    EXPECT_EQ(shown, QStringLiteral("1,50"));
    EXPECT_FALSE(shown.contains(QChar(0x20AC)));
    // The default locale the grid did not use is still the French one, symbol and all.
    EXPECT_EQ(QLocale().currencySymbol(), symbol);
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(QLocale::system().currencySymbol(), systemSymbol);
    QLocale::setDefault(before);
}

TEST(CellFormat, CellValuesReadTheServersNotation)
{
    EXPECT_EQ(cellInteger(u"12.9"), 12);
    EXPECT_EQ(cellInteger(u"x1"), 0);
    EXPECT_DOUBLE_EQ(double(cellNumber(u"2.5", german)), 2.5);
    EXPECT_DOUBLE_EQ(double(cellNumber(u"2,5", german)), 2.5); // typed in the user's notation
    EXPECT_DOUBLE_EQ(double(cellNumber(u"2,5", english)), 0);
    qint64 day = -1;
    qint64 seconds = -1;
    cellHorolog(u"66000,120", &day, &seconds);
    EXPECT_EQ(day, 66000);
    EXPECT_EQ(seconds, 120);
    cellHorolog(u"66000", &day, &seconds);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(horologDateTime(1, 86400 + 60).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
              QStringLiteral("1841-01-02 00:01"));
}

TEST(EditMask, ServerMasksBecomeQtInputMasks)
{
    const struct {
        const char *mask;
        const char *input;
    } cases[] = {
        {"", ""},
        {"!99/99/0000;1;_", "00/00/9999;_"},
        {">LL-000;0;*", ">AA-999;*"},
        {"aAcC#", "nNxX#;_"},
        {"<>l", "!a;_"},
        {"\\A\\9 9", "\\A\\9 0;_"},
        {"(000)_000;1", "(999) 999;_"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editMaskToInputMask(QString::fromLatin1(c.mask)), QString::fromLatin1(c.input)) << c.mask;
}

} // namespace
} // namespace vcl::cellformattest
