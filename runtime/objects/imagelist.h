#pragma once
// Image lists: the small pictures of a form's menus and controls, all of one size.
//
// ImageListObject keeps its images as ARGB pictures of Width x Height (transparency from the mask
// or mask colour already applied). Its stream form (writeData/readData) is our own: the magic
// "KIL1", then through QDataStream the width, height and count and each image as PNG; a stream of
// another form is refused and the list keeps its images.
//
// TMImageList fills it from project pictures (Bitmap, a comma text of picture names), from a
// server stream object holding that stream form (StreamBitmap) or picture by picture from bitmap
// and icon wrappers.

#include "runtime/objects/mcomponent.h"
#include "runtime/objects/typenames.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <functional>

class CanvasObject;

KORVEL_ENUM(TDrawingStyle, dsFocus, dsSelected, dsNormal, dsTransparent)
KORVEL_ENUM(TImageType, itImage, itMask)

class ImageListObject : public QObject {
public:
    explicit ImageListObject(QObject *parent = nullptr) : QObject(parent) {}

    int Width() const { return FWidth; }
    // A new size empties the list: its images no longer fit.
    void SetWidth(int value);
    int Height() const { return FHeight; }
    void SetHeight(int value);
    int BkColor() const { return FBkColor; }
    void SetBkColor(int value);
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle value);

    int AllocBy = 4;
    int BlendColor = 0x1FFFFFFF;
    TImageType ImageType = itImage;
    bool Masked = true;
    bool ShareImages = false;
    int DragCursor = 0;

    int count() const { return int(FImages.size()); }
    // Raises EVentilException for an index outside the list.
    QImage image(int index) const;
    // image scaled to the list's size; mask: white where transparent (may be null).
    int add(const QImage &image, const QImage &mask);
    int addMasked(const QImage &image, int maskColor);
    void insert(int index, const QImage &image, const QImage &mask);
    void insertMasked(int index, const QImage &image, int maskColor);
    void replace(int index, const QImage &image, const QImage &mask);
    void replaceMasked(int index, const QImage &image, int maskColor);
    void remove(int index);
    void clear();
    void move(int from, int to);
    // Makes image `index` the overlay picture `overlay` (0..3).
    void setOverlay(int index, int overlay);
    int overlayImage(int overlay) const;
    void draw(CanvasObject &canvas, int x, int y, int index, bool enabled, int overlay = -1) const;

    QByteArray writeData() const;
    // Raises EVentilException when the bytes are not an image list stream.
    void readData(const QByteArray &bytes);

    std::function<void(ImageListObject *sender)> OnChange;

private:
    QImage prepared(const QImage &image, const QImage &mask) const;
    QImage preparedMasked(const QImage &image, int maskColor) const;
    void checkIndex(int index, int limit) const;
    void changed();

    int FWidth = 16;
    int FHeight = 16;
    int FBkColor = 0x1FFFFFFF;
    TDrawingStyle FDrawingStyle = dsNormal;
    QList<QImage> FImages;
    int FOverlays[4] = {-1, -1, -1, -1};
};

class TMImageList : public TMComponent {
    KORVEL_WRAPPER(TMImageList, TMComponent)
public:
    explicit TMImageList(QObject *owner);
    ~TMImageList() override;

    ImageListObject *List() const { return Wrapped<ImageListObject>(); }
    void BindEvents() override;

    QString Bitmap() const { return FBitmap; }
    // Appends the project's pictures named by the comma text (see the .cpp for messages).
    void SetBitmap(const QString &value);
    QString StreamBitmap() const { return FStreamBitmap; }
    void SetStreamBitmap(const QString &value);
    // Keeps the text as it stands, for the picture-adding methods to extend.
    void appendToBitmap(const QString &names);

private:
    QString FBitmap;
    QString FStreamBitmap;
    QPointer<ImageListObject> FHooked;
    std::function<void(ImageListObject *)> FPreviousOnChange;
};

// Squares a picture: when width and height differ both become the smaller (top-left part kept).
QImage squaredImage(const QImage &image);
