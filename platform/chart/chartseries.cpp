/*
 * Holds the points of a chart series and turns them into positions, colours, texts and axis ranges
 * for the chart that draws them. A point is one index across several parallel lists: the value
 * lists in FLists plus labels, colours and mark texts, so code that adds, removes or reorders
 * points must change them together. Edits end in pointsChanged(), which raises the data version
 * and reports the change. Screen questions go through view(), which needs a parent chart and
 * brings its layout up to date first. The concrete kinds add value lists and widen extent() to
 * cover what they draw.
 */
#include "platform/chart/chartseries.h"

#include "platform/chart/customchart.h"

#include <QCursor>
#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace chartseries_p {
namespace {

// A small deterministic generator for sample values: the same chart looks the same each time.
class SampleValues {
public:
    // A seed of 0 is replaced by 1, so two series seeded with 0 and 1 give the same sequence.
    explicit SampleValues(quint32 seed) : FState(seed ? seed : 1) {}
    // 0 .. 1
    double next()
    {
        // The product wraps modulo 2^32, which unsigned arithmetic guarantees. The result is taken
        // from bits 8 to 23: state 1 becomes 1103527590, those bits hold 50814, and next() returns
        // about 0.775.
        FState = FState * 1103515245u + 12345u;
        return double((FState >> 8) & 0xFFFF) / 65535.0;
    }

private:
    quint32 FState;
};

} // namespace
} // namespace chartseries_p

// ---- TChartValueList ----------------------------------------------------------------------------

TChartValueList::TChartValueList(TChartSeries *series, const QString &name) : ChartObject(series), FSeries(series)
{
    FName = name;
}

// Throws for an index outside 0 .. Count() - 1. On an empty list that is every index, so First()
// and Last() throw there, while MaxValue() and MinValue() return 0.
void TChartValueList::check(int index) const
{
    if (index < 0 || index >= Count())
        throw EChartError::badIndex(index);
}

// A list that belongs to a series reports through it, so that the series' data version moves too;
// a list without one just reports its own change.
void TChartValueList::touched()
{
    if (FSeries)
        FSeries->pointsChanged();
    else
        notifyChanged();
}

// FValues holds raw numbers and the multiplier is applied on reading. Code that goes through raw()
// sees unscaled values, code that calls Value() sees scaled ones.
double TChartValueList::Value(int index) const
{
    check(index);
    return FValues.at(index) * FMultiplier;
}

// Stores the number as given, without dividing by the multiplier: with a multiplier of 2, storing
// 5 reads back as 10. The list is not sorted again, so a changed key stays at its index until
// Sort() is called.
void TChartValueList::SetValue(int index, double value)
{
    check(index);
    FValues[index] = value;
    touched();
}

double TChartValueList::First() const
{
    return Value(0);
}

double TChartValueList::Last() const
{
    return Value(Count() - 1);
}

// Compares the scaled values for exact equality, so a number that came out of a calculation may
// miss by a rounding error. Among duplicates the lowest index wins; -1 means no match.
int TChartValueList::Locate(double value) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FValues.at(i) * FMultiplier == value)
            return i;
    }
    return -1;
}

void TChartValueList::Delete(int index)
{
    // In a series the whole point has to go, not just this list's number, or the parallel lists
    // would differ in length. The series checks the index itself.
    if (FSeries) {
        FSeries->Delete(index);
        return;
    }
    check(index);
    FValues.remove(index);
    touched();
}

// Rotates this list by one place: 1, 2, 3 becomes 2, 3, 1. The other lists, labels and colours of
// the series stay put, so the values end up paired with different points.
void TChartValueList::Scroll()
{
    if (Count() < 2)
        return;
    const double first = FValues.takeFirst();
    FValues.append(first);
    touched();
}

// Does nothing when the order is None. A list in a series hands the work to sortBy(), which moves
// complete points; a list on its own sorts just its numbers.
void TChartValueList::Sort()
{
    if (FOrder == chart::ListOrder::None)
        return;
    if (FSeries) {
        FSeries->sortBy(this);
        return;
    }
    if (FOrder == chart::ListOrder::Ascending)
        std::stable_sort(FValues.begin(), FValues.end());
    else
        std::stable_sort(FValues.begin(), FValues.end(), std::greater<double>());
    touched();
}

double TChartValueList::MaxValue() const
{
    if (FValues.isEmpty())
        return 0;
    return *std::max_element(FValues.cbegin(), FValues.cend()) * FMultiplier;
}

double TChartValueList::MinValue() const
{
    if (FValues.isEmpty())
        return 0;
    return *std::min_element(FValues.cbegin(), FValues.cend()) * FMultiplier;
}

// The scaled sum, and 0 for an empty list. MarkPercent() divides by it, so it has to be in the
// same scale as the values read through Value().
double TChartValueList::Total() const
{
    return std::accumulate(FValues.cbegin(), FValues.cend(), 0.0) * FMultiplier;
}

// ---- TSeriesMarks -------------------------------------------------------------------------------

TSeriesMarks::TSeriesMarks(QObject *parent)
    : ChartObject(parent), FArrow(new TChartPen(this)), FFont(new TChartFont(this)), FFrame(new TChartPen(this))
{
    FArrow->SetColor(vcl::clWhite);
    adopt(FArrow);
    adopt(FFont);
    adopt(FFrame);
}

// ---- SeriesView ---------------------------------------------------------------------------------

QPointF SeriesView::toPixel(double x, double y) const
{
    if (!horizontal || !vertical)
        return QPointF();
    return QPointF(horizontal->valueToPixel(x), vertical->valueToPixel(y)) + offset();
}

QPointF SeriesView::toValue(const QPointF &pixel) const
{
    if (!horizontal || !vertical)
        return QPointF();
    const QPointF p = pixel - offset();
    return QPointF(horizontal->pixelToValue(p.x()), vertical->pixelToValue(p.y()));
}

// Maps the oblique picture, in which the series positions are worked out, to the real screen.
// Without a projection the two are the same and the identity is returned.
QTransform SeriesView::toScreen() const
{
    return projection ? projection->oblique(front) : QTransform();
}

