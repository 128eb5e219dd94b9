// Laying a chart out: titles, legend, axis ranges and labels, the plot rectangle; then pushing what
// changed to the Qt chart. Runs before every paint (the form's label and legend handlers are asked
// each time) and whenever an operation needs the geometry.

#include "platform/chart/customchart.h"

#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalPercentBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QPercentBarSeries>
#include <QtCharts/QStackedBarSeries>

#include <cmath>

namespace chartlayout_p {
namespace {

// Labels of equal text would be one category to Qt: zero-width spaces keep them apart.
QString uniqueLabel(const QString &text, QStringList &seen)
{
    QString label = text;
    while (seen.contains(label))
        label += QChar(0x200B);
    seen << label;
    return label;
}

constexpr int MaxLabels = 1000;
// A pie's custom radius is taken up to this many pixels, far beyond any screen.
constexpr int MaxPieRadius = 1 << 15;

} // namespace
} // namespace chartlayout_p

// ---- Rectangles ---------------------------------------------------------------------------------

QRect TCustomChart::innerRect() const
{
    int inset = FBorderWidth;
    if (FBevelOuter != chart::BevelCut::None)
        inset += FBevelWidth;
    if (FBevelInner != chart::BevelCut::None)
        inset += FBevelWidth;
    if (FBorderStyle == chart::BorderStyle::Single)
        inset += 1;
    return rect().adjusted(inset, inset, -inset, -inset);
}

int TCustomChart::layoutTitle(TChartTitle *title, const QRect &area, bool atTop)
{
    if (!title->Visible() || !title->hasText()) {
        title->SetTitleRect(QRect());
        return 0;
    }
    const QFontMetrics metrics(title->Font()->toQFont());
    int width = 0;
    for (const QString &line : title->Text())
        width = qMax(width, metrics.horizontalAdvance(line));
    const int height = int(title->Text().size()) * metrics.height() + 4;
    int w = title->AdjustFrame() ? qMin(area.width(), width + 8) : area.width();
    int x = area.left();
    switch (title->Alignment()) {
    case chart::Alignment::LeftJustify:
        break;
    case chart::Alignment::RightJustify:
        x = area.left() + area.width() - w;
        break;
    case chart::Alignment::Center:
        x = area.left() + (area.width() - w) / 2;
        break;
    }
    const int y = atTop ? area.top() : area.top() + area.height() - height;
    title->SetTitleRect(QRect(x, y, w, height));
    return height + 4;
}

// ---- Legend -------------------------------------------------------------------------------------

chart::LegendStyle TCustomChart::legendStyleInUse() const
{
    if (FLegend->LegendStyle() != chart::LegendStyle::Auto)
        return FLegend->LegendStyle();
    int shown = 0;
    for (const TChartSeries *series : FSeries)
        shown += series->Active() && series->ShowInLegend() ? 1 : 0;
    return shown == 1 ? chart::LegendStyle::Values : chart::LegendStyle::Series;
}

QString TCustomChart::FormattedValue(TChartSeries *series, int valueIndex) const
{
    if (!series)
        throw EChartError(QStringLiteral("No series"));
    const double value = series->GetMarkValue(valueIndex);
    const QString valueText = series->YValueToText(value);
    QString label = series->XLabel(valueIndex);
    const QString percent = series->MarkPercent(valueIndex, false);
    switch (FLegend->TextStyle()) {
    case chart::LegendTextStyle::Plain:
        return label.isEmpty() ? valueText : label;
    case chart::LegendTextStyle::LeftValue:
        return label.isEmpty() ? valueText : valueText + u' ' + label;
    case chart::LegendTextStyle::RightValue:
        return label.isEmpty() ? valueText : label + u' ' + valueText;
    case chart::LegendTextStyle::LeftPercent:
        return label.isEmpty() ? percent : percent + u' ' + label;
    case chart::LegendTextStyle::RightPercent:
        return label.isEmpty() ? percent : label + u' ' + percent;
    case chart::LegendTextStyle::XValue:
        return series->XValueToText(series->XValue(valueIndex));
    }
    return valueText;
}

QString TCustomChart::seriesTitle(const TChartSeries *series, int index)
{
    if (!series->Title().isEmpty())
        return series->Title();
    if (!series->objectName().isEmpty())
        return series->objectName();
    return QStringLiteral("Series%1").arg(index + 1);
}

