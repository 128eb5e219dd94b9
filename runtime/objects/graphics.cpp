#include "runtime/objects/graphics.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/classbuilder.h"
#include "runtime/objects/picturestream.h"
#include "runtime/objects/ventilexception.h"

#include "core/blobbytes.h"
#include "core/cachelist.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace {

// A wrapper's own platform object reports its changes as the wrapper's OnChange; an attached
// object belongs to someone else, whose handler stays.
template <typename Wrapper, typename Object>
void forwardOnChange(Wrapper &wrapper, Object *object, bool attached)
{
    if (attached || !object)
        return;
    object->OnChange = [self = QPointer<Wrapper>(&wrapper)](Object *) {
        if (self)
            self->FireEvent(QStringLiteral("OnChange"));
    };
}

// Assign between two wrappers of one kind copies their platform objects' state.
template <typename Wrapper, typename Object>
void assignPlatformObject(Object *target, TMComponent *source, Object *(Wrapper::*get)() const)
{
    auto *other = dynamic_cast<Wrapper *>(source);
    if (other && target && (other->*get)())
        target->assign(*(other->*get)());
}

} // namespace

// ---- The attach rule ----------------------------------------------------------------------------

bool attachSubObject(TMComponent &wrapper, QObject *object, bool &attached)
{
    if (!object)
        return false;
    if (!attached) {
        if (object == wrapper.WrappedObject())
            return true; // its own object: nothing to free, nothing to re-point
        const bool owned = wrapper.OwnsWrappedObject();
        QObject *own = wrapper.ReleaseWrappedObject();
        attached = true;
        if (owned)
            delete own;
    }
    wrapper.SetWrappedObject(object, TMComponent::Ownership::Adopted);
    return true;
}

namespace {

[[noreturn]] void raiseNoConnection()
{
    throw EVentilException(QStringLiteral("The wrapper has no connection to the server"));
}

// "^BLOB("NAMES","name")": the picture name index.
QByteArray namesNode(const QString &name)
{
    return QByteArrayLiteral("^BLOB(\"NAMES\",\"") + doubleQuotes(toServer(name)) + QByteArrayLiteral("\")");
}

// Set while a picture change is being forwarded: a change it causes is neither sent nor chained.
bool forwardingPictureChange = false;

} // namespace

// ---- TMFont -------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMFont)

void TMFont::declare(TMClassBuilder<TMFont> &c)
{
    c.property("CharSet", [](TMFont &w) { return w.WrappedRef<FontObject>().CharSet(); },
               [](TMFont &w, int v) { w.WrappedRef<FontObject>().SetCharSet(v); })
        .property("Color", [](TMFont &w) { return w.WrappedRef<FontObject>().Color(); },
                  [](TMFont &w, int v) { w.WrappedRef<FontObject>().SetColor(v); })
        .property("Height", [](TMFont &w) { return w.WrappedRef<FontObject>().Height(); },
                  [](TMFont &w, int v) { w.WrappedRef<FontObject>().SetHeight(v); })
        .property("Name", [](TMFont &w) { return w.WrappedRef<FontObject>().Name(); },
                  [](TMFont &w, const QString &v) { w.WrappedRef<FontObject>().SetName(v); })
        .property("Pitch", [](TMFont &w) { return w.WrappedRef<FontObject>().Pitch(); },
                  [](TMFont &w, TFontPitch v) { w.WrappedRef<FontObject>().SetPitch(v); })
        .property("Size", [](TMFont &w) { return w.WrappedRef<FontObject>().Size(); },
                  [](TMFont &w, int v) { w.WrappedRef<FontObject>().SetSize(v); })
        .property("Style", [](TMFont &w) { return w.WrappedRef<FontObject>().Style(); },
                  [](TMFont &w, TFontStyles v) { w.WrappedRef<FontObject>().SetStyle(v); })
        .event("OnChange");
}

TMFont::TMFont(TMComponent *owner) : TMFont(owner, ReservedHandle{}, nullptr) {}

