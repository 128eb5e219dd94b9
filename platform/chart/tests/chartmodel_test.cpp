// The chart model: defaults and class registration, points and value lists of every kind, marks,
// number formats, pies, paging, zoom, hit tests and what the chart asks while it paints.

#include "platform/chart/chartclasses.h"
#include "platform/chart/mchart.h"

#include "core/delphifloat.h"

#include <QPainter>
#include <QXmlStreamReader>
#include <QtCharts/QChart>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts a signal's emissions.
struct Spy {
    // Takes a signal of whatever signature, because Qt lets a functor slot leave out the arguments
    // it does not want. The sender is also the context object, so the connection ends with the
    // sender.
    template <typename Sender, typename Signal>
    Spy(Sender *sender, Signal signal)
    {
        // The lambda holds this Spy's address, so a Spy must stay where it was built and be alive
        // whenever the sender emits.
        QObject::connect(sender, signal, sender, [this] { ++fired; });
    }
    int count() const { return fired; }
    int fired = 0;
};

// Scope guard for the decimal separator: it holds from construction to the end of the enclosing
// block. Resetting in the destructor means a test that leaves early through an ASSERT does not
// pass its separator on to the next test.
class DecimalPoint {
public:
    explicit DecimalPoint(char separator) { setKorvelDecimalSeparator(separator); }
    ~DecimalPoint() { resetKorvelDecimalSeparator(); }
};

// A chart of a fixed size with one series of the given class made through the class registry.
struct ChartWith {
    // className must name a class whose create is set, since create is called without a check. For
    // a name the registry does not know, series stays null, and tests that skip the null check
    // rely on their class being registered.
    explicit ChartWith(const QString &className)
    {
        registerChartClasses();
        chart.resize(480, 320);
        const ChartClassInfo *info = findChartClass(className);
        series = info ? qobject_cast<TChartSeries *>(info->create()) : nullptr;
        if (series) {
            // Two separate ties: setParent gives the chart ownership as a QObject, while
            // SetParentChart makes the series one of those the chart shows. The second alone does
            // not transfer ownership, as SeriesAndChartOutliveEachOther relies on.
            series->setParent(&chart);
            series->SetParentChart(&chart);
        }
    }
    MChart chart;
    TChartSeries *series = nullptr;
};

TEST(ChartModel, NewChartKeepsEveryPublishedDefault)
{
    MChart chart;
    EXPECT_EQ(chart.Page(), 1);
    EXPECT_EQ(chart.Chart3DPercent(), 15);
    EXPECT_EQ(chart.MarginLeft(), 3);
    EXPECT_EQ(chart.MarginTop(), 4);
    EXPECT_TRUE(chart.View3D());
    EXPECT_TRUE(chart.View3DWalls());
    int parts = 0, settings = 0, events = 0, checked = 0;
    for (const MChart::PublishedMember &member : MChart::publishedMembers()) {
        switch (member.kind) {
        case MChart::MemberKind::Part:
            ++parts;
            break;
        case MChart::MemberKind::Event:
            ++events;
            break;
        case MChart::MemberKind::Setting: {
            ++settings;
            const QString value = chart.publishedValueText(member.name);
            // The break leaves only the switch, so a setting without a text form is still counted
            // in settings but not in checked. With 40 settings and 26 checked, 14 take this way
            // out.
            if (value.isEmpty())
                break;
            EXPECT_EQ(value, member.defaultText) << member.name.toStdString();
            ++checked;
            break;
        }
        }
    }
    // The exact counts make the test fail when a published member is added or removed, 81 in
    // total. Whoever changes the published list has to change these numbers and, for a setting
    // with a text form, the checked count too.
    EXPECT_EQ(parts, 15);
    EXPECT_EQ(settings, 40);
    EXPECT_EQ(events, 26);
    // Every chart setting and the panel settings the chart keeps itself.
    EXPECT_EQ(checked, 26);
    // The lookup ignores case and hands back the entry with its registered spelling, so view3d
    // finds View3d.
    EXPECT_EQ(MChart::findPublished(QStringLiteral("view3d"))->name, QStringLiteral("View3d"));
    EXPECT_EQ(MChart::findPublished(QStringLiteral("Gradient"))->kind, MChart::MemberKind::Part);
    // Public but not published.
    EXPECT_EQ(MChart::findPublished(QStringLiteral("DepthAxis")), nullptr);
    EXPECT_EQ(MChart::findPublished(QStringLiteral("Title"))->kind, MChart::MemberKind::Part);
}

