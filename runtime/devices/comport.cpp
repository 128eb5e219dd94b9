#include "runtime/devices/comport.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace comport_p {
namespace {

// The modem lines through QSerialPort's own calls.
class SerialPortLines : public ComLines {
public:
    explicit SerialPortLines(QSerialPort &port) : FPort(port) {}

    bool Signals(TComSignals *signals) override
    {
        FPort.clearError();
        const QSerialPort::PinoutSignals pins = FPort.pinoutSignals();
        if (FPort.error() != QSerialPort::NoError) {
            FPort.clearError();
            return false;
        }
        TComSignals s;
        if (pins & QSerialPort::ClearToSendSignal)
            s.include(csCTS);
        if (pins & QSerialPort::DataSetReadySignal)
            s.include(csDSR);
        if (pins & QSerialPort::RingIndicatorSignal)
            s.include(csRing);
        if (pins & QSerialPort::DataCarrierDetectSignal)
            s.include(csRLSD);
        *signals = s;
        return true;
    }
    bool SetDTR(bool on) override { return FPort.setDataTerminalReady(on); }
    bool SetRTS(bool on) override { return FPort.setRequestToSend(on); }
    bool SetBreak(bool on) override { return FPort.setBreakEnabled(on); }

private:
    QSerialPort &FPort;
};

QString &deviceFolder()
{
    static QString folder = QStringLiteral("/dev");
    return folder;
}

ComLinesFactory &linesFactory()
{
    static ComLinesFactory factory;
    return factory;
}

int baudOf(TBaudRate rate)
{
    static const int rates[] = {0, 110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
                                115200, 128000, 256000};
    return rate >= 0 && rate < int(std::size(rates)) ? rates[rate] : 9600;
}

QString systemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace
} // namespace comport_p

// ---- Asynchronous operations ----------------------------------------------------------------------

TComAsync::~TComAsync()
{
    if (FPort)
        FPort->FAsync.removeOne(this);
}

int TComAsync::Transferred() const
{
    return Kind == okRead ? int(FData.size()) : FDone;
}

// ---- Flow-control settings ------------------------------------------------------------------------

TFlowControl TsComPort::FlowSettings::FlowControl() const
{
    const bool noSoftware = !XonXoffIn && !XonXoffOut;
    if (OutCTSFlow && !OutDSRFlow && ControlRTS == rtsHandshake && ControlDTR != dtrHandshake && noSoftware)
        return fcHardware;
    if (!OutCTSFlow && !OutDSRFlow && ControlRTS != rtsHandshake && ControlDTR != dtrHandshake && XonXoffIn
        && XonXoffOut)
        return fcSoftware;
    if (!OutCTSFlow && !OutDSRFlow && ControlRTS != rtsHandshake && ControlDTR != dtrHandshake && noSoftware)
        return fcNone;
    return fcCustom;
}

void TsComPort::FlowSettings::SetFlowControl(TFlowControl value)
{
    if (value == fcCustom)
        return;
    OutCTSFlow = value == fcHardware;
    OutDSRFlow = false;
    ControlRTS = value == fcHardware ? rtsHandshake : rtsDisable;
    ControlDTR = dtrEnable;
    XonXoffIn = value == fcSoftware;
    XonXoffOut = value == fcSoftware;
}

// ---- Life -----------------------------------------------------------------------------------------

TsComPort::TsComPort(QObject *parent) : QObject(parent), FSerial(new QSerialPort(this))
{
    QObject::connect(FSerial, &QSerialPort::readyRead, this, &TsComPort::onReadyRead);
    QObject::connect(FSerial, &QSerialPort::bytesWritten, this, &TsComPort::onBytesWritten);
    QObject::connect(FSerial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ReadError && error != QSerialPort::WriteError && error != QSerialPort::ResourceError)
            return;
        FErrors.include(ceIO);
        if (FActiveEvents.contains(evError)) {
            TComPortEvent event{TComPortEvent::Error};
            event.errors = TComErrors{ceIO};
            post(event);
        }
    });
    FLineTimer.setInterval(25);
    QObject::connect(&FLineTimer, &QTimer::timeout, this, &TsComPort::pollLines);
}

