#include "runtime/controls/mbutton.h"

#include "runtime/objects/classbuilder.h"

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
    SetControl(new QPushButton(), owner);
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
