/*
 * Runs a chart widget on top of a Qt chart view: it builds the walls, axes, titles and legend,
 * keeps the ordered series list, and turns mouse input into zooming, panning and click signals.
 * Changes to a part or a series lead to invalidate, which only marks the layout stale;
 * ensureLayout rebuilds it when pixel positions are needed. Values become positions through four
 * Qt axes and four empty anchor series, one for each pairing of a horizontal with a vertical axis.
 * Zooming and scrolling share one saved axis state, so UndoZoom takes back both. Image, SVG and
 * print output go through renderTo, which lays the chart out afresh before painting.
 */
#include "platform/chart/customchart.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgGenerator>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <cmath>

namespace customchart_p {
namespace {

// The Qt axis slot of each side: left, top, right, bottom (the order of chart::AxisPosition).
constexpr Qt::Alignment sideAlignments[4] = {Qt::AlignLeft, Qt::AlignTop, Qt::AlignRight, Qt::AlignBottom};

} // namespace
} // namespace customchart_p

// Sets up the view, then the parts, then the change connections, and the Qt axes last. The
// connections come after the parts have their starting values, so that setup does not trigger
// invalidate through them.
TCustomChart::TCustomChart(QWidget *parent) : QChartView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRubberBand(QChartView::NoRubberBand);
    setRenderHint(QPainter::Antialiasing);
    // Repaints the whole viewport on each update, because background and foreground painting are
    // not bound to the areas of single scene items.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    QChart *qt = chart();
    // Qt's own legend, background and margins are turned off; the legend, walls and layout of this
    // class take their place.
    qt->legend()->hide();
    qt->setBackgroundVisible(false);
    qt->setBackgroundRoundness(0);
    qt->setMargins(QMargins());
    qt->layout()->setContentsMargins(0, 0, 0, 0);
    qt->setAnimationOptions(QChart::NoAnimation);

    FBackWall = new TChartWall(this, vcl::clWhite);
    FBottomWall = new TChartWall(this);
    FLeftWall = new TChartWall(this);
    FBottomAxis = new TChartAxis(this, chart::AxisPosition::Bottom, this);
    FLeftAxis = new TChartAxis(this, chart::AxisPosition::Left, this);
    FTopAxis = new TChartAxis(this, chart::AxisPosition::Top, this);
    FRightAxis = new TChartAxis(this, chart::AxisPosition::Right, this);
    FDepthAxis = new TChartAxis(this, chart::AxisPosition::Depth, this);
    // The depth axis starts hidden and has no Qt axis behind it; see qtAxis.
    FDepthAxis->SetVisible(false);
    FTitle = new TChartTitle(this);
    FFoot = new TChartTitle(this);
    FFoot->Font()->SetColor(vcl::clRed);
    FFoot->Font()->SetStyle(TChartFont::Italic);
    FFrame = new TChartPen(this);
    FGradient = new TChartGradient(this);
    FLegend = new TChartLegend(this);
    FView3DOptions = new TView3DOptions(this);
    // A part left out of this list would still change its own state, but the change would not mark
    // the layout stale or repaint the chart.
    for (ChartObject *part : std::initializer_list<ChartObject *>{
             FBackWall, FBottomWall, FLeftWall, FBottomAxis, FLeftAxis, FTopAxis, FRightAxis, FDepthAxis, FTitle, FFoot,
             FFrame, FGradient, FLegend, FView3DOptions})
        QObject::connect(part, &ChartObject::changed, this, &TCustomChart::invalidate);
    makeAxes();
    resize(400, 250);
}

// Clears each series' back pointer directly instead of going through SetParentChart, so seriesLeft
// does not run and no Qt objects are taken out one by one while the chart is being destroyed.
TCustomChart::~TCustomChart()
{
    // Series that belong to others outlive the chart: they forget it, and the Qt objects they
    // pushed go with the Qt chart.
    const QList<TChartSeries *> series = std::exchange(FSeries, {});
    // FSeries is already empty here, so anything that looks at the list during this loop finds no
    // series.
    for (TChartSeries *each : series) {
        QObject::disconnect(each, nullptr, this, nullptr);
        each->FChart.clear();
    }
}