TsComPort::~TsComPort()
{
    OnEvent = nullptr;
    FLineTimer.stop();
    for (TComAsync *op : std::as_const(FAsync))
        op->FPending = false;
    FAsync.clear();
    FLines.reset();
    if (FSerial->isOpen())
        FSerial->close();
}

void TsComPort::SetLinesFactory(ComLinesFactory factory)
{
    comport_p::linesFactory() = std::move(factory);
}

QString TsComPort::DevicePath(const QString &portName)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,3})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(portName.trimmed());
    if (match.hasMatch())
        return QStringLiteral("%1/ttyS%2").arg(comport_p::deviceFolder()).arg(match.captured(1).toInt() - 1);
    return portName;
}

void TsComPort::SetDeviceFolder(const QString &folder)
{
    comport_p::deviceFolder() = folder.isEmpty() ? QStringLiteral("/dev") : folder;
}

// ---- Failures -------------------------------------------------------------------------------------

void TsComPort::fail(const char *text, const QString &reason) const
{
    QString message = QString::fromLatin1(text);
    if (!reason.isEmpty())
        message += QStringLiteral(" (%1)").arg(reason);
    throw EComPort(message);
}

void TsComPort::requireOpen(const char *failure) const
{
    if (!FSerial->isOpen())
        fail(failure, QStringLiteral("the port is not open"));
}

// ---- Settings -------------------------------------------------------------------------------------

bool TsComPort::Connected() const
{
    return FSerial->isOpen();
}

void TsComPort::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TsComPort::SetBaudRate(TBaudRate value)
{
    FBaudRate = value;
    applyOrKeep();
}

void TsComPort::SetPort(const QString &value)
{
    // The open port keeps its device; the name counts from the next open.
    FPort = value;
}

void TsComPort::SetStopBits(TStopBits value)
{
    FStopBits = value;
    applyOrKeep();
}

void TsComPort::SetDataBits(TDataBits value)
{
    FDataBits = value;
    applyOrKeep();
}

void TsComPort::SetSyncMethod(TSyncMethod value)
{
    if (Connected())
        fail("Cannot set SyncMethod while connected");
    FSyncMethod = value;
}

void TsComPort::SetBuffer(const BufferSettings &value)
{
    FBuffer = value;
    applyOrKeep();
}

void TsComPort::SetFlowControl(const FlowSettings &value)
{
    FFlow = value;
    applyOrKeep();
}

void TsComPort::SetParity(const ParitySettings &value)
{
    FParity = value;
    applyOrKeep();
}

void TsComPort::SetTimeouts(const TimeoutSettings &value)
{
    // Time-outs are read by each call; nothing to hand to the device.
    FTimeouts = value;
}

void TsComPort::BeginUpdate()
{
    ++FUpdateCount;
}

void TsComPort::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0 && FChangedWhileUpdating) {
        FChangedWhileUpdating = false;
        applySettings();
    }
}

void TsComPort::applyOrKeep()
{
    if (FUpdateCount > 0) {
        FChangedWhileUpdating = true;
        return;
    }
    applySettings();
}

