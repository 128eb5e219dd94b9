#pragma once
// The picture stream: how a picture crosses as a server stream object. One byte n, n bytes of the
// picture class name ("TJPEGImage", "TGIFImage", "TMetaFile", "TBitmap" or "TIcon"), a 4-byte
// little-endian size, then that many bytes of the picture file. Older writers sent a bitmap as
// only the size and the file; such a stream is read when its size field accounts for exactly the
// bytes that follow. Anything else is a malformed stream and an error: a picture is never guessed
// from bytes that do not say what they are.

#include "runtime/objects/graphicsobjects.h"

#include <QByteArray>
#include <QImage>

struct PictureStreamContent {
    QByteArray className; // as the header names it; "TBitmap" for the headerless form
    QByteArray data;      // the picture file
};

// Raises EInvalidGraphic for a malformed stream (unknown class, short data, no header).
PictureStreamContent parsePictureStream(const QByteArray &stream);
// The stream for a picture file of the class.
QByteArray buildPictureStream(const QByteArray &className, const QByteArray &data);
// The picture of a stream as a bitmap image: JPEG and GIF pictures are drawn into a bitmap of
// their size (an icon too, so a form design's icon picture shows as the bitmap it is kept as).
// Raises EInvalidGraphic for a malformed stream, unreadable picture data, or a
// metafile (which this platform cannot draw). An empty stream gives a null image.
QImage pictureStreamToBitmapImage(const QByteArray &stream);
// A picture file of the kind as a bitmap image: a JPEG or GIF is drawn into a bitmap of its size.
// Raises EInvalidGraphic for data that is no picture of the kind.
QImage pictureDataToBitmapImage(GraphicKind kind, const QByteArray &data);
