// Arbitrary bytes as the files $System.OBJ.Load and $$rload^%Wr read: each is refused with a
// reason or read; every class read is stored in the class dictionary and reads back with the same
// name and the same members; every project read has a name, and every CSP page an application.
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
        ts::ExportContents contents;
        QByteArray error;
        if (!ts::parseExportXml(input, &contents, &error)) {
            require(!error.isEmpty());
        } else {
            for (const ts::ProjectData &project : contents.projects)
                require(!project.name.isEmpty());
            for (const ts::LoadedCspPage &page : contents.cspPages)
                require(!page.application.isEmpty());
            ts::GlobalData store;
            for (const ts::DictData &cls : contents.classes) {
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
