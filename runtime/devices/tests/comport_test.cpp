// The serial-port wrapper over a pseudo-terminal pair (data) and fake modem lines: settings and
// their defaults, the texts of failures, data both ways with the port's events, time-outs that
// bound every wait, asynchronous operations whose data the server can read, the output held and
// released, and a port closed or freed from inside its own event.

#include "runtime/devices/mcomport.h"

#include "ptypair.h"
#include "recordingprompts.h"

#include "runtime/objects/classbuilder.h"

#include "core/cachelist.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using devtest::FakeLineState;
using devtest::FakeLines;
using devtest::PtyPair;
using devtest::waitUntil;

struct SentEvent {
    QString name;
    QByteArray args;
};

class ComPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TsComPort::SetLinesFactory([state = lines](QSerialPort &) { return std::make_unique<FakeLines>(state); });
        port.reset(createWrapper<TMComPort>(nullptr));
        port->SetOref(QStringLiteral("21"));
        port->OnEvent = [this](TMComponent *, const QString &name, QByteArray &args) {
            events.append({name, args});
            if (onEvent)
                onEvent(name, args);
        };
        port->OnIsEventBound = [this](const TMComponent *, const QString &name) { return bound.contains(name); };
    }

    void TearDown() override
    {
        port.reset();
        TsComPort::SetLinesFactory(nullptr);
    }

    static void set(TMComponent &w, const char *property, const QByteArray &text)
    {
        w.classInfo().FindProperty(QString::fromLatin1(property))->SetText(w, text);
    }
    static QByteArray get(TMComponent &w, const char *property)
    {
        return w.classInfo().FindProperty(QString::fromLatin1(property))->GetText(w);
    }
    QByteArray call(const QString &method, std::initializer_list<TCacheList::Value> args = {})
    {
        return port->CallMethod(method, TCacheList::Build(args));
    }

    // Opens the port on the pair's device end.
    void openOnPty()
    {
        ASSERT_TRUE(pty.isOpen());
        set(*port, "Port", pty.path().toLocal8Bit());
        set(*port, "Connected", "True");
        ASSERT_EQ(get(*port, "Connected"), "True");
        events.clear();
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const SentEvent &e : events)
            names << e.name;
        return names;
    }
    QStringList promptTexts() const { return prompts.texts(); }

    std::shared_ptr<FakeLineState> lines = std::make_shared<FakeLineState>();
    PtyPair pty;
    devtest::RecordingPrompts prompts;
    std::unique_ptr<TMComPort> port;
    QList<SentEvent> events;
    QStringList bound;
    std::function<void(const QString &, QByteArray &)> onEvent;
};

