/*
 * Exposes a CanvasObject to scripts as the properties, methods and events of TMCanvas. The
 * declaration maps script names to small lambdas that unpack the numbered arguments and call the
 * canvas. A wrapper starts with a canvas of its own and can later be attached to another, after
 * which BindEvents links the event handlers and the pen, brush and font wrappers to it. Those
 * three wrappers stay the same objects while what they are attached to changes.
 */
#include "runtime/objects/canvas.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"

namespace {

// Element i holding a $LIST of points, each a $LIST(X, Y).
QList<QPoint> pointsOf(const TMArgs &args, int i)
{
    // List pieces are counted from 1, hence the loop bounds. A list built as
    // $LIST($LIST(0,0),$LIST(10,5)) gives the points (0,0) and (10,5), and an empty list gives no
    // points.
    const TCacheList list(args.Bytes(i));
    QList<QPoint> points;
    points.reserve(list.Count());
    for (int n = 1; n <= list.Count(); ++n)
        points.append(ListToPoint(list.GetPiece(n)));
    return points;
}

// Shared access for the setters and drawing methods. The property getters that read the canvas
// test Canvas() first and fall back to a default, so they can be read without one.
CanvasObject &canvasOf(TMCanvas &w)
{
    return w.WrappedRef<CanvasObject>();
}

} // namespace

KORVEL_DEFINE_WRAPPER(TMCanvas)

void TMCanvas::declare(TMClassBuilder<TMCanvas> &c)
{
    // A device-context handle has no counterpart here: it reads 0 and writing it changes nothing.
    c.property("Handle", [](TMCanvas &) { return 0; })
        .property("LockCount", [](TMCanvas &w) { return w.Canvas() ? w.Canvas()->LockCount() : 0; })
        .property("CanvasOrientation", [](TMCanvas &) { return coLeftToRight; })
        .property("TextFlags", [](TMCanvas &w) { return w.Canvas() ? w.Canvas()->TextFlags() : 0; },
                  [](TMCanvas &w, int v) { canvasOf(w).SetTextFlags(v); })
        .property("Brush", &TMCanvas::Brush, &TMCanvas::SetBrush)
        .property("CopyMode", [](TMCanvas &w) { return w.Canvas() ? w.Canvas()->CopyMode() : CanvasObject::SrcCopy; },
                  [](TMCanvas &w, int v) { canvasOf(w).SetCopyMode(v); })
        .property("Font", &TMCanvas::Font, &TMCanvas::SetFont)
        .property("Pen", &TMCanvas::Pen, &TMCanvas::SetPen)
        .event("OnChange")
        .event("OnChanging");

    // Arc, Chord and Pie take the same eight integers, so one adapter serves them all. The inner
    // lambda captures the member pointer by value because it runs long after this function has
    // returned.
    auto arcLike = [](void (CanvasObject::*draw)(int, int, int, int, int, int, int, int)) {
        return [draw](TMCanvas &w, const TMArgs &a) {
            (canvasOf(w).*draw)(a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5), a.Int(6), a.Int(7), a.Int(8));
        };
    };
    c.method("Arc", arcLike(&CanvasObject::Arc))
        .method("Chord", arcLike(&CanvasObject::Chord))
        .method("Pie", arcLike(&CanvasObject::Pie))
        .method("BrushCopy", [](TMCanvas &w, const TMArgs &a) {
            // Without a usable bitmap in the second argument the call draws nothing and raises no
            // error here. CopyRect, Draw and StretchDraw treat their source in the same way.
            auto *bitmap = a.WrapperAs<TMBitmap>(2);
            if (bitmap && bitmap->Graphic())
                canvasOf(w).BrushCopy(a.Rect(1), *bitmap->Graphic(), a.Rect(3), a.Int(4));
        })
        .method("CopyRect", [](TMCanvas &w, const TMArgs &a) {
            // The source is another canvas wrapper, and it must have a canvas behind it as well.
            // The first rectangle belongs to the target and the third argument to the source.
            auto *source = a.WrapperAs<TMCanvas>(2);
            if (source && source->Canvas())
                canvasOf(w).CopyRect(a.Rect(1), *source->Canvas(), a.Rect(3));
        })
        .method("Draw", [](TMCanvas &w, const TMArgs &a) {
            // The picture comes third here, after the two coordinates, but second in StretchDraw,
            // where a single rectangle comes before it.
            auto *picture = a.WrapperAs<TMGraphic>(3);
            if (picture && picture->Graphic())
                canvasOf(w).Draw(a.Int(1), a.Int(2), *picture->Graphic());
        })
        .method("DrawFocusRect", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).DrawFocusRect(a.Rect(1)); })
        .method("FillRect", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).FillRect(a.Rect(1)); })
        .method("FrameRect", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).FrameRect(a.Rect(1)); })
        .method("DrawText", [](TMCanvas &w, const TMArgs &a) {
            // The result of the drawing call is passed back to the script, unlike most of the
            // drawing methods here.
            return canvasOf(w).DrawText(a.Text(1), a.Rect(2), a.Int(3));
        })
        .method("Ellipse", [](TMCanvas &w, const TMArgs &a) {
            canvasOf(w).Ellipse(a.Int(1), a.Int(2), a.Int(3), a.Int(4));
        })
        .method("Rectangle", [](TMCanvas &w, const TMArgs &a) {
            canvasOf(w).Rectangle(a.Int(1), a.Int(2), a.Int(3), a.Int(4));
        })
        .method("FloodFill", [](TMCanvas &w, const TMArgs &a) {
            // The fill style arrives as text and is converted; the three arguments before it are
            // plain integers.
            canvasOf(w).FloodFill(a.Int(1), a.Int(2), a.Int(3), TextToFillStyle(a.Bytes(4)));
        })
        .method("GetClipRect", [](TMCanvas &w) { return RectToList(canvasOf(w).ClipRect()); })
        .method("GetPixel", [](TMCanvas &w, const TMArgs &a) { return canvasOf(w).Pixel(a.Int(1), a.Int(2)); })
        .method("LineTo", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).LineTo(a.Int(1), a.Int(2)); })
        .method("MoveTo", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).MoveTo(a.Int(1), a.Int(2)); })
        .method("Lock", [](TMCanvas &w) { canvasOf(w).Lock(); })
        .method("UnLock", [](TMCanvas &w) { canvasOf(w).Unlock(); })
        .method("Refresh", [](TMCanvas &w) { canvasOf(w).Refresh(); })
        .method("TryLock", [](TMCanvas &w) { return canvasOf(w).TryLock(); })
        .method("Polygon", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).Polygon(pointsOf(a, 1)); })
        .method("Polyline", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).Polyline(pointsOf(a, 1)); })
        .method("PolyBezier", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).PolyBezier(pointsOf(a, 1)); })
        .method("PolyBezierTo", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).PolyBezierTo(pointsOf(a, 1)); })
        .method("RoundRect", [](TMCanvas &w, const TMArgs &a) {
            canvasOf(w).RoundRect(a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5), a.Int(6));
        })
        .method("SetPixel", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).SetPixel(a.Int(1), a.Int(2), a.Int(3)); })
        .method("StretchDraw", [](TMCanvas &w, const TMArgs &a) {
            auto *picture = a.WrapperAs<TMGraphic>(2);
            if (picture && picture->Graphic())
                canvasOf(w).StretchDraw(a.Rect(1), *picture->Graphic());
        })
        .method("TextExtent", [](TMCanvas &w, const TMArgs &a) {
            // Returned as a two-element list, width first: a text 40 wide and 13 high gives
            // $LIST(40,13). TextHeight and TextWidth measure the text anew and return one of the
            // two numbers.
            const QSize size = canvasOf(w).TextExtent(a.Text(1));
            return TCacheList::Build({size.width(), size.height()});
        })
        .method("TextHeight", [](TMCanvas &w, const TMArgs &a) { return canvasOf(w).TextExtent(a.Text(1)).height(); })
        .method("TextWidth", [](TMCanvas &w, const TMArgs &a) { return canvasOf(w).TextExtent(a.Text(1)).width(); })
        .method("TextOut", [](TMCanvas &w, const TMArgs &a) { canvasOf(w).TextOut(a.Int(1), a.Int(2), a.Text(3)); })
        .method("TextRect", [](TMCanvas &w, const TMArgs &a) {
            canvasOf(w).TextRect(a.Rect(1), a.Int(2), a.Int(3), a.Text(4));
        });
}