TEST(ChartModel, RegistryNamesTheThirtyClassesInOrderButNotMChart)
{
    // Registering twice must be harmless, since every ChartWith registers again. If the second
    // call added entries, the list compared below would hold 60 names instead of 30.
    registerChartClasses();
    registerChartClasses();
    // The lists are compared position by position, so a class registered in a different place
    // fails the test just as a missing one does.
    const QStringList expected = {
        QStringLiteral("TChartLegend"),    QStringLiteral("TChartPen"),       QStringLiteral("TChartHiddenPen"),
        QStringLiteral("TChartAxisPen"),   QStringLiteral("TDottedGrayPen"),  QStringLiteral("TDarkGrayPen"),
        QStringLiteral("TChartTitle"),     QStringLiteral("TChartAxisTitle"), QStringLiteral("TChartGradient"),
        QStringLiteral("TChartWall"),      QStringLiteral("TChartAxis"),      QStringLiteral("TSeriesMarks"),
        QStringLiteral("TChartValueList"), QStringLiteral("TChartSeries"),    QStringLiteral("TSeriesPointer"),
        QStringLiteral("TCustomSeries"),   QStringLiteral("TLineSeries"),     QStringLiteral("TAreaSeries"),
        QStringLiteral("TPointSeries"),    QStringLiteral("TCustomBarSeries"), QStringLiteral("TBarSeries"),
        QStringLiteral("THorizBarSeries"), QStringLiteral("TPieSeries"),      QStringLiteral("TChartShape"),
        QStringLiteral("TFastLineSeries"), QStringLiteral("TArrowSeries"),    QStringLiteral("TGanttSeries"),
        QStringLiteral("TBubbleSeries"),   QStringLiteral("TView3DOptions"),  QStringLiteral("TChart")};
    QStringList names;
    for (const ChartClassInfo &info : registeredChartClasses())
        names << info.name;
    EXPECT_EQ(names, expected);
    EXPECT_EQ(findChartClass(u"MChart"), nullptr);
    // An entry may have no create: the class can be found by name but not made. The loop below
    // skips such entries before calling create.
    EXPECT_FALSE(findChartClass(u"TChartSeries")->create);
    for (const ChartClassInfo &info : registeredChartClasses()) {
        if (!info.create)
            continue;
        // The caller owns what create returns, so the pointer is wrapped at once and the object
        // goes at the end of the pass.
        std::unique_ptr<QObject> made(info.create());
        ASSERT_NE(made, nullptr) << info.name.toStdString();
        // A series must report the name it was registered under. Objects that are not series, such
        // as pens or walls, are only checked for having been made.
        if (auto *series = qobject_cast<TChartSeries *>(made.get())) {
            EXPECT_EQ(series->className(), info.name);
        }
    }
    std::unique_ptr<QObject> chart(findChartClass(u"TChart")->create());
    EXPECT_NE(qobject_cast<TCustomChart *>(chart.get()), nullptr);
}

// Adding, locating, deleting and sorting through each kind's own lists.
TEST(ChartModel, PointsOfEveryKindAddLocateDeleteAndSort)
{
    const struct {
        const char *className;
        bool mandatoryIsX; // horizontal bars and Gantt tasks stand for X
        int startCount;    // a shape starts with its two corners
    } kinds[] = {{"TLineSeries", false, 0},     {"TAreaSeries", false, 0},  {"TPointSeries", false, 0},
                 {"TBarSeries", false, 0},      {"THorizBarSeries", true, 0}, {"TPieSeries", false, 0},
                 {"TFastLineSeries", false, 0}, {"TArrowSeries", false, 0}, {"TGanttSeries", true, 0},
                 {"TBubbleSeries", false, 0},   {"TChartShape", false, 2}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.className);
        ChartWith with(QString::fromLatin1(k.className));
        TChartSeries *s = with.series;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Count(), k.startCount);
        // Both sides are booleans: the mandatory list, the one Add fills with its value, must be
        // the X list exactly for the kinds marked so in the table.
        EXPECT_EQ(s->MandatoryValueList() == s->XValues(), k.mandatoryIsX);
        // Removes the two corners a shape starts with, so the indexes below begin at 0 for all the
        // kinds.
        s->Clear();
        const int base = 0;
        // Add appends and returns the new index even when a smaller value follows a larger one:
        // 30, 10 and 20 land at 0, 1 and 2. The mandatory list is not kept sorted while points are
        // added.
        EXPECT_EQ(s->Add(30, QStringLiteral("c")), base);
        EXPECT_EQ(s->Add(10, QStringLiteral("a")), base + 1);
        EXPECT_EQ(s->Add(20, QStringLiteral("b")), base + 2);
        EXPECT_EQ(s->MandatoryValueList()->Locate(10), base + 1);
        EXPECT_EQ(s->MandatoryValueList()->Locate(99), -1);
        EXPECT_EQ(s->GetMarkValue(base + 2), 20);
        // The point's place is its index: the other list counts up.
        EXPECT_EQ(s->NotMandatoryValueList()->Value(base + 2), base + 2);
        s->MandatoryValueList()->SetOrder(chart::ListOrder::Ascending);
        // Sorting moves whole points and not just the numbers of one list: values 30, 10, 20 with
        // labels c, a, b become 10, 20, 30 with a, b, c. The label checks below would fail if only
        // the values moved.
        s->MandatoryValueList()->Sort();
        EXPECT_EQ(s->XLabel(base), QStringLiteral("a"));
        EXPECT_EQ(s->XLabel(base + 2), QStringLiteral("c"));
        EXPECT_EQ(s->GetMarkValue(base + 1), 20);
        // Takes out the point 10 with its label a; the later points move down one place, so b is
        // now at index 0 and two points remain.
        s->Delete(base);
        EXPECT_EQ(s->Count(), base + 2);
        EXPECT_EQ(s->XLabel(base), QStringLiteral("b"));
        // With two points left the valid indexes are 0 and 1. An index equal to Count, like a
        // negative one, throws and is not clamped.
        EXPECT_THROW(s->Delete(s->Count()), EChartError);
        EXPECT_THROW(s->XLabel(-1), EChartError);
        s->Clear();
        EXPECT_EQ(s->Count(), 0);
    }
}