void TsComPort::applySettings()
{
    if (!Connected())
        return;
    QSerialPort &s = *FSerial;
    // Each setting on its own, so a failure says which one the device refused.
    const auto check = [this, &s](bool ok, const char *what) {
        if (ok)
            return;
        const QString reason = s.errorString();
        s.clearError();
        fail("SetCommState function failed", QStringLiteral("%1: %2").arg(QLatin1String(what), reason));
    };
    if (FBaudRate != brCustom)
        check(s.setBaudRate(comport_p::baudOf(FBaudRate)), "baud rate");
    static const QSerialPort::DataBits dataBits[] = {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7,
                                                     QSerialPort::Data8};
    check(s.setDataBits(dataBits[qBound(0, int(FDataBits), 3)]), "data bits");
    // The serial ports here know one or two stop bits only; one and a half is refused rather
    // than quietly turned into one.
    if (FStopBits == sbOne5StopBits)
        fail("SetCommState function failed", QStringLiteral("stop bits: 1.5 stop bits are not supported"));
    check(s.setStopBits(FStopBits == sbTwoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop), "stop bits");
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    check(s.setParity(parities[qBound(0, int(FParity.Bits), 4)]), "parity");
    const bool hardware = FFlow.OutCTSFlow || FFlow.ControlRTS == rtsHandshake;
    const bool software = FFlow.XonXoffIn || FFlow.XonXoffOut;
    check(s.setFlowControl(hardware ? QSerialPort::HardwareControl
                                    : software ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl),
          "flow control");
    applyControlChars();
}

void TsComPort::applyControlChars()
{
    // The XON/XOFF characters, and each direction of software flow control on its own, are what
    // QSerialPort does not set.
    const int fd = FSerial->handle();
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0)
        fail("SetCommState function failed", QStringLiteral("control characters: ") + comport_p::systemText());
    t.c_cc[VSTART] = cc_t(FFlow.XonChar);
    t.c_cc[VSTOP] = cc_t(FFlow.XoffChar);
    t.c_iflag = FFlow.XonXoffOut ? (t.c_iflag | IXON) : (t.c_iflag & ~tcflag_t(IXON));
    t.c_iflag = FFlow.XonXoffIn ? (t.c_iflag | IXOFF) : (t.c_iflag & ~tcflag_t(IXOFF));
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        fail("SetCommState function failed", QStringLiteral("control characters: ") + comport_p::systemText());
}

// ---- Open and close -------------------------------------------------------------------------------

void TsComPort::Open()
{
    if (Connected())
        return;
    if (!notify(TComPortEvent{TComPortEvent::BeforeOpen}))
        return;
    FSerial->setPortName(DevicePath(FPort));
    if (!FSerial->open(QIODevice::ReadWrite)) {
        const QString reason = FSerial->errorString();
        FSerial->clearError();
        fail("Unable to open com port", reason);
    }
    FActiveEvents = Events;
    FLines = comport_p::linesFactory() ? comport_p::linesFactory()(*FSerial)
                                       : std::make_unique<comport_p::SerialPortLines>(*FSerial);
    FErrors = {};
    FXoffHold = false;
    FScanned = 0;
    FWasAbove80 = false;
    FQueued = 0;
    FSignalsKnown = false;
    FPendingEvents.clear();
    try {
        applySettings();
        if (FFlow.ControlDTR != dtrDisable)
            FLines->SetDTR(true);
        if (FFlow.ControlRTS == rtsEnable)
            FLines->SetRTS(true);
    } catch (...) {
        FLines.reset();
        FSerial->close();
        throw;
    }
    if (FActiveEvents.contains(evRing) || FActiveEvents.contains(evBreak) || FActiveEvents.contains(evCTS)
        || FActiveEvents.contains(evDSR) || FActiveEvents.contains(evError) || FActiveEvents.contains(evRLSD)) {
        pollLines(); // the lines as they are now are no change
        FLineTimer.start();
    }
    notify(TComPortEvent{TComPortEvent::AfterOpen});
}

void TsComPort::Close()
{
    if (!Connected())
        return;
    if (!notify(TComPortEvent{TComPortEvent::BeforeClose}))
        return;
    FLineTimer.stop();
    for (TComAsync *op : QList<TComAsync *>(FAsync))
        finish(*op);
    FPendingEvents.clear();
    FLines.reset();
    FSerial->close();
    notify(TComPortEvent{TComPortEvent::AfterClose});
}

// ---- Lines and state ------------------------------------------------------------------------------

