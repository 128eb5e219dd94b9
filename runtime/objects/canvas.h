#pragma once
// TMCanvas: the server's drawing surface. A canvas made by name has no device (drawing raises
// until a bitmap lends it one); the canvas of a bitmap draws into the bitmap; the canvas of a form
// or painted control draws while the widget paints (CanvasObject::PaintScope).
//
// Pen, Brush and Font are sub-wrappers that follow the canvas: every attach of the canvas points
// them at its pen, brush and font. Writing one of those properties only replaces the wrapper that
// the property reports; the canvas keeps drawing with its own tools.

#include "runtime/objects/canvasobject.h"
#include "runtime/objects/graphics.h"

#include <QPointer>

class TMCanvas : public TMComponent {
    KORVEL_WRAPPER(TMCanvas, TMComponent)
public:
    explicit TMCanvas(QObject *owner);

    CanvasObject *Canvas() const { return Wrapped<CanvasObject>(); }
    bool IsAttached() const { return FAttached; }
    // The attach rule, then the events are bound again (which moves Pen, Brush and Font along).
    virtual void AttachCanvas(CanvasObject *canvas);
    void BindEvents() override;
    // Copies the other canvas's pen, brush, font and copy mode.
    void Assign(TMComponent *source) override;

    TMPen *Pen() const { return FPen.data(); }
    void SetPen(TMPen *value) { FPen = value; }
    TMBrush *Brush() const { return FBrush.data(); }
    void SetBrush(TMBrush *value) { FBrush = value; }
    TMFont *Font() const { return FFont.data(); }
    void SetFont(TMFont *value) { FFont = value; }

private:
    bool FAttached = false;
    QPointer<TMPen> FPen;
    QPointer<TMBrush> FBrush;
    QPointer<TMFont> FFont;
};