// Creates the Qt axes and anchor series once, from the constructor. The index in FQtAxes equals
// the numeric AxisPosition, which qtAxis relies on, so the order of sideAlignments must not change
// on its own.
void TCustomChart::makeAxes()
{
    QChart *qt = chart();
    for (int side = 0; side < 4; ++side) {
        auto *axis = new QCategoryAxis();
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Only a starting range, so that the axis is valid before a layout has given it real
        // limits.
        axis->setRange(0, 1);
        qt->addAxis(axis, customchart_p::sideAlignments[side]);
        FQtAxes[side] = axis;
    }
    // One empty line series per pair of axes: the chart's mapping of values to positions there.
    for (int pair = 0; pair < 4; ++pair) {
        auto *anchor = new QLineSeries();
        anchor->setPen(QPen(Qt::NoPen));
        qt->addSeries(anchor);
        // Bit 0 of the pair picks top (1) over bottom (3), and bit 1 picks right (2) over left
        // (0). Pair 2, for example, is bottom with right. mapToChart builds its index with the
        // same bits, so both must change together.
        anchor->attachAxis(FQtAxes[(pair & 1) ? 1 : 3]);
        anchor->attachAxis(FQtAxes[(pair & 2) ? 2 : 0]);
        FAnchors[pair] = anchor;
    }
}

// Gives null for no axis, for the depth axis and for an axis of another chart. The depth test must
// come before the lookup, since FQtAxes holds only the four sides.
QCategoryAxis *TCustomChart::qtAxis(const TChartAxis *axis) const
{
    if (!axis || axis->Position() == chart::AxisPosition::Depth || axis->ParentChart() != this)
        return nullptr;
    return FQtAxes[int(axis->Position())];
}

// Picks the axes the series is tied to, converts both values with toScale, and lets Qt map the
// point through the anchor attached to that pair. The series needs no Qt series of its own for
// this.
QPointF TCustomChart::mapToChart(const TChartSeries &series, double x, double y) const
{
    const bool top = series.HorizAxis() == chart::HorizAxis::Top;
    const bool right = series.VertAxis() == chart::VertAxis::Right;
    // The Qt axes work on the axes' own scale.
    const TChartAxis *h = top ? FTopAxis : FBottomAxis;
    const TChartAxis *v = right ? FRightAxis : FLeftAxis;
    // Top with left gives anchor 1, bottom with right gives 2, and top with right gives 3.
    return chart()->mapToPosition(QPointF(h->toScale(x), v->toScale(y)), FAnchors[(top ? 1 : 0) | (right ? 2 : 0)]);
}

// Divides FDepth evenly among the slices and returns the front and back of the one holding this
// series. Both stay 0 without depth, and for a series that is inactive, uses no axes or is not in
// this chart.
void TCustomChart::seriesDepth(const TChartSeries &series, double *front, double *back) const
{
    *front = 0;
    *back = 0;
    if (FDepth <= 0 || !series.Active() || !series.usesAxes() || !FSeries.contains(const_cast<TChartSeries *>(&series)))
        return;
    // One slice per series in list order; bars side by side or stacked share their group's slice.
    int slices = 0;
    int mine = -1;
    QList<const TChartSeries *> placed;
    for (const TChartSeries *each : FSeries) {
        // A bar already placed with its group is skipped, or the group would take one slice per
        // member.
        if (!each->Active() || !each->usesAxes() || placed.contains(each))
            continue;
        QList<const TChartSeries *> together{each};
        if (const auto *bar = qobject_cast<const TCustomBarSeries *>(each); bar && bar->MultiBar() != chart::MultiBar::None) {
            for (const TCustomBarSeries *member : barGroup(*bar))
                together << member;
        }
        if (together.contains(&series))
            mine = slices;
        // The loop goes on after the series has been found, because the slice thickness depends on
        // the final count. With a depth of 30 and three slices, the second one runs from 10 to 20.
        placed << together;
        ++slices;
    }
    if (mine < 0 || slices == 0)
        return;
    *front = double(FDepth) * mine / slices;
    *back = double(FDepth) * (mine + 1) / slices;
}

