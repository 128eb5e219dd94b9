// Late binding to a D-Bus service: a private session bus (dbus-run-session) whose service folder
// holds the test service, so creating the object starts it through bus activation. Names come
// from introspection, properties go through org.freedesktop.DBus.Properties, and only program ids
// the provider was given are ever started.

#include "platform/automation/dbusautomation.h"
#include "platform/automation/tests/automationtesting.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using automationtest::idOf;
using automationtest::statusOf;

const QString ServiceName = QStringLiteral("org.korvel.TestCalc");
const QString UnlistedName = QStringLiteral("org.korvel.Unlisted");
const DBusObjectAddress CalcAddress{ServiceName, QStringLiteral("/org/korvel/test/Calc"),
                                    QStringLiteral("org.korvel.test.Calc")};

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A session bus of our own (on an abstract socket, so it leaves no file behind): dbus-run-session runs the test service's address printer on a bus
// whose service folder names the test service twice (under a configured and an unlisted name).
class PrivateSessionBus {
public:
    ~PrivateSessionBus()
    {
        if (FConnected)
            QDBusConnection::disconnectFromBus(FName);
        if (FRunner.state() != QProcess::NotRunning) {
            // Closing its input ends the printer; the session then ends its bus, and the service
            // started on it follows.
            FRunner.closeWriteChannel();
            if (!FRunner.waitForFinished(5000))
                FRunner.kill();
            FRunner.waitForFinished(2000);
        }
    }

    // Empty when the bus is up; otherwise why it could not be started.
    QString start()
    {
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (runner.isEmpty())
            return QStringLiteral("dbus-run-session is not installed");
        if (!FDir.isValid())
            return QStringLiteral("no temporary folder");
        const QString services = FDir.filePath(QStringLiteral("services"));
        const QByteArray exec = QFile::encodeName(QStringLiteral(KORVEL_TEST_SERVICE));
        const QByteArray config =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>session</type>\n  <listen>unix:abstract="
            + QFile::encodeName(FDir.path()) + "/bus</listen>\n  <auth>EXTERNAL</auth>\n  <servicedir>"
            + QFile::encodeName(services)
            + "</servicedir>\n  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
        if (!QDir().mkpath(services) || !writeFile(FDir.filePath(QStringLiteral("bus.conf")), config))
            return QStringLiteral("cannot write the bus configuration");
        for (const QString &name : {ServiceName, UnlistedName}) {
            const QByteArray service = "[D-BUS Service]\nName=" + name.toLatin1() + "\nExec=" + exec + " --serve "
                                       + name.toLatin1() + "\n";
            if (!writeFile(services + QLatin1Char('/') + name + QStringLiteral(".service"), service))
                return QStringLiteral("cannot write the service file");
        }
        FRunner.start(runner, {QStringLiteral("--config-file=") + FDir.filePath(QStringLiteral("bus.conf")),
                               QStringLiteral("--"), QStringLiteral(KORVEL_TEST_SERVICE),
                               QStringLiteral("--print-address")});
        if (!FRunner.waitForStarted(5000))
            return QStringLiteral("dbus-run-session did not start");
        QByteArray line;
        while (!line.contains('\n') && FRunner.waitForReadyRead(10000))
            line += FRunner.readAllStandardOutput();
        const QString address = QString::fromLocal8Bit(line).trimmed();
        if (address.isEmpty())
            return QStringLiteral("the private session bus did not come up: %1")
                .arg(QString::fromLocal8Bit(FRunner.readAllStandardError()).trimmed());
        FConnection = QDBusConnection::connectToBus(address, FName);
        FConnected = true;
        if (!FConnection.isConnected())
            return QStringLiteral("cannot connect to the private session bus: %1").arg(FConnection.lastError().message());
        return QString();
    }

    const QDBusConnection &connection() const { return FConnection; }

