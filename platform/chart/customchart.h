#pragma once
// TCustomChart: the chart control. It holds the chart's parts (axes, walls, titles, legend,
// gradient, frame, 3D options), its settings and its list of series, and draws them on Qt Charts:
// each time it paints it lays the chart out (titles and foot as overlays, the legend, the axes and
// their labels, the plot rectangle), pushes what changed to its QChart and draws over it what Qt
// Charts has nothing for (multi-line framed titles, the legend, marks, pointers, styled bars).
//
// The form's handlers hook in through the signals: some are raised while the chart paints (labels,
// legend texts and positions, after-draw), so a handler runs once per label or legend item and
// paint; the others when the user clicks, zooms, scrolls or pages.
//
// With View3D the plot has depth (Chart3DPercent of its smaller side): the axes stand on the front
// plane, the back wall lies the depth further back (up and right), the left wall and the floor join
// the two, and each series takes its slice of the depth in list order (bars that share their
// slots share one slice). Value-to-pixel mappings of a series include its slice's offset, so they
// give where its points are drawn in the oblique picture. View3DOptions then zoom and move that
// picture, or turn the whole box (projection()); the chart then draws the axes itself and a series
// draws in its oblique picture through the projection's transform (SeriesView::toScreen).
// Logarithmic axes space their values by their logarithms; the Qt axes then work on that scale and
// the chart paints the series itself.
//
// GUI thread only.

#include "platform/chart/chartprojection.h"
#include "platform/chart/chartseries.h"

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QPointer>
#include <QtCharts/QChartView>

class QAbstractSeries;
class QCategoryAxis;
class QLineSeries;
class QPaintDevice;

// What lies under a point of the chart.
struct ChartClickedPart {
    chart::ClickedPart part = chart::ClickedPart::None;
    int pointIndex = -1;
    QPointer<TChartSeries> series;
    QPointer<TChartAxis> axis;
};

class TCustomChart : public QChartView {
    Q_OBJECT
    KORVEL_CHART_SETTING(chart::PanningMode, AllowPanning, chart::PanningMode::Both)
    KORVEL_CHART_SETTING(bool, AllowZoom, true)
    KORVEL_CHART_SETTING(bool, AnimatedZoom, false)
    KORVEL_CHART_SETTING(int, AnimatedZoomSteps, 8)
    KORVEL_CHART_SETTING(bool, BackImageInside, false)
    KORVEL_CHART_SETTING(chart::BackImageMode, BackImageMode, chart::BackImageMode::Stretch)
    KORVEL_CHART_SETTING(int, MarginBottom, 4)
    KORVEL_CHART_SETTING(int, MarginLeft, 3)
    KORVEL_CHART_SETTING(int, MarginRight, 3)
    KORVEL_CHART_SETTING(int, MarginTop, 4)
    KORVEL_CHART_SETTING(bool, AxisVisible, true)
    KORVEL_CHART_SETTING(vcl::TColor, BackColor, vcl::clDefault)
    KORVEL_CHART_SETTING(int, Chart3DPercent, 15)
    KORVEL_CHART_SETTING(bool, ClipPoints, true)
    KORVEL_CHART_SETTING(int, MaxPointsPerPage, 0)
    KORVEL_CHART_SETTING(bool, Monochrome, false)
    KORVEL_CHART_SETTING(bool, ScaleLastPage, true)
    KORVEL_CHART_SETTING(bool, View3D, true)
    KORVEL_CHART_SETTING(bool, View3DWalls, true)
    KORVEL_CHART_SETTING(chart::BorderStyle, BorderStyle, chart::BorderStyle::None)
    KORVEL_CHART_SETTING(chart::BevelCut, BevelInner, chart::BevelCut::None)
    KORVEL_CHART_SETTING(chart::BevelCut, BevelOuter, chart::BevelCut::Raised)
    KORVEL_CHART_SETTING(int, BevelWidth, 1)
    KORVEL_CHART_SETTING(int, BorderWidth, 0)
    KORVEL_CHART_SETTING(vcl::TColor, Color, vcl::clBtnFace)

public:
    explicit TCustomChart(QWidget *parent = nullptr);
    ~TCustomChart() override;