QList<TCustomChart::LegendItem> TCustomChart::legendItems(int limit)
{
    QList<LegendItem> items;
    const chart::LegendStyle style = legendStyleInUse();
    QList<TChartSeries *> shown;
    for (TChartSeries *series : FSeries) {
        if (series->Active() && series->ShowInLegend())
            shown << series;
    }
    // First which items there are, then the texts of those the legend has room for: a series of
    // many points costs no text (and no question to the form) for the points it does not show.
    if (style == chart::LegendStyle::Values) {
        TChartSeries *series = shown.isEmpty() ? nullptr : shown.first();
        for (int i = qMax(0, FLegend->FirstValue()); series && i < series->Count(); ++i) {
            if (!series->isNull(i))
                items << LegendItem{series, i, QString(), QColor()};
        }
    } else {
        for (TChartSeries *series : std::as_const(shown))
            items << LegendItem{series, -1, QString(), QColor()};
    }
    if (FLegend->Inverted())
        std::reverse(items.begin(), items.end());
    if (limit >= 0 && items.size() > limit)
        items.resize(limit);
    QPointer<TCustomChart> self(this);
    for (int i = 0; i < items.size(); ++i) {
        LegendItem &item = items[i];
        if (item.valueIndex >= 0) {
            item.text = FormattedValue(item.series, item.valueIndex);
        } else {
            item.text = seriesTitle(item.series, int(FSeries.indexOf(item.series)));
            if (style == chart::LegendStyle::LastValues && item.series->Count() > 0)
                item.text = FormattedValue(item.series, item.series->Count() - 1) + u' ' + item.text;
        }
        item.color = item.series->legendColor(item.valueIndex);
        QString text = item.text;
        const int index = style == chart::LegendStyle::Values ? item.valueIndex : i;
        Q_EMIT getLegendText(style, index, text);
        if (!self)
            return {};
        items[i].text = text;
    }
    return items;
}

QString TCustomChart::FormattedLegend(int itemIndex)
{
    const QList<LegendItem> items = legendItems(qMax(0, itemIndex + 1));
    if (itemIndex < 0 || itemIndex >= items.size())
        throw EChartError::badIndex(itemIndex);
    return items.at(itemIndex).text;
}

TChartSeries *TCustomChart::ActiveSeriesLegend(int itemIndex) const
{
    const chart::LegendStyle style = legendStyleInUse();
    int seen = 0;
    for (TChartSeries *series : FSeries) {
        if (!series->Active() || !series->ShowInLegend())
            continue;
        if (style == chart::LegendStyle::Values)
            return itemIndex >= 0 && itemIndex < series->Count() ? series : nullptr;
        if (seen++ == itemIndex)
            return series;
    }
    return nullptr;
}

QRect TCustomChart::GetColorRect(int x1, int y0, int y1) const
{
    return QRect(QPoint(x1, y0 + 2), QPoint(x1 + FLegend->ColorWidth() - 1, y1 - 2));
}

int TCustomChart::MaxLegendWidth(int minimum)
{
    const QFontMetrics metrics(FLegend->Font()->toQFont());
    int width = 0;
    for (const LegendItem &item : legendItems(FLegendItems.isEmpty() ? -1 : int(FLegendItems.size())))
        width = qMax(width, chart::widestLine(metrics, item.text));
    return qMax(minimum, width + FLegend->ColorWidth() + 14);
}

