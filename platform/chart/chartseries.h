#pragma once
// The series model: what a chart shows. A series keeps its points itself (one value per value
// list, a label, a colour and an optional mark text per point); the chart pushes them to Qt Charts
// when it draws, so the series is the one source of truth and filling it costs no drawing.
//
// The value lists are ordered: a series whose X list is ascending (the default) inserts each new
// point at its place by X, so Add with the point's index as X appends. Sorting, locating,
// multipliers and deleting go through the lists; every change of a point reaches the chart.
//
// Hooks for the form's event handlers are signals with reference arguments (the handler may
// refuse a point, change a mark text); connect them directly, with the handler's object as
// context, so a series that outlives its handler calls nothing.

#include "platform/chart/chartparts.h"
#include "platform/chart/chartprojection.h"
#include "platform/chart/piesolid.h"

#include <QList>
#include <QPointer>
#include <QPolygonF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include <QtCharts/QAbstractSeries>

class QPainter;
class QChart;
class TCustomChart;
class TChartSeries;

namespace chart {
enum class ListOrder { None, Ascending, Descending };
enum class VertAxis { Left, Right, Both, Custom };
enum class HorizAxis { Top, Bottom, Both, Custom };
enum class MarksStyle { Value, Percent, Label, LabelPercent, LabelValue, Legend, PercentTotal, LabelPercentTotal, XValue };
enum class PointerStyle { Rectangle, Circle, Triangle, DownTriangle, Cross, DiagCross, Star, Diamond, SmallDot };
enum class BarStyle { Rectangle, Pyramid, InvPyramid, Cilinder, Ellipse, Arrow, RectGradient };
enum class MultiBar { None, Side, Stacked, Stacked100 };
enum class MultiArea { None, Stacked, Stacked100 };
enum class PieOtherStyle { None, BelowPercent, BelowValue };
enum class ShapeStyle {
    Rectangle, Circle, VertLine, HorizLine, Triangle, InvertTriangle, Line, Diamond, Cube, Cross, DiagCross, Star,
    Pyramid, InvertPyramid
};
enum class ShapeXYStyle { Pixels, Axis, AxisOrigin };
// The kinds, in the order of the designer's series menu.
enum class SeriesKind { Line, Area, Point, Bar, HorizBar, Pie, Shape, FastLine, Arrow, Gantt, Bubble };

// The colours new series and coloured points take, in turn.
TColor paletteColor(int index);
// "#,##0.###"-style number formats: "0" and "#" digit places, "." the decimal point, "," thousands
// grouping, quoted or other characters as they are, up to three ";"-separated sections (positive,
// negative, zero). Shown with the user's decimal separator.
QString formatNumber(double value, const QString &format);
} // namespace chart

class TChartValueList : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(bool, DateTime, false)
    KORVEL_CHART_SETTING(double, Multiplier, 1.0)
    // Stored as set: changing the order does not sort (Sort does).
    KORVEL_CHART_SETTING(chart::ListOrder, Order, chart::ListOrder::None)
    KORVEL_CHART_SETTING(QString, ValueSource, QString())
    KORVEL_CHART_SETTING(QString, Name, QString())

public:
    // A list of a series, or (without series) a detached list of its own.
    explicit TChartValueList(TChartSeries *series = nullptr, const QString &name = QString());

    TChartSeries *Owner() const { return FSeries.data(); }
    int Count() const { return int(FValues.size()); }
    // The value as read: the stored one times the multiplier. Raises EChartError for a bad index.
    double Value(int index) const;
    void SetValue(int index, double value);
    double First() const;
    double Last() const;
    // The first index holding that value; -1 when none.
    int Locate(double value) const;
    // Deletes the point (of the whole series when the list belongs to one).
    void Delete(int index);
    // The first value moves to the end.
    void Scroll();
    // Sorts the series' points by this list's values in its order (nothing for loNone).
    void Sort();
    double MaxValue() const;
    double MinValue() const;
    double Total() const;

    // Raw storage, for the series.
    QVector<double> &raw() { return FValues; }
    const QVector<double> &raw() const { return FValues; }
    void check(int index) const;
    void touched();

