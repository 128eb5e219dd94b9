/*
 * Turns prepared pages into XML and back, and draws a single page with a QPainter. save() writes
 * one element per page and, inside it, one per display item, with geometry and style as attributes
 * and the text or the base64 picture as content; load() expects that same shape. Both directions
 * share the element names, the format version and the attribute names, so a change on one side has
 * to be made on the other. Painting works from the page and the painter alone.
 */
#include "platform/report/reportprepared.h"

#include "platform/report/reportobjects.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace reportprepared_p {
namespace {

constexpr char RootElement[] = "KorvelPreparedReport";
constexpr char FormatVersion[] = "1";

// Indexed by TfrDisplayItem::Kind, so the order has to match the enum. load() searches the same
// four names and casts the index back; a new kind needs an entry here and a higher limit in that
// loop.
const char *const KindNames[] = {"Text", "Line", "Rect", "Picture"};

QString num(double v)
{
    // Twelve significant digits, with a point as decimal mark whatever the locale:
    // 595.2755905511811 is stored as 595.275590551.
    return QString::number(v, 'g', 12);
}

double readNumber(QXmlStreamReader &xml, QLatin1String name)
{
    bool ok = false;
    const double v = xml.attributes().value(name).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw EReportError(QStringLiteral("The prepared report is damaged: \"%1\" is no number (line %2)")
                               .arg(name)
                               .arg(xml.lineNumber()));
    return v;
}

} // namespace
} // namespace reportprepared_p

// viewHandle is left out: it is not saved and is 0 after loading, so it would make a reloaded item
// differ from its source.
bool TfrDisplayItem::operator==(const TfrDisplayItem &o) const
{
    return kind == o.kind && rect == o.rect && text == o.text && alignment == o.alignment && fontSize == o.fontSize &&
           bold == o.bold && fontName == o.fontName && wordWrap == o.wordWrap && frame == o.frame && color == o.color &&
           lineWidth == o.lineWidth && picture == o.picture && viewName == o.viewName && bandName == o.bandName;
}

