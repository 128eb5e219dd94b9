/*
 * Maps axis values to pixels and back, and builds the fonts, pens and brushes that axes, titles,
 * the legend and walls own. A value passes through toScale, linear or logarithmic, and
 * valueToPixel then places it between the start and end positions; pixelToValue goes the other
 * way. Those positions come from setLayout, along with the labels and the axis rectangle, so pixel
 * results mean something only after a layout. The range is set by the minimum and maximum setters
 * or, without notifying, by setComputedRange. Methods that need the owning chart get it through
 * chartRef, which throws if there is none.
 */
#include "platform/chart/chartparts.h"

#include "platform/chart/customchart.h"

#include <QDateTime>
#include <QFontMetrics>

#include <cmath>

namespace chartparts_p {
namespace {

// The Delphi date-time format tokens as Qt's.
QString qtDateTimeFormat(const QString &format)
{
    if (format.isEmpty())
        return QStringLiteral("yyyy-MM-dd");
    QString out;
    int i = 0;
    // Counts how often the letter repeats from i on, whatever its case. It leaves i alone; the
    // single step at the end of the loop moves past the whole run.
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < format.size() && format.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    // Each pass turns one run of equal letters into one Qt token, so "dd/mm/yyyy hh:nn" becomes
    // "dd/MM/yyyy hh:mm".
    while (i < format.size()) {
        const QChar c = format.at(i).toLower();
        int n = 0;
        if (c == u'y') {
            n = run(c);
            out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        } else if (c == u'm') {
            n = run(c);
            out += n >= 4 ? QStringLiteral("MMMM") : n == 3 ? QStringLiteral("MMM") : n == 2 ? QStringLiteral("MM")
                                                                                          : QStringLiteral("M");
        } else if (c == u'd') {
            n = run(c);
            out += n >= 4 ? QStringLiteral("dddd") : n == 3 ? QStringLiteral("ddd") : n == 2 ? QStringLiteral("dd")
                                                                                        : QStringLiteral("d");
        } else if (c == u'h') {
            n = run(c);
            out += n >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
        } else if (c == u'n') {
            // Minutes come from n, since m is taken by the month; Qt tells the two apart by case
            // instead.
            n = run(c);
            out += n >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
        } else if (c == u's') {
            n = run(c);
            out += n >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
        } else {
            n = 1;
            const QChar literal = format.at(i);
            // A letter with no meaning here is quoted, because Qt might read it as a token of its
            // own; T becomes 'T'. It is taken from the format again to keep its case.
            if (literal.isLetter())
                out += u'\'' + QString(literal) + u'\'';
            else
                out += literal;
        }
        i += n;
    }
    return out;
}

} // namespace
} // namespace chartparts_p

namespace chart {

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(u'\n'))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

// Rounds the raw step up to 1, 2, 5 or 10 times a power of ten, so no more than count steps fit in
// the range. A range of 100 with count 8 gives raw 12.5 and magnitude 10; 10 is too small, so the
// result is 20.
double niceStep(double range, double count)
{
    // Written as negated comparisons so that NaN is caught too. A bad count gives the whole range
    // as one step, a bad range gives 1.
    if (!(range > 0) || !(count >= 1))
        return range > 0 ? range : 1;
    const double raw = range / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        // The tiny tolerance keeps a raw step that exceeds 2 only by rounding error at 2, instead
        // of pushing it to 5.
        if (factor * magnitude >= raw * (1 - 1e-12))
            return factor * magnitude;
    }
    return 10 * magnitude;
}

} // namespace chart

// ---- TChartAxisTitle ----------------------------------------------------------------------------

TChartAxisTitle::TChartAxisTitle(QObject *parent) : ChartObject(parent), FFont(new TChartFont(this))
{
    FFont->SetStyle(TChartFont::Bold);
    adopt(FFont);
}

// ---- TChartAxis ---------------------------------------------------------------------------------

TChartAxis::TChartAxis(TCustomChart *chart, chart::AxisPosition position, QObject *parent)
    : ChartObject(parent), FChart(chart), FPosition(position)
{
    build();
}

TChartAxis::TChartAxis(QObject *parent) : ChartObject(parent)
{
    build();
}

void TChartAxis::build()
{
    FAxis = new TChartAxisPen(this);
    FGrid = new TDottedGrayPen(this);
    FMinorTicks = new TDarkGrayPen(this);
    FTicks = new TDarkGrayPen(this);
    FTicksInner = new TDarkGrayPen(this);
    FLabelsFont = new TChartFont(this);
    FTitle = new TChartAxisTitle(this);
    // Horizontal reads FPosition, so the constructors must have set it before build runs.
    if (!Horizontal())
        FTitle->SetAngle(90);
    for (ChartObject *part : std::initializer_list<ChartObject *>{FAxis, FGrid, FMinorTicks, FTicks, FTicksInner,
                                                                   FLabelsFont, FTitle})
        adopt(part);
}

