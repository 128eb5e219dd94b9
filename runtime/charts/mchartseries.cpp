#include "runtime/charts/mchartseries.h"

#include "runtime/charts/chartbridges.h"
#include "runtime/charts/chartlinks.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/converters.h"
#include "runtime/objects/eventcall.h"
#include "runtime/objects/ventilexception.h"

#include "platform/chart/customchart.h"
#include "platform/vcl/vclinput.h"

#include "core/mconnect.h"
#include "core/servertext.h"

// ---- Helpers ------------------------------------------------------------------------------------

vcl::TColor ColorArg(const TMArgs &args, int element)
{
    if (element > args.Count() || args.Bytes(element).isEmpty())
        return vcl::clDefault;
    return args.Int(element);
}

TMouseButton chartMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

TShiftState chartShiftState(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick)
{
    return TShiftState::fromBits(vcl::shiftStateBits(modifiers, button, doubleClick));
}

// ---- TMSeriesMarks ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMSeriesMarks)

void TMSeriesMarks::declare(TMClassBuilder<TMSeriesMarks> &c)
{
    using M = TMSeriesMarks;
    c.property("Arrow", &M::Arrow, subWrapperSetter(&M::Arrow))
        .property("ArrowLength", [](M &w) { return w.MarksRef().ArrowLength(); },
                  [](M &w, int v) { w.MarksRef().SetArrowLength(v); })
        .property("BackColor", [](M &w) { return int(w.MarksRef().BackColor()); },
                  [](M &w, int v) { w.MarksRef().SetBackColor(v); })
        .property("Clip", [](M &w) { return w.MarksRef().Clip(); }, [](M &w, bool v) { w.MarksRef().SetClip(v); })
        .property("Font", &M::Font, subWrapperSetter(&M::Font))
        .property("Frame", &M::Frame, subWrapperSetter(&M::Frame))
        .property("Style", [](M &w) { return asEnum<TSeriesMarksStyle>(w.MarksRef().Style()); },
                  [](M &w, TSeriesMarksStyle v) { w.MarksRef().SetStyle(asEnum<chart::MarksStyle>(v)); })
        .property("Transparent", [](M &w) { return w.MarksRef().Transparent(); },
                  [](M &w, bool v) { w.MarksRef().SetTransparent(v); })
        .property("Visible", [](M &w) { return w.MarksRef().Visible(); },
                  [](M &w, bool v) { w.MarksRef().SetVisible(v); });
}

TMSeriesMarks::TMSeriesMarks(QObject *owner) : TMComponent(owner)
{
    auto *own = new TSeriesMarks();
    SetWrappedObject(own, Ownership::Owned);
    FArrow = createWrapper<TMChartPen>(this);
    FFont = createWrapper<TMFont>(this);
    FFrame = createWrapper<TMChartPen>(this);
    attachParts(own);
}

void TMSeriesMarks::attachParts(TSeriesMarks *marks)
{
    FArrow->Attach(marks->Arrow());
    FFont->AttachFont(chartFontObject(marks->Font()));
    FFrame->Attach(marks->Frame());
}

void TMSeriesMarks::Attach(TSeriesMarks *marks)
{
    attachChartPart(*this, marks, FAttached, [this](TSeriesMarks *m) { attachParts(m); });
}

// ---- TMChartValueList ---------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartValueList)

