#include "runtime/devices/mcomport.h"

#include "runtime/objects/classbuilder.h"

namespace mcomport_p {
namespace {

// A character setting as the server reads it: a text of that one character.
QByteArray charText(char c)
{
    return QByteArray(1, c);
}

// Written: the first character of the text; the empty text gives character 0.
char firstChar(const QByteArray &text)
{
    return text.isEmpty() ? char(0) : text.at(0);
}

TComAsync &recordOf(const TMArgs &args, int index)
{
    auto *async = args.WrapperAs<TMAsync>(index);
    if (!async)
        throw EComPort(QStringLiteral("Invalid Async parameter"));
    return async->Record();
}

// Reads a settings group of the port, changes it and hands it back (applied to an open port).
template <typename Settings, typename Change>
void change(TMComSettings &w, const Settings &(TsComPort::*get)() const, void (TsComPort::*set)(const Settings &),
            Change how)
{
    TsComPort &port = w.Port();
    Settings settings = (port.*get)();
    how(settings);
    (port.*set)(settings);
}

} // namespace
} // namespace mcomport_p

// ---- Settings wrappers ----------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMComSettings)
void TMComSettings::declare(TMClassBuilder<TMComSettings> &) {}

TMComSettings::TMComSettings(TMComPort *owner, TsComPort *port) : TMComponent(owner), FPort(port) {}

TsComPort &TMComSettings::Port() const
{
    TsComPort *port = FPort.data();
    if (!port)
        throw EComPort(QStringLiteral("The serial port of these settings no longer exists"));
    return *port;
}

// Reads fall back to the defaults when the port has gone; writes need it.
#define KORVEL_COM_SETTING(Wrapper, Group, Type, Getter, Setter, Field)                             \
    c.property(                                                                                    \
        #Field,                                                                                    \
        [](Wrapper &w) {                                                                           \
            return w.PortOrNull() ? w.PortOrNull()->Getter().Field : TsComPort::Group().Field;      \
        },                                                                                         \
        [](Wrapper &w, Type v) {                                                                   \
            mcomport_p::change(w, &TsComPort::Getter, &TsComPort::Setter,                          \
                               [v](TsComPort::Group &s) { s.Field = v; });                          \
        })

#define KORVEL_COM_CHAR_SETTING(Wrapper, Group, Getter, Setter, Field)                              \
    c.property(                                                                                    \
        #Field,                                                                                    \
        [](Wrapper &w) {                                                                           \
            return mcomport_p::charText(w.PortOrNull() ? w.PortOrNull()->Getter().Field            \
                                                       : TsComPort::Group().Field);                \
        },                                                                                         \
        [](Wrapper &w, const QByteArray &v) {                                                      \
            const char ch = mcomport_p::firstChar(v);                                              \
            mcomport_p::change(w, &TsComPort::Getter, &TsComPort::Setter,                          \
                               [ch](TsComPort::Group &s) { s.Field = ch; });                        \
        })

KORVEL_DEFINE_WRAPPER(TMComBuffer)
void TMComBuffer::declare(TMClassBuilder<TMComBuffer> &c)
{
    KORVEL_COM_SETTING(TMComBuffer, BufferSettings, int, Buffer, SetBuffer, InputSize);
    KORVEL_COM_SETTING(TMComBuffer, BufferSettings, int, Buffer, SetBuffer, OutputSize);
}