private:
    QPointer<TChartSeries> FSeries;
    QVector<double> FValues;
};

class TSeriesMarks : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(int, ArrowLength, 8)
    KORVEL_CHART_SETTING(vcl::TColor, BackColor, vcl::TColor(0x80FFFF))
    KORVEL_CHART_SETTING(bool, Clip, false)
    KORVEL_CHART_SETTING(chart::MarksStyle, Style, chart::MarksStyle::Label)
    KORVEL_CHART_SETTING(bool, Transparent, false)
    KORVEL_CHART_SETTING(bool, Visible, false)

public:
    explicit TSeriesMarks(QObject *parent = nullptr);
    TChartPen *Arrow() const { return FArrow; }
    TChartFont *Font() const { return FFont; }
    TChartPen *Frame() const { return FFrame; }

private:
    TChartPen *FArrow;
    TChartFont *FFont;
    TChartPen *FFrame;
};

// Values to scene positions, as the Qt chart maps them.
using PositionMap = std::function<QPointF(double x, double y)>;

// How a series sees the chart while it draws: the mapping of its values to pixels (view
// coordinates, moved by the series' place in depth) and the plot rectangle (the front plane).
struct SeriesView {
    TChartAxis *horizontal = nullptr;
    TChartAxis *vertical = nullptr;
    QRectF plot;
    // The series' slice of depth in pixels behind the front plane (0 and 0 when flat).
    double front = 0;
    double back = 0;
    QPointF toPixel(double x, double y) const;
    QPointF toValue(const QPointF &pixel) const;
    // Whether both axes can show the pair (a logarithmic axis shows positive values only).
    bool shows(double x, double y) const;
    // How far the series' front lies from the front plane, and the step from its front to its back.
    QPointF offset() const { return QPointF(front, -front); }
    QPointF depthStep() const { return QPointF(back - front, front - back); }
    // The chart's projection of its box (null: the oblique view). A series draws in its own
    // picture, that of its front in the oblique view; toScreen() takes that picture to the screen.
    const chart::ChartProjection *projection = nullptr;
    QTransform toScreen() const;
    // A point of the series' picture moved to z pixels deep, still in that picture: on the
    // screen it lands where the projection puts the point at that depth.
    QPointF at(const QPointF &p, double z) const;
    QPointF behind(const QPointF &p) const { return at(p, back); }
    // A point of the series' picture as a point of the chart's box, z pixels deep.
    chart::BoxPoint boxPoint(const QPointF &p, double z) const
    {
        return chart::BoxPoint{p.x() - front, p.y() + front, z};
    }
};

class TChartSeries : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(QString, Identifier, QString())
    // Bits of tssIsTemplate ... tssHideDataSource.
    KORVEL_CHART_SETTING(int, Style, 0)
    KORVEL_CHART_SETTING(bool, Active, true)
    KORVEL_CHART_SETTING(bool, ColorEachPoint, false)
    KORVEL_CHART_SETTING(QString, ColorSource, QString())
    KORVEL_CHART_SETTING(int, Cursor, 0)
    KORVEL_CHART_SETTING(QString, PercentFormat, QStringLiteral("##0.## %"))
    KORVEL_CHART_SETTING(QString, ValueFormat, QStringLiteral("#,##0.###"))
    KORVEL_CHART_SETTING(QString, Title, QString())
    KORVEL_CHART_SETTING(bool, ShowInLegend, true)
    KORVEL_CHART_SETTING(chart::VertAxis, VertAxis, chart::VertAxis::Left)
    KORVEL_CHART_SETTING(chart::HorizAxis, HorizAxis, chart::HorizAxis::Bottom)

