#pragma once
// TMImage, TMShape and TMPaintBox: the wrappers of the windowless graphic controls
// (vcl::ImageBox, vcl::ShapeBox, vcl::PaintBox).
//
// The image shows one bitmap, its picture, which the server reaches through Picture (a TMBitmap)
// and draws on through Canvas; "LoadFromStream" and "SaveToStream" move it to and from a server
// stream object in chunks of 16384 bytes. The shape's pen and brush are sub-wrappers. The paint
// box keeps what is drawn on it in a bitmap of its size, so the server may draw on its Canvas at any
// time; "OnPaint" lets it draw when the box paints.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/viewtypes.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/graphics.h"

#include "platform/vcl/graphiccontrols.h"

#include <QPointer>

class TMImage : public TMControl {
    KORVEL_WRAPPER(TMImage, TMControl)
public:
    explicit TMImage(QObject *owner);
    // Over an image the caller made (a data-aware variant); parented to a window owner.
    TMImage(QObject *owner, vcl::ImageBox *image);

    vcl::ImageBox &ImageRef() const { return WrappedRef<vcl::ImageBox>(); }
    // The picture's bitmap.
    GraphicObject &PictureObject() const;
    TMBitmap *Picture() const { return FBitmap; }
    // The canvas of the picture; an empty picture first gets the control's size.
    TMCanvas *Canvas() const;

    void BindEvents() override;

    // Reads the whole server stream and loads it as a picture of the format ("BMP", "ICO", "GIF",
    // "JPG"/"JPEG"; letter case ignored). Another format loads nothing; the metafile formats raise
    // (this platform draws no metafiles).
    void LoadFromStream(const QByteArray &reference, const QByteArray &format);
    // Replaces the stream's content by the picture in BMP form (nothing for an empty picture).
    void SaveToStream(const QByteArray &reference);

private:
    void setUp(vcl::ImageBox *image, QObject *owner, bool parentOnly);
    void progress(TProgressStage stage, int percent);

    QPointer<GraphicObject> FPicture;
    TMBitmap *FBitmap = nullptr;
    TMCanvas *FCanvas = nullptr;
};

class TMShape : public TMControl {
    KORVEL_WRAPPER(TMShape, TMControl)
public:
    explicit TMShape(QObject *owner);

    vcl::ShapeBox &ShapeRef() const { return WrappedRef<vcl::ShapeBox>(); }
    TMBrush *Brush() const { return FBrush; }
    TMPen *Pen() const { return FPen; }

    void BindEvents() override;

private:
    BrushObject *FBrushObject = nullptr;
    PenObject *FPenObject = nullptr;
    TMBrush *FBrush = nullptr;
    TMPen *FPen = nullptr;
};

class TMPaintBox : public TMControl {
    KORVEL_WRAPPER(TMPaintBox, TMControl)
public:
    explicit TMPaintBox(QObject *owner);

    vcl::PaintBox &BoxRef() const { return WrappedRef<vcl::PaintBox>(); }
    TMCanvas *Canvas() const { return FCanvasRef.data(); }
    void SetCanvas(TMCanvas *value) { FCanvasRef = value; }
    // What has been drawn on the box.
    QImage Drawing() const { return FBuffer ? FBuffer->image() : QImage(); }

    void BindEvents() override;

private:
    // The buffer follows the box's size, keeping what it holds; new area is transparent.
    void fitBuffer();

    QPointer<GraphicObject> FBuffer;
    CanvasObject *FCanvasObject = nullptr;
    TMCanvas *FCanvas = nullptr;
    QPointer<TMCanvas> FCanvasRef;
};