    // ---- Parts ------------------------------------------------------------------------------------
    TChartWall *BackWall() const { return FBackWall; }
    TChartWall *BottomWall() const { return FBottomWall; }
    TChartWall *LeftWall() const { return FLeftWall; }
    TChartAxis *BottomAxis() const { return FBottomAxis; }
    TChartAxis *LeftAxis() const { return FLeftAxis; }
    TChartAxis *TopAxis() const { return FTopAxis; }
    TChartAxis *RightAxis() const { return FRightAxis; }
    TChartAxis *DepthAxis() const { return FDepthAxis; }
    TChartTitle *Title() const { return FTitle; }
    TChartTitle *Foot() const { return FFoot; }
    TChartPen *Frame() const { return FFrame; }
    TChartGradient *Gradient() const { return FGradient; }
    TChartLegend *Legend() const { return FLegend; }
    TView3DOptions *View3DOptions() const { return FView3DOptions; }
    const QImage &BackImage() const { return FBackImage; }
    void SetBackImage(const QImage &image);

    // ---- Series -----------------------------------------------------------------------------------
    int SeriesCount() const { return int(FSeries.size()); }
    // Raises EChartError for a bad index.
    TChartSeries *Series(int index) const;
    int indexOfSeries(const TChartSeries *series) const { return FSeries.indexOf(const_cast<TChartSeries *>(series)); }
    // The series joins (its parent chart becomes this one); it takes a free colour when it has none.
    void AddSeries(TChartSeries *series);
    void RemoveSeries(TChartSeries *series);
    void RemoveAllSeries();
    void ExchangeSeries(int a, int b);
    void SeriesUp(TChartSeries *series);
    void SeriesDown(TChartSeries *series);
    // True when no series has that colour (nor, with checkBackground, the background).
    bool IsFreeSeriesColor(vcl::TColor color, bool checkBackground) const;
    vcl::TColor freeSeriesColor(bool checkBackground = true) const;
    // The series the legend shows at that item (null when none).
    TChartSeries *ActiveSeriesLegend(int itemIndex) const;

    // ---- Paging -----------------------------------------------------------------------------------
    int Page() const { return FPage; }
    // Clamped to 1 .. NumPages; a change raises pageChange.
    void SetPage(int page);
    int NumPages() const;
    void NextPage();
    void PreviousPage();

    // ---- Zoom and scroll --------------------------------------------------------------------------
    void ZoomRect(const QRect &rect);
    void ZoomPercent(double percent);
    void UndoZoom();
    bool Zoomed() const { return FZoomed; }
    // Moves the axes by a pixel delta, as a drag does: each axis asks allowScroll first.
    void scrollBy(const QPoint &delta);

    // ---- Layout and hit tests ----------------------------------------------------------------------
    // Lays the chart out now (also what painting does first); raises the painting-time signals.
    void layoutChart();
    // The plot rectangle of the last layout (view coordinates).
    QRect ChartRect() const { return FChartRect; }
    int ChartXCenter() const { return FChartRect.center().x(); }
    int ChartYCenter() const { return FChartRect.center().y(); }
    // The rectangle the chart takes on a page of that size (the page less its print margins).
    QRect ChartPrintRect(const QRect &page) const;
    using ClickedPart = ChartClickedPart;
    // Which part lies under the point; the part starts as `start` and is filled in.
    ClickedPart CalcClickedPart(const QPoint &point, ClickedPart start = ClickedPart()) const;

    // ---- Legend -----------------------------------------------------------------------------------
    // The legend's items as the last layout listed them.
    struct LegendItem {
        TChartSeries *series = nullptr;
        int valueIndex = -1; // -1: the series itself
        QString text;
        QColor color;
    };
    // The style the legend uses now (lsAuto resolved).
    chart::LegendStyle legendStyleInUse() const;
    // The items the legend shows (texts as the handlers left them), the first `limit` of them
    // (all for -1).
    QList<LegendItem> legendItems(int limit = -1);
    QString FormattedLegend(int itemIndex);
    QString FormattedValue(TChartSeries *series, int valueIndex) const;
    // The colour box of an item row from y0 to y1 whose text starts at x1.
    QRect GetColorRect(int x1, int y0, int y1) const;
    int MaxLegendWidth(int minimum);