TEST(ChartModel, ListsInsertByOrderAndReadThroughTheirMultiplier)
{
    TLineSeries line;
    // AddXY returns the place where the point went, not the number of points. X of 5, then 1, then
    // 3 gives 0, 0 and 1, and the list ends as 1, 3, 5 with the Y values 10, 30, 50.
    EXPECT_EQ(line.AddXY(5, 50, QStringLiteral("five")), 0);
    EXPECT_EQ(line.AddXY(1, 10, QStringLiteral("one")), 0) << "an ascending X list keeps the points in order";
    EXPECT_EQ(line.AddXY(3, 30), 1);
    EXPECT_EQ(line.XLabel(2), QStringLiteral("five"));
    // From here X order no longer decides the place: the point with X 0 goes to the end at index
    // 3, though it is the smallest.
    line.XValues()->SetOrder(chart::ListOrder::None);
    EXPECT_EQ(line.AddXY(0, 0), 3) << "an unordered list appends";
    // The multiplier applies on reading: the stored 30 reads as 60, Locate searches for the
    // multiplied value, and the total is (10 + 30 + 50 + 0) * 2 = 180.
    line.YValues()->SetMultiplier(2);
    EXPECT_EQ(line.YValue(1), 60);
    EXPECT_EQ(line.YValues()->Locate(60), 1);
    EXPECT_EQ(line.YValues()->Total(), 180);
    // A missing colour is the series' own; clNone marks a null point.
    line.SetSeriesColor(vcl::clBlue);
    EXPECT_EQ(line.ValueColor(0), vcl::clBlue);
    EXPECT_EQ(line.ValueColor(line.AddNull()), vcl::clNone);
    // A colour set on the point itself wins over the series colour, which was blue for this point
    // a moment ago.
    line.SetValueColor(0, vcl::clBlack);
    EXPECT_EQ(line.ValueColor(0), vcl::clBlack);

    // A list works without a series behind it. While it is empty there is no first value to give,
    // so First throws instead of returning a stand-by number.
    TChartValueList detached;
    EXPECT_THROW(detached.First(), EChartError);
    // raw() gives write access to the stored numbers, so the list can be filled without going
    // through a series.
    detached.raw() = {3, 1, 2};
    // Scroll rotates by one place and does not sort: the first value moves to the end, turning 3,
    // 1, 2 into 1, 2, 3.
    detached.Scroll();
    EXPECT_EQ(detached.raw(), QVector<double>({1, 2, 3}));
    detached.SetOrder(chart::ListOrder::Descending);
    detached.Sort();
    EXPECT_EQ(detached.raw(), QVector<double>({3, 2, 1}));
    detached.Delete(0);
    EXPECT_EQ(detached.Last(), 1);
}

TEST(ChartModel, HandlersRefusePointsAndChangeMarkTexts)
{
    TBarSeries bars;
    bool allow = false;
    QList<int> added;
    // The handler answers through the reference, so it has to run during the emission, as a direct
    // connection does. It captures allow by reference too, which lets the test change the answer
    // later without connecting again.
    QObject::connect(&bars, &TChartSeries::beforeAdd, &bars, [&allow](bool &ok) { ok = allow; });
    QObject::connect(&bars, &TChartSeries::afterAdd, &bars, [&added](int index) { added << index; });
    // A refused point returns -1 and changes nothing. It does not reach afterAdd either: the list
    // checked further down holds only the index of the accepted point.
    EXPECT_EQ(bars.Add(1), -1);
    EXPECT_EQ(bars.Count(), 0);
    allow = true;
    EXPECT_EQ(bars.Add(1), 0);
    EXPECT_EQ(added, QList<int>({0}));
    // The handler receives the text the series has already settled on and has the last word, so it
    // wraps a point's own text as well as one made from the value.
    QObject::connect(&bars, &TChartSeries::getMarkText, &bars, [](int index, QString &text) {
        text = QStringLiteral("%1:%2").arg(index).arg(text);
    });
    bars.SetValueMarkText(0, QStringLiteral("own"));
    EXPECT_EQ(bars.ValueMarkText(0), QStringLiteral("0:own"));
    // An empty text takes the point's own text away again, and the mark goes back to the value, 1,
    // which the handler turns into 0:1.
    bars.SetValueMarkText(0, QString());
    EXPECT_EQ(bars.ValueMarkText(0), QStringLiteral("0:1"));
}

TEST(ChartModel, MarkTextsFollowTheMarksStyle)
{
    // The expected texts contain 12.5, so the separator is fixed here and does not depend on the
    // machine's locale.
    const DecimalPoint point('.');
    TPieSeries pie;
    pie.Add(12.5, QStringLiteral("Jan"));
    pie.Add(37.5, QStringLiteral("Feb"));
    const struct {
        chart::MarksStyle style;
        const char *text;
    } cases[] = {{chart::MarksStyle::Value, "12.5"},
                 {chart::MarksStyle::Percent, "25 %"},
                 {chart::MarksStyle::Label, "Jan"},
                 {chart::MarksStyle::LabelPercent, "Jan 25 %"},
                 {chart::MarksStyle::LabelValue, "Jan 12.5"},
                 {chart::MarksStyle::PercentTotal, "25 % of 50"},
                 {chart::MarksStyle::LabelPercentTotal, "Jan 25 % of 50"},
                 {chart::MarksStyle::XValue, "0"}};
    // The values add up to 50, so the first point is 12.5 / 50 = 25 %. Its X value is 0 because
    // points added by value alone are numbered from 0.
    for (const auto &c : cases) {
        pie.Marks()->SetStyle(c.style);
        EXPECT_EQ(pie.ValueMarkText(0), QString::fromLatin1(c.text)) << int(c.style);
    }
    // Does not go through the style, which is XValue after the loop. The share is 37.5 / 50 = 75
    // %, and the second argument asks for the total behind it.
    EXPECT_EQ(pie.MarkPercent(1, true), QStringLiteral("75 % of 50"));
}