public:
    ~TChartSeries() override;

    virtual chart::SeriesKind kind() const = 0;
    // The kind's class name ("TLineSeries").
    QString className() const;

    // ---- The chart --------------------------------------------------------------------------------
    TCustomChart *ParentChart() const;
    // Leaves the old chart's list and joins the new one's (null: none).
    void SetParentChart(TCustomChart *chart);

    // The series' colour; clDefault until a chart gives it a free one.
    vcl::TColor SeriesColor() const { return FSeriesColor; }
    void SetSeriesColor(vcl::TColor value);
    QColor seriesQColor() const;

    TSeriesMarks *Marks() const { return FMarks; }
    TChartValueList *XValues() const { return FX; }
    TChartValueList *YValues() const { return FY; }
    // The list whose value a point stands for (Y; X for horizontal bars).
    virtual TChartValueList *MandatoryValueList() const { return FY; }
    virtual TChartValueList *NotMandatoryValueList() const { return FX; }
    // Every list, X and Y first.
    const QList<TChartValueList *> &valueLists() const { return FLists; }

    // ---- Points -----------------------------------------------------------------------------------
    int Count() const { return int(FLabels.size()); }
    // The point's index, or -1 when a handler refused it. A missing colour is clDefault: the point
    // takes the series' colour.
    int AddXY(double x, double y, const QString &label = QString(), vcl::TColor color = vcl::clDefault);
    int Add(double value, const QString &label = QString(), vcl::TColor color = vcl::clDefault);
    int AddY(double y, const QString &label = QString(), vcl::TColor color = vcl::clDefault);
    // A point that is not drawn (colour clNone).
    int AddNull(const QString &label = QString());
    // One value per list in list order; the point goes where the not-mandatory list's order puts it.
    int addPoint(const QVector<double> &values, const QString &label, vcl::TColor color);
    // Tells the chart that point `index` was added by other means.
    void AddValue(int index);
    void Delete(int index);
    void Clear();
    void SwapValueIndex(int a, int b);
    void FillSampleValues(int count);
    virtual int NumSampleValues() const { return 25; }
    // Sorts every list's values by `list`, keeping points together.
    void sortBy(TChartValueList *list);

    double XValue(int index) const { return FX->Value(index); }
    void SetXValue(int index, double value) { FX->SetValue(index, value); }
    double YValue(int index) const { return FY->Value(index); }
    void SetYValue(int index, double value) { FY->SetValue(index, value); }
    QString XLabel(int index) const;
    void SetXLabel(int index, const QString &label);
    bool hasLabels() const;
    // The colour as stored (clDefault: the series' own) and as drawn.
    vcl::TColor storedColor(int index) const;
    vcl::TColor ValueColor(int index) const;
    void SetValueColor(int index, vcl::TColor color);
    QColor pointQColor(int index) const;
    bool isNull(int index) const { return storedColor(index) == vcl::clNone; }
    // The mark text: the one set for the point, else the one its marks style gives; then the
    // handlers of getMarkText may change it.
    QString ValueMarkText(int index);
    void SetValueMarkText(int index, const QString &text);
    // The text the marks style gives, without handlers.
    QString styleMarkText(int index) const;

    double MaxXValue() const { return FX->MaxValue(); }
    double MinXValue() const { return FX->MinValue(); }
    double MaxYValue() const { return FY->MaxValue(); }
    double MinYValue() const { return FY->MinValue(); }
    double GetMarkValue(int index) const { return MandatoryValueList()->Value(index); }
    QString MarkPercent(int index, bool addTotal) const;
    // The sum of the values of the same point in the series stacked below this one (all the
    // chart's series of the same kind before it; with sumAll, all of them).
    double PointOrigin(int index, bool sumAll) const;
    void ColorRange(TChartValueList *list, double from, double to, vcl::TColor color);
    QString XValueToText(double value) const;
    QString YValueToText(double value) const;

    // ---- Screen (through the chart's layout; raise EChartError without a chart) -------------------
    TChartAxis *GetHorizAxis() const;
    TChartAxis *GetVertAxis() const;
    SeriesView view() const;
    int CalcXPos(int index) const;
    int CalcYPos(int index) const;
    int CalcXPosValue(double value) const;
    int CalcYPosValue(double value) const;
    int CalcXSizeValue(double value) const;
    int CalcYSizeValue(double value) const;
    double XScreenToValue(int position) const;
    double YScreenToValue(int position) const;
    // The point under (x, y), -1 when none.
    int Clicked(int x, int y) const;
    int GetCursorValueIndex() const;
    int VisibleCount() const;
    int MaxMarkWidth();
    // The points the chart shows now (the page, or all): first and last index, -1 when none.
    int firstVisibleIndex() const;
    int lastVisibleIndex() const;

    // ---- What each kind draws -------------------------------------------------------------------
    // Whether the series uses axes (a pie does not).
    virtual bool usesAxes() const { return true; }
    // The range of its values on its axes, over points from..to (all when from < 0).
    virtual void extent(double *xmin, double *xmax, double *ymin, double *ymax) const;
    // The point whose drawing covers the pixel (of the series' picture), -1 when none.
    virtual int pointAt(const QPointF &pixel, const SeriesView &view) const;
    // The point drawn at a screen point, -1 when none: pointAt where the line of sight meets the
    // series (Clicked).
    virtual int pointOnScreen(const QPointF &screen, const SeriesView &view) const;
    // Where the point's mark points to.
    virtual QPointF markAnchor(int index, const SeriesView &view) const;
    // Draws what Qt Charts does not (pointers, own shapes); after the Qt series, before marks.
    virtual void paintOwn(QPainter &painter, const SeriesView &view);
    // Makes or updates the series' Qt Charts objects.
    virtual void syncQt(QChart &chart);
    virtual void removeQt(QChart &chart);
    // Kinds Qt Charts has nothing for draw themselves into a graphics item of the chart's scene;
    // `map` is the Qt chart's mapping of values to scene positions.
    virtual bool drawsOwnItem() const { return false; }
    virtual void paintItem(QPainter &painter, const PositionMap &map);
    // The legend's colour for item `index` (-1: the series).
    virtual QColor legendColor(int index) const;

    // Increases with every change of a point (the chart compares it to what it pushed).
    quint64 dataVersion() const { return FDataVersion; }
    // Increases with every change of the series or its parts.
    quint64 changeCount() const { return FChangeCount; }
    // True when something changed since the Qt objects were last brought up to date (or they were
    // made anew); synced() records that they are.
    bool needsSync() const { return !FQt || FSyncedChange != FChangeCount; }
    void synced() { FSyncedChange = FChangeCount; }

