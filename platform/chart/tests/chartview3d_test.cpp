// The view of a chart's 3D box: the oblique view zoomed and moved, the box turned and seen in
// perspective, and what the chart draws and finds under a click in each.

#include "platform/chart/chartprojection.h"
#include "platform/chart/mchart.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <optional>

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

// A chart of a fixed size without a legend, with one series of kind S without marks.
template <class S>
struct OneSeriesChart {
    OneSeriesChart()
    {
        chart.resize(480, 320);
        chart.Legend()->SetVisible(false);
        series = new S(&chart);
        series->SetParentChart(&chart);
        series->Marks()->SetVisible(false);
    }
    void view(bool orthogonal, int rotation, int elevation, int zoom = 100, int tilt = 0, int horiz = 0, int vert = 0)
    {
        TView3DOptions &o = *chart.View3DOptions();
        o.SetVertOffset(vert);
        o.SetOrthogonal(orthogonal);
        o.SetRotation(rotation);
        o.SetElevation(elevation);
        o.SetZoom(zoom);
        o.SetTilt(tilt);
        o.SetHorizOffset(horiz);
        chart.layoutChart();
    }
    MChart chart;
    S *series = nullptr;
};

// In depth, with one bar series of four red bars.
struct BarChart : OneSeriesChart<TBarSeries> {
    BarChart()
    {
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
    TBarSeries *bars = series;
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

// A chart for a picture, with its title and depth.
void pictureChart(MChart &chart, const QString &title, int depthPercent)
{
    chart.resize(560, 360);
    chart.Title()->SetText({title});
    chart.SetChart3DPercent(depthPercent);
}

// Saves the chart's picture for a look (when KORVEL_CHART_PNG_DIR names a folder) and says whether
// the colour shows somewhere in it.
bool showsColour(const QImage &image, const QString &name, const QColor &colour)
{
    const QString dir = qEnvironmentVariable("KORVEL_CHART_PNG_DIR");
    if (!dir.isEmpty())
        image.save(dir + u'/' + name);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (close(image.pixelColor(x, y), colour, 2))
                return true;
    return false;
}

TEST(ChartView3D, ARotatedBarChartPicture)
{
    // The picture kept for a look (KORVEL_CHART_PNG_DIR): bars, a line and axis titles, turned.
    MChart chart;
    pictureChart(chart, QStringLiteral("Sales by quarter"), 35);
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
    // Both series drawn: somewhere in the picture each one's colour shows.
    for (const QColor &colour : {bars->seriesQColor(), more->seriesQColor()})
        EXPECT_TRUE(showsColour(image, QStringLiteral("chart-3d-rotated.png"), colour)) << colour.name().toStdString();
}


// ---- Pies -----------------------------------------------------------------------------------------

using chart::PieSolid;

const QRectF Disc(200, 100, 160, 160);
constexpr double Edge = 20;
const QRectF PieRoom(200, 100, 160, 180);

// Four slices from half past one o'clock round, in four colours.
QList<PieSolid::Slice> fourSlices(double explode = 0)
{
    QList<PieSolid::Slice> out;
    double start = 45;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    int i = 0;
    for (double span : {120.0, 90.0, 60.0, 90.0}) {
        out << PieSolid::Slice{start, span, i == 1 ? explode : 0, colours[i]};
        start += span;
        ++i;
    }
    return out;
}

double middleAngle(const PieSolid::Slice &slice)
{
    return slice.startAngle + slice.span / 2;
}

// The angle of a screen direction, clockwise from twelve o'clock, 0 .. 360.
double clockAngle(const QPointF &v)
{
    return std::fmod(std::atan2(v.x(), -v.y()) * 180.0 / M_PI + 720.0, 360.0);
}

double angleGap(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

QRectF capBounds(const PieSolid &pie)
{
    QRectF out;
    for (const PieSolid::Face &face : pie.faces())
        if (face.kind == PieSolid::Face::Cap)
            out = out.united(face.polygon.boundingRect());
    return out;
}

TEST(ChartView3D, PieSolidsShowTheCapTurnedTowardsTheViewerAndStayInTheirRoom)
{
    enum Cap { Top, Bottom, None };
    struct Row {
        const char *name;
        View3DSettings settings;
        Cap cap;
    };
    const Row rows[] = {
        {"oblique", View3DSettings(), Top},
        {"turned as the oblique view looks", turned(345, 345), Top},
        {"from above", turned(0, 270), Top},
        {"from behind", turned(180, 320), Top},
        {"from below", turned(30, 30), Bottom},
        {"from below and behind", turned(200, 60, 20), Bottom},
        {"edge on", turned(0, 0), None},
        {"edge on from the side", turned(90, 180), None},
        {"tilted", turned(20, 310, 30), Top},
    };
    const QList<PieSolid::Slice> slices = fourSlices();
    for (const Row &row : rows) {
        const PieSolid pie(Disc, Edge, PieRoom, row.settings, slices, true);
        int caps = 0;
        for (const PieSolid::Face &face : pie.faces()) {
            for (const QPointF &p : face.polygon)
                ASSERT_TRUE(finite(p)) << row.name;
            if (face.kind != PieSolid::Face::Cap)
                continue;
            ++caps;
            // The top in the slice's colour, the bottom darker.
            const QColor own = slices.at(face.slice).color;
            EXPECT_EQ(face.color == own, row.cap == Top) << row.name;
        }
        EXPECT_EQ(caps, row.cap == None ? 0 : int(slices.size())) << row.name;
        EXPECT_FALSE(pie.faces().isEmpty()) << row.name;
        // Fitted into the room, filling it one way.
        const QRectF bounds = pie.bounds();
        EXPECT_GE(bounds.left(), PieRoom.left() - 0.5) << row.name;
        EXPECT_LE(bounds.right(), PieRoom.right() + 0.5) << row.name;
        EXPECT_GE(bounds.top(), PieRoom.top() - 0.5) << row.name;
        EXPECT_LE(bounds.bottom(), PieRoom.bottom() + 0.5) << row.name;
        EXPECT_TRUE(std::abs(bounds.width() - PieRoom.width()) < 1.5 || std::abs(bounds.height() - PieRoom.height()) < 1.5)
            << row.name << " " << bounds.width() << "x" << bounds.height();
    }
    // Nothing turns into a NaN, however extreme the options, nor for a pie of no size or thickness.
    for (int angle : {INT_MIN, -1, 89, 90, 180, 270, INT_MAX}) {
        for (int zoom : {INT_MIN, 0, INT_MAX}) {
            for (bool orthogonal : {true, false}) {
                View3DSettings s = turned(angle, angle, angle);
                s.orthogonal = orthogonal;
                s.zoom = zoom;
                s.horizOffset = INT_MAX;
                s.vertOffset = INT_MIN;
                for (const QRectF &disc : {Disc, QRectF(10, 10, 0, 0)}) {
                    for (double edge : {0.0, Edge}) {
                        const PieSolid pie(disc, edge, PieRoom, s, fourSlices(0.3), false);
                        for (const PieSolid::Face &face : pie.faces())
                            for (const QPointF &p : face.polygon)
                                ASSERT_TRUE(finite(p)) << angle << " " << zoom;
                        EXPECT_TRUE(finite(pie.centre()) && finite(pie.rimPoint(2)));
                        EXPECT_EQ(pie.sliceAt(QPointF(-1e9, 1e9)), -1);
                    }
                }
            }
        }
    }
}

TEST(ChartView3D, PieSlicesKeepTheirAnglesAndTurnWithTheView)
{
    // Seen straight from above the disc keeps its angles: each slice's middle lies where its
    // angle says, turned back by the rotation and on by the tilt.
    struct Row {
        int rotation, tilt;
    };
    const QList<PieSolid::Slice> slices = fourSlices();
    for (const Row &row : {Row{0, 0}, Row{90, 0}, Row{200, 0}, Row{0, 40}, Row{300, 100}}) {
        const PieSolid pie(Disc, Edge, PieRoom, turned(row.rotation, 270, row.tilt), slices, true);
        for (int i = 0; i < slices.size(); ++i) {
            const double want = middleAngle(slices.at(i)) - row.rotation + row.tilt;
            EXPECT_NEAR(angleGap(clockAngle(pie.rimPoint(i) - pie.centre()), want), 0, 1e-6)
                << row.rotation << " " << row.tilt << " slice " << i;
        }
    }
    // The elevation flattens the disc: its cap is as high as its width times the sine of the angle
    // above it (near enough in the mild perspective).
    for (int elevation : {300, 330, 345, 60}) {
        const PieSolid pie(Disc, Edge, PieRoom, turned(0, elevation), slices, true);
        const QRectF cap = capBounds(pie);
        EXPECT_NEAR(cap.height() / cap.width(), std::abs(std::sin(elevation * M_PI / 180)), 0.05) << elevation;
    }
    // The oblique view is the flat disc with its edge below, zoomed about the room's middle and
    // moved by the offsets.
    struct Zoom {
        int zoom, horiz, vert;
    };
    for (const Zoom &z : {Zoom{100, 0, 0}, Zoom{150, 0, 0}, Zoom{60, 12, -30}, Zoom{250, -40, 5}}) {
        const PieSolid pie(Disc, Edge, PieRoom, oblique(z.zoom, z.horiz, z.vert), slices, true);
        const double s = z.zoom / 100.0;
        auto expected = [&](const QPointF &flat) { return PieRoom.center() + s * (flat - PieRoom.center()) + QPointF(z.horiz, z.vert); };
        const double r = Disc.width() / 2;
        for (int i = 0; i < slices.size(); ++i) {
            const double a = middleAngle(slices.at(i)) * M_PI / 180;
            const QPointF want = expected(Disc.center() + QPointF(r * std::sin(a), -r * std::cos(a)));
            EXPECT_NEAR(pie.rimPoint(i).x(), want.x(), 1e-6) << z.zoom;
            EXPECT_NEAR(pie.rimPoint(i).y(), want.y(), 1e-6) << z.zoom;
        }
        const QRectF bounds = pie.bounds();
        const QPointF topLeft = expected(Disc.topLeft());
        const QPointF bottomRight = expected(Disc.bottomRight() + QPointF(0, Edge));
        EXPECT_NEAR(bounds.left(), topLeft.x(), 0.1) << z.zoom;
        EXPECT_NEAR(bounds.top(), topLeft.y(), 0.1) << z.zoom;
        EXPECT_NEAR(bounds.right(), bottomRight.x(), 0.1) << z.zoom;
        EXPECT_NEAR(bounds.bottom(), bottomRight.y(), 0.1) << z.zoom;
    }
    // An exploded slice moves out along its middle by its share of the radius; the others stay.
    const PieSolid whole(Disc, Edge, PieRoom, oblique(100), slices, true);
    const PieSolid apart(Disc, Edge, PieRoom, oblique(100), fourSlices(0.25), true);
    const double a = middleAngle(slices.at(1)) * M_PI / 180;
    const QPointF moved = apart.rimPoint(1) - whole.rimPoint(1);
    EXPECT_NEAR(moved.x(), 0.25 * 80 * std::sin(a), 1e-6);
    EXPECT_NEAR(moved.y(), -0.25 * 80 * std::cos(a), 1e-6);
    EXPECT_EQ(apart.rimPoint(0), whole.rimPoint(0));
    // Its cut faces show; a whole pie has none.
    auto cuts = [](const PieSolid &pie) {
        return std::count_if(pie.faces().begin(), pie.faces().end(),
                             [](const PieSolid::Face &f) { return f.kind == PieSolid::Face::Cut; });
    };
    EXPECT_EQ(cuts(whole), 0);
    EXPECT_GT(cuts(PieSolid(Disc, Edge, PieRoom, turned(345, 330), fourSlices(0.25), true)), 0);
}

// With one pie of five slices in five colours.
struct PieChart : OneSeriesChart<TPieSeries> {
    PieChart()
    {
        const vcl::TColor colours[] = {vcl::clRed, vcl::clGreen, vcl::clBlue, vcl::clYellow, vcl::clFuchsia};
        int i = 0;
        for (double v : {35, 20, 15, 18, 12})
            pie->Add(v, QString(), colours[i++]);
        chart.layoutChart();
    }
    // A point well inside slice i's cap (the i-th slice drawn).
    QPoint inside(int i) const
    {
        const QList<TPieSeries::Slice> slices = pie->slices();
        const TPieSeries::Slice &s = slices.at(i);
        return pie->solid().at(i, s.startAngle + s.span / 2, 0.6).toPoint();
    }
    TPieSeries *pie = series;
};

struct PieView {
    const char *name;
    bool orthogonal;
    int rotation, elevation, zoom, tilt, horiz;
};
const PieView PieViews[] = {
    {"oblique", true, 345, 345, 100, 0, 0},          {"zoomed and moved", true, 345, 345, 160, 0, -30},
    {"turned", false, 345, 330, 100, 0, 0},          {"from behind", false, 180, 320, 100, 0, 0},
    {"from below", false, 30, 30, 100, 0, 0},        {"tilted", false, 90, 300, 100, 40, 0},
    {"turned and zoomed", false, 250, 315, 70, 0, 25},
};

TEST(ChartView3D, ClicksFindThePieSliceUnderThemInEveryView)
{
    PieChart c;
    c.pie->SetExplodedSlice(1, 20);
    c.pie->SetExplodedSlice(3, 10);
    for (const PieView &v : PieViews) {
        c.view(v.orthogonal, v.rotation, v.elevation, v.zoom, v.tilt, v.horiz);
        EXPECT_EQ(c.chart.drawsPieSolids(), std::string(v.name) != "oblique") << v.name;
        const QList<TPieSeries::Slice> slices = c.pie->slices();
        ASSERT_EQ(slices.size(), 5);
        const QImage image = c.chart.grab().toImage();
        const chart::PieSolid solid = c.pie->solid();
        for (int i = 0; i < slices.size(); ++i) {
            const QPoint p = c.inside(i);
            const ChartClickedPart part = c.chart.CalcClickedPart(p);
            EXPECT_EQ(part.part, chart::ClickedPart::Series) << v.name << " slice " << i;
            EXPECT_EQ(part.pointIndex, slices.at(i).index) << v.name << " slice " << i;
            EXPECT_EQ(c.pie->Clicked(p.x(), p.y()), slices.at(i).index) << v.name << " slice " << i;
            // Drawn there: the slice's colour, its bottom's shade when seen from below.
            QColor want = slices.at(i).color;
            for (const chart::PieSolid::Face &face : solid.faces())
                if (face.slice == i && face.kind == chart::PieSolid::Face::Cap)
                    want = face.color;
            EXPECT_TRUE(close(image.pixelColor(p), want)) << v.name << " slice " << i << " "
                                                           << image.pixelColor(p).name().toStdString();
        }
        // Far from the pie: no slice.
        const QPoint corner(3, 3);
        EXPECT_NE(c.chart.CalcClickedPart(corner).part, chart::ClickedPart::Series) << v.name;
    }
}

TEST(ChartView3D, TurnedPiesAreSolidsInsideThePlotWithTheirSidesShowing)
{
    PieChart c;
    const QImage before = c.chart.grab().toImage();
    for (const PieView &v : PieViews) {
        c.view(v.orthogonal, v.rotation, v.elevation, v.zoom, v.tilt, v.horiz);
        const chart::PieSolid solid = c.pie->solid();
        // Unzoomed, the pie stays in its room inside the plot.
        if (v.zoom == 100) {
            const QRectF plot(c.chart.ChartRect());
            const QRectF room = c.chart.pieRoom();
            EXPECT_TRUE(plot.contains(room)) << v.name;
            EXPECT_TRUE(room.adjusted(-1, -1, 1, 1).contains(solid.bounds())) << v.name;
        }
        // Halfway down a side that faces the viewer: the slice's colour, darker.
        if (!c.chart.drawsPieSolids())
            continue;
        const QImage image = c.chart.grab().toImage();
        int sides = 0;
        for (const chart::PieSolid::Face &face : solid.faces()) {
            if (face.kind != chart::PieSolid::Face::Side || face.polygon.size() < 6)
                continue;
            const qsizetype n = face.polygon.size();
            const QPointF onSide = (face.polygon.at(n / 4) + face.polygon.at(n - 1 - n / 4)) / 2;
            // Only where no cap covers it, in the picture.
            // Only where this side shows, well inside it (a side seen nearly edge on is a sliver),
            // in the picture.
            auto showsThere = [&](const QPointF &p) {
                const bool underCap = std::any_of(solid.faces().begin(), solid.faces().end(), [&](const chart::PieSolid::Face &f) {
                    return f.kind == chart::PieSolid::Face::Cap && f.polygon.containsPoint(p, Qt::WindingFill);
                });
                return !underCap && solid.sliceAt(p) == face.slice && face.polygon.containsPoint(p, Qt::WindingFill)
                       && image.rect().contains(p.toPoint());
            };
            if (!showsThere(onSide) || !showsThere(onSide + QPointF(3, 0)) || !showsThere(onSide + QPointF(-3, 0))
                || !showsThere(onSide + QPointF(0, 3)) || !showsThere(onSide + QPointF(0, -3)))
                continue;
            ++sides;
            EXPECT_TRUE(close(image.pixelColor(onSide.toPoint()), face.color, 24))
                << v.name << " " << image.pixelColor(onSide.toPoint()).name().toStdString() << " "
                << face.color.name().toStdString();
        }
        if (v.elevation != 30) {
            EXPECT_GT(sides, 0) << v.name;
        }
    }
    // Back at the defaults Qt Charts draws the pie again, to the pixel.
    c.view(true, 345, 345);
    EXPECT_FALSE(c.chart.drawsPieSolids());
    EXPECT_EQ(c.chart.grab().toImage(), before);
    // A flat pie does not take the options.
    c.chart.SetView3D(false);
    const QImage flat = c.chart.grab().toImage();
    c.view(false, 300, 330, 150);
    EXPECT_FALSE(c.chart.drawsPieSolids());
    EXPECT_EQ(c.chart.grab().toImage(), flat);
}

// Whether the box of a mark (in its back colour) shows just past the end of its arrow, `arrow`
// pixels from the anchor away from the pie's middle; nothing when that lies off the picture.
std::optional<bool> markBoxBeyond(const QImage &image, const QPointF &anchor, const QPointF &middle, int arrow,
                                  const QColor &back)
{
    const QPointF away = anchor - middle;
    const bool sideways = std::abs(away.x()) > std::abs(away.y());
    const double reach = arrow + 4;
    const QPoint probe =
        (anchor + (sideways ? QPointF(away.x() > 0 ? reach : -reach, 0) : QPointF(0, away.y() > 0 ? reach : -reach)))
            .toPoint();
    if (!image.rect().adjusted(2, 2, -2, -2).contains(probe))
        return std::nullopt;
    bool found = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            found = found || image.pixelColor(probe + QPoint(dx, dy)) == back;
    return found;
}

TEST(ChartView3D, TurnedPiesMarksPointAwayFromThePie)
{
    PieChart c;
    c.pie->Marks()->SetVisible(true);
    c.pie->Marks()->SetArrowLength(12);
    const QColor back(255, 255, 128);
    for (bool shown : {true, false}) {
        c.pie->Marks()->SetVisible(shown);
        for (const PieView &v : PieViews) {
            c.view(v.orthogonal, v.rotation, v.elevation, v.zoom, v.tilt, v.horiz);
            if (!c.chart.drawsPieSolids())
                continue;
            const QImage image = c.chart.grab().toImage();
            const chart::PieSolid solid = c.pie->solid();
            int checked = 0;
            for (int i = 0; i < c.pie->slices().size(); ++i) {
                const std::optional<bool> found = markBoxBeyond(image, solid.rimPoint(i), solid.centre(), 12, back);
                if (found) {
                    ++checked;
                    EXPECT_EQ(*found, shown) << v.name << " slice " << i;
                }
            }
            EXPECT_GT(checked, 0) << v.name;
        }
    }
}

// ---- Elliptical pies ----------------------------------------------------------------------------

// The slices and their shades are the only saturated colours of a pie chart (the rest is white,
// grey or black).
bool saturated(const QColor &colour)
{
    return colour.hsvSaturation() > 150 && colour.value() > 60;
}

QRect saturatedBounds(const QImage &image)
{
    QRect out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (saturated(image.pixelColor(x, y)))
                out = out.united(QRect(x, y, 1, 1));
    return out;
}

// The point `reach` of the way out from the middle of `rect`'s ellipse to its rim, at `angle`
// degrees clockwise from twelve o'clock.
QPointF onEllipse(const QRectF &rect, double angle, double reach)
{
    const double a = angle * M_PI / 180;
    return rect.center() + reach * QPointF(rect.width() / 2 * std::sin(a), -rect.height() / 2 * std::cos(a));
}

// The point index of the slice at `angle` (degrees clockwise from twelve o'clock).
int sliceAtAngle(const QList<TPieSeries::Slice> &slices, double angle)
{
    for (const TPieSeries::Slice &slice : slices)
        if (std::fmod(angle - slice.startAngle + 720.0, 360.0) < slice.span)
            return slice.index;
    return -1;
}

enum PieViewKind { FlatPie, ObliquePie, PieFromAbove };
const char *pieViewName(PieViewKind kind)
{
    return kind == FlatPie ? "flat" : kind == ObliquePie ? "oblique" : "from above";
}

// Flat, in the oblique 3D view, or turned and seen straight from above (twelve o'clock up).
void showPie(OneSeriesChart<TPieSeries> &c, PieViewKind kind)
{
    c.chart.SetView3D(kind != FlatPie);
    c.view(kind != PieFromAbove, 0, kind == PieFromAbove ? 270 : 345);
}

TEST(ChartView3D, PiesFillTheirAreaAsEllipsesUnlessCircledAndTakeCustomRadii)
{
    struct Area {
        int width, height;
    };
    struct Radii {
        int x, y;
    };
    const Area areas[] = {{640, 340}, {360, 560}, {460, 460}};
    const Radii radii[] = {{0, 0}, {120, 0}, {0, 70}, {100, 60}};
    PieChart c;
    for (const Area &area : areas) {
        c.chart.resize(area.width, area.height);
        for (bool circled : {true, false}) {
            for (const Radii &r : radii) {
                c.pie->SetCircled(circled);
                c.pie->SetCustomXRadius(r.x);
                c.pie->SetCustomYRadius(r.y);
                for (PieViewKind kind : {FlatPie, ObliquePie, PieFromAbove}) {
                    showPie(c, kind);
                    const std::string name = std::to_string(area.width) + "x" + std::to_string(area.height)
                                             + (circled ? " circled" : " elliptical") + " radii " + std::to_string(r.x)
                                             + "," + std::to_string(r.y) + " " + pieViewName(kind);
                    SCOPED_TRACE(name);
                    const QRect plot = c.chart.ChartRect();
                    const QRect circle = c.pie->circleRect();
                    const int edge = c.chart.pieEdge();
                    // A radius given is taken (both, even for a circle), a circle's other one with it;
                    // the others fill the plot (as much of it as the edge below leaves).
                    const int wantX = r.x > 0 ? r.x : circled ? r.y : 0;
                    const int wantY = r.y > 0 ? r.y : circled ? r.x : 0;
                    const double fill = circled ? std::min(plot.width(), plot.height()) : -1;
                    if (wantX > 0) {
                        EXPECT_EQ(circle.width(), 2 * wantX);
                    } else {
                        EXPECT_NEAR(circle.width(), 0.9 * (circled ? fill : plot.width()), 1 + edge);
                    }
                    if (wantY > 0) {
                        EXPECT_EQ(circle.height(), 2 * wantY);
                    } else {
                        EXPECT_NEAR(circle.height(), 0.9 * (circled ? fill : plot.height()), 1 + edge);
                    }
                    if (circled && (r.x <= 0 || r.y <= 0)) {
                        EXPECT_EQ(circle.width(), circle.height());
                    }

                    // Drawn: the ellipse, its edge below it in 3D; from above, as wide against as
                    // deep as the ellipse and inside the pie's room.
                    const QImage image = c.chart.grab().toImage();
                    const QRect drawn = saturatedBounds(image);
                    ASSERT_FALSE(drawn.isEmpty());
                    QRectF ellipse(circle);
                    if (kind == PieFromAbove) {
                        EXPECT_NEAR(double(drawn.width()) / drawn.height(), double(circle.width()) / circle.height(),
                                    0.03);
                        EXPECT_TRUE(c.chart.pieRoom().adjusted(-2, -2, 2, 2).contains(QRectF(drawn)));
                        ellipse = QRectF(drawn).adjusted(0, 0, 1, 1);
                    } else {
                        const QRect want = circle.adjusted(0, 0, 0, edge);
                        EXPECT_NEAR(drawn.left(), want.left(), 2);
                        EXPECT_NEAR(drawn.right(), want.right(), 2);
                        EXPECT_NEAR(drawn.top(), want.top(), 2);
                        EXPECT_NEAR(drawn.bottom(), want.bottom(), 2);
                    }

                    // Clicks inside the ellipse find the slice there, drawn in its colour; clicks
                    // just outside it (above or beside it, clear of the edge) find none.
                    const QList<TPieSeries::Slice> slices = c.pie->slices();
                    for (const TPieSeries::Slice &slice : slices) {
                        const QPoint in = onEllipse(ellipse, slice.startAngle + slice.span / 2, 0.85).toPoint();
                        EXPECT_EQ(c.pie->Clicked(in.x(), in.y()), slice.index) << "slice " << slice.index;
                        const ChartClickedPart part = c.chart.CalcClickedPart(in);
                        EXPECT_EQ(part.part, chart::ClickedPart::Series) << "slice " << slice.index;
                        EXPECT_EQ(part.pointIndex, slice.index) << "slice " << slice.index;
                        EXPECT_TRUE(close(image.pixelColor(in), slice.color))
                            << "slice " << slice.index << " " << image.pixelColor(in).name().toStdString();
                    }
                    for (double angle : {0.0, 40.0, 90.0, 270.0, 320.0}) {
                        const QPoint out = onEllipse(ellipse, angle, 1.12).toPoint();
                        EXPECT_EQ(c.pie->Clicked(out.x(), out.y()), -1) << angle;
                        EXPECT_FALSE(saturated(image.pixelColor(out))) << angle;
                        // And the same direction inside: the slice the angle falls in.
                        const QPoint in = onEllipse(ellipse, angle + 1, 0.9).toPoint();
                        EXPECT_EQ(c.pie->Clicked(in.x(), in.y()), sliceAtAngle(slices, angle + 1)) << angle;
                    }
                }
            }
        }
    }
}

TEST(ChartView3D, ExplodedSlicesAndMarksOfAnEllipticalPieFollowIt)
{
    PieChart c;
    c.chart.resize(640, 300);
    c.pie->SetCircled(false);
    const SeriesView none;
    for (bool marks : {false, true}) {
        c.pie->Marks()->SetVisible(marks);
        c.pie->Marks()->SetArrowLength(12);
        for (PieViewKind kind : {FlatPie, ObliquePie, PieFromAbove}) {
            SCOPED_TRACE(std::string(pieViewName(kind)) + (marks ? " with marks" : ""));
            c.pie->SetExplodedSlice(0, 0);
            showPie(c, kind);
            const QRectF circle(c.pie->circleRect());
            ASSERT_GT(circle.width(), 2 * circle.height());
            const QList<TPieSeries::Slice> slices = c.pie->slices();
            const QPointF centre = c.pie->solid().centre();
            QList<QPointF> rims;
            for (const TPieSeries::Slice &slice : slices)
                rims << c.pie->markAnchor(slice.index, none);
            // Flat or oblique, the marks stand on the ellipse's rim at their slices' middles.
            if (kind != PieFromAbove) {
                EXPECT_NEAR(centre.x(), circle.center().x(), 1e-6);
                EXPECT_NEAR(centre.y(), circle.center().y(), 1e-6);
                for (int i = 0; i < slices.size(); ++i) {
                    const QPointF want = onEllipse(circle, slices.at(i).startAngle + slices.at(i).span / 2, 1);
                    EXPECT_NEAR(rims.at(i).x(), want.x(), 0.5) << "slice " << i;
                    EXPECT_NEAR(rims.at(i).y(), want.y(), 0.5) << "slice " << i;
                }
            }
            // Just beyond the first slice's rim, along its middle: nothing until it is exploded.
            const QPoint beyond = (centre + 1.15 * (rims.at(0) - centre)).toPoint();
            EXPECT_EQ(c.pie->Clicked(beyond.x(), beyond.y()), -1);
            c.pie->SetExplodedSlice(0, 30);
            c.chart.layoutChart();
            EXPECT_EQ(c.pie->solid().centre(), centre);
            const QImage image = c.chart.grab().toImage();
            // Exploded, the slice moves out along its middle by 30 % of the ellipse's radius there.
            const QPointF moved = c.pie->markAnchor(slices.at(0).index, none);
            EXPECT_NEAR(moved.x(), (centre + 1.3 * (rims.at(0) - centre)).x(), 0.5);
            EXPECT_NEAR(moved.y(), (centre + 1.3 * (rims.at(0) - centre)).y(), 0.5);
            EXPECT_EQ(c.pie->Clicked(beyond.x(), beyond.y()), slices.at(0).index);
            EXPECT_TRUE(close(image.pixelColor(beyond), slices.at(0).color))
                << image.pixelColor(beyond).name().toStdString();
            // The others stay.
            for (int i = 1; i < slices.size(); ++i)
                EXPECT_EQ(c.pie->markAnchor(slices.at(i).index, none), rims.at(i)) << "slice " << i;
            // Each mark's box (in the marks' back colour) lies just past its arrow, away from the
            // middle of the pie.
            const QColor back(255, 255, 128);
            int checked = 0;
            for (int i = 0; i < slices.size(); ++i) {
                const QPointF anchor = c.pie->markAnchor(slices.at(i).index, none);
                if (const std::optional<bool> found = markBoxBeyond(image, anchor, centre, 12, back)) {
                    ++checked;
                    EXPECT_EQ(*found, marks) << "slice " << i;
                }
            }
            EXPECT_GT(checked, 0);
        }
    }
}

// A picture's pie of sales by region with marks and an exploded slice, turned by `rotation`.
TPieSeries *regionPie(MChart &chart, int rotation)
{
    pictureChart(chart, QStringLiteral("Sales by region"), 25);
    auto *pie = new TPieSeries(&chart);
    pie->SetParentChart(&chart);
    const char *regions[] = {"North", "South", "East", "West", "Online"};
    const double values[] = {35, 20, 15, 18, 12};
    for (int i = 0; i < 5; ++i)
        pie->Add(values[i], QString::fromLatin1(regions[i]));
    pie->SetExplodedSlice(1, 15);
    pie->Marks()->SetVisible(true);
    chart.View3DOptions()->SetOrthogonal(false);
    chart.View3DOptions()->SetRotation(rotation);
    chart.View3DOptions()->SetElevation(320);
    return pie;
}

// Every slice drawn in its colour somewhere in the picture (kept under `name`).
void expectEverySliceShows(MChart &chart, const TPieSeries &pie, const QString &name)
{
    const QImage image = chart.grab().toImage();
    for (int i = 0; i < pie.Count(); ++i)
        EXPECT_TRUE(showsColour(image, name, pie.pointQColor(i))) << pie.pointQColor(i).name().toStdString();
}

TEST(ChartView3D, ATurnedPiePicture)
{
    // The picture kept for a look (KORVEL_CHART_PNG_DIR): a turned pie with an exploded slice.
    MChart chart;
    const TPieSeries *pie = regionPie(chart, 340);
    expectEverySliceShows(chart, *pie, QStringLiteral("chart-3d-pie.png"));
}

TEST(ChartView3D, AnEllipticalPiePicture)
{
    // The same pie not circled, on a wide chart: an ellipse filling the plot.
    MChart chart;
    TPieSeries *pie = regionPie(chart, 350);
    chart.resize(640, 340);
    pie->SetCircled(false);
    chart.layoutChart();
    const QRect circle = pie->circleRect();
    EXPECT_GT(circle.width(), circle.height());
    expectEverySliceShows(chart, *pie, QStringLiteral("chart-3d-ellipse-pie.png"));
}

TEST(ChartView3D, PyramidEllipseAndArrowBarsAreSolidsFoundWhereTheyAreDrawn)
{
    // Each row: a style, a point inside its solid, and a point on its right side (fractions across
    // and down the bar's front, and of the depth).
    struct Style {
        chart::BarStyle style;
        QPointF inside;
        QPointF right;
        double rightDepth;
    };
    const Style styles[] = {
        {chart::BarStyle::Pyramid, {0.5, 0.75}, {5.0 / 6, 2.0 / 3}, 0.5},
        {chart::BarStyle::InvPyramid, {0.5, 0.25}, {5.0 / 6, 1.0 / 3}, 0.5},
        {chart::BarStyle::Ellipse, {0.5, 0.5}, {1.0, 0.5}, 0.5},
        {chart::BarStyle::Arrow, {0.5, 0.8}, {0.75, 0.85}, 0.5},
    };
    struct View {
        const char *name;
        bool orthogonal;
        int rotation, elevation, zoom;
    };
    const View views[] = {
        {"oblique", true, 345, 345, 100},    {"zoomed", true, 345, 345, 150},     {"turned", false, 330, 340, 100},
        {"from the left", false, 20, 320, 100}, {"from behind", false, 160, 340, 100}, {"from below", false, 300, 10, 100},
    };
    for (const Style &style : styles) {
        BarChart c;
        c.bars->SetBarStyle(style.style);
        for (const View &v : views) {
            c.view(v.orthogonal, v.rotation, v.elevation, v.zoom);
            const QImage image = c.chart.grab().toImage();
            for (int i = 0; i < c.bars->Count(); ++i) {
                const QPoint p = c.onBar(i, style.inside, 0.5);
                const ChartClickedPart part = c.chart.CalcClickedPart(p);
                EXPECT_EQ(part.part, chart::ClickedPart::Series) << int(style.style) << " " << v.name << " bar " << i;
                EXPECT_EQ(part.pointIndex, i) << int(style.style) << " " << v.name << " bar " << i;
                // Drawn there in red or one of its shades (beside the lines an axis or an outline
                // may draw across).
                bool red = false;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        const QColor seen = image.pixelColor(p + QPoint(dx, dy));
                        red = red || (seen.red() > 120 && seen.green() < 40 && seen.blue() < 40);
                    }
                }
                EXPECT_TRUE(red) << int(style.style) << " " << v.name << " bar " << i;
            }
            // Above the tallest bar: no bar.
            EXPECT_NE(c.chart.CalcClickedPart(c.onBar(3, QPointF(0.5, -0.3), 0.5)).part, chart::ClickedPart::Series)
                << int(style.style) << " " << v.name;
        }
        // Seen from the right, the right side of the outermost bar shows, a shade darker.
        c.turn(300, 350);
        const QImage image = c.chart.grab().toImage();
        const QColor side = image.pixelColor(c.onBar(3, style.right, style.rightDepth));
        EXPECT_TRUE(side.red() >= 140 && side.red() <= 225 && side.green() < 40 && side.blue() < 40)
            << int(style.style) << " " << side.name().toStdString();
        // Flat, the bar is its front shape alone: halfway back beside it is not the bar's.
        c.chart.SetView3D(false);
        c.chart.layoutChart();
        EXPECT_EQ(c.bars->Clicked(c.onBar(1, style.inside, 0).x(), c.onBar(1, style.inside, 0).y()), 1) << int(style.style);
    }
}

TEST(ChartView3D, PositionsOnTheScreenFollowTheView)
{
    // A point's position is where the view draws it; a value's alone follows a zoom and the offsets
    // (and is taken back from the screen the same way), and stays in the unturned picture when the
    // box turns.
    struct Row {
        const char *name;
        bool orthogonal;
        int rotation, elevation, zoom, horiz, vert;
    };
    const Row rows[] = {
        {"oblique", true, 345, 345, 100, 0, 0},     {"zoomed", true, 345, 345, 180, 0, 0},
        {"moved", true, 345, 345, 100, 35, -20},    {"zoomed out and moved", true, 345, 345, 60, -15, 40},
        {"turned", false, 330, 340, 100, 0, 0},     {"from behind", false, 170, 320, 120, 10, 0},
    };
    for (const Row &row : rows) {
        BarChart c;
        c.view(row.orthogonal, row.rotation, row.elevation, row.zoom, 0, row.horiz, row.vert);
        const SeriesView view = c.bars->view();
        TChartAxis *bottom = c.chart.BottomAxis();
        TChartAxis *left = c.chart.LeftAxis();
        for (int i = 0; i < c.bars->Count(); ++i) {
            // The point (its value at its place) on the series' front, as the projection puts it.
            const QPointF want = c.chart.projection().project(bottom->valueToPixel(c.bars->XValue(i)),
                                                              left->valueToPixel(c.bars->YValue(i)), view.front);
            EXPECT_NEAR(c.bars->CalcXPos(i), want.x(), 1) << row.name << " " << i;
            EXPECT_NEAR(c.bars->CalcYPos(i), want.y(), 1) << row.name << " " << i;
            // The top of the bar is there: just below it, inside its front, the bar is found.
            if (row.orthogonal) {
                EXPECT_EQ(c.bars->Clicked(c.bars->CalcXPos(i), c.bars->CalcYPos(i) + 4), i) << row.name << " " << i;
            }
        }
        const double scale = row.orthogonal ? row.zoom / 100.0 : 1.0;
        for (double value : {0.0, 1.5, 3.0}) {
            const QPointF flat(bottom->valueToPixel(value) + view.front, left->valueToPixel(value * 30) - view.front);
            const QPointF want = row.orthogonal ? c.chart.projection().plane(0).map(flat) : flat;
            EXPECT_NEAR(c.bars->CalcXPosValue(value), want.x(), 1) << row.name << " " << value;
            EXPECT_NEAR(c.bars->CalcYPosValue(value * 30), want.y(), 1) << row.name << " " << value;
            const double pixel = (bottom->Maximum() - bottom->Minimum()) / (bottom->endPos() - bottom->startPos());
            EXPECT_NEAR(c.bars->XScreenToValue(c.bars->CalcXPosValue(value)), value, 1.5 * pixel / scale) << row.name;
            const double vpixel = (left->Maximum() - left->Minimum()) / std::abs(left->endPos() - left->startPos());
            EXPECT_NEAR(c.bars->YScreenToValue(c.bars->CalcYPosValue(value * 30)), value * 30, 1.5 * vpixel / scale)
                << row.name;
        }
        const int size = int(std::lround(std::abs(left->valueToPixel(40) - left->valueToPixel(0))));
        EXPECT_NEAR(c.bars->CalcYSizeValue(40), size * scale, 1) << row.name;
    }
}

} // namespace view3d_test
