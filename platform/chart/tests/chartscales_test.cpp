// Logarithmic axes (values, labels, values the axis cannot show, zoom and scroll) and the chart in
// depth (the slices of the series, the walls, and what the pictures show).

#include "platform/chart/mchart.h"

#include <QtCharts/QCategoryAxis>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

// A flat chart of a fixed size with a line series on a logarithmic left axis.
struct LogChart {
    explicit LogChart(double minimum = 1, double maximum = 1000, double base = 10)
    {
        chart.resize(480, 320);
        chart.SetView3D(false);
        chart.Legend()->SetVisible(false);
        line = new TLineSeries(&chart);
        line->SetParentChart(&chart);
        for (int i = 1; i <= 5; ++i)
            line->AddXY(i, std::pow(base, i));
        left()->SetLogarithmic(true);
        left()->SetLogarithmicBase(base);
        left()->SetMinMax(minimum, maximum);
        chart.layoutChart();
    }
    TChartAxis *left() const { return chart.LeftAxis(); }
    // Where the value lies along the left axis, 0 at its bottom and 1 at its top.
    double fraction(double value) const
    {
        const TChartAxis *axis = left();
        return (axis->valueToPixel(value) - axis->startPos()) / double(axis->endPos() - axis->startPos());
    }
    QList<double> labelValues() const
    {
        QList<double> values;
        for (const TChartAxis::Label &label : left()->labels())
            values << label.value;
        return values;
    }
    MChart chart;
    TLineSeries *line = nullptr;
};

bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor &c)
{
    return c.name().toStdString();
}

