#pragma once
// What the list view, tree view and list box wrappers share in their forwarders: finding the
// wrapper a forwarder was made for, keeping a failure out of the control's painting and sorting,
// pictures from image lists, and the comparison and custom-draw events.

#include "runtime/objects/canvasobject.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/mcomponent.h"

#include <QPixmap>
#include <QRect>
#include <QString>

#include <exception>

class QPainter;

// The wrapper of that handle when it is a W; null once it is going away (its handle is given back
// before its control is freed), so a forwarder never reaches a half-gone wrapper.
template <typename W>
W *liveWrapper(int handle)
{
    TMComponent *wrapper = HandleRegistry::find(handle);
    return wrapper && !wrapper->IsDestroying() ? dynamic_cast<W *>(wrapper) : nullptr;
}

// Runs a forwarder's work. It runs inside the control's painting or sorting: a failure is reported
// to the server (or shown) under the event's name, never thrown into the control.
template <typename F>
void guardedForward(TMComponent &wrapper, const char *event, F work)
{
    try {
        work();
    } catch (const std::exception &e) {
        wrapper.ReportMethodException(QString::fromLatin1(event), QStringLiteral("EVentilException"),
                                      QString::fromLocal8Bit(e.what()));
    }
}

// The picture of the image list at the index, with the overlay picture (0..3) drawn over it; a
// null pixmap when there is no such picture.
QPixmap imageListPicture(const TMImageList *images, int index, int overlay);

// "OnCompare" (item 1, item 2, Data, Compare): the comparison the server answers in element 5.
int forwardCompare(TMComponent &wrapper, const QString &first, const QString &second, int data, int compare);
// "OnCustomDraw" (rectangle, DefaultDraw) and "OnCustomDrawItem" (item, state, DefaultDraw), with
// the canvas drawing on the painter meanwhile: DefaultDraw as the server left it.
bool forwardCustomDraw(TMComponent &wrapper, CanvasObject &canvas, const QRect &rect, QPainter &painter);
bool forwardCustomDrawItem(TMComponent &wrapper, CanvasObject &canvas, const QString &item, unsigned state,
                           QPainter &painter);
