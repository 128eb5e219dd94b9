/*
 * Turns a report into an XML document and back, and packs that document into the length-prefixed
 * layout templates are stored in. save walks report, pages, bands and views and writes their
 * settings as attributes by property name; load reads the same nesting with a pull reader, so the
 * two must change together. load builds a scratch report and hands its pages over after its last
 * check, so an EReportError thrown while reading leaves the caller's report alone. A stored
 * template goes through unwrap before load, and save's result through wrap before it is stored.
 */
#include "platform/report/reporttemplate.h"

#include "platform/report/reportobjects.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <memory>

namespace reporttemplate_p {
namespace {

constexpr char RootElement[] = "KorvelReport";
// load compares this for equality, so raising it makes templates saved earlier unreadable unless
// load learns to accept both.
constexpr char FormatVersion[] = "1";

// Base64 at 76 columns, lines ended by CR LF, as every picture we store.
QString wrappedBase64(const QByteArray &bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QString out;
    // 100 bytes become 136 characters, so one line of 76 and one of 60; the last line gets its CR
    // LF too, and no bytes give an empty string.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += QString::fromLatin1(b64.mid(i, 76));
        out += QLatin1String("\r\n");
    }
    return out;
}

void writeSettings(QXmlStreamWriter &xml, const TfrObject &object)
{
    // A memo's text stands as Line elements, so a line keeps its spaces and its breaks cannot be
    // confused with the attribute's own.
    const bool memo = qobject_cast<const TfrMemoView *>(&object) != nullptr;
    for (const QString &name : object.propertyNames())
        if (!(memo && name == QLatin1String("Memo")))
            xml.writeAttribute(name, object.propertyText(name));
}

void readSettings(QXmlStreamReader &xml, TfrObject &object)
{
    // A setting the document leaves out keeps the value the new object started with; a name the
    // object does not have stops the load instead of being dropped.
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        const QString name = a.name().toString();
        if (!object.hasProperty(name))
            throw EReportError(QStringLiteral("The report template names an unknown setting \"%1\" (line %2)")
                                   .arg(name)
                                   .arg(xml.lineNumber()));
        object.setPropertyText(name, a.value().toString());
    }
}

[[noreturn]] void malformed(QXmlStreamReader &xml, const QString &what)
{
    throw EReportError(
        QStringLiteral("The report template is damaged: %1 (line %2)").arg(what).arg(xml.lineNumber()));
}

void readView(QXmlStreamReader &xml, TfrView &view)
{
    readSettings(xml, view);
    auto *memo = qobject_cast<TfrMemoView *>(&view);
    auto *picture = qobject_cast<TfrPictureView *>(&view);
    QStringList lines;
    // The loop also ends quietly on broken XML, because readNextStartElement returns false for an
    // error as it does for the closing tag; load asks hasError once at the end.
    while (xml.readNextStartElement()) {
        if (memo && xml.name() == QLatin1String("Line")) {
            lines << xml.readElementText();
        } else if (picture && xml.name() == QLatin1String("Data")) {
            // Line breaks are allowed between the base64 lines; anything else is damage.
            QByteArray compact = xml.readElementText().toLatin1();
            compact.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
            // Without the abort option Qt skips characters outside the alphabet, and a damaged
            // picture would be decoded to wrong bytes unnoticed.
            const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                malformed(xml, QStringLiteral("a picture is not valid base64"));
            picture->Picture = *decoded;
        } else {
            malformed(xml, QStringLiteral("unexpected element \"%1\"").arg(xml.name().toString()));
        }
    }
    // Set even when no Line was read, so a memo saved empty comes back empty.
    if (memo)
        memo->Memo = lines;
}

} // namespace
} // namespace reporttemplate_p

