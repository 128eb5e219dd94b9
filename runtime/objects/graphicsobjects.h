#pragma once
// The drawing objects the wrappers stand for: font, brush, pen and picture. Qt keeps fonts, pens
// and brushes as values; the server needs objects with an identity it can name, that a control
// or canvas owns and that a wrapper can attach to. These small QObjects are that identity: each
// holds its values the way the server reads and writes them (colours as TColor numbers, sizes in
// the server's units) and says when it changes through one change handler, which its owner sets
// (a control applies the font to its widget, a canvas's wrapper forwards the change).
//
// One handler per object, not a signal: whoever hooks a change keeps the previous handler and
// calls it on, and the picture wrappers need to know exactly which handler runs (see graphics.h).
//
// GUI thread only.

#include "runtime/objects/typenames.h"

#include "core/errors.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QString>

#include <functional>

class CanvasObject;

KORVEL_SET(TFontStyles, TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
KORVEL_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
KORVEL_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
            bsDiagCross)
KORVEL_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
KORVEL_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
            pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
KORVEL_ENUM(TBitmapHandleType, bmDIB, bmDDB)
KORVEL_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)
KORVEL_ENUM(TTransparentMode, tmAuto, tmFixed)
KORVEL_ENUM(TCanvasOrientation, coLeftToRight, coRightToLeft)

// ---- Colours ------------------------------------------------------------------------------------

// A TColor: 0x00BBGGRR for plain colours; 0x800000nn for the system colour nn.
inline constexpr int clBlack = 0x000000;
inline constexpr int clWhite = 0xFFFFFF;
inline constexpr int clWindowText = int(0x80000008u);
inline constexpr int clNone = 0x1FFFFFFF;
inline constexpr int clDefault = 0x20000000;

// The colour a TColor stands for: system colours through the application palette, clNone and
// clDefault as transparent.
QColor colorFromTColor(int color);
// The TColor of an RGB colour (alpha dropped).
int tColorFromColor(const QColor &color);

// The picture data could not be read as a picture of the expected kind.
class EInvalidGraphic : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// ---- Font, brush, pen ---------------------------------------------------------------------------

// Stores value in field; true when that changed it.
template <class T>
bool assignIfChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Calls a change handler through a copy of it, so the handler may replace or clear itself.
template <class Sender>
void fireChange(const std::function<void(Sender *)> &handler, Sender *sender)
{
    if (handler) {
        const auto call = handler;
        call(sender);
    }
}

class FontObject : public QObject {
public:
    // The screen resolution the server's point sizes are measured against.
    static constexpr int PixelsPerInch = 96;

    explicit FontObject(QObject *parent = nullptr) : QObject(parent) {}

    int CharSet() const { return FCharSet; }
    void SetCharSet(int value);
    int Color() const { return FColor; }
    void SetColor(int value);
    // Negative: the character height in pixels; positive: the cell height.
    int Height() const { return FHeight; }
    void SetHeight(int value);
    QString Name() const { return FName; }
    void SetName(const QString &value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch value);
    // In points, derived from Height.
    int Size() const;
    void SetSize(int value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);

    // Copies every value (one change notice).
    void assign(const FontObject &other);
    // The font to draw with.
    QFont toQFont() const;

    std::function<void(FontObject *sender)> OnChange;

private:
    void changed();

    int FCharSet = 1; // the default character set
    int FColor = clWindowText;
    int FHeight = -11;
    QString FName = QStringLiteral("MS Sans Serif");
    TFontPitch FPitch = fpDefault;
    TFontStyles FStyle;
};

class BrushObject : public QObject {
public:
    explicit BrushObject(QObject *parent = nullptr) : QObject(parent) {}

    int Color() const { return FColor; }
    void SetColor(int value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle value);

    void assign(const BrushObject &other);
    QBrush toQBrush() const;

    std::function<void(BrushObject *sender)> OnChange;

private:
    void changed();