Q_SIGNALS:
    void beforeAdd(bool &allow);
    void afterAdd(int index);
    void clearValues();
    void beforeDrawValues();
    void afterDrawValues();
    void clicked(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void doubleClicked(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void getMarkText(int index, QString &text);

protected:
    explicit TChartSeries(QObject *parent = nullptr);
    // An extra value list (Gantt's end values, a bubble's radius).
    TChartValueList *addValueList(const QString &name);
    void checkIndex(int index) const;
    TCustomChart &chartRef() const;
    // The pixel of point i on the screen.
    QPointF pointPixel(int index, const SeriesView &view) const;
    void pointsChanged();
    // Shows the Qt series while Qt Charts draws it (active, and not painted by the chart itself)
    // and hides it otherwise; true when it shows.
    bool syncQtVisibility();
    // The own item's part of syncQt and removeQt.
    void syncOwnItem(QChart &chart);
    void removeOwnItem();

    QPointer<QAbstractSeries> FQt;
    QPointer<QObject> FItem;

private:
    friend class TChartValueList;
    friend class TCustomChart;
    // The chart, a TCustomChart (held as an object, as the chart's header includes this one).
    QPointer<QObject> FChart;
    vcl::TColor FSeriesColor = vcl::clDefault;
    TSeriesMarks *FMarks;
    TChartValueList *FX;
    TChartValueList *FY;
    QList<TChartValueList *> FLists;
    QStringList FLabels;
    QVector<vcl::TColor> FColors;
    QStringList FMarkTexts;
    quint64 FDataVersion = 0;
    quint64 FChangeCount = 0;
    quint64 FSyncedChange = ~quint64(0);
};

// ---- Line, area, point ---------------------------------------------------------------------------

class TSeriesPointer : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(bool, Draw3D, true)
    KORVEL_CHART_SETTING(int, HorizSize, 4)
    KORVEL_CHART_SETTING(bool, InflateMargins, true)
    KORVEL_CHART_SETTING(chart::PointerStyle, Style, chart::PointerStyle::Rectangle)
    KORVEL_CHART_SETTING(int, VertSize, 4)
    KORVEL_CHART_SETTING(bool, Visible, true)

public:
    explicit TSeriesPointer(QObject *parent = nullptr);
    TChartBrush *Brush() const { return FBrush; }
    TChartPen *Pen() const { return FPen; }
    // Draws one pointer of that style centred on `at`.
    void paint(QPainter &painter, const QPointF &at, chart::PointerStyle style, const QColor &color) const;

private:
    TChartBrush *FBrush;
    TChartPen *FPen;
};

