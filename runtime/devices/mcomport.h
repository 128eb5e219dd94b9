#pragma once
// TMComPort: the wrapper of a serial port the server opens, configures, writes and reads, with
// the port's events forwarded to the server. Its buffer, flow-control, parity and time-out
// settings are sub-wrappers made with it (the server reaches them through the port's properties
// and cannot make them on their own). TMAsync is the record of one asynchronous read or write;
// the bytes an asynchronous read brought in are its Data.

#include "runtime/devices/comport.h"
#include "runtime/devices/devicetypes.h"

#include "runtime/objects/mcomponent.h"

#include <QPointer>

#include <memory>

class TMComPort;

// The base of the four settings wrappers: the port they belong to.
class TMComSettings : public TMComponent {
    KORVEL_WRAPPER(TMComSettings, TMComponent)
public:
    // The port; raises EComPort when it has gone.
    TsComPort &Port() const;
    TsComPort *PortOrNull() const { return FPort.data(); }

protected:
    TMComSettings(TMComPort *owner, TsComPort *port);

private:
    QPointer<TsComPort> FPort;
};

class TMComBuffer : public TMComSettings {
    KORVEL_WRAPPER(TMComBuffer, TMComSettings)
public:
    TMComBuffer(TMComPort *owner, TsComPort *port) : TMComSettings(owner, port) {}
};

class TMComFlowControl : public TMComSettings {
    KORVEL_WRAPPER(TMComFlowControl, TMComSettings)
public:
    TMComFlowControl(TMComPort *owner, TsComPort *port) : TMComSettings(owner, port) {}
};

class TMComParity : public TMComSettings {
    KORVEL_WRAPPER(TMComParity, TMComSettings)
public:
    TMComParity(TMComPort *owner, TsComPort *port) : TMComSettings(owner, port) {}
};

class TMComTimeouts : public TMComSettings {
    KORVEL_WRAPPER(TMComTimeouts, TMComSettings)
public:
    TMComTimeouts(TMComPort *owner, TsComPort *port) : TMComSettings(owner, port) {}
};

class TMComPort : public TMComponent {
    KORVEL_WRAPPER(TMComPort, TMComponent)
public:
    explicit TMComPort(QObject *owner);
    ~TMComPort() override;

    TsComPort &Port() const { return WrappedRef<TsComPort>(); }
    TMComBuffer *Buffer() const { return FBuffer; }
    TMComFlowControl *FlowControl() const { return FFlowControl; }
    TMComParity *Parity() const { return FParity; }
    TMComTimeouts *Timeouts() const { return FTimeouts; }

    void BindEvents() override;

private:
    void forward(const TComPortEvent &event);

    TMComBuffer *FBuffer = nullptr;
    TMComParity *FParity = nullptr;
    TMComTimeouts *FTimeouts = nullptr;
    TMComFlowControl *FFlowControl = nullptr;
};

class TMAsync : public TMComponent {
    KORVEL_WRAPPER(TMAsync, TMComponent)
public:
    explicit TMAsync(QObject *owner);
    ~TMAsync() override;

    TComAsync &Record() const { return *FRecord; }

private:
    std::unique_ptr<TComAsync> FRecord;
};