TEST(ChartModel, NumberFormatsPlaceDigitsGroupsAndSections)
{
    // A hash drops digits that are not there, so 0.25 loses its leading zero, while a 0 pads, so 7
    // becomes 007. Semicolons part the formats for positive, negative and zero; the negative one
    // brings its own sign, giving (2.5) without a minus. With a comma as decimal separator the
    // groups are parted by points.
    const struct {
        double value;
        const char *format;
        const char *point;
        const char *comma;
    } cases[] = {{1234.5, "#,##0.###", "1,234.5", "1.234,5"},
                 {3.14159, "0.00", "3.14", "3,14"},
                 {12.5, "##0.## %", "12.5 %", "12,5 %"},
                 {-5, "#,##0.###", "-5", "-5"},
                 {0.25, "#.##", ".25", ",25"},
                 {7, "000", "007", "007"},
                 {-2.5, "0.0;(0.0);zero", "(2.5)", "(2,5)"},
                 {0, "0.0;(0.0);zero", "zero", "zero"},
                 {1e6, "#,##0", "1,000,000", "1.000.000"},
                 {2.5, "", "2.5", "2,5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        {
            // The inner block ends this guard before the comma guard below begins, so the two
            // separators never overlap.
            const DecimalPoint point('.');
            EXPECT_EQ(chart::formatNumber(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.point));
        }
        const DecimalPoint comma(',');
        EXPECT_EQ(chart::formatNumber(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.comma));
    }
}

TEST(ChartModel, PieGathersSmallSlicesAndExplodesByIndex)
{
    TPieSeries pie;
    // The values add up to 100, so each one is also its percentage, and the limit of 10 set below
    // catches 3 and 2 but not 45.
    for (double v : {50.0, 45.0, 3.0, 2.0})
        pie.Add(v);
    pie.OtherSlice()->SetStyle(chart::PieOtherStyle::BelowPercent);
    pie.OtherSlice()->SetValue(10);
    pie.SetRotationAngle(90);
    const QList<TPieSeries::Slice> slices = pie.slices();
    ASSERT_EQ(slices.size(), 3);
    // The gathered slice stands for several points, so it has no point index and carries -1. Code
    // that maps slices back to points must expect that.
    EXPECT_EQ(slices.at(2).index, -1);
    EXPECT_EQ(slices.at(2).value, 5);
    EXPECT_EQ(slices.at(2).label, QStringLiteral("Other"));
    EXPECT_DOUBLE_EQ(slices.at(0).startAngle, 90);
    // Angles run on past 360 without wrapping. From 90, the slice of 50 takes 180 degrees up to
    // 270, the one of 45 takes 162 up to 432, and the gathered 5 takes 18 up to 450.
    EXPECT_DOUBLE_EQ(slices.at(2).startAngle + slices.at(2).span, 450);
    pie.SetExplodedSlice(1, 20);
    EXPECT_EQ(pie.GetExplodedSlice(1), 20);
    EXPECT_EQ(pie.GetExplodedSlice(0), 0);
    // Exploding goes by point index, not by slice: the four points give 0 to 3 as valid indexes,
    // although only three slices are drawn.
    EXPECT_THROW(pie.SetExplodedSlice(4, 1), EChartError);
    // Rotation adds to the present angle and wraps at a full turn: 90 + 300 = 390 becomes 30.
    pie.Rotate(300);
    EXPECT_EQ(pie.RotationAngle(), 30);
}

TEST(ChartModel, PagesShowTheirShareOfPointsAndReportTheirChange)
{
    ChartWith with(QStringLiteral("TLineSeries"));
    for (int i = 0; i < 25; ++i)
        with.series->Add(i);
    with.chart.SetMaxPointsPerPage(10);
    Spy changes(&with.chart, &TCustomChart::pageChange);
    EXPECT_EQ(with.chart.NumPages(), 3);
    with.chart.NextPage();
    with.chart.NextPage();
    // The third call finds the chart on its last page already. It changes nothing and emits
    // nothing, hence two signals for three calls.
    with.chart.NextPage();
    EXPECT_EQ(with.chart.Page(), 3);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(with.series->VisibleCount(), 5);
    // The axis range follows the page only once the chart is laid out. Page 3 of 25 points at 10 a
    // page holds the points 20 to 24.
    with.chart.layoutChart();
    EXPECT_EQ(with.chart.BottomAxis()->Minimum(), 20);
    EXPECT_EQ(with.chart.BottomAxis()->Maximum(), 24);
    // A page below 1 is taken as the first page and not as an error.
    with.chart.SetPage(0);
    EXPECT_EQ(with.chart.Page(), 1);
    EXPECT_EQ(with.series->VisibleCount(), 10);
}

