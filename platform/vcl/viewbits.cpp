#include "platform/vcl/viewbits.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace vcl {

unsigned outsideHitBits(const QWidget &widget, const QPoint &point)
{
    unsigned bits = 0;
    if (point.y() < 0)
        bits |= htbAbove;
    if (point.y() >= widget.height())
        bits |= htbBelow;
    if (point.x() < 0)
        bits |= htbToLeft;
    if (point.x() >= widget.width())
        bits |= htbToRight;
    return bits;
}

QVariant itemDecoration(const QPixmap &state, const QPixmap &picture)
{
    if (state.isNull())
        return picture.isNull() ? QVariant() : QVariant(picture);
    QPixmap both(state.width() + picture.width(), std::max(state.height(), picture.height()));
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, state);
    if (!picture.isNull())
        painter.drawPixmap(state.width(), 0, picture);
    painter.end();
    return both;
}

} // namespace vcl
