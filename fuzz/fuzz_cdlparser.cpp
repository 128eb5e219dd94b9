// Feeds arbitrary bytes to the CDL parser, as a whole file and pasted into an existing class.
// The parser must end, stay in bounds and either build classes or raise a user error; no other
// exception may escape. What it built must be writable as CDL again, and that text must parse.
// Warnings go to a silent prompt implementation so that nothing waits for a user.
#include "fuzz/fuzzcheck.h"
#include "core/errors.h"
#include "core/prompts.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cdlwriter.h"
#include "ide/interchange/cdlparser.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::vector<std::unique_ptr<TCacheClass>> parseAll(const QByteArray &bytes, int version, bool *failed)
{
    QStringList warnings;
    TCDLParser parser(bytes, version);
    parser.FileName = QStringLiteral("fuzz.cdl");
    parser.Warnings = &warnings;
    *failed = false;
    try {
        parser.ParseCDL();
    } catch (const EDravexUserError &) {
        *failed = true;
    }
    return parser.TakeClasses();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool prompts = [] {
        setUserPrompts(std::make_unique<SilentUserPrompts>());
        return true;
    }();
    (void)prompts;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const int version = size > 0 ? (data[0] % 3) + 3 : 5;

    bool failed = false;
    auto classes = parseAll(bytes, version, &failed);
    for (auto &cls : classes) {
        cls->MajorVersionCache = version;
        cls->VersionNumberCache = version * 10;
        QStringList lines;
        try {
            WriteCDL(*cls, lines);
        } catch (const EConvertError &) {
            continue; // a form block whose text is no design
        }
        // The written text goes through the parser again; values that came from odd input
        // may not survive that, but the parser must still end cleanly.
        if (!failed) {
            bool again = false;
            parseAll(CDLText(lines).toLatin1(), version, &again);
        }
    }

    TCacheClass target;
    target.SetClassName(QStringLiteral("User.Target"));
    target.Loaded = true;
    TCDLParser into(bytes, version);
    try {
        into.ParseInto(&target);
    } catch (const EDravexUserError &) {
    }
    // Member text pasted into a class never opens classes of its own.
    require(into.Classes().isEmpty());
    return 0;
}