TMFont::TMFont(TMComponent *owner, ReservedHandle handle, FontObject *font) : TMComponent(owner, handle)
{
    if (font)
        attachSubObject(*this, font, FAttached);
    else
        SetWrappedObject(new FontObject, Ownership::Owned);
}

void TMFont::AttachFont(FontObject *font)
{
    attachSubObject(*this, font, FAttached);
}

void TMFont::BindEvents()
{
    TMComponent::BindEvents();
    FontObject *font = Font();
    if (FAttached || !font)
        return;
    font->OnChange = [self = QPointer<TMFont>(this)](FontObject *) {
        // A font's change carries no arguments at all, not even the Oref.
        if (self)
            self->FireEventAsListed(QStringLiteral("OnChange"), {});
    };
}

void TMFont::Assign(TMComponent *source)
{
    assignPlatformObject<TMFont>(Font(), source, &TMFont::Font);
}

// ---- TMBrush ------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMBrush)

void TMBrush::declare(TMClassBuilder<TMBrush> &c)
{
    c.property("Color", [](TMBrush &w) { return w.WrappedRef<BrushObject>().Color(); },
               [](TMBrush &w, int v) { w.WrappedRef<BrushObject>().SetColor(v); })
        .property("Style", [](TMBrush &w) { return w.WrappedRef<BrushObject>().Style(); },
                  [](TMBrush &w, TBrushStyle v) { w.WrappedRef<BrushObject>().SetStyle(v); })
        .event("OnChange");
}

TMBrush::TMBrush(QObject *owner) : TMBrush(owner, ReservedHandle{}, nullptr) {}

TMBrush::TMBrush(QObject *owner, ReservedHandle handle, BrushObject *brush) : TMComponent(owner, handle)
{
    if (brush)
        attachSubObject(*this, brush, FAttached);
    else
        SetWrappedObject(new BrushObject, Ownership::Owned);
}

void TMBrush::AttachBrush(BrushObject *brush)
{
    attachSubObject(*this, brush, FAttached);
}

void TMBrush::BindEvents()
{
    TMComponent::BindEvents();
    forwardOnChange(*this, Brush(), FAttached);
}

void TMBrush::Assign(TMComponent *source)
{
    assignPlatformObject<TMBrush>(Brush(), source, &TMBrush::Brush);
}

// ---- TMPen --------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMPen)

void TMPen::declare(TMClassBuilder<TMPen> &c)
{
    // A pen handle has no counterpart here: it reads 0.
    c.property("Handle", [](TMPen &) { return 0; })
        .property("Color", [](TMPen &w) { return w.WrappedRef<PenObject>().Color(); },
                  [](TMPen &w, int v) { w.WrappedRef<PenObject>().SetColor(v); })
        .property("Mode", [](TMPen &w) { return w.WrappedRef<PenObject>().Mode(); },
                  [](TMPen &w, TPenMode v) { w.WrappedRef<PenObject>().SetMode(v); })
        .property("Style", [](TMPen &w) { return w.WrappedRef<PenObject>().Style(); },
                  [](TMPen &w, TPenStyle v) { w.WrappedRef<PenObject>().SetStyle(v); })
        .property("Width", [](TMPen &w) { return w.WrappedRef<PenObject>().Width(); },
                  [](TMPen &w, int v) { w.WrappedRef<PenObject>().SetWidth(v); })
        .event("OnChange");
}

TMPen::TMPen(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new PenObject, Ownership::Owned);
}

void TMPen::AttachPen(PenObject *pen)
{
    attachSubObject(*this, pen, FAttached);
}

void TMPen::BindEvents()
{
    TMComponent::BindEvents();
    forwardOnChange(*this, Pen(), FAttached);
}

void TMPen::Assign(TMComponent *source)
{
    assignPlatformObject<TMPen>(Pen(), source, &TMPen::Pen);
}

