// Arbitrary bytes as the files $System.OBJ.Load and $$rload^%Wr read: each is refused with a
// reason or read; every class read is stored in the class dictionary and reads back with the same
// name and the same members.
#include "testserver/system/dictionarymodel.h"
#include "testserver/system/routineload.h"
#include "fuzzcheck.h"

#include <cstdint>

namespace {

// The number of members below d, all collections and levels.
size_t memberCount(const ts::DictData &d)
{
    size_t n = 0;
    for (const auto &[collection, items] : d.children) {
        for (const ts::DictData &item : items)
            n += 1 + memberCount(item);
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        std::vector<ts::LoadedRoutine> routines;
        std::vector<ts::DictData> classes;
        QByteArray error;
        if (!ts::parseExportXml(input, &routines, &classes, &error)) {
            require(!error.isEmpty());
        } else {
            ts::GlobalData store;
            for (const ts::DictData &cls : classes) {
                ts::dictstore::writeClassLocked(store, cls);
                const std::optional<ts::DictData> back = ts::dictstore::readClass(store, cls.name);
                require(back.has_value() && back->name == cls.name);
                // Members of the same name in one collection are kept apart, none is lost.
                require(memberCount(*back) == memberCount(cls));
            }
        }
    }
    std::vector<ts::LoadedRoutine> routines;
    QByteArray error;
    if (!ts::parseRoutineSaveFile(input, &routines, &error))
        require(!error.isEmpty());
    return 0;
}
