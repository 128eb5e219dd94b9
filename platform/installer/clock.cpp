#include "platform/installer/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

namespace clock_p {
namespace {

qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace
} // namespace clock_p

TSystemClock::TSystemClock() : FStart(clock_p::monotonicMs()) {}

qint64 TSystemClock::NowMs() const
{
    return clock_p::monotonicMs() - FStart;
}

void TSystemClock::Wait(int ms)
{
    const qint64 end = NowMs() + qMax(0, ms);
    for (;;) {
        const qint64 left = end - NowMs();
        if (left <= 0)
            break;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMin<qint64>(left, 20)));
        QThread::msleep(ulong(qMin<qint64>(left, 5)));
    }
}

void FakeClock::Wait(int ms)
{
    FWaits.append(ms);
    FNow += qMax(0, ms);
    if (OnWait)
        OnWait(ms);
}

qint64 FakeClock::TotalWaited() const
{
    qint64 total = 0;
    for (int ms : FWaits)
        total += ms;
    return total;
}
