#pragma once
// The series kinds: line, area and point series with their pointer (TMCustomSeries), bar and
// horizontal bar series (TMCustomBarSeries), pie series with the other slice, shapes, fast lines,
// arrows, Gantt bars and bubbles. Each makes its kind of series when it is created and adds the
// settings, sub-wrappers, events and methods of its kind to those of TMChartSeries.
//
// Who owns the series: the wrapper, except for bar series (the wrapper's owner, when it has one)
// and pie series (the chart, when the wrapper's owner is one): those stay in their chart when the
// server closes their wrapper, and call nothing of the wrapper any more.

#include "runtime/charts/mchartseries.h"

#include "runtime/objects/strings.h"

class TMSeriesPointer : public TMComponent {
    KORVEL_WRAPPER(TMSeriesPointer, TMComponent)
public:
    explicit TMSeriesPointer(QObject *owner);
    TSeriesPointer &PointerRef() const { return WrappedRef<TSeriesPointer>(); }
    void Attach(TSeriesPointer *pointer);
    TMChartBrush *Brush() const { return FBrush; }
    TMChartPen *Pen() const { return FPen; }

private:
    void attachParts(TSeriesPointer *pointer);
    bool FAttached = false;
    TMChartBrush *FBrush;
    TMChartPen *FPen;
};

class TMPieOtherSlice : public TMComponent {
    KORVEL_WRAPPER(TMPieOtherSlice, TMComponent)
public:
    explicit TMPieOtherSlice(QObject *owner);
    TPieOtherSlice &SliceRef() const { return WrappedRef<TPieOtherSlice>(); }
    void Attach(TPieOtherSlice *slice);

private:
    bool FAttached = false;
};

// The style a pointer is drawn with, from the answer of "OnGetPointerStyle": psCircle when the
// wrapper sends no events; the named style for an answer (psCircle when it names none); the kind's
// own default for an empty answer.
TSeriesPointerStyle ResolvePointerStyle(bool sendsEvents, const QByteArray &answer, chart::SeriesKind kind);

class TMCustomSeries : public TMChartSeries {
    KORVEL_WRAPPER(TMCustomSeries, TMChartSeries)
public:
    TCustomSeries &CustomSeriesRef() const;
    void BindEvents() override;
    TMSeriesPointer *Pointer() const { return FPointer; }
    TMChartPen *AreaLinesPen() const { return FAreaLinesPen; }
    TMChartPen *LinePen() const { return FLinePen; }

    chart::PointerStyle DoGetPointerStyle(int index);
    void DoClickPointer(int index, int x, int y);

protected:
    explicit TMCustomSeries(QObject *owner);

private:
    TMSeriesPointer *FPointer;
    TMChartPen *FAreaLinesPen;
    TMChartPen *FLinePen;
};

class TMLineSeries : public TMCustomSeries {
    KORVEL_WRAPPER(TMLineSeries, TMCustomSeries)
public:
    explicit TMLineSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TLineSeries>(); }
};

class TMAreaSeries : public TMCustomSeries {
    KORVEL_WRAPPER(TMAreaSeries, TMCustomSeries)
public:
    explicit TMAreaSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TAreaSeries>(); }
    TAreaSeries &AreaRef() const { return WrappedRef<TAreaSeries>(); }
};

class TMPointSeries : public TMCustomSeries {
    KORVEL_WRAPPER(TMPointSeries, TMCustomSeries)
public:
    explicit TMPointSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TPointSeries>(); }

protected:
    // For the kinds built on the point series: the base without a series of its own.
    struct NoSeries {};
    TMPointSeries(QObject *owner, NoSeries);
};

class TMArrowSeries : public TMPointSeries {
    KORVEL_WRAPPER(TMArrowSeries, TMPointSeries)
public:
    explicit TMArrowSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TArrowSeries>(); }
    TArrowSeries &ArrowRef() const { return WrappedRef<TArrowSeries>(); }
    void BindEvents() override;
    TMChartValueList *EndXValues() const { return FEndX; }
    TMChartValueList *EndYValues() const { return FEndY; }
    TMChartValueList *StartXValues() const { return FStartX; }
    TMChartValueList *StartYValues() const { return FStartY; }

