// Series colours and the number formats of labels and marks.

#include "platform/chart/chartseries.h"

#include "core/delphifloat.h"

#include <QRegularExpression>

#include <cmath>

namespace chart {

TColor paletteColor(int index)
{
    static const TColor colors[] = {vcl::clRed,    vcl::clGreen, TColor(0x00C0C0), vcl::clBlue, TColor(0x0080FF),
                                    vcl::clFuchsia, vcl::clTeal, vcl::clNavy,      vcl::clMaroon, vcl::clLime,
                                    vcl::clOlive,   vcl::clPurple, vcl::clGray,    vcl::clAqua,   vcl::clSilver};
    const int count = int(sizeof(colors) / sizeof(colors[0]));
    return colors[((index % count) + count) % count];
}

} // namespace chart

namespace chartformat_p {
namespace {

// The format's sections, split at ";" outside quotes.
QStringList sectionsOf(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

QString groupThousands(const QString &digits, QChar separator)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

QString formatSection(double value, const QString &section)
{
    // Literal text before the first and after the last digit place; the places in between.
    QString prefix, suffix, body;
    bool inBody = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inBody ? suffix : prefix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        const bool place = c == u'0' || c == u'#' || ((c == u'.' || c == u',') && inBody);
        if (place) {
            if (!suffix.isEmpty()) {
                // Literal text between places stays where it stood, as a suffix.
                body += suffix;
                suffix.clear();
            }
            inBody = true;
            body += c;
        } else if (c == u'.' && !inBody) {
            inBody = true;
            body += c;
        } else {
            (inBody ? suffix : prefix) += c;
        }
    }
    if (body.isEmpty())
        return prefix + suffix;
    const qsizetype point = body.indexOf(u'.');
    const QString integerPart = point < 0 ? body : body.left(point);
    const QString fractionPart = point < 0 ? QString() : body.mid(point + 1);
    const int minIntegers = int(integerPart.count(u'0'));
    const bool grouping = integerPart.contains(u',');
    const int minDecimals = int(fractionPart.count(u'0'));
    const int maxDecimals = minDecimals + int(fractionPart.count(u'#'));
    const char decimal = korvelDecimalSeparator();
    const QChar thousands = decimal == ',' ? QChar(u'.') : QChar(u',');
    QString digits = QString::number(std::abs(value), 'f', maxDecimals);
    QString integers = digits;
    QString decimals;
    const qsizetype dot = digits.indexOf(u'.');
    if (dot >= 0) {
        integers = digits.left(dot);
        decimals = digits.mid(dot + 1);
    }
    while (decimals.size() > minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    if (integers == QLatin1String("0") && minIntegers == 0)
        integers.clear();
    while (integers.size() < minIntegers)
        integers.prepend(u'0');
    if (grouping)
        integers = groupThousands(integers, thousands);
    QString number = integers;
    if (!decimals.isEmpty())
        number += QChar::fromLatin1(decimal) + decimals;
    if (number.isEmpty())
        number = QStringLiteral("0");
    return prefix + number + suffix;
}

} // namespace
} // namespace chartformat_p

namespace chart {

QString formatNumber(double value, const QString &format)
{
    using chartformat_p::formatSection;
    if (!std::isfinite(value))
        return QString::fromLatin1(formatFloatGeneral(value, 15, korvelDecimalSeparator()));
    if (format.isEmpty())
        return QString::fromLatin1(formatFloatGeneral(value, 15, korvelDecimalSeparator()));
    const QStringList sections = chartformat_p::sectionsOf(format);
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty())
        return formatSection(value, sections.at(1));
    if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        return formatSection(value, sections.at(2));
    QString text = formatSection(value, sections.at(0));
    // One section: negative numbers carry their sign, unless they round to zero.
    if (value < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        text.prepend(u'-');
    return text;
}

} // namespace chart
