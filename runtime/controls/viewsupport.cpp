#include "runtime/controls/viewsupport.h"

#include <QPainter>

QPixmap imageListPicture(const TMImageList *images, int index, int overlay)
{
    const ImageListObject *list = images ? images->List() : nullptr;
    if (!list || index < 0 || index >= list->count())
        return QPixmap();
    QPixmap picture = QPixmap::fromImage(list->image(index));
    if (overlay >= 0 && overlay < 4) {
        const int over = list->overlayImage(overlay);
        if (over >= 0 && over < list->count()) {
            QPainter painter(&picture);
            painter.drawImage(0, 0, list->image(over));
        }
    }
    return picture;
}

int forwardCompare(TMComponent &wrapper, const QString &first, const QString &second, int data, int compare)
{
    int result = compare;
    guardedForward(wrapper, "OnCompare", [&] {
        result = wrapper.FireEvent(QStringLiteral("OnCompare"), {first, second, data, compare}).Int(5);
    });
    return result;
}

bool forwardCustomDraw(TMComponent &wrapper, CanvasObject &canvas, const QRect &rect, QPainter &painter)
{
    bool defaultDraw = true;
    CanvasObject::PaintScope scope(canvas, painter);
    guardedForward(wrapper, "OnCustomDraw",
                   [&] { defaultDraw = wrapper.FireEvent(QStringLiteral("OnCustomDraw"), {rect, true}).Bool(3); });
    return defaultDraw;
}

bool forwardCustomDrawItem(TMComponent &wrapper, CanvasObject &canvas, const QString &item, unsigned state,
                           QPainter &painter)
{
    bool defaultDraw = true;
    CanvasObject::PaintScope scope(canvas, painter);
    guardedForward(wrapper, "OnCustomDrawItem", [&] {
        defaultDraw = wrapper.FireEvent(QStringLiteral("OnCustomDrawItem"), {item, TCustomDrawState::fromBits(state), true})
                          .Bool(4);
    });
    return defaultDraw;
}
