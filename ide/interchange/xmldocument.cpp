#include "ide/interchange/xmldocument.h"

#include "core/errors.h"

#include <QDomCDATASection>
#include <QDomComment>
#include <QDomNamedNodeMap>
#include <QDomText>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

const QString kExport = QStringLiteral("Export");

// Attributes are written in this order, the rest after them by name; the first three are the
// Export element's, then the item and parameter attributes as the writers set them.
const QStringList &attributeOrder()
{
    static const QStringList order{QStringLiteral("generator"), QStringLiteral("version"),
                                   QStringLiteral("exporter"),  QStringLiteral("name"),
                                   QStringLiteral("folder"),    QStringLiteral("type"),
                                   QStringLiteral("languagemode"),
                                   QStringLiteral("timestamp"), QStringLiteral("value")};
    return order;
}

bool xmlCarries(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20)
        return u == 0x09 || u == 0x0A || u == 0x0D;
    return u != 0xFFFE && u != 0xFFFF;
}

void checkCarried(const QString &text, const QDomNode &node)
{
    for (QChar c : text) {
        if (!xmlCarries(c)) {
            const QDomNode owner = node.isElement() ? node : node.parentNode();
            throw EDravexUserError(QStringLiteral("The text of the XML element %1 holds the character #%2, which XML "
                                                  "cannot carry")
                                       .arg(owner.nodeName())
                                       .arg(int(c.unicode())));
        }
    }
}

// Text between tags: every CR as a character reference, so a reader gives it back.
void writeText(QXmlStreamWriter &w, const QString &text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r')) {
            if (i > start)
                w.writeCharacters(text.mid(start, i - start));
            w.writeEntityReference(QStringLiteral("#13"));
            start = i + 1;
        }
    }
    if (start < text.size())
        w.writeCharacters(text.mid(start));
}

// A CDATA section, closed and reopened around each CR (written as a reference). A text without
// CR is one section, also when empty.
void writeCData(QXmlStreamWriter &w, const QString &text)
{
    if (!text.contains(QLatin1Char('\r'))) {
        w.writeCDATA(text);
        return;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r')) {
            if (i > start)
                w.writeCDATA(text.mid(start, i - start));
            w.writeEntityReference(QStringLiteral("#13"));
            start = i + 1;
        }
    }
    if (start < text.size())
        w.writeCDATA(text.mid(start));
}

void writeNode(QXmlStreamWriter &w, const QDomNode &node)
{
    if (node.isElement()) {
        const QDomElement e = node.toElement();
        w.writeStartElement(e.tagName());
        const QDomNamedNodeMap attributes = e.attributes();
        QStringList names;
        for (int i = 0; i < attributes.count(); ++i)
            names.append(attributes.item(i).nodeName());
        const QStringList &order = attributeOrder();
        std::sort(names.begin(), names.end(), [&order](const QString &a, const QString &b) {
            const qsizetype ia = order.indexOf(a);
            const qsizetype ib = order.indexOf(b);
            if (ia != ib)
                return (ia < 0 ? order.size() : ia) < (ib < 0 ? order.size() : ib);
            return a < b;
        });
        for (const QString &name : names) {
            const QString value = e.attribute(name);
            checkCarried(value, e);
            w.writeAttribute(name, value);
        }
        for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(w, child);
        w.writeEndElement();
    } else if (node.isCDATASection()) {
        const QString text = node.toCDATASection().data();
        checkCarried(text, node);
        writeCData(w, text);
    } else if (node.isText()) {
        const QString text = node.toText().data();
        checkCarried(text, node);
        writeText(w, text);
    } else if (node.isComment()) {
        const QString text = node.toComment().data();
        checkCarried(text, node);
        w.writeComment(text);
    }
    // Processing instructions inside the tree are not part of export documents.
}

// Counts node and its ancestors up to the Export element; -1 without one.
int depthBelowExport(const QDomNode &element)
{
    int depth = 0;
    for (QDomNode n = element; !n.isNull(); n = n.parentNode()) {
        if (n.isElement() && n.nodeName() == kExport)
            return depth;
        ++depth;
    }
    return -1;
}

int ancestorCount(const QDomNode &element)
{
    int count = 0;
    for (QDomNode n = element.parentNode(); !n.isNull(); n = n.parentNode())
        ++count;
    return count;
}

// Removes the layout text of an element: blanks and line breaks between its child elements or
// around its CDATA sections. An element holding text alone keeps it, blanks included (a value
// of blanks is a value). A CR cannot be layout: readers turn raw ones into LF, so a CR was
// written as a reference and is content.
void dropLayout(QDomElement element)
{
    bool structured = false;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() || n.isCDATASection())
            structured = true;
    }
    QDomNode n = element.firstChild();
    while (!n.isNull()) {
        const QDomNode next = n.nextSibling();
        if (n.isElement()) {
            dropLayout(n.toElement());
        } else if (structured && n.isText() && !n.isCDATASection()) {
            const QString text = n.nodeValue();
            const bool layout = std::all_of(text.begin(), text.end(), [](QChar c) {
                return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
            });
            if (layout)
                element.removeChild(n);
        }
        n = next;
    }
}

} // namespace

QDomDocument NewExportDocument(ExportDocumentKind kind)
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(kExport);
    root.setAttribute(QStringLiteral("generator"), QStringLiteral("Cache"));
    const bool eight = kind == ExportDocumentKind::Globals || kind == ExportDocumentKind::Projects;
    root.setAttribute(QStringLiteral("version"), eight ? QStringLiteral("8") : QStringLiteral("1"));
    if (kind != ExportDocumentKind::Classes)
        root.setAttribute(QStringLiteral("exporter"), QStringLiteral("Korvel Studio"));
    document.appendChild(root);
    return document;
}