QPointF SeriesView::at(const QPointF &p, double z) const
{
    // In the oblique picture depth moves a point right and up by equal amounts: with front at 0
    // and z at 10, the point (50, 80) goes to (60, 70).
    if (!projection || projection->isOblique())
        return p + QPointF(z - front, front - z);
    // In a turned box the true screen position is found first and then carried back into the
    // oblique picture of the front plane, so that toScreen() later puts the point where the
    // projection had it.
    const QPointF screen = projection->project(boxPoint(p, z));
    return projection->unprojectOblique(screen, front);
}

bool SeriesView::shows(double x, double y) const
{
    return horizontal && vertical && horizontal->canShow(x) && vertical->canShow(y);
}

// ---- TChartSeries: life and chart ---------------------------------------------------------------

TChartSeries::TChartSeries(QObject *parent) : ChartObject(parent)
{
    FMarks = new TSeriesMarks(this);
    FX = new TChartValueList(this, QStringLiteral("X"));
    // Ascending X makes addPoint() insert by X when X is the non-mandatory list, instead of simply
    // appending.
    FX->SetOrder(chart::ListOrder::Ascending);
    FY = new TChartValueList(this, QStringLiteral("Y"));
    // X at place 0 and Y at place 1 is a fixed rule: AddXY() writes to those places, and lists
    // added later take the places from 2 on.
    FLists = {FX, FY};
    // FChangeCount follows every changed signal of the series, including those for colours or
    // pens, while FDataVersion is raised in pointsChanged().
    QObject::connect(this, &ChartObject::changed, this, [this] { ++FChangeCount; });
    adopt(FMarks);
    adopt(FX);
    adopt(FY);
}

TChartSeries::~TChartSeries()
{
    // The chart is told while this object is still a TChartSeries. The parts of the derived
    // classes are already destroyed, so virtual calls made from here reach this class's versions.
    if (TCustomChart *chart = ParentChart())
        chart->seriesLeft(this);
    removeOwnItem();
}

QString TChartSeries::className() const
{
    // The names are looked up by the number of the kind, so their order must match that of
    // chart::SeriesKind. A new kind needs its name at the same place, or the lookup returns a
    // wrong name or reads past the end.
    static const char *const names[] = {"TLineSeries", "TAreaSeries",     "TPointSeries", "TBarSeries",
                                        "THorizBarSeries", "TPieSeries",  "TChartShape", "TFastLineSeries",
                                        "TArrowSeries",    "TGanttSeries", "TBubbleSeries"};
    return QString::fromLatin1(names[int(kind())]);
}

// The new list is sized to the points already present, with 0 for each, to keep all lists equally
// long. The order of calls matters: a list's place in FLists decides which element of addPoint()'s
// values it receives.
TChartValueList *TChartSeries::addValueList(const QString &name)
{
    auto *list = new TChartValueList(this, name);
    list->raw().resize(Count());
    FLists.append(list);
    adopt(list);
    return list;
}

TCustomChart *TChartSeries::ParentChart() const
{
    return static_cast<TCustomChart *>(FChart.data());
}

void TChartSeries::SetParentChart(TCustomChart *chart)
{
    if (ParentChart() == chart)
        return;
    if (TCustomChart *old = ParentChart()) {
        // Cleared before the old chart is told, so it sees a series without a chart, and a nested
        // SetParentChart(nullptr) returns at the first test instead of running this again.
        FChart.clear();
        old->seriesLeft(this);
    }
    // Set before seriesJoined(), so that code called from there already finds the new chart
    // through ParentChart().
    FChart = chart;
    if (chart)
        chart->seriesJoined(this);
}

// For calls that make no sense without a chart, such as the screen positions. Code that can do
// without one tests FChart and picks a default instead.
TCustomChart &TChartSeries::chartRef() const
{
    if (!FChart)
        throw EChartError(QStringLiteral("Series has no parent chart"));
    return *ParentChart();
}

void TChartSeries::SetSeriesColor(vcl::TColor value)
{
    if (FSeriesColor == value)
        return;
    FSeriesColor = value;
    notifyChanged();
}

QColor TChartSeries::seriesQColor() const
{
    // The palette colour depends on the series' place in the chart, so moving a series can change
    // its colour. qMax turns a negative index, from a chart that does not list the series, into
    // the first colour.
    const int index = FChart ? ParentChart()->indexOfSeries(this) : 0;
    return chart::paintColor(FSeriesColor, chart::paintColor(chart::paletteColor(qMax(0, index))));
}

// ---- Points -------------------------------------------------------------------------------------

void TChartSeries::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EChartError::badIndex(index);
}

void TChartSeries::pointsChanged()
{
    // Raised before the notification, so listeners comparing versions already see the new number.
    // Changes of looks alone, such as SetSeriesColor(), call notifyChanged() directly and leave it
    // as it is.
    ++FDataVersion;
    notifyChanged();
}

// Takes one value per list in the order of FLists and returns the index where the point landed,
// which need not be the last. A beforeAdd handler can refuse the point; then nothing is stored and
// -1 is returned.
int TChartSeries::addPoint(const QVector<double> &values, const QString &label, vcl::TColor color)
{
    bool allow = true;
    Q_EMIT beforeAdd(allow);
    if (!allow)
        return -1;
    const int count = Count();
    // The non-mandatory list holds the point's place along the axis, and its order decides where
    // the point is inserted. A key missing from the values counts as 0.
    const int keyList = int(FLists.indexOf(NotMandatoryValueList()));
    const double key = keyList >= 0 && keyList < values.size() ? values.at(keyList) : 0;
    // With ascending keys 1, 3, 3, 5 a new 3 goes to index 3, behind its equals, so points with
    // the same key keep the order in which they were added; a 7 is appended. The binary search
    // relies on keys that are already sorted.
    int at = count;
    if (keyList >= 0) {
        const QVector<double> &keys = FLists.at(keyList)->raw();
        const chart::ListOrder order = FLists.at(keyList)->Order();
        // Appending in order is the usual case and costs nothing.
        if (order == chart::ListOrder::Ascending && count > 0 && keys.last() > key)
            at = int(std::upper_bound(keys.cbegin(), keys.cend(), key) - keys.cbegin());
        else if (order == chart::ListOrder::Descending && count > 0 && keys.last() < key)
            at = int(std::upper_bound(keys.cbegin(), keys.cend(), key, std::greater<double>()) - keys.cbegin());
    }
    // Every list gets an entry at the same index, and lists beyond the given values get 0. That is
    // how AddXY() and Add() also work on kinds with extra lists.
    for (int i = 0; i < FLists.size(); ++i)
        FLists.at(i)->raw().insert(at, i < values.size() ? values.at(i) : 0.0);
    FLabels.insert(at, label);
    FColors.insert(at, color);
    FMarkTexts.insert(at, QString());
    // By now all lists have grown, so both the change listeners and the afterAdd handlers find a
    // complete point.
    pointsChanged();
    Q_EMIT afterAdd(at);
    return at;
}

