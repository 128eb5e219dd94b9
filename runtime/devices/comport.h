#pragma once
// TsComPort: a serial port with the settings, events and operations the serial-port wrapper
// relies on, over QSerialPort. "COMn" names the device /dev/ttyS(n-1); any other name is a device
// path. The modem lines (CTS, DSR, ring, carrier) are read every few milliseconds while the port
// is open and their changes become events; they, DTR, RTS and the break state go through a
// ComLines backend, which tests replace with a fake.
//
// Everything runs on the GUI thread: arriving data, written data and line changes are noticed
// through the event loop and handed to OnEvent from it, in order and one at a time, never from
// inside a blocking call; a port closed or freed from inside OnEvent stops delivering at once.
//
// ReadStr, WriteStr and WaitForAsync block the GUI thread, but never longer than the time-outs
// say; where the time-outs set no limit, LongestWaitMs does.
//
// Failures raise EComPort with the texts the port has always used ("Unable to open com port",
// "ReadFile function failed" ...), followed by the reason in brackets where one is known.

#include "runtime/devices/devicetypes.h"

#include "core/errors.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QSerialPort;
class TsComPort;

class EComPort : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// The modem lines and line conditions of an open port.
class ComLines {
public:
    virtual ~ComLines() = default;
    // The lines that are on; false when they cannot be read.
    virtual bool Signals(TComSignals *signals) = 0;
    // A break seen, and errors found, since the last call.
    virtual bool TakeBreak() { return false; }
    virtual TComErrors TakeErrors() { return {}; }
    virtual bool SetDTR(bool on) = 0;
    virtual bool SetRTS(bool on) = 0;
    virtual bool SetBreak(bool on) = 0;
};
using ComLinesFactory = std::function<std::unique_ptr<ComLines>(QSerialPort &port)>;

// One asynchronous read or write. It lives with whoever started it (the wrapper's record); the
// port forgets it when it goes.
class TComAsync {
public:
    TComAsync() = default;
    ~TComAsync();
    TComAsync(const TComAsync &) = delete;
    TComAsync &operator=(const TComAsync &) = delete;

    TOperationKind Kind = okWrite;
    // The bytes asked for (a read) or handed over (a write).
    int Size = 0;
    // What a read brought in.
    const QByteArray &Data() const { return FData; }
    bool Pending() const { return FPending; }
    // The bytes moved so far.
    int Transferred() const;

private:
    friend class TsComPort;
    QPointer<TsComPort> FPort;
    bool FPending = false;
    QByteArray FData;
    qint64 FWriteStart = 0; // the port's count of queued bytes before this write
    QDeadlineTimer FDeadline;
    bool FGotAny = false;
    bool FImmediate = false; // a read that takes what is there and returns
    int FDone = 0;           // a write's bytes gone to the line
    QDeadlineTimer FInterval;
};

struct TComPortEvent {
    enum Kind {
        BeforeOpen,
        AfterOpen,
        BeforeClose,
        AfterClose,
        RxChar,
        TxEmpty,
        RxFlag,
        Ring,
        Break,
        CTSChange,
        DSRChange,
        Error,
        RLSDChange,
        Rx80Full
    };
    explicit TComPortEvent(Kind k) : kind(k) {}

    Kind kind;
    int count = 0;      // RxChar: bytes waiting
    bool on = false;    // line changes: the new state
    TComErrors errors;  // Error
};

class TsComPort : public QObject {
    Q_OBJECT

public:
    struct BufferSettings {
        int InputSize = 1024;
        int OutputSize = 1024;
    };
    struct FlowSettings {
        bool OutCTSFlow = false;
        bool OutDSRFlow = false;
        TDTRFlowControl ControlDTR = dtrDisable;
        TRTSFlowControl ControlRTS = rtsDisable;
        bool XonXoffOut = false;
        bool XonXoffIn = false;
        bool DSRSensitivity = false;
        bool TxContinueOnXoff = false;
        char XonChar = 17;
        char XoffChar = 19;
        // fcHardware, fcSoftware and fcNone set the flags they stand for; any other mix reads
        // as fcCustom.
        TFlowControl FlowControl() const;
        void SetFlowControl(TFlowControl value);
    };
    struct ParitySettings {
        TParityBits Bits = prNone;
        bool Check = false;
        bool Replace = false;
        char ReplaceChar = 0;
    };
    struct TimeoutSettings {
        // -1 stands for "no limit / return at once" as the port's time-outs have always used it.
        int ReadInterval = -1;
        int ReadTotalMultiplier = 0;
        int ReadTotalConstant = 0;
        int WriteTotalMultiplier = 100;
        int WriteTotalConstant = 1000;
    };

    // The longest a blocking call waits where the time-outs set no limit.
    static constexpr int LongestWaitMs = 10000;

    explicit TsComPort(QObject *parent = nullptr);
    // Closes the port first (without events).
    ~TsComPort() override;

    // The backend of the modem lines of every port opened from now on; null restores the one
    // over QSerialPort.
    static void SetLinesFactory(ComLinesFactory factory);
    // "COMn" (letter case ignored, n from 1) gives /dev/ttyS(n-1); every other name is a path.
    static QString DevicePath(const QString &portName);
    // Where the "COMn" devices are ("/dev"); tests that must not touch real ports move it.
    static void SetDeviceFolder(const QString &folder);

