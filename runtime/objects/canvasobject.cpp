#include "runtime/objects/canvasobject.h"

#include "runtime/objects/ventilexception.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPolygon>

#include <cmath>
#include <deque>

QPainter::CompositionMode compositionModeOfRop(int rop)
{
    switch (quint32(rop)) {
    case 0x00660046u: // SRCINVERT
        return QPainter::RasterOp_SourceXorDestination;
    case 0x008800C6u: // SRCAND
        return QPainter::RasterOp_SourceAndDestination;
    case 0x00EE0086u: // SRCPAINT
        return QPainter::RasterOp_SourceOrDestination;
    case 0x00330008u: // NOTSRCCOPY
        return QPainter::RasterOp_NotSource;
    case 0x00550009u: // DSTINVERT
        return QPainter::RasterOp_NotDestination;
    case 0x00000042u: // BLACKNESS
        return QPainter::RasterOp_ClearDestination;
    case 0x00FF0062u: // WHITENESS
        return QPainter::RasterOp_SetDestination;
    case 0x00440328u: // SRCERASE
        return QPainter::RasterOp_SourceAndNotDestination;
    case 0x001100A6u: // NOTSRCERASE
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case 0x00BB0226u: // MERGEPAINT
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        return QPainter::CompositionMode_Source;
    }
}

CanvasObject::CanvasObject(QObject *parent)
    : QObject(parent), FPen(new PenObject(this)), FBrush(new BrushObject(this)), FFont(new FontObject(this))
{
}

CanvasObject::~CanvasObject()
{
    OnChange = nullptr;
    OnChanging = nullptr;
}

void CanvasObject::setBitmap(GraphicObject *bitmap)
{
    FBitmap = bitmap;
}

CanvasObject::PaintScope::PaintScope(CanvasObject &canvas, QPainter &painter)
    : FCanvas(&canvas), FPrevious(canvas.FPainter)
{
    canvas.FPainter = &painter;
}

CanvasObject::PaintScope::~PaintScope()
{
    if (FCanvas)
        FCanvas->FPainter = FPrevious;
}

bool CanvasObject::TryLock()
{
    if (FLockCount != 0)
        return false;
    Lock();
    return true;
}

void CanvasObject::requireDevice() const
{
    if (!hasDevice())
        throw EVentilException(QStringLiteral("Canvas does not allow drawing"));
}

void CanvasObject::setup(QPainter &painter, Ink ink) const
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(FPen->toQPen());
    painter.setBrush(FBrush->toQBrush());
    painter.setFont(FFont->toQFont());
    if (ink == Ink::Pen)
        painter.setCompositionMode(FPen->compositionMode());
    else
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CanvasObject::paint(const std::function<void(QPainter &)> &f, Ink ink)
{
    requireDevice();
    if (OnChanging) {
        const auto handler = OnChanging;
        handler(this);
    }
    if (FPainter) {
        FPainter->save();
        setup(*FPainter, ink);
        f(*FPainter);
        FPainter->restore();
    } else if (GraphicObject *bitmap = FBitmap.data()) {
        QImage &image = bitmap->imageForDrawing();
        if (!image.isNull()) {
            // Raster operations need a 32-bit surface; one-bit and indexed bitmaps become one.
            if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
                image = image.convertToFormat(QImage::Format_RGB32);
            {
                QPainter painter(&image);
                setup(painter, ink);
                f(painter);
            }
            bitmap->changed();
        }
    }
    if (OnChange) {
        const auto handler = OnChange;
        handler(this);
    }
}

namespace {

// The area of a shape between (x1, y1) and (x2, y2), the far edges excluded, for QPainter's
// outline convention (the outline of QRect(x, y, w, h) covers x .. x + w).
QRect shapeRect(int x1, int y1, int x2, int y2)
{
    const QRect r = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized();
    return QRect(r.left(), r.top(), r.width() - 2, r.height() - 2);
}

// The angle in degrees (counter-clockwise, 0 to the right) of a point seen from the centre.
double angleOf(double cx, double cy, int x, int y)
{
    return std::atan2(cy - y, x - cx) * 180.0 / M_PI;
}

} // namespace

void CanvasObject::arcShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    paint([&](QPainter &p) {
        const QRect rect = shapeRect(x1, y1, x2, y2);
        const double cx = (x1 + x2) / 2.0;
        const double cy = (y1 + y2) / 2.0;
        const double start = angleOf(cx, cy, x3, y3);
        double span = angleOf(cx, cy, x4, y4) - start;
        if (span <= 0)
            span += 360.0;
        const int a = int(std::lround(start * 16));
        const int s = int(std::lround(span * 16));
        if (kind == 0)
            p.drawArc(rect, a, s);
        else if (kind == 1)
            p.drawChord(rect, a, s);
        else
            p.drawPie(rect, a, s);
    });
}

void CanvasObject::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    arcShape(0, x1, y1, x2, y2, x3, y3, x4, y4);
}