int TChartSeries::AddXY(double x, double y, const QString &label, vcl::TColor color)
{
    QVector<double> values(FLists.size(), 0.0);
    values[0] = x;
    values[1] = y;
    return addPoint(values, label, color);
}

// With three points present, Add(5) stores (3, 5), or (5, 3) when X is the mandatory list.
int TChartSeries::Add(double value, const QString &label, vcl::TColor color)
{
    // The point's other value is its place: the next index.
    if (MandatoryValueList() == FX)
        return AddXY(value, Count(), label, color);
    return AddXY(Count(), value, label, color);
}

int TChartSeries::AddY(double y, const QString &label, vcl::TColor color)
{
    return Add(y, label, color);
}

// The point takes an index and a place like any other, but it is stored with value 0 and the
// colour clNone.
int TChartSeries::AddNull(const QString &label)
{
    return Add(0, label, vcl::clNone);
}

// Adds no point, despite its name: it checks the index and reports the data as changed.
void TChartSeries::AddValue(int index)
{
    checkIndex(index);
    pointsChanged();
}

void TChartSeries::Delete(int index)
{
    checkIndex(index);
    for (TChartValueList *list : std::as_const(FLists))
        list->raw().remove(index);
    FLabels.removeAt(index);
    FColors.remove(index);
    FMarkTexts.removeAt(index);
    pointsChanged();
}

// The clearValues signal is sent after the lists are emptied, so its handlers see a series without
// points, and before the general change report.
void TChartSeries::Clear()
{
    for (TChartValueList *list : std::as_const(FLists))
        list->raw().clear();
    FLabels.clear();
    FColors.clear();
    FMarkTexts.clear();
    Q_EMIT clearValues();
    pointsChanged();
}

// Exchanges two complete points whatever the list order says; nothing is sorted afterwards.
void TChartSeries::SwapValueIndex(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    if (a == b)
        return;
    for (TChartValueList *list : std::as_const(FLists))
        std::swap(list->raw()[a], list->raw()[b]);
    FLabels.swapItemsAt(a, b);
    std::swap(FColors[a], FColors[b]);
    FMarkTexts.swapItemsAt(a, b);
    pointsChanged();
}

void TChartSeries::sortBy(TChartValueList *list)
{
    const int n = Count();
    const chart::ListOrder order = list->Order();
    if (order == chart::ListOrder::None || n < 2)
        return;
    // Entry i names the old index of the point that moves to place i: keys 30, 10, 20 in ascending
    // order give 1, 2, 0. Sorting indices rather than values lets one result reorder every list,
    // and the stable sort keeps equal keys in their old order.
    QVector<int> permutation(n);
    std::iota(permutation.begin(), permutation.end(), 0);
    // This refers to a list that the loop below overwrites as well. That works because the
    // permutation is finished by then and the keys are not read again.
    const QVector<double> &keys = list->raw();
    std::stable_sort(permutation.begin(), permutation.end(), [&keys, order](int a, int b) {
        return order == chart::ListOrder::Ascending ? keys.at(a) < keys.at(b) : keys.at(a) > keys.at(b);
    });
    for (TChartValueList *each : std::as_const(FLists)) {
        // A separate copy is filled because writing in place would overwrite values that are still
        // to be moved.
        QVector<double> sorted(n);
        for (int i = 0; i < n; ++i)
            sorted[i] = each->raw().at(permutation.at(i));
        each->raw() = sorted;
    }
    QStringList labels, marks;
    QVector<vcl::TColor> colors(n);
    for (int i = 0; i < n; ++i) {
        labels << FLabels.at(permutation.at(i));
        marks << FMarkTexts.at(permutation.at(i));
        colors[i] = FColors.at(permutation.at(i));
    }
    FLabels = labels;
    FMarkTexts = marks;
    FColors = colors;
    pointsChanged();
}

// Replaces the existing points. A count of 0 or less means the kind's own default number.
void TChartSeries::FillSampleValues(int count)
{
    if (count <= 0)
        count = NumSampleValues();
    Clear();
    // The seed depends on the count and the kind alone, so the same request gives the same points,
    // and different kinds differ from one another.
    chartseries_p::SampleValues random(quint32(count * 7919 + int(kind())));
    double value = 200 + random.next() * 600;
    for (int i = 0; i < count; ++i) {
        switch (kind()) {
        case chart::SeriesKind::Pie:
        case chart::SeriesKind::Bar:
        case chart::SeriesKind::HorizBar:
            // Slices and bars get independent whole numbers from 100 to 1000, where the other
            // kinds follow a walk in which each value depends on the one before.
            Add(std::round(100 + random.next() * 900));
            break;
        case chart::SeriesKind::Shape:
            break;
        default:
            // A walk that turns back at the edges of 100 .. 900.
            value += (random.next() - 0.5) * 200;
            if (value < 100 || value > 900)
                value = qBound(100.0, 1000 - value, 900.0);
            Add(std::round(value));
            break;
        }
    }
}

QString TChartSeries::XLabel(int index) const
{
    checkIndex(index);
    return FLabels.at(index);
}

void TChartSeries::SetXLabel(int index, const QString &label)
{
    checkIndex(index);
    FLabels[index] = label;
    pointsChanged();
}

bool TChartSeries::hasLabels() const
{
    return std::any_of(FLabels.cbegin(), FLabels.cend(), [](const QString &l) { return !l.isEmpty(); });
}

vcl::TColor TChartSeries::storedColor(int index) const
{
    checkIndex(index);
    return FColors.at(index);
}