class TCustomSeries : public TChartSeries {
    Q_OBJECT
    KORVEL_CHART_SETTING(bool, InvertedStairs, false)
    KORVEL_CHART_SETTING(bool, Stairs, false)
    KORVEL_CHART_SETTING(bool, DrawArea, false)
    KORVEL_CHART_SETTING(chart::BrushStyle, AreaBrush, chart::BrushStyle::Solid)
    KORVEL_CHART_SETTING(chart::BrushStyle, LineBrush, chart::BrushStyle::Solid)
    KORVEL_CHART_SETTING(vcl::TColor, AreaColor, vcl::clDefault)

public:
    TSeriesPointer *Pointer() const { return FPointer; }
    TChartPen *AreaLinesPen() const { return FAreaLinesPen; }
    TChartPen *LinePen() const { return FLinePen; }

    // The style to draw point i's pointer with: the pointer's own, unless a handler of
    // getPointerStyle says otherwise.
    chart::PointerStyle pointerStyleAt(int index);

    void paintOwn(QPainter &painter, const SeriesView &view) override;
    int pointAt(const QPointF &pixel, const SeriesView &view) const override;
    void syncQt(QChart &chart) override;
    void removeQt(QChart &chart) override;

Q_SIGNALS:
    void getPointerStyle(int index, chart::PointerStyle &style);
    void clickPointer(int index, int x, int y);

protected:
    explicit TCustomSeries(QObject *parent = nullptr);
    // Whether the series draws its line (not a point series).
    virtual bool drawsLine() const { return true; }
    QVector<QPointF> linePoints() const;
    // The line as the chart paints it itself: runs of pixels (an area's with the pixels of its
    // base), broken where a value cannot be shown.
    struct Run {
        QPolygonF top;
        QPolygonF base;
    };
    QList<Run> pixelRuns(const SeriesView &view) const;
    void paintLines(QPainter &painter, const SeriesView &view);

    QPointer<QAbstractSeries> FLower; // an area's lower line

private:
    TSeriesPointer *FPointer;
    TChartPen *FAreaLinesPen;
    TChartPen *FLinePen;
};

class TLineSeries : public TCustomSeries {
    Q_OBJECT
public:
    explicit TLineSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Line; }
};

class TAreaSeries : public TCustomSeries {
    Q_OBJECT
    KORVEL_CHART_SETTING(chart::MultiArea, MultiArea, chart::MultiArea::None)
public:
    explicit TAreaSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Area; }
    void extent(double *xmin, double *xmax, double *ymin, double *ymax) const override;
    void syncQt(QChart &chart) override;
    // The pixel of the area's base under point i.
    int GetOriginPos(int index) const;
};

class TPointSeries : public TCustomSeries {
    Q_OBJECT
public:
    explicit TPointSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Point; }

protected:
    bool drawsLine() const override { return false; }
};

class TFastLineSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TFastLineSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::FastLine; }
    TChartPen *LinePen() const { return FLinePen; }
    void syncQt(QChart &chart) override;
    void paintOwn(QPainter &painter, const SeriesView &view) override;
    int pointAt(const QPointF &pixel, const SeriesView &view) const override;

private:
    TChartPen *FLinePen;
};

// ---- Bars ----------------------------------------------------------------------------------------

