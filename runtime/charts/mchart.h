#pragma once
// TMChart: the wrapper of the chart control MChart. It makes the chart and the wrappers of its
// fifteen parts (walls, axes, back image, titles, frame, gradient, legend, 3D options), publishes
// the chart's settings, forwards its fifteen events (six of them raised while the chart paints)
// and answers its methods by name. Series join it by being created with it as owner, or through
// "AddSeries".
//
// Results the server cannot get otherwise come back as the method's result: "CalcClickedPart"
// answers $LIST(point, clicked part).

#include "runtime/charts/chartenums.h"
#include "runtime/charts/mchartparts.h"

#include "runtime/controls/mcontrol.h"

#include "platform/chart/mchart.h"

class TMChartSeries;

class TMChart : public TMWinControl {
    KORVEL_WRAPPER(TMChart, TMWinControl)
public:
    explicit TMChart(QObject *owner);

    MChart *Chart() const { return Wrapped<MChart>(); }
    MChart &ChartRef() const { return WrappedRef<MChart>(); }

    void BindEvents() override;

    // ---- Parts ------------------------------------------------------------------------------------
    TMChartWall *BackWall() const { return FBackWall; }
    TMChartWall *BottomWall() const { return FBottomWall; }
    TMChartWall *LeftWall() const { return FLeftWall; }
    TMChartAxis *DepthAxis() const { return FDepthAxis; }
    TMChartAxis *BottomAxis() const { return FBottomAxis; }
    TMChartAxis *LeftAxis() const { return FLeftAxis; }
    TMChartAxis *TopAxis() const { return FTopAxis; }
    TMChartAxis *RightAxis() const { return FRightAxis; }
    TMBitmap *BackImage() const { return FBackImage; }
    TMChartTitle *Foot() const { return FFoot; }
    TMChartPen *Frame() const { return FFrame; }
    TMChartGradient *Gradient() const { return FGradient; }
    TMChartTitle *Title() const { return FTitle; }
    TMChartLegend *Legend() const { return FLegend; }
    TMView3DOptions *View3DOptions() const { return FView3DOptions; }

    // ---- Forwarders -------------------------------------------------------------------------------
    void DoAfterDraw();
    QString DoGetAxisLabel(TChartAxis *axis, TChartSeries *series, int valueIndex, const QString &text);
    QString DoGetLegendText(chart::LegendStyle style, int index, const QString &text);
    void DoGetNextAxisLabel(TChartAxis *axis, int labelIndex, double &value, bool &stop);
    void DoAllowScroll(TChartAxis *axis, double &minimum, double &maximum, bool &allow);
    void DoClickAxis(TChartAxis *axis, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void DoClickBackground(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void DoClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void DoClickSeries(TChartSeries *series, int valueIndex, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                       const QPoint &pos);
    void DoGetLegendPos(int index, int &x, int &y, int &xColor);
    void DoGetLegendRect(QRect &rect);

    // ---- Text forms -------------------------------------------------------------------------------
    // $LIST(Part, PointIndex, SeriesOref, AxisOref).
    static QByteArray ClickedPartToList(const ChartClickedPart &part);
    // The reverse: elements 3 and 4 are handles (0 or missing: none); a part name that names no
    // part leaves the part at cpNone.
    static ChartClickedPart ListToClickedPart(const QByteArray &list);

protected:
    // The chart paints in its viewport: the control events come from there.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The series a handle argument names; EVentilException when it names none.
    static TChartSeries &seriesArg(const TMArgs &args, int element);
    // The page the printer prints on, in its units (a default page without printer).
    static QRect printerPage();
    void printInto(const QRect &target, bool ownJob);

    TMChartWall *FBackWall;
    TMChartWall *FBottomWall;
    TMChartWall *FLeftWall;
    TMChartAxis *FDepthAxis;
    TMChartAxis *FBottomAxis;
    TMChartAxis *FLeftAxis;
    TMChartAxis *FTopAxis;
    TMChartAxis *FRightAxis;
    TMBitmap *FBackImage;
    TMChartTitle *FFoot;
    TMChartPen *FFrame;
    TMChartGradient *FGradient;
    TMChartTitle *FTitle;
    TMChartLegend *FLegend;
    TMView3DOptions *FView3DOptions;
};

// Registers the thirty chart wrapper classes, in their fixed order.
void registerChartWrappers();