TEST(ChartModel, ZoomNarrowsTheAxesAndUndoGivesThemBack)
{
    ChartWith with(QStringLiteral("TLineSeries"));
    for (int i = 0; i <= 100; ++i)
        with.series->AddXY(i, i % 7);
    // The layout works out the automatic axis range and the plot rectangle, and the zoom rectangle
    // below is built from that plot.
    with.chart.layoutChart();
    TChartAxis *bottom = with.chart.BottomAxis();
    EXPECT_EQ(bottom->Maximum(), 100);
    Spy zoomed(&with.chart, &TCustomChart::zoom);
    Spy undone(&with.chart, &TCustomChart::undoZoom);
    const QRect plot = with.chart.ChartRect();
    // The left half of the plot keeps the lower half of the range, 0 to about 50. The tolerance of
    // 1 allows for pixels being whole numbers.
    with.chart.ZoomRect(QRect(plot.left(), plot.top(), plot.width() / 2, plot.height()));
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_NEAR(bottom->Maximum(), 50, 1);
    EXPECT_FALSE(bottom->Automatic());
    // 200 percent shows half of the range now visible, not of the original one: a width of 50
    // shrinks to 25.
    with.chart.ZoomPercent(200);
    EXPECT_NEAR(bottom->Maximum() - bottom->Minimum(), 25, 1);
    // One undo takes back both zooms by making the axis automatic again. The full range is there
    // to read after the next layout.
    with.chart.UndoZoom();
    EXPECT_EQ(undone.count(), 1);
    EXPECT_TRUE(bottom->Automatic());
    with.chart.layoutChart();
    EXPECT_EQ(bottom->Maximum(), 100);
}

TEST(ChartModel, ScrollingAsksEachAxisFirst)
{
    ChartWith with(QStringLiteral("TLineSeries"));
    for (int i = 0; i <= 10; ++i)
        with.series->AddXY(i, i);
    with.chart.layoutChart();
    QList<TChartAxis *> asked;
    QObject::connect(&with.chart, &TCustomChart::allowScroll, &with.chart,
                     [&](TChartAxis *axis, double &, double &, bool &allow) {
                         asked << axis;
                         // Each axis gets its own answer, so one drag can move the chart sideways
                         // while its vertical part is refused.
                         allow = axis->Horizontal();
                     });
    const double before = with.chart.LeftAxis()->Maximum();
    with.chart.scrollBy(QPoint(-40, 25));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_GT(with.chart.BottomAxis()->Minimum(), 0) << "dragging left moves the range right";
    EXPECT_EQ(with.chart.LeftAxis()->Maximum(), before) << "the vertical scroll was refused";
}

TEST(ChartModel, HitTestsFindPointsLegendTitleAxesAndPlot)
{
    ChartWith with(QStringLiteral("TPointSeries"));
    MChart &chart = with.chart;
    for (int i = 0; i < 5; ++i)
        with.series->AddXY(i, i * 10, QString());
    // With a second series the legend lists series instead of points, which is why the click near
    // its lower end further down gives item 1. The chart owns this series through its QObject
    // parent.
    auto *second = new TLineSeries(&chart);
    second->SetParentChart(&chart);
    second->AddXY(0, 45);
    chart.Title()->SetText({QStringLiteral("Title")});
    chart.layoutChart();
    const int x = with.series->CalcXPos(3);
    const int y = with.series->CalcYPos(3);
    // One pixel off the centre still counts as on the point, whose pointer covers some area around
    // it.
    ChartClickedPart part = chart.CalcClickedPart(QPoint(x + 1, y - 1));
    EXPECT_EQ(part.part, chart::ClickedPart::Series);
    EXPECT_EQ(part.pointIndex, 3);
    EXPECT_EQ(part.series, with.series);
    const QRect legend = chart.Legend()->RectLegend();
    ASSERT_FALSE(legend.isEmpty());
    part = chart.CalcClickedPart(QPoint(legend.center().x(), legend.bottom() - 4));
    EXPECT_EQ(part.part, chart::ClickedPart::Legend);
    EXPECT_EQ(part.pointIndex, 1);
    EXPECT_EQ(chart.CalcClickedPart(chart.Title()->TitleRect().center()).part, chart::ClickedPart::Title);
    const QRect axis = chart.LeftAxis()->axisRect();
    part = chart.CalcClickedPart(axis.center());
    EXPECT_EQ(part.part, chart::ClickedPart::Axis);
    EXPECT_EQ(part.axis, chart.LeftAxis());
    const QRect plot = chart.ChartRect();
    // The points rise from lower left to upper right, so the lower right corner is empty and only
    // the plot itself can answer.
    EXPECT_EQ(chart.CalcClickedPart(QPoint(plot.right() - 2, plot.bottom() - 2)).part, chart::ClickedPart::ChartRect);
    EXPECT_EQ(chart.CalcClickedPart(QPoint(1, 1)).part, chart::ClickedPart::None);
    // A part that starts as something else and hits nothing keeps what it started with.
    ChartClickedPart start;
    start.part = chart::ClickedPart::Foot;
    EXPECT_EQ(chart.CalcClickedPart(QPoint(1, 1), start).part, chart::ClickedPart::Foot);
}

