#pragma once
// What the control wrappers share about their sub-wrappers and adopted controls.

#include "runtime/controls/mcontrol.h"
#include "runtime/objects/canvas.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/strings.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

// A control made by someone else joins the owner when that is a widget (the CreateForControl
// constructors that set the parent).
inline void parentToOwner(QWidget *control, QObject *owner)
{
    if (QWidget *parent = childHostOf(owner); parent && control->parentWidget() != parent) {
        control->setParent(parent);
        control->show();
    }
}

// A bitmap the wrapper keeps for its control (a glyph, a background): the picture lives with
// `pictureParent`, every change of it is handed to `show`, and the returned sub-wrapper (owned by
// `owner`) stands for it towards the server.
TMBitmap *makePictureWrapper(TMComponent &owner, QObject *pictureParent, std::function<void(const QImage &)> show);

// Writing a list property copies the given list wrapper's lines; the own wrapper stays.
void copyStringsFrom(TMStrings &target, TMComponent *source);

// The drawing surface of a control that paints through the server: a canvas object living with
// the control and a canvas wrapper (owned by `owner`) attached to it.
struct ControlCanvas {
    QPointer<CanvasObject> canvas;
    QPointer<TMCanvas> wrapper;
};
ControlCanvas makeControlCanvas(TMComponent &owner, QWidget *control);

// A server reference as the number some object properties read as; "0" for none.
QString orefNumber(const TMComponent *wrapper);