void CanvasObject::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    arcShape(1, x1, y1, x2, y2, x3, y3, x4, y4);
}

void CanvasObject::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    arcShape(2, x1, y1, x2, y2, x3, y3, x4, y4);
}

void CanvasObject::BrushCopy(const QRect &dest, const GraphicObject &bitmap, const QRect &source, int color)
{
    QImage part = bitmap.image().copy(source).convertToFormat(QImage::Format_ARGB32);
    const QRgb cut = colorFromTColor(color).rgb() & 0xFFFFFF;
    for (int y = 0; y < part.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == cut)
                line[x] = 0;
        }
    }
    paint(
        [&](QPainter &p) {
            p.fillRect(dest, FBrush->toQBrush());
            p.drawImage(dest, part);
        },
        Ink::Fill);
}

void CanvasObject::CopyRect(const QRect &dest, const CanvasObject &canvas, const QRect &source)
{
    const GraphicObject *from = canvas.bitmap();
    if (!from)
        throw EVentilException(QStringLiteral("The source canvas has no picture to copy from"));
    // A copy first: the source may be this very canvas.
    const QImage part = from->image().copy(source);
    paint(
        [&](QPainter &p) {
            p.setCompositionMode(compositionModeOfRop(FCopyMode));
            p.drawImage(dest, part);
        },
        Ink::Fill);
}

void CanvasObject::Draw(int x, int y, const GraphicObject &graphic)
{
    const QImage image = graphic.drawnImage();
    paint([&](QPainter &p) { p.drawImage(x, y, image); }, Ink::Fill);
}

void CanvasObject::StretchDraw(const QRect &rect, const GraphicObject &graphic)
{
    const QImage image = graphic.drawnImage();
    paint([&](QPainter &p) { p.drawImage(rect, image); }, Ink::Fill);
}

void CanvasObject::DrawFocusRect(const QRect &rect)
{
    paint([&](QPainter &p) {
        QPen pen(Qt::white);
        pen.setStyle(Qt::DotLine);
        pen.setWidth(0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    });
}

void CanvasObject::FillRect(const QRect &rect)
{
    paint([&](QPainter &p) { p.fillRect(rect, FBrush->toQBrush()); }, Ink::Fill);
}

void CanvasObject::FrameRect(const QRect &rect)
{
    paint(
        [&](QPainter &p) {
            const QBrush brush = FBrush->toQBrush();
            const QRect r = rect.normalized();
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), brush);
        },
        Ink::Fill);
}

void CanvasObject::fillTextBackground(QPainter &painter, const QRect &rect) const
{
    // An opaque brush paints the text's background, as the platform's opaque text mode does.
    if (FBrush->Style() != bsClear)
        painter.fillRect(rect, colorFromTColor(FBrush->Color()));
}

int CanvasObject::DrawText(const QString &text, const QRect &rect, int flags)
{
    enum : int {
        DT_CENTER = 0x1,
        DT_RIGHT = 0x2,
        DT_VCENTER = 0x4,
        DT_BOTTOM = 0x8,
        DT_WORDBREAK = 0x10,
        DT_SINGLELINE = 0x20,
        DT_EXPANDTABS = 0x40,
        DT_NOCLIP = 0x100,
        DT_CALCRECT = 0x400,
        DT_NOPREFIX = 0x800
    };
    int qtFlags = (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (flags & DT_SINGLELINE)
        qtFlags |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        qtFlags |= Qt::AlignTop;
    if (flags & DT_WORDBREAK)
        qtFlags |= Qt::TextWordWrap;
    if (flags & DT_EXPANDTABS)
        qtFlags |= Qt::TextExpandTabs;
    if (!(flags & DT_NOPREFIX))
        qtFlags |= Qt::TextShowMnemonic;
    const QString shown = (flags & DT_SINGLELINE) ? QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) : text;
    const QFontMetrics metrics(FFont->toQFont());
    const QRect bounds = metrics.boundingRect(rect, qtFlags, shown);
    if (flags & DT_CALCRECT)
        return bounds.height();
    paint([&](QPainter &p) {
        if (!(flags & DT_NOCLIP))
            p.setClipRect(rect);
        fillTextBackground(p, bounds);
        p.setPen(colorFromTColor(FFont->Color()));
        p.drawText(rect, qtFlags, shown);
    });
    return bounds.height();
}

void CanvasObject::Ellipse(int x1, int y1, int x2, int y2)
{
    paint([&](QPainter &p) { p.drawEllipse(shapeRect(x1, y1, x2, y2)); });
}

void CanvasObject::Rectangle(int x1, int y1, int x2, int y2)
{
    paint([&](QPainter &p) {
        if (p.pen().style() == Qt::NoPen) {
            // Without an outline the fill alone covers the area.
            const QRect r = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized();
            p.fillRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1), p.brush());
        } else {
            p.drawRect(shapeRect(x1, y1, x2, y2));
        }
    });
}