// The first that applies wins: the point's own colour, the palette by point index when each point
// is coloured, the series colour, the palette by series place. clDefault means unset, while a
// stored clNone is returned as it is.
vcl::TColor TChartSeries::ValueColor(int index) const
{
    const vcl::TColor stored = storedColor(index);
    if (stored != vcl::clDefault)
        return stored;
    if (FColorEachPoint)
        return chart::paletteColor(index);
    if (FSeriesColor != vcl::clDefault)
        return FSeriesColor;
    return chart::paletteColor(FChart ? qMax(0, ParentChart()->indexOfSeries(this)) : 0);
}

void TChartSeries::SetValueColor(int index, vcl::TColor color)
{
    checkIndex(index);
    FColors[index] = color;
    pointsChanged();
}

QColor TChartSeries::pointQColor(int index) const
{
    return chart::paintColor(ValueColor(index), seriesQColor());
}

// A text set for the point comes before the one made from the marks' style, and a getMarkText
// handler has the last word. An empty stored text counts as not set, so a mark can be blanked
// through the handler but not through SetValueMarkText().
QString TChartSeries::ValueMarkText(int index)
{
    checkIndex(index);
    QString text = FMarkTexts.at(index).isEmpty() ? styleMarkText(index) : FMarkTexts.at(index);
    Q_EMIT getMarkText(index, text);
    return text;
}

void TChartSeries::SetValueMarkText(int index, const QString &text)
{
    checkIndex(index);
    FMarkTexts[index] = text;
    pointsChanged();
}

QString TChartSeries::styleMarkText(int index) const
{
    checkIndex(index);
    const double value = GetMarkValue(index);
    const QString valueText = YValueToText(value);
    const QString label = FLabels.at(index);
    const QString percent = MarkPercent(index, false);
    const QString total = chart::formatNumber(MandatoryValueList()->Total(), FValueFormat);
    switch (FMarks->Style()) {
    case chart::MarksStyle::Value:
        return valueText;
    case chart::MarksStyle::Percent:
        return percent;
    case chart::MarksStyle::Label:
        // Styles that show a label fall back to the number or percentage when the point has none,
        // so the mark does not come out empty or begin with a space.
        return label.isEmpty() ? valueText : label;
    case chart::MarksStyle::LabelPercent:
        return label.isEmpty() ? percent : label + u' ' + percent;
    case chart::MarksStyle::LabelValue:
        return label.isEmpty() ? valueText : label + u' ' + valueText;
    case chart::MarksStyle::Legend:
        // The const_cast is needed because the chart's method takes a non-const series. Without a
        // chart the plain value is used.
        return FChart ? ParentChart()->FormattedValue(const_cast<TChartSeries *>(this), index) : valueText;
    case chart::MarksStyle::PercentTotal:
        return percent + QStringLiteral(" of ") + total;
    case chart::MarksStyle::LabelPercentTotal:
        return (label.isEmpty() ? QString() : label + u' ') + percent + QStringLiteral(" of ") + total;
    case chart::MarksStyle::XValue:
        return XValueToText(XValue(index));
    }
    return valueText;
}

QString TChartSeries::MarkPercent(int index, bool addTotal) const
{
    checkIndex(index);
    const double total = MandatoryValueList()->Total();
    const double value = GetMarkValue(index);
    // A value of 25 in a total of 200 gives 12.5. A total of 0, which positive and negative values
    // can also add up to, gives 0 instead of a division by zero.
    const double percent = total != 0 ? value * 100.0 / total : 0;
    QString text = chart::formatNumber(percent, FPercentFormat);
    if (addTotal)
        text += QStringLiteral(" of ") + chart::formatNumber(total, FValueFormat);
    return text;
}

// Gives the base on which this series' value stands when series are stacked. If three series of
// one kind hold 10, 20 and 5 at an index, the third gets 30, or 35 with sumAll. Without a chart
// there is nothing to stack on and the base is 0.
double TChartSeries::PointOrigin(int index, bool sumAll) const
{
    checkIndex(index);
    if (!FChart)
        return 0;
    double sum = 0;
    for (int i = 0; i < ParentChart()->SeriesCount(); ++i) {
        TChartSeries *other = ParentChart()->Series(i);
        // Stopping here makes the order of series in the chart the stacking order: those before
        // this one lie below it.
        if (other == this && !sumAll)
            break;
        // Hidden series, other kinds and series too short to have this index add nothing. Points
        // are matched by index, not by their X values.
        if (!other->Active() || other->kind() != kind() || index >= other->Count())
            continue;
        sum += other->GetMarkValue(index);
    }
    return sum;
}

void TChartSeries::ColorRange(TChartValueList *list, double from, double to, vcl::TColor color)
{
    // The loop uses the list's indices to write into this series' colours, so a list from another
    // series would colour unrelated points or run past the end.
    if (!list || list->Owner() != this)
        throw EChartError(QStringLiteral("The value list belongs to another series"));
    bool any = false;
    for (int i = 0; i < Count(); ++i) {
        const double value = list->Value(i);
        // Both bounds are included and compared with scaled values. If from is greater than to,
        // nothing matches and no change is reported.
        if (value >= from && value <= to) {
            FColors[i] = color;
            any = true;
        }
    }
    if (any)
        pointsChanged();
}

QString TChartSeries::XValueToText(double value) const
{
    // Date values need the axis to format them, and the axis comes from the chart. A series
    // outside a chart therefore shows a date as a plain number.
    if (FX->DateTime()) {
        if (TChartAxis *axis = FChart ? GetHorizAxis() : nullptr)
            return axis->formatValue(value);
    }
    return chart::formatNumber(value, FValueFormat);
}

QString TChartSeries::YValueToText(double value) const
{
    if (FY->DateTime()) {
        if (TChartAxis *axis = FChart ? GetVertAxis() : nullptr)
            return axis->formatValue(value);
    }
    return chart::formatNumber(value, FValueFormat);
}

// ---- Screen -------------------------------------------------------------------------------------

TChartAxis *TChartSeries::GetHorizAxis() const
{
    if (!FChart)
        return nullptr;
    return FHorizAxis == chart::HorizAxis::Top ? ParentChart()->TopAxis() : ParentChart()->BottomAxis();
}

TChartAxis *TChartSeries::GetVertAxis() const
{
    if (!FChart)
        return nullptr;
    return FVertAxis == chart::VertAxis::Right ? ParentChart()->RightAxis() : ParentChart()->LeftAxis();
}

