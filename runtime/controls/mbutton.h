#pragma once
// TMButton: the wrapper of a push button (QPushButton), the smallest complete control wrapper.
// Its click reaches the server through TMControl's click forwarder.

#include "runtime/controls/mcontrol.h"

#include <QPushButton>

class TMButton : public TMWinControl {
    KORVEL_WRAPPER(TMButton, TMWinControl)
public:
    explicit TMButton(QObject *owner);

    QPushButton *Button() const { return Wrapped<QPushButton>(); }
    QPushButton &ButtonRef() const { return WrappedRef<QPushButton>(); }

    // Escape presses the button.
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value);
    bool Default() const { return ButtonRef().isDefault(); }
    void SetDefault(bool value) { ButtonRef().setDefault(value); }
    // What a modal form answers when the button closes it (the form's business).
    int ModalResult = 0;

private:
    bool FCancel = false;
};
