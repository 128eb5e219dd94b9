// How each kind of series draws: what it pushes to Qt Charts, what it paints itself (pointers,
// styled bars, the kinds Qt Charts lacks) and which point lies under a pixel.

#include "platform/chart/chartseries.h"

#include "platform/chart/customchart.h"

#include <QtMath>
#include <QGraphicsObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QScatterSeries>

#include <algorithm>
#include <cmath>

namespace seriesdraw_p {
namespace {

// The item an own-drawn series paints into: a child of the Qt chart covering it, painting with the
// chart's own mapping of values to positions.
class OwnSeriesItem : public QGraphicsObject {
public:
    // The QChart passed to the base constructor becomes the parent item, so Qt deletes this item
    // together with the chart and hides it with the chart. The item stays at position (0, 0),
    // which makes its own coordinates the same as the chart's.
    OwnSeriesItem(TChartSeries *series, TCustomChart *view, QChart *chart)
        : QGraphicsObject(chart), FSeries(series), FView(view), FChart(chart)
    {
        // Among the chart's child items the higher z value is painted later, so the series lies
        // over every sibling below 10.
        setZValue(10);
    }

    // The whole chart is claimed, not just the area the series covers. The scene uses this
    // rectangle to decide what to repaint, so anything painted outside it could be left behind or
    // cut off. Once the chart is gone the rectangle is empty.
    QRectF boundingRect() const override { return FChart ? FChart->rect() : QRectF(); }

