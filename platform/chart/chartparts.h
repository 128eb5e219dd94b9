#pragma once
// The parts of a chart that are objects of their own: axes with their titles, the title and foot,
// the legend and the walls. The chart makes them and lays them out; what a layout computes (an
// axis's range and position, a title's rectangle) is kept on the part, so the server can ask it.
//
// A part made on its own (not by a chart) belongs to no chart: its settings work, its operations
// that need a chart raise EChartError.

#include "platform/chart/chartobject.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>

class TCustomChart;

class QFontMetrics;

namespace chart {

// How wide a text of one or more lines is drawn: its widest line.
int widestLine(const QFontMetrics &metrics, const QString &text);
enum class AxisPosition { Left, Top, Right, Bottom, Depth };
// A step of 1, 2 or 5 times a power of ten that splits `range` into at most `count` parts.
double niceStep(double range, double count);
} // namespace chart

class TChartAxisTitle : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(int, Angle, 0)
    KORVEL_CHART_SETTING(QString, Caption, QString())

public:
    explicit TChartAxisTitle(QObject *parent = nullptr);
    TChartFont *Font() const { return FFont; }

private:
    TChartFont *FFont;
};

class TChartAxis : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(bool, Automatic, true)
    KORVEL_CHART_SETTING(bool, AutomaticMaximum, true)
    KORVEL_CHART_SETTING(bool, AutomaticMinimum, true)
    KORVEL_CHART_SETTING(QString, AxisValuesFormat, QStringLiteral("#,##0.###"))
    KORVEL_CHART_SETTING(QString, DateTimeFormat, QString())
    KORVEL_CHART_SETTING(double, Increment, 0.0)
    KORVEL_CHART_SETTING(bool, Inverted, false)
    KORVEL_CHART_SETTING(bool, Labels, true)
    KORVEL_CHART_SETTING(bool, LabelsOnAxis, true)
    KORVEL_CHART_SETTING(bool, Logarithmic, false)
    // The base of a logarithmic axis (a base of 1 or less counts as 10).
    KORVEL_CHART_SETTING(double, LogarithmicBase, 10.0)
    KORVEL_CHART_SETTING(bool, Visible, true)
    KORVEL_CHART_SETTING(bool, ExactDateTime, true)
    KORVEL_CHART_SETTING(bool, TickOnLabelsOnly, true)
    KORVEL_CHART_SETTING(bool, RoundFirstLabel, true)
    KORVEL_CHART_SETTING(int, LabelsAngle, 0)
    KORVEL_CHART_SETTING(int, LabelsSeparation, 10)
    KORVEL_CHART_SETTING(int, LabelsSize, 0)
    KORVEL_CHART_SETTING(int, MinorTickCount, 3)
    KORVEL_CHART_SETTING(int, MinorTickLength, 2)
    KORVEL_CHART_SETTING(int, TickInnerLength, 0)
    KORVEL_CHART_SETTING(int, TickLength, 4)
    KORVEL_CHART_SETTING(int, TitleSize, 0)
    KORVEL_CHART_SETTING(chart::AxisLabelStyle, LabelStyle, chart::AxisLabelStyle::Auto)

public:
    // A label the layout placed: its value, its text and where it stands (the pixel on the axis).
    struct Label {
        double value = 0;
        QString text;
        int position = 0;
    };

    TChartAxis(TCustomChart *chart, chart::AxisPosition position, QObject *parent = nullptr);
    // A detached axis of its own (a part made by name).
    explicit TChartAxis(QObject *parent = nullptr);

    TCustomChart *ParentChart() const;
    chart::AxisPosition Position() const { return FPosition; }
    bool Horizontal() const;
    // True for the axes on the far side of the plot (top, right).
    bool OtherSide() const;

    TChartPen *Axis() const { return FAxis; }
    TChartPen *Grid() const { return FGrid; }
    TChartPen *MinorTicks() const { return FMinorTicks; }
    TChartPen *Ticks() const { return FTicks; }
    TChartPen *TicksInner() const { return FTicksInner; }
    TChartFont *LabelsFont() const { return FLabelsFont; }
    TChartAxisTitle *Title() const { return FTitle; }

    // The axis's range: the stored values, or while automatic the range the last layout found.
    double Minimum() const { return FMinimum; }
    void SetMinimum(double value);
    double Maximum() const { return FMaximum; }
    void SetMaximum(double value);
    // A fixed range: automatic scaling is switched off.
    void SetMinMax(double minimum, double maximum);
    // The range the layout found (no change notice: the layout itself is what follows a change).
    void setComputedRange(double minimum, double maximum);
    bool usesAutomaticMinimum() const { return FAutomatic || FAutomaticMinimum; }
    bool usesAutomaticMaximum() const { return FAutomatic || FAutomaticMaximum; }

    // ---- What the layout found ------------------------------------------------------------------
    // Whether the axis was drawn, its rectangle (line, ticks, labels and title) and its pixel span:
    // start is where Minimum lies (left or bottom), end where Maximum lies, unless inverted.
    bool isShown() const { return FShown; }
    QRect axisRect() const { return FAxisRect; }
    int startPos() const { return FStartPos; }
    int endPos() const { return FEndPos; }
    // The pixel of the axis line across the plot (x for vertical axes, y for horizontal ones).
    int linePos() const { return FLinePos; }
    const QList<Label> &labels() const { return FLabelList; }
    void setLayout(bool shown, const QRect &axisRect, int startPos, int endPos, int linePos, QList<Label> labels);

    // ---- Value and pixel (linear, or logarithmic) --------------------------------------------
    // The pixel of a value along the axis; the value of a pixel. Work on a detached axis too (its
    // span is empty until a layout gives it one). A logarithmic axis cannot show a value that is
    // not positive: its pixel is the low end of the axis (never NaN), and canShow says false.
    double valueToPixel(double value) const;
    double pixelToValue(double pixel) const;
    // True when the axis spaces its values by their logarithms.
    bool logScale() const { return FLogarithmic; }
    double logBase() const;
    bool canShow(double value) const { return !FLogarithmic || value > 0; }
    // The value on the axis's own scale (its logarithm on a logarithmic axis; a value that is not
    // positive there gives the low end of the range) and back.
    double toScale(double value) const;
    double fromScale(double scaled) const;
    // The range on the axis's own scale. A logarithmic axis whose minimum is not positive starts
    // one step of the base below its maximum (or at 1).
    void scaledRange(double *low, double *high) const;

    // ---- Operations (raise EChartError on an axis that belongs to no chart) ---------------------
    void AdjustMaxMin();
    chart::AxisLabelStyle CalcLabelStyle() const;
    double CalcPosPoint(int position) const;
    // The rectangle the axis takes, computed into `rect` (the chart rectangle is not inflated).
    QRect CalcRect(const QRect &rect) const;
    double CalcXYIncrement(int maxLabelSize) const;
    int CalcXPosValue(double value) const;
    int CalcYPosValue(double value) const;
    bool Clicked(int x, int y) const;
    bool IsDateTime() const;
    int LabelHeight(double value) const;
    QString LabelValue(double value) const;
    int LabelWidth(double value) const;
    int MaxLabelsWidth() const;
    void Scroll(double offset, bool checkLimits);

    // The label text of a value in the axis's own format (no event asked).
    QString formatValue(double value) const;

