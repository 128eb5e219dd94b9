#include "runtime/controls/mgraphiccontrols.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/picturestream.h"
#include "runtime/objects/serverstream.h"

#include <QPainter>

namespace mgraphiccontrols_p {
namespace {

TMConnect &connectionOf(const TMComponent &wrapper)
{
    TMConnect *connection = wrapper.Connection();
    if (!connection)
        throw EVentilException(QStringLiteral("The wrapper has no connection to the server"));
    return *connection;
}

} // namespace
} // namespace mgraphiccontrols_p

// ---- TMImage ------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMImage)

void TMImage::declare(TMClassBuilder<TMImage> &c)
{
    c.property("Canvas", &TMImage::Canvas, [](TMImage &, TMCanvas *) {})
        .property("Center", [](TMImage &w) { return w.ImageRef().center(); }, [](TMImage &w, bool v) { w.ImageRef().setCenter(v); })
        .property("IncrementalDisplay", [](TMImage &w) { return w.ImageRef().incrementalDisplay; },
                  [](TMImage &w, bool v) { w.ImageRef().incrementalDisplay = v; })
        .property("Picture", &TMImage::Picture, [](TMImage &, TMBitmap *) {})
        .property("Proportional", [](TMImage &w) { return w.ImageRef().proportional(); },
                  [](TMImage &w, bool v) { w.ImageRef().setProportional(v); })
        .property("Stretch", [](TMImage &w) { return w.ImageRef().stretch(); }, [](TMImage &w, bool v) { w.ImageRef().setStretch(v); })
        .property("Transparent", [](TMImage &w) { return w.ImageRef().transparent(); },
                  [](TMImage &w, bool v) { w.ImageRef().setTransparent(v); })
        .event("OnProgress")
        .method("LoadFromStream", [](TMImage &w, const TMArgs &a) { w.LoadFromStream(a.Bytes(1), a.Bytes(2)); })
        .method("SaveToStream", [](TMImage &w, const TMArgs &a) { w.SaveToStream(a.Bytes(1)); });
}

TMImage::TMImage(QObject *owner) : TMControl(owner)
{
    setUp(new vcl::ImageBox(), owner, false);
}

TMImage::TMImage(QObject *owner, vcl::ImageBox *image) : TMControl(owner)
{
    setUp(image, owner, true);
}

void TMImage::setUp(vcl::ImageBox *image, QObject *owner, bool parentOnly)
{
    if (!parentOnly) {
        SetControl(image, owner);
    } else {
        if (QWidget *parent = childHostOf(owner))
            image->setParent(parent);
        AdoptControl(image);
    }
    FPicture = new GraphicObject(GraphicKind::Bitmap, image);
    const QPointer<vcl::ImageBox> shown(image);
    FPicture->OnChange = [shown](GraphicObject *picture) {
        if (shown)
            shown->setPicture(picture->image());
    };
    FBitmap = createWrapper<TMBitmap>(this);
    FCanvas = createWrapper<TMCanvas>(this);
}

GraphicObject &TMImage::PictureObject() const
{
    if (!FPicture)
        throw EVentilException(QStringLiteral("The image no longer exists"));
    return *FPicture;
}

TMCanvas *TMImage::Canvas() const
{
    // Drawing on an empty picture draws on a bitmap of the control's size.
    if (FPicture && FPicture->isEmpty() && Control())
        FPicture->setSize(Control()->width(), Control()->height());
    return FCanvas;
}

void TMImage::BindEvents()
{
    TMControl::BindEvents();
    if (auto *image = Wrapped<vcl::ImageBox>()) {
        setTag(image, Handle());
        if (FCanvas && FPicture)
            FCanvas->AttachCanvas(FPicture->canvas());
    }
    if (FBitmap && FPicture)
        FBitmap->AttachGraphic(FPicture);
}

void TMImage::progress(TProgressStage stage, int percent)
{
    FireEvent(QStringLiteral("OnProgress"),
              {stage, percent, ImageRef().incrementalDisplay, QRect(QPoint(0, 0), PictureObject().image().size()),
               QString()});
}

