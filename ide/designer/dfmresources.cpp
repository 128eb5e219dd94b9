// The binary data of a design: resources read from hex blocks and their positions in the stored
// design, the code that reads them back at run time, pictures kept as bitmaps, and the rebuild of
// designs in the older layout whose binary properties named separately stored resources.

#include "ide/designer/dfmresources.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/servertext.h"
#include "ide/designer/dfmvalues.h"
#include "ide/designer/dfmwalk.h"
#include "runtime/objects/picturestream.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace dfmresources_p {
namespace {

const QString DesignMethod = QStringLiteral("DesignDefinition");
constexpr qint64 ReadChunk = 32000;
constexpr int HexLineDigits = 20;

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Two hex digits a byte, up to the first character that is no hex digit.
QByteArray hexToBytes(const QString &hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex.at(i));
        const int lo = hexDigit(hex.at(i + 1));
        if (hi < 0 || lo < 0)
            break;
        out.append(char((hi << 4) | lo));
    }
    return out;
}

QStringList readLines(bool dotted)
{
    const QString dot = dotted ? QStringLiteral(" . ") : QStringLiteral(" ");
    return {dot + QStringLiteral("s str=method.Implementation.Read(.len)"),
            dot + QStringLiteral("s str=$TR(str,\" ;\"_$c(10)_$c(13),\"\"),str1=\"\""),
            dot + QStringLiteral("f n=1:2:$l(str) s str1=str1_$C($ZH($E(str,n,n+1))) ;Hex to Binary conversion"),
            dot + QStringLiteral("d stream.Write(str1)")};
}

QStringList readCode(qint64 length)
{
    QStringList code;
    if (length < ReadChunk) {
        code.append(QStringLiteral(" s len=%1").arg(length));
        code += readLines(false);
        return code;
    }
    code.append(QStringLiteral(" s len=32000,div=%1\\32000").arg(length));
    code.append(QStringLiteral(" for i=1:1:div  d"));
    code += readLines(true);
    code.append(QStringLiteral(" s len=%1#32000").arg(length));
    code += readLines(false);
    return code;
}

QString openLine(const QString &qualifiedClassName, int part)
{
    const QString method = part == 0 ? DesignMethod : DesignMethod + QString::number(part);
    return QStringLiteral(" s method=##class(%Dictionary.MethodDefinition).%OpenId(\"%1||%2\")")
        .arg(DoubleQuotes(qualifiedClassName), method);
}

const TStreamItem *findResource(const TCacheClass &cls, const QString &name)
{
    for (const TStreamItem &r : cls.Resources) {
        if (r.Name == name)
            return &r;
    }
    for (const TStreamItem &r : cls.Resources) {
        if (r.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

QString indentOf(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n) == QLatin1Char(' '))
        ++n;
    return line.left(n);
}

// "Name = {" (with the extra hex text), the bytes as hex lines of 20 digits, "}" after the last.
QStringList hexBlock(const QString &indent, const QString &name, const QString &headerHex, const QByteArray &bytes)
{
    QStringList out;
    out.append(indent + name + QStringLiteral(" = {") + headerHex);
    QStringList hex;
    BytesToHexLines(bytes, hex, HexLineDigits);
    for (const QString &h : hex)
        out.append(indent + QStringLiteral("  ") + h);
    out.last().append(QLatin1Char('}'));
    return out;
}

QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

} // namespace
} // namespace dfmresources_p

// ---- Pictures -----------------------------------------------------------------------------------