private:
    void build();
    TCustomChart &chartRef() const;

    // The chart, a TCustomChart (held as an object, as the chart's header includes this one).
    QPointer<QObject> FChart;
    chart::AxisPosition FPosition = chart::AxisPosition::Bottom;
    TChartPen *FAxis = nullptr;
    TChartPen *FGrid = nullptr;
    TChartPen *FMinorTicks = nullptr;
    TChartPen *FTicks = nullptr;
    TChartPen *FTicksInner = nullptr;
    TChartFont *FLabelsFont = nullptr;
    TChartAxisTitle *FTitle = nullptr;
    double FMinimum = 0;
    double FMaximum = 0;
    bool FShown = false;
    QRect FAxisRect;
    int FStartPos = 0;
    int FEndPos = 0;
    int FLinePos = 0;
    QList<Label> FLabelList;
};

class TChartTitle : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(bool, AdjustFrame, true)
    KORVEL_CHART_SETTING(chart::Alignment, Alignment, chart::Alignment::Center)
    KORVEL_CHART_SETTING(bool, Visible, true)

public:
    explicit TChartTitle(QObject *parent = nullptr);

    TChartFont *Font() const { return FFont; }
    TChartBrush *Brush() const { return FBrush; }
    TChartPen *Frame() const { return FFrame; }
    const QStringList &Text() const { return FText; }
    void SetText(const QStringList &lines);

    // Where the last layout put the title; writing it keeps the rectangle until the next layout.
    QRect TitleRect() const { return FTitleRect; }
    void SetTitleRect(const QRect &rect) { FTitleRect = rect; }
    bool Clicked(int x, int y) const { return FVisible && FTitleRect.contains(x, y); }
    // True when it shows anything.
    bool hasText() const;

private:
    TChartFont *FFont;
    TChartBrush *FBrush;
    TChartPen *FFrame;
    QStringList FText;
    QRect FTitleRect;
};

class TChartLegend : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(chart::LegendAlignment, Alignment, chart::LegendAlignment::Right)
    KORVEL_CHART_SETTING(vcl::TColor, Color, vcl::clWhite)
    KORVEL_CHART_SETTING(vcl::TColor, ShadowColor, vcl::clBlack)
    KORVEL_CHART_SETTING(int, ColorWidth, 12)
    KORVEL_CHART_SETTING(int, FirstValue, 0)
    KORVEL_CHART_SETTING(int, HorizMargin, 0)
    KORVEL_CHART_SETTING(int, VertMargin, 0)
    KORVEL_CHART_SETTING(int, ShadowSize, 3)
    // In percent of the chart's height, from its top.
    KORVEL_CHART_SETTING(int, TopPos, 10)
    KORVEL_CHART_SETTING(bool, Inverted, false)
    KORVEL_CHART_SETTING(bool, ResizeChart, true)
    KORVEL_CHART_SETTING(bool, Visible, true)
    KORVEL_CHART_SETTING(chart::LegendStyle, LegendStyle, chart::LegendStyle::Auto)
    KORVEL_CHART_SETTING(chart::LegendTextStyle, TextStyle, chart::LegendTextStyle::LeftValue)

public:
    explicit TChartLegend(QObject *parent = nullptr);

    TChartFont *Font() const { return FFont; }
    TChartPen *Frame() const { return FFrame; }
    TChartPen *DividingLines() const { return FDividingLines; }
    QRect RectLegend() const { return FRectLegend; }
    void SetRectLegend(const QRect &rect) { FRectLegend = rect; }

private:
    TChartFont *FFont;
    TChartPen *FFrame;
    TChartPen *FDividingLines;
    QRect FRectLegend;
};

class TChartWall : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(int, Size, 0)

public:
    explicit TChartWall(QObject *parent = nullptr, vcl::TColor color = vcl::clDefault);

    TChartBrush *Brush() const { return FBrush; }
    TChartPen *Pen() const { return FPen; }
    // The wall's colour is its brush's.
    vcl::TColor Color() const { return FBrush->Color(); }
    void SetColor(vcl::TColor value) { FBrush->SetColor(value); }

private:
    TChartBrush *FBrush;
    TChartPen *FPen;
};
