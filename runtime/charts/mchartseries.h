#pragma once
// The series wrapper base TMChartSeries, with the wrappers of a series' marks (TMSeriesMarks) and
// value lists (TMChartValueList). A concrete series wrapper (mserieskinds.h) makes its kind of
// series; the base attaches the sub-wrappers, puts the series into the chart it was created on,
// fetches the server references of its "Marks", "XValues" and "YValues" objects when it is bound,
// forwards the series' events and answers the series' methods by name.
//
// Numbers in method arguments are read with "." as the decimal point whatever the user's
// settings; a colour argument left out (or empty) is the series' own colour.

#include "runtime/charts/chartenums.h"
#include "runtime/charts/mchartparts.h"

#include "runtime/objects/graphics.h"
#include "runtime/objects/mcomponent.h"

#include "platform/chart/chartseries.h"

class TMSeriesMarks : public TMComponent {
    KORVEL_WRAPPER(TMSeriesMarks, TMComponent)
public:
    explicit TMSeriesMarks(QObject *owner);
    TSeriesMarks &MarksRef() const { return WrappedRef<TSeriesMarks>(); }
    void Attach(TSeriesMarks *marks);
    TMChartPen *Arrow() const { return FArrow; }
    TMFont *Font() const { return FFont; }
    TMChartPen *Frame() const { return FFrame; }

private:
    void attachParts(TSeriesMarks *marks);
    bool FAttached = false;
    TMChartPen *FArrow;
    TMFont *FFont;
    TMChartPen *FFrame;
};

class TMChartValueList : public TMComponent {
    KORVEL_WRAPPER(TMChartValueList, TMComponent)
public:
    explicit TMChartValueList(QObject *owner);
    // Its link goes before it.
    ~TMChartValueList() override;
    TChartValueList &ListRef() const { return WrappedRef<TChartValueList>(); }
    // Attaches and links the list to the wrapper.
    void Attach(TChartValueList *list);

private:
    bool FAttached = false;
};

class TMChartSeries : public TMComponent {
    KORVEL_WRAPPER(TMChartSeries, TMComponent)
public:
    // The series the wrapper stands for (each kind returns its own).
    virtual TChartSeries *ChartSeries() const = 0;
    // The same; EVentilException when it is gone.
    TChartSeries &ChartSeriesRef() const;

    // Hooks the series' events, attaches Marks, XValues and YValues, tags the series and, when the
    // wrapper's owner is a chart, puts the series into it.
    void BindEvents() override;
    // Also fetches the server references of "Marks", "XValues" and "YValues" for the sub-wrappers.
    void SetOref(const QString &value) override;

    TMSeriesMarks *Marks() const { return FMarks; }
    TMChartValueList *XValues() const { return FXValues; }
    TMChartValueList *YValues() const { return FYValues; }
    TMChartValueList *XYValues() const { return FXYValues; }

    // The server reference of a property of a server object: executes
    // "s ZQRpvtPropOref=##class(%TMPersistent).GetObjOref(<oref>) s ZQRpvtPropOref=ZQRpvtPropOref.<name>"
    // and evaluates ZQRpvtPropOref. Empty (nothing sent) for an empty reference or no connection;
    // a reference that is not a number never enters the command (empty too).
    static QString FetchPropertyOref(TMConnect *connection, const QString &oref, const QString &property);

    // ---- Forwarders ---------------------------------------------------------------------------------
    // Whether the point may be added ("OnBeforeAdd", by reference).
    bool DoBeforeAdd();
    void DoAfterAdd(int index);
    void DoClearValues();
    void DoBeforeDrawValues();
    void DoAfterDrawValues();
    void DoClick(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void DoDblClick(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    QString DoGetMarkText(int index, const QString &text);

protected:
    explicit TMChartSeries(QObject *owner);
    // The ownership of a series the wrapper made for an owner: its own unless said otherwise.
    void takeSeries(TChartSeries *series, Ownership ownership);

private:
    TMSeriesMarks *FMarks;
    TMChartValueList *FXYValues;
    TMChartValueList *FXValues;
    TMChartValueList *FYValues;
};

// A colour argument: the element's number, or clDefault (the series' own colour) when the element
// is missing or empty.
vcl::TColor ColorArg(const TMArgs &args, int element);
// The mouse button and shift state of a click as the events send them.
TMouseButton chartMouseButton(Qt::MouseButton button);
TShiftState chartShiftState(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick = false);