KORVEL_DEFINE_WRAPPER(TMComFlowControl)
void TMComFlowControl::declare(TMClassBuilder<TMComFlowControl> &c)
{
    c.property(
        "FlowControl",
        [](TMComFlowControl &w) { return w.PortOrNull() ? w.PortOrNull()->FlowControl().FlowControl() : fcNone; },
        [](TMComFlowControl &w, TFlowControl v) {
            mcomport_p::change(w, &TsComPort::FlowControl, &TsComPort::SetFlowControl,
                               [v](TsComPort::FlowSettings &s) { s.SetFlowControl(v); });
        });
    KORVEL_COM_SETTING(TMComFlowControl, FlowSettings, bool, FlowControl, SetFlowControl, OutCTSFlow);
    KORVEL_COM_SETTING(TMComFlowControl, FlowSettings, bool, FlowControl, SetFlowControl, OutDSRFlow);
    KORVEL_COM_SETTING(TMComFlowControl, FlowSettings, TDTRFlowControl, FlowControl, SetFlowControl, ControlDTR);
    KORVEL_COM_SETTING(TMComFlowControl, FlowSettings, TRTSFlowControl, FlowControl, SetFlowControl, ControlRTS);
    KORVEL_COM_SETTING(TMComFlowControl, FlowSettings, bool, FlowControl, SetFlowControl, XonXoffOut);
    KORVEL_COM_SETTING(TMComFlowControl, FlowSettings, bool, FlowControl, SetFlowControl, XonXoffIn);
    KORVEL_COM_SETTING(TMComFlowControl, FlowSettings, bool, FlowControl, SetFlowControl, DSRSensitivity);
    KORVEL_COM_SETTING(TMComFlowControl, FlowSettings, bool, FlowControl, SetFlowControl, TxContinueOnXoff);
    KORVEL_COM_CHAR_SETTING(TMComFlowControl, FlowSettings, FlowControl, SetFlowControl, XonChar);
    KORVEL_COM_CHAR_SETTING(TMComFlowControl, FlowSettings, FlowControl, SetFlowControl, XoffChar);
}

KORVEL_DEFINE_WRAPPER(TMComParity)
void TMComParity::declare(TMClassBuilder<TMComParity> &c)
{
    KORVEL_COM_SETTING(TMComParity, ParitySettings, TParityBits, Parity, SetParity, Bits);
    KORVEL_COM_SETTING(TMComParity, ParitySettings, bool, Parity, SetParity, Check);
    KORVEL_COM_SETTING(TMComParity, ParitySettings, bool, Parity, SetParity, Replace);
    KORVEL_COM_CHAR_SETTING(TMComParity, ParitySettings, Parity, SetParity, ReplaceChar);
}

KORVEL_DEFINE_WRAPPER(TMComTimeouts)
void TMComTimeouts::declare(TMClassBuilder<TMComTimeouts> &c)
{
    KORVEL_COM_SETTING(TMComTimeouts, TimeoutSettings, int, Timeouts, SetTimeouts, ReadInterval);
    KORVEL_COM_SETTING(TMComTimeouts, TimeoutSettings, int, Timeouts, SetTimeouts, ReadTotalMultiplier);
    KORVEL_COM_SETTING(TMComTimeouts, TimeoutSettings, int, Timeouts, SetTimeouts, ReadTotalConstant);
    KORVEL_COM_SETTING(TMComTimeouts, TimeoutSettings, int, Timeouts, SetTimeouts, WriteTotalMultiplier);
    KORVEL_COM_SETTING(TMComTimeouts, TimeoutSettings, int, Timeouts, SetTimeouts, WriteTotalConstant);
}

#undef KORVEL_COM_SETTING
#undef KORVEL_COM_CHAR_SETTING

// ---- The port -------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMComPort)