SeriesView TChartSeries::view() const
{
    TCustomChart &owner = chartRef();
    // Must come before the rectangle, the axes' pixel mapping and the depths are used, or they
    // could describe an earlier size or earlier data.
    owner.ensureLayout();
    SeriesView v{GetHorizAxis(), GetVertAxis(), QRectF(owner.ChartRect())};
    owner.seriesDepth(*this, &v.front, &v.back);
    // The view points at the chart's own axes and projection, so use it at once and do not keep it
    // beyond the chart.
    v.projection = &owner.projection();
    return v;
}

QPointF TChartSeries::pointPixel(int index, const SeriesView &view) const
{
    return view.toPixel(XValue(index), YValue(index));
}

// Positions and sizes on the screen. A point's position is where it is drawn, in every view. A
// value alone has a position (and a size) of its own on the screen only while the box is not
// turned: zoomed and moved, the oblique picture is only scaled and shifted. Turned, a screen
// coordinate of a point of the series' plane depends on both of its values, and these give (and
// take) positions in the oblique picture, as the unturned chart draws it.
int TChartSeries::CalcXPos(int index) const
{
    checkIndex(index);
    const SeriesView v = view();
    // The whole point is mapped, not just its X, because in a turned box the screen X also depends
    // on the Y value. Rounding comes last.
    return int(std::lround(v.toScreen().map(pointPixel(index, v)).x()));
}

int TChartSeries::CalcYPos(int index) const
{
    checkIndex(index);
    const SeriesView v = view();
    return int(std::lround(v.toScreen().map(pointPixel(index, v)).y()));
}

namespace chartseries_p {
namespace {

// The oblique picture's positions to the screen's, when the view only scales and shifts them (the
// identity for a turned view).
QTransform scaledView(const SeriesView &v)
{
    return v.projection && !v.projection->isTurned() ? v.toScreen() : QTransform();
}

} // namespace
} // namespace chartseries_p

int TChartSeries::CalcXPosValue(double value) const
{
    const SeriesView v = view();
    const QTransform t = chartseries_p::scaledView(v);
    // Scale first, then shift: with a zoom of 2 and a shift of 10, position 50 in the oblique
    // picture becomes 110 on the screen.
    return int(std::lround(t.m11() * (v.horizontal->valueToPixel(value) + v.offset().x()) + t.dx()));
}

int TChartSeries::CalcYPosValue(double value) const
{
    const SeriesView v = view();
    const QTransform t = chartseries_p::scaledView(v);
    return int(std::lround(t.m22() * (v.vertical->valueToPixel(value) + v.offset().y()) + t.dy()));
}

int TChartSeries::CalcXSizeValue(double value) const
{
    const SeriesView v = view();
    // A size is the distance from the pixel of 0, so offset and shift cancel out and just the
    // scale remains. abs() keeps it positive for negative values and for inverted axes.
    const double size = std::abs(v.horizontal->valueToPixel(value) - v.horizontal->valueToPixel(0));
    return int(std::lround(std::abs(chartseries_p::scaledView(v).m11()) * size));
}

int TChartSeries::CalcYSizeValue(double value) const
{
    const SeriesView v = view();
    const double size = std::abs(v.vertical->valueToPixel(value) - v.vertical->valueToPixel(0));
    return int(std::lround(std::abs(chartseries_p::scaledView(v).m22()) * size));
}

double TChartSeries::XScreenToValue(int position) const
{
    const SeriesView v = view();
    const QTransform t = chartseries_p::scaledView(v);
    // Undoes CalcXPosValue() step by step: 110 with a shift of 10 and a zoom of 2 gives 50, from
    // which the offset is then taken. A scale of 0 cannot be undone, so the position is used
    // unchanged.
    const double pixel = t.m11() != 0 ? (position - t.dx()) / t.m11() : position;
    return v.horizontal->pixelToValue(pixel - v.offset().x());
}

double TChartSeries::YScreenToValue(int position) const
{
    const SeriesView v = view();
    const QTransform t = chartseries_p::scaledView(v);
    const double pixel = t.m22() != 0 ? (position - t.dy()) / t.m22() : position;
    return v.vertical->pixelToValue(pixel - v.offset().y());
}

// An inactive series is never hit and returns -1 even without a chart; an active one needs a
// chart, because view() throws otherwise.
int TChartSeries::Clicked(int x, int y) const
{
    if (!FActive)
        return -1;
    return pointOnScreen(QPointF(x, y), view());
}

int TChartSeries::pointOnScreen(const QPointF &screen, const SeriesView &v) const
{
    const double x = screen.x(), y = screen.y();
    if (!v.projection || v.projection->isOblique())
        return pointAt(QPointF(x, y), v);
    // A turned series is hit where the line of sight meets it: on its front, halfway back or on
    // its back, the nearer first (each seen in the series' own picture, that of its front).
    std::array<double, 3> planes{v.front, (v.front + v.back) / 2, v.back};
    const QPointF centre = v.plot.center();
    // The planes are listed front to back. When the box is turned so far that the back is closer
    // to the viewer, the list is reversed, since the first hit ends the search.
    if (v.projection->distance(centre.x(), centre.y(), v.back) < v.projection->distance(centre.x(), centre.y(), v.front))
        std::reverse(planes.begin(), planes.end());
    for (double z : planes) {
        // The added offset is the reverse of the shift that at() gives to depth z. It brings a
        // position on any of the three planes back to the front picture, the one pointAt() works
        // with.
        const QPointF onPlane = v.projection->unprojectOblique(QPointF(x, y), z) + QPointF(v.front - z, z - v.front);
        if (const int index = pointAt(onPlane, v); index >= 0)
            return index;
    }
    return -1;
}

int TChartSeries::GetCursorValueIndex() const
{
    TCustomChart &owner = chartRef();
    const QPoint at = owner.mapFromGlobal(QCursor::pos());
    return Clicked(at.x(), at.y());
}

int TChartSeries::firstVisibleIndex() const
{
    if (Count() == 0)
        return -1;
    // A last of -1 stands for no upper limit. These starting values stay in force without a chart
    // or axes, and then all points count as visible.
    int first = 0, last = -1;
    if (FChart && usesAxes())
        ParentChart()->pageRange(&first, &last);
    // A page that starts behind this series' last point shows none of it, which is reported as -1.
    // Loops over the visible points test for that.
    return first < Count() ? first : -1;
}

