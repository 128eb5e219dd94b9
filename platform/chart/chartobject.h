#pragma once
// The small objects a chart is made of: pens, brushes, fonts, gradients, and the base every chart
// part derives from. Each keeps its settings the way the form code and the server exchange them
// (colours as TColor numbers, styles as the member numbers of their name tables, fonts in the
// server's units) and says that it changed through one signal, which its owner passes on, so a
// change anywhere in a chart reaches the chart, which then draws anew.
//
// GUI thread only.

#include "platform/vcl/vclcolors.h"

#include "core/errors.h"

#include <QBrush>
#include <QFont>
#include <QObject>
#include <QPen>
#include <QString>

namespace chart {

using vcl::TColor;

// The style enumerations, numbered as the members of their name tables.
enum class PanningMode { None, Horizontal, Vertical, Both };
enum class BackImageMode { Stretch, Tile, Center };
enum class BorderStyle { None, Single };
enum class BevelCut { None, Lowered, Raised, Space };
enum class AxisLabelStyle { Auto, None, Value, Mark, Text };
enum class LegendAlignment { Left, Right, Top, Bottom };
enum class LegendStyle { Auto, Series, Values, LastValues };
enum class LegendTextStyle { Plain, LeftValue, RightValue, LeftPercent, RightPercent, XValue };
enum class Alignment { LeftJustify, RightJustify, Center };
enum class GradientDirection { TopBottom, BottomTop, LeftRight, RightLeft, FromCenter, FromTopLeft, FromBottomLeft };
enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class PenMode {
    Black, White, Nop, Not, Copy, NotCopy, MergePenNot, MaskPenNot, MergeNotPen, MaskNotPen, Merge, NotMerge,
    Mask, NotMask, Xor, NotXor
};
enum class BrushStyle { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };
enum class ClickedPart { None, Legend, Axis, Series, Title, Foot, ChartRect };

// The colour to paint with; clDefault gives `fallback`.
QColor paintColor(TColor color, const QColor &fallback = QColor());
// A brush of that colour and style.
QBrush paintBrush(TColor color, BrushStyle style, const QColor &fallback = QColor());

} // namespace chart

// A chart operation that cannot be done: an index outside a list, a part that belongs to no chart.
class EChartError : public KorvelError {
public:
    using KorvelError::KorvelError;
    // "List index out of bounds (%d)".
    static EChartError badIndex(int index);
};

// The base of every part: a change signal that owners pass on.
class ChartObject : public QObject {
    Q_OBJECT

public:
    explicit ChartObject(QObject *parent = nullptr) : QObject(parent) {}

    // Passes the part's changes on as this object's own.
    void adopt(ChartObject *part);

Q_SIGNALS:
    void changed();

protected:
    void notifyChanged() { Q_EMIT changed(); }
};

// A stored setting: a getter and a setter that reports a real change. The macro leaves the class
// in its private section.
#define KORVEL_CHART_SETTING(Type, Name, Init)                                                    \
public:                                                                                            \
    Type Name() const { return F##Name; }                                                          \
    void Set##Name(const Type &value)                                                              \
    {                                                                                              \
        if (F##Name == value)                                                                      \
            return;                                                                                \
        F##Name = value;                                                                           \
        notifyChanged();                                                                           \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type F##Name = Init;

class TChartPen : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(vcl::TColor, Color, vcl::clBlack)
    KORVEL_CHART_SETTING(chart::PenMode, Mode, chart::PenMode::Copy)
    KORVEL_CHART_SETTING(chart::PenStyle, Style, chart::PenStyle::Solid)
    KORVEL_CHART_SETTING(bool, Visible, true)
    KORVEL_CHART_SETTING(int, Width, 1)

public:
    explicit TChartPen(QObject *parent = nullptr) : ChartObject(parent) {}
    // The pen to draw with: no pen when invisible or clear.
    QPen toQPen(const QColor &fallback = QColor()) const;
    bool draws() const { return FVisible && FStyle != chart::PenStyle::Clear; }
};

// A pen that starts hidden (dividing lines).
class TChartHiddenPen : public TChartPen {
    Q_OBJECT
public:
    explicit TChartHiddenPen(QObject *parent = nullptr);
};

// The axis line: two pixels wide.
class TChartAxisPen : public TChartPen {
    Q_OBJECT
public:
    explicit TChartAxisPen(QObject *parent = nullptr);
};

// Grid lines: dotted grey.
class TDottedGrayPen : public TChartPen {
    Q_OBJECT
public:
    explicit TDottedGrayPen(QObject *parent = nullptr);
};

// Ticks: dark grey.
class TDarkGrayPen : public TChartPen {
    Q_OBJECT
public:
    explicit TDarkGrayPen(QObject *parent = nullptr);
};

class TChartBrush : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(vcl::TColor, Color, vcl::clWhite)
    KORVEL_CHART_SETTING(chart::BrushStyle, Style, chart::BrushStyle::Solid)

public:
    explicit TChartBrush(QObject *parent = nullptr) : ChartObject(parent) {}
    QBrush toQBrush(const QColor &fallback = QColor()) const;
};

// A font in the server's units: Height negative is the character height in pixels.
class TChartFont : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(int, CharSet, 1)
    KORVEL_CHART_SETTING(vcl::TColor, Color, vcl::clBlack)
    KORVEL_CHART_SETTING(int, Height, -11)
    KORVEL_CHART_SETTING(QString, Name, QStringLiteral("Arial"))
    KORVEL_CHART_SETTING(int, Pitch, 0)
    // Bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    KORVEL_CHART_SETTING(int, Style, 0)

public:
    enum StyleBit { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    explicit TChartFont(QObject *parent = nullptr) : ChartObject(parent) {}
    QFont toQFont() const;
    QColor textColor() const { return chart::paintColor(FColor, Qt::black); }
};

class TChartGradient : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(chart::GradientDirection, Direction, chart::GradientDirection::TopBottom)
    KORVEL_CHART_SETTING(vcl::TColor, EndColor, vcl::clYellow)
    KORVEL_CHART_SETTING(vcl::TColor, StartColor, vcl::clWhite)
    KORVEL_CHART_SETTING(bool, Visible, false)

public:
    explicit TChartGradient(QObject *parent = nullptr) : ChartObject(parent) {}
    // The brush that fills `rect` with the gradient.
    QBrush toQBrush(const QRectF &rect) const;
};

class TView3DOptions : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(int, Elevation, 345)
    KORVEL_CHART_SETTING(int, HorizOffset, 0)
    KORVEL_CHART_SETTING(int, Rotation, 345)
    KORVEL_CHART_SETTING(int, Tilt, 0)
    KORVEL_CHART_SETTING(int, VertOffset, 0)
    KORVEL_CHART_SETTING(int, Zoom, 100)
    KORVEL_CHART_SETTING(bool, Orthogonal, true)

public:
    explicit TView3DOptions(QObject *parent = nullptr) : ChartObject(parent) {}
};
