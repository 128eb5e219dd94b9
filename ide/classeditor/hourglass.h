#pragma once
// The hourglass of long operations: shown while the object lives, the previous cursor back at
// its end however the block ends.

#include <QApplication>
#include <QCursor>

class THourglass {
public:
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;
};

// Runs a step when the block ends, whether it ends normally or by an exception; a failure of
// the step while an exception is already on its way is dropped (the first failure is the one
// reported).
template <typename F>
class TFinally {
public:
    explicit TFinally(F step) : FStep(std::move(step)) {}
    ~TFinally() noexcept(false)
    {
        if (std::uncaught_exceptions() > FUncaught) {
            try {
                FStep();
            } catch (...) {
            }
        } else {
            FStep();
        }
    }
    TFinally(const TFinally &) = delete;
    TFinally &operator=(const TFinally &) = delete;

private:
    F FStep;
    int FUncaught = std::uncaught_exceptions();
};