QRect TCustomChart::layoutLegend(QRect &area)
{
    FLegendRows.clear();
    const QFontMetrics metrics(FLegend->Font()->toQFont());
    const int rowHeight = qMax(metrics.height(), 10) + 2;
    const int colorWidth = FLegend->ColorWidth();
    const bool sideways = FLegend->Alignment() == chart::LegendAlignment::Left
                          || FLegend->Alignment() == chart::LegendAlignment::Right;
    // As many items as there is room for.
    const int room = sideways ? (area.height() - 6 - 2 * FLegend->VertMargin()) / rowHeight
                              : area.width() / (colorWidth + 4 * metrics.averageCharWidth() + 14);
    FLegendItems = FLegend->Visible() ? legendItems(qMax(1, room)) : QList<LegendItem>();
    if (FLegendItems.isEmpty()) {
        FLegend->SetRectLegend(QRect());
        return QRect();
    }
    int textWidth = 0;
    for (const LegendItem &item : std::as_const(FLegendItems))
        textWidth = qMax(textWidth, chart::widestLine(metrics, item.text));
    const int itemWidth = 4 + colorWidth + 4 + textWidth + 6;
    QRect box;
    if (sideways) {
        const int w = itemWidth + 2 * FLegend->HorizMargin();
        const int h = int(FLegendItems.size()) * rowHeight + 6 + 2 * FLegend->VertMargin();
        const int x = FLegend->Alignment() == chart::LegendAlignment::Right ? area.left() + area.width() - w
                                                                              : area.left();
        int y = area.top() + area.height() * FLegend->TopPos() / 100;
        y = qMax(area.top(), qMin(y, area.top() + area.height() - h));
        box = QRect(x, y, w, h);
    } else {
        const int w = qMin(area.width(), int(FLegendItems.size()) * itemWidth + 2 * FLegend->HorizMargin());
        const int h = rowHeight + 6 + 2 * FLegend->VertMargin();
        const int x = area.left() + (area.width() - w) / 2;
        const int y = FLegend->Alignment() == chart::LegendAlignment::Top ? area.top() : area.top() + area.height() - h;
        box = QRect(x, y, w, h);
    }
    // The room the legend takes from the chart is where the legend would stand; the form's handler
    // may move it elsewhere (over the plot) without taking more.
    const QRect reserved = box;
    QPointer<TCustomChart> self(this);
    Q_EMIT getLegendRect(box);
    if (!self)
        return QRect();
    for (int i = 0; i < FLegendItems.size(); ++i) {
        int x = sideways ? box.left() + 4 + FLegend->HorizMargin() : box.left() + 4 + i * itemWidth;
        int y = sideways ? box.top() + 3 + FLegend->VertMargin() + i * rowHeight : box.top() + 3 + FLegend->VertMargin();
        int xColor = x;
        Q_EMIT getLegendPos(i, x, y, xColor);
        if (!self)
            return QRect();
        const int right = sideways ? box.left() + box.width() : x + itemWidth;
        FLegendRows << QRect(x, y, qMax(1, right - x), rowHeight);
        FLegendColorX << xColor;
    }
    FLegend->SetRectLegend(box);
    if (FLegend->ResizeChart()) {
        switch (FLegend->Alignment()) {
        case chart::LegendAlignment::Right:
            area.setRight(qMin(area.right(), reserved.left() - 8));
            break;
        case chart::LegendAlignment::Left:
            area.setLeft(qMax(area.left(), reserved.left() + reserved.width() + 8));
            break;
        case chart::LegendAlignment::Top:
            area.setTop(qMax(area.top(), reserved.top() + reserved.height() + 4));
            break;
        case chart::LegendAlignment::Bottom:
            area.setBottom(qMin(area.bottom(), reserved.top() - 4));
            break;
        }
    }
    return box;
}

// ---- Axes ---------------------------------------------------------------------------------------

bool TCustomChart::axisInUse(const TChartAxis *axis) const
{
    bool anySeries = false;
    for (const TChartSeries *series : FSeries) {
        if (!series->Active())
            continue;
        anySeries = true;
        if (!series->usesAxes())
            continue;
        if (axis->Horizontal()) {
            const chart::HorizAxis h = series->HorizAxis();
            if (h == chart::HorizAxis::Both || (h == chart::HorizAxis::Top) == (axis == FTopAxis))
                return true;
        } else {
            const chart::VertAxis v = series->VertAxis();
            if (v == chart::VertAxis::Both || (v == chart::VertAxis::Right) == (axis == FRightAxis))
                return true;
        }
    }
    // An empty chart shows its left and bottom axes.
    return !anySeries && (axis == FLeftAxis || axis == FBottomAxis);
}

void TCustomChart::computeRanges()
{
    for (TChartAxis *axis : {FLeftAxis, FTopAxis, FRightAxis, FBottomAxis}) {
        const bool autoMin = axis->usesAutomaticMinimum();
        const bool autoMax = axis->usesAutomaticMaximum();
        if (!autoMin && !autoMax)
            continue;
        bool any = false;
        double lo = 0, hi = 0;
        for (const TChartSeries *series : std::as_const(FSeries)) {
            if (!series->Active() || !series->usesAxes() || series->Count() == 0)
                continue;
            bool onAxis;
            if (axis->Horizontal()) {
                const chart::HorizAxis h = series->HorizAxis();
                onAxis = h == chart::HorizAxis::Both || (h == chart::HorizAxis::Top) == (axis == FTopAxis);
            } else {
                const chart::VertAxis v = series->VertAxis();
                onAxis = v == chart::VertAxis::Both || (v == chart::VertAxis::Right) == (axis == FRightAxis);
            }
            if (!onAxis || series->VisibleCount() == 0)
                continue;
            double xmin, xmax, ymin, ymax;
            series->extent(&xmin, &xmax, &ymin, &ymax);
            const double a = axis->Horizontal() ? xmin : ymin;
            const double b = axis->Horizontal() ? xmax : ymax;
            lo = any ? qMin(lo, a) : a;
            hi = any ? qMax(hi, b) : b;
            any = true;
        }
        if (axis->logScale() && any && lo <= 0) {
            // A logarithmic axis starts at the smallest positive value it shows (bars and areas
            // reach down to their origin, which it cannot show).
            double smallest = 0;
            for (const TChartSeries *series : std::as_const(FSeries)) {
                if (!series->Active() || !series->usesAxes()
                    || (series->GetHorizAxis() != axis && series->GetVertAxis() != axis))
                    continue;
                const TChartValueList *list = axis->Horizontal() ? series->XValues() : series->YValues();
                const int first = series->firstVisibleIndex();
                for (int i = first; first >= 0 && i <= series->lastVisibleIndex(); ++i) {
                    const double v = list->Value(i);
                    if (v > 0 && !series->isNull(i) && (smallest <= 0 || v < smallest))
                        smallest = v;
                }
            }
            lo = smallest > 0 ? smallest : (hi > 0 ? hi / axis->logBase() : 1.0);
            if (hi <= 0)
                hi = lo * axis->logBase();
        }
        if (any && lo == hi) {
            if (axis->logScale() && lo > 0) {
                lo /= axis->logBase();
                hi *= axis->logBase();
            } else {
                lo -= 1;
                hi += 1;
            }
        }
        axis->setComputedRange(autoMin ? lo : axis->Minimum(), autoMax ? hi : axis->Maximum());
    }
}