void CanvasObject::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    paint([&](QPainter &p) { p.drawRoundedRect(shapeRect(x1, y1, x2, y2), x3 / 2.0, y3 / 2.0, Qt::AbsoluteSize); });
}

void CanvasObject::FloodFill(int x, int y, int color, TFillStyle style)
{
    requireDevice();
    GraphicObject *bitmap = FBitmap.data();
    if (!bitmap)
        throw EVentilException(QStringLiteral("FloodFill needs a bitmap canvas"));
    if (OnChanging) {
        const auto handler = OnChanging;
        handler(this);
    }
    QImage &image = bitmap->imageForDrawing();
    if (image.rect().contains(x, y)) {
        if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
            image = image.convertToFormat(QImage::Format_RGB32);
        const QRgb target = colorFromTColor(color).rgb() & 0xFFFFFF;
        const QRgb fill = colorFromTColor(FBrush->Color()).rgb() | 0xFF000000u;
        auto fillable = [&](QRgb pixel) {
            if ((pixel | 0xFF000000u) == fill)
                return false;
            const bool same = (pixel & 0xFFFFFF) == target;
            return style == fsSurface ? same : !same;
        };
        if (fillable(image.pixel(x, y))) {
            std::deque<QPoint> todo{QPoint(x, y)};
            while (!todo.empty()) {
                const QPoint pt = todo.front();
                todo.pop_front();
                if (!image.rect().contains(pt) || !fillable(image.pixel(pt)))
                    continue;
                image.setPixel(pt, fill);
                todo.emplace_back(pt.x() + 1, pt.y());
                todo.emplace_back(pt.x() - 1, pt.y());
                todo.emplace_back(pt.x(), pt.y() + 1);
                todo.emplace_back(pt.x(), pt.y() - 1);
            }
            bitmap->changed();
        }
    }
    if (OnChange) {
        const auto handler = OnChange;
        handler(this);
    }
}

QRect CanvasObject::ClipRect() const
{
    if (FPainter) {
        if (FPainter->hasClipping())
            return FPainter->clipBoundingRect().toAlignedRect();
        return QRect(QPoint(0, 0), QSize(FPainter->device()->width(), FPainter->device()->height()));
    }
    if (FBitmap)
        return QRect(0, 0, FBitmap->width(), FBitmap->height());
    return QRect();
}

int CanvasObject::Pixel(int x, int y) const
{
    if (!FBitmap || !FBitmap->image().rect().contains(x, y))
        return -1;
    return tColorFromColor(FBitmap->image().pixelColor(x, y));
}

void CanvasObject::SetPixel(int x, int y, int color)
{
    paint(
        [&](QPainter &p) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setPen(QPen(colorFromTColor(color), 0));
            p.drawPoint(x, y);
        },
        Ink::Fill);
}

void CanvasObject::LineTo(int x, int y)
{
    const QPoint from = FPenPos;
    paint([&](QPainter &p) { p.drawLine(from, QPoint(x, y)); });
    FPenPos = QPoint(x, y);
}

void CanvasObject::Polygon(const QList<QPoint> &points)
{
    if (points.isEmpty())
        return;
    paint([&](QPainter &p) { p.drawPolygon(QPolygon(points)); });
}

void CanvasObject::Polyline(const QList<QPoint> &points)
{
    if (points.isEmpty())
        return;
    paint([&](QPainter &p) { p.drawPolyline(QPolygon(points)); });
}

void CanvasObject::PolyBezier(const QList<QPoint> &points)
{
    // A start point and three points per curve; a trailing incomplete curve is left out.
    if (points.size() < 4)
        return;
    paint([&](QPainter &p) {
        QPainterPath path(points.first());
        for (qsizetype i = 1; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
}

void CanvasObject::PolyBezierTo(const QList<QPoint> &points)
{
    if (points.size() < 3)
        return;
    QPoint last = FPenPos;
    paint([&](QPainter &p) {
        QPainterPath path(FPenPos);
        for (qsizetype i = 0; i + 2 < points.size(); i += 3) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            last = points[i + 2];
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
    FPenPos = last;
}

QSize CanvasObject::TextExtent(const QString &text) const
{
    const QFontMetrics metrics(FFont->toQFont());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void CanvasObject::TextOut(int x, int y, const QString &text)
{
    const QSize extent = TextExtent(text);
    paint([&](QPainter &p) {
        const QFontMetrics metrics(p.font());
        fillTextBackground(p, QRect(QPoint(x, y), extent));
        p.setPen(colorFromTColor(FFont->Color()));
        p.drawText(x, y + metrics.ascent(), text);
    });
    FPenPos = QPoint(x + extent.width(), y);
}

void CanvasObject::TextRect(const QRect &rect, int x, int y, const QString &text)
{
    paint([&](QPainter &p) {
        const QFontMetrics metrics(p.font());
        p.setClipRect(rect);
        fillTextBackground(p, rect);
        p.setPen(colorFromTColor(FFont->Color()));
        p.drawText(x, y + metrics.ascent(), text);
    });
}