    int FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

class PenObject : public QObject {
public:
    explicit PenObject(QObject *parent = nullptr) : QObject(parent) {}

    int Color() const { return FColor; }
    void SetColor(int value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle value);
    int Width() const { return FWidth; }
    void SetWidth(int value);

    void assign(const PenObject &other);
    QPen toQPen() const;
    // How the pen combines with what is already drawn.
    QPainter::CompositionMode compositionMode() const;

    std::function<void(PenObject *sender)> OnChange;

private:
    void changed();

    int FColor = clBlack;
    TPenMode FMode = pmCopy;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
};

// ---- Pictures -----------------------------------------------------------------------------------

enum class GraphicKind { Bitmap, Icon, Jpeg, Gif };

// The picture class names of the picture stream header, and the kind each names.
QByteArray graphicClassName(GraphicKind kind);

// A picture of one kind. Its content is an image; pictures loaded from a file keep the file's
// bytes too, so saving an unchanged GIF or JPEG gives back exactly what was loaded (Qt writes
// no GIF at all, and re-encoding a JPEG would lose quality).
class GraphicObject : public QObject {
public:
    explicit GraphicObject(GraphicKind kind, QObject *parent = nullptr);
    ~GraphicObject() override;

    GraphicKind kind() const { return FKind; }
    const QImage &image() const { return FImage; }
    bool isEmpty() const { return FImage.isNull(); }
    int width() const { return FImage.width(); }
    int height() const { return FImage.height(); }
    // Keeps the top-left part; new area is white. A size of 0 empties the picture.
    void setSize(int width, int height);

    // Replaces the content (a changed picture).
    void setImage(const QImage &image);
    // The content for drawing into it (bitmaps); call changed() afterwards.
    QImage &imageForDrawing();

    // Loads a file of the picture's own format. Raises EInvalidGraphic when the bytes are not
    // one; the picture is then unchanged.
    void loadFromData(const QByteArray &bytes);
    // The picture in its own file format. Raises EInvalidGraphic when it cannot be written in it
    // (an empty picture, a changed GIF).
    QByteArray saveToData() const;
    // Local files, path used exactly as given.
    void loadFromFile(const QString &path);
    void saveToFile(const QString &path) const;
    // Copies the content of another picture (its image is converted to this picture's kind when
    // saved).
    void assign(const GraphicObject &other);

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    bool PaletteModified() const { return FPaletteModified; }
    void SetPaletteModified(bool value) { FPaletteModified = value; }
    // Bitmaps only.
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode value);
    // tmAuto: the bottom-left pixel's colour; tmFixed: the colour set.
    int TransparentColor() const;
    void SetTransparentColor(int value);
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat value);
    bool Monochrome() const { return FImage.format() == QImage::Format_Mono; }
    void SetMonochrome(bool value);
    // The image as drawn: with the transparent colour cut out when Transparent is set.
    QImage drawnImage() const;

    // The canvas on the bitmap's content (bitmaps only; made on first use).
    CanvasObject *canvas();

    // Marks the picture modified and runs the change handler.
    void changed();

    std::function<void(GraphicObject *sender)> OnChange;
    // Reported while the picture loads: psStarting (0 percent, nothing to redraw yet) once the
    // reading begins, psEnding (100 percent, the whole picture to redraw) once it is read. A load
    // that fails ends with psEnding too, at 0 percent with the reader's message.
    using ProgressHandler = std::function<void(GraphicObject *sender, TProgressStage stage, int percentDone,
                                               bool redrawNow, const QRect &rect, const QString &message)>;
    ProgressHandler OnProgress;

private:
    static QImage normalised(GraphicKind kind, QImage image);

    GraphicKind FKind;
    QImage FImage;
    QByteArray FSourceBytes; // the file as loaded, until the content changes
    bool FTransparent = false;
    bool FModified = false;
    bool FPaletteModified = false;
    TTransparentMode FTransparentMode = tmAuto;
    int FTransparentColor = clDefault;
    CanvasObject *FCanvas = nullptr;
};