void TMChartValueList::declare(TMClassBuilder<TMChartValueList> &c)
{
    using V = TMChartValueList;
    c.property("DateTime", [](V &w) { return w.ListRef().DateTime(); },
               [](V &w, bool v) { w.ListRef().SetDateTime(v); })
        .property("Name", [](V &w) { return w.ListRef().Name(); },
                  [](V &w, const QString &v) { w.ListRef().SetName(v); })
        .property("Multiplier", [](V &w) { return w.ListRef().Multiplier(); },
                  [](V &w, double v) { w.ListRef().SetMultiplier(v); })
        .property("Order", [](V &w) { return asEnum<TChartListOrder>(w.ListRef().Order()); },
                  [](V &w, TChartListOrder v) { w.ListRef().SetOrder(asEnum<chart::ListOrder>(v)); })
        .property("ValueSource", [](V &w) { return w.ListRef().ValueSource(); },
                  [](V &w, const QString &v) { w.ListRef().SetValueSource(v); })
        .method("Count", [](V &w) { return w.ListRef().Count(); })
        .method("Delete", [](V &w, const TMArgs &a) { w.ListRef().Delete(a.Int(1)); })
        .method("First", [](V &w) { return w.ListRef().First(); })
        .method("Last", [](V &w) { return w.ListRef().Last(); })
        .method("Locate", [](V &w, const TMArgs &a) { return w.ListRef().Locate(a.Float(1)); })
        .method("Scroll", [](V &w) { w.ListRef().Scroll(); })
        // Guarded by itself: a value that is not there reads as nothing, without a message.
        .method("GetValue", [](V &w, const TMArgs &a) -> QByteArray {
            try {
                return floatToBytesDot(w.ListRef().Value(a.Int(1)));
            } catch (...) {
                return QByteArray();
            }
        })
        .method("SetValue", [](V &w, const TMArgs &a) { w.ListRef().SetValue(a.Int(1), a.Float(2)); })
        .method("Sort", [](V &w) { w.ListRef().Sort(); });
}

TMChartValueList::TMChartValueList(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new TChartValueList(), Ownership::Owned);
}

TMChartValueList::~TMChartValueList()
{
    RemoveChartLinks(this);
}

void TMChartValueList::Attach(TChartValueList *list)
{
    if (attachChartPart(*this, list, FAttached, [](TChartValueList *) {}))
        AddChartLink(list, this);
}

// ---- TMChartSeries ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMChartSeries)

