// The chart wrappers without a server: registration, the chart's parts and their properties, the
// series methods of every kind, the style resolvers, the forwarders' lists (an event handler stands
// in for the server), and what must not break: numbers in another locale, parts never attached,
// handles that name nothing, series that outlive their wrappers.

#include "charttesting.h"

#include "runtime/charts/chartlinks.h"
#include "runtime/charts/mchart.h"
#include "runtime/charts/mserieskinds.h"

#include "runtime/objects/handles.h"
#include "runtime/objects/printerobject.h"
#include "runtime/objects/tests/classwalk.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"
#include "core/delphifloat.h"
#include "core/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QPointer>
#include <QtCharts/QChart>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QByteArray lb(std::initializer_list<TCacheList::Value> values)
{
    return TCacheList::Build(values);
}

class ChartWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerChartWrappers();
            return true;
        }();
        (void)registered;
        auto silent = std::make_unique<SilentUserPrompts>();
        prompts = silent.get();
        quiet = std::make_unique<ScopedUserPrompts>(std::move(silent));
        form = std::make_unique<QWidget>();
        form->resize(640, 480);
        // Printing methods write a PDF here, never into the user's documents.
        previousOutput = PrinterObject::pdfOutputFile();
        PrinterObject::setPdfOutputFile(pdf());
    }
    void TearDown() override
    {
        form.reset();
        quiet.reset();
        PrinterObject::setPdfOutputFile(previousOutput);
    }
    QString pdf() const { return dir.filePath(QStringLiteral("chart.pdf")); }

    template <typename W>
    W *make(QObject *owner)
    {
        return static_cast<W *>(GetClass(W::staticClassInfo().Name())->Create(owner));
    }
    TMChart *makeChart()
    {
        auto *chart = make<TMChart>(form.get());
        chart->ChartRef().resize(480, 320);
        return chart;
    }
    template <typename W>
    W *makeSeries(TMChart *chart)
    {
        return make<W>(chart->WrappedObject());
    }

    static QByteArray get(TMComponent &w, const char *property)
    {
        const TMPropertyInfo *info = w.classInfo().FindProperty(QString::fromLatin1(property));
        if (!info)
            throw EVentilException(QStringLiteral("no property %1").arg(QLatin1String(property)));
        return info->GetText(w);
    }
    static void set(TMComponent &w, const char *property, const QByteArray &text)
    {
        const TMPropertyInfo *info = w.classInfo().FindProperty(QString::fromLatin1(property));
        if (!info)
            throw EVentilException(QStringLiteral("no property %1").arg(QLatin1String(property)));
        info->SetText(w, text);
    }
    // The wrapper a path of object properties leads to ("LeftAxis.Title").
    static TMComponent *sub(TMComponent &w, const QByteArray &path)
    {
        TMComponent *at = &w;
        for (const QByteArray &step : path.split('.')) {
            at = at ? HandleRegistry::find(get(*at, step.constData()).toInt()) : nullptr;
        }
        return at;
    }
    static QByteArray call(TMComponent &w, const char *method, const QByteArray &args = QByteArray())
    {
        return w.CallMethod(QString::fromLatin1(method), args);
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const PromptRecord &r : prompts->records())
            texts << r.text;
        return texts;
    }
    // Every event is recorded and may be answered by `reply`.
    void answerEvents(TMComponent &wrapper, std::function<void(const QString &, TCacheList &)> reply = {})
    {
        wrapper.OnEvent = [this, reply](TMComponent *sender, const QString &name, QByteArray &args) {
            fired << name + u' ' + QString::fromLatin1(args.toHex());
            events << qMakePair(sender->ClassName() + u'.' + name, args);
            if (reply) {
                TCacheList list(args);
                reply(name, list);
                args = list.Data();
            }
        };
    }

    QTemporaryDir dir;
    QString previousOutput;
    std::unique_ptr<QWidget> form;
    SilentUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> quiet;
    QStringList fired;
    QList<QPair<QString, QByteArray>> events;
};

TEST_F(ChartWrapperTest, TheThirtyClassesAreRegisteredButTheAbstractOnesCannotBeMade)
{
    const char *names[] = {"TMChartLegend",   "TMChartPen",     "TMChartHiddenPen",  "TMChartAxisPen",
                           "TMDottedGrayPen", "TMDarkGrayPen",  "TMChartTitle",      "TMChartAxisTitle",
                           "TMChartGradient", "TMChartWall",    "TMChartAxis",       "TMSeriesMarks",
                           "TMChartValueList", "TMChartSeries", "TMSeriesPointer",   "TMCustomSeries",
                           "TMLineSeries",    "TMAreaSeries",   "TMPointSeries",     "TMCustomBarSeries",
                           "TMBarSeries",     "TMHorizBarSeries", "TMPieSeries",     "TMChartShape",
                           "TMFastLineSeries", "TMArrowSeries", "TMGanttSeries",     "TMBubbleSeries",
                           "TMView3DOptions", "TMChart"};
    for (const char *name : names)
        EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(GetClass(u"TMChartBrush"), nullptr);
    for (const char *name : {"TMChartSeries", "TMCustomSeries", "TMCustomBarSeries"}) {
        EXPECT_FALSE(GetClass(QString::fromLatin1(name))->IsCreatable()) << name;
        EXPECT_THROW(FindClass(QString::fromLatin1(name)).Create(nullptr), EVentilException) << name;
    }
}