// ---- TMGraphic ----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMGraphic)

void TMGraphic::declare(TMClassBuilder<TMGraphic> &c)
{
    // A plain graphic made by name points at no picture: it reads as empty and writes change
    // nothing until an owner gives it a picture.
    c.property("Empty", [](TMGraphic &w) { return !w.Graphic() || w.Graphic()->isEmpty(); })
        .property("Height", [](TMGraphic &w) { return w.Graphic() ? w.Graphic()->height() : 0; },
                  [](TMGraphic &w, int v) {
                      if (GraphicObject *g = w.Graphic())
                          g->setSize(g->width(), v);
                  })
        .property("Modified", [](TMGraphic &w) { return w.Graphic() && w.Graphic()->Modified(); },
                  [](TMGraphic &w, bool v) {
                      if (GraphicObject *g = w.Graphic())
                          g->SetModified(v);
                  })
        // A palette handle has no counterpart here: it reads 0.
        .property("Palette", [](TMGraphic &) { return 0; })
        .property("PaletteModified", [](TMGraphic &w) { return w.Graphic() && w.Graphic()->PaletteModified(); },
                  [](TMGraphic &w, bool v) {
                      if (GraphicObject *g = w.Graphic())
                          g->SetPaletteModified(v);
                  })
        .property("Transparent", [](TMGraphic &w) { return w.Graphic() && w.Graphic()->Transparent(); },
                  [](TMGraphic &w, bool v) {
                      if (GraphicObject *g = w.Graphic())
                          g->SetTransparent(v);
                  })
        .property("Width", [](TMGraphic &w) { return w.Graphic() ? w.Graphic()->width() : 0; },
                  [](TMGraphic &w, int v) {
                      if (GraphicObject *g = w.Graphic())
                          g->setSize(v, g->height());
                  })
        .event("OnChange")
        .event("OnProgress")
        .method("LoadFromFile", [](TMGraphic &w, const TMArgs &a) { w.LoadFromFile(a.Text(1)); })
        .method("SaveToFile", [](TMGraphic &w, const TMArgs &a) { w.SaveToFile(a.Text(1)); })
        .method("SaveToBlob", [](TMGraphic &w, const TMArgs &a) { w.SaveToBlob(a.Text(1)); })
        .method("LoadFromBlob", [](TMGraphic &w, const TMArgs &a) { w.LoadFromBlob(a.Text(1)); });
}

TMGraphic::TMGraphic(QObject *owner) : TMComponent(owner) {}

TMGraphic::~TMGraphic()
{
    unhook();
}

void TMGraphic::AttachGraphic(GraphicObject *graphic)
{
    if (!graphic)
        return;
    SetWrappedObject(graphic, Ownership::Adopted);
    BindEvents();
}

void TMGraphic::BindEvents()
{
    TMComponent::BindEvents();
    GraphicObject *graphic = Graphic();
    // Hooked already: the handler there is our own forwarder, and chaining to it would loop.
    if (graphic && graphic != FHooked.data()) {
        unhook();
        FPreviousOnChange = graphic->OnChange;
        FPreviousOnProgress = graphic->OnProgress;
    }
}

void TMGraphic::hookChanges()
{
    GraphicObject *graphic = Graphic();
    if (!graphic || graphic == FHooked.data())
        return;
    FHooked = graphic;
    graphic->OnChange = [self = QPointer<TMGraphic>(this), previous = FPreviousOnChange](GraphicObject *sender) {
        if (forwardingPictureChange)
            return;
        struct Guard {
            Guard() { forwardingPictureChange = true; }
            ~Guard() { forwardingPictureChange = false; }
        } guard;
        if (self)
            self->FireEvent(QStringLiteral("OnChange"));
        if (previous)
            previous(sender);
    };
    // Progress goes to the server first, then to the handler the picture had.
    graphic->OnProgress = [self = QPointer<TMGraphic>(this), previous = FPreviousOnProgress](
                              GraphicObject *sender, TProgressStage stage, int percent, bool redrawNow,
                              const QRect &rect, const QString &message) {
        if (self)
            self->FireEvent(QStringLiteral("OnProgress"), {stage, percent, redrawNow, rect, message});
        if (previous)
            previous(sender, stage, percent, redrawNow, rect, message);
    };
}

