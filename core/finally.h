#pragma once
// A step that runs when a block ends, whether the block ends normally or by an exception: the
// closing steps of commands that must run also when the command fails (an update bracket ended,
// a busy flag cleared). A failure of the step while an exception is already on its way is
// dropped, so the first failure is the one reported.
//
//     TFinally end([&] { tree->EndUpdate(); });

#include <exception>
#include <utility>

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