    bool nameHasOwner(const QString &name) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                              QStringLiteral("/org/freedesktop/DBus"),
                                                              QStringLiteral("org.freedesktop.DBus"),
                                                              QStringLiteral("NameHasOwner"));
        message.setArguments({name});
        const QDBusMessage reply = FConnection.call(message, QDBus::Block, 5000);
        return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    }

private:
    QTemporaryDir FDir;
    QProcess FRunner;
    QString FName = QStringLiteral("korvel-automation-test");
    QDBusConnection FConnection{QString()};
    bool FConnected = false;
};

TEST(DBusAutomation, ARoundTripThroughBusActivationIntrospectionAndProperties)
{
    PrivateSessionBus bus;
    const QString why = bus.start();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    DBusAutomationProvider provider(bus.connection(), 10000);
    provider.AddObject(QStringLiteral("Korvel.TestCalc"), CalcAddress);

    // Not running yet: no active object, and nothing is started by asking.
    EXPECT_EQ(provider.ActiveObject(QStringLiteral("Korvel.TestCalc")), nullptr);
    EXPECT_FALSE(bus.nameHasOwner(ServiceName));

    auto calc = provider.CreateObject(QStringLiteral("korvel.testcalc"));
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(bus.nameHasOwner(ServiceName));

    // Positional arguments, the last parameter first: Subtract(10, 3).
    const int subtract = idOf(*calc, QStringLiteral("subtract"));
    const OleValue difference = calc->Invoke(subtract, dispMethod,
                                             {OleValue::integer(varInteger, 3), OleValue::integer(varInteger, 10)}, {}, 0, true);
    EXPECT_EQ(difference.Type, varInteger);
    EXPECT_EQ(difference.Scalar.toInt(), 7);
    // Named arguments by the names introspection gives.
    const QList<int> ids = calc->GetIDsOfNames({QStringLiteral("Join"), QStringLiteral("second"), QStringLiteral("FIRST")}, 0);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);
    const OleValue joined = calc->Invoke(ids[0], dispMethod,
                                         {OleValue::text(QStringLiteral("b")), OleValue::text(QStringLiteral("a"))},
                                         {ids[1], ids[2]}, 0, true);
    EXPECT_EQ(joined.Scalar.toString(), QStringLiteral("a|b"));
    EXPECT_DOUBLE_EQ(calc->Invoke(idOf(*calc, QStringLiteral("Half")), dispMethod, {OleValue::integer(varInteger, 5)}, {}, 0, true)
                         .Scalar.toDouble(),
                     2.5);

    // Properties through the properties interface.
    const int title = idOf(*calc, QStringLiteral("Title"));
    EXPECT_EQ(calc->Invoke(title, dispPropertyGet, {}, {}, 0, true).Scalar.toString(), QStringLiteral("untitled"));
    calc->Invoke(title, dispPropertyPut, {OleValue::text(QStringLiteral("Totals"))}, {DispIdPropertyPut}, 0, false);
    EXPECT_EQ(calc->Invoke(title, dispMethod | dispPropertyGet, {}, {}, 0, true).Scalar.toString(), QStringLiteral("Totals"));
    EXPECT_EQ(calc->Invoke(idOf(*calc, QStringLiteral("Count")), dispPropertyGet, {}, {}, 0, true).Scalar.toInt(), 2);
    EXPECT_EQ(statusOf([&] {
                  calc->Invoke(idOf(*calc, QStringLiteral("Count")), dispPropertyPut, {OleValue::integer(varInteger, 1)},
                               {DispIdPropertyPut}, 0, false);
              }),
              olestatus::MemberNotFound);

    // Refusals: unknown names, wrong counts, values D-Bus cannot carry, the service's own error.
    EXPECT_EQ(statusOf([&] { calc->GetIDsOfNames({QStringLiteral("Multiply")}, 0); }), olestatus::UnknownName);
    EXPECT_EQ(statusOf([&] { calc->Invoke(subtract, dispMethod, {OleValue::integer(varInteger, 3)}, {}, 0, true); }),
              olestatus::BadParamCount);
    EXPECT_EQ(statusOf([&] {
                  calc->Invoke(subtract, dispMethod, {OleValue::null(), OleValue::integer(varInteger, 3)}, {}, 0, true);
              }),
              olestatus::TypeMismatch);
    try {
        calc->Invoke(idOf(*calc, QStringLiteral("Fail")), dispMethod, {}, {}, 0, false);
        ADD_FAILURE() << "no exception";
    } catch (const EOleException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The calculator refused"));
    }

    // Running now: the active object is found through the owned name, and is the same service.
    auto active = provider.ActiveObject(QStringLiteral("Korvel.TestCalc"));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->Invoke(idOf(*active, QStringLiteral("Title")), dispPropertyGet, {}, {}, 0, true).Scalar.toString(),
              QStringLiteral("Totals"));

    // A service the bus could start but the provider was not given stays where it is.
    EXPECT_FALSE(provider.Knows(UnlistedName));
    EXPECT_EQ(statusOf([&] { provider.CreateObject(UnlistedName); }), olestatus::ClassString);
    EXPECT_EQ(provider.ActiveObject(UnlistedName), nullptr);
    EXPECT_FALSE(bus.nameHasOwner(UnlistedName));
}