void TMGraphic::unhook()
{
    // Give the picture its handler back, so a picture that outlives the wrapper chains as before.
    if (GraphicObject *hooked = FHooked.data()) {
        hooked->OnChange = FPreviousOnChange;
        hooked->OnProgress = FPreviousOnProgress;
    }
    FHooked.clear();
    FPreviousOnChange = nullptr;
    FPreviousOnProgress = nullptr;
}

void TMGraphic::Assign(TMComponent *source)
{
    auto *other = dynamic_cast<TMGraphic *>(source);
    if (!other) {
        TMComponent::Assign(source);
        return;
    }
    if (other->Graphic())
        WrappedRef<GraphicObject>().assign(*other->Graphic());
}

void TMGraphic::LoadFromFile(const QString &path)
{
    WrappedRef<GraphicObject>().loadFromFile(path);
}

void TMGraphic::SaveToFile(const QString &path)
{
    WrappedRef<GraphicObject>().saveToFile(path);
}

TMComponent *TMGraphic::ownerWrapper() const
{
    return dynamic_cast<TMComponent *>(parent());
}

TMConnect *TMGraphic::borrowConnection()
{
    if (!Connection()) {
        if (TMComponent *owner = ownerWrapper())
            SetConnection(owner->Connection());
    }
    return Connection();
}

QString TMGraphic::borrowProjectName()
{
    if (ProjectName().isEmpty()) {
        if (TMComponent *owner = ownerWrapper())
            SetProject(owner->ProjectName());
    }
    return ProjectName();
}

int TMGraphic::projectPictureBlob(TMConnect &connection, const QString &project, const QString &name)
{
    const QByteArray node = doubleQuotes(toServer(project)) + '.' + doubleQuotes(toServer(name));
    return ArgToInt(connection.Eval(QByteArrayLiteral("$O(^BLOB(\"") + node + QByteArrayLiteral("\",\"\"))")));
}

QByteArray TMGraphic::readBlob(TMConnect &connection, int id)
{
    QByteArray bytes;
    if (!ReadBlobBytes(connection, id, bytes))
        throw EVentilException(QStringLiteral("The picture's BLOB %1 is locked by another process").arg(id));
    return bytes;
}

void TMGraphic::SaveToBlob(const QString &name)
{
    GraphicObject &graphic = WrappedRef<GraphicObject>();
    const QByteArray data = graphic.saveToData();
    TMConnect *connection = borrowConnection();
    if (!connection)
        raiseNoConnection();
    const QByteArray node = namesNode(name);
    int id = ArgToInt(connection->Eval(QByteArrayLiteral("$g(") + node + QByteArrayLiteral(",0)")));
    if (id == 0) {
        id = connection->CreateBlob(QByteArrayLiteral("Resources"));
        if (id <= 0)
            throw EVentilException(QStringLiteral("The server did not create a BLOB for the picture %1").arg(name));
        connection->SetLocal(node, QByteArray::number(id));
    }
    if (!WriteBlobBytes(*connection, id, data))
        throw EVentilException(QStringLiteral("The picture's BLOB %1 is locked by another process").arg(id));
}

void TMGraphic::LoadFromBlob(const QString &name)
{
    GraphicObject &graphic = WrappedRef<GraphicObject>();
    TMConnect *connection = borrowConnection();
    if (!connection)
        raiseNoConnection();
    const int id = ArgToInt(connection->Eval(QByteArrayLiteral("$g(") + namesNode(name) + QByteArrayLiteral(",0)")));
    if (id == 0)
        return;
    const QByteArray data = readBlob(*connection, id);
    if (!data.isEmpty())
        graphic.loadFromData(data);
}