int TsComPort::InputCount() const
{
    requireOpen("ClearCommError function failed");
    return int(qMin<qint64>(FSerial->bytesAvailable(), INT_MAX));
}

int TsComPort::OutputCount() const
{
    requireOpen("ClearCommError function failed");
    return int(qMin<qint64>(FSerial->bytesToWrite(), INT_MAX));
}

TComSignals TsComPort::Signals()
{
    requireOpen("GetCommModemStatus function failed");
    TComSignals signals;
    if (!FLines->Signals(&signals))
        fail("GetCommModemStatus function failed");
    return signals;
}

TComStateFlags TsComPort::StateFlags() const
{
    requireOpen("ClearCommError function failed");
    TComSignals signals;
    if (!FLines->Signals(&signals))
        fail("ClearCommError function failed");
    TComStateFlags flags;
    if (FFlow.OutCTSFlow && !signals.contains(csCTS))
        flags.include(fCtlHold);
    if (FFlow.OutDSRFlow && !signals.contains(csDSR))
        flags.include(fDsrHold);
    if (FXoffHold)
        flags.include(fXoffHold);
    return flags;
}

void TsComPort::SetDTR(bool on)
{
    requireOpen("EscapeCommFunction function failed");
    if (!FLines->SetDTR(on))
        fail("EscapeCommFunction function failed");
}

void TsComPort::SetRTS(bool on)
{
    requireOpen("EscapeCommFunction function failed");
    if (!FLines->SetRTS(on))
        fail("EscapeCommFunction function failed");
}

void TsComPort::SetBreak(bool on)
{
    requireOpen("EscapeCommFunction function failed");
    if (!FLines->SetBreak(on))
        fail("EscapeCommFunction function failed");
}

void TsComPort::SetXonXoff(bool on)
{
    requireOpen("EscapeCommFunction function failed");
    if (::tcflow(FSerial->handle(), on ? TCOON : TCOOFF) != 0)
        fail("EscapeCommFunction function failed", comport_p::systemText());
    FXoffHold = !on;
}

void TsComPort::ClearBuffer(bool input, bool output)
{
    requireOpen("PurgeComm function failed");
    QSerialPort::Directions directions;
    if (input)
        directions |= QSerialPort::Input;
    if (output)
        directions |= QSerialPort::Output;
    if (!directions)
        return;
    // Writes waiting for what is dropped end with what they had sent.
    if (output) {
        for (TComAsync *op : QList<TComAsync *>(FAsync)) {
            if (op->Kind == okWrite)
                finish(*op);
        }
    }
    if (!FSerial->clear(directions))
        fail("PurgeComm function failed", FSerial->errorString());
    if (input) {
        FScanned = 0;
        FWasAbove80 = false;
    }
    if (output)
        FQueued = writtenTotal();
}

TComErrors TsComPort::LastErrors()
{
    requireOpen("ClearCommError function failed");
    FErrors = FErrors | FLines->TakeErrors();
    const TComErrors errors = FErrors;
    FErrors = {};
    return errors;
}

// ---- Reading and writing --------------------------------------------------------------------------

QByteArray TsComPort::takeInput(int count)
{
    if (count <= 0)
        return QByteArray();
    QByteArray bytes = FSerial->read(count);
    FScanned = qMax<qint64>(0, FScanned - bytes.size());
    if (FWasAbove80 && FSerial->bytesAvailable() < qint64(FBuffer.InputSize) * 8 / 10)
        FWasAbove80 = false;
    return bytes;
}

QDeadlineTimer TsComPort::readDeadline(int count, bool *immediate) const
{
    const TimeoutSettings &t = FTimeouts;
    *immediate = t.ReadInterval == -1 && t.ReadTotalMultiplier == 0 && t.ReadTotalConstant == 0;
    if (*immediate)
        return QDeadlineTimer(0);
    const qint64 multiplier = t.ReadTotalMultiplier > 0 ? t.ReadTotalMultiplier : 0;
    const qint64 constant = t.ReadTotalConstant > 0 ? t.ReadTotalConstant : 0;
    const qint64 total = multiplier * count + constant;
    return QDeadlineTimer(total > 0 ? total : LongestWaitMs);
}