// With depth the answer is yes before the series is even looked at. Without depth it is yes only
// for a series of this chart that uses axes and has at least one logarithmic axis.
bool TCustomChart::paintsSeries(const TChartSeries &series) const
{
    if (FDepth > 0)
        return true;
    if (!series.usesAxes() || series.ParentChart() != this)
        return false;
    return series.GetHorizAxis()->logScale() || series.GetVertAxis()->logScale();
}

// Projects a wall's corners to a polygon, with the front of the plot at depth 0 and its back at
// FDepth. The result is empty when there is no depth, when 3D walls are off, or for a wall that is
// not one of the three known here.
QPolygonF TCustomChart::wallFace(const TChartWall *wall) const
{
    if (FDepth <= 0 || !FView3DWalls)
        return {};
    const QRectF front(FChartRect);
    const double l = front.left(), r = front.right(), t = front.top(), b = front.bottom(), d = FDepth;
    using P = chart::BoxPoint;
    if (wall == FBackWall) {
        QPolygonF face = FProjection.face({P{l, t, d}, P{r, t, d}, P{r, b, d}, P{l, b, d}});
        // The back wall repeats its first corner to close the outline; the left and bottom walls
        // return just their four corners.
        return face << face.first();
    }
    if (wall == FLeftWall)
        return FProjection.face({P{l, b, 0}, P{l, t, 0}, P{l, t, d}, P{l, b, d}});
    if (wall == FBottomWall)
        return FProjection.face({P{l, b, 0}, P{r, b, 0}, P{r, b, d}, P{l, b, d}});
    return {};
}

chart::View3DSettings TCustomChart::view3DSettings() const
{
    const TView3DOptions &o = *FView3DOptions;
    return chart::View3DSettings{o.Rotation(), o.Elevation(),  o.Tilt(),      o.Zoom(),
                                 o.HorizOffset(), o.VertOffset(), o.Orthogonal()};
}

// Pies count as solids only in a 3D view that is not oblique. The test uses the current option
// values, not the projection kept from the last layout.
bool TCustomChart::drawsPieSolids() const
{
    return FView3D && !chart::ChartProjection::obliqueView(view3DSettings());
}

// Does no layout itself, so a run of property changes costs one layout later instead of one per
// change.
void TCustomChart::invalidate()
{
    FLayoutDirty = true;
    if (viewport())
        viewport()->update();
}

// FLayingOut stops a call made from within layoutChart from starting a second layout inside the
// first.
void TCustomChart::ensureLayout()
{
    if (FLayoutDirty && !FLayingOut)
        layoutChart();
}

void TCustomChart::SetBackImage(const QImage &image)
{
    FBackImage = image;
    invalidate();
}

// ---- Series -------------------------------------------------------------------------------------

TChartSeries *TCustomChart::Series(int index) const
{
    if (index < 0 || index >= FSeries.size())
        throw EChartError::badIndex(index);
    return FSeries.at(index);
}

// Only asks the series to change its parent; the list itself is updated in seriesJoined. A null
// series throws.
void TCustomChart::AddSeries(TChartSeries *series)
{
    if (!series)
        throw EChartError(QStringLiteral("No series to add"));
    series->SetParentChart(this);
}

void TCustomChart::RemoveSeries(TChartSeries *series)
{
    if (series && series->ParentChart() == this)
        series->SetParentChart(nullptr);
}

void TCustomChart::RemoveAllSeries()
{
    // The loop ends only because giving up the parent takes the series out of FSeries through
    // seriesLeft. Taking the last one each time leaves the order of the others alone.
    while (!FSeries.isEmpty())
        FSeries.last()->SetParentChart(nullptr);
}

// Enters a series in the list; a second call for the same series does nothing. Order matters in
// this list, since it decides depth slices, bar groups and which series a click hits first.
void TCustomChart::seriesJoined(TChartSeries *series)
{
    if (FSeries.contains(series))
        return;
    FSeries.append(series);
    QObject::connect(series, &ChartObject::changed, this, &TCustomChart::invalidate);
    // The series is already in the list here, but its colour is still clDefault, so it does not
    // block a palette colour for itself.
    if (series->SeriesColor() == vcl::clDefault)
        series->SetSeriesColor(freeSeriesColor());
    // The bar signature is reset wherever the membership or order of the series list changes:
    // here, in seriesLeft and in ExchangeSeries.
    FBarSignature.clear();
    invalidate();
}