int TChartSeries::lastVisibleIndex() const
{
    if (Count() == 0)
        return -1;
    int first = 0, last = -1;
    if (FChart && usesAxes())
        ParentChart()->pageRange(&first, &last);
    if (first >= Count())
        return -1;
    // The page is cut to the points that exist: with 10 points, a page of 8 to 11 ends at 9, and
    // VisibleCount() gives 2.
    return last < 0 ? Count() - 1 : qMin(last, Count() - 1);
}

int TChartSeries::VisibleCount() const
{
    const int first = firstVisibleIndex();
    return first < 0 ? 0 : lastVisibleIndex() - first + 1;
}

// Measures the texts as they will be shown, line by line, so a getMarkText handler runs once for
// each point on each call.
int TChartSeries::MaxMarkWidth()
{
    const QFontMetrics metrics(FMarks->Font()->toQFont());
    int width = 0;
    for (int i = 0; i < Count(); ++i) {
        for (const QString &line : ValueMarkText(i).split(u'\n'))
            width = qMax(width, metrics.horizontalAdvance(line));
    }
    return width;
}

void TChartSeries::extent(double *xmin, double *xmax, double *ymin, double *ymax) const
{
    *xmin = *xmax = *ymin = *ymax = 0;
    // The first real point replaces the zeros set above. Without this flag 0 would be part of
    // every range, and values from 500 to 600 would be plotted from 0. With no visible, non-null
    // point, all four results stay 0.
    bool any = false;
    const int first = firstVisibleIndex();
    const int last = lastVisibleIndex();
    for (int i = first; first >= 0 && i <= last; ++i) {
        if (isNull(i))
            continue;
        const double x = XValue(i);
        const double y = YValue(i);
        *xmin = any ? qMin(*xmin, x) : x;
        *xmax = any ? qMax(*xmax, x) : x;
        *ymin = any ? qMin(*ymin, y) : y;
        *ymax = any ? qMax(*ymax, y) : y;
        any = true;
    }
}

// A negative index asks for the colour of the series as a whole, not of one point.
QColor TChartSeries::legendColor(int index) const
{
    return index < 0 ? seriesQColor() : pointQColor(index);
}

// ---- Line, area, point --------------------------------------------------------------------------

TSeriesPointer::TSeriesPointer(QObject *parent)
    : ChartObject(parent), FBrush(new TChartBrush(this)), FPen(new TChartPen(this))
{
    FBrush->SetColor(vcl::clDefault);
    adopt(FBrush);
    adopt(FPen);
}

TCustomSeries::TCustomSeries(QObject *parent)
    : TChartSeries(parent), FPointer(new TSeriesPointer(this)), FAreaLinesPen(new TChartPen(this)),
      FLinePen(new TChartPen(this))
{
    adopt(FPointer);
    adopt(FAreaLinesPen);
    adopt(FLinePen);
}

// A getPointerStyle handler may change the style for this one point; the series' own setting is
// not touched.
chart::PointerStyle TCustomSeries::pointerStyleAt(int index)
{
    chart::PointerStyle style = FPointer->Style();
    Q_EMIT getPointerStyle(index, style);
    return style;
}

TLineSeries::TLineSeries(QObject *parent) : TCustomSeries(parent)
{
    Pointer()->SetVisible(false);
}

TAreaSeries::TAreaSeries(QObject *parent) : TCustomSeries(parent)
{
    Pointer()->SetVisible(false);
    SetDrawArea(true);
}

void TAreaSeries::extent(double *xmin, double *xmax, double *ymin, double *ymax) const
{
    TCustomSeries::extent(xmin, xmax, ymin, ymax);
    // The area reaches down to its origin.
    if (Count() > 0) {
        *ymin = qMin(*ymin, 0.0);
        *ymax = qMax(*ymax, 0.0);
    }
    // A stacked area ends at its base plus its own value: 12 on a base of 30 needs room up to 42.
    // For Stacked100 the axis shows shares, so the range is fixed at 0 to 100 whatever the values.
    if (FMultiArea != chart::MultiArea::None && ParentChart()) {
        for (int i = 0; i < Count(); ++i)
            *ymax = qMax(*ymax, PointOrigin(i, false) + YValue(i));
        if (FMultiArea == chart::MultiArea::Stacked100) {
            *ymin = 0;
            *ymax = 100;
        }
    }
}

// The lower edge of the area at this point: 0, or the sum of the series below when stacked. The
// result is a position in the oblique picture; toScreen() is not applied, unlike in CalcYPos().
int TAreaSeries::GetOriginPos(int index) const
{
    checkIndex(index);
    const double base = FMultiArea == chart::MultiArea::None ? 0.0 : PointOrigin(index, false);
    const SeriesView v = view();
    return int(std::lround(v.vertical->valueToPixel(base) + v.offset().y()));
}

TPointSeries::TPointSeries(QObject *parent) : TCustomSeries(parent)
{
    Pointer()->SetStyle(chart::PointerStyle::Triangle);
}

TFastLineSeries::TFastLineSeries(QObject *parent) : TChartSeries(parent), FLinePen(new TChartPen(this))
{
    adopt(FLinePen);
}

// ---- Bars ---------------------------------------------------------------------------------------

TCustomBarSeries::TCustomBarSeries(QObject *parent)
    : TChartSeries(parent), FBarBrush(new TChartBrush(this)), FBarPen(new TChartPen(this))
{
    FBarBrush->SetColor(vcl::clDefault);
    adopt(FBarBrush);
    adopt(FBarPen);
}

chart::BarStyle TCustomBarSeries::barStyleAt(int index)
{
    chart::BarStyle style = FBarStyle;
    Q_EMIT getBarStyle(index, style);
    return style;
}

int TCustomBarSeries::AddBar(double value, const QString &label, vcl::TColor color)
{
    return Add(value, label, color);
}

