#pragma once
// A window that keeps a modal result (the run-time's forms). A button with a ModalResult hands
// its result to the window it sits in when it is clicked; a window in its modal loop closes on a
// non-zero result. The forms live above the controls, so the controls reach them through this.

class ModalResultWindow {
public:
    virtual ~ModalResultWindow() = default;
    virtual int ModalResult() const = 0;
    virtual void SetModalResult(int value) = 0;
};