// ---- TMBitmap -----------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMBitmap)

void TMBitmap::declare(TMClassBuilder<TMBitmap> &c)
{
    c.property("Canvas", &TMBitmap::Canvas)
        // Bitmap, mask and palette handles have no counterpart here: they read 0.
        .property("Handle", [](TMBitmap &) { return 0; })
        .property("HandleType", &TMBitmap::HandleType, &TMBitmap::SetHandleType)
        .property("IgnorePalette", &TMBitmap::IgnorePalette, &TMBitmap::SetIgnorePalette)
        .property("MaskHandle", [](TMBitmap &) { return 0; })
        .property("Monochrome", [](TMBitmap &w) { return w.Graphic() && w.Graphic()->Monochrome(); },
                  [](TMBitmap &w, bool v) { w.WrappedRef<GraphicObject>().SetMonochrome(v); })
        .property("PixelFormat", [](TMBitmap &w) { return w.Graphic() ? w.Graphic()->PixelFormat() : pfDevice; },
                  [](TMBitmap &w, TPixelFormat v) { w.WrappedRef<GraphicObject>().SetPixelFormat(v); })
        .property("TransparentColor",
                  [](TMBitmap &w) { return w.Graphic() ? w.Graphic()->TransparentColor() : clDefault; },
                  [](TMBitmap &w, int v) { w.WrappedRef<GraphicObject>().SetTransparentColor(v); })
        .property("TransparentMode", [](TMBitmap &w) { return w.Graphic() ? w.Graphic()->TransparentMode() : tmAuto; },
                  [](TMBitmap &w, TTransparentMode v) { w.WrappedRef<GraphicObject>().SetTransparentMode(v); })
        .property("Data", &TMBitmap::Data, &TMBitmap::SetData)
        .property("StreamData", &TMBitmap::StreamData, &TMBitmap::SetStreamData)
        .method("SaveToClipboard", [](TMBitmap &w) {
            QGuiApplication::clipboard()->setImage(w.WrappedRef<GraphicObject>().image());
        })
        .method("LoadFromClipboard", [](TMBitmap &w) {
            const QImage image = QGuiApplication::clipboard()->image();
            if (image.isNull())
                throw EVentilException(QStringLiteral("The clipboard holds no bitmap"));
            w.WrappedRef<GraphicObject>().setImage(image);
        })
        // A QImage is device-independent and held in memory already: there is nothing to give up.
        .method("Dormant", [](TMBitmap &w) { w.WrappedRef<GraphicObject>(); })
        .method("FreeImage", [](TMBitmap &w) { w.WrappedRef<GraphicObject>(); })
        .method("Mask", [](TMBitmap &w, const TMArgs &a) { w.Mask(a.Int(1)); })
        .method("ReleaseHandle", [](TMBitmap &) { return 0; })
        .method("ReleaseMaskHandle", [](TMBitmap &) { return 0; })
        .method("ReleasePalette", [](TMBitmap &) { return 0; });
}

TMBitmap::TMBitmap(QObject *owner) : TMGraphic(owner)
{
    SetWrappedObject(new GraphicObject(GraphicKind::Bitmap), Ownership::Owned);
    FCanvas = createWrapper<TMCanvas>(this);
}

void TMBitmap::AttachGraphic(GraphicObject *graphic)
{
    if (graphic && graphic->kind() != GraphicKind::Bitmap)
        throw EVentilException(QStringLiteral("A bitmap wrapper cannot stand for a %1").arg(fromServer(graphicClassName(graphic->kind()))));
    if (attachSubObject(*this, graphic, FAttached))
        BindEvents();
}

void TMBitmap::BindEvents()
{
    TMGraphic::BindEvents();
    hookChanges();
    if (GraphicObject *bitmap = Graphic(); bitmap && FCanvas)
        FCanvas->AttachCanvas(bitmap->canvas());
}

