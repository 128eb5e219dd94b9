#pragma once
// TMButton: the wrapper of a push button (QPushButton), the smallest complete control wrapper.
// Its click reaches the server through TMControl's click forwarder; before that, the button's
// ModalResult becomes the modal result of the form it sits in (which closes a modal form when it
// is not 0).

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
    // What the button's form answers from its modal showing when the button closes it.
    int ModalResult = 0;

private:
    bool FCancel = false;
};
