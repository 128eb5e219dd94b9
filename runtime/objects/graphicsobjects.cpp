#include "runtime/objects/graphicsobjects.h"

#include "runtime/objects/canvasobject.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPalette>

// ---- Colours ------------------------------------------------------------------------------------

QColor colorFromTColor(int color)
{
    const quint32 value = quint32(color);
    if (color == clNone || color == clDefault)
        return QColor(Qt::transparent);
    if ((value & 0xFF000000u) == 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (value & 0xFFu) {
        case 5: // window background
            return palette.color(QPalette::Base);
        case 7: // menu text
        case 8: // window text
            return palette.color(QPalette::WindowText);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 16: // button shadow
            return palette.color(QPalette::Dark);
        case 17: // grey text
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18:
            return palette.color(QPalette::ButtonText);
        case 20: // button highlight
            return palette.color(QPalette::Light);
        case 23: // info text
            return palette.color(QPalette::ToolTipText);
        case 24: // info background
            return palette.color(QPalette::ToolTipBase);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

int tColorFromColor(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// ---- Font ---------------------------------------------------------------------------------------

void FontObject::changed()
{
    fireChange(OnChange, this);
}

void FontObject::SetCharSet(int value)
{
    if (assignIfChanged(FCharSet, value))
        changed();
}

void FontObject::SetColor(int value)
{
    if (assignIfChanged(FColor, value))
        changed();
}

void FontObject::SetHeight(int value)
{
    if (assignIfChanged(FHeight, value))
        changed();
}

void FontObject::SetName(const QString &value)
{
    if (!value.isEmpty() && FName != value) {
        FName = value;
        changed();
    }
}

void FontObject::SetPitch(TFontPitch value)
{
    if (assignIfChanged(FPitch, value))
        changed();
}

namespace {

// a * b / c rounded half away from zero, as the platform's MulDiv does.
int mulDiv(int a, int b, int c)
{
    const qint64 product = qint64(a) * b;
    const qint64 half = c / 2;
    return int(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

int FontObject::Size() const
{
    return -mulDiv(FHeight, 72, PixelsPerInch);
}

void FontObject::SetSize(int value)
{
    SetHeight(-mulDiv(value, PixelsPerInch, 72));
}

void FontObject::SetStyle(TFontStyles value)
{
    if (assignIfChanged(FStyle, value))
        changed();
}

void FontObject::assign(const FontObject &other)
{
    if (&other == this)
        return;
    FCharSet = other.FCharSet;
    FColor = other.FColor;
    FHeight = other.FHeight;
    FName = other.FName;
    FPitch = other.FPitch;
    FStyle = other.FStyle;
    changed();
}

QFont FontObject::toQFont() const
{
    QFont font(FName);
    font.setPixelSize(qMax(1, FHeight < 0 ? -FHeight : FHeight));
    font.setBold(FStyle.contains(fsBold));
    font.setItalic(FStyle.contains(fsItalic));
    font.setUnderline(FStyle.contains(fsUnderline));
    font.setStrikeOut(FStyle.contains(fsStrikeOut));
    if (FPitch == fpFixed)
        font.setFixedPitch(true);
    return font;
}

// ---- Brush --------------------------------------------------------------------------------------

void BrushObject::changed()
{
    fireChange(OnChange, this);
}

void BrushObject::SetColor(int value)
{
    if (assignIfChanged(FColor, value))
        changed();
}

void BrushObject::SetStyle(TBrushStyle value)
{
    if (assignIfChanged(FStyle, value))
        changed();
}

void BrushObject::assign(const BrushObject &other)
{
    if (&other == this)
        return;
    FColor = other.FColor;
    FStyle = other.FStyle;
    changed();
}

QBrush BrushObject::toQBrush() const
{
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,        Qt::HorPattern,  Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern,   Qt::CrossPattern,
                                            Qt::DiagCrossPattern};
    const int index = int(FStyle);
    return QBrush(colorFromTColor(FColor), index >= 0 && index < 8 ? styles[index] : Qt::SolidPattern);
}

// ---- Pen ----------------------------------------------------------------------------------------

void PenObject::changed()
{
    fireChange(OnChange, this);
}

void PenObject::SetColor(int value)
{
    if (assignIfChanged(FColor, value))
        changed();
}

void PenObject::SetMode(TPenMode value)
{
    if (assignIfChanged(FMode, value))
        changed();
}

void PenObject::SetStyle(TPenStyle value)
{
    if (assignIfChanged(FStyle, value))
        changed();
}

void PenObject::SetWidth(int value)
{
    if (assignIfChanged(FWidth, value))
        changed();
}

void PenObject::assign(const PenObject &other)
{
    if (&other == this)
        return;
    FColor = other.FColor;
    FMode = other.FMode;
    FStyle = other.FStyle;
    FWidth = other.FWidth;
    changed();
}

QPen PenObject::toQPen() const
{
    if (FStyle == psClear)
        return QPen(Qt::NoPen);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    const int index = int(FStyle);
    QPen pen(colorFromTColor(FColor));
    pen.setStyle(index >= 0 && index < 5 ? styles[index] : Qt::SolidLine);
    // Widths of 0 and 1 are the one-pixel pen.
    pen.setWidth(FWidth <= 1 ? 0 : FWidth);
    return pen;
}

QPainter::CompositionMode PenObject::compositionMode() const
{
    switch (FMode) {
    case pmBlack:
        return QPainter::RasterOp_ClearDestination;
    case pmWhite:
        return QPainter::RasterOp_SetDestination;
    case pmNop:
        return QPainter::CompositionMode_Destination;
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case pmMergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case pmCopy:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

// ---- Pictures -----------------------------------------------------------------------------------

namespace {

const char *formatOf(GraphicKind kind)
{
    switch (kind) {
    case GraphicKind::Bitmap:
        return "BMP";
    case GraphicKind::Icon:
        return "ICO";
    case GraphicKind::Jpeg:
        return "JPG";
    case GraphicKind::Gif:
        return "GIF";
    }
    return "BMP";
}

QString invalidText(GraphicKind kind)
{
    switch (kind) {
    case GraphicKind::Bitmap:
        return QStringLiteral("Bitmap image is not valid");
    case GraphicKind::Icon:
        return QStringLiteral("Icon image is not valid");
    case GraphicKind::Jpeg:
        return QStringLiteral("JPEG image is not valid");
    case GraphicKind::Gif:
        return QStringLiteral("GIF image is not valid");
    }
    return QString();
}

} // namespace

QByteArray graphicClassName(GraphicKind kind)
{
    switch (kind) {
    case GraphicKind::Bitmap:
        return QByteArrayLiteral("TBitmap");
    case GraphicKind::Icon:
        return QByteArrayLiteral("TIcon");
    case GraphicKind::Jpeg:
        return QByteArrayLiteral("TJPEGImage");
    case GraphicKind::Gif:
        return QByteArrayLiteral("TGIFImage");
    }
    return QByteArray();
}

GraphicObject::GraphicObject(GraphicKind kind, QObject *parent) : QObject(parent), FKind(kind) {}

GraphicObject::~GraphicObject()
{
    // The canvas is a child and goes with the picture; its pointer to us must not outlive us.
    OnChange = nullptr;
    OnProgress = nullptr;
}

QImage GraphicObject::normalised(GraphicKind kind, QImage image)
{
    if (image.isNull())
        return image;
    // Bitmaps are drawn into: keep them in a format every raster operation supports.
    if (kind == GraphicKind::Bitmap && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_Mono
        && image.format() != QImage::Format_ARGB32)
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return image;
}

void GraphicObject::setSize(int width, int height)
{
    width = qMax(0, width);
    height = qMax(0, height);
    if (width == FImage.width() && height == FImage.height())
        return;
    if (width == 0 || height == 0) {
        FImage = QImage();
    } else {
        QImage resized(width, height, FImage.isNull() ? QImage::Format_RGB32 : FImage.format());
        if (resized.format() == QImage::Format_Mono)
            resized.setColorTable(FImage.colorTable());
        resized.fill(Qt::white);
        if (!FImage.isNull()) {
            QPainter painter(&resized);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, FImage);
        }
        FImage = resized;
    }
    FSourceBytes.clear();
    changed();
}

void GraphicObject::setImage(const QImage &image)
{
    FImage = normalised(FKind, image);
    FSourceBytes.clear();
    changed();
}

QImage &GraphicObject::imageForDrawing()
{
    FSourceBytes.clear();
    return FImage;
}

void GraphicObject::loadFromData(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatOf(FKind));
    reader.setDecideFormatFromContent(false);
    QPointer<GraphicObject> self(this);
    auto report = [&](TProgressStage stage, int percent, bool redraw, const QRect &rect, const QString &message) {
        if (OnProgress) {
            const auto handler = OnProgress;
            handler(this, stage, percent, redraw, rect, message);
        }
    };
    report(psStarting, 0, false, QRect(), QString());
    if (!self)
        return;
    QImage loaded = reader.read();
    if (loaded.isNull()) {
        report(psEnding, 0, false, QRect(), reader.errorString());
        throw EInvalidGraphic(invalidText(FKind));
    }
    FImage = normalised(FKind, loaded);
    FSourceBytes = bytes;
    changed();
    if (!self)
        return;
    // Loading is not a change the user made.
    FModified = false;
    report(psEnding, 100, true, FImage.rect(), QString());
}

QByteArray GraphicObject::saveToData() const
{
    if (!FSourceBytes.isEmpty())
        return FSourceBytes;
    if (FImage.isNull())
        throw EInvalidGraphic(QStringLiteral("An empty picture cannot be saved"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, formatOf(FKind));
    if (!writer.canWrite() || !writer.write(FImage))
        throw EInvalidGraphic(QStringLiteral("A %1 picture cannot be saved in its own format once it has changed")
                                  .arg(QString::fromLatin1(formatOf(FKind))));
    return buffer.data();
}

void GraphicObject::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KorvelError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    loadFromData(file.readAll());
}

void GraphicObject::saveToFile(const QString &path) const
{
    const QByteArray data = saveToData();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw KorvelError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

void GraphicObject::assign(const GraphicObject &other)
{
    if (&other == this)
        return;
    FImage = normalised(FKind, other.FImage);
    FSourceBytes = other.FKind == FKind ? other.FSourceBytes : QByteArray();
    FTransparent = other.FTransparent;
    changed();
}

void GraphicObject::SetTransparent(bool value)
{
    if (assignIfChanged(FTransparent, value))
        changed();
}

void GraphicObject::SetModified(bool value)
{
    if (value)
        changed();
    else
        FModified = false;
}

void GraphicObject::SetTransparentMode(TTransparentMode value)
{
    if (assignIfChanged(FTransparentMode, value))
        changed();
}

int GraphicObject::TransparentColor() const
{
    if (FTransparentMode == tmFixed)
        return FTransparentColor;
    if (FImage.isNull())
        return clDefault;
    // The bottom-left pixel, marked as a colour taken from the picture itself.
    return tColorFromColor(FImage.pixelColor(0, FImage.height() - 1)) | 0x02000000;
}

void GraphicObject::SetTransparentColor(int value)
{
    FTransparentColor = value;
    FTransparentMode = tmFixed;
    changed();
}

TPixelFormat GraphicObject::PixelFormat() const
{
    switch (FImage.format()) {
    case QImage::Format_Invalid:
        return pfDevice;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return pf1bit;
    case QImage::Format_Indexed8:
        return pf8bit;
    case QImage::Format_RGB555:
        return pf15bit;
    case QImage::Format_RGB16:
        return pf16bit;
    case QImage::Format_RGB888:
        return pf24bit;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return pf32bit;
    default:
        return pfCustom;
    }
}

void GraphicObject::SetPixelFormat(TPixelFormat value)
{
    if (FImage.isNull() || value == PixelFormat())
        return;
    QImage::Format format = QImage::Format_RGB32;
    switch (value) {
    case pf1bit:
        format = QImage::Format_Mono;
        break;
    case pf4bit:
    case pf8bit:
        format = QImage::Format_Indexed8;
        break;
    case pf15bit:
        format = QImage::Format_RGB555;
        break;
    case pf16bit:
        format = QImage::Format_RGB16;
        break;
    case pf24bit:
        format = QImage::Format_RGB888;
        break;
    default:
        break;
    }
    FImage = FImage.convertToFormat(format);
    FSourceBytes.clear();
    changed();
}

void GraphicObject::SetMonochrome(bool value)
{
    if (FImage.isNull() || value == Monochrome())
        return;
    FImage = FImage.convertToFormat(value ? QImage::Format_Mono : QImage::Format_RGB32);
    FSourceBytes.clear();
    changed();
}

QImage GraphicObject::drawnImage() const
{
    if (!FTransparent || FImage.isNull() || FKind != GraphicKind::Bitmap)
        return FImage;
    const QRgb cut = colorFromTColor(TransparentColor() & 0xFFFFFF).rgb() & 0xFFFFFF;
    QImage out = FImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == cut)
                line[x] = 0;
        }
    }
    return out;
}

CanvasObject *GraphicObject::canvas()
{
    if (FKind != GraphicKind::Bitmap)
        return nullptr;
    if (!FCanvas) {
        FCanvas = new CanvasObject(this);
        FCanvas->setBitmap(this);
    }
    return FCanvas;
}

void GraphicObject::changed()
{
    FModified = true;
    if (OnChange) {
        const auto handler = OnChange;
        handler(this);
    }
}
