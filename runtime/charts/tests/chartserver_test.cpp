// Charts driven by server code through the engine, against the test server's own run-time classes:
// the chart demo project, "OnBeforeAdd" answered by reference, labels and legend texts the server
// changes while the chart paints, clicks that reach the server with the part clicked, and the
// server references of a series' marks and value lists.

#include "runtime/engine/tests/playfixture.h"

#include "charttesting.h"

#include "runtime/charts/mchart.h"
#include "runtime/charts/mserieskinds.h"

#include "runtime/engine/startup.h"

#include "core/cachelist.h"


#include <algorithm>

namespace {

using playtest::MethodText;

class ChartServerTest : public playtest::PlayTest {
protected:
    // A form of the class made by the server; the form variable is F.
    void makeForm(const QByteArray &className)
    {
        EnsureApplication(*dm, dm.get());
        execute("s F=##class(" + className + ").%New($lb(MApplication.Address,0))");
    }
    template <typename W>
    W *wrapperOf(const QByteArray &objectExpression)
    {
        return dynamic_cast<W *>(HandleRegistry::find(eval(objectExpression + ".Address").toInt()));
    }
    static QPoint barCentre(TMChartSeries &series, int index)
    {
        auto &bars = static_cast<TCustomBarSeries &>(series.ChartSeriesRef());
        bars.ParentChart()->layoutChart();
        return bars.barRect(index, bars.view()).center().toPoint();
    }
};

TEST_F(ChartServerTest, TheChartDemoShowsSalesCostsAndRegionsFromTheServer)
{
    TProjectStart start;
    ReadProjectStart(mcc(), QStringLiteral("ChartDemo"), &start);
    dm->SetProjectName(start.Name);
    dm->SetMainFormClass(start.MainFormClass);
    dm->AutoList() = start.AutoList;
    RunProjectSteps(*dm, start, QString(), false);
    auto *main = dynamic_cast<TMForm *>(dm->MainForm());
    ASSERT_NE(main, nullptr);
    QList<MChart *> charts = main->Form()->findChildren<MChart *>();
    ASSERT_EQ(charts.size(), 3);
    std::sort(charts.begin(), charts.end(), [](MChart *a, MChart *b) { return a->x() < b->x(); });
    const struct {
        const char *title;
        chart::SeriesKind kind;
        int count;
        int index;
        double value;
        const char *label;
    } expected[] = {{"Sales", chart::SeriesKind::Line, 6, 0, 120.5, "Jan"},
                    {"Costs", chart::SeriesKind::Bar, 6, 2, 88, "Mar"},
                    {"Regions", chart::SeriesKind::Pie, 4, 1, 35, "North"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].title);
        MChart *chart = charts.at(i);
        EXPECT_EQ(chart->Title()->Text(), QStringList{QString::fromLatin1(expected[i].title)});
        ASSERT_EQ(chart->SeriesCount(), 1);
        TChartSeries *series = chart->Series(0);
        EXPECT_EQ(series->kind(), expected[i].kind);
        EXPECT_EQ(series->Count(), expected[i].count);
        EXPECT_EQ(series->GetMarkValue(expected[i].index), expected[i].value);
        EXPECT_EQ(series->XLabel(expected[i].index), QString::fromLatin1(expected[i].label));
    }
    const QImage shot = main->Form()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString keep = qEnvironmentVariable("KORVEL_CHART_PNG_DIR");
    if (!keep.isEmpty())
        shot.save(keep + QStringLiteral("/chart-demo.png"));