TEST(ChartModel, BarsAndPieSlicesAreHitWhereTheyAreDrawn)
{
    ChartWith bars(QStringLiteral("TBarSeries"));
    for (double v : {10.0, 40.0, 20.0})
        bars.series->Add(v);
    bars.chart.layoutChart();
    auto *bar = static_cast<TCustomBarSeries *>(bars.series);
    const QRectF rect = bar->barRect(1, bar->view());
    EXPECT_EQ(bar->Clicked(int(rect.center().x()), int(rect.center().y())), 1);
    // Screen Y grows downwards, so taking 10 from the top lands above the bar, where a click must
    // miss.
    EXPECT_EQ(bar->Clicked(int(rect.center().x()), int(rect.top()) - 10), -1);
    EXPECT_NEAR(bar->GetOriginPos(1), rect.bottom(), 1);

    ChartWith pie(QStringLiteral("TPieSeries"));
    pie.series->Add(75);
    pie.series->Add(25);
    pie.chart.layoutChart();
    const QRect circle = static_cast<TPieSeries *>(pie.series)->circleRect();
    ASSERT_GT(circle.width(), 20);
    // The first slice runs clockwise from twelve o'clock over three quarters.
    EXPECT_EQ(pie.series->Clicked(circle.center().x() + 10, circle.center().y() + 5), 0);
    // 75 of 100 covers three quarters of the circle, leaving the upper left quarter, from nine to
    // twelve o'clock, to the second slice. Left of and above the centre is therefore index 1.
    EXPECT_EQ(pie.series->Clicked(circle.center().x() - 10, circle.center().y() - 20), 1);
    EXPECT_EQ(pie.series->Clicked(circle.right() + 5, circle.center().y()), -1);
}

TEST(ChartModel, ValuesAndPixelsMatchTheQtChartsMapping)
{
    ChartWith with(QStringLiteral("TLineSeries"));
    for (int i = 0; i < 10; ++i)
        with.series->AddXY(i, i * i);
    // Painting brings the Qt axes and series up to date, so mapToChart has something current to
    // compare with.
    with.chart.grab();
    for (int i : {0, 4, 9}) {
        const QPointF qt = with.chart.mapToChart(*with.series, i, i * i);
        EXPECT_NEAR(qt.x(), with.series->CalcXPos(i), 1.0);
        EXPECT_NEAR(qt.y(), with.series->CalcYPos(i), 1.0);
    }
    TChartAxis *left = with.chart.LeftAxis();
    EXPECT_NEAR(left->CalcPosPoint(left->CalcYPosValue(40)), 40, 0.5);
    left->SetMinMax(0, 100);
    EXPECT_EQ(left->Minimum(), 0);
    EXPECT_EQ(left->Maximum(), 100);
    EXPECT_FALSE(left->Automatic());
    const QRect rect = left->CalcRect(QRect());
    // QRect::right() is the last column inside the rectangle, so one more is the plot's first
    // column: the axis touches the plot without gap or overlap.
    EXPECT_EQ(rect.right() + 1, with.chart.ChartRect().left());
    TChartAxis detached;
    // Without a chart there is no plot to measure pixels against, so the conversion throws, while
    // setting the range needs no chart and must work.
    EXPECT_THROW(detached.CalcPosPoint(3), EChartError);
    EXPECT_NO_THROW(detached.SetMinMax(1, 2));
}

// What the chart asks while it paints: the form may change labels, place them, change legend
// texts and move the legend.
TEST(ChartModel, PaintingAsksForLabelsLegendTextsAndTheLegendsPlace)
{
    ChartWith with(QStringLiteral("TBarSeries"));
    MChart &chart = with.chart;
    for (double v : {10.0, 40.0, 20.0})
        with.series->Add(v, QStringLiteral("L%1").arg(v));
    int labelCalls = 0;
    QObject::connect(&chart, &TCustomChart::getAxisLabel, &chart,
                     [&](TChartAxis *axis, TChartSeries *, int, QString &text) {
                         ++labelCalls;
                         if (axis == chart.BottomAxis())
                             text = u'<' + text + u'>';
                     });
    QObject::connect(&chart, &TCustomChart::getNextAxisLabel, &chart,
                     [&](TChartAxis *axis, int index, double &value, bool &stop) {
                         // Leaving value and stop untouched ends the list at index 3 on the left
                         // axis, and on other axes keeps the chart's own labels. The left axis is
                         // left with 0, 12.5 and 25.
                         if (axis != chart.LeftAxis() || index > 2)
                             return;
                         value = index * 12.5;
                         stop = false;
                     });
    // Inside the lambda, chart:: still means the namespace although a local variable is called
    // chart, because name lookup before :: ignores variables.
    QObject::connect(&chart, &TCustomChart::getLegendText, &chart,
                     [](chart::LegendStyle style, int index, QString &text) {
                         if (style == chart::LegendStyle::Values)
                             text = QStringLiteral("item %1").arg(index);
                     });
    QObject::connect(&chart, &TCustomChart::getLegendRect, &chart, [](QRect &rect) { rect.moveTopLeft(QPoint(5, 5)); });
    Spy drawn(&chart, &TCustomChart::afterDraw);
    chart.grab();
    // A lower bound only, since one grab may lead to more than one paint.
    EXPECT_GE(drawn.count(), 1);
    EXPECT_GT(labelCalls, 0);
    QStringList bottom;
    for (const TChartAxis::Label &label : chart.BottomAxis()->labels())
        bottom << label.text;
    // The labels stand in the order of the points, not sorted by value or text, and carry what the
    // handler put around them.
    EXPECT_EQ(bottom, QStringList({QStringLiteral("<L10>"), QStringLiteral("<L40>"), QStringLiteral("<L20>")}));
    QList<double> left;
    for (const TChartAxis::Label &label : chart.LeftAxis()->labels())
        left << label.value;
    EXPECT_EQ(left, QList<double>({0, 12.5, 25}));
    EXPECT_EQ(chart.FormattedLegend(2), QStringLiteral("item 2"));
    EXPECT_EQ(chart.Legend()->RectLegend().topLeft(), QPoint(5, 5));
    // The plot keeps the room the legend had before its handler moved it.
    EXPECT_GT(chart.ChartRect().width(), 200);
    EXPECT_EQ(chart.ActiveSeriesLegend(1), with.series);
}

