/*
 * Keeps a list of pictures of one common size and exposes it through a wrapper whose properties
 * and methods are registered in declare(). Incoming pictures pass through prepared() or
 * preparedMasked(), which scale them and turn a mask or a key colour into alpha, so drawing and
 * streaming need only the stored images. ImageListObject holds the pictures, the size and the
 * overlay slots and reports edits through OnChange; TMImageList turns call arguments into pictures
 * and passes OnChange on as an event. Pictures also arrive by name from server blobs in
 * SetBitmap(), or as a whole saved list in SetStreamBitmap().
 */
#include "runtime/objects/imagelist.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/classbuilder.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/graphicsobjects.h"
#include "runtime/objects/strings.h"
#include "runtime/objects/ventilexception.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <QBuffer>
#include <QDataStream>
#include <QFileInfo>
#include <QPainter>

// Crops to the top left square and does not scale: a 32 x 16 picture gives its left 16 x 16 part.
// The picture passed in stays as it was, unlike in squaredBitmap().
QImage squaredImage(const QImage &image)
{
    if (image.isNull() || image.width() == image.height())
        return image;
    const int side = qMin(image.width(), image.height());
    return image.copy(0, 0, side, side);
}

// ---- ImageListObject ------------------------------------------------------------------------------

void ImageListObject::changed()
{
    fireChange(OnChange, this);
}

void ImageListObject::SetWidth(int value)
{
    // Zero and negative sizes are ignored without an error. An equal value must return here too,
    // or setting the same width again would empty the list.
    if (value <= 0 || value == FWidth)
        return;
    FWidth = value;
    // The stored pictures were scaled to the old width and their originals are not kept, so they
    // are dropped rather than stretched a second time. Set the size before adding pictures.
    FImages.clear();
    changed();
}

void ImageListObject::SetHeight(int value)
{
    if (value <= 0 || value == FHeight)
        return;
    FHeight = value;
    FImages.clear();
    changed();
}

void ImageListObject::SetBkColor(int value)
{
    if (assignIfChanged(FBkColor, value))
        changed();
}

void ImageListObject::SetDrawingStyle(TDrawingStyle value)
{
    if (assignIfChanged(FDrawingStyle, value))
        changed();
}

// The limit is exclusive: callers pass count() to name an existing picture and count() + 1 to name
// a place for a new one.
void ImageListObject::checkIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw EVentilException(QStringLiteral("Invalid image list index %1").arg(index));
}

// Raises for a bad index before FImages is touched. The result shares its pixels with the stored
// picture until one of them is written to, so a caller may change its copy without altering the
// list.
QImage ImageListObject::image(int index) const
{
    checkIndex(index, count());
    return FImages.at(index);
}

// Brings a picture to the form kept in FImages: exactly FWidth x FHeight, with the aspect ratio
// ignored, and 32 bits per pixel. The pixel loops here and in preparedMasked() read each line as
// QRgb values, which holds only for a 32-bit format.
QImage ImageListObject::prepared(const QImage &image, const QImage &mask) const
{
    QImage out = image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    // A null mask means that the picture keeps the alpha it came with. The mask is scaled to the
    // same size as the picture, so both lines can be walked with one x.
    if (!mask.isNull()) {
        // The mask is white where the picture is transparent.
        const QImage m = mask.scaled(FWidth, FHeight).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            const auto *maskLine = reinterpret_cast<const QRgb *>(m.constScanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                // Scaled masks may hold greys, so the cut is made at the middle: a mask value of
                // 128 clears the pixel, 127 keeps it. Writing 0 clears the colour together with
                // the alpha.
                if (qGray(maskLine[x]) > 127)
                    line[x] = 0;
            }
        }
    }
    return out;
}

QImage ImageListObject::preparedMasked(const QImage &image, int maskColor) const
{
    // The picture is scaled before the colour is compared. That works because the fast
    // transformation picks existing pixels and blends none, so pixels of the key colour still
    // match it exactly.
    QImage out = prepared(image, QImage());
    // The alpha byte is left out on both sides: with a cut of 0xFF00FF, the pixels 0xFFFF00FF and
    // 0x80FF00FF are both cleared.
    const QRgb cut = colorFromTColor(maskColor).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == cut)
                line[x] = 0;
        }
    }
    return out;
}