TEST_F(ChartWrapperTest, EveryChartClassSurvivesTheServersWholeRepertoire)
{
    // Parts made by name stand for parts of their own, methods called without arguments report
    // what they cannot do: nothing crashes, every property reads back what was written.
    EXPECT_GE(rttest::walkEveryRegisteredClass(), 50);
}

TEST_F(ChartWrapperTest, TheChartMakesAndAttachesItsFifteenParts)
{
    QPointer<TMChart> chart = makeChart();
    MChart &control = chart->ChartRef();
    EXPECT_EQ(control.parentWidget(), form.get());
    EXPECT_EQ(wrapperOfObject(&control), chart.data());
    const struct {
        const char *property;
        QObject *part;
    } parts[] = {{"BackWall", control.BackWall()},     {"BottomWall", control.BottomWall()},
                 {"LeftWall", control.LeftWall()},     {"DepthAxis", control.DepthAxis()},
                 {"BottomAxis", control.BottomAxis()}, {"LeftAxis", control.LeftAxis()},
                 {"TopAxis", control.TopAxis()},       {"RightAxis", control.RightAxis()},
                 {"Foot", control.Foot()},             {"Frame", control.Frame()},
                 {"Gradient", control.Gradient()},     {"Title", control.Title()},
                 {"Legend", control.Legend()},         {"View3DOptions", control.View3DOptions()}};
    for (const auto &p : parts) {
        TMComponent *wrapper = sub(*chart, p.property);
        ASSERT_NE(wrapper, nullptr) << p.property;
        EXPECT_EQ(wrapper->WrappedObject(), p.part) << p.property;
    }
    // The back image is the chart's: a bitmap drawn through its wrapper shows behind the chart.
    auto *image = dynamic_cast<TMBitmap *>(sub(*chart, "BackImage"));
    ASSERT_NE(image, nullptr);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image->Graphic()->setImage(picture);
    EXPECT_EQ(control.BackImage().size(), QSize(8, 6));
    // Axes are linked; the links go with the chart.
    EXPECT_EQ(FindLinkedWrapper(control.LeftAxis()), sub(*chart, "LeftAxis"));
    const int links = ChartLinkCount();
    delete chart.data();
    EXPECT_LT(ChartLinkCount(), links - 4);
}

// Each part's properties read and write the part behind it.
TEST_F(ChartWrapperTest, PartPropertiesReadAndWriteTheChartsParts)
{
    TMChart *chart = makeChart();
    MChart &c = chart->ChartRef();
    const struct {
        const char *path;
        const char *property;
        QByteArray written;
        std::function<bool()> inPart;
    } cases[] = {
        {"", "AllowPanning", "pmVertical", [&] { return c.AllowPanning() == chart::PanningMode::Vertical; }},
        {"", "MaxPointsPerPage", "5", [&] { return c.MaxPointsPerPage() == 5; }},
        {"", "BackImageMode", "pbmTile", [&] { return c.BackImageMode() == chart::BackImageMode::Tile; }},
        {"", "View3D", "False", [&] { return !c.View3D(); }},
        {"", "BorderStyle", "bsSingle", [&] { return c.BorderStyle() == chart::BorderStyle::Single; }},
        {"", "BackColor", "255", [&] { return c.BackColor() == 255; }},
        {"LeftAxis", "ExactDateTime", "False", [&] { return !c.LeftAxis()->ExactDateTime(); }},
        {"LeftAxis", "Increment", "2.5", [&] { return c.LeftAxis()->Increment() == 2.5; }},
        {"LeftAxis", "LabelStyle", "talText", [&] { return c.LeftAxis()->LabelStyle() == chart::AxisLabelStyle::Text; }},
        {"LeftAxis", "AxisValuesFormat", "0.00", [&] { return c.LeftAxis()->AxisValuesFormat() == u"0.00"; }},
        {"LeftAxis.Title", "Caption", "Sales", [&] { return c.LeftAxis()->Title()->Caption() == u"Sales"; }},
        {"LeftAxis.Grid", "Style", "psDash", [&] { return c.LeftAxis()->Grid()->Style() == chart::PenStyle::Dash; }},
        {"LeftAxis.LabelsFont", "Size", "14", [&] { return c.LeftAxis()->LabelsFont()->Height() == -19; }},
        {"BottomAxis.Axis", "Width", "3", [&] { return c.BottomAxis()->Axis()->Width() == 3; }},
        {"Legend", "Alignment", "laBottom",
         [&] { return c.Legend()->Alignment() == chart::LegendAlignment::Bottom; }},
        {"Legend", "TextStyle", "ltsRightPercent",
         [&] { return c.Legend()->TextStyle() == chart::LegendTextStyle::RightPercent; }},
        {"Legend", "RectLegend", lb({1, 2, 3, 4}), [&] { return c.Legend()->RectLegend() == QRect(1, 2, 2, 2); }},
        {"Legend.DividingLines", "Visible", "True", [&] { return c.Legend()->DividingLines()->Visible(); }},
        {"Title", "TitleRect", lb({10, 20, 110, 40}), [&] { return c.Title()->TitleRect() == QRect(10, 20, 100, 20); }},
        {"Title", "Alignment", "taRightJustify",
         [&] { return c.Title()->Alignment() == chart::Alignment::RightJustify; }},
        {"Title.Text", "Text", "Two\r\nLines\r\n", [&] { return c.Title()->Text() == QStringList({QStringLiteral("Two"), QStringLiteral("Lines")}); }},
        {"Title.Brush", "Style", "bsCross", [&] { return c.Title()->Brush()->Style() == chart::BrushStyle::Cross; }},
        {"Foot.Font", "Color", "65280", [&] { return c.Foot()->Font()->Color() == 65280; }},
        {"BackWall", "Color", "8421504", [&] { return c.BackWall()->Color() == 8421504; }},
        {"BackWall.Brush", "Color", "16711680", [&] { return c.BackWall()->Color() == 16711680; }},
        {"LeftWall", "Size", "6", [&] { return c.LeftWall()->Size() == 6; }},
        {"Gradient", "Direction", "gdLeftRight",
         [&] { return c.Gradient()->Direction() == chart::GradientDirection::LeftRight; }},
        {"View3DOptions", "Elevation", "300", [&] { return c.View3DOptions()->Elevation() == 300; }},
        {"Frame", "Mode", "pmXor", [&] { return c.Frame()->Mode() == chart::PenMode::Xor; }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.path) + " " + k.property);
        TMComponent *target = *k.path ? sub(*chart, k.path) : chart;
        ASSERT_NE(target, nullptr);
        set(*target, k.property, k.written);
        EXPECT_TRUE(k.inPart());
        EXPECT_EQ(get(*target, k.property), k.written);
    }
    EXPECT_THROW(set(*sub(*chart, "Legend"), "LegendStyle", "lsNothing"), EVentilException);

    // A font or brush copied from another wrapper arrives whole, every setting at once.
    std::unique_ptr<TMFont> font(createWrapper<TMFont>(nullptr));
    set(*font, "Color", "255");
    set(*font, "Size", "20");
    set(*font, "Name", "Courier");
    set(*sub(*chart, "BottomAxis"), "LabelsFont", QByteArray::number(font->Handle()));
    const TChartFont &labels = *c.BottomAxis()->LabelsFont();
    EXPECT_EQ(labels.Color(), 255);
    EXPECT_EQ(labels.Height(), -27);
    EXPECT_EQ(labels.Name(), QStringLiteral("Courier"));
    std::unique_ptr<TMBrush> brush(createWrapper<TMBrush>(nullptr));
    set(*brush, "Color", "65280");
    set(*brush, "Style", "bsCross");
    set(*sub(*chart, "BackWall"), "Brush", QByteArray::number(brush->Handle()));
    EXPECT_EQ(c.BackWall()->Color(), 65280);
    EXPECT_EQ(c.BackWall()->Brush()->Style(), chart::BrushStyle::Cross);
}

