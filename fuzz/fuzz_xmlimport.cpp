// Feeds arbitrary bytes to the export document reader and the class, global and picture
// imports. Reading may fail only with a user error; an import of whatever was read must end and
// answer false rather than throw. A class that was imported must export again, and the
// exported document must read and import again.
#include "core/errors.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/xmlclass.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/xmlitems.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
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