int ImageListObject::add(const QImage &image, const QImage &mask)
{
    // Checked before anything is stored, so a refused picture leaves the list as it was and fires
    // no OnChange.
    if (image.isNull())
        throw EVentilException(QStringLiteral("An empty picture cannot be added to an image list"));
    FImages.append(prepared(image, mask));
    changed();
    return count() - 1;
}

int ImageListObject::addMasked(const QImage &image, int maskColor)
{
    if (image.isNull())
        throw EVentilException(QStringLiteral("An empty picture cannot be added to an image list"));
    FImages.append(preparedMasked(image, maskColor));
    changed();
    return count() - 1;
}

void ImageListObject::insert(int index, const QImage &image, const QImage &mask)
{
    // One place past the end is allowed and appends: with 3 pictures, the indexes 0 to 3 are
    // accepted and 4 raises.
    checkIndex(index, count() + 1);
    if (image.isNull())
        throw EVentilException(QStringLiteral("An empty picture cannot be added to an image list"));
    FImages.insert(index, prepared(image, mask));
    changed();
}

void ImageListObject::insertMasked(int index, const QImage &image, int maskColor)
{
    checkIndex(index, count() + 1);
    if (image.isNull())
        throw EVentilException(QStringLiteral("An empty picture cannot be added to an image list"));
    FImages.insert(index, preparedMasked(image, maskColor));
    changed();
}

// Makes no check for a null picture, unlike add() and insert(); the methods registered in
// declare() filter those out before they call.
void ImageListObject::replace(int index, const QImage &image, const QImage &mask)
{
    checkIndex(index, count());
    FImages[index] = prepared(image, mask);
    changed();
}

void ImageListObject::replaceMasked(int index, const QImage &image, int maskColor)
{
    checkIndex(index, count());
    FImages[index] = preparedMasked(image, maskColor);
    changed();
}

void ImageListObject::remove(int index)
{
    checkIndex(index, count());
    FImages.removeAt(index);
    // Overlay slots hold picture indexes, so they must follow the shift. With slots 2, 0, 5 and
    // -1, removing picture 2 gives -1, 0, 4 and -1: the slot of the removed picture is emptied and
    // later ones move down. An empty slot stays -1, since the index is never negative here.
    for (int &overlay : FOverlays) {
        if (overlay == index)
            overlay = -1;
        else if (overlay > index)
            --overlay;
    }
    changed();
}

void ImageListObject::clear()
{
    FImages.clear();
    for (int &overlay : FOverlays)
        overlay = -1;
    changed();
}

void ImageListObject::move(int from, int to)
{
    // Both indexes are checked before the move, so a bad pair changes nothing.
    checkIndex(from, count());
    checkIndex(to, count());
    FImages.move(from, to);
    changed();
}

// Makes an existing picture the overlay of slot 0 to 3. The slot stores the index and not a copy
// of the picture, so replacing that picture changes the overlay as well.
void ImageListObject::setOverlay(int index, int overlay)
{
    checkIndex(index, count());
    if (overlay < 0 || overlay > 3)
        throw EVentilException(QStringLiteral("Invalid overlay index %1").arg(overlay));
    FOverlays[overlay] = index;
}

// Gives -1 both for an empty slot and for a number outside 0 to 3, so draw() can take any overlay
// number and simply draws without one.
int ImageListObject::overlayImage(int overlay) const
{
    return overlay >= 0 && overlay <= 3 ? FOverlays[overlay] : -1;
}

void ImageListObject::draw(CanvasObject &canvas, int x, int y, int index, bool enabled, int overlay) const
{
    QImage picture = image(index);
    if (!enabled)
        picture = picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
    GraphicObject shown(GraphicKind::Bitmap);
    // The overlay is painted onto the local picture, which separates from the stored one on the
    // first write, so the list itself is not altered. It lands at the top left corner and covers
    // the whole picture, both having the list's size.
    if (overlay >= 0 && overlayImage(overlay) >= 0) {
        QPainter painter(&picture);
        painter.drawImage(0, 0, FImages.at(overlayImage(overlay)));
    }
    shown.setImage(picture);
    canvas.Draw(x, y, shown);
}