// The canvas made here is owned by the wrapper. The pen, brush and font wrappers are created after
// it, with this object as their owner, so they are still empty while the canvas is being set.
TMCanvas::TMCanvas(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new CanvasObject, Ownership::Owned);
    FPen = createWrapper<TMPen>(this);
    FBrush = createWrapper<TMBrush>(this);
    FFont = createWrapper<TMFont>(this);
}

// Events are bound only when attachSubObject reports true; otherwise the existing handlers and
// sub-wrappers are left alone.
void TMCanvas::AttachCanvas(CanvasObject *canvas)
{
    if (attachSubObject(*this, canvas, FAttached))
        BindEvents();
}

void TMCanvas::BindEvents()
{
    TMComponent::BindEvents();
    CanvasObject *canvas = Canvas();
    // Without a canvas there is nothing to hook, and the pen, brush and font wrappers keep
    // whatever they were attached to.
    if (!canvas)
        return;
    // The handlers are stored in the canvas and may be called after this wrapper has gone. The
    // guarded pointer is null by then, so they do nothing. Assigning them replaces any handlers
    // the canvas held before.
    const QPointer<TMCanvas> self(this);
    canvas->OnChange = [self](CanvasObject *) {
        if (self)
            self->FireEvent(QStringLiteral("OnChange"));
    };
    canvas->OnChanging = [self](CanvasObject *) {
        if (self)
            self->FireEvent(QStringLiteral("OnChanging"));
    };
    // Attaches the wrapper to the canvas's own pen, so a script that changes the pen property
    // changes what the canvas draws with. Brush and font follow the same pattern, and a missing
    // wrapper is skipped.
    if (TMPen *pen = FPen.data())
        pen->AttachPen(canvas->pen());
    if (TMBrush *brush = FBrush.data())
        brush->AttachBrush(canvas->brush());
    if (TMFont *font = FFont.data())
        font->AttachFont(canvas->font());
}

// Copies the drawing settings of another canvas; a source of any other kind, or null, is handed to
// the base class. Pen, brush, font and copy mode are carried over, while text flags and event
// handlers stay as they are.
void TMCanvas::Assign(TMComponent *source)
{
    auto *other = dynamic_cast<TMCanvas *>(source);
    if (!other) {
        TMComponent::Assign(source);
        return;
    }
    CanvasObject &to = WrappedRef<CanvasObject>();
    const CanvasObject &from = other->WrappedRef<CanvasObject>();
    // Two wrappers can stand for the same canvas, in which case there is nothing to copy.
    if (&to == &from)
        return;
    // The contents are copied into the target's existing pen, brush and font and the objects are
    // not exchanged, so wrappers attached to them remain valid.
    to.pen()->assign(*from.pen());
    to.brush()->assign(*from.brush());
    to.font()->assign(*from.font());
    to.SetCopyMode(from.CopyMode());
}