QString TCustomChart::axisLabel(TChartAxis *axis, double value, TChartSeries *series, int valueIndex)
{
    QString text = series && valueIndex >= 0 ? series->XLabel(valueIndex) : axis->formatValue(value);
    Q_EMIT getAxisLabel(axis, series, valueIndex, text);
    return text;
}

QList<TChartAxis::Label> TCustomChart::makeLabels(TChartAxis *axis, int length, bool ask)
{
    QList<TChartAxis::Label> labels;
    const chart::AxisLabelStyle style = axis->CalcLabelStyle();
    if (!axis->Labels() || style == chart::AxisLabelStyle::None)
        return labels;
    const double lo = qMin(axis->Minimum(), axis->Maximum());
    const double hi = qMax(axis->Minimum(), axis->Maximum());
    const double eps = (hi - lo) * 1e-9;
    QPointer<TCustomChart> self(this);
    auto add = [&](double value, const QString &text) {
        TChartAxis::Label label;
        label.value = value;
        label.text = text;
        labels << label;
    };
    if (ask) {
        // The form may place the labels itself, one by one, until it says stop.
        for (int i = 0; i < chartlayout_p::MaxLabels; ++i) {
            double value = i == 0 ? lo : labels.last().value;
            bool stop = true;
            Q_EMIT getNextAxisLabel(axis, i, value, stop);
            if (!self)
                return {};
            if (stop)
                break;
            if (value >= lo - eps && value <= hi + eps)
                add(value, axisLabel(axis, value, nullptr, -1));
        }
        if (!labels.isEmpty())
            return labels;
    }
    if (style == chart::AxisLabelStyle::Text || style == chart::AxisLabelStyle::Mark) {
        for (TChartSeries *series : std::as_const(FSeries)) {
            if (!series->Active() || !series->usesAxes())
                continue;
            if (series->GetHorizAxis() != axis && series->GetVertAxis() != axis)
                continue;
            const bool alongX = axis->Horizontal();
            const int first = series->firstVisibleIndex();
            const int last = series->lastVisibleIndex();
            // Every point's label while they fit; otherwise every n-th, so none overlap.
            const QFontMetrics labelMetrics(axis->LabelsFont()->toQFont());
            const int spacing = alongX ? 6 * labelMetrics.averageCharWidth() + 10 : labelMetrics.height() + 4;
            const int visible = first < 0 ? 0 : last - first + 1;
            const int stride = qMax(1, int(std::ceil(double(visible) * spacing / qMax(1, length))));
            for (int i = first; first >= 0 && i <= last; i += stride) {
                const double value = alongX ? series->XValue(i) : series->YValue(i);
                if (value < lo - eps || value > hi + eps || !axis->canShow(value))
                    continue;
                QString text;
                if (style == chart::AxisLabelStyle::Mark)
                    text = ask ? series->ValueMarkText(i) : series->styleMarkText(i);
                else
                    text = series->XLabel(i);
                if (ask) {
                    Q_EMIT getAxisLabel(axis, series, i, text);
                    if (!self)
                        return {};
                }
                add(value, text);
            }
            break;
        }
        return labels;
    }
    if (axis->logScale())
        return logLabels(axis, length, ask);
    const QFontMetrics metrics(axis->LabelsFont()->toQFont());
    const double separation = 1.0 + axis->LabelsSeparation() / 100.0;
    // A vertical label needs its height (and a little air); a horizontal one the width of the
    // widest label the step gives, so the step grows until they fit.
    auto labelSize = [&](double step) {
        if (!axis->Horizontal())
            return metrics.height() + 4;
        int widest = 0;
        const double first = std::ceil((lo - eps) / step) * step;
        int n = 0;
        for (double v = first; v <= hi + eps && n < 200; v += step, ++n)
            widest = qMax(widest, chart::widestLine(metrics, axis->formatValue(std::abs(v) < step * 1e-9 ? 0 : v)));
        // Qt Charts elides a category label that fills its slot: leave it room on both sides.
        return qMax(widest, chart::widestLine(metrics, axis->formatValue(lo))) + 10;
    };
    double step = chart::niceStep(hi - lo, qMax(1.0, double(length) / (metrics.height() * separation)));
    for (int tries = 0; tries < 12; ++tries) {
        const double room = qMax(1.0, double(length) / (qMax(1, labelSize(step)) * separation));
        if ((hi - lo) / step + 1 <= room + 1e-9)
            break;
        const double wider = chart::niceStep(hi - lo, qMax(1.0, room - 1));
        step = wider > step ? wider : step * 2;
    }
    if (axis->Increment() > step)
        step = axis->Increment();
    if (!(step > 0))
        return labels;
    double value = axis->RoundFirstLabel() ? std::ceil((lo - eps) / step) * step : lo;
    for (int i = 0; i < chartlayout_p::MaxLabels && value <= hi + eps; ++i, value += step) {
        // Zero, not a rounding error's -0.0000001.
        const double shown = std::abs(value) < step * 1e-9 ? 0.0 : value;
        add(shown, ask ? axisLabel(axis, shown, nullptr, -1) : axis->formatValue(shown));
        if (!self)
            return {};
    }
    return labels;
}