QDeadlineTimer TsComPort::writeDeadline(int count) const
{
    const qint64 multiplier = FTimeouts.WriteTotalMultiplier > 0 ? FTimeouts.WriteTotalMultiplier : 0;
    const qint64 constant = FTimeouts.WriteTotalConstant > 0 ? FTimeouts.WriteTotalConstant : 0;
    const qint64 total = multiplier * count + constant;
    return QDeadlineTimer(total > 0 ? total : LongestWaitMs);
}

int TsComPort::waitMs(const QDeadlineTimer &deadline) const
{
    return int(qBound<qint64>(0, deadline.remainingTime(), qint64(LongestWaitMs)));
}

QByteArray TsComPort::ReadAvailable(int count)
{
    requireOpen("ReadFile function failed");
    QByteArray bytes = takeInput(count);
    if (DiscardNull)
        bytes.replace(QByteArrayView("\0", 1), QByteArrayView());
    return bytes;
}

QByteArray TsComPort::ReadStr(int count)
{
    TComAsync op;
    ReadStrAsync(count, op);
    WaitForAsync(op);
    return op.Data();
}

int TsComPort::WriteStr(const QByteArray &data)
{
    TComAsync op;
    WriteStrAsync(data, op);
    return WaitForAsync(op);
}

void TsComPort::TransmitChar(char c)
{
    requireOpen("TransmitCommChar function failed");
    // Straight to the device: ahead of whatever waits in the output buffer.
    if (::write(FSerial->handle(), &c, 1) != 1)
        fail("TransmitCommChar function failed", comport_p::systemText());
}

int TsComPort::WriteStrAsync(const QByteArray &data, TComAsync &op)
{
    requireOpen("WriteFile function failed");
    if (op.FPending && op.FPort)
        op.FPort->finish(op);
    op.Kind = okWrite;
    op.Size = int(data.size());
    op.FData.clear();
    op.FDone = 0;
    op.FWriteStart = FQueued;
    if (!data.isEmpty()) {
        if (FSerial->write(data) != data.size())
            fail("WriteFile function failed", FSerial->errorString());
        FQueued += data.size();
    }
    op.FDeadline = writeDeadline(op.Size);
    op.FPort = this;
    op.FPending = true;
    FAsync.append(&op);
    progressWrite(op);
    return op.Transferred();
}

int TsComPort::ReadStrAsync(int count, TComAsync &op)
{
    requireOpen("ReadFile function failed");
    if (op.FPending && op.FPort)
        op.FPort->finish(op);
    op.Kind = okRead;
    op.Size = qMax(0, count);
    op.FData.clear();
    op.FDone = 0;
    op.FGotAny = false;
    op.FDeadline = readDeadline(op.Size, &op.FImmediate);
    op.FInterval = QDeadlineTimer(QDeadlineTimer::Forever);
    op.FPort = this;
    op.FPending = true;
    FAsync.append(&op);
    if (op.FImmediate) {
        // "What is there" includes what the device holds but has not been fetched yet.
        ++FBlocking;
        FSerial->waitForReadyRead(0);
        --FBlocking;
        schedulePendingEvents();
    }
    progressRead(op);
    return op.Transferred();
}

bool TsComPort::progressRead(TComAsync &op)
{
    if (!op.FPending)
        return true;
    const QByteArray bytes = takeInput(op.Size - int(op.FData.size()));
    if (!bytes.isEmpty()) {
        op.FData += DiscardNull ? QByteArray(bytes).replace(QByteArrayView("\0", 1), QByteArrayView()) : bytes;
        op.FGotAny = true;
        if (FTimeouts.ReadInterval > 0)
            op.FInterval = QDeadlineTimer(FTimeouts.ReadInterval);
    }
    if (op.FData.size() >= op.Size || op.FImmediate || op.FDeadline.hasExpired()
        || (op.FGotAny && op.FInterval.hasExpired())) {
        finish(op);
        return true;
    }
    return false;
}

