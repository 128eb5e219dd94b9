#pragma once
// A canvas: drawing with a pen, a brush and a font onto a device, in the server's coordinates.
// Two devices exist: a bitmap's content (off-screen; drawing is allowed at any time) and a
// widget while it paints (the widget's paint event puts its QPainter in for the length of a
// PaintScope). Outside both, drawing raises "Canvas does not allow drawing".
//
// Rectangles come as QRect built from the server's (Left, Top, Right, Bottom), where Right and
// Bottom lie just outside the area; shapes cover Left..Right-1 and Top..Bottom-1.
//
// The pen, brush and font are children of the canvas and live as long as it does.

#include "runtime/objects/converters.h"
#include "runtime/objects/graphicsobjects.h"

#include <QList>
#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class CanvasObject : public QObject {
public:
    // The source-copy raster operation, the default of CopyMode.
    static constexpr int SrcCopy = 0x00CC0020;

    explicit CanvasObject(QObject *parent = nullptr);
    ~CanvasObject() override;

    PenObject *pen() const { return FPen; }
    BrushObject *brush() const { return FBrush; }
    FontObject *font() const { return FFont; }

    // Draw into the bitmap's content from now on (null: no device).
    void setBitmap(GraphicObject *bitmap);
    GraphicObject *bitmap() const { return FBitmap.data(); }
    bool hasDevice() const { return FPainter || FBitmap; }

    // A widget's paint event lends its painter for the scope's length.
    class PaintScope {
    public:
        PaintScope(CanvasObject &canvas, QPainter &painter);
        ~PaintScope();
        PaintScope(const PaintScope &) = delete;
        PaintScope &operator=(const PaintScope &) = delete;

    private:
        QPointer<CanvasObject> FCanvas;
        QPainter *FPrevious;
    };

    QPoint PenPos() const { return FPenPos; }
    void SetPenPos(const QPoint &value) { FPenPos = value; }
    int CopyMode() const { return FCopyMode; }
    void SetCopyMode(int value) { FCopyMode = value; }
    int TextFlags() const { return FTextFlags; }
    void SetTextFlags(int value) { FTextFlags = value; }
    int LockCount() const { return FLockCount; }
    void Lock() { ++FLockCount; }
    void Unlock() { FLockCount = qMax(0, FLockCount - 1); }
    // Locks and answers true when nobody holds the canvas locked.
    bool TryLock();

    // ---- Drawing (each raises EVentilException without a device) -------------------------------
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // Fills dest with the brush, then copies source of the bitmap with `color` left out.
    void BrushCopy(const QRect &dest, const GraphicObject &bitmap, const QRect &source, int color);
    // Copies a part of another canvas's bitmap, combined as CopyMode says.
    void CopyRect(const QRect &dest, const CanvasObject &canvas, const QRect &source);
    void Draw(int x, int y, const GraphicObject &graphic);
    void StretchDraw(const QRect &rect, const GraphicObject &graphic);
    void DrawFocusRect(const QRect &rect);
    void FillRect(const QRect &rect);
    void FrameRect(const QRect &rect);
    // The height of the text as laid out; flags are the formatted-text flags (DT_ values).
    int DrawText(const QString &text, const QRect &rect, int flags);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Rectangle(int x1, int y1, int x2, int y2);
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    // Bitmaps only: fills the area around (x, y) of `color` (fsSurface) or bounded by it (fsBorder).
    void FloodFill(int x, int y, int color, TFillStyle style);
    QRect ClipRect() const;
    // The TColor at (x, y); -1 outside the bitmap or without one.
    int Pixel(int x, int y) const;
    void SetPixel(int x, int y, int color);
    void MoveTo(int x, int y) { FPenPos = QPoint(x, y); }
    void LineTo(int x, int y);
    void Polygon(const QList<QPoint> &points);
    void Polyline(const QList<QPoint> &points);
    void PolyBezier(const QList<QPoint> &points);
    void PolyBezierTo(const QList<QPoint> &points);
    QSize TextExtent(const QString &text) const;
    void TextOut(int x, int y, const QString &text);
    void TextRect(const QRect &rect, int x, int y, const QString &text);
    // Forgets nothing: the tools are read afresh on every drawing call.
    void Refresh() {}

    std::function<void(CanvasObject *sender)> OnChange;
    std::function<void(CanvasObject *sender)> OnChanging;

private:
    enum class Ink { Pen, Fill };
    void requireDevice() const;
    // Runs f with a painter set up with the tools; the change handlers around it.
    void paint(const std::function<void(QPainter &)> &f, Ink ink = Ink::Pen);
    void setup(QPainter &painter, Ink ink) const;
    void arcShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void fillTextBackground(QPainter &painter, const QRect &rect) const;

    PenObject *FPen;
    BrushObject *FBrush;
    FontObject *FFont;
    QPointer<GraphicObject> FBitmap;
    QPainter *FPainter = nullptr;
    QPoint FPenPos;
    int FCopyMode = SrcCopy;
    int FTextFlags = 0;
    int FLockCount = 0;
};

// The composition mode of a raster operation code (CopyMode); unknown codes copy.
QPainter::CompositionMode compositionModeOfRop(int rop);