void TMBitmap::SetData(const QString &value)
{
    FData = value;
    const QString project = borrowProjectName();
    TMConnect *connection = borrowConnection();
    if (project.isEmpty() || !connection)
        return;
    const int id = projectPictureBlob(*connection, project, value);
    if (id <= 0)
        return;
    const QByteArray data = readBlob(*connection, id);
    if (!data.isEmpty())
        WrappedRef<GraphicObject>().loadFromData(data);
}

void TMBitmap::SetStreamData(const QString &value)
{
    FStreamData = value;
    TMConnect *connection = borrowConnection();
    if (value.isEmpty() || !connection)
        return;
    GraphicObject &bitmap = WrappedRef<GraphicObject>();
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // The reference is checked there: only "digits" or "digits@Class" reach a command.
    connection->ReadObjectStream(toServer(value), &stream);
    const QImage image = pictureStreamToBitmapImage(stream.data());
    if (!image.isNull())
        bitmap.setImage(image);
}

void TMBitmap::Mask(int transparentColor)
{
    const QImage &image = WrappedRef<GraphicObject>().image();
    if (image.isNull()) {
        FMask = QImage();
        return;
    }
    FMask = image.createMaskFromColor(colorFromTColor(transparentColor).rgb() | 0xFF000000u, Qt::MaskInColor);
}

// ---- TMIcon -------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMIcon)

void TMIcon::declare(TMClassBuilder<TMIcon> &c)
{
    c.property("Handle", [](TMIcon &) { return 0; })
        .property("Data", &TMIcon::Data, &TMIcon::SetData)
        .property("StreamData", &TMIcon::StreamData, &TMIcon::SetStreamData)
        .method("ReleaseHandle", [](TMIcon &) { return 0; });
}

TMIcon::TMIcon(QObject *owner) : TMGraphic(owner)
{
    SetWrappedObject(new GraphicObject(GraphicKind::Icon), Ownership::Owned);
}

void TMIcon::AttachGraphic(GraphicObject *graphic)
{
    if (graphic && graphic->kind() != GraphicKind::Icon)
        throw EVentilException(QStringLiteral("An icon wrapper cannot stand for a %1").arg(fromServer(graphicClassName(graphic->kind()))));
    if (attachSubObject(*this, graphic, FAttached))
        BindEvents();
}

void TMIcon::BindEvents()
{
    TMGraphic::BindEvents();
    if (Graphic())
        hookChanges();
}

void TMIcon::showOnOwnerWindow()
{
    TMComponent *owner = ownerWrapper();
    auto *window = owner ? owner->Wrapped<QWidget>() : nullptr;
    if (window && window->isWindow() && Graphic() && !Graphic()->isEmpty())
        window->setWindowIcon(QIcon(QPixmap::fromImage(Graphic()->image())));
}

void TMIcon::SetData(const QString &value)
{
    FData = value;
    const QString project = borrowProjectName();
    TMConnect *connection = borrowConnection();
    if (project.isEmpty() || !connection)
        return;
    const int id = projectPictureBlob(*connection, project, value);
    if (id <= 0)
        return;
    const QByteArray data = readBlob(*connection, id);
    if (data.isEmpty())
        return;
    WrappedRef<GraphicObject>().loadFromData(data);
    showOnOwnerWindow();
}

void TMIcon::SetStreamData(const QString &value)
{
    FStreamData = value;
    TMConnect *connection = borrowConnection();
    if (value.isEmpty() || !connection)
        return;
    GraphicObject &icon = WrappedRef<GraphicObject>();
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    connection->ReadObjectStream(toServer(value), &stream);
    if (stream.data().isEmpty())
        return;
    icon.loadFromData(stream.data());
    showOnOwnerWindow();
}

// ---- Registration -------------------------------------------------------------------------------

void registerGraphicsWrappers()
{
    RegisterClasses<TMFont, TMBrush, TMPen, TMGraphic, TMBitmap, TMIcon, TMCanvas>();
}
