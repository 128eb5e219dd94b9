#pragma once
// Pictures and image lists as the designer and the generator handle them: the picture record a
// design's Picture.Data holds, the bitmap form a picture resource is kept in, and the image list
// stream of an image list's Bitmap.
//
// Picture resources (Picture.Data, Glyph.Data, GlyphMask.Data) are stored in the picture stream
// form the run-time engine reads: one byte n, n bytes of the picture class ("TBitmap" or
// "TIcon"), a 4-byte little-endian size, then the picture file (a Windows bitmap file, or the icon
// file of an icon picture). The engine's TMBitmap.StreamData reads exactly this.

#include "runtime/objects/imagelist.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A picture of a named class ("TBitmap", "TIcon", "TJPEGImage", "TGIFImage", "TMetafile") with its
// file bytes.
struct TDesignGraphic {
    QByteArray ClassName;
    QByteArray Data;
};

// The picture as a Windows bitmap file written to the stream: JPEG and GIF pictures are drawn at
// (0, 0) onto a new bitmap of their size; a bitmap or an icon is written unchanged (an icon stays
// an icon file); any other class writes nothing. Raises EDravexUserError for picture data that
// cannot be read and for metafiles, which this platform cannot draw.
void SaveGraphicAsBitmap(const TDesignGraphic &graphic, QIODevice *stream);
// The same, answering the bytes and whether the result is an icon.
QByteArray GraphicToBitmapBytes(const TDesignGraphic &graphic, bool *isIcon = nullptr);

// The picture class for a file extension (with or without its point, any letter case): BMP gives
// TBitmap, GIF TGIFImage, JPG and JPEG TJPEGImage, WMF and EMF TMetaFile, anything else empty.
QString PictureClassForExtension(const QString &ext);

// Whether the streaming system knows a picture class of that name (TBitmap, TIcon, TJPEGImage,
// TGIFImage, TMetafile in any letter case).
bool IsRegisteredGraphicClass(const QByteArray &className);

// An image list whose stream form (the bytes of an image list's Bitmap in a design) can be read
// and written: the image list codec the run-time engine's image lists share.
class TOpenImageList : public ImageListObject {
public:
    using ImageListObject::ImageListObject;
    void ReadData(QIODevice *stream);
    void WriteData(QIODevice *stream) const;
};