TEST_F(ComPortTest, ANewPortHasTheLibrarysDefaultsAndCharacterSettingsTakeOneCharacter)
{
    struct Case {
        TMComponent *wrapper;
        const char *property;
        QByteArray text;
    };
    const QList<Case> defaults = {
        {port.get(), "Port", "COM1"},
        {port.get(), "BaudRate", "br9600"},
        {port.get(), "Connected", "False"},
        {port.get(), "StopBits", "sbOneStopBit"},
        {port.get(), "DataBits", "dbEight"},
        {port.get(), "SyncMethod", "smThreadSync"},
        {port.get(), "EventChar", QByteArray(1, '\0')},
        {port.get(), "Events", TCacheList::Build({"evRxChar", "evTxEmpty", "evRxFlag", "evRing", "evBreak", "evCTS",
                                                  "evDSR", "evError", "evRLSD", "evRx80Full"})},
        {port->Buffer(), "InputSize", "1024"},
        {port->Buffer(), "OutputSize", "1024"},
        {port->Timeouts(), "ReadInterval", "-1"},
        {port->Timeouts(), "ReadTotalMultiplier", "0"},
        {port->Timeouts(), "ReadTotalConstant", "0"},
        {port->Timeouts(), "WriteTotalMultiplier", "100"},
        {port->Timeouts(), "WriteTotalConstant", "1000"},
        {port->FlowControl(), "XonChar", "\x11"},
        {port->FlowControl(), "XoffChar", "\x13"},
        {port->FlowControl(), "FlowControl", "fcNone"},
        {port->Parity(), "Bits", "prNone"},
        {port->Parity(), "Check", "False"},
        {port->Parity(), "ReplaceChar", QByteArray(1, '\0')},
    };
    for (const Case &c : defaults)
        EXPECT_EQ(get(*c.wrapper, c.property), c.text) << c.property;

    set(*port->FlowControl(), "XonChar", "");
    EXPECT_EQ(get(*port->FlowControl(), "XonChar"), QByteArray(1, '\0'));
    EXPECT_EQ(port->Port().FlowControl().XonChar, 0);
    set(*port, "EventChar", "#ignored");
    EXPECT_EQ(get(*port, "EventChar"), "#");
    // The flow-control kind stands for its flags, and a mix reads as custom.
    set(*port->FlowControl(), "FlowControl", "fcHardware");
    EXPECT_EQ(get(*port->FlowControl(), "OutCTSFlow"), "True");
    EXPECT_EQ(get(*port->FlowControl(), "ControlRTS"), "rtsHandshake");
    set(*port->FlowControl(), "XonXoffIn", "True");
    EXPECT_EQ(get(*port->FlowControl(), "FlowControl"), "fcCustom");
    // The settings wrappers come with the port; the server cannot make them alone.
    EXPECT_EQ(port->Buffer()->parent(), port.get());
    EXPECT_FALSE(TMComBuffer::staticClassInfo().IsCreatable());
    EXPECT_TRUE(TMComPort::staticClassInfo().IsCreatable());
}

TEST_F(ComPortTest, DeviceNamesAndTheTextsOfFailuresOnAClosedPort)
{
    struct Name {
        const char *in;
        const char *path;
    };
    for (const Name &n : {Name{"COM1", "/dev/ttyS0"}, Name{"com12", "/dev/ttyS11"}, Name{"COM0", "COM0"},
                          Name{"COMx", "COMx"}, Name{"/dev/pts/3", "/dev/pts/3"}, Name{"ttyUSB0", "ttyUSB0"}})
        EXPECT_EQ(TsComPort::DevicePath(QString::fromLatin1(n.in)), QString::fromLatin1(n.path)) << n.in;

    // Opening a device that is not there raises and leaves the port closed.
    set(*port, "Port", "/nonexistent/ttyKorvel");
    try {
        set(*port, "Connected", "True");
        ADD_FAILURE() << "no exception";
    } catch (const EComPort &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Unable to open com port"))) << e.message().toStdString();
    }
    EXPECT_EQ(get(*port, "Connected"), "False");
    EXPECT_TRUE(eventNames().contains(QStringLiteral("OnBeforeOpen")));
    EXPECT_FALSE(eventNames().contains(QStringLiteral("OnAfterOpen")));

    const QList<QPair<const char *, const char *>> failures = {
        {"InputCount", "ClearCommError function failed"},   {"OutputCount", "ClearCommError function failed"},
        {"StateFlags", "ClearCommError function failed"},   {"LastErrors", "ClearCommError function failed"},
        {"Signals", "GetCommModemStatus function failed"},  {"SetDTR", "EscapeCommFunction function failed"},
        {"SetRTS", "EscapeCommFunction function failed"},   {"SetXonXoff", "EscapeCommFunction function failed"},
        {"SetBreak", "EscapeCommFunction function failed"}, {"ClearBuffer", "PurgeComm function failed"},
        {"AbortAllAsync", "PurgeComm function failed"},     {"WriteStr", "WriteFile function failed"},
        {"ReadStr", "ReadFile function failed"},            {"TransmitChar", "TransmitCommChar function failed"},
        {"WaitForAsync", "Invalid Async parameter"},        {"IsAsyncCompleted", "Invalid Async parameter"},
    };
    for (const auto &[method, text] : failures) {
        EXPECT_EQ(call(QString::fromLatin1(method)), "") << method;
        ASSERT_FALSE(promptTexts().isEmpty());
        EXPECT_TRUE(promptTexts().last().startsWith(QStringLiteral("MethodName: %1 ExceptionMessage: %2")
                                                        .arg(QString::fromLatin1(method), QString::fromLatin1(text))))
            << promptTexts().last().toStdString();
    }
    // A record that is no TMAsync is refused the same way.
    call("ReadStrAsync", {5, port->Handle()});
    EXPECT_EQ(promptTexts().last(), QStringLiteral("MethodName: ReadStrAsync ExceptionMessage: Invalid Async parameter"));
    const qsizetype shown = promptTexts().size();
    EXPECT_EQ(call("ReadString"), "");
    EXPECT_EQ(promptTexts().size(), shown);
}

