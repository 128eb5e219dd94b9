#pragma once
// The wrappers of the drawing objects: fonts, brushes, pens and pictures (graphic, bitmap, icon).
//
// Most of them are sub-wrappers: a control, form, canvas or bitmap wrapper makes one for itself
// and attaches it to the matching object of what it wraps; the server reaches it by reading the
// owner's property, which answers the sub-wrapper's handle. Every sub-wrapper follows one attach
// rule (attachSubObject below): a fresh sub-wrapper owns an object of its own; the first attach to
// an existing object frees that own object and marks the wrapper attached; later attaches only
// re-point it; an attached wrapper never frees what it points at.
//
// Pictures come from the server three ways: a project picture by name (Data), a picture in the
// ^BLOB name index (LoadFromBlob/SaveToBlob), or a server stream object (StreamData). Stream
// objects are named by their reference number only; anything else is refused before a command
// is built from it.

#include "runtime/objects/graphicsobjects.h"
#include "runtime/objects/mcomponent.h"

#include <QPointer>

class TMCanvas;

// The attach rule. Returns false (nothing changed) when there is no object.
bool attachSubObject(TMComponent &wrapper, QObject *object, bool &attached);

class TMFont : public TMComponent {
    KORVEL_WRAPPER(TMFont, TMComponent)
public:
    // Only an owner makes fonts: the class cannot be created by name.
    explicit TMFont(TMComponent *owner);
    // A part made on first use with the number kept for it, attached to `font` when there is one
    // (the attach rule's state after the first attach), with an own font otherwise.
    TMFont(TMComponent *owner, ReservedHandle handle, FontObject *font);

    FontObject *Font() const { return Wrapped<FontObject>(); }
    bool IsAttached() const { return FAttached; }
    void AttachFont(FontObject *font);
    // Watches the wrapper's own font; an attached font keeps its owner's change handler.
    void BindEvents() override;
    // Copies another font wrapper's font; any other wrapper is ignored.
    void Assign(TMComponent *source) override;

private:
    bool FAttached = false;
};

class TMBrush : public TMComponent {
    KORVEL_WRAPPER(TMBrush, TMComponent)
public:
    explicit TMBrush(QObject *owner);
    // As TMFont's: made on first use, attached to `brush` when there is one.
    TMBrush(QObject *owner, ReservedHandle handle, BrushObject *brush);

    BrushObject *Brush() const { return Wrapped<BrushObject>(); }
    bool IsAttached() const { return FAttached; }
    void AttachBrush(BrushObject *brush);
    void BindEvents() override;
    void Assign(TMComponent *source) override;

private:
    bool FAttached = false;
};

class TMPen : public TMComponent {
    KORVEL_WRAPPER(TMPen, TMComponent)
public:
    explicit TMPen(QObject *owner);

    PenObject *Pen() const { return Wrapped<PenObject>(); }
    bool IsAttached() const { return FAttached; }
    virtual void AttachPen(PenObject *pen);
    void BindEvents() override;
    void Assign(TMComponent *source) override;

private:
    bool FAttached = false;
};

// Any picture. A plain graphic owns nothing and watches nothing: it only points at a picture
// that its owner gives it.
class TMGraphic : public TMComponent {
    KORVEL_WRAPPER(TMGraphic, TMComponent)
public:
    explicit TMGraphic(QObject *owner);
    ~TMGraphic() override;

    GraphicObject *Graphic() const { return Wrapped<GraphicObject>(); }
    // Points at the picture (null: nothing changes) and binds the events again.
    virtual void AttachGraphic(GraphicObject *graphic);
    // Keeps the picture's current change handler as the one to chain to.
    void BindEvents() override;
    // Copies another picture wrapper's picture; other wrappers raise.
    void Assign(TMComponent *source) override;

    void LoadFromFile(const QString &path);
    void SaveToFile(const QString &path);
    // The picture in ^BLOB under the name index ^BLOB("NAMES", name).
    void SaveToBlob(const QString &name);
    void LoadFromBlob(const QString &name);

protected:
    // Installs the change forwarder on the picture (bitmaps and icons).
    void hookChanges();
    // The wrapper's connection, else its owner wrapper's (which it then keeps); null when neither.
    TMConnect *borrowConnection();
    // The same for the project name.
    QString borrowProjectName();
    TMComponent *ownerWrapper() const;
    // The BLOB of a project picture: "$O(^BLOB("project.name",""))"; 0 when there is none.
    int projectPictureBlob(TMConnect &connection, const QString &project, const QString &name);
    // Reads a BLOB whole; raises when it is locked.
    QByteArray readBlob(TMConnect &connection, int id);

private:
    void unhook();

    QPointer<GraphicObject> FHooked;
    std::function<void(GraphicObject *)> FPreviousOnChange;
    GraphicObject::ProgressHandler FPreviousOnProgress;
};

class TMBitmap : public TMGraphic {
    KORVEL_WRAPPER(TMBitmap, TMGraphic)
public:
    explicit TMBitmap(QObject *owner);

    // A bitmap only; another kind of picture raises EVentilException.
    void AttachGraphic(GraphicObject *graphic) override;
    void BindEvents() override;
    TMCanvas *Canvas() const { return FCanvas; }

    TBitmapHandleType HandleType() const { return FHandleType; }
    void SetHandleType(TBitmapHandleType value) { FHandleType = value; }
    bool IgnorePalette() const { return FIgnorePalette; }
    void SetIgnorePalette(bool value) { FIgnorePalette = value; }
    // A project picture by name; the text is kept.
    QString Data() const { return FData; }
    void SetData(const QString &value);
    // A server stream object holding a picture stream; the text is kept.
    QString StreamData() const { return FStreamData; }
    void SetStreamData(const QString &value);

    // The mask made by Mask(colour): white where the colour was, black elsewhere.
    const QImage &MaskImage() const { return FMask; }
    void Mask(int transparentColor);

private:
    bool FAttached = false;
    TMCanvas *FCanvas = nullptr;
    TBitmapHandleType FHandleType = bmDIB;
    bool FIgnorePalette = false;
    QString FData;
    QString FStreamData;
    QImage FMask;
};

class TMIcon : public TMGraphic {
    KORVEL_WRAPPER(TMIcon, TMGraphic)
public:
    explicit TMIcon(QObject *owner);

    // An icon only; another kind of picture raises EVentilException.
    void AttachGraphic(GraphicObject *graphic) override;
    void BindEvents() override;

    QString Data() const { return FData; }
    void SetData(const QString &value);
    QString StreamData() const { return FStreamData; }
    void SetStreamData(const QString &value);

private:
    // A form owner shows the icon as its window icon at once.
    void showOnOwnerWindow();

    bool FAttached = false;
    QString FData;
    QString FStreamData;
};

// Registers the graphics wrappers (and the canvas).
void registerGraphicsWrappers();