// Undoes seriesJoined. The series leaves the list and loses its connections before its Qt objects
// are removed, so signals it sends during the removal no longer reach this chart.
void TCustomChart::seriesLeft(TChartSeries *series)
{
    FSeries.removeAll(series);
    QObject::disconnect(series, nullptr, this, nullptr);
    series->removeQt(*chart());
    FBarSignature.clear();
    invalidate();
}

void TCustomChart::ExchangeSeries(int a, int b)
{
    // These two calls are there for their range check: a bad index throws before anything has been
    // swapped.
    Series(a);
    Series(b);
    FSeries.swapItemsAt(a, b);
    FBarSignature.clear();
    invalidate();
}

void TCustomChart::SeriesUp(TChartSeries *series)
{
    const int index = int(FSeries.indexOf(series));
    // indexOf gives -1 for a series that is not in the list, so this one test covers both that
    // case and the series that is already first.
    if (index > 0)
        ExchangeSeries(index, index - 1);
}

void TCustomChart::SeriesDown(TChartSeries *series)
{
    const int index = int(FSeries.indexOf(series));
    if (index >= 0 && index + 1 < FSeries.size())
        ExchangeSeries(index, index + 1);
}

bool TCustomChart::IsFreeSeriesColor(vcl::TColor color, bool checkBackground) const
{
    for (const TChartSeries *series : FSeries) {
        if (series->SeriesColor() == color)
            return false;
    }
    if (checkBackground) {
        // A default background colour stands for the back wall's colour, so that is the one to
        // compare with.
        const vcl::TColor back = FBackColor == vcl::clDefault ? FBackWall->Color() : FBackColor;
        if (color == back || color == FColor)
            return false;
    }
    return true;
}

// Returns the first of 64 palette entries that no series uses. If all are taken, the number of
// series picks the entry, and the colour may then repeat.
vcl::TColor TCustomChart::freeSeriesColor(bool checkBackground) const
{
    for (int i = 0; i < 64; ++i) {
        const vcl::TColor color = chart::paletteColor(i);
        if (IsFreeSeriesColor(color, checkBackground))
            return color;
    }
    return chart::paletteColor(int(FSeries.size()));
}

// Bars set to MultiBar::None stand alone, so such a series gets a group of just itself. Otherwise
// the group is the active bars of the same kind that are not None, in list order; an inactive
// series is not part of its own group.
QList<TCustomBarSeries *> TCustomChart::barGroup(const TCustomBarSeries &series) const
{
    QList<TCustomBarSeries *> group;
    for (TChartSeries *each : FSeries) {
        auto *bar = qobject_cast<TCustomBarSeries *>(each);
        if (!bar || !bar->Active() || bar->kind() != series.kind())
            continue;
        if (bar->MultiBar() == chart::MultiBar::None && bar != &series)
            continue;
        group << bar;
    }
    if (series.MultiBar() == chart::MultiBar::None)
        return {const_cast<TCustomBarSeries *>(&series)};
    group.removeIf([](TCustomBarSeries *bar) { return bar->MultiBar() == chart::MultiBar::None; });
    return group;
}

// ---- Paging -------------------------------------------------------------------------------------

int TCustomChart::NumPages() const
{
    if (FMaxPointsPerPage <= 0)
        return 1;
    int most = 0;
    for (const TChartSeries *series : FSeries) {
        if (series->Active() && series->usesAxes())
            most = qMax(most, series->Count());
    }
    // Rounds up: 25 points at 10 per page give (25 + 9) / 10 = 3 pages.
    return qMax(1, (most + FMaxPointsPerPage - 1) / FMaxPointsPerPage);
}

// Pages count from 1, and a number out of range is moved to the nearest page. pageChange is sent
// only when the page really changes.
void TCustomChart::SetPage(int page)
{
    page = qBound(1, page, NumPages());
    if (page == FPage)
        return;
    FPage = page;
    invalidate();
    Q_EMIT pageChange();
}