QList<TChartAxis::Label> TCustomChart::logLabels(TChartAxis *axis, int length, bool ask)
{
    // Labels at the powers of the base. An increment of 1 or more asks for the values in between
    // too, at multiples 1, 1 + increment, 1 + 2 x increment ... of each power; a range that holds
    // fewer than two powers gets 2 and 5 times each power (those below the base) so it is never
    // bare. Labels that would crowd each other are thinned to every n-th power.
    QList<TChartAxis::Label> labels;
    double low, high;
    axis->scaledRange(&low, &high);
    if (low > high)
        std::swap(low, high);
    const double base = axis->logBase();
    const double slack = (high - low) * 1e-9 + 1e-12;
    const int firstPower = int(std::floor(low + slack));
    const int lastPower = int(std::floor(high + slack));
    if (lastPower - firstPower > 4 * chartlayout_p::MaxLabels)
        return labels;
    QList<double> multiples{1.0};
    if (axis->Increment() >= 1) {
        for (double m = 1 + axis->Increment(); m < base - 1e-9 && multiples.size() < 100; m += axis->Increment())
            multiples << m;
    } else {
        int powersInside = 0;
        for (int k = firstPower; k <= lastPower; ++k)
            powersInside += k >= low - slack && k <= high + slack ? 1 : 0;
        if (powersInside < 2) {
            for (double m : {2.0, 5.0}) {
                if (m < base)
                    multiples << m;
            }
        }
    }
    QList<double> values;
    QList<bool> isPower;
    for (int k = firstPower; k <= lastPower && values.size() < chartlayout_p::MaxLabels; ++k) {
        for (double m : std::as_const(multiples)) {
            const double scaled = k + std::log(m) / std::log(base);
            if (scaled < low - slack || scaled > high + slack)
                continue;
            values << m * std::pow(base, k);
            isPower << (m == 1.0);
        }
    }
    // Room: a vertical label needs its line's height, a horizontal one its text's width.
    const QFontMetrics metrics(axis->LabelsFont()->toQFont());
    const double separation = 1.0 + axis->LabelsSeparation() / 100.0;
    auto sizeOf = [&](double v) {
        return axis->Horizontal() ? chart::widestLine(metrics, axis->formatValue(v)) + 10 : metrics.height() + 4;
    };
    int widest = 1;
    for (double v : std::as_const(values))
        widest = qMax(widest, sizeOf(v));
    const int room = qMax(1, int(length / (widest * separation)));
    if (values.size() > room) {
        QList<double> powers;
        for (int i = 0; i < values.size(); ++i) {
            if (isPower.at(i))
                powers << values.at(i);
        }
        const int stride = qMax(1, int(std::ceil(double(powers.size()) / room)));
        values.clear();
        for (int i = 0; i < powers.size(); i += stride)
            values << powers.at(i);
    }
    QPointer<TCustomChart> self(this);
    for (double v : std::as_const(values)) {
        TChartAxis::Label label;
        label.value = v;
        label.text = ask ? axisLabel(axis, v, nullptr, -1) : axis->formatValue(v);
        if (!self)
            return {};
        labels << label;
    }
    return labels;
}