TCustomChart *TChartAxis::ParentChart() const
{
    return static_cast<TCustomChart *>(FChart.data());
}

// The depth position counts as not horizontal, like left and right.
bool TChartAxis::Horizontal() const
{
    return FPosition == chart::AxisPosition::Bottom || FPosition == chart::AxisPosition::Top;
}

bool TChartAxis::OtherSide() const
{
    return FPosition == chart::AxisPosition::Top || FPosition == chart::AxisPosition::Right;
}

TCustomChart &TChartAxis::chartRef() const
{
    // Some methods below call this and drop the result: they want the exception, so that an axis
    // without a chart does not return meaningless pixels.
    if (!FChart)
        throw EChartError(QStringLiteral("The axis belongs to no chart"));
    return *ParentChart();
}

void TChartAxis::SetMinimum(double value)
{
    if (FMinimum == value)
        return;
    FMinimum = value;
    notifyChanged();
}

void TChartAxis::SetMaximum(double value)
{
    if (FMaximum == value)
        return;
    FMaximum = value;
    notifyChanged();
}

// Fixes both ends, so automatic scaling is switched off for each, and it notifies even when the
// values are unchanged. SetMinimum and SetMaximum leave the automatic flags alone.
void TChartAxis::SetMinMax(double minimum, double maximum)
{
    FAutomatic = false;
    FAutomaticMinimum = false;
    FAutomaticMaximum = false;
    FMinimum = minimum;
    FMaximum = maximum;
    notifyChanged();
}

void TChartAxis::setComputedRange(double minimum, double maximum)
{
    FMinimum = minimum;
    FMaximum = maximum;
}

void TChartAxis::setLayout(bool shown, const QRect &axisRect, int startPos, int endPos, int linePos,
                           QList<Label> labels)
{
    FShown = shown;
    FAxisRect = axisRect;
    FStartPos = startPos;
    FEndPos = endPos;
    FLinePos = linePos;
    FLabelList = std::move(labels);
}

double TChartAxis::logBase() const
{
    // A base of 1 has logarithm 0 and would lead to a division by zero; such bases, smaller ones,
    // infinity and NaN are replaced by 10.
    return FLogarithmicBase > 1 && std::isfinite(FLogarithmicBase) ? FLogarithmicBase : 10.0;
}

// Gives the range in the units toScale returns. A logarithmic axis cannot show zero or less, so a
// bad low end is put one power of the base below the high end: 0 to 1000 in base 10 becomes 2 to
// 3. If the high end is bad as well, the range is 0 to 1.
void TChartAxis::scaledRange(double *low, double *high) const
{
    if (!FLogarithmic) {
        *low = FMinimum;
        *high = FMaximum;
        return;
    }
    const double base = std::log(logBase());
    const double lo = qMin(FMinimum, FMaximum);
    const double hi = qMax(FMinimum, FMaximum);
    double scaledHigh = hi > 0 ? std::log(hi) / base : 1.0;
    double scaledLow = lo > 0 ? std::log(lo) / base : scaledHigh - 1.0;
    if (!std::isfinite(scaledHigh) || !std::isfinite(scaledLow)) {
        scaledLow = 0;
        scaledHigh = 1;
    }
    // Minimum and maximum given the wrong way round keep their places, as on a linear axis.
    *low = FMinimum <= FMaximum ? scaledLow : scaledHigh;
    *high = FMinimum <= FMaximum ? scaledHigh : scaledLow;
}

double TChartAxis::toScale(double value) const
{
    if (!FLogarithmic)
        return value;
    double low, high;
    scaledRange(&low, &high);
    // Values without a logarithm land on the low end of the scale, so they are drawn at the edge
    // of the axis rather than at an infinite pixel.
    if (!(value > 0) || !std::isfinite(value))
        return qMin(low, high);
    return std::log(value) / std::log(logBase());
}

double TChartAxis::fromScale(double scaled) const
{
    if (!FLogarithmic)
        return scaled;
    return std::pow(logBase(), scaled);
}

// Works with the fraction t of the range. For a linear range of 0 to 50 between pixels 300 and
// 100, the value 20 gives t = 0.4 and pixel 300 - 80 = 220. Nothing is clamped: values outside the
// range give pixels outside the axis, and callers check for that.
double TChartAxis::valueToPixel(double value) const
{
    double low, high;
    scaledRange(&low, &high);
    const double span = high - low;
    double t = span != 0 ? (toScale(value) - low) / span : 0;
    if (FInverted)
        t = 1 - t;
    return FStartPos + t * (FEndPos - FStartPos);
}