namespace {
const QByteArray listMagic = QByteArrayLiteral("KIL1");
}

// Layout: the raw marker, width, height and count as 32-bit numbers, then each picture as a
// length-prefixed PNG block. An empty list takes 4 + 12 = 16 bytes. PNG loses no pixels and keeps
// the alpha, so cut-out areas survive. Overlay slots and colours are not written.
QByteArray ImageListObject::writeData() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is fixed here and in readData(), so that the encoding does not change
    // with the Qt release; change both together.
    out.setVersion(QDataStream::Qt_6_0);
    // Written raw because the << operator would put a length before the marker, and readData()
    // expects the marker as the very first bytes.
    out.writeRawData(listMagic.constData(), int(listMagic.size()));
    out << qint32(FWidth) << qint32(FHeight) << qint32(FImages.size());
    for (const QImage &image : FImages) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        out << png;
    }
    return bytes;
}

// Replaces size and pictures with those of a block made by writeData(). All is read into locals
// first, so a block that is refused raises and leaves the list unchanged.
void ImageListObject::readData(const QByteArray &bytes)
{
    const auto bad = [] { return EVentilException(QStringLiteral("The stream does not hold an image list")); };
    if (!bytes.startsWith(listMagic))
        throw bad();
    QDataStream in(bytes.mid(listMagic.size()));
    in.setVersion(QDataStream::Qt_6_0);
    qint32 width = 0, height = 0, n = 0;
    in >> width >> height >> n;
    if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || width > 4096 || height > 4096 || n < 0)
        throw bad();
    QList<QImage> images;
    // The count from the stream is not used to reserve memory. If it is larger than the number of
    // pictures that follow, the first missing one fails the status check and ends the loop.
    for (qint32 i = 0; i < n; ++i) {
        QByteArray png;
        in >> png;
        QImage image;
        // Each picture must have exactly the size in the header, since the rest of the code relies
        // on all pictures matching FWidth and FHeight.
        if (in.status() != QDataStream::Ok || !image.loadFromData(png, "PNG") || image.width() != width
            || image.height() != height)
            throw bad();
        images.append(image.convertToFormat(QImage::Format_ARGB32));
    }
    FWidth = width;
    FHeight = height;
    FImages = images;
    // The slots referred to pictures of the previous list, and the stream carries none for the new
    // one.
    for (int &overlay : FOverlays)
        overlay = -1;
    changed();
}

// ---- TMImageList ----------------------------------------------------------------------------------

namespace {

ImageListObject &listOf(TMImageList &w)
{
    return w.WrappedRef<ImageListObject>();
}

// The bitmap of a bitmap wrapper, squared in place (the wrapper's own picture changes too).
QImage squaredBitmap(TMBitmap *wrapper)
{
    // A null picture stands for a missing wrapper or graphic. Callers take it as a reason to do
    // nothing when it is the picture, and as "no mask" when it is the mask.
    if (!wrapper || !wrapper->Graphic())
        return QImage();
    GraphicObject &bitmap = *wrapper->Graphic();
    if (bitmap.width() != bitmap.height()) {
        const int side = qMin(bitmap.width(), bitmap.height());
        bitmap.setSize(side, side);
    }
    return bitmap.image();
}

// Icons are not squared: one that is not square is stretched to the list's size by prepared().
QImage iconImage(TMIcon *wrapper)
{
    return wrapper && wrapper->Graphic() ? wrapper->Graphic()->image() : QImage();
}

} // namespace

KORVEL_DEFINE_WRAPPER(TMImageList)

