#include "ide/designer/paletteglyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace paletteglyphs_p {
namespace {

const QColor Face(212, 208, 200);
const QColor Dark(128, 128, 128);
const QColor Ink(0, 0, 0);
const QColor Paper(255, 255, 255);
const QColor Accent(0, 0, 160);

void box3D(QPainter &p, const QRect &r, bool up, const QColor &fill = Face)
{
    p.fillRect(r, fill);
    p.setPen(up ? Paper : Dark);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(up ? Ink : Paper);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void field(QPainter &p, const QRect &r) { box3D(p, r, false, Paper); }

void text(QPainter &p, const QRect &r, const QString &t, int px = 9, bool bold = false, const QColor &c = Ink)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, t);
}

void lines(QPainter &p, int x0, int x1, int y0, int count, int step)
{
    p.setPen(Dark);
    for (int i = 0; i < count; ++i)
        p.drawLine(x0, y0 + i * step, x1, y0 + i * step);
}

void grid(QPainter &p, const QRect &r, int cols, int rows)
{
    p.fillRect(r, Paper);
    p.fillRect(QRect(r.left(), r.top(), r.width(), r.height() / rows), Face);
    p.fillRect(QRect(r.left(), r.top(), r.width() / cols, r.height()), Face);
    p.setPen(Dark);
    for (int c = 0; c <= cols; ++c)
        p.drawLine(r.left() + c * r.width() / cols, r.top(), r.left() + c * r.width() / cols, r.bottom());
    for (int w = 0; w <= rows; ++w)
        p.drawLine(r.left(), r.top() + w * r.height() / rows, r.right(), r.top() + w * r.height() / rows);
}

void dialog(QPainter &p, const QString &mark)
{
    box3D(p, QRect(2, 3, 20, 18), true);
    p.fillRect(QRect(3, 4, 18, 4), Accent);
    text(p, QRect(2, 8, 20, 13), mark, 9, true);
}

// The small cylinder that marks the data-aware controls and the data components.
void database(QPainter &p, const QRect &r)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Ink);
    p.setBrush(QColor(255, 220, 0));
    const int h = r.height() / 4;
    p.drawRect(QRect(r.left(), r.top() + h / 2, r.width(), r.height() - h));
    p.drawEllipse(QRect(r.left(), r.bottom() - h, r.width(), h));
    p.drawEllipse(QRect(r.left(), r.top(), r.width(), h));
    p.setRenderHint(QPainter::Antialiasing, false);
}

void drawBase(QPainter &p, int index);

void drawData(QPainter &p, int baseIndex)
{
    drawBase(p, baseIndex);
    database(p, QRect(15, 13, 8, 10));
}