qint64 TsComPort::writtenTotal() const
{
    // What left the port's own buffer has gone to the device. (QSerialPort reports written bytes
    // only later, through the event loop, so its signal cannot count them during a wait.)
    return FQueued - FSerial->bytesToWrite();
}

bool TsComPort::progressWrite(TComAsync &op)
{
    if (!op.FPending)
        return true;
    op.FDone = int(qBound<qint64>(0, writtenTotal() - op.FWriteStart, qint64(op.Size)));
    if (op.FDone >= op.Size || op.FDeadline.hasExpired()) {
        finish(op);
        return true;
    }
    return false;
}

void TsComPort::finish(TComAsync &op)
{
    if (op.Kind == okWrite)
        op.FDone = int(qBound<qint64>(0, writtenTotal() - op.FWriteStart, qint64(op.Size)));
    op.FPending = false;
    FAsync.removeOne(&op);
}

int TsComPort::WaitForAsync(TComAsync &op)
{
    if (!op.FPending)
        return op.Transferred();
    if (op.FPort != this)
        fail("Invalid Async parameter");
    requireOpen(op.Kind == okWrite ? "WriteFile function failed" : "ReadFile function failed");
    ++FBlocking;
    const auto unblock = qScopeGuard([this] {
        --FBlocking;
        schedulePendingEvents();
    });
    QPointer<TsComPort> self(this);
    while (op.FPending) {
        const bool done = op.Kind == okRead ? progressRead(op) : progressWrite(op);
        if (done)
            break;
        int ms = waitMs(op.FDeadline);
        if (op.Kind == okRead && op.FGotAny)
            ms = qMin(ms, waitMs(op.FInterval));
        if (ms <= 0) {
            finish(op);
            break;
        }
        FSerial->clearError();
        const bool moved = op.Kind == okRead ? FSerial->waitForReadyRead(ms) : FSerial->waitForBytesWritten(ms);
        if (!self)
            return 0;
        if (!moved && FSerial->error() != QSerialPort::TimeoutError && FSerial->error() != QSerialPort::NoError) {
            // The device failed: the operation ends with what it has.
            FSerial->clearError();
            finish(op);
        }
    }
    return op.Transferred();
}

bool TsComPort::IsAsyncCompleted(TComAsync &op)
{
    if (!op.FPending)
        return true;
    if (op.FPort != this || !Connected())
        fail("Unable to get async status");
    ++FBlocking;
    // Takes in what has arrived, or lets go what can go, without waiting.
    if (op.Kind == okRead)
        FSerial->waitForReadyRead(0);
    else
        FSerial->waitForBytesWritten(0);
    --FBlocking;
    if (op.Kind == okRead)
        progressRead(op);
    else
        progressWrite(op);
    schedulePendingEvents();
    return !op.FPending;
}

void TsComPort::AbortAllAsync()
{
    requireOpen("PurgeComm function failed");
    bool unsent = false;
    for (TComAsync *op : QList<TComAsync *>(FAsync)) {
        if (op->Kind == okRead) {
            progressRead(*op);
        } else {
            progressWrite(*op);
            unsent = unsent || op->FPending;
        }
        if (op->FPending)
            finish(*op);
    }
    if (unsent) {
        if (!FSerial->clear(QSerialPort::Output))
            fail("PurgeComm function failed", FSerial->errorString());
        FQueued = writtenTotal();
    }
}

// ---- Events ---------------------------------------------------------------------------------------