void TMComPort::declare(TMClassBuilder<TMComPort> &c)
{
    using mcomport_p::recordOf;
    c.property("Connected", [](TMComPort &w) { return w.Port().Connected(); },
               [](TMComPort &w, bool v) { w.Port().SetConnected(v); })
        .property("BaudRate", [](TMComPort &w) { return w.Port().BaudRate(); },
                  [](TMComPort &w, TBaudRate v) { w.Port().SetBaudRate(v); })
        .property("Port", [](TMComPort &w) { return w.Port().Port(); },
                  [](TMComPort &w, const QString &v) { w.Port().SetPort(v); })
        .property("Parity", &TMComPort::Parity)
        .property("StopBits", [](TMComPort &w) { return w.Port().StopBits(); },
                  [](TMComPort &w, TStopBits v) { w.Port().SetStopBits(v); })
        .property("DataBits", [](TMComPort &w) { return w.Port().DataBits(); },
                  [](TMComPort &w, TDataBits v) { w.Port().SetDataBits(v); })
        .property("DiscardNull", [](TMComPort &w) { return w.Port().DiscardNull; },
                  [](TMComPort &w, bool v) { w.Port().DiscardNull = v; })
        .property("EventChar", [](TMComPort &w) { return mcomport_p::charText(w.Port().EventChar); },
                  [](TMComPort &w, const QByteArray &v) { w.Port().EventChar = mcomport_p::firstChar(v); })
        .property("Events", [](TMComPort &w) { return w.Port().Events; },
                  [](TMComPort &w, TComEvents v) { w.Port().Events = v; })
        .property("Buffer", &TMComPort::Buffer)
        .property("FlowControl", &TMComPort::FlowControl)
        .property("Timeouts", &TMComPort::Timeouts)
        .property("SyncMethod", [](TMComPort &w) { return w.Port().SyncMethod(); },
                  [](TMComPort &w, TSyncMethod v) { w.Port().SetSyncMethod(v); });
    for (const char *name : {"OnAfterOpen", "OnAfterClose", "OnBeforeOpen", "OnBeforeClose", "OnRxChar", "OnRxBuf",
                             "OnTxEmpty", "OnBreak", "OnRing", "OnRxFlag", "OnRx80Full", "OnCTSChange",
                             "OnDSRChange", "OnRLSDChange", "OnError"})
        c.event(name);
    c.method("BeginUpdate", [](TMComPort &w) { w.Port().BeginUpdate(); })
        .method("EndUpdate", [](TMComPort &w) { w.Port().EndUpdate(); })
        .method("Open", [](TMComPort &w) { w.Port().Open(); })
        .method("Close", [](TMComPort &w) { w.Port().Close(); })
        .method("InputCount", [](TMComPort &w) { return w.Port().InputCount(); })
        .method("OutputCount", [](TMComPort &w) { return w.Port().OutputCount(); })
        .method("Signals", [](TMComPort &w) { return w.Port().Signals(); })
        .method("StateFlags", [](TMComPort &w) { return w.Port().StateFlags(); })
        .method("SetDTR", [](TMComPort &w, const TMArgs &a) { w.Port().SetDTR(a.Bool(1)); })
        .method("SetRTS", [](TMComPort &w, const TMArgs &a) { w.Port().SetRTS(a.Bool(1)); })
        .method("SetXonXoff", [](TMComPort &w, const TMArgs &a) { w.Port().SetXonXoff(a.Bool(1)); })
        .method("SetBreak", [](TMComPort &w, const TMArgs &a) { w.Port().SetBreak(a.Bool(1)); })
        .method("ClearBuffer", [](TMComPort &w, const TMArgs &a) { w.Port().ClearBuffer(a.Bool(1), a.Bool(2)); })
        .method("LastErrors", [](TMComPort &w) { return w.Port().LastErrors(); })
        .method("WriteStr", [](TMComPort &w, const TMArgs &a) { return w.Port().WriteStr(a.Bytes(1)); })
        .method("ReadStr", [](TMComPort &w, const TMArgs &a) { return w.Port().ReadStr(a.Int(1)); })
        .method("TransmitChar",
                [](TMComPort &w, const TMArgs &a) { w.Port().TransmitChar(mcomport_p::firstChar(a.Bytes(1))); })
        .method("WriteStrAsync", [](TMComPort &w, const TMArgs &a) {
            TComAsync &op = recordOf(a, 2);
            return w.Port().WriteStrAsync(a.Bytes(1), op);
        })
        .method("ReadStrAsync", [](TMComPort &w, const TMArgs &a) {
            TComAsync &op = recordOf(a, 2);
            return w.Port().ReadStrAsync(a.Int(1), op);
        })
        .method("WaitForAsync", [](TMComPort &w, const TMArgs &a) { return w.Port().WaitForAsync(recordOf(a, 1)); })
        .method("IsAsyncCompleted",
                [](TMComPort &w, const TMArgs &a) { return w.Port().IsAsyncCompleted(recordOf(a, 1)); })
        .method("AbortAllAsync", [](TMComPort &w) { w.Port().AbortAllAsync(); });
}

