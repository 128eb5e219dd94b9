// The view of a chart's 3D box: the oblique view zoomed and moved, the box turned and seen in
// perspective, and what the chart draws and finds under a click in each.

#include "platform/chart/chartprojection.h"
#include "platform/chart/mchart.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

namespace view3d_test {

using chart::BoxPoint;
using chart::ChartProjection;
using chart::View3DSettings;

const QRectF Front(100, 80, 300, 200);
constexpr double Depth = 40;

View3DSettings turned(int rotation, int elevation, int tilt = 0)
{
    View3DSettings s;
    s.orthogonal = false;
    s.rotation = rotation;
    s.elevation = elevation;
    s.tilt = tilt;
    return s;
}

View3DSettings oblique(int zoom, int horiz = 0, int vert = 0)
{
    View3DSettings s;
    s.zoom = zoom;
    s.horizOffset = horiz;
    s.vertOffset = vert;
    return s;
}

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The oblique picture of a point, and the centre of the room the oblique box takes.
QPointF obliquePoint(const BoxPoint &p)
{
    return QPointF(p.x + p.z, p.y - p.z);
}
const QPointF RoomCentre = QRectF(Front.left(), Front.top() - Depth, Front.width() + Depth, Front.height() + Depth).center();

// The faces of the box around Front, corners going round as ChartProjection::face asks.
enum Face { FrontFace, BackFace, LeftFace, RightFace, TopFace, BottomFace };
std::array<BoxPoint, 4> faceCorners(Face face)
{
    const double l = Front.left(), r = Front.right(), t = Front.top(), b = Front.bottom(), d = Depth;
    switch (face) {
    case FrontFace:
        return {BoxPoint{l, t, 0}, BoxPoint{r, t, 0}, BoxPoint{r, b, 0}, BoxPoint{l, b, 0}};
    case BackFace:
        return {BoxPoint{r, t, d}, BoxPoint{l, t, d}, BoxPoint{l, b, d}, BoxPoint{r, b, d}};
    case LeftFace:
        return {BoxPoint{l, t, d}, BoxPoint{l, t, 0}, BoxPoint{l, b, 0}, BoxPoint{l, b, d}};
    case RightFace:
        return {BoxPoint{r, t, 0}, BoxPoint{r, t, d}, BoxPoint{r, b, d}, BoxPoint{r, b, 0}};
    case TopFace:
        return {BoxPoint{l, t, d}, BoxPoint{r, t, d}, BoxPoint{r, t, 0}, BoxPoint{l, t, 0}};
    case BottomFace:
        return {BoxPoint{l, b, 0}, BoxPoint{r, b, 0}, BoxPoint{r, b, d}, BoxPoint{l, b, d}};
    }
    return {};
}

TEST(ChartView3D, TheObliqueViewIsZoomedAboutTheBoxCentreAndMovedByTheOffsets)
{
    // Each row: the options, and where a point of the box must land given its oblique picture.
    struct Row {
        const char *name;
        View3DSettings settings;
        std::function<QPointF(const QPointF &)> expected;
    };
    const Row rows[] = {
        {"defaults: the oblique view itself", View3DSettings(), [](const QPointF &p) { return p; }},
        {"zoom 200", oblique(200), [](const QPointF &p) { return RoomCentre + 2 * (p - RoomCentre); }},
        {"zoom 50", oblique(50), [](const QPointF &p) { return RoomCentre + 0.5 * (p - RoomCentre); }},
        {"offsets", oblique(100, 30, -20), [](const QPointF &p) { return p + QPointF(30, -20); }},
        {"zoom and offsets", oblique(150, -7, 11),
         [](const QPointF &p) { return RoomCentre + 1.5 * (p - RoomCentre) + QPointF(-7, 11); }},
        // Angles do not turn the oblique view.
        {"angles without perspective", [] { View3DSettings s; s.rotation = 90; s.elevation = 10; s.tilt = 30; return s; }(),
         [](const QPointF &p) { return p; }},
    };
    const BoxPoint points[] = {{Front.left(), Front.bottom(), 0}, {Front.right(), Front.top(), Depth},
                               {Front.center().x(), Front.center().y(), Depth / 2}, {Front.left(), Front.top(), 13}};
    for (const Row &row : rows) {
        const ChartProjection projection(Front, Depth, row.settings);
        for (const BoxPoint &p : points) {
            const QPointF want = row.expected(obliquePoint(p));
            const QPointF got = projection.project(p);
            EXPECT_NEAR(got.x(), want.x(), 1e-9) << row.name;
            EXPECT_NEAR(got.y(), want.y(), 1e-9) << row.name;
            // The plane transforms agree with the points, and undo to the oblique picture.
            const QPointF onPlane = projection.plane(p.z).map(QPointF(p.x, p.y));
            EXPECT_NEAR(onPlane.x(), want.x(), 1e-6) << row.name;
            const QPointF back = projection.unprojectOblique(got, p.z);
            EXPECT_NEAR(back.x(), obliquePoint(p).x(), 1e-6) << row.name;
            EXPECT_NEAR(back.y(), obliquePoint(p).y(), 1e-6) << row.name;
        }
    }
    EXPECT_TRUE(ChartProjection(Front, Depth, View3DSettings()).isOblique());
    EXPECT_FALSE(ChartProjection(Front, Depth, oblique(100, 1, 0)).isOblique());
}

TEST(ChartView3D, TurnedBoxesShowTheFacesTurnedTowardsTheViewer)
{
    // Each row: the view and the faces it shows (front, back, left, right, top, bottom).
    struct Row {
        const char *name;
        View3DSettings settings;
        std::array<bool, 6> shows;
    };
    const Row rows[] = {
        {"oblique: front, right side and top", View3DSettings(), {true, false, false, true, true, false}},
        {"turned as the oblique view looks", turned(345, 345), {true, false, false, true, true, false}},
        {"from the left and below", turned(15, 15), {true, false, true, false, false, true}},
        {"rotation 90: the left side is in front", turned(90, 0), {false, false, true, false, false, false}},
        {"rotation 270: the right side is in front", turned(270, 0), {false, false, false, true, false, false}},
        {"rotation 180: from behind", turned(180, 0), {false, true, false, false, false, false}},
        {"elevation 270: from above", turned(0, 270), {false, false, false, false, true, false}},
        {"tilt turns the picture, not the faces", turned(345, 345, 40), {true, false, false, true, true, false}},
    };
    for (const Row &row : rows) {
        const ChartProjection projection(Front, Depth, row.settings);
        for (int f = 0; f < 6; ++f) {
            bool facing = false;
            projection.face(faceCorners(Face(f)), &facing);
            EXPECT_EQ(facing, row.shows[f]) << row.name << ", face " << f;
        }
    }
}

TEST(ChartView3D, TurnedViewsStayInsideTheRoomAndAgreeWithTheirPlaneTransforms)
{
    const View3DSettings views[] = {turned(345, 345), turned(300, 330, 10), turned(90, 0), turned(0, 0),
                                    turned(200, 100, 250)};
    const QRectF room(Front.left(), Front.top() - Depth, Front.width() + Depth, Front.height() + Depth);
    for (const View3DSettings &settings : views) {
        const ChartProjection projection(Front, Depth, settings);
        const QRectF bounds = projection.bounds();
        // Fitted: inside the room the oblique box takes, filling it one way.
        EXPECT_GE(bounds.left(), room.left() - 1e-6);
        EXPECT_LE(bounds.right(), room.right() + 1e-6);
        EXPECT_GE(bounds.top(), room.top() - 1e-6);
        EXPECT_LE(bounds.bottom(), room.bottom() + 1e-6);
        EXPECT_TRUE(std::abs(bounds.width() - room.width()) < 1e-6 || std::abs(bounds.height() - room.height()) < 1e-6);
        for (double z : {0.0, Depth / 3, Depth}) {
            for (const QPointF &p : {Front.topLeft(), Front.bottomRight(), QPointF(250, 100)}) {
                const QPointF direct = projection.project(p.x(), p.y(), z);
                const QPointF viaPlane = projection.plane(z).map(p);
                EXPECT_NEAR(direct.x(), viaPlane.x(), 1e-6);
                EXPECT_NEAR(direct.y(), viaPlane.y(), 1e-6);
                const QPointF back = projection.unprojectOblique(direct, z);
                EXPECT_NEAR(back.x(), p.x() + z, 1e-6);
                EXPECT_NEAR(back.y(), p.y() - z, 1e-6);
            }
        }
    }
    // Perspective: of two equal edges, the nearer one is drawn longer.
    const ChartProjection straight(Front, Depth, turned(0, 0));
    const double frontEdge = straight.project(Front.right(), Front.top(), 0).x() - straight.project(Front.left(), Front.top(), 0).x();
    const double backEdge =
        straight.project(Front.right(), Front.top(), Depth).x() - straight.project(Front.left(), Front.top(), Depth).x();
    EXPECT_GT(frontEdge, backEdge * 1.01);
    // Seen straight on, the front plane's centre is the room's centre moved by nothing sideways.
    EXPECT_NEAR(straight.project(Front.center().x(), Front.center().y(), 0).x(), RoomCentre.x(), 1e-6);
}

TEST(ChartView3D, OptionsOutOfRangeAreWrappedOrClamped)
{
    struct Row {
        int given;
        int used;
    };
    for (const Row &row : {Row{-15, 345}, Row{720, 0}, Row{359, 359}, Row{360 + 90, 90}, Row{INT_MIN, ((INT_MIN % 360) + 360) % 360},
                           Row{INT_MAX, INT_MAX % 360}})
        EXPECT_EQ(ChartProjection::usableAngle(row.given), row.used) << row.given;
    for (const Row &row : {Row{0, 5}, Row{-50, 5}, Row{INT_MIN, 5}, Row{100, 100}, Row{100000, 1000}})
        EXPECT_EQ(ChartProjection::usableZoom(row.given), row.used) << row.given;
    EXPECT_EQ(ChartProjection::usableOffset(INT_MAX), 100000);
    EXPECT_EQ(ChartProjection::usableOffset(-250), -250);
    // A wrapped angle gives the same view as the one it stands for.
    EXPECT_EQ(ChartProjection(Front, Depth, turned(-15, -15)).project(Front.left(), Front.top(), 0),
              ChartProjection(Front, Depth, turned(345, 345)).project(Front.left(), Front.top(), 0));
    // Nothing turns into a NaN, however extreme, and the degenerate box (no depth, no size) too.
    const int extremes[] = {INT_MIN, -1, 0, 89, 90, 270, INT_MAX};
    for (int angle : extremes) {
        for (int zoom : {INT_MIN, 0, INT_MAX}) {
            View3DSettings s = turned(angle, angle, angle);
            s.zoom = zoom;
            s.horizOffset = INT_MAX;
            s.vertOffset = INT_MIN;
            for (const QRectF &front : {Front, QRectF(10, 10, 0, 0)}) {
                for (bool orthogonal : {true, false}) {
                    s.orthogonal = orthogonal;
                    const ChartProjection projection(front, front.isEmpty() ? 0 : Depth, s);
                    EXPECT_TRUE(finite(projection.project(front.left(), front.top(), 0)));
                    EXPECT_TRUE(finite(projection.unprojectOblique(QPointF(5, 5), 0)));
                    EXPECT_TRUE(finite(projection.bounds().topLeft()) && finite(projection.bounds().bottomRight()));
                }
            }
        }
    }
}

// ---- On a chart ---------------------------------------------------------------------------------

// A chart of a fixed size without a legend, in depth, with one bar series of four red bars.
struct BarChart {
    BarChart()
    {
        chart.resize(480, 320);
        chart.Legend()->SetVisible(false);
        bars = new TBarSeries(&chart);
        bars->SetParentChart(&chart);
        bars->Marks()->SetVisible(false);
        bars->SetSeriesColor(vcl::clRed);
        for (double v : {40, 70, 55, 90})
            bars->Add(v);
        chart.layoutChart();
    }
    TView3DOptions &options() const { return *chart.View3DOptions(); }
    void turn(int rotation, int elevation)
    {
        options().SetOrthogonal(false);
        options().SetRotation(rotation);
        options().SetElevation(elevation);
        chart.layoutChart();
    }
    // Where a point of bar i lands on the screen: `where` in the bar's front rectangle (fractions
    // across and down) at `depth` (0 its front, 1 its back).
    QPoint onBar(int i, const QPointF &where, double depth) const
    {
        const SeriesView view = bars->view();
        const QRectF r = bars->barRect(i, view);
        const QPointF p(r.left() + r.width() * where.x(), r.top() + r.height() * where.y());
        const double z = view.front + (view.back - view.front) * depth;
        return view.toScreen().map(view.at(p, z)).toPoint();
    }
    MChart chart;
    TBarSeries *bars = nullptr;
};

bool close(const QColor &a, const QColor &b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(ChartView3D, TheDefaultOptionsDrawTheObliqueChartAndZoomAndOffsetsMoveIt)
{
    BarChart c;
    const QImage before = c.chart.grab().toImage();
    const QPolygonF leftWall = c.chart.wallFace(c.chart.LeftWall());
    ASSERT_FALSE(leftWall.isEmpty());
    const QPointF corner = leftWall.first(); // the front plane's bottom left corner
    const QRect plot = c.chart.ChartRect();
    EXPECT_EQ(corner, QPointF(plot.left(), plot.top() + plot.height()));
    const QPointF centre = c.chart.projection().bounds().center();
    // A change of an option is a change of the chart: the next layout takes it.
    c.options().SetZoom(130);
    c.chart.ensureLayout();
    EXPECT_FALSE(c.chart.projection().isOblique());

    // Setting the options repaints; a zoom moves the corner away from the centre, offsets by
    // their pixels.
    struct Row {
        int zoom, horiz, vert;
    };
    for (const Row &row : {Row{200, 0, 0}, Row{50, 0, 0}, Row{100, 25, -15}, Row{120, -10, 30}}) {
        c.options().SetZoom(row.zoom);
        c.options().SetHorizOffset(row.horiz);
        c.options().SetVertOffset(row.vert);
        const QImage moved = c.chart.grab().toImage();
        EXPECT_NE(moved, before) << row.zoom;
        const QPointF want = centre + row.zoom / 100.0 * (corner - centre) + QPointF(row.horiz, row.vert);
        const QPointF got = c.chart.wallFace(c.chart.LeftWall()).first();
        EXPECT_NEAR(got.x(), want.x(), 1e-6) << row.zoom;
        EXPECT_NEAR(got.y(), want.y(), 1e-6) << row.zoom;
        // The bar drawn where the projection puts it: its front's centre in the series' colour.
        const QPoint middle = c.onBar(1, QPointF(0.5, 0.5), 0);
        EXPECT_TRUE(close(moved.pixelColor(middle), Qt::red)) << row.zoom << " " << moved.pixelColor(middle).name().toStdString();
    }
    // Back at the defaults the picture is the oblique one again, to the pixel.
    c.options().SetZoom(100);
    c.options().SetHorizOffset(0);
    c.options().SetVertOffset(0);
    EXPECT_EQ(c.chart.grab().toImage(), before);

    // Flat charts do not take the options.
    c.chart.SetView3D(false);
    const QImage flat = c.chart.grab().toImage();
    c.turn(300, 330);
    c.options().SetZoom(250);
    EXPECT_EQ(c.chart.grab().toImage(), flat);
}

TEST(ChartView3D, TurnedBarsShowTheSideTurnedTowardsTheViewer)
{
    // Each row: the rotation, the side of a bar that must show, and the side that must not.
    struct Row {
        int rotation;
        double shownX; // across the bar: 0 its left edge, 1 its right edge
        int bar;       // the outermost bar on that side: no other covers it
    };
    for (const Row &row : {Row{300, 1, 3}, Row{60, 0, 0}}) {
        BarChart c;
        c.turn(row.rotation, 350);
        const QImage image = c.chart.grab().toImage();
        const QColor side = QColor(Qt::red).darker(150);
        // Halfway back on the side that faces the viewer: the side's shade.
        const QPoint onSide = c.onBar(row.bar, QPointF(row.shownX, 0.5), 0.5);
        EXPECT_TRUE(close(image.pixelColor(onSide), side)) << row.rotation << " " << image.pixelColor(onSide).name().toStdString();
        // The front still in the series' colour.
        const QPoint onFront = c.onBar(row.bar, QPointF(0.5, 0.5), 0);
        EXPECT_TRUE(close(image.pixelColor(onFront), Qt::red)) << row.rotation;
        // The Qt axes make way for the chart's own.
        EXPECT_FALSE(c.chart.projection().isOblique());
    }
}

TEST(ChartView3D, ClicksFindTheBarUnderThemInEveryView)
{
    BarChart c;
    struct View {
        bool orthogonal;
        int rotation, elevation, zoom, horiz;
    };
    for (const View &v : {View{true, 345, 345, 100, 0}, View{true, 345, 345, 180, 40}, View{false, 330, 340, 100, 0},
                          View{false, 20, 320, 120, -30}, View{false, 300, 10, 80, 0}, View{false, 160, 340, 100, 0}}) {
        c.options().SetOrthogonal(v.orthogonal);
        c.options().SetRotation(v.rotation);
        c.options().SetElevation(v.elevation);
        c.options().SetZoom(v.zoom);
        c.options().SetHorizOffset(v.horiz);
        c.chart.layoutChart();
        for (int i = 0; i < c.bars->Count(); ++i) {
            // The middle of the bar's front, and a point inside the bar halfway back.
            for (const QPoint &p : {c.onBar(i, QPointF(0.5, 0.5), 0), c.onBar(i, QPointF(0.5, 0.6), 0.5)}) {
                const ChartClickedPart part = c.chart.CalcClickedPart(p);
                EXPECT_EQ(part.part, chart::ClickedPart::Series) << v.rotation << " bar " << i;
                EXPECT_EQ(part.pointIndex, i) << v.rotation << " bar " << i;
                EXPECT_EQ(c.bars->Clicked(p.x(), p.y()), i) << v.rotation << " bar " << i;
            }
        }
        // Well above the tallest bar's top: the plot, not a bar.
        const QPoint above = c.onBar(3, QPointF(0.5, -0.3), 0);
        EXPECT_NE(c.chart.CalcClickedPart(above).part, chart::ClickedPart::Series) << v.rotation;
    }
}

TEST(ChartView3D, ZoomRectanglesAndDragsOnAZoomedPlotWorkOnWhatTheyCover)
{
    // A rectangle drawn on the zoomed picture zooms the axes to the values it covers; a drag moves
    // them as far as the same drag over the unzoomed plot moves them by what it covers.
    struct Row {
        int zoom, horiz, vert;
    };
    for (const Row &row : {Row{200, 0, 0}, Row{150, 20, -10}, Row{60, 0, 0}}) {
        BarChart c;
        c.options().SetZoom(row.zoom);
        c.options().SetHorizOffset(row.horiz);
        c.options().SetVertOffset(row.vert);
        c.chart.layoutChart();
        TChartAxis *bottom = c.chart.BottomAxis();
        TChartAxis *left = c.chart.LeftAxis();
        const QRectF covered(QPointF(bottom->valueToPixel(0.5), left->valueToPixel(60)),
                             QPointF(bottom->valueToPixel(2.5), left->valueToPixel(20)));
        const QRect onScreen = c.chart.projection().plane(0).mapRect(covered).toRect();
        const double pixel = (bottom->Maximum() - bottom->Minimum()) / (bottom->endPos() - bottom->startPos());
        c.chart.ZoomRect(onScreen);
        c.chart.layoutChart();
        EXPECT_NEAR(bottom->Minimum(), 0.5, 2 * pixel) << row.zoom;
        EXPECT_NEAR(bottom->Maximum(), 2.5, 2 * pixel) << row.zoom;
        EXPECT_NEAR(left->Minimum(), 20, 1.5) << row.zoom;
        EXPECT_NEAR(left->Maximum(), 60, 1.5) << row.zoom;
        c.chart.UndoZoom();
        c.chart.layoutChart();

        BarChart plain;
        const double before = plain.chart.BottomAxis()->Minimum();
        const int drag = 60;
        plain.chart.scrollBy(QPoint(int(std::lround(drag * 100.0 / row.zoom)), 0));
        c.chart.scrollBy(QPoint(drag, 0));
        EXPECT_NE(plain.chart.BottomAxis()->Minimum(), before);
        EXPECT_NEAR(bottom->Minimum(), plain.chart.BottomAxis()->Minimum(), 2 * pixel) << row.zoom;
    }
}

TEST(ChartView3D, ARotatedBarChartPicture)
{
    // The picture kept for a look (KORVEL_CHART_PNG_DIR): bars, a line and axis titles, turned.
    MChart chart;
    chart.resize(560, 360);
    chart.Title()->SetText({QStringLiteral("Sales by quarter")});
    chart.SetChart3DPercent(35);
    auto *bars = new TBarSeries(&chart);
    bars->SetParentChart(&chart);
    bars->SetTitle(QStringLiteral("2025"));
    bars->Marks()->SetVisible(true);
    auto *more = new TBarSeries(&chart);
    more->SetParentChart(&chart);
    more->SetTitle(QStringLiteral("2026"));
    more->SetMultiBar(chart::MultiBar::None);
    bars->SetMultiBar(chart::MultiBar::None);
    more->Marks()->SetVisible(false);
    const QStringList quarters{QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4")};
    const double a[] = {42, 55, 48, 71};
    const double b[] = {50, 62, 58, 80};
    for (int i = 0; i < 4; ++i) {
        bars->Add(a[i], quarters.at(i));
        more->Add(b[i], quarters.at(i));
    }
    chart.LeftAxis()->Title()->SetCaption(QStringLiteral("Revenue"));
    chart.BottomAxis()->Title()->SetCaption(QStringLiteral("Quarter"));
    chart.View3DOptions()->SetOrthogonal(false);
    chart.View3DOptions()->SetRotation(330);
    chart.View3DOptions()->SetElevation(340);
    const QImage image = chart.grab().toImage();
    const QString dir = qEnvironmentVariable("KORVEL_CHART_PNG_DIR");
    if (!dir.isEmpty())
        image.save(dir + QStringLiteral("/chart-3d-rotated.png"));
    // Both series drawn: somewhere in the picture each one's colour shows.
    const QColor colours[] = {bars->seriesQColor(), more->seriesQColor()};
    for (const QColor &colour : colours) {
        bool found = false;
        for (int y = 0; y < image.height() && !found; y += 2)
            for (int x = 0; x < image.width() && !found; x += 2)
                found = close(image.pixelColor(x, y), colour, 2);
        EXPECT_TRUE(found) << colour.name().toStdString();
    }
}

} // namespace view3d_test