void TCustomChart::NextPage()
{
    if (FPage < NumPages())
        SetPage(FPage + 1);
}

void TCustomChart::PreviousPage()
{
    if (FPage > 1)
        SetPage(FPage - 1);
}

// Gives the first and last point index of the current page, both inclusive. A last index of -1
// means that paging is off.
void TCustomChart::pageRange(int *first, int *last) const
{
    if (FMaxPointsPerPage <= 0) {
        *first = 0;
        *last = -1;
        return;
    }
    // FPage is limited again because the number of pages may have shrunk since SetPage. Page 3 at
    // 10 points per page gives 20 to 29 even if only 25 points exist, so callers must stop at the
    // real count.
    const int page = qBound(1, FPage, NumPages());
    *first = (page - 1) * FMaxPointsPerPage;
    *last = *first + FMaxPointsPerPage - 1;
}

// ---- Zoom and scroll ----------------------------------------------------------------------------

namespace customchart_p {
namespace {

// The order must stay the same between saving and undoing a zoom, since UndoZoom matches axes to
// saved states by index.
QList<TChartAxis *> sideAxes(const TCustomChart &chart)
{
    return {chart.LeftAxis(), chart.TopAxis(), chart.RightAxis(), chart.BottomAxis()};
}

} // namespace
} // namespace customchart_p

// Keeps the axis state from before the first zoom or scroll only. Later steps leave it alone, so
// UndoZoom goes all the way back and not one step.
void TCustomChart::saveAxesBeforeZoom()
{
    if (FZoomed)
        return;
    FBeforeZoom.clear();
    for (TChartAxis *axis : customchart_p::sideAxes(*this))
        FBeforeZoom << SavedAxis{axis->Automatic(), axis->AutomaticMinimum(), axis->AutomaticMaximum(),
                                 axis->Minimum(), axis->Maximum()};
    FZoomed = true;
}

// Sets the side axes to the values under a pixel rectangle. An empty rectangle returns before the
// axis state is saved, so it neither counts as a zoom nor sends the signal.
void TCustomChart::ZoomRect(const QRect &rect)
{
    ensureLayout();
    QRect r = rect.normalized();
    if (r.width() < 1 || r.height() < 1)
        return;
    if (!FProjection.isOblique()) {
        // A rectangle on a turned or zoomed plot: what it covers of the front plane.
        QPolygonF covered;
        // All four corners are needed: on a turned plot the covered area is no longer upright, and
        // its bounding rectangle is what the axes can show. Edges use left plus width, because
        // QRect::right() is one pixel less.
        for (const QPointF &corner : {QPointF(r.topLeft()), QPointF(r.left() + r.width(), r.top()),
                                      QPointF(r.left(), r.top() + r.height()), QPointF(r.left() + r.width(), r.top() + r.height())})
            covered << FProjection.unprojectOblique(corner, 0);
        r = covered.boundingRect().toRect();
        if (r.width() < 1 || r.height() < 1)
            return;
    }
    saveAxesBeforeZoom();
    for (TChartAxis *axis : customchart_p::sideAxes(*this)) {
        double a, b;
        if (axis->Horizontal()) {
            a = axis->pixelToValue(r.left());
            b = axis->pixelToValue(r.left() + r.width());
        } else {
            // Pixels grow downwards, so the bottom edge is read as the low end of a vertical axis.
            a = axis->pixelToValue(r.top() + r.height());
            b = axis->pixelToValue(r.top());
        }
        // An inverted axis yields the two values the other way round, hence the sorting.
        axis->SetMinMax(qMin(a, b), qMax(a, b));
    }
    Q_EMIT zoom();
}