double TChartAxis::pixelToValue(double pixel) const
{
    double low, high;
    scaledRange(&low, &high);
    const double length = FEndPos - FStartPos;
    // An axis of no length has no fraction to compute, so any pixel counts as its start.
    double t = length != 0 ? (pixel - FStartPos) / length : 0;
    if (FInverted)
        t = 1 - t;
    return fromScale(low + t * (high - low));
}

void TChartAxis::AdjustMaxMin()
{
    chartRef().layoutChart();
}

chart::AxisLabelStyle TChartAxis::CalcLabelStyle() const
{
    if (FLabelStyle != chart::AxisLabelStyle::Auto)
        return FLabelStyle;
    TCustomChart &owner = chartRef();
    for (int i = 0; i < owner.SeriesCount(); ++i) {
        TChartSeries *series = owner.Series(i);
        if (!series->Active() || !series->usesAxes())
            continue;
        if (series->GetHorizAxis() != this && series->GetVertAxis() != this)
            continue;
        // Labels name the points along the axis their not-mandatory values lie on.
        const bool labelAxis = (series->NotMandatoryValueList() == series->XValues()) == Horizontal();
        // The first active series attached to this axis decides, and later ones are not asked. The
        // comparison is true for a horizontal axis when the labels go with X, and for a vertical
        // one when they do not.
        return labelAxis && series->hasLabels() ? chart::AxisLabelStyle::Text : chart::AxisLabelStyle::Value;
    }
    return chart::AxisLabelStyle::Value;
}

double TChartAxis::CalcPosPoint(int position) const
{
    chartRef();
    return pixelToValue(position);
}

QRect TChartAxis::CalcRect(const QRect &rect) const
{
    TCustomChart &owner = chartRef();
    const QRect plot = rect.isEmpty() ? owner.ChartRect() : rect;
    // The thickness is that of the last layout; only the position follows the given rectangle. A
    // left axis 30 thick beside a plot starting at 50 covers pixels 20 to 49.
    const int thickness = Horizontal() ? FAxisRect.height() : FAxisRect.width();
    switch (FPosition) {
    case chart::AxisPosition::Left:
        return QRect(plot.left() - thickness, plot.top(), thickness, plot.height());
    case chart::AxisPosition::Right:
        return QRect(plot.right() + 1, plot.top(), thickness, plot.height());
    case chart::AxisPosition::Top:
        return QRect(plot.left(), plot.top() - thickness, plot.width(), thickness);
    case chart::AxisPosition::Bottom:
        return QRect(plot.left(), plot.bottom() + 1, plot.width(), thickness);
    case chart::AxisPosition::Depth:
        break;
    }
    return QRect(plot.topLeft(), QSize(0, 0));
}

// Finds how many labels of the given size fit and rounds the step up to suit. A length of 200 with
// labels of 40 and a separation of 25 percent holds 4, so a range of 100 gives raw 25 and step 50.
// FIncrement can only make the step larger.
double TChartAxis::CalcXYIncrement(int maxLabelSize) const
{
    chartRef();
    const int length = std::abs(FEndPos - FStartPos);
    const double size = qMax(1, maxLabelSize) * (1.0 + FLabelsSeparation / 100.0);
    const double step = chart::niceStep(FMaximum - FMinimum, qMax(1.0, length / size));
    return FIncrement > step ? FIncrement : step;
}

// Either name gives the pixel of the value along this axis, horizontal or vertical.
int TChartAxis::CalcXPosValue(double value) const
{
    chartRef();
    return int(std::lround(valueToPixel(value)));
}

int TChartAxis::CalcYPosValue(double value) const
{
    return CalcXPosValue(value);
}

bool TChartAxis::Clicked(int x, int y) const
{
    chartRef();
    return FShown && FAxisRect.contains(x, y);
}

bool TChartAxis::IsDateTime() const
{
    TCustomChart *owner = ParentChart();
    // Answers false instead of throwing, so formatValue also works for an axis without a chart.
    if (!owner)
        return false;
    for (int i = 0; i < owner->SeriesCount(); ++i) {
        TChartSeries *series = owner->Series(i);
        if (!series->Active() || !series->usesAxes())
            continue;
        if (series->GetHorizAxis() == this && series->XValues()->DateTime())
            return true;
        if (series->GetVertAxis() == this && series->YValues()->DateTime())
            return true;
    }
    return false;
}

QString TChartAxis::formatValue(double value) const
{
    if (IsDateTime()) {
        // Date values count days from this date, with the time of day as the fraction: 1.5 is noon
        // on 31 December 1899.
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        const QDateTime at = base.addMSecs(qint64(std::llround(value * 86400000.0)));
        return at.toString(chartparts_p::qtDateTimeFormat(FDateTimeFormat));
    }
    return chart::formatNumber(value, FAxisValuesFormat);
}