void TMImage::LoadFromStream(const QByteArray &reference, const QByteArray &format)
{
    ImageRef();
    const QByteArray bytes = ServerStream::read(mgraphiccontrols_p::connectionOf(*this), reference);
    if (bytes.isEmpty())
        return;
    const QByteArray kind = format.trimmed().toUpper();
    QImage loaded;
    if (kind == "BMP")
        loaded = pictureDataToBitmapImage(GraphicKind::Bitmap, bytes);
    else if (kind == "ICO")
        loaded = pictureDataToBitmapImage(GraphicKind::Icon, bytes);
    else if (kind == "GIF")
        loaded = pictureDataToBitmapImage(GraphicKind::Gif, bytes);
    else if (kind == "JPG" || kind == "JPEG")
        loaded = pictureDataToBitmapImage(GraphicKind::Jpeg, bytes);
    else if (kind == "WMF" || kind == "EMF")
        throw EInvalidGraphic(QStringLiteral("Metafile pictures are not supported on this platform"));
    else
        return; // a format the image does not know: the bytes read are dropped
    progress(psStarting, 0);
    PictureObject().setImage(loaded);
    progress(psEnding, 100);
}

void TMImage::SaveToStream(const QByteArray &reference)
{
    const GraphicObject &picture = PictureObject();
    const QByteArray bytes = picture.isEmpty() ? QByteArray() : picture.saveToData();
    ServerStream::write(mgraphiccontrols_p::connectionOf(*this), reference, bytes);
}

// ---- TMShape ------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMShape)

void TMShape::declare(TMClassBuilder<TMShape> &c)
{
    c.property("Brush", &TMShape::Brush, [](TMShape &, TMBrush *) {})
        .property("Pen", &TMShape::Pen, [](TMShape &, TMPen *) {})
        .property("Shape", [](TMShape &w) { return TShapeType(int(w.ShapeRef().shape())); },
                  [](TMShape &w, TShapeType v) { w.ShapeRef().setShape(vcl::ShapeType(int(v))); });
}

TMShape::TMShape(QObject *owner) : TMControl(owner)
{
    auto *shape = new vcl::ShapeBox();
    SetControl(shape, owner);
    FBrushObject = new BrushObject(shape);
    FPenObject = new PenObject(shape);
    const QPointer<vcl::ShapeBox> shown(shape);
    FBrushObject->OnChange = [shown](BrushObject *brush) {
        if (shown)
            shown->setBrush(brush->toQBrush());
    };
    FPenObject->OnChange = [shown](PenObject *pen) {
        if (shown)
            shown->setPen(pen->toQPen());
    };
    shape->setBrush(FBrushObject->toQBrush());
    shape->setPen(FPenObject->toQPen());
    FBrush = createWrapper<TMBrush>(this);
    FPen = createWrapper<TMPen>(this);
}

void TMShape::BindEvents()
{
    TMControl::BindEvents();
    if (auto *shape = Wrapped<vcl::ShapeBox>())
        setTag(shape, Handle());
    if (FBrush)
        FBrush->AttachBrush(FBrushObject);
    if (FPen)
        FPen->AttachPen(FPenObject);
}

// ---- TMPaintBox ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPaintBox)

void TMPaintBox::declare(TMClassBuilder<TMPaintBox> &c)
{
    c.property("Canvas", &TMPaintBox::Canvas, &TMPaintBox::SetCanvas).event("OnPaint");
}

TMPaintBox::TMPaintBox(QObject *owner) : TMControl(owner)
{
    auto *box = new vcl::PaintBox();
    SetControl(box, owner);
    FBuffer = new GraphicObject(GraphicKind::Bitmap, box);
    fitBuffer();
    const QPointer<vcl::PaintBox> shown(box);
    FBuffer->OnChange = [shown](GraphicObject *) {
        // Drawn outside the box's own painting: show it.
        if (shown && !shown->isPainting())
            shown->update();
    };
    FCanvasObject = new CanvasObject(box);
    FCanvasObject->setBitmap(FBuffer);
    FCanvas = createWrapper<TMCanvas>(this);
    FCanvasRef = FCanvas;
}

void TMPaintBox::fitBuffer()
{
    if (!FBuffer)
        return;
    const QWidget *box = Control();
    const QSize size = box ? box->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
    const QImage &old = FBuffer->image();
    if (old.size() == size)
        return;
    QImage grown(size, QImage::Format_ARGB32);
    grown.fill(Qt::transparent);
    if (!old.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, old);
    }
    FBuffer->setImage(grown);
}

void TMPaintBox::BindEvents()
{
    TMControl::BindEvents();
    if (auto *box = Wrapped<vcl::PaintBox>()) {
        setTag(box, Handle());
        if (FCanvas)
            FCanvas->AttachCanvas(FCanvasObject);
        const QPointer<TMPaintBox> self(this);
        box->onPaint = [self](QPainter &painter) {
            if (!self || self->IsDestroying())
                return;
            self->fitBuffer();
            self->FireEvent(QStringLiteral("OnPaint"));
            // The server may have closed the box from inside its paint.
            if (self && self->FBuffer)
                painter.drawImage(0, 0, self->FBuffer->image());
        };
    }
}