void TMChartSeries::declare(TMClassBuilder<TMChartSeries> &c)
{
    using S = TMChartSeries;
    auto valueList = [](const TMArgs &a, int element) -> TChartValueList & {
        auto *list = a.WrapperAs<TMChartValueList>(element);
        if (!list)
            throw EVentilException(QStringLiteral("Handle %1 names no value list").arg(a.Text(element)));
        return list->ListRef();
    };
    c.property("SeriesColor", [](S &w) { return int(w.ChartSeriesRef().SeriesColor()); },
               [](S &w, int v) { w.ChartSeriesRef().SetSeriesColor(v); })
        .property("Identifier", [](S &w) { return w.ChartSeriesRef().Identifier(); },
                  [](S &w, const QString &v) { w.ChartSeriesRef().SetIdentifier(v); })
        .property("Style", [](S &w) { return TChartSeriesStyle::fromBits(quint32(w.ChartSeriesRef().Style())); },
                  [](S &w, TChartSeriesStyle v) { w.ChartSeriesRef().SetStyle(int(v.bits())); })
        .property("Active", [](S &w) { return w.ChartSeriesRef().Active(); },
                  [](S &w, bool v) { w.ChartSeriesRef().SetActive(v); })
        .property("ColorEachPoint", [](S &w) { return w.ChartSeriesRef().ColorEachPoint(); },
                  [](S &w, bool v) { w.ChartSeriesRef().SetColorEachPoint(v); })
        .property("ColorSource", [](S &w) { return w.ChartSeriesRef().ColorSource(); },
                  [](S &w, const QString &v) { w.ChartSeriesRef().SetColorSource(v); })
        .property("Cursor", [](S &w) { return w.ChartSeriesRef().Cursor(); },
                  [](S &w, int v) { w.ChartSeriesRef().SetCursor(v); })
        .property("Marks", &S::Marks)
        // The chart's wrapper as the server knows it; a series changes charts by AddSeries only.
        .property("ParentChart", [](S &w) { return TMComponent::OrefOf(w.ChartSeriesRef().ParentChart()); },
                  [](S &, const QString &) {})
        // Series take their points from the server: they have no data source here.
        .property("DataSource", [](S &) { return QString(); }, [](S &, const QString &) {})
        .property("PercentFormat", [](S &w) { return w.ChartSeriesRef().PercentFormat(); },
                  [](S &w, const QString &v) { w.ChartSeriesRef().SetPercentFormat(v); })
        .property("ValueFormat", [](S &w) { return w.ChartSeriesRef().ValueFormat(); },
                  [](S &w, const QString &v) { w.ChartSeriesRef().SetValueFormat(v); })
        .property("Title", [](S &w) { return w.ChartSeriesRef().Title(); },
                  [](S &w, const QString &v) { w.ChartSeriesRef().SetTitle(v); })
        .property("XLabelsSource", [](S &) { return QString(); }, [](S &, const QString &) {})
        .property("ShowInLegend", [](S &w) { return w.ChartSeriesRef().ShowInLegend(); },
                  [](S &w, bool v) { w.ChartSeriesRef().SetShowInLegend(v); })
        .property("XYValues", &S::XYValues)
        .property("XValues", &S::XValues)
        .property("YValues", &S::YValues)
        .property("VertAxis", [](S &w) { return asEnum<TVertAxis>(w.ChartSeriesRef().VertAxis()); },
                  [](S &w, TVertAxis v) { w.ChartSeriesRef().SetVertAxis(asEnum<chart::VertAxis>(v)); })
        .event("AfterDrawValues")
        .event("BeforeDrawValues")
        .event("OnAfterAdd")
        .event("OnBeforeAdd")
        .event("OnClearValues")
        .event("OnClick")
        .event("OnDblClick")
        .event("OnGetMarkText")
        // Adding points.
        .method("MandatoryValueList", [](S &w) { return LinkedOref(w.ChartSeriesRef().MandatoryValueList()); })
        .method("Add", [](S &w, const TMArgs &a) {
            return w.ChartSeriesRef().Add(a.Float(1), a.Text(2), ColorArg(a, 3));
        })
        .method("AddValue", [](S &w, const TMArgs &a) { w.ChartSeriesRef().AddValue(a.Int(1)); })
        .method("AddNull", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().AddNull(a.Text(1)); })
        .method("AddXY", [](S &w, const TMArgs &a) {
            return w.ChartSeriesRef().AddXY(a.Float(1), a.Float(2), a.Text(3), ColorArg(a, 4));
        })
        .method("AddY", [](S &w, const TMArgs &a) {
            return w.ChartSeriesRef().AddY(a.Float(1), a.Text(2), ColorArg(a, 3));
        })
        // Positions and sizes on screen.
        .method("CalcXPos", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().CalcXPos(a.Int(1)); })
        .method("CalcXPosValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().CalcXPosValue(a.Float(1)); })
        .method("CalcXSizeValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().CalcXSizeValue(a.Float(1)); })
        .method("CalcYPos", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().CalcYPos(a.Int(1)); })
        .method("CalcYPosValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().CalcYPosValue(a.Float(1)); })
        .method("CalcYSizeValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().CalcYSizeValue(a.Float(1)); })
        // Maintenance and queries.
        .method("CheckDataSource", [](S &) {})
        .method("Clear", [](S &w) { w.ChartSeriesRef().Clear(); })
        .method("Clicked", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().Clicked(a.Int(1), a.Int(2)); })
        .method("ColorRange", [valueList](S &w, const TMArgs &a) {
            w.ChartSeriesRef().ColorRange(&valueList(a, 1), a.Float(2), a.Float(3), ColorArg(a, 4));
        })
        .method("Count", [](S &w) { return w.ChartSeriesRef().Count(); })
        .method("Delete", [](S &w, const TMArgs &a) { w.ChartSeriesRef().Delete(a.Int(1)); })
        .method("FillSampleValues", [](S &w, const TMArgs &a) { w.ChartSeriesRef().FillSampleValues(a.Int(1)); })
        .method("GetCursorValueIndex", [](S &w) { return w.ChartSeriesRef().GetCursorValueIndex(); })
        .method("GetHorizAxis", [](S &w) { return LinkedOref(w.ChartSeriesRef().GetHorizAxis()); })
        .method("GetMarkValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().GetMarkValue(a.Int(1)); })
        .method("GetVertAxis", [](S &w) { return LinkedOref(w.ChartSeriesRef().GetVertAxis()); })
        .method("MarkPercent", [](S &w, const TMArgs &a) {
            return w.ChartSeriesRef().MarkPercent(a.Int(1), a.Bool(2));
        })
        .method("MaxMarkWidth", [](S &w) { return w.ChartSeriesRef().MaxMarkWidth(); })
        .method("MaxXValue", [](S &w) { return w.ChartSeriesRef().MaxXValue(); })
        .method("MaxYValue", [](S &w) { return w.ChartSeriesRef().MaxYValue(); })
        .method("MinXValue", [](S &w) { return w.ChartSeriesRef().MinXValue(); })
        .method("MinYValue", [](S &w) { return w.ChartSeriesRef().MinYValue(); })
        .method("NumSampleValues", [](S &w) { return w.ChartSeriesRef().NumSampleValues(); })
        .method("PointOrigin", [](S &w, const TMArgs &a) {
            return w.ChartSeriesRef().PointOrigin(a.Int(1), a.Bool(2));
        })
        .method("SwapValueIndex", [](S &w, const TMArgs &a) { w.ChartSeriesRef().SwapValueIndex(a.Int(1), a.Int(2)); })
        .method("VisibleCount", [](S &w) { return w.ChartSeriesRef().VisibleCount(); })
        .method("XScreenToValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().XScreenToValue(a.Int(1)); })
        .method("XValueToText", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().XValueToText(a.Float(1)); })
        .method("YScreenToValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().YScreenToValue(a.Int(1)); })
        .method("YValueToText", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().YValueToText(a.Float(1)); })
        // Point values.
        .method("GetYValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().YValue(a.Int(1)); })
        .method("SetYValue", [](S &w, const TMArgs &a) { w.ChartSeriesRef().SetYValue(a.Int(1), a.Float(2)); })
        .method("GetXLabel", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().XLabel(a.Int(1)); })
        .method("SetXLabel", [](S &w, const TMArgs &a) { w.ChartSeriesRef().SetXLabel(a.Int(1), a.Text(2)); })
        .method("GetValueColor", [](S &w, const TMArgs &a) { return int(w.ChartSeriesRef().ValueColor(a.Int(1))); })
        .method("SetValueColor", [](S &w, const TMArgs &a) {
            w.ChartSeriesRef().SetValueColor(a.Int(1), ColorArg(a, 2));
        })
        .method("GetValueMarkText", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().ValueMarkText(a.Int(1)); })
        // Sets the point's own mark text (the empty text gives the marks style's text back).
        .method("SetValueMarkText", [](S &w, const TMArgs &a) {
            w.ChartSeriesRef().SetValueMarkText(a.Int(1), a.Text(2));
        })
        .method("GetXValue", [](S &w, const TMArgs &a) { return w.ChartSeriesRef().XValue(a.Int(1)); })
        .method("SetXValue", [](S &w, const TMArgs &a) { w.ChartSeriesRef().SetXValue(a.Int(1), a.Float(2)); });
}

TMChartSeries::TMChartSeries(QObject *owner) : TMComponent(owner)
{
    FMarks = createWrapper<TMSeriesMarks>(this);
    FXYValues = createWrapper<TMChartValueList>(this);
    FXValues = createWrapper<TMChartValueList>(this);
    FYValues = createWrapper<TMChartValueList>(this);
}

TChartSeries &TMChartSeries::ChartSeriesRef() const
{
    TChartSeries *series = ChartSeries();
    if (!series)
        throw EVentilException(QStringLiteral("The series is gone"));
    return *series;
}

void TMChartSeries::takeSeries(TChartSeries *series, Ownership ownership)
{
    SetWrappedObject(series, ownership);
}

void TMChartSeries::BindEvents()
{
    TMComponent::BindEvents();
    TChartSeries *series = ChartSeries();
    if (!series)
        throw EVentilException(QStringLiteral("%1 stands for no series").arg(ClassName()));
    // Connected with the wrapper as context: a series that outlives it calls nothing.
    QObject::disconnect(series, nullptr, this, nullptr);
    QObject::connect(series, &TChartSeries::afterDrawValues, this, [this] { DoAfterDrawValues(); });
    QObject::connect(series, &TChartSeries::beforeDrawValues, this, [this] { DoBeforeDrawValues(); });
    QObject::connect(series, &TChartSeries::afterAdd, this, [this](int index) { DoAfterAdd(index); });
    QObject::connect(series, &TChartSeries::beforeAdd, this, [this](bool &allow) { allow = allow && DoBeforeAdd(); });
    QObject::connect(series, &TChartSeries::clearValues, this, [this] { DoClearValues(); });
    QObject::connect(series, &TChartSeries::clicked, this,
                     [this](int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos) {
                         DoClick(index, button, modifiers, pos);
                     });
    QObject::connect(series, &TChartSeries::doubleClicked, this,
                     [this](int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos) {
                         DoDblClick(index, button, modifiers, pos);
                     });
    QObject::connect(series, &TChartSeries::getMarkText, this,
                     [this](int index, QString &text) { text = DoGetMarkText(index, text); });
    FMarks->Attach(series->Marks());
    FXValues->Attach(series->XValues());
    FYValues->Attach(series->YValues());
    if (WrappedObject() != series)
        SetWrappedObject(series, OwnsWrappedObject() ? Ownership::Owned : Ownership::Adopted);
    setTag(series, Handle());
    if (auto *chart = qobject_cast<TCustomChart *>(parent()))
        series->SetParentChart(chart);
}

QString TMChartSeries::FetchPropertyOref(TMConnect *connection, const QString &oref, const QString &property)
{
    const QByteArray reference = toServer(oref);
    if (reference.isEmpty() || !connection || !isNumericOref(reference) || !isServerMethodName(toServer(property)))
        return QString();
    const QByteArray local = QByteArrayLiteral("ZQRpvtPropOref");
    connection->Execute(QByteArrayLiteral("s ") + local + QByteArrayLiteral("=##class(%TMPersistent).GetObjOref(")
                        + reference + QByteArrayLiteral(") s ") + local + '=' + local + '.' + toServer(property));
    return fromServer(connection->Eval(local));
}

void TMChartSeries::SetOref(const QString &value)
{
    TMComponent::SetOref(value);
    const QString oref = Oref();
    TMConnect *connection = Connection();
    const struct {
        const char *name;
        TMComponent *sub;
    } subs[] = {{"Marks", FMarks}, {"XValues", FXValues}, {"YValues", FYValues}};
    for (const auto &sub : subs)
        sub.sub->SetOref(FetchPropertyOref(connection, oref, QString::fromLatin1(sub.name)));
}

// ---- Forwarders ---------------------------------------------------------------------------------

bool TMChartSeries::DoBeforeAdd()
{
    if (!OnEvent)
        return true;
    const TMEventReply reply = FireReadEvent(QStringLiteral("OnBeforeAdd"));
    return !reply.Sent() || TextToBool(reply.Result());
}

void TMChartSeries::DoAfterAdd(int index)
{
    FireEvent(QStringLiteral("OnAfterAdd"), {index});
}

void TMChartSeries::DoClearValues()
{
    FireEvent(QStringLiteral("OnClearValues"));
}

void TMChartSeries::DoBeforeDrawValues()
{
    FireEvent(QStringLiteral("BeforeDrawValues"));
}

void TMChartSeries::DoAfterDrawValues()
{
    FireEvent(QStringLiteral("AfterDrawValues"));
}

void TMChartSeries::DoClick(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    FireEvent(QStringLiteral("OnClick"),
              {index, chartMouseButton(button), chartShiftState(button, modifiers), pos.x(), pos.y()});
}

void TMChartSeries::DoDblClick(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    FireEvent(QStringLiteral("OnDblClick"),
              {index, chartMouseButton(button), chartShiftState(button, modifiers, true), pos.x(), pos.y()});
}

QString TMChartSeries::DoGetMarkText(int index, const QString &text)
{
    return FireEvent(QStringLiteral("OnGetMarkText"), {index, text}).Text(3);
}