void TMImageList::declare(TMClassBuilder<TMImageList> &c)
{
    // Properties given only a getter, such as Dragging and Count, have no setter registered.
    // Setters that must drop pictures or fire OnChange go through the Set methods; the others
    // write the field directly.
    c.property("DragCursor", [](TMImageList &w) { return qint16(listOf(w).DragCursor); },
               [](TMImageList &w, qint16 v) { listOf(w).DragCursor = v; })
        .property("Dragging", [](TMImageList &) { return false; })
        .property("AllocBy", [](TMImageList &w) { return listOf(w).AllocBy; },
                  [](TMImageList &w, int v) { listOf(w).AllocBy = v; })
        .property("BkColor", [](TMImageList &w) { return listOf(w).BkColor(); },
                  [](TMImageList &w, int v) { listOf(w).SetBkColor(v); })
        .property("BlendColor", [](TMImageList &w) { return listOf(w).BlendColor; },
                  [](TMImageList &w, int v) { listOf(w).BlendColor = v; })
        .property("Count", [](TMImageList &w) { return listOf(w).count(); })
        .property("DrawingStyle", [](TMImageList &w) { return listOf(w).DrawingStyle(); },
                  [](TMImageList &w, TDrawingStyle v) { listOf(w).SetDrawingStyle(v); })
        .property("Height", [](TMImageList &w) { return listOf(w).Height(); },
                  [](TMImageList &w, int v) { listOf(w).SetHeight(v); })
        .property("ImageType", [](TMImageList &w) { return listOf(w).ImageType; },
                  [](TMImageList &w, TImageType v) { listOf(w).ImageType = v; })
        .property("Masked", [](TMImageList &w) { return listOf(w).Masked; },
                  [](TMImageList &w, bool v) { listOf(w).Masked = v; })
        .property("ShareImages", [](TMImageList &w) { return listOf(w).ShareImages; },
                  [](TMImageList &w, bool v) { listOf(w).ShareImages = v; })
        .property("Width", [](TMImageList &w) { return listOf(w).Width(); },
                  [](TMImageList &w, int v) { listOf(w).SetWidth(v); })
        .property("Bitmap", &TMImageList::Bitmap, &TMImageList::SetBitmap)
        .property("StreamBitmap", &TMImageList::StreamBitmap, &TMImageList::SetStreamBitmap)
        .event("OnChange");

    // A zero or unknown picture handle makes a method do nothing.
    c.method("Add",
             [](TMImageList &w, const TMArgs &a) -> QByteArray {
                 auto *image = a.WrapperAs<TMBitmap>(1);
                 const QImage picture = squaredBitmap(image);
                 // Also covers a missing wrapper, for which squaredBitmap() gives a null picture;
                 // past this line image can be used without a check of its own. The empty result
                 // tells the caller that no index was assigned.
                 if (picture.isNull())
                     return QByteArray();
                 const int index = listOf(w).add(picture, squaredBitmap(a.WrapperAs<TMBitmap>(2)));
                 // Done after add(), so a picture that was refused with an exception leaves no
                 // name behind in the Bitmap property.
                 w.appendToBitmap(image->Data());
                 return QByteArray::number(index);
             })
        .method("AddIcon",
                [](TMImageList &w, const TMArgs &a) -> QByteArray {
                    auto *icon = a.WrapperAs<TMIcon>(1);
                    const QImage picture = iconImage(icon);
                    if (picture.isNull())
                        return QByteArray();
                    const int index = listOf(w).add(picture, QImage());
                    w.appendToBitmap(icon->Data());
                    return QByteArray::number(index);
                })
        .method("AddImages",
                [](TMImageList &w, const TMArgs &a) {
                    auto *other = a.WrapperAs<TMImageList>(1);
                    if (!other || !other->List())
                        return;
                    ImageListObject &list = listOf(w);
                    const ImageListObject &from = *other->List();
                    // The count is taken before the loop, so adding a list to itself doubles it
                    // and then stops instead of chasing its own growing end.
                    const int n = from.count();
                    // The pictures already carry their transparency as alpha and need no mask;
                    // they are rescaled if the two lists differ in size. OnChange fires once for
                    // each picture added.
                    for (int i = 0; i < n; ++i)
                        list.add(from.image(i), QImage());
                    w.appendToBitmap(other->Bitmap());
                })
        .method("AddMasked",
                [](TMImageList &w, const TMArgs &a) -> QByteArray {
                    const QImage picture = squaredBitmap(a.WrapperAs<TMBitmap>(1));
                    if (picture.isNull())
                        return QByteArray();
                    return QByteArray::number(listOf(w).addMasked(picture, a.Int(2)));
                })
        .method("Clear", [](TMImageList &w) { listOf(w).clear(); })
        .method("Delete", [](TMImageList &w, const TMArgs &a) { listOf(w).remove(a.Int(1)); })
        .method("Draw",
                [](TMImageList &w, const TMArgs &a) {
                    auto *canvas = a.WrapperAs<TMCanvas>(1);
                    // Without a canvas the call does nothing, even when the index is wrong; with
                    // one, an index outside the list raises from draw().
                    if (canvas && canvas->Canvas())
                        listOf(w).draw(*canvas->Canvas(), a.Int(2), a.Int(3), a.Int(4), a.Bool(5));
                })
        .method("DrawOverlay",
                [](TMImageList &w, const TMArgs &a) {
                    auto *canvas = a.WrapperAs<TMCanvas>(1);
                    if (canvas && canvas->Canvas())
                        listOf(w).draw(*canvas->Canvas(), a.Int(2), a.Int(3), a.Int(4), true, a.Int(5));
                })
        .method("GetBitmap",
                [](TMImageList &w, const TMArgs &a) {
                    auto *bitmap = a.WrapperAs<TMBitmap>(2);
                    // The target is the second argument and the index the first. The index is
                    // checked only when there is a bitmap to fill.
                    if (bitmap && bitmap->Graphic())
                        bitmap->Graphic()->setImage(listOf(w).image(a.Int(1)));
                })
        .method("GetIcon",
                [](TMImageList &w, const TMArgs &a) {
                    auto *icon = a.WrapperAs<TMIcon>(2);
                    if (icon && icon->Graphic())
                        icon->Graphic()->setImage(listOf(w).image(a.Int(1)));
                })
        .method("Insert",
                [](TMImageList &w, const TMArgs &a) {
                    const QImage picture = squaredBitmap(a.WrapperAs<TMBitmap>(2));
                    // The test comes before insert(), which would raise for a null picture,
                    // whereas here the call is meant to be ignored. A wrong index still raises.
                    if (!picture.isNull())
                        listOf(w).insert(a.Int(1), picture, squaredBitmap(a.WrapperAs<TMBitmap>(3)));
                })
        .method("InsertIcon",
                [](TMImageList &w, const TMArgs &a) {
                    const QImage picture = iconImage(a.WrapperAs<TMIcon>(2));
                    if (!picture.isNull())
                        listOf(w).insert(a.Int(1), picture, QImage());
                })
        .method("InsertMasked",
                [](TMImageList &w, const TMArgs &a) {
                    const QImage picture = squaredBitmap(a.WrapperAs<TMBitmap>(2));
                    if (!picture.isNull())
                        listOf(w).insertMasked(a.Int(1), picture, a.Int(3));
                })
        .method("Move", [](TMImageList &w, const TMArgs &a) { listOf(w).move(a.Int(1), a.Int(2)); })
        .method("Overlay", [](TMImageList &w, const TMArgs &a) { listOf(w).setOverlay(a.Int(1), a.Int(2)); })
        .method("Replace",
                [](TMImageList &w, const TMArgs &a) {
                    const QImage picture = squaredBitmap(a.WrapperAs<TMBitmap>(2));
                    if (!picture.isNull())
                        listOf(w).replace(a.Int(1), picture, squaredBitmap(a.WrapperAs<TMBitmap>(3)));
                })
        .method("ReplaceIcon",
                [](TMImageList &w, const TMArgs &a) {
                    const QImage picture = iconImage(a.WrapperAs<TMIcon>(2));
                    if (!picture.isNull())
                        listOf(w).replace(a.Int(1), picture, QImage());
                })
        .method("ReplaceMasked", [](TMImageList &w, const TMArgs &a) {
            const QImage picture = squaredBitmap(a.WrapperAs<TMBitmap>(2));
            if (!picture.isNull())
                listOf(w).replaceMasked(a.Int(1), picture, a.Int(3));
        });
}

