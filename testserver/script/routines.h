#pragma once
// Routines stored in the routine globals, parsed once and kept until their source changes.
// Layout, as the programs write it: ^ROUTINE(name,0,0) holds the line count and
// ^ROUTINE(name,0,n) line n; ^rMAC holds macro source the same way and ^rINC include files.
// A routine is looked up in ^ROUTINE first, then in ^rMAC.

#include "testserver/script/ast.h"
#include "testserver/store/globalstore.h"

#include <QHash>
#include <memory>

namespace ts {

// The lines of name in global (without "^"); false when the routine is not there.
bool readRoutineLines(GlobalStore &store, const QByteArray &global, const QByteArray &name,
                      QList<QByteArray> *lines);

class RoutineCache {
public:
    // The parsed routine, or null when the store has none of that name.
    std::shared_ptr<const ParsedRoutine> get(GlobalStore &store, const QByteArray &name);

private:
    struct Entry {
        std::shared_ptr<const ParsedRoutine> parsed;
        quint64 checkedAt = 0;
    };
    QHash<QByteArray, Entry> FEntries;
};

} // namespace ts
