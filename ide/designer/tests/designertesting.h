#pragma once
// What the designer's tests share: an offline form class, pictures made on the fly, design blocks.

#include "ide/classmodel/cacheclass.h"
#include "platform/designer/formstream.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <initializer_list>
#include <utility>

namespace designertest {

// A class with no server behind it: loaded (no method is fetched) and of a known server version.
inline void prepareOffline(TCacheClass &cls, const QString &name, int majorVersion = 5)
{
    cls.SetClassName(name);
    cls.Loaded = true;
    cls.IsForm = true;
    cls.MajorVersionCache = majorVersion;
    cls.VersionNumberCache = majorVersion * 10;
}

// A picture of one colour with a blue upper left quarter.
inline QImage sampleImage(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, QColor(Qt::blue));
    return image;
}

inline QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return bytes;
}

// A picture record as a design's Picture.Data holds it; glyphs have no class name.
inline QByteArray pictureRecord(const QByteArray &cls, const QByteArray &file)
{
    char size[4];
    qToLittleEndian(quint32(file.size()), size);
    QByteArray r;
    if (!cls.isEmpty())
        r.append(char(cls.size())).append(cls);
    return r + QByteArray(size, 4) + file;
}

inline FormObject block(const QString &name, const QString &cls,
                        std::initializer_list<std::pair<const char *, FormValue>> props)
{
    FormObject o;
    o.name = name;
    o.className = cls;
    for (const auto &[n, v] : props)
        o.setProperty(QLatin1String(n), v);
    return o;
}

} // namespace designertest
