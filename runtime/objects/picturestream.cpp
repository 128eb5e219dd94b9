#include "runtime/objects/picturestream.h"

#include "core/servertext.h"

#include <QPainter>
#include <QtEndian>

namespace {

struct KnownClass {
    const char *name;
    bool supported;
    GraphicKind kind;
};

const KnownClass knownClasses[] = {{"TJPEGImage", true, GraphicKind::Jpeg},
                                   {"TGIFImage", true, GraphicKind::Gif},
                                   {"TMetaFile", false, GraphicKind::Bitmap},
                                   {"TBitmap", true, GraphicKind::Bitmap},
                                   {"TIcon", true, GraphicKind::Icon}};

const KnownClass *findClass(const QByteArray &name)
{
    for (const KnownClass &c : knownClasses) {
        if (name == c.name)
            return &c;
    }
    return nullptr;
}

quint32 sizeAt(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

PictureStreamContent parsePictureStream(const QByteArray &stream)
{
    const qsizetype total = stream.size();
    if (total >= 1) {
        const int n = static_cast<unsigned char>(stream.at(0));
        if (n > 0 && 1 + n + 4 <= total) {
            const QByteArray name = stream.mid(1, n);
            if (findClass(name)) {
                const quint32 size = sizeAt(stream, 1 + n);
                const qsizetype present = total - (1 + n + 4);
                if (qint64(size) > present)
                    throw EInvalidGraphic(QStringLiteral("The picture stream announces %1 bytes of %2 data but holds %3")
                                              .arg(size)
                                              .arg(fromServer(name))
                                              .arg(present));
                return {name, stream.mid(1 + n + 4, qsizetype(size))};
            }
        }
    }
    // The headerless bitmap: a size that accounts for exactly the rest of the stream.
    if (total >= 4 && qint64(sizeAt(stream, 0)) == total - 4)
        return {QByteArrayLiteral("TBitmap"), stream.mid(4)};
    throw EInvalidGraphic(QStringLiteral("The picture stream has no valid header"));
}

QByteArray buildPictureStream(const QByteArray &className, const QByteArray &data)
{
    QByteArray out;
    out.reserve(1 + className.size() + 4 + data.size());
    out += char(quint8(className.size()));
    out += className;
    char size[4];
    qToLittleEndian<quint32>(quint32(data.size()), size);
    out.append(size, 4);
    out += data;
    return out;
}

QImage pictureStreamToBitmapImage(const QByteArray &stream)
{
    if (stream.isEmpty())
        return QImage();
    const PictureStreamContent content = parsePictureStream(stream);
    const KnownClass *known = findClass(content.className);
    if (!known->supported)
        throw EInvalidGraphic(QStringLiteral("Metafile pictures are not supported on this platform"));
    return pictureDataToBitmapImage(known->kind, content.data);
}

QImage pictureDataToBitmapImage(GraphicKind kind, const QByteArray &data)
{
    GraphicObject picture(kind);
    picture.loadFromData(data);
    if (kind == GraphicKind::Bitmap)
        return picture.image();
    // Drawn into a plain bitmap of the picture's size, as a bitmap holds no other picture kind.
    QImage bitmap(picture.width(), picture.height(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture.image());
    painter.end();
    return bitmap;
}