QByteArray TfrPreparedReport::save() const
{
    using namespace reportprepared_p;
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QLatin1String(RootElement));
    xml.writeAttribute(QStringLiteral("format"), QLatin1String(FormatVersion));
    for (const TfrPreparedPage &page : pages) {
        xml.writeStartElement(QStringLiteral("Page"));
        xml.writeAttribute(QStringLiteral("Width"), num(page.size.width()));
        xml.writeAttribute(QStringLiteral("Height"), num(page.size.height()));
        for (const TfrDisplayItem &item : page.items) {
            xml.writeStartElement(QLatin1String(KindNames[item.kind]));
            xml.writeAttribute(QStringLiteral("X"), num(item.rect.x()));
            xml.writeAttribute(QStringLiteral("Y"), num(item.rect.y()));
            xml.writeAttribute(QStringLiteral("W"), num(item.rect.width()));
            xml.writeAttribute(QStringLiteral("H"), num(item.rect.height()));
            xml.writeAttribute(QStringLiteral("Align"), QString::number(item.alignment));
            xml.writeAttribute(QStringLiteral("Size"), num(item.fontSize));
            xml.writeAttribute(QStringLiteral("Bold"), item.bold ? QStringLiteral("1") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("Font"), item.fontName);
            xml.writeAttribute(QStringLiteral("Wrap"), item.wordWrap ? QStringLiteral("1") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("Frame"), item.frame ? QStringLiteral("1") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("Color"), item.color);
            xml.writeAttribute(QStringLiteral("LineWidth"), num(item.lineWidth));
            xml.writeAttribute(QStringLiteral("View"), item.viewName);
            xml.writeAttribute(QStringLiteral("Band"), item.bandName);
            // Raw image bytes are not valid XML characters, so they go out as base64; text is
            // escaped by the writer.
            if (item.kind == TfrDisplayItem::Picture)
                xml.writeCharacters(QString::fromLatin1(item.picture.toBase64()));
            else
                xml.writeCharacters(item.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Collects into a local list and replaces pages only at the very end, so a throw at any point
// leaves the old pages in place.
void TfrPreparedReport::load(const QByteArray &bytes)
{
    using namespace reportprepared_p;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String(RootElement) ||
        xml.attributes().value(QLatin1String("format")) != QLatin1String(FormatVersion))
        throw EReportError(QStringLiteral("This is not a prepared report of this program"));
    QList<TfrPreparedPage> loaded;
    // False here means either the end of the enclosing element or an XML error. A truncated file
    // therefore just ends both loops, and the hasError() test after them reports it.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("Page"))
            throw EReportError(QStringLiteral("The prepared report is damaged (line %1)").arg(xml.lineNumber()));
        TfrPreparedPage page;
        page.size = QSizeF(readNumber(xml, QLatin1String("Width")), readNumber(xml, QLatin1String("Height")));
        while (xml.readNextStartElement()) {
            TfrDisplayItem item;
            int kind = -1;
            for (int k = 0; k < 4; ++k)
                if (xml.name() == QLatin1String(KindNames[k]))
                    kind = k;
            if (kind < 0)
                throw EReportError(QStringLiteral("The prepared report is damaged (line %1)").arg(xml.lineNumber()));
            item.kind = TfrDisplayItem::Kind(kind);
            item.rect = QRectF(readNumber(xml, QLatin1String("X")), readNumber(xml, QLatin1String("Y")),
                               readNumber(xml, QLatin1String("W")), readNumber(xml, QLatin1String("H")));
            const auto a = xml.attributes();
            // Unlike the sizes, a missing or unreadable alignment raises no error: toInt() gives
            // 0, left. Other values are clamped, so 7 becomes 2, centre.
            item.alignment = qBound(0, a.value(QLatin1String("Align")).toInt(), 2);
            item.fontSize = qBound(1.0, readNumber(xml, QLatin1String("Size")), 500.0);
            item.bold = a.value(QLatin1String("Bold")) == QLatin1String("1");
            item.fontName = a.value(QLatin1String("Font")).toString();
            item.wordWrap = a.value(QLatin1String("Wrap")) == QLatin1String("1");
            item.frame = a.value(QLatin1String("Frame")) == QLatin1String("1");
            item.color = a.value(QLatin1String("Color")).toString();
            item.lineWidth = qBound(0.0, readNumber(xml, QLatin1String("LineWidth")), 100.0);
            item.viewName = a.value(QLatin1String("View")).toString();
            item.bandName = a.value(QLatin1String("Band")).toString();
            // Has to follow the attribute reads, because it moves the reader to the item's end
            // tag, where the loop goes on with the next sibling. A child element inside the item
            // becomes an XML error.
            const QString text = xml.readElementText();
            if (item.kind == TfrDisplayItem::Picture)
                item.picture = QByteArray::fromBase64(text.toLatin1());
            else
                item.text = text;
            page.items.append(item);
        }
        loaded.append(page);
    }
    if (xml.hasError())
        throw EReportError(QStringLiteral("The prepared report is damaged: %1 (line %2)")
                               .arg(xml.errorString())
                               .arg(xml.lineNumber()));
    pages = loaded;
}

void paintPreparedPage(QPainter &painter, const TfrPreparedPage &page)
{
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), page.size), Qt::white);
    // List order is stacking order: a later item covers an earlier one.
    for (const TfrDisplayItem &item : page.items) {
        // The fill goes first so that text, outline and picture lie on top of it. A colour name
        // QColor does not know leaves the item unfilled.
        if (!item.color.isEmpty() && item.kind != TfrDisplayItem::Line) {
            const QColor fill(item.color);
            if (fill.isValid())
                painter.fillRect(item.rect, fill);
        }
        QPen pen(Qt::black);
        pen.setWidthF(item.lineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        switch (item.kind) {
        case TfrDisplayItem::Text: {
            QFont font(item.fontName.isEmpty() ? QStringLiteral("Sans Serif") : item.fontName);
            // Sizes are points of the page; the device's resolution is undone so the text keeps
            // its size under whatever scale the painter draws the page with.
            const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
            // At 96 dpi a size of 10 becomes 7.5 points, which Qt turns into 7.5 * 96 / 72 = 10
            // units of the page. Without a device, 72 leaves the size unchanged.
            font.setPointSizeF(item.fontSize * 72.0 / qMax(1, dpi));
            font.setBold(item.bold);
            painter.setFont(font);
            int flags = item.alignment == 1 ? Qt::AlignRight : (item.alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
            flags |= Qt::AlignTop;
            if (item.wordWrap)
                flags |= Qt::TextWordWrap;
            painter.drawText(item.rect.adjusted(2, 1, -2, -1), flags, item.text);
            if (item.frame)
                painter.drawRect(item.rect);
            break;
        }
        case TfrDisplayItem::Line:
            // The line follows one edge of its rectangle: down the left edge when it is taller
            // than wide, otherwise along the top, so 10 by 10 gives a horizontal line.
            painter.drawLine(item.rect.topLeft(), item.rect.height() > item.rect.width() ? item.rect.bottomLeft()
                                                                                           : item.rect.topRight());
            break;
        case TfrDisplayItem::Rect:
            painter.drawRect(item.rect);
            break;
        case TfrDisplayItem::Picture: {
            QImage image;
            // Data that cannot be decoded draws no image, but a frame still appears. A decoded
            // image is stretched to the rectangle, whatever its proportions.
            if (image.loadFromData(item.picture))
                painter.drawImage(item.rect, image);
            if (item.frame)
                painter.drawRect(item.rect);
            break;
        }
        }
    }
    painter.restore();
}