    // ---- Output ---------------------------------------------------------------------------------------
    // The chart as a picture of its size.
    QImage toImage();
    // The chart as SVG.
    QByteArray toSvg();
    // Draws the chart into `target` on the painter (a printer page).
    void printTo(QPainter &painter, const QRect &target);
    void CopyToClipboardBitmap();
    // The vector copy: SVG on the clipboard (the enhanced flag chooses nothing else here).
    void CopyToClipboardMetafile(bool enhanced);
    // True: the screen shows more than 256 colours.
    bool IsScreenHighColor() const;

    // ---- Used by parts and series -----------------------------------------------------------------
    // A part or series changed: the chart is laid out and drawn anew.
    void invalidate();
    // Lays the chart out when something changed since the last layout.
    void ensureLayout();
    // The Qt chart's axis standing for an axis (null for the depth axis).
    QCategoryAxis *qtAxis(const TChartAxis *axis) const;
    // The Qt chart's mapping of a value pair to a position (chart coordinates) on the series' axes.
    QPointF mapToChart(const TChartSeries &series, double x, double y) const;
    // The series that share one bar group with `series` (same kind, both active), in list order.
    QList<TCustomBarSeries *> barGroup(const TCustomBarSeries &series) const;
    // Where a pie is drawn.
    QRect pieRect() const { return FPieRect; }
    // The thickness of a pie's edge below its disc (0 when flat).
    int pieEdge() const { return FPieEdge; }
    // Where a pie and its edge go: what a turned or zoomed pie is fitted into and zoomed about.
    QRectF pieRoom() const { return QRectF(FPieRect.left(), FPieRect.top(), FPieRect.width(), FPieRect.height() + FPieEdge); }
    // True when View3DOptions turn, zoom or move the pies: the chart then draws them as solids
    // (TPieSeries::solid) in that view.
    bool drawsPieSolids() const;
    // One mark: its text in a box ArrowLength pixels from the anchor, the way `away` points (the box
    // above, below, left or right of the arrow's end as `away` leans most).
    void paintMark(QPainter &painter, const TSeriesMarks &marks, const QPointF &anchor, const QPointF &away,
                   const QString &text) const;