bool IsRegisteredGraphicClass(const QByteArray &className)
{
    for (const char *name : {"TBitmap", "TIcon", "TJPEGImage", "TGIFImage", "TMetafile"}) {
        if (className.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString PictureClassForExtension(const QString &ext)
{
    const QString e = (ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext).toUpper();
    if (e == QLatin1String("BMP"))
        return QStringLiteral("TBitmap");
    if (e == QLatin1String("GIF"))
        return QStringLiteral("TGIFImage");
    if (e == QLatin1String("JPG") || e == QLatin1String("JPEG"))
        return QStringLiteral("TJPEGImage");
    if (e == QLatin1String("WMF") || e == QLatin1String("EMF"))
        return QStringLiteral("TMetaFile");
    return QString();
}

QByteArray GraphicToBitmapBytes(const TDesignGraphic &graphic, bool *isIcon)
{
    if (isIcon)
        *isIcon = false;
    const QByteArray cls = graphic.ClassName.toLower();
    if (cls == "tbitmap")
        return graphic.Data;
    if (cls == "ticon") {
        if (isIcon)
            *isIcon = true;
        return graphic.Data;
    }
    if (cls == "tmetafile")
        throw EDravexUserError(QStringLiteral("Metafile pictures are not supported on this platform"));
    if (cls != "tjpegimage" && cls != "tgifimage")
        return QByteArray();
    QImage picture;
    if (!picture.loadFromData(graphic.Data, cls == "tjpegimage" ? "JPEG" : "GIF"))
        throw EDravexUserError(QStringLiteral("The %1 picture of the design cannot be read").arg(fromServer(graphic.ClassName)));
    QImage bitmap(picture.width(), picture.height(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "BMP");
    return bytes;
}

void SaveGraphicAsBitmap(const TDesignGraphic &graphic, QIODevice *stream)
{
    const QByteArray bytes = GraphicToBitmapBytes(graphic);
    if (stream && !bytes.isEmpty())
        stream->write(bytes);
}

void TOpenImageList::ReadData(QIODevice *stream) { readData(stream->readAll()); }

void TOpenImageList::WriteData(QIODevice *stream) const { stream->write(writeData()); }

// ---- Reading and storing resources --------------------------------------------------------------

int TDFMAnalyzer::Walk::positionOf(int line, int column) const
{
    return int(lineStarts.value(line) + column - 1);
}

TDFMAnalyzer::Walk::Converted TDFMAnalyzer::Walk::readResource(const QString &value)
{
    Converted c;
    c.kind = Kind::Resource;
    if (value.contains(QLatin1Char('\''))) {
        c.quoted = true;
        if (!parseDesignString(value, &c.rawText))
            c.rawText = value.mid(1, value.size() - 2);
        c.bytes = toServer(c.rawText);
        c.hasBytes = true;
        return c;
    }
    if (value.isEmpty()) {
        QString text;
        readMultiLineString(&text);
        c.quoted = true;
        c.rawText = text;
        c.bytes = toServer(text);
        c.hasBytes = true;
        return c;
    }
    const int propertyLine = lineIndex - 1;
    QString hex;
    if (value.contains(QLatin1Char('{')) && value.contains(QLatin1Char('}'))) {
        const QString &raw = lines.at(propertyLine);
        qsizetype open = raw.indexOf(QLatin1Char('{'));
        qsizetype first = open + 1;
        while (first < raw.size() && raw.at(first).isSpace())
            ++first;
        hex = raw.mid(open + 1, raw.indexOf(QLatin1Char('}'), open) - open - 1).trimmed();
        c.resStart = positionOf(propertyLine, int(first) + 1);
        c.resEnd = c.resStart + int(hex.size());
    } else {
        // The digits start on the next line, or, in a block the older layout's rebuild wrote, on
        // the property's own line right after the "{".
        const QString &raw = lines.at(propertyLine);
        qsizetype first = raw.indexOf(QLatin1Char('{')) + 1;
        while (first < raw.size() && raw.at(first).isSpace())
            ++first;
        if (first > 0 && first < raw.size()) {
            hex = raw.mid(first).trimmed();
            c.resStart = positionOf(propertyLine, int(first) + 1);
        } else {
            if (atEnd())
                refuse(QStringLiteral("data"), value);
            const QString &startLine = lines.at(lineIndex);
            first = 0;
            while (first < startLine.size() && startLine.at(first).isSpace())
                ++first;
            c.resStart = positionOf(lineIndex, int(first) + 1);
        }
        while (true) {
            if (atEnd())
                refuse(QStringLiteral("data"), value);
            const int k = lineIndex;
            const QString raw = nextLine();
            const qsizetype close = raw.indexOf(QLatin1Char('}'));
            if (close >= 0) {
                hex += raw.left(close + 1).trimmed();
                c.resEnd = positionOf(k, int(close) + 1);
                break;
            }
            hex += raw.trimmed();
        }
    }
    c.bytes = dfmresources_p::hexToBytes(hex);
    c.hasBytes = true;
    return c;
}

QString TDFMAnalyzer::Walk::resourceName(const QString &second, const QString &third) const
{
    return QStringLiteral("%1.%2.%3").arg(cls.ClassName(), second, third);
}

void TDFMAnalyzer::Walk::storeResource(const QString &path, const QString &componentName, const Converted &c)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString streamPath = path.left(dot + 1) + QStringLiteral("Stream") + path.mid(dot + 1);
    auto pending = [&](const QString &name) {
        addPending(streamPath, QStringLiteral("..Resources.GetAt(%1)").arg(serverStringExpression(name)),
                   QStringLiteral("0"));
    };
    if (path == QLatin1String("Bitmap") || path == QLatin1String("Icon.Data") || path == QLatin1String("ReportForm")) {
        if (c.bytes.isEmpty())
            return;
        QString name;
        if (path == QLatin1String("Bitmap")) {
            name = resourceName(componentName, QStringLiteral("Bitmap"));
        } else if (path == QLatin1String("Icon.Data")) {
            name = resourceName(componentName, QStringLiteral("Icon.Data"));
        } else {
            QString report = componentName;
            const QString prefix = componentName + QLatin1Char('=');
            for (const QString &entry : reportData) {
                if (entry.startsWith(prefix))
                    report = entry.mid(prefix.size());
            }
            name = resourceName(QStringLiteral("KRVReport"), report);
        }
        pending(name);
        resources.append(TStreamItem{name, c.bytes, c.resStart, c.resEnd});
        destroyTop.prepend(QStringLiteral(" d ..Resources.RemoveAt(%1)").arg(serverStringExpression(name)));
        return;
    }
    if (path != QLatin1String("Picture.Data") && path != QLatin1String("Glyph.Data")
        && path != QLatin1String("GlyphMask.Data"))
        return;
    // The picture record: for Picture.Data the class name (a length byte and the characters),
    // then for all three the data size (32 bits, least significant byte first) and the data.
    const QByteArray &b = c.bytes;
    qsizetype at = 0;
    QByteArray graphicClass = QByteArrayLiteral("TBitmap");
    if (path == QLatin1String("Picture.Data")) {
        if (b.isEmpty())
            return;
        const int n = quint8(b.at(0));
        graphicClass = b.mid(1, n);
        at = 1 + n;
    }
    if (!IsRegisteredGraphicClass(graphicClass))
        throw EDravexUserError(QStringLiteral("Error converting design definition. Class '%1' not registered")
                                   .arg(fromServer(graphicClass)));
    if (at + 4 > b.size())
        throw EDravexUserError(QStringLiteral("Error converting design definition. The picture of %1.%2 is cut short")
                                   .arg(componentName, path));
    const qint64 size = qFromLittleEndian<qint32>(b.constData() + at);
    if (size < 1)
        return;
    if (size > b.size() - at - 4)
        throw EDravexUserError(QStringLiteral("Error converting design definition. The picture of %1.%2 is cut short")
                                   .arg(componentName, path));
    bool isIcon = false;
    const QByteArray picture = GraphicToBitmapBytes(TDesignGraphic{graphicClass, b.mid(at + 4, size)}, &isIcon);
    if (picture.isEmpty())
        return;
    const QString name = resourceName(componentName, path);
    pending(name);
    // Kept in the picture stream form the engine's bitmap reads (dfmresources.h).
    resources.append(TStreamItem{name, buildPictureStream(isIcon ? QByteArrayLiteral("TIcon") : QByteArrayLiteral("TBitmap"), picture),
                                 c.resStart, c.resEnd});
}

// ---- LoadResources ------------------------------------------------------------------------------

QStringList LoadResourcesCode(const TCacheClass &cls, const QStringList &designLines, const QString &qualifiedClassName)
{
    if (cls.Resources.isEmpty())
        return {QStringLiteral(" q")};
    // The stored design as the class model cuts it: " ;" + line for every design line (the
    // first is the design surface's header); a part ends with the line that takes its text past
    // the limit. Every part starts with "#if 0" and CR LF, so a position maps into a part by
    // subtracting the lengths of the lines of the parts before it.
    struct Part {
        qint64 offset = 0; // total of (length + 4) of the design lines before the part
        qint64 end = 0;    // last global position of the part's design lines
    };
    QList<qint64> lengths;
    qint64 whole = 0;
    for (qsizetype k = 0; k < designLines.size(); ++k) {
        const qint64 length = k == 0 ? TCacheClass::DesignHeaderLine().size() : designLines.at(k).size();
        lengths.append(length);
        whole += length + 4;
    }
    QList<Part> parts;
    if (whole <= TCacheClass::DesignPartLimit) {
        parts.append(Part{0, 7 + whole});
    } else {
        qint64 before = 0;
        qint64 size = 0;
        Part current;
        for (qsizetype k = 0; k < lengths.size(); ++k) {
            size += lengths.at(k) + 4;
            before += lengths.at(k) + 4;
            if (size > TCacheClass::DesignPartLimit || k + 1 == lengths.size()) {
                current.end = 7 + before;
                parts.append(current);
                current = Part{before, 0};
                size = 0;
            }
        }
    }
    auto partOf = [&parts](qint64 position) {
        for (int j = 0; j < parts.size(); ++j) {
            if (position <= parts.at(j).end)
                return j;
        }
        return int(parts.size()) - 1;
    };

    QStringList code = {QStringLiteral(" ; Method is generated by Korvel. Do not modify the code."),
                        QStringLiteral(" n stream,str,str1,method,len,div,i,n"),
                        dfmresources_p::openLine(qualifiedClassName, 0), QString()};
    int opened = 0;
    for (const TStreamItem &r : cls.Resources) {
        code.append(QStringLiteral(" ;Extracting resource for %1 stream").arg(r.Name));
        code.append(QStringLiteral(" s stream=##class(%GlobalCharacterStream).%New()"));
        qint64 position = r.StartPos;
        qint64 remaining = qint64(r.EndPos) - r.StartPos;
        bool first = true;
        while (first || remaining > 0) {
            const int j = partOf(position);
            const qint64 available = parts.at(j).end - position + 1;
            const qint64 take = j + 1 < parts.size() ? std::min(remaining, available) : remaining;
            if (j != opened) {
                code.append(dfmresources_p::openLine(qualifiedClassName, j));
                opened = j;
            }
            code.append(QStringLiteral(" d method.Implementation.MoveTo(%1)").arg(position - parts.at(j).offset));
            code += dfmresources_p::readCode(take);
            position += take;
            remaining -= take;
            first = false;
        }
        code.append(QStringLiteral(" d ..Resources.SetAt(stream,%1)").arg(serverStringExpression(r.Name)));
        code.append(QString());
    }
    code.append(QStringLiteral(" q"));
    return code;
}

// ---- The older layout ---------------------------------------------------------------------------

bool TDFMAnalyzer::Walk::legacyProperty(const QString &path, const Converted &c, int propertyLine)
{
    const bool binary = path == QLatin1String("Bitmap") || path == QLatin1String("Icon.Data")
                        || path == QLatin1String("ReportForm") || path == QLatin1String("Picture.Data")
                        || path == QLatin1String("Glyph.Data") || path == QLatin1String("GlyphMask.Data");
    // Data already in place (a hex block) stays as it stands.
    if (!binary || c.kind != Kind::Resource || !c.quoted)
        return false;
    const QString propertyIndent = dfmresources_p::indentOf(lines.at(propertyLine));
    auto resource = [&](const QString &name) -> const TStreamItem * {
        const TStreamItem *r = dfmresources_p::findResource(cls, name);
        if (!r)
            missingResources.append(name);
        return r;
    };
    if (path == QLatin1String("Bitmap")) {
        TOpenImageList list;
        list.SetWidth(16);
        list.SetHeight(16);
        list.Masked = true;
        for (const QString &raw : c.rawText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = raw.trimmed();
            const QString ext = name.section(QLatin1Char('.'), -1).toLower();
            if (ext != QLatin1String("ico") && ext != QLatin1String("bmp"))
                continue;
            const TStreamItem *r = resource(name);
            if (!r)
                continue;
            const QImage image = QImage::fromData(r->Data, ext == QLatin1String("ico") ? "ICO" : "BMP");
            if (image.isNull())
                continue;
            if (ext == QLatin1String("ico"))
                list.add(image, QImage());
            else
                list.addMasked(image, int(image.pixel(0, image.height() - 1) & 0xFFFFFF));
        }
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        list.WriteData(&stream);
        outLines += dfmresources_p::hexBlock(propertyIndent, path, QString(), stream.data());
        return true;
    }
    if (path == QLatin1String("Icon.Data") || path == QLatin1String("ReportForm")) {
        const QString name = path == QLatin1String("ReportForm") ? QStringLiteral("KRVReport.") + c.rawText : c.rawText;
        if (const TStreamItem *r = resource(name))
            outLines += dfmresources_p::hexBlock(propertyIndent, path, QString(), r->Data);
        return true;
    }
    if (path == QLatin1String("Picture.Data") || path == QLatin1String("Glyph.Data")
        || path == QLatin1String("GlyphMask.Data")) {
        const QString graphicClass = PictureClassForExtension(c.rawText.section(QLatin1Char('.'), -1));
        if (graphicClass.isEmpty())
            return true; // no picture class: the property is left out
        const TStreamItem *r = resource(c.rawText);
        if (!r)
            return true;
        QByteArray header;
        if (path == QLatin1String("Picture.Data"))
            header.append(char(graphicClass.size())).append(toServer(graphicClass));
        header.append(dfmresources_p::le32(quint32(r->Data.size())));
        outLines += dfmresources_p::hexBlock(propertyIndent, path, QString::fromLatin1(header.toHex().toUpper()), r->Data);
    }
    return true;
}

void TDFMAnalyzer::BuildDesignDefinition(TCacheClass &cls)
{
    FWarnings.clear();
    if (FLines.isEmpty())
        throw EDravexUserError(QStringLiteral("The form design is empty"));
    Walk w(*this, cls, false, true);
    w.firstPass();
    w.outLines.append(FLines.first());
    w.walkObject(QString(), QString(), true);
    // Nothing is cleared before every resource the design names is known to exist.
    if (!w.missingResources.isEmpty())
        throw EDravexUserError(QStringLiteral("The design names resources the class does not have: %1")
                                   .arg(w.missingResources.join(QStringLiteral(", "))));
    QSet<QString> existing;
    for (const Walk::EventAction &e : w.events) {
        if (cls.FindMethod(e.method))
            existing.insert(e.method);
    }
    cls.FindMethod(QStringLiteral("DesignDefinition"));
    cls.FindMethod(QStringLiteral("Initialization"));

    for (int part = 1; part <= 100; ++part)
        cls.DeleteMethod(QStringLiteral("DesignDefinition%1").arg(part));
    TCacheMethod *design = cls.FindLoadedMethod(QStringLiteral("DesignDefinition"));
    if (!design)
        design = cls.AddMethod(QStringLiteral("DesignDefinition"));
    design->FormalSpec.clear();
    design->Implementation = w.outLines;
    TCacheMethod *init = cls.FindLoadedMethod(QStringLiteral("Initialization"));
    if (!init)
        init = cls.AddMethod(QStringLiteral("Initialization"));
    init->Implementation.clear();
    for (const Walk::EventAction &e : w.events) {
        TCacheMethod *m = cls.FindLoadedMethod(e.method);
        if (e.event && m && existing.contains(e.method))
            RefreshEventMethodHeader(*m, *e.event);
    }
    QByteArray text;
    for (const QString &line : w.outLines)
        text += toServer(line) + "\r\n";
    cls.SetDesignBytes(text);
    cls.ClearResources();
    EnsureDesignVersionProperty(cls);
}