void TCustomBarSeries::extent(double *xmin, double *xmax, double *ymin, double *ymax) const
{
    TChartSeries::extent(xmin, xmax, ymin, ymax);
    if (Count() == 0)
        return;
    // Bars stand on their origin and, with side margins, half a slot clear of the plot's sides.
    double *lo = horizontal() ? xmin : ymin;
    // lo and hi point at the range along the bars' length, X for horizontal bars and Y for upright
    // ones, so the code below serves both directions.
    double *hi = horizontal() ? xmax : ymax;
    *lo = qMin(*lo, origin());
    *hi = qMax(*hi, origin());
    if (FMultiBar == chart::MultiBar::Stacked || FMultiBar == chart::MultiBar::Stacked100) {
        // The top of a stacked bar is the sum of the earlier series plus its own value. When
        // nothing is visible both ends are -1; qMax then starts the loop at 0, and it does not
        // run.
        for (int i = qMax(0, firstVisibleIndex()); i <= lastVisibleIndex(); ++i)
            *hi = qMax(*hi, PointOrigin(i, false) + GetMarkValue(i));
        if (FMultiBar == chart::MultiBar::Stacked100) {
            *lo = 0;
            *hi = 100;
        }
    }
    if (FSideMargins) {
        // Here the other axis is meant, the one along which the bars stand side by side: bars at 0
        // to 4 get a range of -0.5 to 4.5.
        double *clo = horizontal() ? ymin : xmin;
        double *chi = horizontal() ? ymax : xmax;
        *clo -= 0.5;
        *chi += 0.5;
    }
}

// Tells which of several side-by-side places this bar takes. Other layouts, and a series without a
// chart, use the whole width: slot 0 of 1.
void TCustomBarSeries::barSlot(int *slot, int *slots) const
{
    *slot = 0;
    *slots = 1;
    if (FMultiBar != chart::MultiBar::Side || !ParentChart())
        return;
    // The const_cast is there because the list holds non-const pointers; nothing is changed
    // through it. qMax keeps slot and count usable if the group is empty or does not contain this
    // series.
    const QList<TCustomBarSeries *> group = ParentChart()->barGroup(*this);
    *slots = qMax<int>(1, int(group.size()));
    *slot = qMax<int>(0, int(group.indexOf(const_cast<TCustomBarSeries *>(this))));
}

int TCustomBarSeries::ApplyBarOffset(int position) const
{
    if (!ParentChart())
        return position;
    const SeriesView v = view();
    TChartAxis *across = horizontal() ? v.vertical : v.horizontal;
    // One axis unit in pixels, reduced to the bar's share of it. With 40 pixels per unit, a width
    // of 70 percent and an offset of 50 percent, the bar is 28 pixels wide and moves by 14.
    const double slotWidth = std::abs(across->valueToPixel(1) - across->valueToPixel(0)) * FBarWidthPercent / 100.0;
    return position + int(std::lround(slotWidth * FOffsetPercent / 100.0));
}

int TCustomBarSeries::GetOriginPos(int index) const
{
    checkIndex(index);
    const SeriesView v = view();
    double base = origin();
    // Stacked bars start where the earlier series end, and origin() is then not used. As with
    // areas, the position is one in the oblique picture.
    if (FMultiBar == chart::MultiBar::Stacked || FMultiBar == chart::MultiBar::Stacked100)
        base = PointOrigin(index, false);
    TChartAxis *along = horizontal() ? v.horizontal : v.vertical;
    return int(std::lround(along->valueToPixel(base) + (horizontal() ? v.offset().x() : v.offset().y())));
}

TBarSeries::TBarSeries(QObject *parent) : TCustomBarSeries(parent) {}

THorizBarSeries::THorizBarSeries(QObject *parent) : TCustomBarSeries(parent)
{
    // Bars are placed along Y; the value a bar stands for is X.
    XValues()->SetOrder(chart::ListOrder::None);
    YValues()->SetOrder(chart::ListOrder::Ascending);
}

// ---- Pie ----------------------------------------------------------------------------------------

bool TPieOtherSlice::gathers(double value, double total) const
{
    switch (FStyle) {
    case chart::PieOtherStyle::None:
        return false;
    case chart::PieOtherStyle::BelowPercent:
        return total != 0 && value * 100.0 / total < FValue;
    case chart::PieOtherStyle::BelowValue:
        return value < FValue;
    }
    return false;
}

TPieSeries::TPieSeries(QObject *parent)
    : TChartSeries(parent), FOtherSlice(new TPieOtherSlice(this)), FPiePen(new TChartPen(this))
{
    // Makes ValueColor() take the palette colour by point index, so slices without a stored colour
    // can be told apart.
    SetColorEachPoint(true);
    YValues()->SetName(QStringLiteral("Pie"));
    adopt(FOtherSlice);
    adopt(FPiePen);
}

QRect TPieSeries::circleRect() const
{
    return ParentChart() ? ParentChart()->pieRect() : QRect();
}

void TPieSeries::Rotate(int angle)
{
    // The remainder in C++ keeps the sign, so 360 is added and the remainder taken once more to
    // land in 0 to 359: turning 10 by -30 gives -20 and then 340.
    SetRotationAngle(((RotationAngle() + angle) % 360 + 360) % 360);
}

int TPieSeries::GetExplodedSlice(int index) const
{
    checkIndex(index);
    // FExploded grows when a slice is first moved out, so it may be shorter than the list of
    // points; a missing entry means 0.
    return index < FExploded.size() ? FExploded.at(index) : 0;
}

void TPieSeries::SetExplodedSlice(int index, int value)
{
    checkIndex(index);
    if (FExploded.size() < Count())
        FExploded.resize(Count());
    if (FExploded.at(index) == value)
        return;
    FExploded[index] = value;
    notifyChanged();
}