// Values above 100 zoom in and values below zoom out. At 200 percent a range of 0 to 100 has
// centre 50 and half width 50 * 100 / 200 = 25, so it becomes 25 to 75.
void TCustomChart::ZoomPercent(double percent)
{
    // Written as a negated test so that NaN is turned away along with zero and negative values.
    if (!(percent > 0))
        return;
    ensureLayout();
    saveAxesBeforeZoom();
    for (TChartAxis *axis : customchart_p::sideAxes(*this)) {
        // About the middle of the axis's own scale (a logarithmic axis zooms by factors).
        double low, high;
        axis->scaledRange(&low, &high);
        const double centre = (low + high) / 2;
        const double half = (high - low) / 2 * 100.0 / percent;
        axis->SetMinMax(axis->fromScale(centre - half), axis->fromScale(centre + half));
    }
    Q_EMIT zoom();
}

void TCustomChart::UndoZoom()
{
    if (FZoomed) {
        const QList<TChartAxis *> axes = customchart_p::sideAxes(*this);
        for (int i = 0; i < axes.size() && i < FBeforeZoom.size(); ++i) {
            const SavedAxis &saved = FBeforeZoom.at(i);
            TChartAxis *axis = axes.at(i);
            // The limits go back first and the automatic flags after them, so that the flags are
            // set last and not disturbed by SetMinMax.
            axis->SetMinMax(saved.minimum, saved.maximum);
            axis->SetAutomaticMinimum(saved.automaticMinimum);
            axis->SetAutomaticMaximum(saved.automaticMaximum);
            axis->SetAutomatic(saved.automatic);
        }
        FZoomed = false;
        FBeforeZoom.clear();
    }
    // Sent even when there was no zoom to undo.
    Q_EMIT undoZoom();
}

// Moves the shown axes that the panning mode allows by a pixel distance. Listeners of allowScroll
// can adjust the new limits or refuse them for each axis separately.
void TCustomChart::scrollBy(const QPoint &delta)
{
    if (FAllowPanning == chart::PanningMode::None)
        return;
    ensureLayout();
    // A drag across a turned or zoomed plot moves it by what the drag covers of the front plane.
    QPoint step = delta;
    if (!FProjection.isOblique()) {
        const QPointF centre = FProjection.plane(0).map(QRectF(FChartRect).center());
        // Taking the difference of two unprojected points, the plot centre with and without the
        // drag, leaves just the movement and drops the position.
        step = (FProjection.unprojectOblique(centre + QPointF(delta), 0) - FProjection.unprojectOblique(centre, 0)).toPoint();
    }
    // A listener of allowScroll may delete the chart, so this pointer is checked before members
    // are used again.
    QPointer<TCustomChart> self(this);
    bool moved = false;
    for (TChartAxis *axis : customchart_p::sideAxes(*this)) {
        const bool horizontal = axis->Horizontal();
        if (!axis->isShown())
            continue;
        if (horizontal && FAllowPanning == chart::PanningMode::Vertical)
            continue;
        if (!horizontal && FAllowPanning == chart::PanningMode::Horizontal)
            continue;
        const int pixels = horizontal ? step.x() : step.y();
        // An axis with no length would divide by zero in the shift below.
        if (pixels == 0 || axis->startPos() == axis->endPos())
            continue;
        // Dragging moves the data with the mouse: the range moves the other way.
        // On the axis's own scale: a logarithmic axis moves by a factor.
        double low, high;
        axis->scaledRange(&low, &high);
        // For an axis 200 pixels long showing 0 to 10, a drag of 20 pixels to the right gives -20
        // / 200 * 10 = -1, so the range becomes -1 to 9 and the data follows the mouse.
        const double shift = -double(pixels) / (axis->endPos() - axis->startPos()) * (high - low)
                             * (axis->Inverted() ? -1.0 : 1.0);
        double minimum = axis->fromScale(low + shift);
        double maximum = axis->fromScale(high + shift);
        bool allow = true;
        Q_EMIT allowScroll(axis, minimum, maximum, allow);
        if (!self)
            return;
        if (!allow)
            continue;
        // Saved only once an axis is really about to move, so a scroll refused for all axes leaves
        // nothing to undo.
        if (!moved)
            saveAxesBeforeZoom();
        axis->SetMinMax(minimum, maximum);
        moved = true;
    }
    if (moved)
        Q_EMIT scroll();
}

// ---- Hit tests ----------------------------------------------------------------------------------