QDomElement AppendItemElement(QDomDocument &document, const QString &name)
{
    QDomElement root = document.documentElement();
    root.appendChild(document.createTextNode(QStringLiteral("\n")));
    QDomElement item = document.createElement(name);
    root.appendChild(item);
    root.appendChild(document.createTextNode(QStringLiteral("\n")));
    return item;
}

QString IndentFor(const QDomElement &element, int extra)
{
    int depth = depthBelowExport(element);
    if (depth < 0)
        depth = ancestorCount(element) + 2;
    const int times = depth + extra - 1;
    return times > 0 ? QString(2 * times, QLatin1Char(' ')) : QString();
}

QDomElement AddChildElement(QDomElement &element, const QString &name)
{
    QDomDocument document = element.ownerDocument();
    element.appendChild(document.createTextNode(QLatin1Char('\n') + IndentFor(element, 1)));
    QDomElement child = document.createElement(name);
    element.appendChild(child);
    return child;
}

QDomElement AddTextElement(QDomElement &element, const QString &name, const QString &text)
{
    QDomElement child = AddChildElement(element, name);
    child.appendChild(element.ownerDocument().createTextNode(text));
    return child;
}

QDomElement AddCDataElement(QDomElement &element, const QString &name, const QString &text)
{
    QDomElement child = AddChildElement(element, name);
    child.appendChild(element.ownerDocument().createCDATASection(text));
    return child;
}

void AddClosingText(QDomElement &element, const QString &text)
{
    element.appendChild(element.ownerDocument().createTextNode(text + IndentFor(element, 0)));
}

void ReportUnknownTag(const QDomNode &node, QStringList *log)
{
    if (!log)
        return;
    log->append(QStringLiteral("Unknown tag %1 of tag %2, skipped.").arg(node.nodeName(), node.parentNode().nodeName()));
}

QByteArray WriteExportDocument(const QDomDocument &document)
{
    QString text;
    QXmlStreamWriter w(&text);
    for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction())
            continue;
        writeNode(w, n);
    }
    if (w.hasError())
        throw EDravexUserError(QStringLiteral("The XML document could not be written"));
    // The declaration is written by hand: the stream writer's own would not name the encoding
    // of a text target.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + text.toUtf8() + '\n';
}

void SaveExportDocument(const QDomDocument &document, const QString &fileName)
{
    const QByteArray bytes = WriteExportDocument(document);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EDravexUserError(QStringLiteral("Cannot write file %1: %2").arg(fileName, file.errorString()));
}

QDomDocument ReadExportDocument(const QByteArray &bytes, bool keepWhitespace)
{
    // A default-constructed document gets its content only with its first created node, so
    // the document level is kept as a null "current" rather than as a copy of the handle.
    QDomDocument document;
    QXmlStreamReader r(bytes);
    QDomNode current;
    auto append = [&](const QDomNode &node) {
        if (current.isNull())
            document.appendChild(node);
        else
            current.appendChild(node);
    };
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            QDomElement e = document.createElement(r.name().toString());
            for (const QXmlStreamAttribute &a : r.attributes())
                e.setAttribute(a.qualifiedName().toString(), a.value().toString());
            append(e);
            current = e;
            break;
        }
        case QXmlStreamReader::EndElement:
            current = current.parentNode();
            if (!current.isNull() && !current.isElement())
                current = QDomNode();
            break;
        case QXmlStreamReader::Characters:
            if (current.isElement()) {
                if (r.isCDATA())
                    current.appendChild(document.createCDATASection(r.text().toString()));
                else
                    current.appendChild(document.createTextNode(r.text().toString()));
            }
            break;
        case QXmlStreamReader::Comment:
            append(document.createComment(r.text().toString()));
            break;
        default:
            break;
        }
    }
    if (r.hasError())
        throw EDravexUserError(QStringLiteral("The XML document is not valid (line %1, column %2): %3")
                                   .arg(r.lineNumber())
                                   .arg(r.columnNumber())
                                   .arg(r.errorString()));
    if (document.documentElement().isNull())
        throw EDravexUserError(QStringLiteral("The XML document has no root element"));
    if (!keepWhitespace)
        dropLayout(document.documentElement());
    return document;
}

QDomDocument LoadExportDocument(const QString &fileName, bool keepWhitespace)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDravexUserError(QStringLiteral("Cannot open file %1: %2").arg(fileName, file.errorString()));
    return ReadExportDocument(file.readAll(), keepWhitespace);
}

QString ElementText(const QDomElement &element)
{
    QString text;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isCDATASection())
            text += n.toCDATASection().data();
        else if (n.isText())
            text += n.toText().data();
        else if (n.isElement())
            text += ElementText(n.toElement());
    }
    return text;
}

QString MimeEncode(const QByteArray &bytes)
{
    const QByteArray flat = bytes.toBase64();
    QString text;
    text.reserve(flat.size() + flat.size() / 76 * 2);
    for (qsizetype start = 0; start < flat.size(); start += 76) {
        if (start > 0)
            text += QLatin1String("\r\n");
        text += QLatin1String(flat.mid(start, 76));
    }
    return text;
}

QByteArray MimeDecode(const QString &text)
{
    QByteArray flat;
    flat.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == '\n' || u == ' ' || u == '\t')
            continue;
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+'
                              || u == '/' || u == '=';
        if (!alphabet)
            throw EConvertError(QStringLiteral("'%1' is not a base64 character").arg(c));
        flat += char(u);
    }
    const auto result = QByteArray::fromBase64Encoding(flat, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw EConvertError(QStringLiteral("The base64 text is damaged"));
    return result.decoded;
}

// SplitTextLines lives with the shared text helpers (core/helpers.cpp).
