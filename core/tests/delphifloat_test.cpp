#include <gtest/gtest.h>

#include "core/delphifloat.h"

#include <QLocale>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

struct FormatCase {
    long double value;
    const char *text;
};

TEST(DelphiFloat, FloatToStrDotGeneralFormat)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const FormatCase cases[] = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {1.5L, "1.5"},
        {-2.5L, "-2.5"},
        {100.0L, "100"},
        {123.456, "123.456"},
        // Up to 15 digits before the point stay fixed; the 16th switches to the exponent form.
        {1e14L, "100000000000000"},
        {999999999999999.0L, "999999999999999"},
        {1e15L, "1E15"},
        {999999999999999.9, "1E15"}, // rounds up to 16 digits
        {1234567890123456.123, "1.23456789012346E15"},
        {1234567890.123456789, "1234567890.12346"},
        {-1e100L, "-1E100"},
        // Down to 0.0001 fixed, below that the exponent form.
        {0.0001L, "0.0001"},
        {0.000442615029219009, "0.000442615029219009"},
        {0.0000442615029219009, "4.42615029219009E-5"},
        {0.00001L, "1E-5"},
        {1.5e-5L, "1.5E-5"},
        // Fifteen significant digits hide binary noise.
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {-1e-300, "-1E-300"},
        {1e4000L, "1E4000"},
        {inf, "INF"},
        {-inf, "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FloatToStrDot(c.value), QString::fromLatin1(c.text)) << double(c.value);
        EXPECT_EQ(floatToBytesDot(c.value), QByteArray(c.text)) << double(c.value);
    }
}

TEST(DelphiFloat, FormatIgnoresEveryLocale)
{
    const QLocale saved;
    const char savedSeparator = korvelDecimalSeparator();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    setKorvelDecimalSeparator(',');
    EXPECT_EQ(FloatToStrDot(1234.5L), QStringLiteral("1234.5"));
    EXPECT_EQ(floatToBytesDot(-1.5e-7L), QByteArray("-1.5E-7"));
    QLocale::setDefault(saved);
    setKorvelDecimalSeparator(savedSeparator);
}

struct PrecisionCase {
    long double value;
    int precision;
    char separator;
    const char *text;
};

TEST(DelphiFloat, GeneralFormatWithPrecision)
{
    const PrecisionCase cases[] = {
        {12.25L, 4, ',', "12,25"},
        // Digits past the precision round half away from zero, not to even.
        {12.25L, 3, '.', "12.3"},
        {0.125L, 2, '.', "0.13"},
        {2.5L, 1, '.', "3"},
        {-2.5L, 1, '.', "-3"},
        {12.24L, 3, '.', "12.2"},
        // Rounding can carry into a new digit and push the value into the exponent form.
        {99.5L, 2, '.', "1E2"},
        {9.96L, 2, '.', "10"},
        {123456.0L, 3, '.', "1.23E5"},
        {123456.0L, 6, '.', "123456"},
        {0.00012345L, 3, ',', "0,000123"},
        {1.5e-5L, 5, ',', "1,5E-5"},
        // Precision is kept within 1..18.
        {1.5L, 0, '.', "2"},
        {1.0L / 3.0L, 30, '.', "0.333333333333333333"},
        {0.1L, 30, '.', "0.1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFloatGeneral(c.value, c.precision, c.separator), QByteArray(c.text))
            << double(c.value) << " precision " << c.precision;
}

struct ParseCase {
    const char *text;
    bool ok;
    long double value;
};

TEST(DelphiFloat, StrToFloatDotReadsOnlyNumbers)
{
    const ParseCase cases[] = {
        {"1.5", true, 1.5L},
        {"-2.5", true, -2.5L},
        {" 2 ", true, 2.0L},
        {"+5", true, 5.0L},
        {"-.5", true, -0.5L},
        {"5.", true, 5.0L},
        {"1e5", true, 1e5L},
        {"1E+2", true, 100.0L},
        {"2.5e-3", true, 0.0025L},
        {"007", true, 7.0L},
        {"1,5", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"1e", false, 0},
        {"e5", false, 0},
        {"1.5x", false, 0},
        {"1 5", false, 0},
        {"1..5", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"1e99999", false, 0},
        {"1e-99999", false, 0},
    };
    const long double fallback = -777.0L;
    for (const auto &c : cases) {
        const long double expected = c.ok ? c.value : fallback;
        EXPECT_EQ(StrToFloatDot(QByteArrayView(c.text), fallback), expected) << c.text;
        EXPECT_EQ(StrToFloatDot(QString::fromLatin1(c.text), fallback), expected) << c.text;
    }
    EXPECT_EQ(StrToFloatDot(QStringLiteral("1\u20AC5"), fallback), fallback);
}

class UserSeparator : public ::testing::Test {
protected:
    void TearDown() override
    {
        setKorvelDecimalSeparator(FSaved);
        QLocale::setDefault(FSavedLocale);
    }
    char FSaved = korvelDecimalSeparator();
    QLocale FSavedLocale;
};

TEST_F(UserSeparator, StrToFloatDefaultFollowsOurSetting)
{
    const long double fallback = 42.0L;
    setKorvelDecimalSeparator(',');
    EXPECT_EQ(korvelDecimalSeparator(), ',');
    EXPECT_EQ(StrToFloatDefault(QByteArrayView("1,5"), fallback), 1.5L);
    EXPECT_EQ(StrToFloatDefault(QStringLiteral("-0,25"), fallback), -0.25L);
    EXPECT_EQ(StrToFloatDefault(QByteArrayView("1.5"), fallback), fallback);
    // The "." readers do not care about the user's setting.
    EXPECT_EQ(StrToFloatDot(QByteArrayView("1.5"), fallback), 1.5L);
    EXPECT_EQ(StrToFloatDot(QByteArrayView("1,5"), fallback), fallback);

    setKorvelDecimalSeparator('.');
    // A comma Qt default locale must not leak in: only our setting counts.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(StrToFloatDefault(QByteArrayView("1.5"), fallback), 1.5L);
    EXPECT_EQ(StrToFloatDefault(QStringLiteral("1,5"), fallback), fallback);
}

TEST(DelphiFloat, RoundHalfEven)
{
    const struct {
        long double in;
        long double out;
    } cases[] = {
        {0.5L, 0.0L},   {1.5L, 2.0L},   {2.5L, 2.0L},    {3.5L, 4.0L},   {-0.5L, 0.0L},
        {-1.5L, -2.0L}, {-2.5L, -2.0L}, {2.4999L, 2.0L}, {2.5001L, 3.0L}, {-2.5001L, -3.0L},
        {150000000.5L, 150000000.0L}, {150000001.5L, 150000002.0L}, {1e20L, 1e20L},
        {0.49999999999999994L, 0.0L}, {-1e-30L, 0.0L},
    };
    // Independent of the rounding mode the floating-point environment happens to be in.
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        for (const auto &c : cases)
            EXPECT_EQ(roundHalfEven(c.in), c.out) << double(c.in) << " mode " << mode;
        std::fesetround(FE_TONEAREST);
    }
    EXPECT_TRUE(std::isnan(roundHalfEven(std::numeric_limits<long double>::quiet_NaN())));
    EXPECT_EQ(roundHalfEven(std::numeric_limits<long double>::infinity()),
              std::numeric_limits<long double>::infinity());
}

} // namespace