    // The item holds no picture of its own: it sets up clip, antialiasing and depth, then hands
    // the series a function that turns values into chart positions. All painter changes lie
    // between save and restore, so the next item gets the painter as it was.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (!FSeries || !FView || !FChart || !FSeries->Active())
            return;
        painter->save();
        // The clip is set before the plane's transform is applied, so it is read in the chart's
        // coordinates. In depth the flat plot area would cut off what the projection moves outside
        // it, so the bounds of the whole projected box are used instead.
        if (FView->ClipPoints())
            painter->setClipRect(FView->depth() > 0 ? FView->projection().bounds() : FChart->plotArea());
        painter->setRenderHint(QPainter::Antialiasing);
        // In depth the series stands at its slice's front.
        double front, back;
        // Both depths are filled in by the call; only the front is needed, since paintItem draws a
        // flat picture on that one plane.
        FView->seriesDepth(*FSeries, &front, &back);
        // With true the plane is combined with the transform the painter already carries for this
        // item. Replacing it would lose the item's place in the view.
        painter->setTransform(FView->projection().plane(front), true);
        // The mapping captures guarded pointers by value, not the item itself. Should the view or
        // the series be deleted while paintItem runs, later calls give (0, 0) and do not read a
        // dead object.
        QPointer<TCustomChart> view = FView;
        QPointer<TChartSeries> series = FSeries;
        FSeries->paintItem(*painter, [view, series](double x, double y) {
            return view && series ? view->mapToChart(*series, x, y) : QPointF();
        });
        painter->restore();
    }

private:
    // QPointers turn null when their object is deleted. The item does not own the series or the
    // view, and paint and boundingRect test for null before they use any of the three.
    QPointer<TChartSeries> FSeries;
    QPointer<TCustomChart> FView;
    QPointer<QChart> FChart;
};

// Finds the nearest point of the segment by projecting p onto its line and clamping the result to
// the ends. For a = (0, 0) and b = (10, 0), the point (5, 3) gives t = 0.5 and distance 3, while
// (13, 4) gives t = 1.3, clamped to 1, and distance 5 from b.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // Two equal ends give a squared length of 0. Then t stays 0, which avoids the division and
    // measures the distance to that single point.
    double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
    t = qBound(0.0, t, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// Keeps the style of the chart pen but forces the given colour, whatever colour toQPen settled on.
// A pen that does not draw becomes NoPen, so callers can set the result without a test of their
// own.
QPen linePen(const TChartPen &pen, const QColor &color)
{
    if (!pen.draws())
        return QPen(Qt::NoPen);
    QPen out = pen.toQPen(color);
    out.setColor(color);
    // Qt takes a width of 0 as a cosmetic pen that ignores the painter's scale. Raising it to 1
    // lets thin lines scale like the others.
    out.setWidth(qMax(1, pen.Width()));
    return out;
}

// Must run after the series was added to the chart: Qt Charts refuses to attach an axis to a
// series that is in no chart. A null axis is skipped, which leaves that direction without one.
void attachAxes(QChart &chart, QAbstractSeries *qt, TCustomChart *owner, const TChartSeries &series)
{
    if (QCategoryAxis *h = owner->qtAxis(series.GetHorizAxis()))
        qt->attachAxis(h);
    if (QCategoryAxis *v = owner->qtAxis(series.GetVertAxis()))
        qt->attachAxis(v);
    (void)chart;
}

// The faces of a box in depth: `front` in the series' picture, reaching back to the series' back.
// Those that face the viewer are drawn, but the front (the caller draws it, in its style): the
// top and bottom a shade darker than the front, the sides and the back two shades when `dark`.
// Returns whether the front faces the viewer.
bool paintBoxFaces(QPainter &painter, const QRectF &front, const SeriesView &view, const QColor &color, bool dark)
{
    // No depth means there are no sides to draw. True tells the caller to draw the front, so flat
    // bars take the same path as bars in depth.
    if (view.back <= view.front)
        return true;
    const chart::ChartProjection oblique;
    // A view without a projection of its own falls back to a default-constructed one, which lives
    // on the stack for as long as the reference is used.
    const chart::ChartProjection &projection = view.projection ? *view.projection : oblique;
    // The box's corners on the front plane; f and k its front and back depth.
    using P = chart::BoxPoint;
    // Only x and y are taken from these two corners; the depths of the faces come from f and k
    // below.
    const P topLeft = view.boxPoint(front.topLeft(), 0), bottomRight = view.boxPoint(front.bottomRight(), 0);
    const double l = topLeft.x, r = bottomRight.x, t = topLeft.y, b = bottomRight.y;
    const double f = view.front, k = view.back;
    struct Face {
        std::array<P, 4> corners;
        int shade;
    };
    // The order of the corners matters: each face goes round clockwise as seen from outside the
    // box, and that is how the projection tells whether it faces the viewer. Two swapped corners
    // would hide a visible face or show a hidden one. No sorting is needed, because the facing
    // sides of a box never cover each other. A shade is the factor for QColor::darker: a
    // brightness of 240 becomes 200 at 120 and 160 at 150.
    const Face faces[] = {
        {{P{l, t, k}, P{r, t, k}, P{r, t, f}, P{l, t, f}}, 120}, // top
        {{P{l, b, f}, P{r, b, f}, P{r, b, k}, P{l, b, k}}, 120}, // bottom
        {{P{r, t, f}, P{r, t, k}, P{r, b, k}, P{r, b, f}}, 150}, // right
        {{P{l, t, k}, P{l, t, f}, P{l, b, f}, P{l, b, k}}, 150}, // left
        {{P{r, t, k}, P{l, t, k}, P{l, b, k}, P{r, b, k}}, 150}, // back
    };
    // The projection yields polygons on the screen, but the painter still works in the series'
    // picture. Mapping them back through the inverse cancels the painter's transform, so they land
    // where the projection put them.
    const QTransform fromScreen = view.toScreen().inverted();
    for (const Face &face : faces) {
        bool facing = false;
        const QPolygonF polygon = projection.face(face.corners, &facing);
        if (!facing)
            continue;
        painter.setBrush(dark ? color.darker(face.shade) : color);
        painter.drawPolygon(fromScreen.map(polygon));
    }
    // The front is tested with the same winding rule but not drawn. With false the caller skips
    // it, since the back drawn above is then what the viewer sees.
    bool frontFacing = false;
    projection.face({P{l, t, f}, P{r, t, f}, P{r, b, f}, P{l, b, f}}, &frontFacing);
    return frontFacing;
}

// A polygon for a bar of that style in `rect`, its value end at the top (or right when sideways).
QPainterPath barPath(chart::BarStyle style, const QRectF &rect, bool sideways, bool upward)
{
    QPainterPath path;
    // The tip is the middle of the value's end. Upward means that the value lies on the positive
    // side of the origin, so a vertical bar has its tip at the top, and a downward one at the
    // bottom, because y grows downwards.
    const QPointF tip = sideways ? QPointF(upward ? rect.right() : rect.left(), rect.center().y())
                                 : QPointF(rect.center().x(), upward ? rect.top() : rect.bottom());
    // The base corners lie at the origin's end and the top corners at the value's end, so the
    // shapes below need no direction of their own. For a rectangle at (10, 20), 30 wide and 40
    // high, an upward bar has its base at y = 60, its top at y = 20 and its tip at (25, 20);
    // downward, the base is at y = 20 and the tip at (25, 60).
    QPointF base1, base2, top1, top2;
    if (sideways) {
        const double b = upward ? rect.left() : rect.right();
        const double t = upward ? rect.right() : rect.left();
        base1 = QPointF(b, rect.top());
        base2 = QPointF(b, rect.bottom());
        top1 = QPointF(t, rect.top());
        top2 = QPointF(t, rect.bottom());
    } else {
        const double b = upward ? rect.bottom() : rect.top();
        const double t = upward ? rect.top() : rect.bottom();
        base1 = QPointF(rect.left(), b);
        base2 = QPointF(rect.right(), b);
        top1 = QPointF(rect.left(), t);
        top2 = QPointF(rect.right(), t);
    }
    switch (style) {
    case chart::BarStyle::Pyramid:
        path.addPolygon(QPolygonF({base1, base2, tip}));
        path.closeSubpath();
        break;
    case chart::BarStyle::InvPyramid: {
        // The broad end is at the value and the point stands on the middle of the origin's end,
        // the reverse of the pyramid.
        const QPointF baseMid = (base1 + base2) / 2;
        path.addPolygon(QPolygonF({top1, top2, baseMid}));
        path.closeSubpath();
        break;
    }
    case chart::BarStyle::Ellipse:
        path.addEllipse(rect);
        break;
    case chart::BarStyle::Arrow: {
        // A shaft of half the width and a head of the full width over the last third.
        QPolygonF arrow;
        // The sign dir points from the base to the tip along x. In a bar 90 wide and 40 high that
        // runs right, the tip is at x = 90, the head starts at 90 - 30 = 60 and the shaft lies
        // between y = 10 and y = 30. Running left, the tip is at 0 and the head starts at 30.
        if (sideways) {
            const double dir = upward ? 1 : -1;
            const double headStart = tip.x() - dir * rect.width() / 3;
            const double q = rect.height() / 4;
            arrow << QPointF(base1.x(), rect.top() + q) << QPointF(headStart, rect.top() + q)
                  << QPointF(headStart, rect.top()) << tip << QPointF(headStart, rect.bottom())
                  << QPointF(headStart, rect.bottom() - q) << QPointF(base1.x(), rect.bottom() - q);
        } else {
            // The sign is the opposite of the sideways case because y grows downwards. An upward
            // bar from y = 90 to y = 0 has its tip at 0 and its head starting at 0 + 30 = 30.
            const double dir = upward ? -1 : 1;
            const double headStart = tip.y() - dir * rect.height() / 3;
            const double q = rect.width() / 4;
            arrow << QPointF(rect.left() + q, base1.y()) << QPointF(rect.left() + q, headStart)
                  << QPointF(rect.left(), headStart) << tip << QPointF(rect.right(), headStart)
                  << QPointF(rect.right() - q, headStart) << QPointF(rect.right() - q, base1.y());
        }
        path.addPolygon(arrow);
        path.closeSubpath();
        break;
    }
    // These three share one outline. What tells a cylinder or a gradient bar from a plain one is
    // the brush, and the cylinder's end cap, which TCustomBarSeries::paintOwn adds.
    case chart::BarStyle::Rectangle:
    case chart::BarStyle::Cilinder:
    case chart::BarStyle::RectGradient:
        path.addRect(rect);
        break;
    }
    return path;
}


// A bar style drawn as a solid of its own in depth (a box is drawn by paintBoxFaces).
bool solidStyle(chart::BarStyle style)
{
    // Painting, pointAt and pointOnScreen all ask this one function, so a bar is drawn and clicked
    // by the same rule. A style added here also needs a shape in solidBarFaces and barPath.
    return style == chart::BarStyle::Pyramid || style == chart::BarStyle::InvPyramid || style == chart::BarStyle::Ellipse
           || style == chart::BarStyle::Arrow;
}

// A face of a solid bar on the screen, with the shade its side takes (percent darker; 100 for the
// front, which takes the bar's own brush).
struct ScreenFace {
    QPolygonF polygon;
    int shade = 100;
};

// The shade of a face by which way it faces (its outward normal): the front as it is, the top and
// bottom a shade darker, the sides and the back two.
int shadeOf(double nx, double ny, double nz)
{
    // The normal may have any length, so it is scaled here; one of length zero gets the side's
    // shade. Depth grows away from the viewer, which makes a negative nz the front.
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length <= 0)
        return 150;
    if (nz / length < -0.7)
        return 100;
    // The shade starts at 120 and gains up to 30 for facing sideways and up to 30 for facing back.
    // The top (0, -1, 0) gives 120, the right side (1, 0, 0) gives 150, and a slope of (0.6, -0.8,
    // 0) gives 120 + 18 = 138. A slope that leans forward with nz at or above -0.7 gets nothing
    // for its depth.
    return int(std::lround(120 + 30 * std::abs(nx) / length + 30 * std::max(0.0, nz / length)));
}

// The faces of a bar of a solid style (pyramid, inverted pyramid, ellipse, arrow) that face the
// viewer, in drawing order, on the screen. `rect` is the bar's front in the series' picture; the
// solid reaches from the series' front to its back. A pyramid stands on the whole of its base (as
// wide as the bar, as deep as the series) with its apex in the middle of the other end; an ellipse
// and an arrow are their front shapes carried back through the depth.
QList<ScreenFace> solidBarFaces(chart::BarStyle style, const QRectF &rect, bool sideways, bool upward,
                                const SeriesView &view)
{
    QList<ScreenFace> out;
    // Without depth there is no solid and the list stays empty. Both callers check the depth first
    // and treat a flat bar as a plain shape.
    if (view.back <= view.front)
        return out;
    const chart::ChartProjection oblique;
    const chart::ChartProjection &projection = view.projection ? *view.projection : oblique;
    const double f = view.front, k = view.back;
    using P = chart::BoxPoint;
    auto at = [&](const QPointF &p, double z) { return view.boxPoint(p, z); };
    auto onScreen = [&](const QList<P> &corners) {
        QPolygonF polygon;
        for (const P &p : corners)
            polygon << projection.project(p);
        return polygon;
    };
    // Corners going round clockwise as seen from outside face the viewer when they go round
    // clockwise on the screen.
    auto facing = [&](const QPolygonF &polygon) { return chart::ChartProjection::screenArea(polygon) > 1e-9; };
    QList<chart::Placed<ScreenFace>> sides;
    // A side is stored with the distance of the mean of its corners from the viewer, which is the
    // key for sorting the sides later. The pyramids skip this, as their faces need no order.
    auto place = [&](const QList<P> &corners, const QPolygonF &polygon, int shade) {
        double x = 0, y = 0, z = 0;
        for (const P &p : corners) {
            x += p.x;
            y += p.y;
            z += p.z;
        }
        const double n = double(corners.size());
        sides << chart::Placed<ScreenFace>{ScreenFace{polygon, shade}, projection.distance(x / n, y / n, z / n)};
    };

    if (style == chart::BarStyle::Pyramid || style == chart::BarStyle::InvPyramid) {
        // The base at the origin's end (the value's for the inverted one), the apex at the other.
        const bool baseAtOrigin = style == chart::BarStyle::Pyramid;
        QList<P> base;
        P apex;
        const double zm = (f + k) / 2;
        if (sideways) {
            // Equal flags put the base on the left: a pyramid with a positive value, or an
            // inverted one with a negative value. In the other two cases the base is on the right
            // and the apex on the left.
            const bool left = baseAtOrigin == upward;
            const double b = left ? rect.left() : rect.right();
            const double a = left ? rect.right() : rect.left();
            base = {at({b, rect.top()}, f), at({b, rect.bottom()}, f), at({b, rect.bottom()}, k), at({b, rect.top()}, k)};
            apex = at({a, rect.center().y()}, zm);
        } else {
            const bool bottom = baseAtOrigin == upward;
            const double b = bottom ? rect.bottom() : rect.top();
            const double a = bottom ? rect.top() : rect.bottom();
            base = {at({rect.left(), b}, f), at({rect.right(), b}, f), at({rect.right(), b}, k), at({rect.left(), b}, k)};
            apex = at({rect.center().x(), a}, zm);
        }
        // A convex solid: each face is turned to go round clockwise from outside, found by its
        // normal pointing away from the middle; facing faces never cover one another.
        P middle{apex.x, apex.y, apex.z};
        // The sum starts at the apex and adds the mean of the four base corners; halving it gives
        // the point midway between the two, which lies inside the solid. With the apex at y = 0
        // and the base at y = 40 the middle is at y = 20. Any inner point would do for telling
        // outwards from inwards.
        for (const P &p : base) {
            middle.x += p.x / 4;
            middle.y += p.y / 4;
            middle.z += p.z / 4;
        }
        middle = P{middle.x / 2, middle.y / 2, middle.z / 2};
        // The base comes first, then one triangle for each of its edges; the remainder closes the
        // ring from the fourth corner back to the first.
        QList<QList<P>> faces{base};
        for (int i = 0; i < 4; ++i)
            faces << QList<P>{base.at(i), base.at((i + 1) % 4), apex};
        for (QList<P> &corners : faces) {
            // Newell's normal of the corners as they go; outwards it must point for clockwise.
            double nx = 0, ny = 0, nz = 0, cx = 0, cy = 0, cz = 0;
            // Adding up over all edges gives one normal for the four-cornered base and the
            // triangles alike, and does not depend on three chosen corners that might lie on one
            // line. The same pass finds the centre of the face.
            for (qsizetype i = 0; i < corners.size(); ++i) {
                const P &a = corners.at(i);
                const P &b = corners.at((i + 1) % corners.size());
                nx += (a.y - b.y) * (a.z + b.z);
                ny += (a.z - b.z) * (a.x + b.x);
                nz += (a.x - b.x) * (a.y + b.y);
                cx += a.x / corners.size();
                cy += a.y / corners.size();
                cz += a.z / corners.size();
            }
            // For corners going clockwise from outside these sums point into the solid: the front
            // square (0, 0), (1, 0), (1, 1), (0, 1) gives nz = 2, away from the viewer. A sum that
            // points away from the middle therefore means the corners run the wrong way, and they
            // are reversed together with the normal. The outward normal that shadeOf wants is the
            // negative of the result.
            if (nx * (cx - middle.x) + ny * (cy - middle.y) + nz * (cz - middle.z) > 0) {
                std::reverse(corners.begin(), corners.end());
                nx = -nx;
                ny = -ny;
                nz = -nz;
            }
            const QPolygonF polygon = onScreen(corners);
            if (facing(polygon))
                out << ScreenFace{polygon, shadeOf(-nx, -ny, -nz)};
        }
        return out;
    }

    // A prism: the front shape, going round clockwise, carried back.
    QPolygonF shape = barPath(style, rect, sideways, upward).toFillPolygon();
    // The fill polygon comes closed, with its first point repeated at the end. The repeat is
    // dropped, since it would add an edge of no length and spoil the wrap-around indexing below.
    if (shape.size() > 1 && shape.first() == shape.last())
        shape.removeLast();
    // Fewer than three points enclose no area, so there is nothing to carry back through the
    // depth.
    if (shape.size() < 3)
        return out;
    // The winding of barPath depends on the bar's direction, as an upward and a downward arrow
    // mirror each other. Making it clockwise here is what lets the facing tests and the normal
    // formula below hold for both.
    if (chart::ChartProjection::screenArea(shape) < 0)
        std::reverse(shape.begin(), shape.end());
    const bool smooth = style == chart::BarStyle::Ellipse;
    // The sides, each edge's own; a smooth side's facing edges run together into one polygon.
    QList<int> run;
    // Turns the collected edges into one polygon: along their starts at the back, across at the
    // last edge's end, then home along the front. A single edge a to b gives a back, b back, b
    // front, a front, the same order as in the facing test below. An empty run adds nothing, so
    // extra calls do no harm.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        QList<P> corners;
        for (int i : std::as_const(run))
            corners << at(shape.at(i), k);
        corners << at(shape.at((run.last() + 1) % shape.size()), k);
        corners << at(shape.at((run.last() + 1) % shape.size()), f);
        for (qsizetype j = run.size() - 1; j >= 0; --j)
            corners << at(shape.at(run.at(j)), f);
        // The normal is taken from the first start to the last end. A top edge from (0, 0) to (10,
        // 0) gives (0, -10), which points up and is shaded 120; a right edge from (0, 0) to (0,
        // 10) gives (10, 0) and 150. A smooth run covers many directions and takes the fixed 135.
        const QPointF a = shape.at(run.first()), b = shape.at((run.last() + 1) % shape.size());
        // The outward normal of a clockwise edge (y down) a -> b is (dy, -dx) on the front plane.
        place(corners, onScreen(corners), smooth ? 135 : shadeOf(b.y() - a.y(), -(b.x() - a.x()), 0));
        run.clear();
    };
    const qsizetype n = shape.size();
    // A smooth shape's run may go round past its first edge: start after an edge that does not face.
    qsizetype first = 0;
    // The facing of every edge is worked out before any run is built, because the starting point
    // depends on all of them. With six edges of which 5, 0 and 1 face the viewer, the last one
    // that does not is 4, so the walk starts at 5 and keeps 5, 0, 1 together. From 0 it would
    // split them in two. When first ends up equal to n, the remainder below brings it back to 0.
    QList<bool> edgeFaces(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = shape.at(i), b = shape.at((i + 1) % n);
        edgeFaces[i] = facing(onScreen({at(a, k), at(b, k), at(b, f), at(a, f)}));
        if (!edgeFaces.at(i))
            first = i + 1;
    }
    for (qsizetype j = 0; j < n; ++j) {
        const int i = int((first + j) % n);
        // An edge that does not face ends the current run and is left out itself.
        if (!edgeFaces.at(i)) {
            flush();
            continue;
        }
        run << i;
        // Without smoothing each edge is flushed at once, so the straight sides of an arrow keep
        // their own shades and outlines.
        if (!smooth)
            flush();
    }
    // The last run has no hidden edge after it to end it, so it is flushed here.
    flush();
    // An arrow is not convex, so a side of its head can cover a side of its shaft. Farthest first
    // lets the nearer one paint over the other.
    out << chart::farthestFirst(std::move(sides));
    // The front or the back, whichever faces the viewer, in front of its sides.
    QList<P> front, back;
    for (const QPointF &p : std::as_const(shape))
        front << at(p, f);
    // The back is walked in reverse, because seen from behind the front's clockwise order runs the
    // other way. Without this the back would pass the facing test just when it is hidden.
    for (qsizetype i = n - 1; i >= 0; --i)
        back << at(shape.at(i), k);
    // At most one of the two faces the viewer. Seen exactly edge on neither does, and the sides
    // alone make up the picture.
    if (const QPolygonF polygon = onScreen(front); facing(polygon))
        out << ScreenFace{polygon, 100};
    else if (const QPolygonF polygon = onScreen(back); facing(polygon))
        out << ScreenFace{polygon, 150};
    return out;
}

} // namespace
} // namespace seriesdraw_p

