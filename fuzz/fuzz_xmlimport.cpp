// Feeds arbitrary bytes to the export document reader and the class, global and picture
// imports. Reading may fail only with a user error; an import of whatever was read must end and
// answer false rather than throw. A class that was imported must export again, and the
// exported document must read and import again. The same bytes as a project document: the
// reader answers false with a message or lists only items the document names.
#include "fuzz/fuzzcheck.h"
#include "core/errors.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/xmlclass.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/xmlitems.h"
#include "ide/interchange/projectxml.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

void importEach(const QDomDocument &document, bool mustSucceed)
{
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Class")) {
            TCacheClass cls;
            QStringList log;
            const bool ok = ImportClassXML(e, cls, &log);
            if (mustSucceed)
                require(ok);
            if (!ok)
                continue;
            QDomDocument out = NewExportDocument(ExportDocumentKind::Classes);
            QDomElement item = AppendItemElement(out, QStringLiteral("Class"));
            require(ExportClassXML(item, cls, 5));
            QByteArray bytes;
            try {
                bytes = WriteExportDocument(out);
            } catch (const EDravexUserError &) {
                continue; // a control character XML cannot carry
            }
            if (!mustSucceed)
                importEach(ReadExportDocument(bytes), true);
        } else if (e.tagName() == QLatin1String("Global")) {
            GlobalNameFromXML(e);
            require(!ImportGlobalXML(nullptr, e, nullptr)); // no connection: refused, not thrown
        } else {
            QBuffer stream;
            stream.open(QIODevice::ReadWrite);
            QString name;
            ImportPictureXML(e, name, &stream);
        }
    }
}

void listProject(const QByteArray &bytes)
{
    TProjectXmlReader reader;
    QString message;
    if (!reader.ParseProjectXmlBytes(bytes, message)) {
        require(!message.isEmpty());
        require(reader.Listing().ProjectName.isEmpty());
        return;
    }
    const TProjectXmlListing &l = reader.Listing();
    const qsizetype listed = l.Classes.size() + l.Pictures.size() + l.Includes.size() + l.Routines.size()
                             + l.Globals.size() + l.CSPPages.size();
    require(listed <= qsizetype(bytes.count("ProjectItem")));
    // A pre/post routine is taken only from an item that was listed, when its extension lists it.
    for (const char *ext : {".MAC", ".INT", ".BAS"}) {
        if (l.PrePostRoutine.endsWith(QLatin1String(ext)))
            require(l.Routines.contains(l.PrePostRoutine));
    }
    if (l.PrePostRoutine.endsWith(QLatin1String(".INC")))
        require(l.Includes.contains(l.PrePostRoutine));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    listProject(bytes);
    for (bool keepWhitespace : {false, true}) {
        QDomDocument document;
        try {
            document = ReadExportDocument(bytes, keepWhitespace);
        } catch (const EDravexUserError &) {
            return 0;
        }
        importEach(document, false);
    }
    return 0;
}