TEST_F(ComPortTest, ArrivingBytesAreCountedAndReadFromInsideTheEvent)
{
    openOnPty();
    QByteArray readInside;
    Qt::HANDLE eventThread = nullptr;
    onEvent = [&](const QString &name, QByteArray &args) {
        if (name != QLatin1String("OnRxChar"))
            return;
        eventThread = QThread::currentThreadId();
        readInside = call("ReadStr", {TCacheList(args).GetPieceInt(2)});
    };
    pty.write("AB");
    ASSERT_TRUE(waitUntil([&] { return !readInside.isEmpty(); }));
    EXPECT_EQ(events.first().name, QStringLiteral("OnRxChar"));
    EXPECT_EQ(events.first().args, TCacheList::Build({"21", 2}));
    EXPECT_EQ(readInside, "AB");
    EXPECT_EQ(eventThread, QThread::currentThreadId()); // the GUI thread
    onEvent = nullptr;

    // With the default time-outs a read takes what is there at once.
    pty.write("xyz");
    ASSERT_TRUE(waitUntil([&] { return call("InputCount") == "3"; }));
    EXPECT_EQ(call("ReadStr", {10}), "xyz");
    EXPECT_EQ(call("InputCount"), "0");

    // The event character and a nearly full input buffer have events of their own.
    set(*port, "EventChar", "#");
    set(*port->Buffer(), "InputSize", "10");
    events.clear();
    pty.write("ab#cdefgh");
    ASSERT_TRUE(waitUntil([&] { return eventNames().contains(QStringLiteral("OnRx80Full")); }));
    EXPECT_EQ(eventNames(), (QStringList{"OnRxChar", "OnRxFlag", "OnRx80Full"}));
    call("ClearBuffer", {"True", "False"});
    EXPECT_EQ(call("InputCount"), "0");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ComPortTest, ABoundRxBufGetsTheBytesAndAnUnboundOneLeavesThemWaiting)
{
    openOnPty();
    pty.write("kept");
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(eventNames(), QStringList{"OnRxChar"});
    EXPECT_EQ(call("InputCount"), "4");

    bound << QStringLiteral("OnRxBuf");
    events.clear();
    pty.write("more");
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(eventNames(), (QStringList{"OnRxChar", "OnRxBuf"}));
    EXPECT_EQ(events[1].args, TCacheList::Build({"21", "keptmore", 8}));
    EXPECT_EQ(call("InputCount"), "0");
}