// ---- TChartSeries -------------------------------------------------------------------------------

void TChartSeries::syncQt(QChart &chart)
{
    // The default serves series that paint through an OwnSeriesItem; for the others nothing is
    // made. Kinds that feed a Qt series override this.
    if (drawsOwnItem())
        syncOwnItem(chart);
}

bool TChartSeries::syncQtVisibility()
{
    // The chart paints the series itself in depth and on logarithmic axes.
    TCustomChart *owner = ParentChart();
    // A series the chart paints itself must be hidden in Qt Charts, or it would show twice. The
    // result is returned so that callers can apply it to a Qt series they make afterwards, when
    // FQt was still empty here.
    const bool shown = owner && Active() && !owner->paintsSeries(*this);
    if (FQt && FQt->isVisible() != shown)
        FQt->setVisible(shown);
    return shown;
}

void TChartSeries::removeQt(QChart &chart)
{
    // Removing a series hands its ownership back from the chart, so it has to be deleted here. The
    // order matters: the chart must let go of it before it is destroyed.
    if (QAbstractSeries *qt = FQt.data()) {
        chart.removeSeries(qt);
        delete qt;
    }
    removeOwnItem();
}

void TChartSeries::syncOwnItem(QChart &chart)
{
    // The item is made on the first sync that finds a parent chart and is reused from then on.
    // Without a parent chart nothing is made, and a later sync tries again.
    if (!FItem) {
        if (!ParentChart())
            return;
        FItem = new seriesdraw_p::OwnSeriesItem(this, ParentChart(), &chart);
    }
    if (auto *item = qobject_cast<QGraphicsObject *>(FItem.data())) {
        // Visibility follows Active on every sync. The update merely schedules a repaint, so
        // several syncs in a row cost one paint.
        item->setVisible(Active());
        item->update();
    }
}

void TChartSeries::removeOwnItem()
{
    delete FItem.data();
}

void TChartSeries::paintOwn(QPainter &, const SeriesView &) {}

// Called by OwnSeriesItem::paint with the painter already clipped and placed on the series' front
// plane. Series that draw through an own item override it and place everything with the mapping
// they are given.
void TChartSeries::paintItem(QPainter &, const PositionMap &) {}