TEST(DBusAutomation, ANameThatIsNotOnTheBusCannotBeCreated)
{
    PrivateSessionBus bus;
    const QString why = bus.start();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    DBusAutomationProvider provider(bus.connection(), 10000);
    provider.AddObject(QStringLiteral("Korvel.Missing"),
                       {QStringLiteral("org.korvel.Missing"), QStringLiteral("/a"), QStringLiteral("org.korvel.Missing")});
    EXPECT_EQ(statusOf([&] { provider.CreateObject(QStringLiteral("Korvel.Missing")); }), olestatus::ServerFailed);
    EXPECT_EQ(provider.ActiveObject(QStringLiteral("Korvel.Missing")), nullptr);
}

TEST(DBusIntrospection, MethodsThenPropertiesOfTheOneInterfaceInDocumentOrder)
{
    const QString xml = QStringLiteral(
        "<node>"
        "<interface name=\"org.other\"><method name=\"Elsewhere\"/></interface>"
        "<interface name=\"org.korvel.test.Calc\">"
        "<property name=\"Title\" type=\"s\" access=\"readwrite\"/>"
        "<method name=\"Subtract\"><arg name=\"minuend\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"subtrahend\" type=\"i\"/><arg type=\"i\" direction=\"out\"/></method>"
        "<signal name=\"Changed\"><arg name=\"x\" type=\"i\"/></signal>"
        "<property name=\"Count\" type=\"i\" access=\"read\"/>"
        "<method name=\"Reset\"/>"
        "</interface></node>");
    const auto members = parseIntrospection(xml, QStringLiteral("org.korvel.test.Calc"));
    ASSERT_EQ(members.size(), 4);
    EXPECT_EQ(members[0].name, QStringLiteral("Subtract"));
    ASSERT_EQ(members[0].in.size(), 2);
    EXPECT_EQ(members[0].in[1].name, QStringLiteral("subtrahend"));
    EXPECT_EQ(members[0].out.size(), 1);
    EXPECT_EQ(members[1].name, QStringLiteral("Reset"));
    EXPECT_TRUE(members[2].isProperty);
    EXPECT_TRUE(members[2].writable);
    EXPECT_EQ(members[3].name, QStringLiteral("Count"));
    EXPECT_FALSE(members[3].writable);
    EXPECT_TRUE(members[3].readable);
    EXPECT_TRUE(parseIntrospection(xml, QStringLiteral("org.absent")).isEmpty());
    for (const char *bad : {"", "<node", "<root/>", "not xml"})
        EXPECT_THROW(parseIntrospection(QString::fromLatin1(bad), QStringLiteral("a.b")), EOleError) << bad;
}

} // namespace