class TCustomBarSeries : public TChartSeries {
    Q_OBJECT
    KORVEL_CHART_SETTING(bool, AutoMarkPosition, true)
    KORVEL_CHART_SETTING(chart::BarStyle, BarStyle, chart::BarStyle::Rectangle)
    KORVEL_CHART_SETTING(int, BarWidthPercent, 70)
    KORVEL_CHART_SETTING(bool, Dark3D, true)
    KORVEL_CHART_SETTING(chart::MultiBar, MultiBar, chart::MultiBar::Side)
    KORVEL_CHART_SETTING(int, OffsetPercent, 0)
    KORVEL_CHART_SETTING(bool, SideMargins, true)
    KORVEL_CHART_SETTING(bool, UseYOrigin, true)
    KORVEL_CHART_SETTING(double, YOrigin, 0.0)
    // In pixels; 0: the width follows BarWidthPercent.
    KORVEL_CHART_SETTING(int, CustomBarSize, 0)

public:
    TChartBrush *BarBrush() const { return FBarBrush; }
    TChartPen *BarPen() const { return FBarPen; }
    // The style of bar i: the series' own, unless a handler of getBarStyle says otherwise.
    chart::BarStyle barStyleAt(int index);
    // A bar with its value, label and colour: its index.
    int AddBar(double value, const QString &label, vcl::TColor color);
    // The position moved by the series' offset (pixels across the bars).
    int ApplyBarOffset(int position) const;
    // The pixel of the bar's origin (its base) for bar i.
    int GetOriginPos(int index) const;
    // The bar's rectangle in pixels.
    QRectF barRect(int index, const SeriesView &view) const;
    bool horizontal() const { return kind() == chart::SeriesKind::HorizBar; }

    void extent(double *xmin, double *xmax, double *ymin, double *ymax) const override;
    int pointAt(const QPointF &pixel, const SeriesView &view) const override;
    int pointOnScreen(const QPointF &screen, const SeriesView &view) const override;
    QPointF markAnchor(int index, const SeriesView &view) const override;
    void paintOwn(QPainter &painter, const SeriesView &view) override;
    void syncQt(QChart &chart) override;
    void removeQt(QChart &chart) override;
    // True when Qt Charts can draw every bar (plain rectangles in the series colour at 0, 1, 2 ...);
    // otherwise the series draws its bars itself.
    bool plainBars();
    // Set by the chart: Qt Charts draws this series' bars (no own painting then).
    void setDrawnByQt(bool value) { FDrawnByQt = value; }
    bool drawnByQt() const { return FDrawnByQt; }

Q_SIGNALS:
    void getBarStyle(int index, chart::BarStyle &style);

protected:
    explicit TCustomBarSeries(QObject *parent = nullptr);
    // The bar series sharing this one's category slots, and this one's place among them.
    void barSlot(int *slot, int *slots) const;
    // The bars shown, in the order they are drawn (the farthest first).
    QList<int> drawOrder(const SeriesView &view) const;
    double origin() const { return FUseYOrigin ? FYOrigin : 0.0; }

private:
    TChartBrush *FBarBrush;
    TChartPen *FBarPen;
    bool FDrawnByQt = false;
};

class TBarSeries : public TCustomBarSeries {
    Q_OBJECT
public:
    explicit TBarSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Bar; }
};

class THorizBarSeries : public TCustomBarSeries {
    Q_OBJECT
public:
    explicit THorizBarSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::HorizBar; }
    TChartValueList *MandatoryValueList() const override { return XValues(); }
    TChartValueList *NotMandatoryValueList() const override { return YValues(); }
};

// ---- Pie -----------------------------------------------------------------------------------------

class TPieOtherSlice : public ChartObject {
    Q_OBJECT
    KORVEL_CHART_SETTING(chart::PieOtherStyle, Style, chart::PieOtherStyle::None)
    KORVEL_CHART_SETTING(QString, Text, QStringLiteral("Other"))
    KORVEL_CHART_SETTING(double, Value, 0.0)

public:
    explicit TPieOtherSlice(QObject *parent = nullptr) : ChartObject(parent) {}
    // True when a slice of that value (of that total) joins the other slice.
    bool gathers(double value, double total) const;
};