int TChartSeries::pointAt(const QPointF &pixel, const SeriesView &view) const
{
    // The nearest point within 5 pixels wins. The comparison accepts equality, so of two points
    // equally near the later one is returned, and a point exactly 5 pixels away still counts. A
    // negative first index means that nothing is visible, and the loop does not start.
    int best = -1;
    double bestDistance = 5;
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        // A series without axes has no range to fall out of, so the test for shown values applies
        // just to those with axes.
        if (isNull(i) || (usesAxes() && !view.shows(XValue(i), YValue(i))))
            continue;
        const QPointF p = pointPixel(i, view);
        const double d = std::hypot(p.x() - pixel.x(), p.y() - pixel.y());
        if (d <= bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QPointF TChartSeries::markAnchor(int index, const SeriesView &view) const
{
    return pointPixel(index, view);
}

// ---- Pointers and lines -------------------------------------------------------------------------

void TSeriesPointer::paint(QPainter &painter, const QPointF &at, chart::PointerStyle style, const QColor &color) const
{
    // The sizes are distances from the middle, so a horizontal size of 4 gives a pointer 8 wide.
    const double w = FHorizSize;
    const double h = FVertSize;
    const QRectF box(at.x() - w, at.y() - h, 2 * w, 2 * h);
    painter.save();
    painter.setPen(FPen->toQPen());
    painter.setBrush(FBrush->toQBrush(color));
    switch (style) {
    case chart::PointerStyle::Rectangle:
        painter.drawRect(box);
        break;
    case chart::PointerStyle::Circle:
        painter.drawEllipse(box);
        break;
    case chart::PointerStyle::Triangle:
        painter.drawPolygon(QPolygonF({QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()),
                                       QPointF(at.x(), box.top())}));
        break;
    case chart::PointerStyle::DownTriangle:
        painter.drawPolygon(QPolygonF(
            {QPointF(box.left(), box.top()), QPointF(box.right(), box.top()), QPointF(at.x(), box.bottom())}));
        break;
    case chart::PointerStyle::Cross:
        // Crosses and stars have no area for the brush to fill, so the point's colour goes into
        // the pen in place of the pointer's own pen. The surrounding save and restore keep this
        // from leaking into the next pointer.
        painter.setPen(QPen(color, 1));
        painter.drawLine(QPointF(box.left(), at.y()), QPointF(box.right(), at.y()));
        painter.drawLine(QPointF(at.x(), box.top()), QPointF(at.x(), box.bottom()));
        break;
    case chart::PointerStyle::DiagCross:
        painter.setPen(QPen(color, 1));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
        break;
    case chart::PointerStyle::Star:
        painter.setPen(QPen(color, 1));
        painter.drawLine(QPointF(box.left(), at.y()), QPointF(box.right(), at.y()));
        painter.drawLine(QPointF(at.x(), box.top()), QPointF(at.x(), box.bottom()));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
        break;
    case chart::PointerStyle::Diamond:
        painter.drawPolygon(QPolygonF({QPointF(at.x(), box.top()), QPointF(box.right(), at.y()),
                                       QPointF(at.x(), box.bottom()), QPointF(box.left(), at.y())}));
        break;
    case chart::PointerStyle::SmallDot:
        painter.setPen(QPen(color, 2));
        painter.drawPoint(at);
        break;
    }
    painter.restore();
}

QVector<QPointF> TCustomSeries::linePoints() const
{
    QVector<QPointF> points;
    // With stairs each point after the first brings one corner along, so twice the count is enough
    // room.
    points.reserve(Count() * (FStairs ? 2 : 1));
    const QVector<double> &xs = XValues()->raw();
    const QVector<double> &ys = YValues()->raw();
    const double mx = XValues()->Multiplier();
    const double my = YValues()->Multiplier();
    for (int i = 0; i < Count(); ++i) {
        // The colour clNone marks a null point. It is left out without a gap, so the line runs
        // straight from the point before it to the one after.
        if (storedColor(i) == vcl::clNone)
            continue;
        const QPointF p(xs.at(i) * mx, ys.at(i) * my);
        // Each step needs a corner between two points. From (0, 1) to (1, 3) the plain stairs add
        // (1, 1), going across and then up; the inverted ones add (0, 3), going up and then
        // across.
        if (FStairs && !points.isEmpty()) {
            const QPointF &last = points.last();
            points << (FInvertedStairs ? QPointF(last.x(), p.y()) : QPointF(p.x(), last.y()));
        }
        points << p;
    }
    return points;
}

void TCustomSeries::syncQt(QChart &chart)
{
    // A series that paints through its own item needs no Qt series, so the rest is skipped.
    if (drawsOwnItem()) {
        syncOwnItem(chart);
        return;
    }
    TCustomChart *owner = ParentChart();
    if (!owner)
        return;
    const bool shown = syncQtVisibility();
    // Visibility was settled just above, before this test, so a series that is switched on or off
    // follows at once even when its points have not changed.
    if (!needsSync())
        return;
    const bool area = kind() == chart::SeriesKind::Area;
    if (!FQt) {
        QAbstractSeries *made = nullptr;
        if (area) {
            auto *upper = new QLineSeries();
            auto *lower = new QLineSeries();
            auto *areaSeries = new QAreaSeries(upper, lower);
            // An area series does not own its two edge lines. Making them its children has them
            // deleted along with it in removeQt.
            upper->setParent(areaSeries);
            lower->setParent(areaSeries);
            FLower = lower;
            made = areaSeries;
        } else if (drawsLine()) {
            made = new QLineSeries();
        } else {
            made = new QScatterSeries();
        }
        // The chart takes the series over here, and this must come before attachAxes, which needs
        // a series that is already in the chart.
        chart.addSeries(made);
        seriesdraw_p::attachAxes(chart, made, owner, *this);
        FQt = made;
    }
    const QColor color = seriesQColor();
    const QVector<QPointF> points = linePoints();
    if (auto *areaSeries = qobject_cast<QAreaSeries *>(FQt.data())) {
        const QColor fill = chart::paintColor(FAreaColor, color);
        areaSeries->upperSeries()->replace(points);
        // The lower edge skips the same null points as linePoints and also adds one corner for
        // each step, so both edges hold the same number of points. An area that is not stacked
        // stands on 0.
        QVector<QPointF> base;
        base.reserve(points.size());
        const bool stacked = static_cast<TAreaSeries *>(this)->MultiArea() != chart::MultiArea::None;
        for (int i = 0; i < Count(); ++i) {
            if (storedColor(i) == vcl::clNone)
                continue;
            const double origin = stacked ? PointOrigin(i, false) : 0.0;
            if (FStairs && !base.isEmpty())
                base << QPointF(XValue(i), base.last().y());
            base << QPointF(XValue(i), origin);
        }
        if (FLower)
            static_cast<QLineSeries *>(FLower.data())->replace(base);
        areaSeries->setBrush(chart::paintBrush(vcl::clDefault, FAreaBrush, fill));
        areaSeries->setPen(seriesdraw_p::linePen(*FLinePen, color.darker(130)));
    } else if (auto *scatter = qobject_cast<QScatterSeries *>(FQt.data())) {
        // The pointers are drawn by the series itself (each point may have its own style); the
        // scatter series carries the points for the chart's ranges and mapping.
        scatter->replace(points);
        scatter->setColor(Qt::transparent);
        scatter->setBorderColor(Qt::transparent);
        scatter->setMarkerSize(1);
    } else if (auto *line = qobject_cast<QLineSeries *>(FQt.data())) {
        // Replacing the whole list at once makes Qt Charts update once, where adding points singly
        // would make it update for each of them.
        line->replace(points);
        line->setPen(seriesdraw_p::linePen(*FLinePen, color));
    }
    FQt->setVisible(shown);
    // Comes last, when the Qt series already holds the new points and pens. The early returns
    // above leave the series unmarked, so the work is still due at the next sync.
    synced();
}

void TCustomSeries::removeQt(QChart &chart)
{
    TChartSeries::removeQt(chart);
}

// Splits the series into stretches that can be drawn unbroken. Each run holds its upper line and
// its base with the same number of points in the same order, which paintLines relies on when it
// closes an area. Empty runs are never added.
QList<TCustomSeries::Run> TCustomSeries::pixelRuns(const SeriesView &view) const
{
    QList<Run> runs;
    Run run;
    const bool area = kind() == chart::SeriesKind::Area;
    const chart::MultiArea multi = area ? static_cast<const TAreaSeries *>(this)->MultiArea() : chart::MultiArea::None;
    for (int i = 0; i < Count(); ++i) {
        // A null point is passed over without ending the run, so its neighbours are joined, as in
        // linePoints. A value outside what the axis can show does end it.
        if (isNull(i))
            continue;
        const double x = XValue(i);
        double y = YValue(i);
        double origin = 0;
        // Stacking raises both the value and its base by the origin. In the percent form both are
        // then scaled by the sum: an origin of 30, a value of 20 and a sum of 200 give a band from
        // 15 to 25. A sum of zero puts both at 0, which avoids the division.
        if (multi != chart::MultiArea::None) {
            origin = PointOrigin(i, false);
            y += origin;
            if (multi == chart::MultiArea::Stacked100) {
                const double sum = PointOrigin(i, true) + YValue(i);
                origin = sum != 0 ? origin * 100.0 / sum : 0;
                y = sum != 0 ? y * 100.0 / sum : 0;
            }
        }
        // A value the axis cannot show breaks the line.
        if (!view.shows(x, y)) {
            if (!run.top.isEmpty())
                runs << run;
            run = Run();
            continue;
        }
        const QPointF p = view.toPixel(x, y);
        const QPointF b = view.toPixel(x, origin);
        // The step corners are made in pixels and for the base as well as the top, which keeps the
        // two lists equally long.
        if (FStairs && !run.top.isEmpty()) {
            const QPointF last = run.top.last();
            const QPointF lastBase = run.base.last();
            run.top << (FInvertedStairs ? QPointF(last.x(), p.y()) : QPointF(p.x(), last.y()));
            run.base << (FInvertedStairs ? QPointF(lastBase.x(), b.y()) : QPointF(b.x(), lastBase.y()));
        }
        run.top << p;
        run.base << b;
    }
    if (!run.top.isEmpty())
        runs << run;
    return runs;
}

void TCustomSeries::paintLines(QPainter &painter, const SeriesView &view)
{
    const bool area = kind() == chart::SeriesKind::Area;
    const QColor color = seriesQColor();
    // Depth decides between the flat styles and the surfaces that run back to the series' rear.
    const bool deep = view.back > view.front;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Run &run : pixelRuns(view)) {
        const QPolygonF &top = run.top;
        if (area) {
            const QColor fill = chart::paintColor(FAreaColor, color);
            const QPen edge = seriesdraw_p::linePen(*FLinePen, color.darker(130));
            if (deep) {
                // The area's top surface runs back from its line; its right end closes it.
                painter.setPen(edge);
                painter.setBrush(fill.darker(115));
                // Each segment becomes one piece of the upper surface, joined to its copy at the
                // back. These and the end piece are drawn before the front face, which then covers
                // whatever lies behind it.
                for (int k = 0; k + 1 < top.size(); ++k)
                    painter.drawPolygon(QPolygonF({top.at(k), top.at(k + 1), view.behind(top.at(k + 1)), view.behind(top.at(k))}));
                painter.setBrush(fill.darker(140));
                // Taking the last point needs no test, as pixelRuns hands over runs with at least
                // one.
                painter.drawPolygon(
                    QPolygonF({top.last(), run.base.last(), view.behind(run.base.last()), view.behind(top.last())}));
            }
            // The outline goes along the top from first to last and back along the base from last
            // to first. Appending the base in its own order would make the polygon cross itself.
            QPolygonF face = top;
            for (qsizetype k = run.base.size() - 1; k >= 0; --k)
                face << run.base.at(k);
            painter.setPen(edge);
            painter.setBrush(chart::paintBrush(vcl::clDefault, FAreaBrush, fill));
            painter.drawPolygon(face);
        } else if (deep) {
            // A ribbon: each segment of the line with the depth of the series' slice; a falling
            // segment shows its upper side, a shade darker.
            painter.setPen(QPen(color.darker(150), 1));
            // Since y grows downwards, a larger y at the next point means a falling segment. A run
            // of one point has no segment and draws nothing here.
            for (int k = 0; k + 1 < top.size(); ++k) {
                painter.setBrush(top.at(k + 1).y() > top.at(k).y() ? color.darker(115) : color);
                painter.drawPolygon(QPolygonF({top.at(k), top.at(k + 1), view.behind(top.at(k + 1)), view.behind(top.at(k))}));
            }
        } else {
            painter.setPen(seriesdraw_p::linePen(*FLinePen, color));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(top);
        }
    }
    painter.restore();
}

void TCustomSeries::paintOwn(QPainter &painter, const SeriesView &view)
{
    if (!Active())
        return;
    // The line is painted here just when the chart has taken over from Qt; otherwise the Qt series
    // has already drawn it. The pointers below are painted in both cases, and after the line, so
    // they lie on top.
    if (drawsLine() && ParentChart() && ParentChart()->paintsSeries(*this))
        paintLines(painter, view);
    if (!FPointer->Visible())
        return;
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        if (isNull(i) || !view.shows(XValue(i), YValue(i)))
            continue;
        FPointer->paint(painter, pointPixel(i, view), pointerStyleAt(i), pointQColor(i));
    }
}