TMComPort::TMComPort(QObject *owner) : TMComponent(owner)
{
    auto *port = new TsComPort();
    FBuffer = createWrapper<TMComBuffer>(this, port);
    FParity = createWrapper<TMComParity>(this, port);
    FTimeouts = createWrapper<TMComTimeouts>(this, port);
    FFlowControl = createWrapper<TMComFlowControl>(this, port);
    SetWrappedObject(port, Ownership::Owned);
}

TMComPort::~TMComPort()
{
    // The port goes after this part of the wrapper: it must not call back into it.
    if (TsComPort *port = Wrapped<TsComPort>())
        port->OnEvent = nullptr;
}

void TMComPort::BindEvents()
{
    TMComponent::BindEvents();
    if (TsComPort *port = Wrapped<TsComPort>())
        port->OnEvent = [this](const TComPortEvent &event) { forward(event); };
}

void TMComPort::forward(const TComPortEvent &event)
{
    switch (event.kind) {
    case TComPortEvent::BeforeOpen:
        FireEvent(QStringLiteral("OnBeforeOpen"));
        break;
    case TComPortEvent::AfterOpen:
        FireEvent(QStringLiteral("OnAfterOpen"));
        break;
    case TComPortEvent::BeforeClose:
        FireEvent(QStringLiteral("OnBeforeClose"));
        break;
    case TComPortEvent::AfterClose:
        FireEvent(QStringLiteral("OnAfterClose"));
        break;
    case TComPortEvent::RxChar: {
        QPointer<TMComPort> self(this);
        FireEvent(QStringLiteral("OnRxChar"), {event.count});
        // The bytes themselves go to a bound "OnRxBuf"; without one they stay for ReadStr, and
        // nothing is read that no one receives.
        const QString rxBuf = QStringLiteral("OnRxBuf");
        if (!self || IsFreePending() || !OnIsEventBound || !OnIsEventBound(this, rxBuf) || !Port().Connected())
            break;
        const QByteArray data = Port().ReadAvailable(Port().InputCount());
        if (!data.isEmpty())
            FireEvent(rxBuf, {data, int(data.size())});
        break;
    }
    case TComPortEvent::TxEmpty:
        FireEvent(QStringLiteral("OnTxEmpty"));
        break;
    case TComPortEvent::RxFlag:
        FireEvent(QStringLiteral("OnRxFlag"));
        break;
    case TComPortEvent::Ring:
        FireEvent(QStringLiteral("OnRing"));
        break;
    case TComPortEvent::Break:
        FireEvent(QStringLiteral("OnBreak"));
        break;
    case TComPortEvent::CTSChange:
        FireEvent(QStringLiteral("OnCTSChange"), {event.on});
        break;
    case TComPortEvent::DSRChange:
        FireEvent(QStringLiteral("OnDSRChange"), {event.on});
        break;
    case TComPortEvent::Error:
        FireEvent(QStringLiteral("OnError"), {event.errors});
        break;
    case TComPortEvent::RLSDChange:
        FireEvent(QStringLiteral("OnRLSDChange"), {event.on});
        break;
    case TComPortEvent::Rx80Full:
        FireEvent(QStringLiteral("OnRx80Full"));
        break;
    }
}

// ---- Asynchronous records -------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMAsync)

void TMAsync::declare(TMClassBuilder<TMAsync> &c)
{
    // Kind and size belong to the operation while it runs.
    c.property("Kind", [](TMAsync &w) { return w.Record().Kind; },
               [](TMAsync &w, TOperationKind v) {
                   if (!w.Record().Pending())
                       w.Record().Kind = v;
               })
        .property("Size", [](TMAsync &w) { return w.Record().Size; },
                  [](TMAsync &w, int v) {
                      if (!w.Record().Pending())
                          w.Record().Size = v;
                  })
        // What an asynchronous read brought in.
        .property("Data", [](TMAsync &w) { return w.Record().Data(); });
}

TMAsync::TMAsync(QObject *owner) : TMComponent(owner), FRecord(std::make_unique<TComAsync>()) {}

TMAsync::~TMAsync()
{
    FRecord.reset();
}
