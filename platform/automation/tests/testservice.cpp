// A small D-Bus service for the automation tests.
//
//   testservice --print-address          prints the session bus address it was started with and
//                                        waits until its standard input closes (the program a
//                                        private bus session runs, so the test learns the address)
//   testservice --serve NAME             serves a calculator object under the bus name NAME on the
//                                        bus that started it, until that bus goes away

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

class TestCalculator : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.korvel.test.Calc")
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(int Count READ Count)

public:
    QString Title() const { return FTitle; }
    void SetTitle(const QString &value) { FTitle = value; }
    int Count() const { return FCount; }

public Q_SLOTS:
    int Subtract(int minuend, int subtrahend)
    {
        ++FCount;
        return minuend - subtrahend;
    }
    QString Join(const QString &first, const QString &second)
    {
        ++FCount;
        return first + QLatin1Char('|') + second;
    }
    double Half(double value) { return value / 2; }
    void Fail() { sendErrorReply(QDBusError::Failed, QStringLiteral("The calculator refused")); }

private:
    QString FTitle = QStringLiteral("untitled");
    int FCount = 0;
};

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--print-address") == 0) {
        const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        std::printf("%s\n", address ? address : "");
        std::fflush(stdout);
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
        }
        return 0;
    }
    if (argc < 3 || std::strcmp(argv[1], "--serve") != 0)
        return 2;
    QCoreApplication app(argc, argv);
    // Started by the bus: the bus it was activated on is the one to serve.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::ActivationBus, QStringLiteral("starter"));
    if (!bus.isConnected())
        bus = QDBusConnection::sessionBus();
    TestCalculator calculator;
    if (!bus.registerObject(QStringLiteral("/org/korvel/test/Calc"), &calculator,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QString::fromLocal8Bit(argv[2])))
        return 3;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&bus] {
        if (!bus.isConnected())
            QCoreApplication::quit();
    });
    watch.start(200);
    // Never outlive a test run that forgot us.
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "testservice.moc"