int TCustomChart::axisThickness(TChartAxis *axis, const QList<TChartAxis::Label> &labels) const
{
    const QFontMetrics metrics(axis->LabelsFont()->toQFont());
    int labelSize = 0;
    const bool turned = axis->LabelsAngle() % 180 == 90;
    for (const TChartAxis::Label &label : labels) {
        const int along = chart::widestLine(metrics, label.text);
        const int across = metrics.height() * int(label.text.count(u'\n') + 1);
        labelSize = qMax(labelSize, axis->Horizontal() != turned ? across : along);
    }
    if (axis->LabelsSize() > 0)
        labelSize = axis->LabelsSize();
    int thickness = axis->TickLength() + 4 + labelSize;
    if (!axis->Title()->Caption().isEmpty())
        thickness += QFontMetrics(axis->Title()->Font()->toQFont()).height() + 4;
    return thickness + axis->TitleSize();
}

// ---- The whole layout ---------------------------------------------------------------------------

void TCustomChart::layoutChart()
{
    if (FLayingOut)
        return;
    FLayingOut = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FLayingOut};
    QPointer<TCustomChart> self(this);
    FLayoutDirty = false;
    FLegendColorX.clear();

    QRect area = innerRect();
    area.adjust(area.width() * FMarginLeft / 100, area.height() * FMarginTop / 100,
                -area.width() * FMarginRight / 100, -area.height() * FMarginBottom / 100);
    area.setTop(area.top() + layoutTitle(FTitle, area, true));
    area.setBottom(area.bottom() - layoutTitle(FFoot, area, false));
    layoutLegend(area);
    if (!self)
        return;
    computeRanges();

    TChartAxis *const sides[4] = {FLeftAxis, FTopAxis, FRightAxis, FBottomAxis};
    bool shown[4];
    int thickness[4] = {};
    int overhang = 0;
    QRect plot = area;
    // First the room the labels need, measured with their own texts; then the labels the form
    // sees, on the plot that room leaves.
    for (int s = 0; s < 4; ++s) {
        TChartAxis *axis = sides[s];
        shown[s] = FAxisVisible && axis->Visible() && axisInUse(axis);
        if (!shown[s])
            continue;
        const int length = axis->Horizontal() ? area.width() : area.height();
        const QList<TChartAxis::Label> labels = makeLabels(axis, length, false);
        thickness[s] = axisThickness(axis, labels);
        // A label at the right end is centred on it: half of it reaches past the plot.
        if (axis->Horizontal() && !labels.isEmpty() && axis->LabelsAngle() % 180 == 0) {
            const QFontMetrics metrics(axis->LabelsFont()->toQFont());
            overhang = qMax(overhang, chart::widestLine(metrics, labels.last().text) / 2 + 2);
        }
    }
    plot.adjust(thickness[0], thickness[1], -qMax(thickness[2], overhang), -thickness[3]);
    if (plot.width() < 1)
        plot.setWidth(1);
    if (plot.height() < 1)
        plot.setHeight(1);
    if (FView3D && FView3DWalls) {
        // The left wall and the floor are as thick as their sizes, in front of the plot's sides.
        plot.adjust(FLeftWall->Size(), 0, 0, -FBottomWall->Size());
    }
    FDepth = 0;
    if (FView3D && FChart3DPercent > 0 && (shown[0] || shown[1] || shown[2] || shown[3])) {
        // The depth takes its share of the plot's smaller side (at most half of it) from the top
        // and the right: the front plane is what is left, the back plane lies behind it.
        const int side = qMin(plot.width(), plot.height());
        FDepth = qMin(side / 2, int(std::lround(side * qMin(FChart3DPercent, 100) / 100.0)));
        plot.adjust(0, FDepth, -FDepth, 0);
    }
    FChartRect = plot;
    FProjection = FDepth > 0 ? chart::ChartProjection(QRectF(plot), FDepth, view3DSettings()) : chart::ChartProjection();
    for (int s = 0; s < 4; ++s) {
        TChartAxis *axis = sides[s];
        const bool horizontal = axis->Horizontal();
        const int start = horizontal ? plot.left() : plot.top() + plot.height();
        const int end = horizontal ? plot.left() + plot.width() : plot.top();
        // The span first: the labels' positions (and the form's label handlers) use it.
        axis->setLayout(shown[s], QRect(), start, end, 0, {});
        QList<TChartAxis::Label> labels;
        if (shown[s]) {
            labels = makeLabels(axis, horizontal ? plot.width() : plot.height(), true);
            if (!self)
                return;
        }
        for (TChartAxis::Label &label : labels)
            label.position = int(std::lround(axis->valueToPixel(label.value)));
        QRect axisRect;
        int line = 0;
        switch (axis->Position()) {
        case chart::AxisPosition::Left:
            line = plot.left();
            axisRect = QRect(plot.left() - thickness[s], plot.top(), thickness[s], plot.height());
            break;
        case chart::AxisPosition::Top:
            line = plot.top();
            axisRect = QRect(plot.left(), plot.top() - thickness[s], plot.width(), thickness[s]);
            break;
        case chart::AxisPosition::Right:
            line = plot.left() + plot.width();
            axisRect = QRect(line, plot.top(), thickness[s], plot.height());
            break;
        case chart::AxisPosition::Bottom:
            line = plot.top() + plot.height();
            axisRect = QRect(plot.left(), line, plot.width(), thickness[s]);
            break;
        case chart::AxisPosition::Depth:
            break;
        }
        axis->setLayout(shown[s], axisRect, start, end, line, labels);
    }
    // A pie takes the middle of the plot, with room for its marks around it: an ellipse as wide and
    // as high as the plot lets it be, or a circle when a pie asks for one. A custom radius fixes its
    // own direction (a circle's other one too).
    bool marks = false;
    bool circled = false;
    int customX = 0;
    int customY = 0;
    for (const TChartSeries *series : std::as_const(FSeries)) {
        if (const auto *pie = qobject_cast<const TPieSeries *>(series); pie && pie->Active()) {
            marks = marks || pie->Marks()->Visible();
            circled = circled || pie->Circled();
            customX = qMax(customX, qMin(pie->CustomXRadius(), chartlayout_p::MaxPieRadius));
            customY = qMax(customY, qMin(pie->CustomYRadius(), chartlayout_p::MaxPieRadius));
        }
    }
    if (circled && (customX <= 0) != (customY <= 0))
        customX = customY = qMax(customX, customY);
    const double share = marks ? 0.7 : 0.9;
    QSize disc(int(plot.width() * share), int(plot.height() * share));
    if (circled)
        disc = QSize(qMin(disc.width(), disc.height()), qMin(disc.width(), disc.height()));
    if (customX > 0)
        disc.setWidth(2 * customX);
    if (customY > 0)
        disc.setHeight(2 * customY);
    // In 3D a pie is a disc: its edge shows below it, and the disc moves up by half of it.
    const int smaller = qMin(disc.width(), disc.height());
    FPieEdge = FView3D ? int(std::lround(smaller * qMin(qMax(FChart3DPercent, 0), 100) / 200.0)) : 0;
    if (FPieEdge > 0 && customY <= 0) {
        disc.setHeight(qMax(1, qMin(disc.height(), plot.height() - FPieEdge)));
        if (circled)
            disc.setWidth(disc.height());
    }
    FPieRect = QRect(plot.center().x() - disc.width() / 2, plot.center().y() - disc.height() / 2 - FPieEdge / 2,
                     disc.width(), disc.height());
    pushToQt();
}