    std::function<void(const TComPortEvent &)> OnEvent;

    // ---- Settings (applied at once to an open port, or at EndUpdate inside an update bracket) --
    bool Connected() const;
    void SetConnected(bool value);
    TBaudRate BaudRate() const { return FBaudRate; }
    void SetBaudRate(TBaudRate value);
    const QString &Port() const { return FPort; }
    void SetPort(const QString &value);
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits value);
    TDataBits DataBits() const { return FDataBits; }
    void SetDataBits(TDataBits value);
    bool DiscardNull = false;
    char EventChar = 0;
    // Taken when the port opens.
    TComEvents Events{evRxChar, evTxEmpty, evRxFlag, evRing, evBreak, evCTS, evDSR, evError, evRLSD, evRx80Full};
    TSyncMethod SyncMethod() const { return FSyncMethod; }
    void SetSyncMethod(TSyncMethod value);
    const BufferSettings &Buffer() const { return FBuffer; }
    void SetBuffer(const BufferSettings &value);
    const FlowSettings &FlowControl() const { return FFlow; }
    void SetFlowControl(const FlowSettings &value);
    const ParitySettings &Parity() const { return FParity; }
    void SetParity(const ParitySettings &value);
    const TimeoutSettings &Timeouts() const { return FTimeouts; }
    void SetTimeouts(const TimeoutSettings &value);

    void BeginUpdate();
    void EndUpdate();

    // ---- Operations -----------------------------------------------------------------------------
    void Open();
    void Close();
    int InputCount() const;
    int OutputCount() const;
    TComSignals Signals();
    TComStateFlags StateFlags() const;
    void SetDTR(bool on);
    void SetRTS(bool on);
    // False holds the output as a received XOFF would; true lets it go again.
    void SetXonXoff(bool on);
    void SetBreak(bool on);
    void ClearBuffer(bool input, bool output);
    // The errors since the last call.
    TComErrors LastErrors();
    // Waits as the read time-outs say; the bytes read (at most count).
    QByteArray ReadStr(int count);
    // What is waiting now, at most count bytes, without waiting.
    QByteArray ReadAvailable(int count);
    // Waits as the write time-outs say; the bytes that left for the line.
    int WriteStr(const QByteArray &data);
    // One character ahead of everything waiting to be sent.
    void TransmitChar(char c);

    int WriteStrAsync(const QByteArray &data, TComAsync &op);
    int ReadStrAsync(int count, TComAsync &op);
    // Waits until the operation is over (or its time-out has passed); the bytes moved.
    int WaitForAsync(TComAsync &op);
    bool IsAsyncCompleted(TComAsync &op);
    // Ends every pending operation with what it has moved; unsent bytes are dropped.
    void AbortAllAsync();

private:
    friend class TComAsync;
    void applySettings();
    void applyOrKeep();
    void applyControlChars();
    void requireOpen(const char *failure) const;
    [[noreturn]] void fail(const char *text, const QString &reason = QString()) const;
    // The deadline of a read of `count` bytes, and whether it returns at once with what is there.
    QDeadlineTimer readDeadline(int count, bool *immediate) const;
    QDeadlineTimer writeDeadline(int count) const;
    int waitMs(const QDeadlineTimer &deadline) const;
    QByteArray takeInput(int count);
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void pollLines();
    // Moves the operation on without waiting; true once it is over.
    bool progressRead(TComAsync &op);
    bool progressWrite(TComAsync &op);
    // The bytes handed to the output that have gone to the device.
    qint64 writtenTotal() const;
    void finish(TComAsync &op);
    void post(const TComPortEvent &event);
    void schedulePendingEvents();
    void flushEvents();
    // Calls OnEvent; false when the port was freed meanwhile.
    bool notify(const TComPortEvent &event);

    QSerialPort *FSerial = nullptr;
    std::unique_ptr<ComLines> FLines;
    QTimer FLineTimer;
    TComEvents FActiveEvents;
    TBaudRate FBaudRate = br9600;
    QString FPort = QStringLiteral("COM1");
    TStopBits FStopBits = sbOneStopBit;
    TDataBits FDataBits = dbEight;
    TSyncMethod FSyncMethod = smThreadSync;
    BufferSettings FBuffer;
    FlowSettings FFlow;
    ParitySettings FParity;
    TimeoutSettings FTimeouts;
    int FUpdateCount = 0;
    bool FChangedWhileUpdating = false;

    TComSignals FLastSignals;
    bool FSignalsKnown = false;
    TComErrors FErrors;
    bool FXoffHold = false;
    qint64 FScanned = 0;       // bytes at the front of the input already looked at for events
    bool FWasAbove80 = false;
    qint64 FQueued = 0;        // bytes handed to the output since the port opened
    int FBlocking = 0;         // inside a blocking wait
    QList<TComAsync *> FAsync; // pending operations
    QList<TComPortEvent> FPendingEvents;
    bool FFlushScheduled = false;
    bool FFlushing = false;
};