private:
    TMChartValueList *FEndX;
    TMChartValueList *FEndY;
    TMChartValueList *FStartX;
    TMChartValueList *FStartY;
};

class TMGanttSeries : public TMPointSeries {
    KORVEL_WRAPPER(TMGanttSeries, TMPointSeries)
public:
    explicit TMGanttSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TGanttSeries>(); }
    TGanttSeries &GanttRef() const { return WrappedRef<TGanttSeries>(); }
    void BindEvents() override;
    TMChartPen *ConnectingPen() const { return FConnectingPen; }
    TMChartValueList *StartValues() const { return FStart; }
    TMChartValueList *EndValues() const { return FEnd; }
    TMChartValueList *NextTask() const { return FNext; }

private:
    TMChartPen *FConnectingPen;
    TMChartValueList *FStart;
    TMChartValueList *FEnd;
    TMChartValueList *FNext;
};

class TMBubbleSeries : public TMPointSeries {
    KORVEL_WRAPPER(TMBubbleSeries, TMPointSeries)
public:
    explicit TMBubbleSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TBubbleSeries>(); }
    TBubbleSeries &BubbleRef() const { return WrappedRef<TBubbleSeries>(); }
    void BindEvents() override;
    TMChartValueList *RadiusValues() const { return FRadius; }

private:
    TMChartValueList *FRadius;
};

class TMCustomBarSeries : public TMChartSeries {
    KORVEL_WRAPPER(TMCustomBarSeries, TMChartSeries)
public:
    TCustomBarSeries &BarRef() const;
    void BindEvents() override;
    TMChartBrush *BarBrush() const { return FBarBrush; }
    TMChartPen *BarPen() const { return FBarPen; }

    chart::BarStyle DoGetBarStyle(int index, chart::BarStyle style);

protected:
    explicit TMCustomBarSeries(QObject *owner);

private:
    TMChartBrush *FBarBrush;
    TMChartPen *FBarPen;
};

class TMBarSeries : public TMCustomBarSeries {
    KORVEL_WRAPPER(TMBarSeries, TMCustomBarSeries)
public:
    explicit TMBarSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TBarSeries>(); }
};

class TMHorizBarSeries : public TMCustomBarSeries {
    KORVEL_WRAPPER(TMHorizBarSeries, TMCustomBarSeries)
public:
    explicit TMHorizBarSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<THorizBarSeries>(); }
};

class TMPieSeries : public TMChartSeries {
    KORVEL_WRAPPER(TMPieSeries, TMChartSeries)
public:
    explicit TMPieSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TPieSeries>(); }
    TPieSeries &PieRef() const { return WrappedRef<TPieSeries>(); }
    void BindEvents() override;
    TMPieOtherSlice *OtherSlice() const { return FOtherSlice; }
    TMChartPen *PiePen() const { return FPiePen; }
    TMChartValueList *PieValues() const { return FPieValues; }

private:
    TMPieOtherSlice *FOtherSlice;
    TMChartPen *FPiePen;
    TMChartValueList *FPieValues;
};

class TMChartShape : public TMChartSeries {
    KORVEL_WRAPPER(TMChartShape, TMChartSeries)
public:
    explicit TMChartShape(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TChartShape>(); }
    TChartShape &ShapeRef() const { return WrappedRef<TChartShape>(); }
    void BindEvents() override;
    TMChartBrush *Brush() const { return FBrush; }
    TMFont *Font() const { return FFont; }
    TMStrings *Text() const { return FText; }
    TMChartPen *Pen() const { return FPen; }

private:
    TMChartBrush *FBrush;
    TMFont *FFont;
    TMStrings *FText;
    TMChartPen *FPen;
};

class TMFastLineSeries : public TMChartSeries {
    KORVEL_WRAPPER(TMFastLineSeries, TMChartSeries)
public:
    explicit TMFastLineSeries(QObject *owner);
    TChartSeries *ChartSeries() const override { return Wrapped<TFastLineSeries>(); }
    void BindEvents() override;
    TMChartPen *LinePen() const { return FLinePen; }

private:
    TMChartPen *FLinePen;
};