// Pointers are searched first and the line between them second, so a click on a pointer is never
// taken by a segment that passes nearby.
int TCustomSeries::pointAt(const QPointF &pixel, const SeriesView &view) const
{
    const int first = firstVisibleIndex();
    if (first < 0)
        return -1;
    const int last = lastVisibleIndex();
    int best = -1;
    double bestDistance = 0;
    // The target is a box a little larger than the pointer: a size of 4 gives 5 pixels to each
    // side, and tiny pointers still get 3.
    const double hx = qMax(2, FPointer->HorizSize()) + 1;
    const double hy = qMax(2, FPointer->VertSize()) + 1;
    for (int i = first; i <= last; ++i) {
        if (isNull(i) || !view.shows(XValue(i), YValue(i)))
            continue;
        const QPointF p = pointPixel(i, view);
        if (std::abs(p.x() - pixel.x()) <= hx && std::abs(p.y() - pixel.y()) <= hy) {
            const double d = std::hypot(p.x() - pixel.x(), p.y() - pixel.y());
            // The comparison is strict, so of two pointers equally near the earlier one is kept.
            if (best < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
    }
    if (best >= 0 || !drawsLine())
        return best;
    // On the line between two points: the nearer of the two.
    for (int i = first; i < last; ++i) {
        if (isNull(i) || isNull(i + 1) || !view.shows(XValue(i), YValue(i)) || !view.shows(XValue(i + 1), YValue(i + 1)))
            continue;
        const QPointF a = pointPixel(i, view);
        const QPointF b = pointPixel(i + 1, view);
        // The first segment within 3 pixels decides. On a segment from (0, 0) to (100, 0) a click
        // at (70, 2) is 2 away from the line, about 70 from the left end and 30 from the right, so
        // the right point is returned. A tie goes to the left one.
        if (seriesdraw_p::distanceToSegment(pixel, a, b) <= 3) {
            const double da = std::hypot(a.x() - pixel.x(), a.y() - pixel.y());
            const double db = std::hypot(b.x() - pixel.x(), b.y() - pixel.y());
            return da <= db ? i : i + 1;
        }
    }
    return -1;
}

void TAreaSeries::syncQt(QChart &chart)
{
    TCustomSeries::syncQt(chart);
}

void TFastLineSeries::syncQt(QChart &chart)
{
    TCustomChart *owner = ParentChart();
    if (!owner)
        return;
    const bool shown = syncQtVisibility();
    if (!needsSync())
        return;
    if (!FQt) {
        auto *line = new QLineSeries();
        chart.addSeries(line);
        seriesdraw_p::attachAxes(chart, line, owner, *this);
        FQt = line;
    }
    QVector<QPointF> points;
    points.reserve(Count());
    for (int i = 0; i < Count(); ++i) {
        if (!isNull(i))
            points << QPointF(XValue(i), YValue(i));
    }
    // The cast needs no check, because this method puts nothing but a QLineSeries into FQt.
    auto *line = static_cast<QLineSeries *>(FQt.data());
    line->replace(points);
    line->setPen(seriesdraw_p::linePen(*FLinePen, seriesQColor()));
    line->setVisible(shown);
    synced();
}

void TFastLineSeries::paintOwn(QPainter &painter, const SeriesView &view)
{
    // Drawn here only in depth or on a logarithmic axis: a plain line at the series' depth,
    // broken where a value cannot be shown.
    if (!Active() || !ParentChart() || !ParentChart()->paintsSeries(*this))
        return;
    painter.save();
    painter.setPen(seriesdraw_p::linePen(*FLinePen, seriesQColor()));
    QPolygonF run;
    // The loop goes one step past the last point so that the final run is drawn by the same code
    // as the runs ended by a value that cannot be shown. The end flag is tested first, so no point
    // is read at that extra index.
    for (int i = 0; i <= Count(); ++i) {
        const bool end = i == Count();
        if (!end && isNull(i))
            continue;
        if (end || !view.shows(XValue(i), YValue(i))) {
            painter.drawPolyline(run);
            run.clear();
            continue;
        }
        run << pointPixel(i, view);
    }
    painter.restore();
}

int TFastLineSeries::pointAt(const QPointF &pixel, const SeriesView &view) const
{
    // Points come first with the base's reach of 5 pixels. Failing that, a segment within 3 pixels
    // gives its left point, whichever end is nearer.
    const int hit = TChartSeries::pointAt(pixel, view);
    if (hit >= 0)
        return hit;
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i < lastVisibleIndex(); ++i) {
        if (!view.shows(XValue(i), YValue(i)) || !view.shows(XValue(i + 1), YValue(i + 1)))
            continue;
        if (seriesdraw_p::distanceToSegment(pixel, pointPixel(i, view), pointPixel(i + 1, view)) <= 3)
            return i;
    }
    return -1;
}

// ---- Bars ---------------------------------------------------------------------------------------

QRectF TCustomBarSeries::barRect(int index, const SeriesView &view) const
{
    // Series that share a place divide it into slots. The across axis carries the bars' places and
    // the along axis their values; the two swap roles for horizontal bars, so the arithmetic below
    // is written once.
    int slot = 0, slots = 1;
    barSlot(&slot, &slots);
    TChartAxis *across = horizontal() ? view.vertical : view.horizontal;
    TChartAxis *along = horizontal() ? view.horizontal : view.vertical;
    const double place = NotMandatoryValueList()->Value(index);
    const double centre = across->valueToPixel(place);
    // The pixels between two neighbouring places set the room for a group of bars. With 100
    // pixels, a width of 70 percent and two slots, the group is 70 wide and each bar 35; centred
    // on 200, slot 0 starts at 165 and slot 1 at 200. An offset of 50 percent moves each by 17.5.
    // A custom size of 20 makes the group 40 whatever the axis scale.
    const double unit = std::abs(across->valueToPixel(place + 1) - centre);
    const double total = FCustomBarSize > 0 ? double(FCustomBarSize) * slots : unit * FBarWidthPercent / 100.0;
    const double width = total / slots;
    const double start = centre - total / 2 + slot * width + width * FOffsetPercent / 100.0;
    // A plain bar runs from the origin to its value. A stacked one starts where the bars beneath
    // it end, and its value is then added to that start.
    double from = origin();
    double value = GetMarkValue(index);
    if (FMultiBar == chart::MultiBar::Stacked || FMultiBar == chart::MultiBar::Stacked100) {
        from = PointOrigin(index, false);
        if (FMultiBar == chart::MultiBar::Stacked100) {
            // Start and length are scaled separately before they are added: a start of 30, a value
            // of 20 and a sum of 200 give 15 and 10, so the bar runs from 15 to 25. A sum of zero
            // leaves an empty bar at 0.
            const double sum = PointOrigin(index, true);
            from = sum != 0 ? from * 100.0 / sum : 0;
            value = sum != 0 ? value * 100.0 / sum : 0;
        }
        value += from;
    }
    // On a logarithmic axis an origin that is not positive is the axis's low end.
    const double p0 = along->valueToPixel(from);
    const double p1 = along->valueToPixel(value);
    // Minimum and absolute difference keep the rectangle's sides positive for negative values and
    // reversed axes. The axes know nothing of the series' shift in the view, so the offset is
    // added last.
    if (horizontal())
        return QRectF(qMin(p0, p1), qMin(start, start + width), std::abs(p1 - p0), width).translated(view.offset());
    return QRectF(start, qMin(p0, p1), width, std::abs(p1 - p0)).translated(view.offset());
}

// True when every bar is a plain rectangle in the default colour, standing on 0 at the places 0,
// 1, 2 and so on. The settings of the whole series are tested first, so the loop over the points
// runs only when they leave the answer open.
bool TCustomBarSeries::plainBars()
{
    if (FCustomBarSize > 0 || FOffsetPercent != 0 || ColorEachPoint() || FBarBrush->Style() != chart::BrushStyle::Solid
        || FBarBrush->Color() != vcl::clDefault || origin() != 0 || !FSideMargins)
        return false;
    const QVector<double> &places = NotMandatoryValueList()->raw();
    for (int i = 0; i < Count(); ++i) {
        if (storedColor(i) != vcl::clDefault || places.at(i) != i || barStyleAt(i) != chart::BarStyle::Rectangle)
            return false;
    }
    return true;
}

// Left empty on purpose of effect: the override replaces the base's version, so no own item is
// made for bars, and paintOwn does the drawing.
void TCustomBarSeries::syncQt(QChart &) {}

void TCustomBarSeries::removeQt(QChart &chart)
{
    TChartSeries::removeQt(chart);
}

// Gives the bars in the order they are painted. paintOwn follows it forwards and pointOnScreen
// backwards, which is what makes a click find the bar that is seen on top. Null points and values
// the axis cannot show are left out for both.
QList<int> TCustomBarSeries::drawOrder(const SeriesView &view) const
{
    const int first = firstVisibleIndex();
    TChartAxis *along = horizontal() ? view.horizontal : view.vertical;
    QList<int> order;
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        if (!isNull(i) && along->canShow(GetMarkValue(i)))
            order << i;
    }
    // Turned, the bars further from the viewer are drawn first.
    if (view.projection && !view.projection->isOblique()) {
        // Each bar is measured at the centre of its rectangle, halfway through the depth, so one
        // distance stands for the whole solid. In the oblique view the order of the indexes is
        // kept.
        const double middle = (view.front + view.back) / 2;
        QList<chart::Placed<int>> placed;
        for (int i : std::as_const(order)) {
            const chart::BoxPoint centre = view.boxPoint(barRect(i, view).center(), middle);
            placed << chart::Placed<int>{i, view.projection->distance(centre)};
        }
        order = chart::farthestFirst(std::move(placed));
    }
    return order;
}