class TPieSeries : public TChartSeries {
    Q_OBJECT
    KORVEL_CHART_SETTING(bool, Circled, true)
    KORVEL_CHART_SETTING(bool, Dark3D, true)
    KORVEL_CHART_SETTING(bool, UsePatterns, false)
    KORVEL_CHART_SETTING(int, CustomXRadius, 0)
    KORVEL_CHART_SETTING(int, CustomYRadius, 0)
    KORVEL_CHART_SETTING(int, RotationAngle, 0)
    KORVEL_CHART_SETTING(int, ExplodeBiggest, 0)
    KORVEL_CHART_SETTING(vcl::TColor, CircleBackColor, vcl::clDefault)

public:
    explicit TPieSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Pie; }
    int NumSampleValues() const override { return 8; }
    TPieOtherSlice *OtherSlice() const { return FOtherSlice; }
    TChartPen *PiePen() const { return FPiePen; }
    TChartValueList *PieValues() const { return YValues(); }

    // The rectangle of the pie's ellipse (a circle when Circled) as the last layout placed it.
    QRect circleRect() const;
    int CircleXCenter() const { return circleRect().center().x(); }
    int CircleYCenter() const { return circleRect().center().y(); }
    int CircleWidth() const { return circleRect().width(); }
    int CircleHeight() const { return circleRect().height(); }
    int XRadius() const { return circleRect().width() / 2; }
    int YRadius() const { return circleRect().height() / 2; }

    void Rotate(int angle);
    // The explosion of slice i in percent of the radius; raise EChartError for a bad index.
    int GetExplodedSlice(int index) const;
    void SetExplodedSlice(int index, int value);

    // The slices as drawn: point indexes (-1 for the other slice), in drawing order.
    struct Slice {
        int index = -1;
        double value = 0;
        double startAngle = 0; // degrees, clockwise from 12 o'clock
        double span = 0;
        int explode = 0; // percent of the radius (the slice's own, or ExplodeBiggest's)
        QColor color;
        QString label;
    };
    QList<Slice> slices() const;
    // The pie as a solid in the chart's view (a flat one when the chart is flat). Qt Charts draws
    // round pies only: the chart draws the solid instead when the pie is not round or the chart
    // turns, zooms or moves its pies (TCustomChart::drawsPieSolids).
    chart::PieSolid solid() const;
    bool drawnByQt() const;

    bool usesAxes() const override { return false; }
    int pointAt(const QPointF &pixel, const SeriesView &view) const override;
    QPointF markAnchor(int index, const SeriesView &view) const override;
    void paintOwn(QPainter &painter, const SeriesView &view) override;
    void syncQt(QChart &chart) override;
    QColor legendColor(int index) const override;

private:
    TPieOtherSlice *FOtherSlice;
    TChartPen *FPiePen;
    QVector<int> FExploded;
};

// ---- Own-drawn kinds -----------------------------------------------------------------------------
// The kinds Qt Charts has nothing for draw themselves, as a graphics item in the chart's scene
// placed with the Qt chart's own mapping of values to positions (see TChartSeries::paintItem).

class TChartShape : public TChartSeries {
    Q_OBJECT
    KORVEL_CHART_SETTING(chart::Alignment, Alignment, chart::Alignment::Center)
    KORVEL_CHART_SETTING(bool, RoundRectangle, false)
    KORVEL_CHART_SETTING(bool, Transparent, false)
    KORVEL_CHART_SETTING(chart::ShapeStyle, ShapeStyle, chart::ShapeStyle::Circle)
    KORVEL_CHART_SETTING(chart::ShapeXYStyle, XYStyle, chart::ShapeXYStyle::Axis)

public:
    explicit TChartShape(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Shape; }
    TChartBrush *Brush() const { return FBrush; }
    TChartPen *Pen() const { return FPen; }
    TChartFont *Font() const { return FFont; }
    const QStringList &Text() const { return FText; }
    void SetText(const QStringList &lines);