// With KORVEL_CHART_PNG_DIR set the pictures are kept there for a look.
void keep(const QImage &image, const char *name)
{
    const QString dir = qEnvironmentVariable("KORVEL_CHART_PNG_DIR");
    if (!dir.isEmpty())
        image.save(dir + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// A chart of a fixed size without a legend, in depth or flat, with series made from their values
// (marks off).
struct TestChart {
    explicit TestChart(bool inDepth)
    {
        chart.resize(480, 320);
        chart.Legend()->SetVisible(false);
        chart.SetView3D(inDepth);
    }
    template <typename Series>
    Series *add(std::initializer_list<double> values)
    {
        auto *series = new Series(&chart);
        series->SetParentChart(&chart);
        series->Marks()->SetVisible(false);
        for (double v : values)
            series->Add(v);
        return series;
    }
    QPointF slice(const TChartSeries *series) const
    {
        double front, back;
        chart.seriesDepth(*series, &front, &back);
        return QPointF(front, back);
    }
    MChart chart;
};

TEST(ChartScales, LogarithmicAxisPlacesValuesByTheirLogarithms)
{
    const struct {
        double minimum, maximum, base, value, fraction;
    } cases[] = {
        {1, 1000, 10, 1, 0},           {1, 1000, 10, 10, 1.0 / 3},        {1, 1000, 10, 100, 2.0 / 3},
        {1, 1000, 10, 1000, 1},        {1, 1000, 10, std::sqrt(10.0), 1.0 / 6},
        {0.01, 100, 10, 0.1, 0.25},    {1, 16, 2, 4, 0.5},                {1, 16, 2, 2, 0.25},
        {5, 5000, 10, 50, 1.0 / 3},    {1, 1e6, 10, 1e9, 1.5}, // beyond the maximum: past the top
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " base " << c.base << " value " << c.value);
        LogChart log(c.minimum, c.maximum, c.base);
        EXPECT_NEAR(log.fraction(c.value), c.fraction, 1e-9);
        // And back: the pixel's value is the value.
        const double pixel = log.left()->valueToPixel(c.value);
        EXPECT_NEAR(log.left()->pixelToValue(pixel) / c.value, 1.0, 1e-9);
    }
    // The axis's own conversions agree (whole pixels), and an inverted axis runs top down.
    LogChart log;
    TChartAxis *left = log.left();
    EXPECT_NEAR(left->CalcPosPoint(left->CalcYPosValue(100)), 100, 100 * 0.03);
    left->SetInverted(true);
    log.chart.layoutChart();
    EXPECT_NEAR(log.fraction(10), 2.0 / 3, 1e-9);
    // A base of 1 or less is taken as 10.
    left->SetInverted(false);
    left->SetLogarithmicBase(1);
    log.chart.layoutChart();
    EXPECT_NEAR(log.fraction(10), 1.0 / 3, 1e-9);
}

TEST(ChartScales, QtAxisAndSeriesMappingFollowTheLogarithmicScale)
{
    LogChart log(1, 10000);
    keep(log.chart.grab().toImage(), "log-line");
    // The Qt axis spans the logarithms; its categories stand at the labels' logarithms.
    QCategoryAxis *qt = log.chart.qtAxis(log.left());
    ASSERT_NE(qt, nullptr);
    EXPECT_DOUBLE_EQ(qt->min(), 0);
    EXPECT_DOUBLE_EQ(qt->max(), 4);
    const QStringList categories = qt->categoriesLabels();
    ASSERT_EQ(categories.size(), 5);
    EXPECT_NEAR(qt->endValue(categories.at(2)), 2, 1e-9);
    // The series' points, the Qt mapping and the pixel-to-value conversions meet.
    for (int i : {0, 1, 3}) {
        SCOPED_TRACE(i);
        const QPointF qtPoint = log.chart.mapToChart(*log.line, log.line->XValue(i), log.line->YValue(i));
        EXPECT_NEAR(qtPoint.x(), log.line->CalcXPos(i), 1.0);
        EXPECT_NEAR(qtPoint.y(), log.line->CalcYPos(i), 1.0);
        EXPECT_NEAR(log.line->YScreenToValue(log.line->CalcYPos(i)) / log.line->YValue(i), 1.0, 0.03);
        EXPECT_EQ(log.line->Clicked(log.line->CalcXPos(i), log.line->CalcYPos(i)), i);
    }
}

TEST(ChartScales, LogarithmicLabelsStandAtPowersAndAtWhatTheIncrementAsksFor)
{
    const struct {
        double minimum, maximum, base, increment;
        QList<double> labels;
    } cases[] = {
        {1, 10000, 10, 0, {1, 10, 100, 1000, 10000}},
        {3, 3000, 10, 0, {10, 100, 1000}},
        {2, 50, 10, 0, {2, 5, 10, 20, 50}},          // fewer than two powers: 2 and 5 times them too
        {1, 100, 10, 4, {1, 5, 9, 10, 50, 90, 100}}, // multiples 1, 5, 9 of each power
        {1, 64, 2, 0, {1, 2, 4, 8, 16, 32, 64}},
        {0.001, 0.1, 10, 0, {0.001, 0.01, 0.1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " base " << c.base << " increment "
                                        << c.increment);
        LogChart log(c.minimum, c.maximum, c.base);
        log.left()->SetIncrement(c.increment);
        log.chart.layoutChart();
        const QList<double> values = log.labelValues();
        ASSERT_EQ(values.size(), c.labels.size());
        for (int i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values.at(i) / c.labels.at(i), 1.0, 1e-9) << i;
    }
    // Powers are equally far apart, and the ticks (Qt's categories) stand where the labels do.
    LogChart log(1, 10000);
    const QList<TChartAxis::Label> labels = log.left()->labels();
    ASSERT_EQ(labels.size(), 5);
    for (int i = 2; i < labels.size(); ++i)
        EXPECT_NEAR(labels.at(i).position - labels.at(i - 1).position, labels.at(1).position - labels.at(0).position, 1);
    EXPECT_EQ(labels.first().position, log.left()->startPos());
    EXPECT_EQ(labels.first().text, QStringLiteral("1"));
    EXPECT_EQ(labels.last().text, log.left()->formatValue(10000));
    // Too many for the room: every n-th power only.
    LogChart crowded(1, 1e40);
    const QList<double> few = crowded.labelValues();
    EXPECT_LT(few.size(), 20);
    EXPECT_GT(few.size(), 3);
    for (double v : few)
        EXPECT_NEAR(std::fmod(std::log10(v) + 1e-9, 1.0), 0, 1e-6) << v;
}

TEST(ChartScales, ValuesALogarithmicAxisCannotShowAreLeftOut)
{
    TestChart test(false);
    MChart &chart = test.chart;
    auto *line = test.add<TLineSeries>({10.0, 0.0, -5.0, 100.0, 1000.0});
    TChartAxis *left = chart.LeftAxis();
    left->SetLogarithmic(true);
    const QImage image = chart.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The automatic range runs from the smallest positive value to the largest.
    EXPECT_DOUBLE_EQ(left->Minimum(), 10);
    EXPECT_DOUBLE_EQ(left->Maximum(), 1000);
    for (double v : {0.0, -5.0, std::nan("")}) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(left->canShow(v));
        const double pixel = left->valueToPixel(v);
        EXPECT_TRUE(std::isfinite(pixel));
        EXPECT_EQ(pixel, left->startPos()) << "the low end";
    }
    // Points at zero and below are neither drawn nor hit; the others are.
    EXPECT_EQ(line->Clicked(line->CalcXPos(1), line->CalcYPos(1)), -1);
    EXPECT_EQ(line->Clicked(line->CalcXPos(2), line->CalcYPos(2)), -1);
    EXPECT_EQ(line->Clicked(line->CalcXPos(3), line->CalcYPos(3)), 3);
    // All values at one level: a step of the base either side.
    auto *flat = new TLineSeries(&chart);
    line->SetActive(false);
    flat->SetParentChart(&chart);
    flat->Add(100);
    flat->Add(100);
    chart.layoutChart();
    EXPECT_DOUBLE_EQ(left->Minimum(), 10);
    EXPECT_DOUBLE_EQ(left->Maximum(), 1000);
    // Nothing positive at all: the range is 1 to the base, and painting does not trip.
    flat->SetYValue(0, -1);
    flat->SetYValue(1, 0);
    chart.layoutChart();
    EXPECT_DOUBLE_EQ(left->Minimum(), 1);
    EXPECT_DOUBLE_EQ(left->Maximum(), 10);
    EXPECT_FALSE(chart.grab().isNull());
    // A fixed minimum that is not positive starts a step below the maximum.
    left->SetMinMax(0, 1000);
    chart.layoutChart();
    EXPECT_NEAR(chart.LeftAxis()->pixelToValue(left->startPos()), 100, 1e-6);
}

TEST(ChartScales, BarsOnALogarithmicAxisRiseFromItsLowEnd)
{
    TestChart test(false);
    MChart &chart = test.chart;
    auto *bars = test.add<TBarSeries>({10.0, 100.0, 0.0, 1000.0});
    bars->SetSeriesColor(vcl::clRed);
    TChartAxis *left = chart.LeftAxis();
    left->SetLogarithmic(true);
    left->SetMinMax(1, 1000);
    const QImage image = chart.grab().toImage();
    keep(image, "log-bars");
    const SeriesView view = bars->view();
    const QRectF hundred = bars->barRect(1, view);
    EXPECT_NEAR(hundred.bottom(), left->startPos(), 1);
    EXPECT_NEAR(hundred.top(), left->startPos() + (left->endPos() - left->startPos()) * 2.0 / 3, 1);
    const int x = int(hundred.center().x());
    EXPECT_TRUE(near(image.pixelColor(x, int(hundred.top()) + 3), Qt::red))
        << describe(image.pixelColor(x, int(hundred.top()) + 3));
    EXPECT_FALSE(near(image.pixelColor(x, int(hundred.top()) - 3), Qt::red));
    // The bar of 0 is not drawn and not hit.
    const QRectF zero = bars->barRect(2, view);
    EXPECT_FALSE(near(image.pixelColor(int(zero.center().x()), left->startPos() - 3), Qt::red));
    EXPECT_EQ(bars->Clicked(int(zero.center().x()), left->startPos() - 1), -1);
    EXPECT_EQ(bars->Clicked(x, int(hundred.center().y())), 1);
}

TEST(ChartScales, ZoomAndScrollOnALogarithmicAxisWorkByFactors)
{
    LogChart log(1, 10000);
    TChartAxis *left = log.left();
    log.chart.ZoomPercent(200);
    EXPECT_NEAR(left->Minimum(), 10, 1e-6);
    EXPECT_NEAR(left->Maximum(), 1000, 1e-6);
    log.chart.UndoZoom();
    log.chart.layoutChart();
    // A rectangle over the middle half of the axis: the middle two powers.
    const int top = left->endPos();
    const int height = left->startPos() - left->endPos();
    const QRect plot = log.chart.ChartRect();
    log.chart.ZoomRect(QRect(plot.left(), top + height / 4, plot.width(), height / 2));
    EXPECT_NEAR(std::log10(left->Minimum()), 1, 0.03);
    EXPECT_NEAR(std::log10(left->Maximum()), 3, 0.03);
    log.chart.layoutChart();
    // The axis spans two powers now: dragging down by half of it moves the range up by one power
    // of ten and keeps the ratio of its ends.
    const double ratio = left->Maximum() / left->Minimum();
    const double lowBefore = std::log10(left->Minimum());
    const int half = (left->startPos() - left->endPos()) / 2;
    log.chart.scrollBy(QPoint(0, half));
    EXPECT_NEAR(left->Maximum() / left->Minimum() / ratio, 1, 1e-9);
    EXPECT_NEAR(std::log10(left->Minimum()) - lowBefore, 1, 0.02);
}

// ---- In depth -----------------------------------------------------------------------------------

TEST(ChartScales, EachSeriesTakesItsSliceOfTheDepthInListOrder)
{
    TestChart d(true);
    auto *line = d.add<TLineSeries>({10, 20, 30, 40});
    auto *bars = d.add<TBarSeries>({10, 20, 30, 40});
    auto *area = d.add<TAreaSeries>({10, 20, 30, 40});
    d.chart.DepthAxis()->SetVisible(true);
    keep(d.chart.grab().toImage(), "depth-series");
    const int depth = d.chart.depth();
    ASSERT_GT(depth, 10);
    const QRect front = d.chart.ChartRect();
    EXPECT_EQ(d.chart.backRect(), front.translated(depth, -depth));
    EXPECT_EQ(d.chart.depthBounds(), front.adjusted(0, -depth, depth, 0));
    EXPECT_EQ(d.slice(line), QPointF(0, depth / 3.0));
    EXPECT_EQ(d.slice(bars), QPointF(depth / 3.0, 2 * depth / 3.0));
    EXPECT_EQ(d.slice(area), QPointF(2 * depth / 3.0, depth));
    // A series' pixels are where it is drawn: its slice's front, moved back and up.
    const double z = depth / 3.0;
    EXPECT_NEAR(bars->CalcXPos(2), d.chart.BottomAxis()->valueToPixel(2) + z, 1);
    EXPECT_NEAR(bars->CalcYPos(2), d.chart.LeftAxis()->valueToPixel(30) - z, 1);
    EXPECT_NEAR(bars->XScreenToValue(bars->CalcXPos(2)), 2, 0.05);
    const QRectF rect = bars->barRect(1, bars->view());
    EXPECT_EQ(bars->Clicked(int(rect.center().x()), int(rect.center().y())), 1);
    EXPECT_NEAR(bars->GetOriginPos(1), rect.bottom(), 1);

    // Bars side by side share one slice; bars in no group each take their own. An inactive series
    // takes none.
    auto *more = d.add<TBarSeries>({10, 20, 30, 40});
    d.chart.layoutChart();
    EXPECT_EQ(d.slice(more), d.slice(bars));
    more->SetMultiBar(chart::MultiBar::None);
    bars->SetMultiBar(chart::MultiBar::None);
    d.chart.layoutChart();
    EXPECT_NE(d.slice(more), d.slice(bars));
    EXPECT_EQ(d.slice(more).y(), d.chart.depth());
    line->SetActive(false);
    d.chart.layoutChart();
    EXPECT_EQ(d.slice(line), QPointF(0, 0));
    EXPECT_EQ(d.slice(bars).x(), 0);

    // The depth follows Chart3DPercent; without it (or without View3D) the chart is flat.
    const int before = d.chart.depth();
    d.chart.SetChart3DPercent(30);
    d.chart.layoutChart();
    EXPECT_GT(d.chart.depth(), before);
    d.chart.SetChart3DPercent(0);
    d.chart.layoutChart();
    EXPECT_EQ(d.chart.depth(), 0);
    d.chart.SetChart3DPercent(15);
    d.chart.SetView3D(false);
    d.chart.layoutChart();
    EXPECT_EQ(d.chart.depth(), 0);
    EXPECT_EQ(d.slice(bars), QPointF(0, 0));
    EXPECT_EQ(d.chart.backRect(), d.chart.ChartRect());
    EXPECT_TRUE(d.chart.wallFace(d.chart.LeftWall()).isEmpty());
}

TEST(ChartScales, WallsJoinTheFrontAndBackPlanes)
{
    MChart chart;
    chart.resize(400, 300);
    chart.layoutChart();
    const int depth = chart.depth();
    ASSERT_GT(depth, 0) << "an empty chart shows its axes, in depth";
    const QRectF front(chart.ChartRect());
    const QPointF step(depth, -depth);
    EXPECT_EQ(chart.wallFace(chart.BackWall()), QPolygonF(QRectF(chart.backRect())));
    EXPECT_EQ(chart.wallFace(chart.LeftWall()),
              QPolygonF({front.bottomLeft(), front.topLeft(), front.topLeft() + step, front.bottomLeft() + step}));
    EXPECT_EQ(chart.wallFace(chart.BottomWall()),
              QPolygonF({front.bottomLeft(), front.bottomRight(), front.bottomRight() + step, front.bottomLeft() + step}));
    chart.SetView3DWalls(false);
    chart.layoutChart();
    EXPECT_TRUE(chart.wallFace(chart.BottomWall()).isEmpty());

    // What the picture shows: each wall in its colour, the back wall also after a resize.
    chart.SetView3DWalls(true);
    chart.BackWall()->SetColor(vcl::clYellow);
    chart.LeftWall()->SetColor(vcl::clLime);
    chart.BottomWall()->SetColor(vcl::clBlue);
    chart.grab();
    chart.resize(300, 360);
    const QImage image = chart.grab().toImage();
    const QRect back = chart.backRect();
    const QRect plot = chart.ChartRect();
    const int d = chart.depth();
    EXPECT_EQ(image.pixelColor(back.right() - 3, back.top() + 3), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(back.center()), QColor(Qt::yellow));
    EXPECT_NE(image.pixelColor(back.right() + 3, back.center().y()), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(plot.left() + d / 2, plot.center().y() - d / 4), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(plot.center().x(), plot.bottom() - d / 4), QColor(Qt::blue));
}

TEST(ChartScales, BarsInDepthAreBoxesWithShadedTopAndSide)
{
    TestChart d(true);
    auto *bars = d.add<TBarSeries>({40, 50, 60, 70});
    bars->SetSeriesColor(vcl::clRed);
    const QImage image = d.chart.grab().toImage();
    keep(image, "depth-bars");
    const int depth = d.chart.depth();
    ASSERT_GT(depth, 10);
    const QRectF rect = bars->barRect(1, bars->view());
    const QColor red(Qt::red);
    // The front in the series' colour, the top above it and the side right of it in darker shades.
    EXPECT_TRUE(near(image.pixelColor(rect.center().toPoint()), red)) << describe(image.pixelColor(rect.center().toPoint()));
    const QPoint onTop(int(rect.center().x() + depth / 2.0), int(rect.top() - depth / 2.0 + 1));
    EXPECT_TRUE(near(image.pixelColor(onTop), red.darker(120))) << describe(image.pixelColor(onTop));
    const QPoint onSide(int(rect.right() + depth / 2.0), int(rect.center().y()));
    EXPECT_TRUE(near(image.pixelColor(onSide), red.darker(150))) << describe(image.pixelColor(onSide));
    // Above the top face: no bar any more.
    const QPoint above(int(rect.center().x()), int(rect.top() - depth - 4));
    EXPECT_FALSE(near(image.pixelColor(above), red) || near(image.pixelColor(above), red.darker(120)));
    // Without Dark3D the faces keep the series' colour.
    bars->SetDark3D(false);
    const QImage plain = d.chart.grab().toImage();
    EXPECT_TRUE(near(plain.pixelColor(onTop), red)) << describe(plain.pixelColor(onTop));
}

TEST(ChartScales, LinesAreRibbonsAndPiesDiscsWithAnEdge)
{
    TestChart lines(true);
    auto *line = lines.add<TLineSeries>({10, 20, 30, 40});
    line->SetSeriesColor(vcl::clRed);
    const QImage image = lines.chart.grab().toImage();
    const int depth = lines.chart.depth();
    // Halfway between two points, halfway back: the ribbon.
    const QPointF a(line->CalcXPos(1), line->CalcYPos(1));
    const QPointF b(line->CalcXPos(2), line->CalcYPos(2));
    const QPoint inRibbon = ((a + b) / 2 + QPointF(depth / 2.0, -depth / 2.0)).toPoint();
    EXPECT_TRUE(near(image.pixelColor(inRibbon), Qt::red)) << describe(image.pixelColor(inRibbon));
    // Flat, the same place is no longer the line's.
    lines.chart.SetView3D(false);
    const QImage flat = lines.chart.grab().toImage();
    EXPECT_FALSE(near(flat.pixelColor(inRibbon), Qt::red));

    MChart chart;
    chart.resize(400, 300);
    auto *pie = new TPieSeries(&chart);
    pie->SetParentChart(&chart);
    pie->Marks()->SetVisible(false);
    pie->Add(50, QString(), vcl::clRed);
    pie->Add(50, QString(), vcl::clBlue);
    const QImage disc = chart.grab().toImage();
    const QRect circle = pie->circleRect();
    const int edge = chart.pieEdge();
    ASSERT_GT(edge, 4);
    // The first slice runs from twelve to six o'clock on the right: its edge shows under it.
    const QPoint under(circle.center().x() + 4, circle.bottom() + edge / 2);
    const QColor shown = disc.pixelColor(under);
    EXPECT_TRUE(near(shown, QColor(Qt::red).darker(140))) << describe(shown);
    EXPECT_TRUE(near(disc.pixelColor(circle.center() + QPoint(circle.width() / 4, 0)), Qt::red));
    chart.SetView3D(false);
    chart.layoutChart();
    EXPECT_EQ(chart.pieEdge(), 0);
}

} // namespace