void TCustomBarSeries::paintOwn(QPainter &painter, const SeriesView &view)
{
    // Bars that Qt draws are left alone, or they would appear twice.
    if (!Active() || FDrawnByQt)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(FBarPen->toQPen());
    const QTransform fromScreen = view.toScreen().inverted();
    const QList<int> order = drawOrder(view);
    for (int i : order) {
        const QRectF rect = barRect(i, view);
        const chart::BarStyle style = barStyleAt(i);
        const QColor color = chart::paintColor(FBarBrush->Color(), pointQColor(i));
        // Direction is judged against the origin, not against zero: with an origin of 10 a value
        // of 4 hangs downwards. A value equal to the origin counts as upward.
        const bool upward = GetMarkValue(i) >= origin();
        QBrush brush = chart::paintBrush(vcl::clDefault, FBarBrush->Style(), color);
        // In depth a pyramid, an ellipse or an arrow is a solid of its own.
        if (view.back > view.front && seriesdraw_p::solidStyle(style)) {
            for (const seriesdraw_p::ScreenFace &face :
                 seriesdraw_p::solidBarFaces(style, rect, horizontal(), upward, view)) {
                // A shade of 100 marks the front, which keeps the brush with its pattern. Other
                // faces get a plain colour, darkened if the series asks for dark sides.
                painter.setBrush(face.shade == 100 ? brush : QBrush(FDark3D ? color.darker(face.shade) : color));
                // The winding fill is the same rule that pointOnScreen uses for its hit test, so
                // what is painted is also what can be clicked.
                painter.drawPolygon(fromScreen.map(face.polygon), Qt::WindingFill);
            }
            continue;
        }
        // In depth a bar is a box: its top and side behind the front drawn below.
        if ((style == chart::BarStyle::Rectangle || style == chart::BarStyle::RectGradient
             || style == chart::BarStyle::Cilinder)
            && !seriesdraw_p::paintBoxFaces(painter, rect, view, color, FDark3D))
            continue;
        if (style == chart::BarStyle::RectGradient || style == chart::BarStyle::Cilinder) {
            // The gradient runs across the bar's thickness: from left to right on a vertical bar
            // and from top to bottom on a horizontal one. A cylinder is dark at both edges and
            // takes its own colour in the middle, which makes it look round; the other style fades
            // from white through the colour.
            QLinearGradient gradient(horizontal() ? rect.topLeft() : rect.topLeft(),
                                     horizontal() ? rect.bottomLeft() : rect.topRight());
            gradient.setColorAt(0, style == chart::BarStyle::Cilinder ? color.darker(140) : Qt::white);
            gradient.setColorAt(0.5, color);
            gradient.setColorAt(1, color.darker(style == chart::BarStyle::Cilinder ? 160 : 110));
            brush = QBrush(gradient);
        }
        painter.setBrush(brush);
        painter.drawPath(seriesdraw_p::barPath(style, rect, horizontal(), upward));
        // The cap is a flat ellipse centred on the value's end, so half of it reaches beyond the
        // bar. Its height is a quarter of the width, at most 6: a bar 16 wide gets 4, one 40 wide
        // gets 6. Very narrow and horizontal bars go without.
        if (style == chart::BarStyle::Cilinder && !horizontal() && rect.width() > 2) {
            const double h = qMin(rect.width() / 4, 6.0);
            painter.setBrush(color.lighter(120));
            painter.drawEllipse(QRectF(rect.left(), (upward ? rect.top() : rect.bottom()) - h / 2, rect.width(), h));
        }
    }
    painter.restore();
}

int TCustomBarSeries::pointAt(const QPointF &pixel, const SeriesView &view) const
{
    const int first = firstVisibleIndex();
    TChartAxis *along = horizontal() ? view.horizontal : view.vertical;
    const bool solids = view.back > view.front;
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        // Solid bars are found on the screen (pointOnScreen).
        if (solids && seriesdraw_p::solidStyle(const_cast<TCustomBarSeries *>(this)->barStyleAt(i)))
            continue;
        // One pixel is added all round, so a bar whose value equals its origin, and so has no
        // height, can still be clicked. Where bars overlap, the first index is returned.
        if (!isNull(i) && along->canShow(GetMarkValue(i)) && barRect(i, view).adjusted(-1, -1, 1, 1).contains(pixel))
            return i;
    }
    return -1;
}

// Takes a screen point, not one in the series' picture, because the faces of solid bars exist just
// on the screen. Bars of the other styles are left to the base's version once no solid is hit.
int TCustomBarSeries::pointOnScreen(const QPointF &screen, const SeriesView &view) const
{
    if (view.back > view.front) {
        // The solids nearest the viewer first: the last drawn is the one seen.
        const QList<int> order = drawOrder(view);
        for (qsizetype k = order.size() - 1; k >= 0; --k) {
            const int i = order.at(k);
            const chart::BarStyle style = const_cast<TCustomBarSeries *>(this)->barStyleAt(i);
            if (!seriesdraw_p::solidStyle(style))
                continue;
            // The faces are built anew with the same arguments as in paintOwn, so no list of
            // painted shapes has to be stored or kept up to date.
            const QRectF rect = barRect(i, view);
            for (const seriesdraw_p::ScreenFace &face :
                 seriesdraw_p::solidBarFaces(style, rect, horizontal(), GetMarkValue(i) >= origin(), view)) {
                if (face.polygon.containsPoint(screen, Qt::WindingFill))
                    return i;
            }
        }
    }
    return TChartSeries::pointOnScreen(screen, view);
}

QPointF TCustomBarSeries::markAnchor(int index, const SeriesView &view) const
{
    // A mark starts from the middle of the value's end, the same spot as the tip in barPath.
    const QRectF rect = barRect(index, view);
    const bool upward = GetMarkValue(index) >= origin();
    if (horizontal())
        return QPointF(upward ? rect.right() : rect.left(), rect.center().y());
    return QPointF(rect.center().x(), upward ? rect.top() : rect.bottom());
}

// ---- Pie ----------------------------------------------------------------------------------------

void TPieSeries::syncQt(QChart &chart)
{
    TCustomChart *owner = ParentChart();
    if (!owner)
        return;
    // The Qt pie is made once and stays for good, even while the solid is shown in its place; the
    // last line merely hides it.
    if (!FQt) {
        auto *pie = new QPieSeries();
        chart.addSeries(pie);
        FQt = pie;
    }
    auto *pie = static_cast<QPieSeries *>(FQt.data());
    const QList<Slice> wanted = slices();
    // Slices are made anew only when their number changes; otherwise each one is updated in place,
    // so a repaint that changes nothing leaves the pie as it is.
    if (pie->count() != wanted.size()) {
        // The new slices start with a value of 1, which the loop below replaces at once.
        pie->clear();
        for (int i = 0; i < wanted.size(); ++i)
            pie->append(new QPieSlice(QString(), 1.0));
    }
    const QRect plot = owner->ChartRect();
    const QRect circle = owner->pieRect();
    // Qt places a pie by fractions of the plot. With a plot from x = 50, 400 wide, a circle
    // centred on 250 gives 0.5; a circle of 200 in a plot of 400 by 300 gives a size of 200 / 300,
    // as Qt measures by the smaller side. An empty plot is skipped, which avoids dividing by zero.
    if (plot.width() > 0 && plot.height() > 0) {
        pie->setHorizontalPosition(double(circle.center().x() - plot.left()) / plot.width());
        pie->setVerticalPosition(double(circle.center().y() - plot.top()) / plot.height());
        pie->setPieSize(double(qMin(circle.width(), circle.height())) / qMin(plot.width(), plot.height()));
    }
    const qreal start = FRotationAngle;
    // The end stays a full turn ahead of the start, so turning the pie does not open a gap.
    // Setting the angles only on a change keeps Qt from laying the pie out again.
    if (pie->pieStartAngle() != start || pie->pieEndAngle() != start + 360) {
        pie->setPieStartAngle(start);
        pie->setPieEndAngle(start + 360);
    }
    const QPen pen = FPiePen->draws() ? FPiePen->toQPen() : QPen(Qt::NoPen);
    const bool marks = Marks()->Visible();
    const QFont markFont = Marks()->Font()->toQFont();
    for (int i = 0; i < wanted.size(); ++i) {
        const Slice &want = wanted.at(i);
        QPieSlice *slice = pie->slices().at(i);
        if (slice->value() != want.value)
            slice->setValue(want.value);
        if (slice->brush().color() != want.color)
            slice->setBrush(want.color);
        if (slice->pen() != pen)
            slice->setPen(pen);
        const int explode = want.explode;
        if (slice->isExploded() != (explode > 0))
            slice->setExploded(explode > 0);
        // The percentage becomes a factor, so 25 turns into 0.25. The distance is compared just
        // for slices that are moved out, since qFuzzyCompare does not work against zero.
        if (explode > 0 && !qFuzzyCompare(slice->explodeDistanceFactor(), explode / 100.0))
            slice->setExplodeDistanceFactor(explode / 100.0);
        // The marks are the slices' labels; their texts are asked for each time the pie draws.
        const QString label = marks && want.index >= 0 ? ValueMarkText(want.index) : want.label;
        if (slice->label() != label)
            slice->setLabel(label);
        if (slice->isLabelVisible() != marks)
            slice->setLabelVisible(marks);
        if (marks) {
            if (slice->labelFont() != markFont)
                slice->setLabelFont(markFont);
            if (slice->labelArmLengthFactor() != Marks()->ArrowLength() / 100.0)
                slice->setLabelArmLengthFactor(Marks()->ArrowLength() / 100.0);
        }
    }
    // Elliptical, turned or zoomed, the chart draws the pie as a solid instead.
    pie->setVisible(Active() && drawnByQt());
}

