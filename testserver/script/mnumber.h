#pragma once
// M's decimal number: a signed 64-bit mantissa and a power of ten, exact for every decimal the
// programs write, so .1+.2 is .3 and money adds up.
//
// - Normalised: the mantissa carries no trailing zeros; zero is mantissa 0, exponent 0.
// - Precision: as many significant digits as fit the 64-bit mantissa, which is 19 when the
//   digits stay at or below 9223372036854775807 and 18 otherwise; results are rounded to that,
//   halves away from zero (1/3 is .3333333333333333333, 2/3 is .6666666666666666667).
// - Range: the exponent of the mantissa lies in -128..127 (magnitudes up to about 9.2E145).
//   A result beyond that raises <MAXNUMBER>; one below the smallest step rounds towards zero
//   and may become 0. No arithmetic path has undefined behaviour: intermediate results are
//   kept in 128 bits and rounded before they are stored.
// - Text: canonical M form, never an exponent: "0", "-1.5", ".25", "-.5", "1000".

#include <QByteArray>
#include <cstdint>

namespace ts {

class MNumber {
public:
    static constexpr int MinExponent = -128;
    static constexpr int MaxExponent = 127;

    MNumber() = default;
    static MNumber fromInt(qint64 value);
    static MNumber fromUInt64(quint64 value);
    // mantissa x 10^exponent, normalised and rounded; may raise <MAXNUMBER>.
    static MNumber fromParts(qint64 mantissa, int exponent);
    // A binary floating-point value rounded to 18 significant digits; raises <MAXNUMBER> for
    // values out of range, infinities and NaN.
    static MNumber fromLongDouble(long double value);

    // The numeric interpretation of a string: its longest numeric prefix, as M reads it. Any
    // run of leading "+" and "-" signs combines ("--5" is 5, "-+-5" is -5), then digits with an
    // optional "." fraction and an optional exponent ("E" or "e", optionally signed, followed by
    // at least one digit). "abc" is 0, "3abc" is 3, "007.50" is 7.5. Extra digits are rounded.
    // consumed receives the length of the prefix that was read (0 when there is none).
    static MNumber parse(const QByteArray &text, int *consumed = nullptr);
    // True when text is exactly a canonical M number ("12", "-.5"; not "01", "1.0", "+1", "-0").
    static bool isCanonicalText(const QByteArray &text);
    // True when the whole text is a number as a literal may write it, with an optional sign
    // run, leading zeros and an exponent ("007", "-1.50", "1E3"; not "", ".", "1E", "1a").
    static bool isNumericText(const QByteArray &text);

    qint64 mantissa() const { return FMantissa; }
    int exponent() const { return FExponent; }
    bool isZero() const { return FMantissa == 0; }
    bool isNegative() const { return FMantissa < 0; }
    bool isInteger() const { return FExponent >= 0; }
    // True when the value is an integer that fits qint64.
    bool fitsInt64() const;
    // Truncated toward zero, saturated at the qint64 bounds.
    qint64 toInt64() const;
    long double toLongDouble() const;
    double toDouble() const { return double(toLongDouble()); }
    QByteArray toText() const;

    // Rounded to the given number of fraction digits, halves away from zero (decimals >= 0).
    MNumber rounded(int decimals) const;
    // The integer part (toward zero).
    MNumber truncated() const;
    MNumber abs() const;

    int compare(const MNumber &other) const;
    friend bool operator==(const MNumber &a, const MNumber &b) = default;

    friend MNumber operator+(const MNumber &a, const MNumber &b);
    friend MNumber operator-(const MNumber &a, const MNumber &b);
    friend MNumber operator*(const MNumber &a, const MNumber &b);
    friend MNumber operator-(const MNumber &a);
    // a/b, rounded to the mantissa's precision; <DIVIDE> when b is 0.
    static MNumber divide(const MNumber &a, const MNumber &b);
    // a\b: the quotient truncated toward zero (-7\2 is -3); <DIVIDE> when b is 0.
    static MNumber intDivide(const MNumber &a, const MNumber &b);
    // a#b: modulo with the sign of the divisor (-7#2 is 1, 7#-2 is -1); <DIVIDE> when b is 0.
    static MNumber modulo(const MNumber &a, const MNumber &b);
    // a**b. Integer exponents are exact up to the precision (2**10 is 1024, 2**-1 is .5);
    // others go through long double with 18 significant digits. 0**0 is 0 and 0 to a negative
    // power is <DIVIDE>; a negative base to a fractional power is <ILLEGAL VALUE>.
    static MNumber power(const MNumber &a, const MNumber &b);

private:
    MNumber(qint64 mantissa, int exponent) : FMantissa(mantissa), FExponent(exponent) {}
    static MNumber fromWide(__int128 mantissa, int exponent);
    friend struct MNumberAccess;

    qint64 FMantissa = 0;
    int FExponent = 0;
};

} // namespace ts