// A series of many points shows what there is room for: some of its labels, some legend items,
// and the form is asked only about those.
TEST(ChartModel, ManyPointsShowTheLabelsAndLegendItemsThereIsRoomFor)
{
    ChartWith with(QStringLiteral("TBarSeries"));
    for (int i = 0; i < 2000; ++i)
        with.series->Add(i % 50, QStringLiteral("P%1").arg(i));
    int asked = 0;
    QObject::connect(&with.chart, &TCustomChart::getLegendText, &with.chart,
                     [&asked](chart::LegendStyle, int, QString &) { ++asked; });
    with.chart.layoutChart();
    // Asked with -1, legendItems gives an item for each of the 2000 points whatever the room,
    // unlike the layout, which only handles those that fit.
    const int items = int(with.chart.legendItems(-1).size());
    EXPECT_EQ(items, 2000);
    // Drops the calls made so far, including any from listing the items, so that the checks below
    // count a single layout.
    asked = 0;
    with.chart.layoutChart();
    EXPECT_GT(asked, 5);
    EXPECT_LT(asked, 40);
    const QList<TChartAxis::Label> labels = with.chart.BottomAxis()->labels();
    EXPECT_GT(labels.size(), 3);
    EXPECT_LT(labels.size(), 40);
    // Neighbouring labels must be more than 20 pixels apart, which shows that they were thinned
    // out and not merely cut off after the first few.
    for (int i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels.at(i).position - labels.at(i - 1).position, 20);
}