// The single rule for who draws the pie. syncQt, paintOwn, pointAt and markAnchor all ask it, so
// the picture, the clicks and the marks agree. A circle of 200 in a plot 300 by 180 is too large
// for Qt and becomes a solid.
bool TPieSeries::drawnByQt() const
{
    const TCustomChart *owner = ParentChart();
    if (!owner || owner->drawsPieSolids())
        return false;
    // Qt sizes its pie by the plot's smaller side, never beyond it.
    const QRect circle = circleRect();
    const QRect plot = owner->ChartRect();
    return circle.width() == circle.height() && circle.width() <= qMin(plot.width(), plot.height());
}

// Builds the solid afresh on each call from the present slices and settings. The shapes keep the
// order of slices(), so a position reported by the solid can be used directly in that list.
chart::PieSolid TPieSeries::solid() const
{
    const TCustomChart *owner = ParentChart();
    QList<chart::PieSolid::Slice> shapes;
    const QList<Slice> all = slices();
    for (const Slice &slice : all)
        shapes << chart::PieSolid::Slice{slice.startAngle, slice.span, slice.explode / 100.0, slice.color};
    // Without a chart there is no place to draw, so the result is a pie of no size, and callers
    // still get a valid object.
    if (!owner)
        return chart::PieSolid(QRectF(), 0, QRectF(), chart::View3DSettings(), shapes, FDark3D);
    // A view that does not turn, zoom or move its pies is the plain oblique one (flat without an edge).
    const chart::View3DSettings settings = owner->drawsPieSolids() ? owner->view3DSettings() : chart::View3DSettings();
    return chart::PieSolid(QRectF(owner->pieRect()), owner->pieEdge(), owner->pieRoom(), settings, shapes, FDark3D);
}

void TPieSeries::paintOwn(QPainter &painter, const SeriesView &)
{
    TCustomChart *owner = ParentChart();
    if (!owner || drawnByQt() || !Active())
        return;
    const chart::PieSolid pie = solid();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    pie.paint(painter, FPiePen->draws() ? FPiePen->toQPen() : QPen(Qt::NoPen));
    if (Marks()->Visible()) {
        // Each mark points away from the middle of the pie, from its slice's rim.
        painter.setFont(Marks()->Font()->toQFont());
        const QList<Slice> all = slices();
        // Covers a series that is deleted while the text of a mark is asked for. The loop then
        // stops before it touches a member again; the solid and the slice list are local copies
        // and stay valid.
        QPointer<TPieSeries> alive(this);
        for (int i = 0; i < all.size() && alive; ++i) {
            const Slice &slice = all.at(i);
            // A slice with a negative index belongs to no single point, so its own label is shown.
            // An empty text draws no mark at all.
            const QString text = slice.index >= 0 ? ValueMarkText(slice.index) : slice.label;
            if (!alive || text.isEmpty())
                continue;
            const QPointF anchor = pie.rimPoint(i);
            owner->paintMark(painter, *Marks(), anchor, anchor - pie.centre(), text);
        }
    }
    painter.restore();
}

int TPieSeries::pointAt(const QPointF &pixel, const SeriesView &) const
{
    if (ParentChart() && !drawnByQt()) {
        // The solid answers with a position in the slice list, which is translated to the index of
        // the point. A miss is passed on as -1.
        const int at = solid().sliceAt(pixel);
        return at >= 0 ? slices().at(at).index : -1;
    }
    const QRectF circle = circleRect();
    if (circle.width() <= 0 || circle.height() <= 0)
        return -1;
    const QPointF c = circle.center();
    // Dividing by the half width and half height turns the ellipse into a circle of radius 1, so
    // one sum of squares tells inside from outside.
    const double dx = (pixel.x() - c.x()) / (circle.width() / 2);
    const double dy = (pixel.y() - c.y()) / (circle.height() / 2);
    if (dx * dx + dy * dy > 1)
        return -1;
    // Clockwise from twelve o'clock, as the slices are laid out.
    double angle = std::atan2(dx, -dy) * 180.0 / M_PI;
    for (const Slice &slice : slices()) {
        // The angle is measured from the slice's start and brought into 0 to 360; adding 720 keeps
        // the remainder from going negative. For a slice from 350 spanning 30, a click at 10 gives
        // 380, so 20, which is inside. A click exactly on a border belongs to the slice that
        // begins there.
        const double from = std::fmod(slice.startAngle, 360.0);
        double delta = std::fmod(angle - from + 720.0, 360.0);
        if (delta < slice.span)
            return slice.index;
    }
    return -1;
}

QPointF TPieSeries::markAnchor(int index, const SeriesView &) const
{
    const QList<Slice> all = slices();
    const bool solidView = ParentChart() && !drawnByQt();
    const QRectF circle = circleRect();
    for (int i = 0; i < all.size(); ++i) {
        const Slice &slice = all.at(i);
        if (slice.index != index)
            continue;
        // The solid wants the position i in the list, not the index of the point; the two can
        // differ.
        if (solidView)
            return solid().rimPoint(i);
        // The anchor is on the rim at the slice's middle angle. A slice from 0 spanning 180 has
        // its middle at 90, where the sine is 1 and the cosine 0, so the mark starts at the far
        // right.
        const double mid = qDegreesToRadians(slice.startAngle + slice.span / 2);
        return circle.center() + QPointF(std::sin(mid) * circle.width() / 2, -std::cos(mid) * circle.height() / 2);
    }
    // A point that has no slice of its own gets the middle of the pie.
    return solidView ? solid().centre() : circle.center();
}

// ---- Shapes -------------------------------------------------------------------------------------

QRectF TChartShape::pixelRect(const PositionMap &map) const
{
    // The two corners of a shape are its first two points, so with fewer there is no rectangle,
    // and paintItem draws nothing.
    if (Count() < 2)
        return QRectF();
    // The corners mean different things by style: plain pixels, or axis values, or a first corner
    // in axis values with the second holding a width and height in pixels. Normalizing allows the
    // corners to be given in any order, and copes with values that grow upwards while pixels grow
    // downwards.
    switch (FXYStyle) {
    case chart::ShapeXYStyle::Pixels:
        return QRectF(QPointF(X0(), Y0()), QPointF(X1(), Y1())).normalized();
    case chart::ShapeXYStyle::AxisOrigin: {
        const QPointF origin = map(X0(), Y0());
        return QRectF(origin, QSizeF(X1(), Y1())).normalized();
    }
    case chart::ShapeXYStyle::Axis:
        break;
    }
    return QRectF(map(X0(), Y0()), map(X1(), Y1())).normalized();
}

QRect TChartShape::Bounds() const
{
    // Without a chart there are no pixels: only a shape in pixels has its rectangle then.
    if (!ParentChart())
        return FXYStyle == chart::ShapeXYStyle::Pixels ? pixelRect({}).toRect() : QRect();
    // The view is fetched once and captured by reference, so both corners are mapped by the same
    // view.
    const SeriesView v = view();
    return pixelRect([&v](double x, double y) { return v.toPixel(x, y); }).toRect();
}

void TChartShape::SetBounds(const QRect &rect)
{
    // The inverse of pixelRect. A shape placed by its axes cannot turn pixels into values without
    // a chart, so the call does nothing then; one in pixels works either way.
    if (Count() < 2 || (!ParentChart() && FXYStyle != chart::ShapeXYStyle::Pixels))
        return;
    switch (FXYStyle) {
    case chart::ShapeXYStyle::Pixels:
        SetX0(rect.left());
        SetY0(rect.top());
        // Left plus width is used because QRect::right() is one less: a rectangle from 10 with a
        // width of 100 must end at 110, while right() gives 109, and the shape would shrink at
        // each round trip.
        SetX1(rect.left() + rect.width());
        SetY1(rect.top() + rect.height());
        return;
    case chart::ShapeXYStyle::AxisOrigin: {
        const QPointF origin = view().toValue(rect.topLeft());
        SetX0(origin.x());
        SetY0(origin.y());
        SetX1(rect.width());
        SetY1(rect.height());
        return;
    }
    case chart::ShapeXYStyle::Axis:
        break;
    }
    const SeriesView v = view();
    // Both corners are converted before the first value is set. A setter in between could change
    // the axes and so falsify the second conversion.
    const QPointF a = v.toValue(rect.topLeft());
    const QPointF b = v.toValue(QPointF(rect.left() + rect.width(), rect.top() + rect.height()));
    SetX0(a.x());
    SetY0(a.y());
    SetX1(b.x());
    SetY1(b.y());
}

// The whole shape counts as point 0. The margin of 2 pixels makes it possible to hit a line whose
// rectangle has no height or width.
int TChartShape::pointAt(const QPointF &pixel, const SeriesView &view) const
{
    const QRectF rect = pixelRect([&view](double x, double y) { return view.toPixel(x, y); });
    return rect.adjusted(-2, -2, 2, 2).contains(pixel) ? 0 : -1;
}