    // The two corners, stored as the series' two points.
    double X0() const { return XValue(0); }
    double Y0() const { return YValue(0); }
    double X1() const { return XValue(1); }
    double Y1() const { return YValue(1); }
    void SetX0(double v) { SetXValue(0, v); }
    void SetY0(double v) { SetYValue(0, v); }
    void SetX1(double v) { SetXValue(1, v); }
    void SetY1(double v) { SetYValue(1, v); }
    // The shape's rectangle in pixels; setting it stores the corners in the XY style's units.
    QRect Bounds() const;
    void SetBounds(const QRect &rect);

    bool drawsOwnItem() const override { return true; }
    int pointAt(const QPointF &pixel, const SeriesView &view) const override;
    void paintItem(QPainter &painter, const PositionMap &map) override;

private:
    QRectF pixelRect(const PositionMap &map) const;
    TChartBrush *FBrush;
    TChartPen *FPen;
    TChartFont *FFont;
    QStringList FText;
};

class TArrowSeries : public TPointSeries {
    Q_OBJECT
    KORVEL_CHART_SETTING(int, ArrowHeight, 4)
    KORVEL_CHART_SETTING(int, ArrowWidth, 4)

public:
    explicit TArrowSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Arrow; }
    TChartValueList *StartXValues() const { return XValues(); }
    TChartValueList *StartYValues() const { return YValues(); }
    TChartValueList *EndXValues() const { return FEndX; }
    TChartValueList *EndYValues() const { return FEndY; }
    int AddArrow(double x0, double y0, double x1, double y1, const QString &label, vcl::TColor color);

    bool drawsOwnItem() const override { return true; }
    void extent(double *xmin, double *xmax, double *ymin, double *ymax) const override;
    int pointAt(const QPointF &pixel, const SeriesView &view) const override;
    QPointF markAnchor(int index, const SeriesView &view) const override;
    void paintOwn(QPainter &, const SeriesView &) override {}
    void paintItem(QPainter &painter, const PositionMap &map) override;

private:
    TChartValueList *FEndX;
    TChartValueList *FEndY;
};

class TGanttSeries : public TPointSeries {
    Q_OBJECT
public:
    explicit TGanttSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Gantt; }
    // A task stands for its start (X); its row (Y) places it, and the labels name the rows.
    TChartValueList *MandatoryValueList() const override { return XValues(); }
    TChartValueList *NotMandatoryValueList() const override { return YValues(); }
    TChartValueList *StartValues() const { return XValues(); }
    TChartValueList *EndValues() const { return FEnd; }
    TChartValueList *NextTask() const { return FNext; }
    TChartPen *ConnectingPen() const { return FConnectingPen; }
    int AddGantt(double start, double end, double y, const QString &label);

    bool drawsOwnItem() const override { return true; }
    void extent(double *xmin, double *xmax, double *ymin, double *ymax) const override;
    int pointAt(const QPointF &pixel, const SeriesView &view) const override;
    QPointF markAnchor(int index, const SeriesView &view) const override;
    void paintOwn(QPainter &, const SeriesView &) override {}
    void paintItem(QPainter &painter, const PositionMap &map) override;

private:
    QRectF ganttRect(int index, const PositionMap &map) const;
    TChartValueList *FEnd;
    TChartValueList *FNext;
    TChartPen *FConnectingPen;
};

class TBubbleSeries : public TPointSeries {
    Q_OBJECT
    KORVEL_CHART_SETTING(bool, Squared, true)

public:
    explicit TBubbleSeries(QObject *parent = nullptr);
    chart::SeriesKind kind() const override { return chart::SeriesKind::Bubble; }
    TChartValueList *RadiusValues() const { return FRadius; }
    int AddBubble(double x, double y, double radius, const QString &label, vcl::TColor color);

    bool drawsOwnItem() const override { return true; }
    void extent(double *xmin, double *xmax, double *ymin, double *ymax) const override;
    int pointAt(const QPointF &pixel, const SeriesView &view) const override;
    void paintOwn(QPainter &, const SeriesView &) override {}
    void paintItem(QPainter &painter, const PositionMap &map) override;

private:
    QRectF bubbleRect(int index, const PositionMap &map) const;
    TChartValueList *FRadius;
};