TMImageList::TMImageList(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new ImageListObject, Ownership::Owned);
}

TMImageList::~TMImageList()
{
    // Puts back the handler that BindEvents() replaced, so the list no longer calls into this
    // wrapper. FHooked is null when no list was hooked.
    if (ImageListObject *hooked = FHooked.data())
        hooked->OnChange = FPreviousOnChange;
}

void TMImageList::BindEvents()
{
    TMComponent::BindEvents();
    ImageListObject *list = List();
    // A second call for the same list must stop here. Otherwise the wrapper's own handler would be
    // saved as the previous one, and each change would fire the event twice.
    if (!list || list == FHooked.data())
        return;
    FHooked = list;
    FPreviousOnChange = list->OnChange;
    // The earlier handler is chained, not lost, and is captured by value so that it can run
    // without the wrapper. The guarded pointer keeps the event from being fired on a wrapper that
    // has been destroyed.
    list->OnChange = [self = QPointer<TMImageList>(this), previous = FPreviousOnChange](ImageListObject *sender) {
        if (self)
            self->FireEvent(QStringLiteral("OnChange"));
        if (previous)
            previous(sender);
    };
}

// Changes the text of the Bitmap property only and loads nothing, as the pictures are in the list
// already: "a.bmp" followed by "b.ico" becomes "a.bmp,b.ico".
void TMImageList::appendToBitmap(const QString &names)
{
    if (names.isEmpty())
        return;
    // Kept as comma text, so that writing the text back names the same pictures again.
    FBitmap = FBitmap.isEmpty() ? names : FBitmap + QLatin1Char(',') + names;
}