    // A click on the third bar: the server's handler names it in the caption.
    auto *costs = dynamic_cast<TMChartSeries *>(wrapperOfObject(charts.at(1)->Series(0)));
    ASSERT_NE(costs, nullptr);
    charttest::clickAt(*charts.at(1), barCentre(*costs, 2));
    EXPECT_EQ(main->Text(), QStringLiteral("Korvel charts: Mar costs 88"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChartServerTest, OnBeforeAddIsAnsweredByTheServerMethodsValue)
{
    defineFormClass("Test.ChartAdd", {"Chart1", "Line"},
                    {{"%OnNew", "initvalue:%String",
                      {" s ..Chart1=##class(%TMChart).%New($lb(..Address,0))",
                       " s ..Line=##class(%TMLineSeries).%New($lb(..Chart1.Address,0))",
                       " s ..Line.OnBeforeAdd=$lb(%this,\"BeforeAdd\")", " q 1"}},
                     {"BeforeAdd", "&Args:%String",
                      {" s ^KRVT(\"seen\")=$g(^KRVT(\"seen\"))+1,^KRVT(\"args\")=Args",
                       " q $s($g(^KRVT(\"refuse\")):0,1:\"yes\")"}}});
    makeForm("Test.ChartAdd");
    auto *line = wrapperOf<TMLineSeries>("F.Line");
    ASSERT_NE(line, nullptr);
    execute("s ^KRVT(\"refuse\")=1");
    EXPECT_EQ(eval("F.Line.Add(5,\"a\")"), "-1") << promptTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(line->ChartSeriesRef().Count(), 0);
    EXPECT_EQ(eval("^KRVT(\"seen\")"), "1");
    EXPECT_EQ(eval("$li(^KRVT(\"args\"),1)"), eval("+F.Line"));
    execute("s ^KRVT(\"refuse\")=0");
    EXPECT_EQ(eval("F.Line.Add(6.5,\"b\")"), "0");
    EXPECT_EQ(eval("F.Line.GetYValue(0)"), "6.5");
    EXPECT_EQ(line->ChartSeriesRef().Count(), 1);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChartServerTest, LabelsAndLegendTextsComeBackFromTheServerWhileTheChartPaints)
{
    defineFormClass("Test.ChartLabels", {"Chart1", "Bars", "Axis"},
                    {{"%OnNew", "initvalue:%String",
                      {" s ..Chart1=##class(%TMChart).%New($lb(..Address,0))",
                       " d ..Chart1.SetMultiProperty($lb(\"Width\",\"Height\"),$lb(420,300))",
                       " s ..Bars=##class(%TMBarSeries).%New($lb(..Chart1.Address,0))",
                       " d ..Bars.Add(10,\"A\"),..Bars.Add(20,\"B\")", " s ..Axis=..Chart1.BottomAxis",
                       " s ..Chart1.OnGetAxisLabel=$lb(%this,\"AxisLabel\")",
                       " s ..Chart1.OnGetLegendText=$lb(%this,\"LegendText\")", " q 1"}},
                     {"AxisLabel", "Args:%String",
                      {" q:$li(Args,1)'=(+..Axis)", " s ^KRVT(\"labels\")=$g(^KRVT(\"labels\"))+1",
                       " s $li(Args,4)=\"<\"_$li(Args,4)_\">\"", " q"}},
                     {"LegendText", "Args:%String", {" s $li(Args,4)=\"Item \"_$li(Args,3)", " q"}}});
    makeForm("Test.ChartLabels");
    auto *chart = wrapperOf<TMChart>("F.Chart1");
    ASSERT_NE(chart, nullptr);
    MChart &control = chart->ChartRef();
    control.grab();
    QStringList labels;
    for (const TChartAxis::Label &label : control.BottomAxis()->labels())
        labels << label.text;
    EXPECT_EQ(labels, QStringList({QStringLiteral("<A>"), QStringLiteral("<B>")}));
    EXPECT_GE(eval("^KRVT(\"labels\")").toInt(), 2);
    QStringList legend;
    for (const TCustomChart::LegendItem &item : control.legendItems())
        legend << item.text;
    EXPECT_EQ(legend, QStringList({QStringLiteral("Item 0"), QStringLiteral("Item 1")}));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChartServerTest, AClickReachesTheServerWithThePartClicked)
{
    defineFormClass("Test.ChartClick", {"Chart1", "Bars"},
                    {{"%OnNew", "initvalue:%String",
                      {" s ..Chart1=##class(%TMChart).%New($lb(..Address,0))",
                       " d ..Chart1.SetMultiProperty($lb(\"Width\",\"Height\",\"OnClickSeries\"),$lb(420,300,$lb(%this,\"Clicked\")))",
                       " s ..Bars=##class(%TMBarSeries).%New($lb(..Chart1.Address,0))",
                       " s ..Bars.OnClick=$lb(%this,\"BarClicked\")",
                       " d ..Bars.Add(10,\"A\"),..Bars.Add(40,\"B\"),..Bars.Add(20,\"C\")", " q 1"}},
                     {"Clicked", "Args:%String", {" s ^KRVT(\"chart\")=Args", " q"}},
                     {"BarClicked", "Args:%String", {" s ^KRVT(\"bar\")=Args", " q"}}});
    makeForm("Test.ChartClick");
    auto *chart = wrapperOf<TMChart>("F.Chart1");
    auto *bars = wrapperOf<TMBarSeries>("F.Bars");
    ASSERT_TRUE(chart && bars);
    const QPoint at = barCentre(*bars, 1);
    charttest::clickAt(chart->ChartRef(), at);
    EXPECT_EQ(eval("$li(^KRVT(\"chart\"),1)"), eval("+F.Chart1"));
    EXPECT_EQ(eval("$li(^KRVT(\"chart\"),2)"), eval("+F.Bars"));
    EXPECT_EQ(eval("$li(^KRVT(\"chart\"),3)"), "1");
    EXPECT_EQ(eval("$li(^KRVT(\"chart\"),4)"), "mbLeft");
    EXPECT_EQ(eval("$li(^KRVT(\"chart\"),6)_\",\"_$li(^KRVT(\"chart\"),7)"),
              QByteArray::number(at.x()) + ',' + QByteArray::number(at.y()));
    EXPECT_EQ(eval("$li(^KRVT(\"bar\"),1)_\"/\"_$li(^KRVT(\"bar\"),2)"), eval("+F.Bars") + "/1");
    // The server asks which part lies under a point, and reads the answer.
    execute("s r=F.Chart1.CalcClickedPart($lb(" + QByteArray::number(at.x()) + "," + QByteArray::number(at.y())
            + "),$lb(\"cpNone\",0,0,0)),p=$li(r,2)");
    EXPECT_EQ(eval("$li(p,1)_\"/\"_$li(p,2)_\"/\"_$li(p,3)"), "cpSeries/1/" + eval("+F.Bars"));
    EXPECT_EQ(eval("$li($li(r,1),1)"), QByteArray::number(at.x()));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChartServerTest, APiesShapeAndRadiiSetByTheServerReachTheChart)
{
    defineFormClass("Test.ChartPie", {"Chart1", "Pie"},
                    {{"%OnNew", "initvalue:%String",
                      {" s ..Chart1=##class(%TMChart).%New($lb(..Address,0))",
                       " d ..Chart1.SetMultiProperty($lb(\"Width\",\"Height\"),$lb(600,300))",
                       " s ..Pie=##class(%TMPieSeries).%New($lb(..Chart1.Address,0))",
                       " d ..Pie.Add(60,\"A\"),..Pie.Add(40,\"B\")", " q 1"}}});
    makeForm("Test.ChartPie");
    auto *chart = wrapperOf<TMChart>("F.Chart1");
    auto *pie = wrapperOf<TMPieSeries>("F.Pie");
    ASSERT_TRUE(chart && pie);
    auto &model = static_cast<TPieSeries &>(pie->ChartSeriesRef());
    MChart &control = chart->ChartRef();
    // Each row: what the server sets, then the radii it reads back once the chart is laid out.
    const struct {
        const char *set;
        bool circled;
        int customX, customY;
    } rows[] = {
        {"s F.Pie.Circled=\"False\"", false, 0, 0},
        {"s F.Pie.CustomXRadius=140,F.Pie.CustomYRadius=50", false, 140, 50},
        {"s F.Pie.Circled=\"True\",F.Pie.CustomYRadius=0", true, 140, 0},
        {"s F.Pie.CustomXRadius=0", true, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.set);
        execute(row.set);
        EXPECT_EQ(model.Circled(), row.circled);
        EXPECT_EQ(model.CustomXRadius(), row.customX);
        EXPECT_EQ(model.CustomYRadius(), row.customY);
        control.layoutChart();
        const int x = eval("F.Pie.XRadius").toInt(), y = eval("F.Pie.YRadius").toInt();
        const QRect circle = model.circleRect();
        EXPECT_EQ(x, circle.width() / 2);
        EXPECT_EQ(y, circle.height() / 2);
        if (row.customX > 0) {
            EXPECT_EQ(x, row.customX);
        }
        if (row.customY > 0) {
            EXPECT_EQ(y, row.customY);
        }
        if (row.circled) {
            EXPECT_EQ(x, y);
        } else {
            EXPECT_GT(x, y);
        }
        // The server's hit test follows the shape: inside beside the middle, outside above it.
        const QPoint centre = circle.center();
        const QPoint beside(centre.x() + x * 9 / 10, centre.y());
        const QPoint above(centre.x(), centre.y() - y * 11 / 10);
        for (const QPoint &p : {beside, above}) {
            execute("s r=F.Chart1.CalcClickedPart($lb(" + QByteArray::number(p.x()) + "," + QByteArray::number(p.y())
                    + "),$lb(\"cpNone\",0,0,0)),p=$li(r,2)");
            EXPECT_EQ(eval("$li(p,1)") == "cpSeries", p == beside) << p.x() << "," << p.y();
        }
    }
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ChartServerTest, ASeriesLearnsTheServerReferencesOfItsMarksAndValueLists)
{
    defineFormClass("Test.ChartRefs", {"Chart1", "Line"},
                    {{"%OnNew", "initvalue:%String",
                      {" s ..Chart1=##class(%TMChart).%New($lb(..Address,0))",
                       " s ..Line=##class(%TMLineSeries).%New($lb(..Chart1.Address,0))", " q 1"}}});
    makeForm("Test.ChartRefs");
    auto *line = wrapperOf<TMLineSeries>("F.Line");
    ASSERT_NE(line, nullptr);
    // The server reaches the marks and lists through the series' properties ...
    execute("s m=F.Line.Marks,m.Visible=\"True\",y=F.Line.YValues,y.Name=\"Sales\"");
    EXPECT_TRUE(line->ChartSeriesRef().Marks()->Visible());
    EXPECT_EQ(line->ChartSeriesRef().YValues()->Name(), QStringLiteral("Sales"));
    // ... and binding the series fetches the same references for the client's sub-wrappers.
    const std::vector<QByteArray> before = server->protocol().transcript().received(mcc().Job().toInt());
    line->SetOref(line->Oref());
    EXPECT_EQ(line->Marks()->Oref().toLatin1(), eval("+F.Line.Marks"));
    EXPECT_EQ(line->XValues()->Oref().toLatin1(), eval("+F.Line.XValues"));
    EXPECT_EQ(line->YValues()->Oref().toLatin1(), eval("+y"));
    const std::vector<QByteArray> sent = server->protocol().transcript().received(mcc().Job().toInt());
    const QByteArray command = "s ZQRpvtPropOref=##class(%TMPersistent).GetObjOref(" + line->Oref().toLatin1()
                               + ") s ZQRpvtPropOref=ZQRpvtPropOref.Marks";
    EXPECT_TRUE(std::any_of(sent.begin() + qsizetype(before.size()), sent.end(),
                            [&command](const QByteArray &m) { return m.contains(command); }));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

} // namespace