    // ---- Depth ----------------------------------------------------------------------------------
    // The plot's depth in pixels from the last layout: 0 when flat (View3D off, Chart3DPercent 0,
    // or nothing with axes to show).
    int depth() const { return FDepth; }
    // A point z pixels deep lies this far from where it would lie on the front plane.
    static QPointF depthOffset(double z) { return QPointF(z, -z); }
    // The back plane: the plot moved back by the depth (the plot itself when flat).
    QRect backRect() const { return FChartRect.translated(FDepth, -FDepth); }
    // Front and back plane together: where series may be drawn.
    QRect depthBounds() const { return FChartRect.adjusted(0, -FDepth, FDepth, 0); }
    // The slice of depth a series takes, from `front` to `back` pixels behind the front plane
    // (both 0 when flat, and for a series that is inactive, has no axes or is not in the chart).
    void seriesDepth(const TChartSeries &series, double *front, double *back) const;
    // A wall as drawn in depth, in view coordinates: the back wall's outline (closed), the left
    // wall's and the floor's faces between the planes, as the projection puts them; empty when flat
    // or without walls.
    QPolygonF wallFace(const TChartWall *wall) const;
    // Where the plot's box is drawn, from the last layout: the oblique view (also when flat), or
    // the box zoomed, moved or turned as View3DOptions ask.
    const chart::ChartProjection &projection() const { return FProjection; }
    // The view options as the projection uses them.
    chart::View3DSettings view3DSettings() const;
    // True when the chart paints the series itself instead of its Qt series: in depth, or on a
    // logarithmic axis.
    bool paintsSeries(const TChartSeries &series) const;
    // The range of point indexes the page shows (all: first 0, last -1).
    void pageRange(int *first, int *last) const;
    // The name the legend and the depth axis give a series: its title, else its name, else
    // "Series" and its place in the list from 1.
    static QString seriesTitle(const TChartSeries *series, int index);
    // The label text of value on the axis, as a handler of getAxisLabel leaves it.
    QString axisLabel(TChartAxis *axis, double value, TChartSeries *series, int valueIndex);

Q_SIGNALS:
    void afterDraw();
    void getAxisLabel(TChartAxis *axis, TChartSeries *series, int valueIndex, QString &labelText);
    void getLegendText(chart::LegendStyle style, int index, QString &legendText);
    void getNextAxisLabel(TChartAxis *axis, int labelIndex, double &labelValue, bool &stop);
    void pageChange();
    void allowScroll(TChartAxis *axis, double &minimum, double &maximum, bool &allowScroll);
    void clickAxis(TChartAxis *axis, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void clickBackground(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void clickLegend(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void clickSeries(TChartSeries *series, int valueIndex, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                     const QPoint &pos);
    void getLegendPos(int index, int &x, int &y, int &xColor);
    void getLegendRect(QRect &rect);
    void scroll();
    void undoZoom();
    void zoom();

protected:
    void paintEvent(QPaintEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class TChartSeries;
    friend class TChartAxis;
    void notifyChanged() { invalidate(); }
    void seriesJoined(TChartSeries *series);
    void seriesLeft(TChartSeries *series);
    void makeAxes();
    // Layout steps (chartlayout.cpp).
    QRect innerRect() const;
    int layoutTitle(TChartTitle *title, const QRect &area, bool atTop);
    QRect layoutLegend(QRect &area);
    void computeRanges();
    QList<TChartAxis::Label> makeLabels(TChartAxis *axis, int length, bool ask);
    QList<TChartAxis::Label> logLabels(TChartAxis *axis, int length, bool ask);
    int axisThickness(TChartAxis *axis, const QList<TChartAxis::Label> &labels) const;
    bool axisInUse(const TChartAxis *axis) const;
    void pushToQt();
    void pushAxis(TChartAxis *axis);
    // Painting (chartpaint.cpp).
    void paintTitle(QPainter &painter, TChartTitle *title) const;
    void paintLegend(QPainter &painter);
    void paintMarks(QPainter &painter, TChartSeries *series, const SeriesView &view);
    void paintWalls(QPainter &painter) const;
    void paintDepthWalls(QPainter &painter) const;
    void paintDepthGrid(QPainter &painter) const;
    void paintDepthAxis(QPainter &painter) const;
    void paintTurnedAxes(QPainter &painter) const;
    void paintPieEdges(QPainter &painter) const;
    void paintPanel(QPainter &painter, const QRectF &rect) const;
    void clicked(const QPoint &pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool dbl);
    void saveAxesBeforeZoom();
    // The whole chart onto a painter in view coordinates: background, scene, foreground.
    void renderTo(QPainter &painter);
    void pushBars();

    QList<TChartSeries *> FSeries;
    TChartWall *FBackWall;
    TChartWall *FBottomWall;
    TChartWall *FLeftWall;
    TChartAxis *FBottomAxis;
    TChartAxis *FLeftAxis;
    TChartAxis *FTopAxis;
    TChartAxis *FRightAxis;
    TChartAxis *FDepthAxis;
    TChartTitle *FTitle;
    TChartTitle *FFoot;
    TChartPen *FFrame;
    TChartGradient *FGradient;
    TChartLegend *FLegend;
    TView3DOptions *FView3DOptions;
    QImage FBackImage;
    int FPage = 1;

    // The Qt side: one category axis per side, and for every pair of axes an empty line series that
    // gives the chart's mapping of values to positions on that pair.
    QCategoryAxis *FQtAxes[4] = {};
    QLineSeries *FAnchors[4] = {};
    struct AppliedAxis {
        bool valid = false;
        double minimum = 0;
        double maximum = 0;
        QStringList texts;
        QList<double> values;
    };
    AppliedAxis FApplied[4];
    QRectF FAppliedPlot;

    // The last layout.
    QRect FChartRect;
    QRect FPieRect;
    int FPieEdge = 0;
    int FDepth = 0;
    chart::ChartProjection FProjection;
    QList<LegendItem> FLegendItems;
    QList<QRect> FLegendRows;
    QList<int> FLegendColorX;
    bool FLayingOut = false;
    bool FLayoutDirty = true;
    bool FPainting = false;
    // What the Qt bar series were last built from; they are built anew when it changes.
    QByteArray FBarSignature;
    QList<QAbstractSeries *> FBarSeries;

    // Zoom and mouse.
    bool FZoomed = false;
    struct SavedAxis {
        bool automatic, automaticMinimum, automaticMaximum;
        double minimum, maximum;
    };
    QList<SavedAxis> FBeforeZoom;
    QPoint FPressPos;
    Qt::MouseButton FPressButton = Qt::NoButton;
    QPoint FLastDragPos;
    bool FDragging = false;
    QRect FRubberBand;
};
