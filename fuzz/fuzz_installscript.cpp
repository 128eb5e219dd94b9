// Feeds arbitrary bytes to the installation script reader. It may raise only the user error of a
// wrong root element (which leaves the script empty), and never an exception of another kind; a
// text that is no XML leaves the script empty. Whatever it reads keeps its promises: item kinds
// are 0, 1 or 2, only classes and routines carry a namespace, only routines a run point, the
// description has CR before every LF, and a picture is either read or has its reason.
#include "fuzz/fuzzcheck.h"
#include "core/errors.h"
#include "tools/krvsrvinst/xmlwizard.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TXMLWizard script;
    try {
        script.LoadFromBytes(bytes, QStringLiteral("fuzz.xml"));
    } catch (const EDravexUserError &) {
        require(script.Items.isEmpty() && script.ApplicationName.isEmpty());
        return 0;
    }
    for (const TFileItemInfo &item : script.Items) {
        require(item.Kind <= fkOther);
        require(item.Compile <= 1);
        if (item.Kind == fkOther)
            require(item.NameSpace.isEmpty());
        if (item.Kind != fkRoutine)
            require(item.RunPoint.isEmpty());
    }
    for (qsizetype i = script.Description.indexOf(QLatin1Char('\n')); i >= 0;
         i = script.Description.indexOf(QLatin1Char('\n'), i + 1))
        require(i > 0 && script.Description.at(i - 1) == QLatin1Char('\r'));
    require(script.Picture.isNull() || script.PictureError.isEmpty());
    return 0;
}