TEST_F(ComPortTest, WrittenBytesReachTheOtherEndAndTransmitCharGoesFirst)
{
    openOnPty();
    EXPECT_EQ(call("WriteStr", {"hello"}), "5");
    EXPECT_EQ(pty.read(5), "hello");
    ASSERT_TRUE(waitUntil([&] { return eventNames().contains(QStringLiteral("OnTxEmpty")); }));

    // Queued asynchronously, then a character sent ahead of it.
    std::unique_ptr<TMAsync> async(createWrapper<TMAsync>(nullptr));
    call("WriteStrAsync", {"queued", async->Handle()});
    call("TransmitChar", {"!x"});
    EXPECT_EQ(pty.read(7), "!queued");
    EXPECT_EQ(call("WaitForAsync", {async->Handle()}), "6");
    EXPECT_EQ(call("IsAsyncCompleted", {async->Handle()}), "True");
    EXPECT_EQ(get(*async, "Kind"), "okWrite");
    EXPECT_EQ(get(*async, "Size"), "6");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ComPortTest, AnAsynchronousReadKeepsItsBytesForTheServer)
{
    openOnPty();
    set(*port->Timeouts(), "ReadInterval", "0");
    set(*port->Timeouts(), "ReadTotalConstant", "2000");
    std::unique_ptr<TMAsync> async(createWrapper<TMAsync>(nullptr));
    EXPECT_EQ(call("ReadStrAsync", {4, async->Handle()}), "0");
    EXPECT_EQ(call("IsAsyncCompleted", {async->Handle()}), "False");
    pty.write("wxyz");
    EXPECT_EQ(call("WaitForAsync", {async->Handle()}), "4");
    EXPECT_EQ(call("IsAsyncCompleted", {async->Handle()}), "True");
    EXPECT_EQ(get(*async, "Data"), "wxyz");
    EXPECT_EQ(get(*async, "Kind"), "okRead");
    // The read took the bytes: nothing is left to announce.
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(eventNames().contains(QStringLiteral("OnRxChar")));

    // Aborted, a pending read ends with what it had.
    call("ReadStrAsync", {10, async->Handle()});
    pty.write("ab");
    waitUntil([&] { return get(*async, "Data") == "ab"; }, 2000);
    call("AbortAllAsync");
    EXPECT_EQ(call("IsAsyncCompleted", {async->Handle()}), "True");
    EXPECT_EQ(call("WaitForAsync", {async->Handle()}), "2");
    EXPECT_EQ(get(*async, "Data"), "ab");
    // The record going first leaves the port nothing to trip over.
    call("ReadStrAsync", {10, async->Handle()});
    async.reset();
    call("AbortAllAsync");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ComPortTest, BlockingCallsWaitNoLongerThanTheirTimeOuts)
{
    openOnPty();
    QElapsedTimer clock;
    // A total read time-out: nothing comes, the read gives up after it.
    set(*port->Timeouts(), "ReadInterval", "0");
    set(*port->Timeouts(), "ReadTotalConstant", "200");
    clock.start();
    EXPECT_EQ(call("ReadStr", {5}), "");
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_LT(clock.elapsed(), 2000);
    // Some bytes and then silence: the interval ends the read long before the total would.
    set(*port->Timeouts(), "ReadInterval", "30");
    set(*port->Timeouts(), "ReadTotalConstant", "5000");
    pty.write("ab");
    clock.start();
    EXPECT_EQ(call("ReadStr", {5}), "ab");
    EXPECT_LT(clock.elapsed(), 2000);

    // Output held as by a received XOFF: the write gives up after its time-out with nothing sent.
    set(*port->Timeouts(), "WriteTotalMultiplier", "0");
    set(*port->Timeouts(), "WriteTotalConstant", "200");
    call("SetXonXoff", {"False"});
    EXPECT_EQ(call("StateFlags"), TCacheList::Build({"fXoffHold"}));
    clock.start();
    EXPECT_EQ(call("WriteStr", {"held"}), "0");
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(pty.read(4, 200), "");
    // Released, what waited goes out.
    call("SetXonXoff", {"True"});
    EXPECT_EQ(call("StateFlags"), "");
    EXPECT_EQ(pty.read(4), "held");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ComPortTest, ModemLinesAndLineConditionsBecomeEvents)
{
    openOnPty();
    EXPECT_EQ(call("Signals"), "");
    lines->signals = TComSignals{csCTS, csDSR};
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(call("Signals"), TCacheList::Build({"csCTS", "csDSR"}));
    EXPECT_EQ(events[0].name, QStringLiteral("OnCTSChange"));
    EXPECT_EQ(events[0].args, TCacheList::Build({"21", "True"}));
    EXPECT_EQ(events[1].name, QStringLiteral("OnDSRChange"));

    events.clear();
    lines->signals = TComSignals{csDSR, csRing, csRLSD};
    lines->breakSeen = true;
    lines->errors = TComErrors{ceFrame, ceRxParity};
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 5; }));
    EXPECT_EQ(eventNames(), (QStringList{"OnRing", "OnBreak", "OnCTSChange", "OnError", "OnRLSDChange"}));
    EXPECT_EQ(events[2].args, TCacheList::Build({"21", "False"}));
    EXPECT_EQ(events[3].args, TCacheList::Build({"21", TCacheList::Build({"ceFrame", "ceRxParity"})}));
    EXPECT_EQ(call("LastErrors"), TCacheList::Build({"ceFrame", "ceRxParity"}));
    EXPECT_EQ(call("LastErrors"), "");

    // The port's own lines, and a hold that the lines cause.
    call("SetDTR", {"True"});
    call("SetRTS", {"1"});
    call("SetBreak", {"True"});
    EXPECT_TRUE(lines->dtr && lines->rts && lines->breakOn);
    call("SetBreak", {"False"});
    EXPECT_FALSE(lines->breakOn);
    set(*port->FlowControl(), "OutCTSFlow", "True");
    EXPECT_EQ(call("StateFlags"), TCacheList::Build({"fCtlHold"}));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ComPortTest, SettingsOnAnOpenPortAndThePortsOwnEvents)
{
    ASSERT_TRUE(pty.isOpen());
    set(*port, "Port", pty.path().toLocal8Bit());
    call("Open");
    EXPECT_EQ(eventNames(), (QStringList{"OnBeforeOpen", "OnAfterOpen"}));
    EXPECT_EQ(lines->dtr, false); // ControlDTR is dtrDisable
    set(*port, "BaudRate", "br115200");
    EXPECT_THROW(set(*port, "SyncMethod", "smNone"), EComPort);
    EXPECT_EQ(get(*port, "SyncMethod"), "smThreadSync");
    // One and a half stop bits are what this platform's ports cannot do.
    try {
        set(*port, "StopBits", "sbOne5StopBits");
        ADD_FAILURE() << "no exception";
    } catch (const EComPort &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("SetCommState function failed"))) << e.message().toStdString();
    }
    // Inside an update bracket nothing is applied until it closes.
    call("BeginUpdate");
    set(*port, "StopBits", "sbOne5StopBits");
    set(*port, "BaudRate", "br19200");
    set(*port, "StopBits", "sbOneStopBit");
    call("EndUpdate");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
    events.clear();
    set(*port, "Connected", "False");
    EXPECT_EQ(eventNames(), (QStringList{"OnBeforeClose", "OnAfterClose"}));
    EXPECT_NO_THROW(set(*port, "SyncMethod", "smNone"));
}

TEST_F(ComPortTest, APortClosedOrFreedFromInsideItsOwnEventStopsCleanly)
{
    openOnPty();
    onEvent = [&](const QString &name, QByteArray &) {
        if (name == QLatin1String("OnRxChar"))
            call("Close");
    };
    lines->signals = TComSignals{csCTS};
    pty.write("x");
    ASSERT_TRUE(waitUntil([&] { return get(*port, "Connected") == "False"; }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(eventNames().count(QStringLiteral("OnRxChar")), 1);

    // Freed by the server from inside an event: the wrapper goes once its event is over.
    openOnPty();
    QPointer<TMComPort> watched(port.get());
    onEvent = [&](const QString &name, QByteArray &) {
        if (name == QLatin1String("OnRxChar"))
            port.release()->Free();
    };
    pty.write("y");
    ASSERT_TRUE(waitUntil([&] { return watched.isNull(); }));
    waitUntil([] { return false; }, 100);
}

} // namespace
