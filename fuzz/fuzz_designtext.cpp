// A form design kept as " ;" lines in the DesignDefinition methods of a class. Any design text
// (any bytes, any line breaks) written into the methods and read back must give its lines again:
// the first replaced by the design surface's header, each with its trailing blanks and control
// characters dropped and its leading ones kept. Anything else aborts.
#include "fuzz/fuzzcheck.h"
#include "core/helpers.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheclass.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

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
    QStringList expected = SplitTextLines(fromServer(design));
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