// Numbers the server sends read with "." whatever the user's number settings.
TEST_F(ChartWrapperTest, FloatArgumentsReadWithAPointInAnyLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    setKorvelDecimalSeparator(',');
    struct Restore {
        QLocale locale;
        ~Restore()
        {
            QLocale::setDefault(locale);
            resetKorvelDecimalSeparator();
        }
    } restore{before};

    TMChart *chart = makeChart();
    auto *line = makeSeries<TMLineSeries>(chart);
    EXPECT_EQ(call(*line, "Add", lb({"12.5", "Jan"})), "0");
    EXPECT_EQ(call(*line, "Add", lb({12.25, "Feb"})), "1");
    EXPECT_EQ(line->ChartSeriesRef().YValue(0), 12.5);
    EXPECT_EQ(call(*line, "GetYValue", lb({0})), "12.5");
    EXPECT_EQ(call(*line, "AddXY", lb({"7.5", "0.125"})), "2");
    EXPECT_EQ(line->ChartSeriesRef().XValue(2), 7.5);
    EXPECT_EQ(call(*line->YValues(), "SetValue", lb({1, "3.75"})), "");
    EXPECT_EQ(call(*line->YValues(), "GetValue", lb({1})), "3.75");
    EXPECT_EQ(call(*line->YValues(), "Locate", lb({"3.75"})), "1");
    auto *left = sub(*chart, "LeftAxis");
    call(*left, "SetMinMax", lb({"0.5", "2.25"}));
    EXPECT_EQ(chart->ChartRef().LeftAxis()->Minimum(), 0.5);
    EXPECT_EQ(chart->ChartRef().LeftAxis()->Maximum(), 2.25);
    set(*left, "Increment", "0.5");
    EXPECT_EQ(chart->ChartRef().LeftAxis()->Increment(), 0.5);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// Results the server could not read otherwise come back as the result.
// A logarithmic axis and a chart in depth, set and asked through the wrappers: the pixels the
// axis and the series name are where the values are drawn.
TEST_F(ChartWrapperTest, LogarithmicAxesAndDepthAgreeWithTheDrawing)
{
    TMChart *chart = makeChart();
    MChart &c = chart->ChartRef();
    set(*chart, "View3D", "False");
    auto *line = makeSeries<TMLineSeries>(chart);
    for (double v : {1.0, 10.0, 100.0, 1000.0})
        call(*line, "Add", lb({v}));
    auto *left = sub(*chart, "LeftAxis");
    set(*left, "Logarithmic", "True");
    call(*left, "SetMinMax", lb({1, 1000}));
    c.layoutChart();
    const int bottom = call(*left, "CalcYPosValue", lb({1})).toInt();
    const int top = call(*left, "CalcYPosValue", lb({1000})).toInt();
    const int hundred = call(*left, "CalcYPosValue", lb({100})).toInt();
    EXPECT_NEAR(hundred, bottom + (top - bottom) * 2.0 / 3, 1);
    EXPECT_NEAR(call(*left, "CalcPosPoint", lb({hundred})).toDouble(), 100, 3);
    EXPECT_EQ(call(*line, "CalcYPos", lb({2})).toInt(), hundred);
    EXPECT_NEAR(call(*line, "YScreenToValue", lb({hundred})).toDouble(), 100, 3);
    // Zero cannot be shown: its pixel is the axis's low end, not a number that is none.
    EXPECT_EQ(call(*left, "CalcYPosValue", lb({0})).toInt(), bottom);

    // In depth the second series stands behind the first.
    set(*chart, "View3D", "True");
    set(*chart, "Chart3DPercent", "20");
    auto *second = makeSeries<TMLineSeries>(chart);
    for (double v : {5.0, 50.0, 500.0, 800.0})
        call(*second, "Add", lb({v}));
    c.layoutChart();
    ASSERT_GT(c.depth(), 0);
    const int axisX = call(*sub(*chart, "BottomAxis"), "CalcXPosValue", lb({1})).toInt();
    EXPECT_EQ(call(*line, "CalcXPos", lb({1})).toInt(), axisX);
    EXPECT_NEAR(call(*second, "CalcXPos", lb({1})).toInt(), axisX + c.depth() / 2.0, 1);
    EXPECT_NEAR(call(*second, "CalcYPos", lb({1})).toInt(), call(*left, "CalcYPosValue", lb({50})).toInt() - c.depth() / 2.0, 1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

TEST_F(ChartWrapperTest, ClickedPartAndAxisRectangleComeBackAsResults)
{
    TMChart *chart = makeChart();
    chart->SetOref(QStringLiteral("40"));
    auto *bars = makeSeries<TMBarSeries>(chart);
    bars->SetOref(QStringLiteral("41"));
    for (double v : {10.0, 40.0, 20.0})
        call(*bars, "Add", lb({v}));
    MChart &c = chart->ChartRef();
    c.layoutChart();
    auto &bar = static_cast<TCustomBarSeries &>(bars->ChartSeriesRef());
    const QPoint centre = bar.barRect(1, bar.view()).center().toPoint();
    const TCacheList answer(call(*chart, "CalcClickedPart", lb({lb({centre.x(), centre.y()}), lb({"cpNone", 0, 0, 0})})));
    EXPECT_EQ(ListToPoint(answer.GetPiece(1)), centre);
    const TCacheList part(answer.GetPiece(2));
    EXPECT_EQ(part.GetPiece(1), "cpSeries");
    EXPECT_EQ(part.GetPieceInt(2), 1);
    EXPECT_EQ(part.GetPiece(3), "41");
    EXPECT_EQ(part.GetPiece(4), "");
    // A part text that names no part starts from cpNone; a miss leaves the start as it was.
    const TCacheList miss(call(*chart, "CalcClickedPart", lb({lb({1, 1}), lb({"cpTitle", 5, 0, 0})})));
    EXPECT_EQ(TCacheList(miss.GetPiece(2)).GetPiece(1), "cpTitle");
    const TCacheList unknown(call(*chart, "CalcClickedPart", lb({lb({1, 1}), lb({"title", 5, 0, 0})})));
    EXPECT_EQ(TCacheList(unknown.GetPiece(2)).GetPiece(1), "cpNone");
    // The axis's rectangle next to the plot.
    const QRect plot = c.ChartRect();
    const QRect rect = ListToRect(call(*sub(*chart, "LeftAxis"), "CalcRect", lb({RectToList(plot)})));
    EXPECT_EQ(rect.left() + rect.width(), plot.left());
    EXPECT_EQ(rect.height(), plot.height());
    EXPECT_EQ(call(*sub(*chart, "LeftAxis"), "CalcPosPoint", lb({plot.top()})), floatToBytesDot(c.LeftAxis()->Maximum()));
}

// Parts never attached, handles that name nothing, series that outlive their wrappers: reported
// or refused, never a crash.
TEST_F(ChartWrapperTest, LoosePartsDeadHandlesAndOrphanSeriesDoNotCrash)
{
    std::unique_ptr<TMChartAxis> axis(make<TMChartAxis>(nullptr));
    set(*axis, "Maximum", "9");
    EXPECT_EQ(get(*axis, "Maximum"), "9");
    EXPECT_EQ(call(*axis, "CalcPosPoint", lb({5})), "");
    std::unique_ptr<TMChartLegend> legend(make<TMChartLegend>(nullptr));
    EXPECT_EQ(call(*legend, "FormattedLegend", lb({0})), "");
    EXPECT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages().at(0).contains(u"belongs to no chart")) << messages().at(0).toStdString();

    TMChart *chart = makeChart();
    for (const QByteArray &args : {lb({0}), lb({999999}), lb({chart->Handle()}), QByteArray()}) {
        prompts->clearRecords();
        EXPECT_EQ(call(*chart, "AddSeries", args), "");
        EXPECT_EQ(messages().size(), 1) << args.toHex().constData();
    }
    prompts->clearRecords();
    EXPECT_EQ(call(*chart, "GetSeries", lb({3})), "");
    EXPECT_EQ(messages().size(), 1);

    // A bar series belongs to the chart and stays there when its wrapper goes; a pie too.
    QPointer<TMBarSeries> bars = makeSeries<TMBarSeries>(chart);
    QPointer<TMPieSeries> pie = makeSeries<TMPieSeries>(chart);
    answerEvents(*bars);
    answerEvents(*pie);
    call(*bars, "Add", lb({5}));
    call(*pie, "Add", lb({5}));
    QPointer<TChartSeries> barSeries = bars->ChartSeries();
    QPointer<TChartSeries> pieSeries = pie->ChartSeries();
    // Pie methods run inside the method guard: a bad slice is reported, not thrown.
    prompts->clearRecords();
    EXPECT_EQ(call(*pie, "SetExplodedSlice", lb({9, 10})), "");
    EXPECT_EQ(messages().size(), 1);
    delete bars.data();
    delete pie.data();
    ASSERT_TRUE(barSeries && pieSeries);
    MChart &c = chart->ChartRef();
    EXPECT_EQ(c.SeriesCount(), 2);
    fired.clear();
    barSeries->Marks()->SetVisible(true);
    c.grab();
    EXPECT_EQ(SeriesOref(barSeries), QString());
    c.layoutChart();
    auto &bar = static_cast<TCustomBarSeries &>(*barSeries);
    const QPoint onBar = bar.barRect(0, bar.view()).center().toPoint();
    EXPECT_EQ(bar.Clicked(onBar.x(), onBar.y()), 0);
    barSeries->Add(6);
    EXPECT_TRUE(fired.isEmpty()) << fired.join(u'|').toStdString();
}

// The mark text the server sets is the point's; a point without colour takes the series' own.
TEST_F(ChartWrapperTest, MarkTextsAndMissingColours)
{
    TMChart *chart = makeChart();
    auto *line = makeSeries<TMLineSeries>(chart);
    set(*line, "SeriesColor", "255");
    EXPECT_EQ(call(*line, "Add", lb({12.5, "Jan"})), "0");
    EXPECT_EQ(call(*line, "Add", lb({3, "Feb", 0})), "1");
    EXPECT_EQ(call(*line, "Add", lb({4, "Mar", ""})), "2");
    EXPECT_EQ(call(*line, "GetValueColor", lb({0})), "255");
    EXPECT_EQ(call(*line, "GetValueColor", lb({1})), "0") << "an explicit 0 is black";
    EXPECT_EQ(call(*line, "GetValueColor", lb({2})), "255");
    EXPECT_EQ(call(*line, "SetValueMarkText", lb({1, "peak"})), "");
    EXPECT_EQ(call(*line, "GetValueMarkText", lb({1})), "peak");
    EXPECT_EQ(call(*line, "GetValueMarkText", lb({0})), "Jan");
    call(*line, "SetValueColor", lb({1}));
    EXPECT_EQ(call(*line, "GetValueColor", lb({1})), "255");
}

// Each kind's points through the method dispatcher: its own add method, Count, Locate, Delete,
// Sort; a value list's GetValue past the end answers nothing and shows nothing.
TEST_F(ChartWrapperTest, EveryKindAddsLocatesDeletesAndSortsThroughItsMethods)
{
    const struct {
        const char *className;
        const char *addMethod;
        std::function<QByteArray(double)> args;
    } kinds[] = {
        {"TMLineSeries", "Add", [](double v) { return lb({v}); }},
        {"TMAreaSeries", "AddY", [](double v) { return lb({v}); }},
        {"TMPointSeries", "Add", [](double v) { return lb({v}); }},
        {"TMFastLineSeries", "Add", [](double v) { return lb({v}); }},
        {"TMBarSeries", "AddBar", [](double v) { return lb({v, "bar", 255}); }},
        {"TMHorizBarSeries", "AddBar", [](double v) { return lb({v, "bar"}); }},
        {"TMPieSeries", "Add", [](double v) { return lb({v, "slice"}); }},
        {"TMArrowSeries", "AddArrow", [](double v) { return lb({0, v, 1, v + 1, "arrow"}); }},
        {"TMGanttSeries", "AddGantt", [](double v) { return lb({v, v + 2, 1, "task"}); }},
        {"TMBubbleSeries", "AddBubble", [](double v) { return lb({1, v, 0.5, "bubble"}); }},
    };
    TMChart *chart = makeChart();
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.className);
        auto *series = static_cast<TMChartSeries *>(FindClass(QString::fromLatin1(k.className)).Create(chart->WrappedObject()));
        EXPECT_EQ(call(*series, k.addMethod, k.args(30)), "0");
        EXPECT_EQ(call(*series, k.addMethod, k.args(10)), "1");
        EXPECT_EQ(call(*series, k.addMethod, k.args(20)), "2");
        EXPECT_EQ(call(*series, "Count"), "3");
        TChartSeries &model = series->ChartSeriesRef();
        // The list the kind's values went into, through its linked wrapper.
        TChartValueList *values = model.GetMarkValue(1) == 10 ? model.MandatoryValueList() : model.YValues();
        auto *list = dynamic_cast<TMChartValueList *>(FindLinkedWrapper(values));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(call(*list, "Locate", lb({10})), "1");
        set(*list, "Order", "loDescending");
        call(*list, "Sort");
        EXPECT_EQ(call(*list, "First"), "30");
        EXPECT_EQ(call(*list, "Last"), "10");
        EXPECT_EQ(call(*series, "Delete", lb({0})), "");
        EXPECT_EQ(call(*list, "Count"), "2");
        EXPECT_EQ(call(*list, "GetValue", lb({7})), "");
        delete series;
    }
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

TEST_F(ChartWrapperTest, PointerAndBarStyleResolvers)
{
    using chart::SeriesKind;
    using P = TSeriesPointerStyle;
    const struct {
        bool sendsEvents;
        const char *answer;
        SeriesKind kind;
        P style;
    } cases[] = {{false, "psStar", SeriesKind::Point, P::psCircle},   {true, "", SeriesKind::Point, P::psTriangle},
                 {true, "", SeriesKind::Arrow, P::psTriangle},        {true, "", SeriesKind::Gantt, P::psRectangle},
                 {true, "", SeriesKind::Bubble, P::psCircle},         {true, "", SeriesKind::Line, P::psCircle},
                 {true, "psStar", SeriesKind::Point, P::psStar},      {true, "star", SeriesKind::Point, P::psCircle},
                 {true, "psDiamond", SeriesKind::Gantt, P::psDiamond}};
    for (const auto &c : cases)
        EXPECT_EQ(ResolvePointerStyle(c.sendsEvents, c.answer, c.kind), c.style) << c.answer << int(c.kind);
    EXPECT_EQ(TextToBarStyle("bsCilinder"), TBarStyle::bsCilinder);
    EXPECT_EQ(TextToBarStyle("x"), TBarStyle::bsRectangle);
    EXPECT_EQ(BarStyleToText(TBarStyle::bsPyramid), "bsPyramid");
    EXPECT_EQ(TextToPointerStyle(""), TSeriesPointerStyle::psCircle);

    // Through the series: the pointer's own Style does not count, the answer does.
    TMChart *chart = makeChart();
    auto *points = makeSeries<TMPointSeries>(chart);
    call(*points, "Add", lb({1}));
    set(*points->Pointer(), "Style", "psDiamond");
    auto &model = static_cast<TCustomSeries &>(points->ChartSeriesRef());
    EXPECT_EQ(model.pointerStyleAt(0), chart::PointerStyle::Circle) << "no events: circles";
    QByteArray answer;
    points->OnEvent = [](TMComponent *, const QString &, QByteArray &) {};
    points->OnReadEvent = [&answer](TMComponent *, const QString &name, QByteArray &) {
        return name == u"OnGetPointerStyle" ? answer : QByteArray();
    };
    EXPECT_EQ(model.pointerStyleAt(0), chart::PointerStyle::Triangle);
    answer = "psStar";
    EXPECT_EQ(model.pointerStyleAt(0), chart::PointerStyle::Star);
    answer = "star";
    EXPECT_EQ(model.pointerStyleAt(0), chart::PointerStyle::Circle);
    call(*points->Pointer(), "ChangeStyle", lb({""}));
    EXPECT_EQ(get(*points->Pointer(), "Style"), "psCircle");

    auto *bars = makeSeries<TMBarSeries>(chart);
    call(*bars, "Add", lb({1}));
    set(*bars, "BarStyle", "bsPyramid");
    auto &barModel = static_cast<TCustomBarSeries &>(bars->ChartSeriesRef());
    QByteArray sent;
    answerEvents(*bars, [&sent, &answer](const QString &name, TCacheList &list) {
        if (name != u"OnGetBarStyle")
            return;
        sent = list.GetPiece(3);
        list.SetPieceText(3, answer);
    });
    answer = "bsCilinder";
    EXPECT_EQ(barModel.barStyleAt(0), chart::BarStyle::Cilinder);
    EXPECT_EQ(sent, "bsPyramid");
    answer = "x";
    EXPECT_EQ(barModel.barStyleAt(0), chart::BarStyle::Rectangle);
}

// The argument lists the chart's and the series' events send, and what they read back.
TEST_F(ChartWrapperTest, ChartAndSeriesEventsSendTheirListsAndReadBack)
{
    TMChart *chart = makeChart();
    chart->SetOref(QStringLiteral("50"));
    auto *bars = makeSeries<TMBarSeries>(chart);
    bars->SetOref(QStringLiteral("51"));
    for (double v : {10.0, 40.0, 20.0})
        call(*bars, "Add", lb({v, QByteArray("B") + QByteArray::number(v)}));
    answerEvents(*bars);
    answerEvents(*chart, [](const QString &name, TCacheList &list) {
        if (name == u"OnGetAxisLabel" && list.GetPiece(2) == "51")
            list.SetPieceText(4, "[" + list.GetPiece(4) + "]");
        if (name == u"OnGetLegendText")
            list.SetPieceText(4, "legend " + list.GetPiece(3));
        if (name == u"OnAllowScroll")
            list.SetPieceText(4, QByteArrayLiteral("False"));
    });
    MChart &c = chart->ChartRef();
    c.grab();
    QStringList labels;
    for (const TChartAxis::Label &label : c.BottomAxis()->labels())
        labels << label.text;
    EXPECT_EQ(labels, QStringList({QStringLiteral("[B10]"), QStringLiteral("[B40]"), QStringLiteral("[B20]")}));
    EXPECT_EQ(c.FormattedLegend(1), QStringLiteral("legend 1"));
    QStringList names;
    for (const auto &e : std::as_const(events))
        names << e.first;
    EXPECT_TRUE(names.contains(QStringLiteral("TMChart.OnAfterDraw")));
    EXPECT_TRUE(names.contains(QStringLiteral("TMBarSeries.BeforeDrawValues")));
    EXPECT_TRUE(names.contains(QStringLiteral("TMChart.OnGetLegendPos")));

    // A left click on the middle bar: the series' own click, then the chart's.
    events.clear();
    auto &bar = static_cast<TCustomBarSeries &>(bars->ChartSeriesRef());
    const QPoint at = bar.barRect(1, bar.view()).center().toPoint();
    charttest::clickAt(c, at, Qt::ShiftModifier);
    QByteArray seriesClick, chartClick;
    for (const auto &e : std::as_const(events)) {
        if (e.first == u"TMBarSeries.OnClick")
            seriesClick = e.second;
        if (e.first == u"TMChart.OnClickSeries")
            chartClick = e.second;
    }
    const QByteArray shift = lb({"ssShift", "ssLeft"});
    EXPECT_EQ(seriesClick, lb({"51", 1, "mbLeft", shift, at.x(), at.y()}));
    EXPECT_EQ(chartClick, lb({"50", "51", 1, "mbLeft", shift, at.x(), at.y()}));

    // Scrolling the axes: each asks first, and the answer refuses it here.
    const double before = c.BottomAxis()->Minimum();
    c.scrollBy(QPoint(-30, 0));
    EXPECT_EQ(c.BottomAxis()->Minimum(), before);
    // "OnBeforeAdd" with its answer: "0" refuses, anything else adds.
    QByteArray verdict = "0";
    bars->OnReadEvent = [&verdict](TMComponent *, const QString &name, QByteArray &) {
        return name == u"OnBeforeAdd" ? verdict : QByteArray();
    };
    EXPECT_EQ(call(*bars, "Add", lb({1})), "-1");
    verdict = "";
    EXPECT_EQ(call(*bars, "Add", lb({1})), "3");
}

TEST_F(ChartWrapperTest, SeriesPropertiesNameTheirChartAndIgnoreWhatTheyCannotTake)
{
    TMChart *chart = makeChart();
    chart->SetOref(QStringLiteral("60"));
    auto *line = makeSeries<TMLineSeries>(chart);
    EXPECT_EQ(chart->ChartRef().SeriesCount(), 1);
    EXPECT_EQ(get(*line, "ParentChart"), "60");
    set(*line, "ParentChart", "99");
    set(*line, "XLabelsSource", "Something");
    set(*line, "DataSource", "12");
    EXPECT_EQ(get(*line, "ParentChart"), "60");
    EXPECT_EQ(get(*line, "XLabelsSource"), "");
    EXPECT_EQ(get(*line, "DataSource"), "");
    set(*line, "Style", lb({"tssDenyDelete", "tssIsPersistent"}));
    EXPECT_EQ(get(*line, "Style"), lb({"tssDenyDelete", "tssIsPersistent"}));
    // A series made elsewhere joins through AddSeries and leaves through RemoveSeries.
    std::unique_ptr<TMPointSeries> loose(make<TMPointSeries>(nullptr));
    EXPECT_EQ(get(*loose, "ParentChart"), "");
    call(*chart, "AddSeries", lb({loose->Handle()}));
    EXPECT_EQ(call(*chart, "SeriesCount"), "2");
    EXPECT_EQ(get(*loose, "ParentChart"), "60");
    call(*chart, "SeriesUp", lb({loose->Handle()}));
    EXPECT_EQ(chart->ChartRef().Series(0), loose->ChartSeries());
    call(*chart, "RemoveSeries", lb({loose->Handle()}));
    EXPECT_EQ(call(*chart, "SeriesCount"), "1");
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// The series' own parts and settings read and write the series behind them; the pie's circle,
// which the layout sets, takes no writes.
TEST_F(ChartWrapperTest, SeriesPartsReadAndWriteTheirSeries)
{
    TMChart *chart = makeChart();
    auto *line = makeSeries<TMLineSeries>(chart);
    auto *bars = makeSeries<TMBarSeries>(chart);
    auto *pie = makeSeries<TMPieSeries>(chart);
    auto *shape = makeSeries<TMChartShape>(chart);
    auto &lineModel = static_cast<TCustomSeries &>(line->ChartSeriesRef());
    auto &barModel = static_cast<TCustomBarSeries &>(bars->ChartSeriesRef());
    auto &pieModel = static_cast<TPieSeries &>(pie->ChartSeriesRef());
    auto &shapeModel = static_cast<TChartShape &>(shape->ChartSeriesRef());
    const struct {
        TMComponent *wrapper;
        const char *path;
        const char *property;
        QByteArray written;
        std::function<bool()> inSeries;
    } cases[] = {
        {line, "Marks", "Style", "smsPercent", [&] { return lineModel.Marks()->Style() == chart::MarksStyle::Percent; }},
        {line, "Marks.Frame", "Color", "255", [&] { return lineModel.Marks()->Frame()->Color() == 255; }},
        {line, "XValues", "Order", "loNone", [&] { return lineModel.XValues()->Order() == chart::ListOrder::None; }},
        {line, "YValues", "Multiplier", "2.5", [&] { return lineModel.YValues()->Multiplier() == 2.5; }},
        {line, "Pointer", "HorizSize", "7", [&] { return lineModel.Pointer()->HorizSize() == 7; }},
        {line, "Pointer.Brush", "Color", "65535", [&] { return lineModel.Pointer()->Brush()->Color() == 65535; }},
        {line, "LinePen", "Width", "3", [&] { return lineModel.LinePen()->Width() == 3; }},
        {line, "", "Stairs", "True", [&] { return lineModel.Stairs(); }},
        {line, "", "HorizAxis", "aTopAxis", [&] { return lineModel.HorizAxis() == chart::HorizAxis::Top; }},
        {bars, "", "CustomBarWidth", "12", [&] { return barModel.CustomBarSize() == 12; }},
        {bars, "", "MultiBar", "mbStacked", [&] { return barModel.MultiBar() == chart::MultiBar::Stacked; }},
        {bars, "BarBrush", "Style", "bsDiagCross",
         [&] { return barModel.BarBrush()->Style() == chart::BrushStyle::DiagCross; }},
        {bars, "", "YOrigin", "-1.5", [&] { return barModel.YOrigin() == -1.5; }},
        {pie, "OtherSlice", "Value", "7.5", [&] { return pieModel.OtherSlice()->Value() == 7.5; }},
        {pie, "OtherSlice", "Style", "poBelowValue",
         [&] { return pieModel.OtherSlice()->Style() == chart::PieOtherStyle::BelowValue; }},
        {pie, "PieValues", "Name", "Share", [&] { return pieModel.PieValues()->Name() == u"Share"; }},
        {pie, "", "RotationAngle", "90", [&] { return pieModel.RotationAngle() == 90; }},
        {pie, "", "Circled", "False", [&] { return !pieModel.Circled(); }},
        {pie, "", "CustomXRadius", "90", [&] { return pieModel.CustomXRadius() == 90; }},
        {pie, "", "CustomYRadius", "40", [&] { return pieModel.CustomYRadius() == 40; }},
        {shape, "", "Style", "chasDiamond", [&] { return shapeModel.ShapeStyle() == chart::ShapeStyle::Diamond; }},
        {shape, "", "X1", "42.5", [&] { return shapeModel.X1() == 42.5; }},
        {shape, "Text", "Text", "A\r\nB\r\n", [&] { return shapeModel.Text().size() == 2; }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.path) + " " + k.property);
        TMComponent *target = *k.path ? sub(*k.wrapper, k.path) : k.wrapper;
        ASSERT_NE(target, nullptr);
        set(*target, k.property, k.written);
        EXPECT_TRUE(k.inSeries());
        EXPECT_EQ(get(*target, k.property), k.written);
    }
    // Written by the layout only.
    chart->ChartRef().layoutChart();
    const QByteArray width = get(*pie, "CircleWidth");
    set(*pie, "CircleWidth", "3");
    EXPECT_EQ(get(*pie, "CircleWidth"), width);
    // The circle the layout made of the custom radii written above.
    EXPECT_EQ(width, "180");
    EXPECT_EQ(get(*pie, "CircleHeight"), "80");
    EXPECT_EQ(get(*pie, "XRadius"), "90");
    EXPECT_EQ(get(*pie, "YRadius"), "40");
    // A shape's rectangle in pixels, written and read back as the layout maps it.
    set(*shape, "XYStyle", "xysPixels");
    set(*shape, "Bounds", lb({10, 20, 110, 40}));
    EXPECT_EQ(get(*shape, "Bounds"), lb({10, 20, 110, 40}));
    EXPECT_EQ(shapeModel.X0(), 10);
    EXPECT_EQ(shapeModel.Y1(), 40);
}

TEST_F(ChartWrapperTest, PrintsAndCopiesThePicture)
{
    TMChart *chart = makeChart();
    auto *line = makeSeries<TMLineSeries>(chart);
    call(*line, "FillSampleValues", lb({12}));
    call(*chart, "CopyToClipboardBitmap");
    EXPECT_EQ(QApplication::clipboard()->image().size(), chart->ChartRef().size());
    call(*chart, "CopyToClipboardMetafile", lb({"True"}));
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    const QRect page = ListToRect(call(*chart, "ChartPrintRect"));
    EXPECT_GT(page.width(), 100);
    EXPECT_GT(page.left(), 0);
    // Part of a page needs a job the server started; the whole chart starts its own.
    prompts->clearRecords();
    EXPECT_EQ(call(*chart, "PrintPartial", lb({lb({0, 0, 100, 100})})), "");
    EXPECT_EQ(messages().size(), 1);
    if (PrinterObject::instance()->hasSystemPrinters())
        GTEST_SKIP() << "this machine has a printer: jobs would not go to a PDF file";
    prompts->clearRecords();
    call(*chart, "Print");
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_GT(QFileInfo(pdf()).size(), 1000);
}

} // namespace
