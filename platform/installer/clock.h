#pragma once
// The clock every wait of the installer takes. The program's clock keeps the window working while
// it waits (the user may press Stop); the fake clock of the tests moves time on at once and lets a
// test act at a chosen wait.

#include <QList>
#include <QtGlobal>

#include <functional>

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since a fixed start; never goes back.
    virtual qint64 NowMs() const = 0;
    // Waits that many milliseconds.
    virtual void Wait(int ms) = 0;
};

// The real clock: a wait processes the program's events until the time has passed.
class TSystemClock : public IClock {
public:
    TSystemClock();
    qint64 NowMs() const override;
    void Wait(int ms) override;

private:
    qint64 FStart = 0;
};

// Time moves only by the waits. Every wait is recorded; OnWait runs after time has moved, so a
// test can act at the n-th wait (press Stop, change what a fake answers).
class FakeClock : public IClock {
public:
    qint64 NowMs() const override { return FNow; }
    void Wait(int ms) override;
    void Advance(qint64 ms) { FNow += ms; }

    const QList<int> &Waits() const { return FWaits; }
    qint64 TotalWaited() const;
    std::function<void(int ms)> OnWait;

private:
    qint64 FNow = 0;
    QList<int> FWaits;
};