void drawBase(QPainter &p, int index)
{
    switch (index) {
    case 0: // main menu
        box3D(p, QRect(1, 3, 22, 7), true);
        text(p, QRect(1, 3, 11, 7), QStringLiteral("File"), 6);
        box3D(p, QRect(3, 10, 14, 12), true, Paper);
        lines(p, 5, 14, 13, 3, 3);
        break;
    case 1: // popup menu
        box3D(p, QRect(5, 4, 15, 17), true, Paper);
        lines(p, 7, 17, 8, 4, 3);
        p.setPen(Ink);
        p.drawLine(2, 2, 7, 7);
        break;
    case 2: text(p, QRect(0, 0, 24, 24), QStringLiteral("A"), 18, true); break;
    case 3:
        field(p, QRect(1, 7, 22, 10));
        text(p, QRect(2, 7, 14, 10), QStringLiteral("ab"), 8);
        p.setPen(Ink);
        p.drawLine(15, 9, 15, 15);
        break;
    case 4:
        field(p, QRect(2, 2, 20, 20));
        lines(p, 5, 18, 6, 5, 3);
        break;
    case 5:
        box3D(p, QRect(1, 6, 22, 12), true);
        text(p, QRect(1, 6, 22, 12), QStringLiteral("OK"), 8, true);
        break;
    case 6:
        field(p, QRect(3, 6, 12, 12));
        p.setPen(QPen(Ink, 2));
        p.drawLine(5, 12, 8, 15);
        p.drawLine(8, 15, 13, 8);
        break;
    case 7:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Dark);
        p.setBrush(Paper);
        p.drawEllipse(QRect(4, 5, 14, 14));
        p.setBrush(Ink);
        p.drawEllipse(QRect(8, 9, 6, 6));
        break;
    case 8:
        field(p, QRect(2, 2, 20, 20));
        p.fillRect(QRect(4, 8, 16, 4), Accent);
        lines(p, 5, 18, 5, 1, 0);
        lines(p, 5, 18, 15, 2, 3);
        break;
    case 9:
        field(p, QRect(1, 7, 22, 10));
        box3D(p, QRect(15, 8, 7, 8), true);
        p.setPen(Ink);
        p.drawLine(17, 11, 20, 11);
        p.drawLine(18, 12, 19, 12);
        break;
    case 10: // radio group
        p.setPen(Dark);
        p.drawRect(QRect(2, 4, 20, 18));
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i == 0 ? Ink : Paper);
            p.drawEllipse(QRect(5, 7 + i * 5, 4, 4));
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        lines(p, 11, 19, 9, 3, 5);
        break;
    case 11: box3D(p, QRect(2, 4, 20, 16), true); break;
    case 13: // image list
        for (int i = 0; i < 3; ++i)
            box3D(p, QRect(2 + i * 4, 2 + i * 4, 12, 12), true, QColor(120 + 50 * i, 200 - 40 * i, 90 + 60 * i));
        break;
    case 15: // timer
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Paper);
        p.drawEllipse(QRect(3, 3, 18, 18));
        p.drawLine(12, 12, 12, 6);
        p.drawLine(12, 12, 16, 14);
        break;
    case 16: grid(p, QRect(1, 3, 22, 18), 3, 4); box3D(p, QRect(15, 14, 7, 6), true); break;
    case 17: // locator
        field(p, QRect(1, 2, 22, 8));
        grid(p, QRect(1, 11, 22, 11), 3, 3);
        break;
    case 18:
        p.setPen(Dark);
        p.drawRect(QRect(2, 6, 19, 15));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRect(4, 3, 10, 6), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        text(p, QRect(3, 1, 12, 9), QStringLiteral("xyz"), 7);
        break;
    case 19: grid(p, QRect(1, 3, 22, 18), 3, 4); break;
    case 20: // tree view
        field(p, QRect(2, 2, 20, 20));
        p.setPen(Dark);
        p.drawLine(6, 6, 6, 17);
        p.drawLine(6, 11, 10, 11);
        p.drawLine(6, 17, 10, 17);
        p.fillRect(QRect(4, 4, 5, 4), Accent);
        p.fillRect(QRect(11, 9, 5, 4), Accent);
        p.fillRect(QRect(11, 15, 5, 4), Accent);
        break;
    case 21: // list view
        field(p, QRect(2, 2, 20, 20));
        for (int i = 0; i < 3; ++i) {
            p.fillRect(QRect(5, 5 + i * 5, 4, 3), Accent);
            lines(p, 11, 18, 6 + i * 5, 1, 0);
        }
        break;
    case 22: // splitter
        box3D(p, QRect(10, 2, 4, 20), true);
        p.setPen(Ink);
        p.drawLine(3, 12, 8, 12);
        p.drawLine(16, 12, 21, 12);
        break;
    case 23: // notebook
        box3D(p, QRect(4, 2, 17, 18), true, Paper);
        box3D(p, QRect(2, 4, 17, 18), true, Paper);
        lines(p, 5, 15, 9, 3, 3);
        break;
    case 24: // page control
        box3D(p, QRect(2, 7, 20, 15), true);
        box3D(p, QRect(3, 3, 8, 5), true);
        box3D(p, QRect(11, 4, 8, 4), true);
        break;
    case 25: // tab control
        box3D(p, QRect(2, 7, 20, 15), true);
        box3D(p, QRect(3, 3, 8, 5), true);
        break;
    case 26: // tab set
        p.setPen(Ink);
        p.drawLine(1, 8, 23, 8);
        box3D(p, QRect(3, 8, 9, 7), true);
        box3D(p, QRect(12, 8, 9, 6), false, Paper);
        break;
    case 27: // report
        box3D(p, QRect(4, 2, 16, 20), true, Paper);
        lines(p, 7, 17, 6, 5, 3);
        text(p, QRect(4, 2, 16, 6), QStringLiteral("R"), 7, true, Accent);
        break;
    case 28: database(p, QRect(5, 3, 14, 18)); break;
    case 29: // status bar
        box3D(p, QRect(1, 14, 22, 8), true);
        field(p, QRect(2, 15, 10, 6));
        field(p, QRect(13, 15, 8, 6));
        break;
    case 30: // speed button
        box3D(p, QRect(4, 4, 16, 16), true);
        p.fillRect(QRect(8, 8, 8, 8), QColor(0, 128, 0));
        break;
    case 31: // dock
        p.setPen(Dark);
        p.drawRect(QRect(1, 8, 22, 8));
        p.fillRect(QRect(2, 9, 21, 7), Face);
        break;
    case 32: // toolbar
        box3D(p, QRect(1, 7, 22, 10), true);
        box3D(p, QRect(3, 9, 2, 6), true);
        p.fillRect(QRect(8, 9, 5, 6), QColor(0, 128, 0));
        p.fillRect(QRect(15, 9, 5, 6), Accent);
        break;
    case 33: // toolbar separator
        p.setPen(Dark);
        p.drawLine(11, 4, 11, 20);
        p.setPen(Paper);
        p.drawLine(12, 4, 12, 20);
        break;
    case 34: // check list box
        field(p, QRect(2, 2, 20, 20));
        for (int i = 0; i < 3; ++i) {
            p.setPen(Ink);
            p.drawRect(QRect(4, 5 + i * 5, 4, 4));
            lines(p, 10, 19, 7 + i * 5, 1, 0);
        }
        break;
    case 35: // date edit
        field(p, QRect(1, 7, 22, 10));
        box3D(p, QRect(15, 8, 7, 8), true);
        p.fillRect(QRect(16, 9, 5, 2), QColor(200, 0, 0));
        text(p, QRect(2, 7, 13, 10), QStringLiteral("1/9"), 7);
        break;
    case 36: // data source
        database(p, QRect(3, 6, 10, 14));
        p.setPen(QPen(Ink, 1.5));
        p.drawLine(14, 12, 21, 12);
        p.drawLine(18, 9, 21, 12);
        p.drawLine(18, 15, 21, 12);
        break;
    case 37: // track bar
        p.setPen(Dark);
        p.drawLine(2, 11, 22, 11);
        box3D(p, QRect(9, 6, 5, 11), true);
        for (int x = 3; x <= 21; x += 3)
            p.drawLine(x, 19, x, 21);
        break;
    case 38: { // paint box
        QPen dashed(Dark);
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        p.drawRect(QRect(2, 3, 19, 17));
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(6, 16, 16, 7);
        break;
    }
    case 39: // progress bar
        field(p, QRect(1, 8, 22, 8));
        for (int x = 3; x < 15; x += 4)
            p.fillRect(QRect(x, 10, 3, 4), Accent);
        break;
    case 40: // rich edit
        field(p, QRect(2, 2, 20, 20));
        text(p, QRect(3, 3, 18, 9), QStringLiteral("Ab"), 9, true, QColor(200, 0, 0));
        lines(p, 5, 18, 14, 3, 3);
        break;
    case 41: // scroll bar
        box3D(p, QRect(1, 8, 22, 8), false, QColor(235, 235, 235));
        box3D(p, QRect(1, 8, 6, 8), true);
        box3D(p, QRect(17, 8, 6, 8), true);
        box3D(p, QRect(9, 8, 5, 8), true);
        break;
    case 42: { // image
        p.fillRect(QRect(2, 3, 20, 18), QColor(140, 200, 255));
        QPainterPath hill;
        hill.moveTo(2, 21);
        hill.lineTo(9, 11);
        hill.lineTo(14, 16);
        hill.lineTo(17, 13);
        hill.lineTo(22, 21);
        p.fillPath(hill, QColor(0, 140, 0));
        p.setPen(Dark);
        p.drawRect(QRect(2, 3, 19, 17));
        break;
    }
    case 43: // shape
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Ink);
        p.setBrush(QColor(255, 255, 0));
        p.drawEllipse(QRect(3, 3, 12, 12));
        p.setBrush(QColor(0, 160, 255));
        p.drawRect(QRect(10, 10, 11, 11));
        break;
    case 44: // OLE container
        box3D(p, QRect(2, 3, 20, 18), false, Paper);
        text(p, QRect(2, 3, 20, 18), QStringLiteral("OLE"), 7, true, Accent);
        break;
    case 45: grid(p, QRect(1, 3, 22, 18), 3, 4); p.fillRect(QRect(9, 10, 6, 4), Accent); break;
    case 46: dialog(p, QStringLiteral("P*")); break;
    case 47: dialog(p, QStringLiteral("F")); break;
    case 48: dialog(p, QStringLiteral("P")); break;
    case 49:
        dialog(p, QString());
        p.fillRect(QRect(5, 11, 4, 4), QColor(255, 0, 0));
        p.fillRect(QRect(10, 11, 4, 4), QColor(0, 180, 0));
        p.fillRect(QRect(15, 11, 4, 4), QColor(0, 0, 255));
        break;
    case 50: // scroll box
        box3D(p, QRect(2, 2, 20, 20), false);
        box3D(p, QRect(17, 3, 4, 18), true);
        break;
    case 51: // chart
        p.fillRect(QRect(2, 2, 20, 20), Paper);
        p.setPen(Ink);
        p.drawLine(4, 20, 21, 20);
        p.drawLine(4, 4, 4, 20);
        p.fillRect(QRect(6, 12, 3, 8), QColor(255, 0, 0));
        p.fillRect(QRect(11, 7, 3, 13), QColor(0, 160, 0));
        p.fillRect(QRect(16, 10, 3, 10), QColor(0, 0, 255));
        break;
    case 52: // bevel
        p.setPen(Dark);
        p.drawRect(QRect(3, 5, 17, 14));
        p.setPen(Paper);
        p.drawRect(QRect(4, 6, 17, 14));
        break;
    case 53: dialog(p, QStringLiteral("O")); break;
    case 54: dialog(p, QStringLiteral("S")); break;
    case 55: // serial port
        box3D(p, QRect(3, 7, 18, 10), true);
        p.setPen(Ink);
        for (int x = 6; x <= 18; x += 3)
            p.drawPoint(x, 10);
        for (int x = 7; x <= 17; x += 3)
            p.drawPoint(x, 13);
        break;
    case 56: // client data set
        database(p, QRect(3, 3, 12, 16));
        box3D(p, QRect(13, 12, 9, 9), true, Paper);
        break;
    case 57: // composite report
        box3D(p, QRect(7, 2, 14, 17), true, Paper);
        box3D(p, QRect(3, 5, 14, 17), true, Paper);
        lines(p, 6, 14, 9, 4, 3);
        break;
    case 72: // report designer
        box3D(p, QRect(3, 2, 16, 20), true, Paper);
        lines(p, 6, 16, 6, 4, 3);
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(12, 20, 21, 9);
        break;
    case 58: drawData(p, 3); break;
    case 59: drawData(p, 2); break;
    case 60: drawData(p, 42); break;
    case 61: drawData(p, 6); break;
    case 62: drawData(p, 9); break;
    case 63: drawData(p, 8); break;
    case 64: drawData(p, 4); break;
    case 65: drawData(p, 8); break;
    case 66: drawData(p, 9); break;
    case 67: drawData(p, 10); break;
    case 68: // number edit
        field(p, QRect(1, 7, 22, 10));
        text(p, QRect(2, 7, 13, 10), QStringLiteral("12"), 8);
        box3D(p, QRect(15, 8, 7, 8), true);
        break;
    case 69: drawData(p, 35); break;
    case 70: drawData(p, 68); break;
    case 71: drawData(p, 19); break;
    default: text(p, QRect(0, 0, 24, 24), QStringLiteral("?"), 14, true); break;
    }
}

} // namespace
} // namespace paletteglyphs_p

QPixmap PaletteGlyph(int imageIndex)
{
    static QHash<int, QPixmap> cache;
    const auto it = cache.constFind(imageIndex);
    if (it != cache.constEnd())
        return *it;
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paletteglyphs_p::drawBase(p, imageIndex);
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    cache.insert(imageIndex, pixmap);
    return pixmap;
}