void TChartShape::paintItem(QPainter &painter, const PositionMap &map)
{
    const QRectF r = pixelRect(map);
    // The rectangle is null when both sides are zero, so a shape that is flat in one direction is
    // still drawn, as a line.
    if (r.isNull())
        return;
    const QColor color = seriesQColor();
    painter.setPen(FPen->toQPen());
    painter.setBrush(FTransparent ? QBrush(Qt::NoBrush) : FBrush->toQBrush(color));
    const QPointF c = r.center();
    using S = chart::ShapeStyle;
    switch (FShapeStyle) {
    case S::Rectangle:
        if (FRoundRectangle)
            painter.drawRoundedRect(r, r.width() / 8, r.height() / 8);
        else
            painter.drawRect(r);
        break;
    case S::Circle:
        painter.drawEllipse(r);
        break;
    case S::VertLine:
        painter.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
        break;
    case S::HorizLine:
        painter.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        break;
    case S::Triangle:
    case S::Pyramid:
        painter.drawPolygon(QPolygonF({r.bottomLeft(), r.bottomRight(), QPointF(c.x(), r.top())}));
        break;
    case S::InvertTriangle:
    case S::InvertPyramid:
        painter.drawPolygon(QPolygonF({r.topLeft(), r.topRight(), QPointF(c.x(), r.bottom())}));
        break;
    case S::Line:
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
    case S::Diamond:
        painter.drawPolygon(QPolygonF({QPointF(c.x(), r.top()), QPointF(r.right(), c.y()), QPointF(c.x(), r.bottom()),
                                       QPointF(r.left(), c.y())}));
        break;
    case S::Cube:
        painter.drawRect(r);
        painter.drawLine(r.topLeft(), r.topLeft() + QPointF(r.width() / 4, -r.height() / 4));
        break;
    case S::Cross:
        painter.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
        painter.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        break;
    case S::DiagCross:
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.topRight());
        break;
    case S::Star:
        painter.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
        painter.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.topRight());
        break;
    }
    // The text comes after the shape and lies over it, in the font's own colour. Its lines are
    // joined into one block, centred vertically and kept 2 pixels away from the sides.
    if (FText.isEmpty())
        return;
    painter.setFont(FFont->toQFont());
    painter.setPen(FFont->textColor());
    int flags = Qt::AlignVCenter;
    flags |= FAlignment == chart::Alignment::LeftJustify ? Qt::AlignLeft
             : FAlignment == chart::Alignment::RightJustify ? Qt::AlignRight
                                                           : Qt::AlignHCenter;
    painter.drawText(r.adjusted(2, 2, -2, -2), flags, FText.join(u'\n'));
}

// ---- Arrows -------------------------------------------------------------------------------------

void TArrowSeries::paintItem(QPainter &painter, const PositionMap &map)
{
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        if (isNull(i))
            continue;
        const QPointF from = map(XValue(i), YValue(i));
        const QPointF to = map(FEndX->Value(i), FEndY->Value(i));
        const QColor color = pointQColor(i);
        painter.setPen(QPen(color, qMax(1, Pointer()->Pen()->Width())));
        const QPointF d = to - from;
        const double length = std::hypot(d.x(), d.y());
        // Below half a pixel the arrow has no usable direction, and the division that follows
        // could be by zero.
        if (length < 0.5)
            continue;
        const QPointF unit = d / length;
        const QPointF normal(-unit.y(), unit.x());
        // The head takes twice the arrow height but never more than the whole arrow. With a length
        // of 100 and a height of 10 the head is 20 long and the shaft ends at 80; it stops there
        // so that a thick pen does not stick out beside the tip.
        const double headLength = qMin<double>(length, ArrowHeight() * 2.0);
        const QPointF base = to - unit * headLength;
        painter.drawLine(from, base);
        painter.setBrush(color);
        // The normal is the direction turned by a quarter, so the head reaches one arrow width to
        // each side and is twice that across.
        painter.drawPolygon(QPolygonF({to, base + normal * ArrowWidth(), base - normal * ArrowWidth()}));
    }
}

int TArrowSeries::pointAt(const QPointF &pixel, const SeriesView &view) const
{
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        if (isNull(i))
            continue;
        const QPointF from = view.toPixel(XValue(i), YValue(i));
        const QPointF to = view.toPixel(FEndX->Value(i), FEndY->Value(i));
        // Half the head's breadth is accepted along the whole arrow, and at least 3 pixels for
        // thin ones. The first arrow that is near enough is taken.
        if (seriesdraw_p::distanceToSegment(pixel, from, to) <= qMax(3, ArrowWidth()))
            return i;
    }
    return -1;
}

QPointF TArrowSeries::markAnchor(int index, const SeriesView &view) const
{
    // The mark belongs to the arrow's end, not to the point it starts from.
    return view.toPixel(FEndX->Value(index), FEndY->Value(index));
}

// ---- Gantt --------------------------------------------------------------------------------------

QRectF TGanttSeries::ganttRect(int index, const PositionMap &map) const
{
    // The bar spans its start and end in either order, so an end before the start still gives a
    // proper rectangle. Its height is in pixels, not axis values: a size of 8 makes it 16 high,
    // and at least 4 remain.
    const QPointF a = map(XValue(index), YValue(index));
    const QPointF b = map(FEnd->Value(index), YValue(index));
    const double half = qMax(2, Pointer()->VertSize());
    return QRectF(QPointF(qMin(a.x(), b.x()), a.y() - half), QPointF(qMax(a.x(), b.x()), a.y() + half));
}

void TGanttSeries::paintItem(QPainter &painter, const PositionMap &map)
{
    const int first = firstVisibleIndex();
    if (first < 0)
        return;
    const int last = lastVisibleIndex();
    // All connections are drawn in a first pass, so the bars of the second pass cover the lines
    // where they meet.
    painter.setPen(FConnectingPen->toQPen());
    for (int i = first; i <= last; ++i) {
        // The index of the following bar is kept as a number in a value list. Anything negative,
        // past the end or pointing at the bar itself means no connection, and so does a null bar
        // at either end.
        const int next = int(FNext->Value(i));
        if (next < 0 || next >= Count() || next == i || isNull(i) || isNull(next))
            continue;
        const QRectF from = ganttRect(i, map);
        const QRectF to = ganttRect(next, map);
        const QPointF start(from.right(), from.center().y());
        // The line turns 4 pixels before the next bar, but never inside the bar it leaves. From a
        // right end at 100 to a left end at 150 it turns at 146; to a left end at 90 it turns at
        // 100 and runs back.
        const QPointF corner(qMax(from.right(), to.left() - 4), from.center().y());
        painter.drawPolyline(QPolygonF({start, corner, QPointF(corner.x(), to.center().y()),
                                        QPointF(to.left(), to.center().y())}));
    }
    for (int i = first; i <= last; ++i) {
        if (isNull(i))
            continue;
        const QRectF rect = ganttRect(i, map);
        painter.setPen(Pointer()->Pen()->toQPen());
        painter.setBrush(Pointer()->Brush()->toQBrush(pointQColor(i)));
        const chart::PointerStyle style = pointerStyleAt(i);
        if (style == chart::PointerStyle::Circle)
            painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        else if (style == chart::PointerStyle::Diamond)
            painter.drawPolygon(QPolygonF({QPointF(rect.left(), rect.center().y()), QPointF(rect.center().x(), rect.top()),
                                           QPointF(rect.right(), rect.center().y()),
                                           QPointF(rect.center().x(), rect.bottom())}));
        else
            painter.drawRect(rect);
    }
}

// Uses ganttRect as the painting does, with one pixel added all round. Of overlapping bars the
// first index is returned, and the connecting lines do not react.
int TGanttSeries::pointAt(const QPointF &pixel, const SeriesView &view) const
{
    const PositionMap map = [&view](double x, double y) { return view.toPixel(x, y); };
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        if (!isNull(i) && ganttRect(i, map).adjusted(-1, -1, 1, 1).contains(pixel))
            return i;
    }
    return -1;
}

QPointF TGanttSeries::markAnchor(int index, const SeriesView &view) const
{
    const QRectF rect = ganttRect(index, [&view](double x, double y) { return view.toPixel(x, y); });
    return QPointF(rect.center().x(), rect.top());
}

// ---- Bubbles ------------------------------------------------------------------------------------

QRectF TBubbleSeries::bubbleRect(int index, const PositionMap &map) const
{
    const double x = XValue(index);
    const double y = YValue(index);
    // The radius is in axis units, so it is turned into pixels by mapping a second point that far
    // away. At 2 pixels per unit a radius of 10 gives 20. Absolute values cover negative radii and
    // the downward y.
    const double r = std::abs(FRadius->Value(index));
    const QPointF c = map(x, y);
    const double ry = std::abs(map(x, y + r).y() - c.y());
    // A squared bubble takes the vertical radius for both directions and stays round. Otherwise
    // each axis has its own scale and the bubble may become an ellipse.
    const double rx = FSquared ? ry : std::abs(map(x + r, y).x() - c.x());
    return QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
}

void TBubbleSeries::paintItem(QPainter &painter, const PositionMap &map)
{
    const int first = firstVisibleIndex();
    for (int i = first; first >= 0 && i <= lastVisibleIndex(); ++i) {
        if (isNull(i))
            continue;
        const QRectF rect = bubbleRect(i, map);
        const QColor color = pointQColor(i);
        painter.setPen(Pointer()->Pen()->toQPen());
        QColor fill = color;
        // The fill lets a little show through, so a bubble beneath a larger one can still be made
        // out.
        fill.setAlpha(200);
        painter.setBrush(Pointer()->Brush()->toQBrush(fill));
        if (pointerStyleAt(i) == chart::PointerStyle::Rectangle)
            painter.drawRect(rect);
        else
            painter.drawEllipse(rect);
    }
}

int TBubbleSeries::pointAt(const QPointF &pixel, const SeriesView &view) const
{
    const PositionMap map = [&view](double x, double y) { return view.toPixel(x, y); };
    const int last = lastVisibleIndex();
    // The topmost (last drawn) bubble first.
    for (int i = last; i >= 0 && i >= firstVisibleIndex(); --i) {
        if (isNull(i))
            continue;
        const QRectF rect = bubbleRect(i, map);
        const QPointF c = rect.center();
        // At least one pixel is assumed for each radius. This avoids dividing by zero and leaves a
        // bubble of no size a small spot to click.
        const double rx = qMax(1.0, rect.width() / 2);
        const double ry = qMax(1.0, rect.height() / 2);
        const double dx = (pixel.x() - c.x()) / rx;
        const double dy = (pixel.y() - c.y()) / ry;
        if (dx * dx + dy * dy <= 1)
            return i;
    }
    return -1;
}