namespace ReportTemplate {

QByteArray save(const TfrReport &report)
{
    using namespace reporttemplate_p;
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QLatin1String(RootElement));
    xml.writeAttribute(QStringLiteral("format"), QLatin1String(FormatVersion));
    xml.writeStartElement(QStringLiteral("Report"));
    // The writer takes attributes only directly after the start element, so the settings must be
    // written before the first child is opened.
    writeSettings(xml, report);
    for (const TfrVariable &v : report.Variables) {
        xml.writeStartElement(QStringLiteral("Variable"));
        xml.writeAttribute(QStringLiteral("Name"), v.Name);
        xml.writeCharacters(v.Value);
        xml.writeEndElement();
    }
    for (TfrPage *page : report.Pages()) {
        xml.writeStartElement(QStringLiteral("Page"));
        writeSettings(xml, *page);
        for (TfrBand *band : page->Bands()) {
            xml.writeStartElement(QStringLiteral("Band"));
            writeSettings(xml, *band);
            for (TfrView *view : band->Views()) {
                xml.writeStartElement(viewKind(view));
                writeSettings(xml, *view);
                if (auto *memo = qobject_cast<TfrMemoView *>(view)) {
                    for (const QString &line : memo->Memo)
                        xml.writeTextElement(QStringLiteral("Line"), line);
                }
                if (auto *picture = qobject_cast<TfrPictureView *>(view); picture && !picture->Picture.isEmpty())
                    xml.writeTextElement(QStringLiteral("Data"), wrappedBase64(picture->Picture));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

void load(TfrReport &report, const QByteArray &document)
{
    using namespace reporttemplate_p;
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String(RootElement))
        throw EReportError(QStringLiteral("This is not a report template of this program (it may come from "
                                          "another report engine)"));
    if (xml.attributes().value(QLatin1String("format")) != QLatin1String(FormatVersion))
        throw EReportError(QStringLiteral("The report template has the format version \"%1\", which this program "
                                          "cannot read")
                               .arg(xml.attributes().value(QLatin1String("format")).toString()));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("Report"))
        malformed(xml, QStringLiteral("no report element"));

    // Everything is read into a scratch report first: a damaged template changes nothing.
    TfrReport scratch;
    // Drops the page a new report starts with, or it would stand before the document's pages.
    for (TfrPage *page : scratch.Pages())
        delete page;
    readSettings(xml, scratch);
    while (xml.readNextStartElement()) {
        // Templates written before reports had variables simply hold none.
        if (xml.name() == QLatin1String("Variable")) {
            TfrVariable v;
            // The name is taken before readElementText, which moves the reader past this element
            // and its attributes.
            v.Name = xml.attributes().value(QLatin1String("Name")).toString();
            if (v.Name.trimmed().isEmpty())
                malformed(xml, QStringLiteral("a variable without a name"));
            v.Value = xml.readElementText();
            scratch.Variables << v;
            continue;
        }
        if (xml.name() != QLatin1String("Page"))
            malformed(xml, QStringLiteral("unexpected element \"%1\"").arg(xml.name().toString()));
        // The scratch report owns the page and the page owns its bands, so a throw further down
        // frees what was built so far.
        auto *page = new TfrPage(&scratch);
        readSettings(xml, *page);
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("Band"))
                malformed(xml, QStringLiteral("unexpected element \"%1\"").arg(xml.name().toString()));
            auto *band = new TfrBand(page);
            readSettings(xml, *band);
            while (xml.readNextStartElement()) {
                // A view has no owner until AddView takes it, hence the unique_ptr across
                // readView, which may throw.
                std::unique_ptr<TfrView> view(createView(xml.name().toString()));
                if (!view)
                    malformed(xml, QStringLiteral("unknown object \"%1\"").arg(xml.name().toString()));
                readView(xml, *view);
                band->AddView(view.release());
            }
        }
    }
    // XML errors that ended one of the loops early surface here, before the caller's report is
    // touched.
    if (xml.hasError())
        malformed(xml, xml.errorString());
    if (scratch.Pages().isEmpty())
        scratch.AddPage();

    report.Clear();
    for (TfrPage *page : report.Pages())
        delete page;
    for (const QString &name : scratch.propertyNames())
        report.setPropertyText(name, scratch.propertyText(name));
    report.Variables = scratch.Variables;
    // Reparenting moves the ownership, so the pages outlive the scratch report, which is destroyed
    // on return.
    for (TfrPage *page : scratch.Pages())
        page->setParent(&report);
}

QByteArray wrap(const QByteArray &document, int version)
{
    QByteArray out(8, '\0');
    qToLittleEndian<qint32>(version, out.data());
    // A document of 300 bytes wrapped with version 25 starts with the bytes 19 00 00 00 2C 01 00
    // 00 and makes 308 bytes in all.
    qToLittleEndian<qint32>(qint32(document.size()), out.data() + 4);
    return out + document;
}

QByteArray unwrap(const QByteArray &stored)
{
    if (stored.size() < 8)
        throw EReportError(QStringLiteral("The stored report template is too short (%1 bytes)").arg(stored.size()));
    const qint32 length = qFromLittleEndian<qint32>(stored.constData() + 4);
    // Surplus bytes are allowed: 120 stored bytes that announce 100 have 112 after the header, and
    // the last 12 are dropped.
    if (length < 0 || length > stored.size() - 8)
        throw EReportError(QStringLiteral("The stored report template is truncated: it announces %1 bytes and holds %2")
                               .arg(length)
                               .arg(stored.size() - 8));
    return stored.mid(8, length);
}

} // namespace ReportTemplate
