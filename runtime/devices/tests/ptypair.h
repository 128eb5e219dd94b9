#pragma once
// A pseudo-terminal pair standing in for a serial line: the port opens the device end by its
// path, the test reads and writes the other end. Modem lines a pseudo-terminal does not have come
// from FakeLines, which the port is given through its lines factory.

#include "runtime/devices/comport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace devtest {

class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {};
        if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) == 0) {
            FPath = QString::fromLocal8Bit(name);
            ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PtyPair()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        if (FSlave >= 0)
            ::close(FSlave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isOpen() const { return FMaster >= 0; }
    // The device end's path, for the port.
    const QString &path() const { return FPath; }

    void write(const QByteArray &bytes) const { (void)!::write(FMaster, bytes.constData(), size_t(bytes.size())); }
    // What the port sent: reads until `count` bytes arrived or the time is up, letting the event
    // loop run so the port's own buffered writes can go out.
    QByteArray read(int count, int ms = 2000) const
    {
        QByteArray got;
        const QDeadlineTimer deadline(ms);
        while (got.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pollfd p{FMaster, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buffer[512];
                const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, n);
            }
        }
        return got;
    }

private:
    int FMaster = -1;
    int FSlave = -1;
    QString FPath;
};

// Modem lines the test sets, and what the port set.
struct FakeLineState {
    TComSignals signals;
    bool breakSeen = false;
    TComErrors errors;
    bool dtr = false;
    bool rts = false;
    bool breakOn = false;
};

class FakeLines : public ComLines {
public:
    explicit FakeLines(std::shared_ptr<FakeLineState> state) : FState(std::move(state)) {}
    bool Signals(TComSignals *signals) override
    {
        *signals = FState->signals;
        return true;
    }
    bool TakeBreak() override { return std::exchange(FState->breakSeen, false); }
    TComErrors TakeErrors() override { return std::exchange(FState->errors, TComErrors()); }
    bool SetDTR(bool on) override { return FState->dtr = on, true; }
    bool SetRTS(bool on) override { return FState->rts = on, true; }
    bool SetBreak(bool on) override { return FState->breakOn = on, true; }

private:
    std::shared_ptr<FakeLineState> FState;
};

// Lets the event loop run until the condition holds or the time is up; the condition's value.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 3000)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    tick.start();
    loop.exec();
    return condition();
}

} // namespace devtest