// Builds the slices in point order, with any gathered slice at the end. Sizes are absolute values,
// so -30 takes as much room as 30. Null points are left out, and a total of 0 gives an empty list,
// which also avoids dividing by it below.
QList<TPieSeries::Slice> TPieSeries::slices() const
{
    QList<Slice> out;
    double total = 0;
    for (int i = 0; i < Count(); ++i) {
        if (!isNull(i))
            total += std::abs(YValue(i));
    }
    if (total <= 0)
        return out;
    double other = 0;
    for (int i = 0; i < Count(); ++i) {
        if (isNull(i))
            continue;
        const double value = std::abs(YValue(i));
        if (FOtherSlice->gathers(value, total)) {
            other += value;
            continue;
        }
        Slice slice;
        slice.index = i;
        slice.value = value;
        slice.color = pointQColor(i);
        slice.label = XLabel(i);
        out << slice;
    }
    if (other > 0) {
        Slice slice;
        slice.value = other;
        // The gathered slice stands for no single point, so it takes the palette colour that
        // follows the number of slices kept.
        slice.color = chart::paintColor(chart::paletteColor(int(out.size())));
        slice.label = FOtherSlice->Text();
        out << slice;
    }
    double angle = FRotationAngle;
    int biggest = -1;
    for (int i = 0; i < out.size(); ++i) {
        Slice &slice = out[i];
        slice.startAngle = angle;
        // A value of 30 in a total of 120 spans 90 degrees. The total covers the gathered points
        // as well, so the spans add up to a full circle.
        slice.span = slice.value * 360.0 / total;
        angle += slice.span;
        slice.explode = slice.index >= 0 && slice.index < FExploded.size() ? FExploded.at(slice.index) : 0;
        // The strict comparison makes the first of several equally large slices the biggest. The
        // gathered slice takes part too.
        if (biggest < 0 || slice.value > out.at(biggest).value)
            biggest = i;
    }
    // The larger of the two distances is used, so a slice already moved out further than
    // FExplodeBiggest is not pulled back.
    if (biggest >= 0 && FExplodeBiggest > 0)
        out[biggest].explode = qMax(out.at(biggest).explode, FExplodeBiggest);
    return out;
}

QColor TPieSeries::legendColor(int index) const
{
    return index < 0 ? seriesQColor() : pointQColor(index);
}

// ---- Own-drawn kinds ----------------------------------------------------------------------------

TChartShape::TChartShape(QObject *parent)
    : TChartSeries(parent), FBrush(new TChartBrush(this)), FPen(new TChartPen(this)), FFont(new TChartFont(this))
{
    // The two points must keep the order in which they are given. With ascending X, a second
    // corner to the left of the first would be stored ahead of it.
    XValues()->SetOrder(chart::ListOrder::None);
    adopt(FBrush);
    adopt(FPen);
    adopt(FFont);
    // The shape's two corners are its two points.
    AddXY(0, 0);
    AddXY(100, 100);
}

void TChartShape::SetText(const QStringList &lines)
{
    if (FText == lines)
        return;
    FText = lines;
    notifyChanged();
}

TArrowSeries::TArrowSeries(QObject *parent) : TPointSeries(parent)
{
    // EndX and EndY become lists 2 and 3, the places of x1 and y1 in AddArrow(). Swapping these
    // two calls would swap the coordinates of the arrow's end.
    FEndX = addValueList(QStringLiteral("EndX"));
    FEndY = addValueList(QStringLiteral("EndY"));
    Pointer()->SetStyle(chart::PointerStyle::Triangle);
}

int TArrowSeries::AddArrow(double x0, double y0, double x1, double y1, const QString &label, vcl::TColor color)
{
    return addPoint({x0, y0, x1, y1}, label, color);
}

// The base class covers the start points; the loop adds the end points, so an arrow from (0, 0) to
// (10, -5) needs X from 0 to 10 and Y from -5 to 0.
void TArrowSeries::extent(double *xmin, double *xmax, double *ymin, double *ymax) const
{
    TChartSeries::extent(xmin, xmax, ymin, ymax);
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        *xmin = qMin(*xmin, FEndX->Value(i));
        *xmax = qMax(*xmax, FEndX->Value(i));
        *ymin = qMin(*ymin, FEndY->Value(i));
        *ymax = qMax(*ymax, FEndY->Value(i));
    }
}

TGanttSeries::TGanttSeries(QObject *parent) : TPointSeries(parent)
{
    XValues()->SetName(QStringLiteral("Start"));
    // Tasks are ordered by their row, Y, and their start times may come in any order.
    XValues()->SetOrder(chart::ListOrder::None);
    YValues()->SetOrder(chart::ListOrder::Ascending);
    FEnd = addValueList(QStringLiteral("End"));
    FNext = addValueList(QStringLiteral("NextTask"));
    FConnectingPen = new TChartPen(this);
    adopt(FConnectingPen);
    Pointer()->SetStyle(chart::PointerStyle::Rectangle);
}

int TGanttSeries::AddGantt(double start, double end, double y, const QString &label)
{
    // The values follow the order of the lists: start, row, end, next task. A new task gets -1 as
    // its next task, which is no valid point index.
    return addPoint({start, y, end, -1}, label, vcl::clDefault);
}

void TGanttSeries::extent(double *xmin, double *xmax, double *ymin, double *ymax) const
{
    TChartSeries::extent(xmin, xmax, ymin, ymax);
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        *xmin = qMin(*xmin, FEnd->Value(i));
        *xmax = qMax(*xmax, FEnd->Value(i));
    }
    // Half a row is added above and below, so rows 0 to 3 need -0.5 to 3.5 and the outer bars are
    // not cut in half. With nothing visible the range is left as it was.
    if (first >= 0) {
        *ymin -= 0.5;
        *ymax += 0.5;
    }
}

TBubbleSeries::TBubbleSeries(QObject *parent) : TPointSeries(parent)
{
    FRadius = addValueList(QStringLiteral("Radius"));
    Pointer()->SetStyle(chart::PointerStyle::Circle);
}

int TBubbleSeries::AddBubble(double x, double y, double radius, const QString &label, vcl::TColor color)
{
    return addPoint({x, y, radius}, label, color);
}

void TBubbleSeries::extent(double *xmin, double *xmax, double *ymin, double *ymax) const
{
    TChartSeries::extent(xmin, xmax, ymin, ymax);
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        // The radius is in axis units and is used for both directions: a bubble at (10, 4) with
        // radius 2 needs X from 8 to 12 and Y from 2 to 6. abs() lets a negative radius widen the
        // range too.
        const double r = std::abs(FRadius->Value(i));
        *xmin = qMin(*xmin, XValue(i) - r);
        *xmax = qMax(*xmax, XValue(i) + r);
        *ymin = qMin(*ymin, YValue(i) - r);
        *ymax = qMax(*ymax, YValue(i) + r);
    }
}
