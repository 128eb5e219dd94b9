// A form design kept as " ;" lines in the DesignDefinition methods of a class. Any design text
// (any bytes, any line breaks) written into the methods and read back must give its lines again:
// the first replaced by the design surface's header, each with its trailing blanks and control
// characters dropped and its leading ones kept. Anything else aborts.
#include "core/servertext.h"
#include "ide/classmodel/cacheclass.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The lines as the writer cuts them: CR LF, lone CR and lone LF end a line.
QStringList linesOf(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString withoutTrailingBlanks(QString line)
{
    while (!line.isEmpty() && line.back().unicode() <= 32)
        line.chop(1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray design(reinterpret_cast<const char *>(data), qsizetype(size));
    TCacheClass c;
    c.Loaded = true; // no server behind the method lookups
    c.IsForm = true;
    c.SetDesignBytes(design);
    c.WriteDesignDefinition();
    require(c.DesignBytes() == design);

    c.JoinDesignDefinition();
    QStringList expected = linesOf(fromServer(design));
    if (expected.isEmpty())
        expected.append(QString());
    expected[0] = TCacheClass::DesignHeaderLine();
    QByteArray joined;
    for (const QString &line : expected)
        joined += toServer(withoutTrailingBlanks(line)) + "\r\n";
    require(c.DesignBytes() == joined);
    require(c.IsForm);
    return 0;
}