QString TChartAxis::LabelValue(double value) const
{
    chartRef();
    return formatValue(value);
}

int TChartAxis::LabelHeight(double value) const
{
    chartRef();
    const QFontMetrics metrics(FLabelsFont->toQFont());
    return metrics.height() * int(qMax<qsizetype>(1, formatValue(value).split(u'\n').size()));
}

int TChartAxis::LabelWidth(double value) const
{
    chartRef();
    const QFontMetrics metrics(FLabelsFont->toQFont());
    return chart::widestLine(metrics, formatValue(value));
}

int TChartAxis::MaxLabelsWidth() const
{
    chartRef();
    const QFontMetrics metrics(FLabelsFont->toQFont());
    // Both ends of the range are measured as well, so there is a width even when the label list is
    // empty.
    int width = qMax(metrics.horizontalAdvance(formatValue(FMinimum)), metrics.horizontalAdvance(formatValue(FMaximum)));
    for (const Label &label : FLabelList)
        width = qMax(width, metrics.horizontalAdvance(label.text));
    return width;
}

void TChartAxis::Scroll(double offset, bool checkLimits)
{
    TCustomChart &owner = chartRef();
    double minimum = FMinimum + offset;
    double maximum = FMaximum + offset;
    if (checkLimits) {
        // Never past the data: the move stops where the first or last value reaches the edge.
        double lo = 0, hi = 0;
        // The first matching series sets the limits and later ones widen them; starting from 0
        // would wrongly pull zero into the data. If no series matches, the move is not limited.
        bool any = false;
        for (int i = 0; i < owner.SeriesCount(); ++i) {
            TChartSeries *series = owner.Series(i);
            if (!series->Active() || series->Count() == 0)
                continue;
            double xmin, xmax, ymin, ymax;
            series->extent(&xmin, &xmax, &ymin, &ymax);
            const bool horizontal = series->GetHorizAxis() == this;
            if (!horizontal && series->GetVertAxis() != this)
                continue;
            const double a = horizontal ? xmin : ymin;
            const double b = horizontal ? xmax : ymax;
            lo = any ? qMin(lo, a) : a;
            hi = any ? qMax(hi, b) : b;
            any = true;
        }
        if (any) {
            // Both ends shift by the same amount, so the visible span is kept. With data from 0 to
            // 100, a view of 20 to 60 moved by 50 would be 70 to 110 and is pulled back to 60 to
            // 100.
            if (minimum < lo) {
                maximum += lo - minimum;
                minimum = lo;
            }
            if (maximum > hi) {
                minimum -= maximum - hi;
                maximum = hi;
            }
        }
    }
    // This also ends automatic scaling, which would otherwise undo the scroll at the next layout.
    SetMinMax(minimum, maximum);
}

// ---- TChartTitle ----------------------------------------------------------------------------------

TChartTitle::TChartTitle(QObject *parent)
    : ChartObject(parent), FFont(new TChartFont(this)), FBrush(new TChartBrush(this)), FFrame(new TChartPen(this))
{
    FFont->SetColor(vcl::clBlue);
    // With a clear brush and a hidden frame, a title starts out as bare text without a box.
    FBrush->SetStyle(chart::BrushStyle::Clear);
    FFrame->SetVisible(false);
    adopt(FFont);
    adopt(FBrush);
    adopt(FFrame);
}

void TChartTitle::SetText(const QStringList &lines)
{
    if (FText == lines)
        return;
    FText = lines;
    notifyChanged();
}

// A list holding only empty lines counts as no text, and paintTitle then draws neither lines nor
// box.
bool TChartTitle::hasText() const
{
    for (const QString &line : FText) {
        if (!line.isEmpty())
            return true;
    }
    return false;
}

// ---- TChartLegend ---------------------------------------------------------------------------------

TChartLegend::TChartLegend(QObject *parent)
    : ChartObject(parent), FFont(new TChartFont(this)), FFrame(new TChartPen(this)),
      FDividingLines(new TChartHiddenPen(this))
{
    adopt(FFont);
    adopt(FFrame);
    adopt(FDividingLines);
}

// ---- TChartWall -----------------------------------------------------------------------------------

TChartWall::TChartWall(QObject *parent, vcl::TColor color)
    : ChartObject(parent), FBrush(new TChartBrush(this)), FPen(new TChartPen(this))
{
    // The colour goes to the brush, which fills the wall's faces; the pen for their outlines keeps
    // its defaults.
    FBrush->SetColor(color);
    adopt(FBrush);
    adopt(FPen);
}
