// The device wrappers driven by server code through their %TM proxies: bytes arriving at a serial
// port reach the server as "OnRxChar", whose method reads them back with "ReadStr"; the server
// writes, reaches the port's settings and reads an asynchronous read's bytes; an automation object
// made and called by the server, with objects passed on by number and failures reported to it.

#include "runtime/engine/tests/enginefixture.h"

#include "runtime/devices/devices.h"
#include "runtime/devices/mcomport.h"
#include "runtime/devices/moleobject.h"

#include "ptypair.h"

#include "platform/automation/qtautomation.h"
#include "runtime/objects/handles.h"

#include <QObject>
#include <QPointer>

class ServerCalc : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)

public:
    explicit ServerCalc(QObject *parent = nullptr) : QObject(parent) {}
    QString Title() const { return FTitle; }
    void SetTitle(const QString &value) { FTitle = value; }
    Q_INVOKABLE int Subtract(int minuend, int subtrahend) { return minuend - subtrahend; }
    Q_INVOKABLE QObject *Child()
    {
        if (!FChild) {
            FChild = new ServerCalc(this);
            FChild->SetTitle(QStringLiteral("child of ") + FTitle);
        }
        return FChild;
    }

private:
    QString FTitle = QStringLiteral("calc");
    QPointer<ServerCalc> FChild;
};

namespace {

using enginetest::lb;

class DeviceServerTest : public enginetest::EngineTest {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerDeviceWrappers();
            return true;
        }();
        (void)registered;
        TsComPort::SetLinesFactory([state = lines](QSerialPort &) { return std::make_unique<devtest::FakeLines>(state); });
        EngineTest::SetUp();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        TsComPort::SetLinesFactory(nullptr);
        AutomationRegistry::instance().Reset(false);
    }

    // The wrapper of that class made last (the tests' own %TMPersistent keeps no Address for
    // server code to read).
    template <typename W>
    static W *newest()
    {
        const QList<TMComponent *> live = HandleRegistry::liveWrappers();
        for (auto it = live.rbegin(); it != live.rend(); ++it) {
            if (auto *w = dynamic_cast<W *>(*it))
                return w;
        }
        return nullptr;
    }

    std::shared_ptr<devtest::FakeLineState> lines = std::make_shared<devtest::FakeLineState>();
};