// ---- Pushing to Qt Charts -----------------------------------------------------------------------

void TCustomChart::pushAxis(TChartAxis *axis)
{
    const int side = int(axis->Position());
    QCategoryAxis *q = FQtAxes[side];
    AppliedAxis &applied = FApplied[side];
    // The Qt axis works on the axis's own scale (logarithms on a logarithmic axis).
    double lo, hi;
    axis->scaledRange(&lo, &hi);
    if (hi <= lo)
        hi = lo + 1;
    if (!applied.valid || applied.minimum != lo || applied.maximum != hi) {
        q->setRange(lo, hi);
        q->setStartValue(lo);
    }
    QStringList texts;
    QList<double> values;
    QStringList seen;
    double last = lo;
    for (const TChartAxis::Label &label : axis->labels()) {
        if (!axis->canShow(label.value))
            continue;
        const double value = axis->toScale(label.value);
        // Categories must grow and stay inside the range.
        if (value <= last && !values.isEmpty())
            continue;
        if (value < lo || value > hi)
            continue;
        texts << chartlayout_p::uniqueLabel(label.text, seen);
        values << value;
        last = value;
    }
    if (!applied.valid || applied.texts != texts || applied.values != values) {
        for (const QString &old : q->categoriesLabels())
            q->remove(old);
        for (int i = 0; i < texts.size(); ++i)
            q->append(texts.at(i), values.at(i));
    }
    applied = AppliedAxis{true, lo, hi, texts, values};
    // A turned or zoomed plot has its axes drawn with it.
    const bool visible = axis->isShown() && FProjection.isOblique();
    if (q->isVisible() != visible)
        q->setVisible(visible);
    q->setReverse(axis->Inverted());
    q->setLineVisible(axis->Axis()->draws());
    q->setLinePen(axis->Axis()->toQPen());
    // In depth the grid lies on the walls, drawn with them.
    q->setGridLineVisible(axis->Grid()->draws() && FDepth == 0);
    q->setGridLinePen(axis->Grid()->toQPen());
    q->setLabelsVisible(axis->Labels());
    q->setLabelsFont(axis->LabelsFont()->toQFont());
    q->setLabelsBrush(axis->LabelsFont()->textColor());
    q->setLabelsAngle(-axis->LabelsAngle());
    q->setTitleText(axis->Title()->Caption());
    q->setTitleFont(axis->Title()->Font()->toQFont());
    q->setTitleBrush(axis->Title()->Font()->textColor());
}