TEST(ChartModel, TitlesTakeTheirLinesAndTheFootTheBottom)
{
    MChart chart;
    chart.resize(400, 300);
    chart.Title()->SetText({QStringLiteral("One")});
    chart.Foot()->SetText({QStringLiteral("Foot")});
    chart.layoutChart();
    // Measured before the text changes, as the yardstick for three lines. Comparing with this
    // height instead of a fixed number keeps the test independent of the font.
    const int oneLine = chart.Title()->TitleRect().height();
    chart.Title()->SetText({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    chart.Title()->Frame()->SetVisible(true);
    chart.layoutChart();
    EXPECT_GT(chart.Title()->TitleRect().height(), 2 * oneLine);
    EXPECT_LT(chart.Title()->TitleRect().bottom(), chart.ChartRect().top());
    EXPECT_GT(chart.Foot()->TitleRect().top(), chart.ChartRect().bottom());
    EXPECT_TRUE(chart.Title()->Clicked(chart.Title()->TitleRect().center().x(), chart.Title()->TitleRect().top() + 1));
}

// The back wall of a flat chart is painted where the plot is now, also after the chart changed
// size (in depth it stands at the back plane: ChartScales.WallsJoinTheFrontAndBackPlanes).
TEST(ChartModel, BackWallFollowsThePlotAfterAResize)
{
    MChart chart;
    chart.SetView3D(false);
    auto *line = new TLineSeries(&chart);
    line->SetParentChart(&chart);
    line->FillSampleValues(6);
    chart.BackWall()->SetColor(vcl::clYellow);
    // Painting once at the old size gives a wall placed only at first paint the chance to go
    // stale, which the picture after the resize would then show.
    chart.grab();
    chart.resize(300, 360);
    const QImage image = chart.grab().toImage();
    // Read after the second grab, so the rectangle belongs to the same layout as the picture. The
    // probes sit 3 pixels inside or outside its edges to stay clear of lines drawn on them.
    const QRect plot = chart.ChartRect();
    EXPECT_EQ(image.pixelColor(plot.left() + 3, plot.bottom() - 3), QColor(Qt::yellow));
    EXPECT_NE(image.pixelColor(plot.left() + 3, plot.top() - 3), QColor(Qt::yellow));
    EXPECT_NE(image.pixelColor(plot.right() + 3, plot.center().y()), QColor(Qt::yellow));
}

// Each kind draws: its colour shows up in the picture. With KORVEL_CHART_PNG_DIR set the
// pictures are kept there for a look.
TEST(ChartModel, EveryKindDrawsItsPoints)
{
    const char *kinds[] = {"TLineSeries",  "TAreaSeries",   "TPointSeries", "TBarSeries",
                           "THorizBarSeries", "TPieSeries", "TChartShape",  "TFastLineSeries",
                           "TArrowSeries", "TGanttSeries",  "TBubbleSeries"};
    const QString keep = qEnvironmentVariable("KORVEL_CHART_PNG_DIR");
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        ChartWith with(QString::fromLatin1(kind));
        TChartSeries *s = with.series;
        s->SetSeriesColor(0xB03020);
        s->Marks()->SetVisible(true);
        with.chart.Title()->SetText({QString::fromLatin1(kind)});
        // Arrows, tasks, bubbles and shapes need more than one value a point, so they are filled
        // through their own calls; the other kinds take sample values.
        if (auto *arrows = qobject_cast<TArrowSeries *>(s)) {
            for (int i = 0; i < 6; ++i)
                arrows->AddArrow(i, i * 2, i + 1.5, i * 2 + 3, QStringLiteral("a%1").arg(i), vcl::clDefault);
        } else if (auto *gantt = qobject_cast<TGanttSeries *>(s)) {
            for (int i = 0; i < 5; ++i)
                gantt->AddGantt(i * 2, i * 2 + 3, i, QStringLiteral("Task %1").arg(i + 1));
            gantt->NextTask()->SetValue(0, 1);
        } else if (auto *bubbles = qobject_cast<TBubbleSeries *>(s)) {
            for (int i = 0; i < 6; ++i)
                bubbles->AddBubble(i * 3, (i * 7) % 10, 1 + i % 3, QString(), vcl::clDefault);
        } else if (auto *shape = qobject_cast<TChartShape *>(s)) {
            shape->SetText({QStringLiteral("A shape")});
            shape->SetX1(60);
            shape->SetY1(40);
            // The search below looks for the series colour, so the shape's filling is given the
            // same one.
            shape->Brush()->SetColor(0xB03020);
        } else {
            s->FillSampleValues(8);
        }
        const QImage image = with.chart.grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!keep.isEmpty())
            image.save(keep + QStringLiteral("/%1.png").arg(QString::fromLatin1(kind)));
        // The colour of the series (or of a pie's first slice) is somewhere in the plot.
        const QColor wanted = qobject_cast<TPieSeries *>(s) ? s->pointQColor(0) : s->seriesQColor();
        const QRect plot = with.chart.ChartRect();
        int found = 0;
        for (int y = plot.top(); y <= plot.bottom(); y += 2) {
            for (int x = plot.left(); x <= plot.right(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                // The comparison is made before the choice of 1 or 0. The differences of the three
                // channels are added up, which lets slightly blended pixels count: 8 + 8 + 7 = 23
                // is a match, 8 + 8 + 8 = 24 is not.
                found += qAbs(c.red() - wanted.red()) + qAbs(c.green() - wanted.green())
                                 + qAbs(c.blue() - wanted.blue()) < 24
                             ? 1
                             : 0;
            }
        }
        EXPECT_GT(found, 3);
    }
}

TEST(ChartModel, VectorCopyIsSvgAndPrintingScalesThePicture)
{
    ChartWith with(QStringLiteral("TLineSeries"));
    with.series->FillSampleValues(10);
    with.chart.Title()->SetText({QStringLiteral("Sales & <costs>")});
    const QByteArray svg = with.chart.toSvg();
    QXmlStreamReader xml(svg);
    int elements = 0;
    bool root = false;
    // Broken XML ends the loop as well, because the reader is at its end after an error; only
    // hasError below tells the two cases apart.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            // Only the very first element can be the root, so an svg element further inside does
            // not count.
            root = root || (elements == 0 && xml.name() == u"svg");
            ++elements;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(root);
    EXPECT_GT(elements, 10);
    // Looks at the raw bytes, as the reader would already have turned the entities back into plain
    // characters.
    EXPECT_TRUE(svg.contains("Sales &amp; &lt;costs&gt;"));

    // Twice the chart's 480 by 320 in both directions, so a picture that was not scaled would
    // leave the lower right of the page white.
    QImage page(960, 640, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    with.chart.printTo(painter, QRect(0, 0, 960, 640));
    painter.end();
    // The panel fills the whole target, not just the chart's own size.
    EXPECT_NE(page.pixelColor(950, 630), QColor(Qt::white));
}

TEST(ChartModel, SeriesAndChartOutliveEachOther)
{
    auto chart = std::make_unique<MChart>();
    // The chart may hold Qt series of its own, so their number is taken as the starting point
    // instead of assuming none.
    const int qtSeries = int(chart->chart()->series().size());
    auto *line = new TLineSeries();
    line->SetParentChart(chart.get());
    line->FillSampleValues(5);
    chart->grab();
    EXPECT_EQ(chart->SeriesCount(), 1);
    EXPECT_GT(chart->chart()->series().size(), qtSeries);
    // The series has no QObject parent and belongs to the test. Deleting it must take it out of
    // the chart's list and remove its Qt series; the grab that follows would trip over a pointer
    // left behind.
    delete line;
    EXPECT_EQ(chart->SeriesCount(), 0);
    EXPECT_EQ(chart->chart()->series().size(), qtSeries);
    chart->grab();

    auto orphan = std::make_unique<TBarSeries>();
    orphan->SetParentChart(chart.get());
    orphan->Add(3);
    chart->grab();
    // The other order: the chart goes first. It must not delete the series, which the unique_ptr
    // still owns, and must clear the series' link to it.
    chart.reset();
    EXPECT_EQ(orphan->ParentChart(), nullptr);
    EXPECT_THROW(orphan->CalcXPos(0), EChartError);
    // The points live in the series, so adding goes on after the chart is gone: the 3 is still at
    // index 0 and the new point gets 1.
    EXPECT_EQ(orphan->Add(4), 1);
}

} // namespace
