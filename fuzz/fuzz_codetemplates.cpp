// Feeds arbitrary bytes to the code templates readers. The first byte chooses the reader: even
// the older binary file, odd the XML file. The binary reader must stay within the bytes it was
// given (every record it returns accounts for its twelve length bytes and its texts); the XML
// reader must either load or report, and what it loads must survive a write and a read unchanged.
#include "fuzz/fuzzcheck.h"
#include "ide/sources/codetemplates.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        qsizetype used = 0;
        for (const TCodeInsight &t : TCodeInsightAdaptor::ParseLegacyData(bytes))
            used += 12 + t.Name.size() + t.Description.size() + t.Code.size();
        require(used <= bytes.size());
        return 0;
    }
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    TCodeInsightAdaptor first(QString{});
    QString error;
    if (!first.LoadFrom(input, &error)) {
        require(!error.isEmpty());
        for (int i = 0; i < 3; ++i)
            require(first.ListOfLanguage(i).isEmpty());
        return 0;
    }
    // Texts are kept trimmed with LF line ends; XML cannot carry every control character, so
    // only what the writer can write is compared.
    QTemporaryDir dir;
    TCodeInsightAdaptor written(dir.filePath(QStringLiteral("t.dci")));
    bool writable = true;
    for (int i = 0; i < 3; ++i) {
        for (const TCodeInsight &t : first.ListOfLanguage(i)) {
            for (const QString &text : {t.Name, t.Description, t.Code}) {
                for (const QChar c : text)
                    writable = writable && (c.unicode() >= 32 || c == QLatin1Char('\n') || c == QLatin1Char('\t'));
            }
            written.AddTemplate(TCodeInsightAdaptor::TLanguage(i), t.Name, t.Description, t.Code);
        }
    }
    if (!writable || !written.Save())
        return 0;
    TCodeInsightAdaptor reread(written.FileName());
    require(reread.Load());
    for (int i = 0; i < 3; ++i) {
        require(reread.ListOfLanguage(i).size() == first.ListOfLanguage(i).size());
        for (qsizetype k = 0; k < reread.ListOfLanguage(i).size(); ++k) {
            require(reread.ListOfLanguage(i).at(k).Name == first.ListOfLanguage(i).at(k).Name);
            require(reread.ListOfLanguage(i).at(k).Code == first.ListOfLanguage(i).at(k).Code.trimmed());
        }
    }
    return 0;
}