void TCustomChart::pushBars()
{
    // What the Qt bar series are built from: which bar series, in which order, changed how, and
    // whether Qt Charts can draw them. Nothing is rebuilt while it stays the same.
    QByteArray signature;
    QList<TCustomBarSeries *> bars;
    for (TChartSeries *series : std::as_const(FSeries)) {
        auto *bar = qobject_cast<TCustomBarSeries *>(series);
        if (!bar)
            continue;
        bars << bar;
        const bool plain = bar->Active() && bar->plainBars() && !paintsSeries(*bar);
        signature += QByteArray::number(quintptr(bar), 16) + ':' + QByteArray::number(bar->changeCount()) + ':'
                     + (bar->Active() ? '1' : '0') + (plain ? 'p' : 'o') + ';';
    }
    if (signature == FBarSignature)
        return;
    FBarSignature = signature;
    QChart *qt = chart();
    for (QAbstractSeries *old : std::as_const(FBarSeries)) {
        qt->removeSeries(old);
        delete old;
    }
    FBarSeries.clear();
    for (TCustomBarSeries *bar : bars)
        bar->setDrawnByQt(false);
    QList<TCustomBarSeries *> done;
    for (TCustomBarSeries *bar : std::as_const(bars)) {
        if (!bar->Active() || done.contains(bar))
            continue;
        const QList<TCustomBarSeries *> group = barGroup(*bar);
        done << group;
        bool plain = true;
        for (TCustomBarSeries *member : group)
            plain = plain && signature.contains(QByteArray::number(quintptr(member), 16) + ':')
                    && member->plainBars() && !paintsSeries(*member);
        if (!plain)
            continue;
        QAbstractBarSeries *made = nullptr;
        const bool sideways = bar->horizontal();
        switch (bar->MultiBar()) {
        case chart::MultiBar::Stacked:
            made = sideways ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries())
                            : new QStackedBarSeries();
            break;
        case chart::MultiBar::Stacked100:
            made = sideways ? static_cast<QAbstractBarSeries *>(new QHorizontalPercentBarSeries())
                            : new QPercentBarSeries();
            break;
        default:
            made = sideways ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries()) : new QBarSeries();
            break;
        }
        made->setBarWidth(bar->BarWidthPercent() / 100.0);
        for (TCustomBarSeries *member : group) {
            auto *set = new QBarSet(member->Title());
            QList<qreal> values;
            values.reserve(member->Count());
            for (int i = 0; i < member->Count(); ++i)
                values << (member->isNull(i) ? 0.0 : member->GetMarkValue(i));
            set->append(values);
            set->setColor(member->seriesQColor());
            set->setPen(member->BarPen()->toQPen());
            made->append(set);
            member->setDrawnByQt(true);
        }
        qt->addSeries(made);
        if (QCategoryAxis *h = qtAxis(bar->GetHorizAxis()))
            made->attachAxis(h);
        if (QCategoryAxis *v = qtAxis(bar->GetVertAxis()))
            made->attachAxis(v);
        FBarSeries << made;
    }
}

void TCustomChart::pushToQt()
{
    QChart *qt = chart();
    QPointer<TCustomChart> self(this);
    const QRectF plot(FChartRect);
    bool changed = false;
    if (plot != FAppliedPlot) {
        qt->setPlotArea(plot);
        FAppliedPlot = plot;
        changed = true;
    }
    // The back wall is painted under the scene by the chart itself (drawBackground): Qt's own plot
    // background does not always follow a plot area that is set by hand.
    if (qt->isPlotAreaBackgroundVisible())
        qt->setPlotAreaBackgroundVisible(false);
    for (TChartAxis *axis : {FLeftAxis, FTopAxis, FRightAxis, FBottomAxis})
        pushAxis(axis);
    const QList<TChartSeries *> series = FSeries;
    for (TChartSeries *each : series) {
        if (!self)
            return;
        if (FSeries.contains(each)) {
            const quint64 before = each->changeCount();
            each->syncQt(*qt);
            changed = changed || before != each->changeCount();
        }
    }
    if (!self)
        return;
    pushBars();
    if (changed)
        qt->layout()->activate();
}

// ---- Events -------------------------------------------------------------------------------------

void TCustomChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    invalidate();
}