TEST_F(DeviceServerTest, ArrivingBytesReachTheServerWhichReadsThemBackInsideTheEvent)
{
    devtest::PtyPair pty;
    ASSERT_TRUE(pty.isOpen());
    TMConnect *mcc = dm->MCC();
    mcc->Execute("s p=##class(%TMComPort).%New($lb(0))");
    TMComPort *port = newest<TMComPort>();
    ASSERT_NE(port, nullptr);
    mcc->Execute("s ^KRVT(\"port\")=" + QByteArray::number(port->Handle()));
    writeRoutine({"RxChar(t,a) s ^KRVT(\"count\")=$li(a,2)",
                  " s ^KRVT(\"got\")=$$Callback^%ZQRVXD($lb(\"rm\",^KRVT(\"port\"),\"ReadStr\",$lb($li(a,2)))) q 1"});
    mcc->Execute("s p.Port=\"" + pty.path().toLocal8Bit() + "\"");
    serverCallback(lb({"sp", port->Handle(), "OnRxChar", lb({"3", "RxChar"})}));
    mcc->Execute("d p.Open()");
    EXPECT_EQ(mcc->Eval("p.Connected"), "True");

    pty.write("OK!");
    ASSERT_TRUE(devtest::waitUntil([&] { return global("^KRVT(\"got\")") == "OK!"; }));
    EXPECT_EQ(global("^KRVT(\"count\")"), "3");

    // The server writes to the device and reaches the port's settings through the port.
    EXPECT_EQ(mcc->Eval("p.WriteStr(\"to the device\")"), "13");
    EXPECT_EQ(pty.read(13), "to the device");
    mcc->Execute("s b=p.Buffer,b.InputSize=10,t=p.Timeouts,t.ReadInterval=0,t.ReadTotalConstant=2000");
    EXPECT_EQ(port->Port().Buffer().InputSize, 10);
    EXPECT_EQ(mcc->Eval("p.Timeouts.ReadTotalConstant"), "2000");
    EXPECT_EQ(mcc->Eval("p.FlowControl.XonChar"), QByteArray(1, '\x11'));

    // An asynchronous read started by the server brings its bytes to the server.
    mcc->Execute("s a=##class(%TMAsync).%New($lb(0))");
    EXPECT_EQ(mcc->Eval("p.ReadStrAsync(4,a)"), "0");
    pty.write("wxyz");
    EXPECT_EQ(mcc->Eval("p.WaitForAsync(a)"), "4");
    EXPECT_EQ(mcc->Eval("a.Data"), "wxyz");
    EXPECT_EQ(mcc->Eval("a.Kind"), "okRead");

    lines->signals = TComSignals{csCTS, csRLSD};
    EXPECT_EQ(mcc->Eval("p.Signals()"), TCacheList::Build({"csCTS", "csRLSD"}));
    mcc->Execute("d p.Close()");
    EXPECT_EQ(mcc->Eval("p.Connected"), "False");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(DeviceServerTest, TheServerMakesAndCallsAnAutomationObject)
{
    auto provider = std::make_shared<QtAutomationProvider>();
    provider->RegisterClass(QStringLiteral("Korvel.Calc"), [] { return new ServerCalc; });
    AutomationRegistry::instance().Reset(false);
    AutomationRegistry::instance().AddProvider(provider);
    TMConnect *mcc = dm->MCC();
    mcc->Execute("s o=##class(%TMOleObject).%New($lb(0))");
    TMOleObject *made = newest<TMOleObject>();
    ASSERT_NE(made, nullptr);
    mcc->Execute("d o.CreateObject(\"Korvel.Calc\")");
    // The listed arguments name the parameters last first.
    EXPECT_EQ(mcc->Eval("o.CallOleFunction(\"Subtract\",$lb($lb(3,3),$lb(10,3)))"), lb({"7", 3}));
    EXPECT_EQ(mcc->Eval("o.CallOleFunctionNamedParams(\"Subtract\",$lb($lb(3,3),$lb(10,3)),$lb(\"subtrahend\",\"minuend\"))"),
              lb({"7", 3}));
    mcc->Execute("d o.SetOleProperty(\"Title\",$lb(\"Totals\",8),\"\")");
    EXPECT_EQ(mcc->Eval("$li(o.GetOleProperty(\"title\",\"\"),1)"), "Totals");

    // An object result is a number another wrapper can take.
    mcc->Execute("s r=o.CallOleFunctionNoParams(\"Child\"),o2=##class(%TMOleObject).%New($lb(0)) d o2.AssignIDispatch(r)");
    EXPECT_EQ(mcc->Eval("$li(r,2)"), "9");
    EXPECT_GT(mcc->Eval("$li(r,1)").toInt(), 1000);
    EXPECT_EQ(mcc->Eval("$li(o2.CallOleFunctionNoParams(\"Title\"),1)"), "child of Totals");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();

    // A program id nobody configured: the server's "OnException" method hears of it.
    writeRoutine({"Fail(t,a) s ^KRVT(\"fail\")=$li(a,2)_\"|\"_$li(a,3)_\"|\"_$li(a,4) q 1"});
    serverCallback(lb({"sp", made->Handle(), "OnException", lb({"3", "Fail"})}));
    mcc->Execute("d o.CreateObject(\"Sheets.Application\")");
    EXPECT_EQ(global("^KRVT(\"fail\")"), "CreateObject|EOleSysError|Invalid class string");
    EXPECT_EQ(mcc->Eval("o.GetActiveObject(\"Korvel.Calc\")"), lb({"", 1}));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

} // namespace

#include "devicesserver_test.moc"