void TsComPort::onReadyRead()
{
    // Pending reads take what arrives first, in the order they were started.
    for (TComAsync *op : QList<TComAsync *>(FAsync)) {
        if (op->Kind == okRead)
            progressRead(*op);
    }
    const qint64 available = FSerial->bytesAvailable();
    if (available <= FScanned)
        return;
    bool flag = false;
    if (FActiveEvents.contains(evRxFlag))
        flag = FSerial->peek(available).indexOf(EventChar, FScanned) >= 0;
    FScanned = available;
    if (FActiveEvents.contains(evRxChar)) {
        TComPortEvent event{TComPortEvent::RxChar};
        event.count = int(qMin<qint64>(available, INT_MAX));
        post(event);
    }
    if (flag)
        post(TComPortEvent{TComPortEvent::RxFlag});
    if (FActiveEvents.contains(evRx80Full) && FBuffer.InputSize > 0 && !FWasAbove80
        && available >= qint64(FBuffer.InputSize) * 8 / 10) {
        FWasAbove80 = true;
        post(TComPortEvent{TComPortEvent::Rx80Full});
    }
}

void TsComPort::onBytesWritten(qint64)
{
    for (TComAsync *op : QList<TComAsync *>(FAsync)) {
        if (op->Kind == okWrite)
            progressWrite(*op);
    }
    if (FSerial->bytesToWrite() == 0 && FActiveEvents.contains(evTxEmpty))
        post(TComPortEvent{TComPortEvent::TxEmpty});
}

void TsComPort::pollLines()
{
    if (!FLines)
        return;
    TComSignals now;
    if (FLines->Signals(&now)) {
        if (FSignalsKnown) {
            if (FActiveEvents.contains(evRing) && now.contains(csRing) && !FLastSignals.contains(csRing))
                post(TComPortEvent{TComPortEvent::Ring});
            const auto change = [&](TComSignal line, TComEvent mask, TComPortEvent::Kind kind) {
                if (FActiveEvents.contains(mask) && now.contains(line) != FLastSignals.contains(line)) {
                    TComPortEvent event{kind};
                    event.on = now.contains(line);
                    post(event);
                }
            };
            if (FLines->TakeBreak() && FActiveEvents.contains(evBreak))
                post(TComPortEvent{TComPortEvent::Break});
            change(csCTS, evCTS, TComPortEvent::CTSChange);
            change(csDSR, evDSR, TComPortEvent::DSRChange);
            const TComErrors errors = FLines->TakeErrors();
            if (!errors.isEmpty()) {
                FErrors = FErrors | errors;
                if (FActiveEvents.contains(evError)) {
                    TComPortEvent event{TComPortEvent::Error};
                    event.errors = errors;
                    post(event);
                }
            }
            change(csRLSD, evRLSD, TComPortEvent::RLSDChange);
        }
        FLastSignals = now;
        FSignalsKnown = true;
    }
}

void TsComPort::post(const TComPortEvent &event)
{
    FPendingEvents.append(event);
    schedulePendingEvents();
}

void TsComPort::schedulePendingEvents()
{
    // Inside a blocking wait the events keep until the wait is over.
    if (FPendingEvents.isEmpty() || FFlushScheduled || FBlocking > 0)
        return;
    FFlushScheduled = true;
    QTimer::singleShot(0, this, &TsComPort::flushEvents);
}

void TsComPort::flushEvents()
{
    FFlushScheduled = false;
    // A nested loop (a dialog the server opened from inside an event) leaves the queue to the
    // delivery that is still running, so events keep their order.
    if (FFlushing || FBlocking > 0)
        return;
    FFlushing = true;
    QPointer<TsComPort> self(this);
    while (!FPendingEvents.isEmpty() && Connected()) {
        const TComPortEvent event = FPendingEvents.takeFirst();
        try {
            if (OnEvent)
                OnEvent(event);
        } catch (...) {
            // One failed delivery must not stop the port.
        }
        if (!self)
            return;
    }
    FPendingEvents.clear();
    FFlushing = false;
}

bool TsComPort::notify(const TComPortEvent &event)
{
    QPointer<TsComPort> self(this);
    if (OnEvent) {
        const auto handler = OnEvent;
        handler(event);
    }
    return !self.isNull();
}
