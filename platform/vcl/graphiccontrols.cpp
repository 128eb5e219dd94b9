#include "platform/vcl/graphiccontrols.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace vcl {

// ---- ImageBox -----------------------------------------------------------------------------------

ImageBox::ImageBox(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
}

void ImageBox::setPicture(const QImage &picture)
{
    FPicture = picture;
    update();
}

void ImageBox::setCenter(bool value)
{
    FCenter = value;
    update();
}

void ImageBox::setProportional(bool value)
{
    FProportional = value;
    update();
}

void ImageBox::setStretch(bool value)
{
    FStretch = value;
    update();
}

void ImageBox::setTransparent(bool value)
{
    FTransparent = value;
    update();
}

QRect ImageBox::destination() const
{
    if (FPicture.isNull())
        return QRect();
    QSize size = FPicture.size();
    const QSize area = this->size();
    if (FStretch) {
        size = area;
    }
    if (FProportional && (FStretch || size.width() > area.width() || size.height() > area.height())) {
        // Scaled to fit, keeping the picture's proportions; never scaled up unless stretched.
        size = FPicture.size().scaled(area, Qt::KeepAspectRatio);
    }
    QPoint origin(0, 0);
    if (FCenter)
        origin = QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    return QRect(origin, size);
}

void ImageBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (FPicture.isNull())
        return;
    QImage shown = FPicture;
    if (FTransparent && shown.width() > 0 && shown.height() > 0) {
        const QRgb key = shown.pixel(0, shown.height() - 1);
        shown = shown.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shown.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    line[x] = 0;
            }
        }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(destination(), shown);
}

// ---- ShapeBox -----------------------------------------------------------------------------------

ShapeBox::ShapeBox(QWidget *parent) : QWidget(parent)
{
    resize(65, 65);
}

void ShapeBox::setShape(ShapeType value)
{
    FShape = value;
    update();
}

void ShapeBox::setPen(const QPen &pen)
{
    FPen = pen;
    update();
}

void ShapeBox::setBrush(const QBrush &brush)
{
    FBrush = brush;
    update();
}

void ShapeBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(FPen);
    painter.setBrush(FBrush);
    // The pen stays inside the control.
    const int inset = FPen.style() == Qt::NoPen ? 0 : std::max(1, FPen.width()) / 2;
    QRect rect = this->rect().adjusted(inset, inset, -inset - (FPen.width() % 2 == 0 ? 0 : 1),
                                       -inset - (FPen.width() % 2 == 0 ? 0 : 1));
    const bool square =
        FShape == ShapeType::Square || FShape == ShapeType::RoundSquare || FShape == ShapeType::Circle;
    if (square) {
        const int side = std::min(rect.width(), rect.height());
        rect = QRect(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2, side, side);
    }
    switch (FShape) {
    case ShapeType::Rectangle:
    case ShapeType::Square:
        painter.drawRect(rect);
        break;
    case ShapeType::RoundRect:
    case ShapeType::RoundSquare: {
        const qreal radius = std::min(rect.width(), rect.height()) / 4.0;
        painter.drawRoundedRect(rect, radius, radius);
        break;
    }
    case ShapeType::Ellipse:
    case ShapeType::Circle:
        painter.drawEllipse(rect);
        break;
    }
}

// ---- PaintBox -----------------------------------------------------------------------------------

PaintBox::PaintBox(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
}

void PaintBox::paintEvent(QPaintEvent *)
{
    if (!onPaint)
        return;
    QPainter painter(this);
    FPainting = true;
    onPaint(painter);
    FPainting = false;
}

} // namespace vcl
