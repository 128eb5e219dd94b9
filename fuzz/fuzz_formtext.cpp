// The design text and the binary form as outside data: any bytes read as design text or as a
// binary form either raise the readers' error or give a tree that writes and reads back to itself
// in both encodings. The same bytes given to the form-to-class generator either are refused with
// a user error or generate a class. Anything else aborts.
#include "fuzz/fuzzcheck.h"
#include "ide/designer/dfmanalyzer.h"
#include "platform/designer/formbinary.h"
#include "platform/designer/formtext.h"

#include <QByteArray>

#include <cstdint>

namespace {

void roundTrip(const FormObject &root)
{
    const QByteArray text = writeFormText(root);
    const FormObject again = readFormText(text);
    require(writeFormText(again) == text);
    // Names too long for a short string have no binary form; everything else survives it.
    try {
        const QByteArray binary = writeFormBinary(root, true);
        require(readFormBinary(binary) == readFormBinary(writeFormBinary(readFormBinary(binary))));
    } catch (const EFormStreamError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        roundTrip(readFormText(bytes));
    } catch (const EFormStreamError &) {
    }
    try {
        roundTrip(readFormBinary(bytes));
    } catch (const EFormStreamError &) {
    }
    try {
        TCacheClass cls;
        cls.SetClassName(QStringLiteral("Fuzz.Form"));
        cls.Loaded = true;
        cls.MajorVersionCache = 5;
        cls.VersionNumberCache = 50;
        TDFMAnalyzer analyzer(bytes, true, (size & 1) != 0);
        analyzer.GenerateFormCode(cls, true);
        require(cls.FindLoadedMethod(QStringLiteral("Initialization")) != nullptr);
    } catch (const KorvelError &) {
    }
    return 0;
}
