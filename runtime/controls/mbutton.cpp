#include "runtime/controls/mbutton.h"

#include "runtime/controls/modalresult.h"

#include "runtime/objects/classbuilder.h"

#include <QPointer>
#include <QShortcut>

KORVEL_DEFINE_WRAPPER(TMButton)

void TMButton::declare(TMClassBuilder<TMButton> &c)
{
    c.property("Cancel", &TMButton::Cancel, &TMButton::SetCancel)
        .property("Default", &TMButton::Default, &TMButton::SetDefault)
        .property("ModalResult", [](TMButton &w) { return w.ModalResult; },
                  [](TMButton &w, int v) { w.ModalResult = v; });
}

TMButton::TMButton(QObject *owner) : TMWinControl(owner)
{
    // Made on its parent at once: a widget made without one is a window first, which costs a
    // posted polish request and a reparenting.
    auto *button = new QPushButton(childHostOf(owner));
    SetControl(button, owner);
    // Connected before the click forwarder (bound after construction), so the form holds the
    // button's result before the server's click method runs, and that method may still change it.
    // The button is the context: rebinding the events drops the wrapper's own connections only.
    QPointer<TMButton> self(this);
    QObject::connect(button, &QPushButton::clicked, button, [self, button] {
        if (auto *form = dynamic_cast<ModalResultWindow *>(button->window()); form && self)
            form->SetModalResult(self->ModalResult);
    });
}

void TMButton::SetCancel(bool value)
{
    FCancel = value;
    QPushButton &button = ButtonRef();
    QShortcut *escape = button.findChild<QShortcut *>(QStringLiteral("korvelCancel"));
    if (value && !escape) {
        escape = new QShortcut(QKeySequence(Qt::Key_Escape), &button);
        escape->setObjectName(QStringLiteral("korvelCancel"));
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, &button, &QPushButton::click);
    } else if (!value) {
        delete escape;
    }
}