// Loads the named pictures from the project's blobs and adds them behind those the list already
// holds. A name that is absent or cannot be read is reported in a message and skipped, and the
// remaining names are still tried.
void TMImageList::SetBitmap(const QString &value)
{
    // Stored before the checks, so the property reads back what was written even when there is no
    // project or connection to load from.
    FBitmap = value;
    const QString project = ProjectName();
    TMConnect *connection = Connection();
    if (project.isEmpty() || !connection)
        return;
    ImageListObject &list = listOf(*this);
    for (const QString &name : commaTextToStrings(value)) {
        // Project and name are joined by a dot into one subscript, for example Main.ok.bmp. They
        // stand inside a quoted literal of the expression, which is why both pass through
        // doubleQuotes() first.
        const QByteArray node = doubleQuotes(toServer(project)) + '.' + doubleQuotes(toServer(name));
        const int id = ArgToInt(connection->Eval(QByteArrayLiteral("$O(^BLOB(\"") + node + QByteArrayLiteral("\",\"\"))")));
        if (id == 0) {
            MessageDlgCentered(QStringLiteral("Cannot load bitmap \"%1\". Bitmap is absent.").arg(name), mtInformation,
                               mbOK);
            continue;
        }
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        try {
            if (connection->ReadBlob(id, &buffer) < 0)
                throw EVentilException(QStringLiteral("The BLOB %1 is locked by another process").arg(id));
        } catch (const std::exception &) {
            MessageDlgCentered(
                QStringLiteral("Error while read blob named \"%1\" from project \"%2\".").arg(name, project), mtCustom,
                mbOK);
            continue;
        }
        // Upper case makes the comparison independent of how the name is written: "logo.Bmp"
        // counts as BMP. A name with another suffix adds no picture and shows no message.
        const QString extension = QFileInfo(name).suffix().toUpper();
        if (extension == QLatin1String("ICO")) {
            GraphicObject icon(GraphicKind::Icon);
            icon.loadFromData(buffer.data());
            list.add(icon.image(), QImage());
        } else if (extension == QLatin1String("BMP")) {
            GraphicObject bitmap(GraphicKind::Bitmap);
            bitmap.loadFromData(buffer.data());
            const QImage picture = squaredImage(bitmap.image());
            // A masked list cuts out the bitmap's own transparent colour. The bit mask drops the
            // top byte and keeps the three colour bytes, so 0x02FF00FF is passed on as 0xFF00FF.
            if (list.Masked)
                list.addMasked(picture, bitmap.TransparentColor() & 0xFFFFFF);
            else
                list.add(picture, QImage());
        }
    }
}

// Unlike SetBitmap(), this replaces the whole list, its width and height included. The text is
// kept even when nothing is loaded, and data that is not a saved list raises from readData() with
// the old pictures still in place.
void TMImageList::SetStreamBitmap(const QString &value)
{
    FStreamBitmap = value;
    TMConnect *connection = Connection();
    if (value.isEmpty() || !connection)
        return;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    connection->ReadObjectStream(toServer(value), &stream);
    listOf(*this).readData(stream.data());
}