TCustomChart::ClickedPart TCustomChart::CalcClickedPart(const QPoint &point, ClickedPart start) const
{
    const_cast<TCustomChart *>(this)->ensureLayout();
    ClickedPart part = start;
    const int x = point.x();
    const int y = point.y();
    if (FLegend->Visible() && FLegend->RectLegend().contains(point)) {
        part.part = chart::ClickedPart::Legend;
        // Stays -1 for a click inside the legend but outside its rows.
        part.pointIndex = -1;
        for (int i = 0; i < FLegendRows.size(); ++i) {
            if (FLegendRows.at(i).contains(point))
                part.pointIndex = i;
        }
        return part;
    }
    // Runs from the last series to the first, so where two overlap the later one in the list gets
    // the click.
    for (int i = int(FSeries.size()) - 1; i >= 0; --i) {
        TChartSeries *series = FSeries.at(i);
        if (!series->Active())
            continue;
        const int index = series->Clicked(point.x(), point.y());
        if (index >= 0) {
            part.part = chart::ClickedPart::Series;
            part.pointIndex = index;
            part.series = series;
            return part;
        }
    }
    // The axes and the plot lie on the front plane.
    const QPoint front = FProjection.unprojectOblique(QPointF(point), 0).toPoint();
    for (TChartAxis *axis : customchart_p::sideAxes(*this)) {
        if (axis->isShown() && axis->axisRect().contains(front)) {
            part.part = chart::ClickedPart::Axis;
            part.axis = axis;
            return part;
        }
    }
    if (FTitle->Clicked(x, y)) {
        part.part = chart::ClickedPart::Title;
        return part;
    }
    if (FFoot->Clicked(x, y)) {
        part.part = chart::ClickedPart::Foot;
        return part;
    }
    if (FChartRect.contains(front)) {
        part.part = chart::ClickedPart::ChartRect;
        return part;
    }
    return part;
}

// Margins are cut to whole pixels. A page of 1000 by 800 loses 150 on the left and right and 120
// above and below, which leaves 700 by 560.
QRect TCustomChart::ChartPrintRect(const QRect &page) const
{
    // Fifteen percent of the page clear on every side.
    const int dx = page.width() * 15 / 100;
    const int dy = page.height() * 15 / 100;
    return page.adjusted(dx, dy, -dx, -dy);
}

// ---- Mouse --------------------------------------------------------------------------------------

void TCustomChart::mousePressEvent(QMouseEvent *event)
{
    FPressPos = event->position().toPoint();
    FLastDragPos = FPressPos;
    FPressButton = event->button();
    FDragging = false;
    FRubberBand = QRect();
    event->accept();
}

void TCustomChart::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && FPressButton == Qt::LeftButton && FAllowZoom) {
        // A small movement still counts as a click: an offset of 3 and 1 adds up to 4 and is no
        // drag, 3 and 2 is. Once dragging has begun the distance no longer matters, so the band
        // can shrink again.
        if (FDragging || (pos - FPressPos).manhattanLength() > 4) {
            FDragging = true;
            FRubberBand = QRect(FPressPos, pos).normalized();
            viewport()->update();
        }
    } else if ((event->buttons() & Qt::RightButton) && FPressButton == Qt::RightButton
               && FAllowPanning != chart::PanningMode::None) {
        if (FDragging || (pos - FPressPos).manhattanLength() > 2) {
            FDragging = true;
            // Panning works in steps from the last position. The first step starts at the press
            // position, so the distance covered before the drag was recognised is not lost.
            const QPoint delta = pos - FLastDragPos;
            FLastDragPos = pos;
            scrollBy(delta);
        }
    }
    event->accept();
}

void TCustomChart::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool dragged = FDragging;
    FDragging = false;
    if (dragged && FPressButton == Qt::LeftButton && event->button() == Qt::LeftButton) {
        const QRect band = FRubberBand;
        FRubberBand = QRect();
        viewport()->update();
        // Dragging down and right zooms in; up or left undoes the zoom.
        if (pos.x() > FPressPos.x() && pos.y() > FPressPos.y())
            ZoomRect(band);
        else
            UndoZoom();
    } else if (!dragged && event->button() == FPressButton) {
        clicked(pos, event->button(), event->modifiers(), false);
    }
    // Also keeps a double click from sending one more single click: its second press arrives as a
    // double-click event, which does not set FPressButton, so the release after it matches no
    // button.
    FPressButton = Qt::NoButton;
    event->accept();
}

void TCustomChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    clicked(event->position().toPoint(), event->button(), event->modifiers(), true);
    event->accept();
}

void TCustomChart::wheelEvent(QWheelEvent *event)
{
    // The view never scrolls its scene; the wheel is the form's.
    event->ignore();
}

// Turns a hit into signals. Double clicks are reported for series only; a single click on the
// title, the foot, the plot area or nothing at all counts as a background click.
void TCustomChart::clicked(const QPoint &pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool dbl)
{
    const ClickedPart part = CalcClickedPart(pos);
    QPointer<TCustomChart> self(this);
    switch (part.part) {
    case chart::ClickedPart::Series: {
        QPointer<TChartSeries> series = part.series;
        if (!series)
            return;
        if (dbl) {
            Q_EMIT series->doubleClicked(part.pointIndex, button, modifiers, pos);
            return;
        }
        Q_EMIT series->clicked(part.pointIndex, button, modifiers, pos);
        // A listener may delete the series or the whole chart, so both are checked before each
        // further signal.
        if (!self || !series)
            return;
        Q_EMIT clickSeries(series, part.pointIndex, button, modifiers, pos);
        if (!self || !series)
            return;
        if (auto *custom = qobject_cast<TCustomSeries *>(series.data()); custom && custom->Pointer()->Visible())
            Q_EMIT custom->clickPointer(part.pointIndex, pos.x(), pos.y());
        return;
    }
    case chart::ClickedPart::Axis:
        if (!dbl && part.axis)
            Q_EMIT clickAxis(part.axis, button, modifiers, pos);
        return;
    case chart::ClickedPart::Legend:
        if (!dbl)
            Q_EMIT clickLegend(button, modifiers, pos);
        return;
    default:
        if (!dbl)
            Q_EMIT clickBackground(button, modifiers, pos);
        return;
    }
}

// ---- Output -------------------------------------------------------------------------------------

void TCustomChart::renderTo(QPainter &painter)
{
    layoutChart();
    const QRectF area(rect());
    painter.save();
    drawBackground(&painter, area);
    scene()->render(&painter, area, area, Qt::IgnoreAspectRatio);
    drawForeground(&painter, area);
    painter.restore();
}

QImage TCustomChart::toImage()
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is painted with
    // transparency.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderTo(painter);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

QByteArray TCustomChart::toSvg()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size());
    generator.setViewBox(QRect(QPoint(0, 0), size()));
    // The generator writes the title as it is given: markup characters must come escaped.
    generator.setTitle(FTitle->Text().join(u' ').toHtmlEscaped());
    QPainter painter(&generator);
    renderTo(painter);
    // The generator writes its document when painting ends, so the buffer must not be read before
    // this.
    painter.end();
    return buffer.data();
}

// Stretches the chart to fill the target, with separate factors for width and height, so
// proportions change if the shapes differ. A 400 by 250 chart on an 800 by 500 target is scaled by
// 2 both ways.
void TCustomChart::printTo(QPainter &painter, const QRect &target)
{
    if (width() <= 0 || height() <= 0 || target.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(double(target.width()) / width(), double(target.height()) / height());
    renderTo(painter);
    painter.restore();
}

void TCustomChart::CopyToClipboardBitmap()
{
    QApplication::clipboard()->setImage(toImage());
}

// Offers the chart as SVG and as a bitmap together, so the receiving program can take the form it
// understands. The argument has no effect.
void TCustomChart::CopyToClipboardMetafile(bool)
{
    auto *data = new QMimeData();
    data->setData(QStringLiteral("image/svg+xml"), toSvg());
    data->setImageData(toImage());
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
}

bool TCustomChart::IsScreenHighColor() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the answer is yes; otherwise the colour depth must be above 8 bits.
    return !screen || screen->depth() > 8;
}
