// The stack and the objects of a process as a debugger sees them: the request loop's own frame,
// the variables of each stack level ($ZU(42)) and the live objects.
//
// A level's variables are found by undoing, on copies of the symbol tables, the NEWs of every
// level above it, newest first, exactly as the frames would undo them on their way out; what is
// left is what the level's code saw.

#include "testserver/script/merror.h"
#include "testserver/script/process.h"
#include "testserver/script/runtime.h"

#include <algorithm>

namespace ts {

namespace {

bool defined(const std::shared_ptr<LocalVar> &var)
{
    return var && !var->empty();
}

// Copies of the symbol tables as they are unwound, made when a level first touches one.
class UnwoundTables {
public:
    Process::SymbolTable &of(const Process::SymbolTable *table)
    {
        auto it = FCopies.find(table);
        if (it == FCopies.end())
            it = FCopies.insert(table, *table);
        return it.value();
    }

    void undo(const UndoEntry &u)
    {
        Process::SymbolTable &table = of(u.table);
        if (u.snapshot) {
            const Process::SymbolTable current = table;
            table = u.saved;
            for (const QByteArray &name : std::as_const(u.keep)) {
                auto found = current.constFind(name);
                if (found != current.constEnd())
                    table.insert(name, found.value());
                else
                    table.remove(name);
            }
        } else if (u.old) {
            table.insert(u.name, u.old);
        } else {
            table.remove(u.name);
        }
    }

private:
    QHash<const Process::SymbolTable *, Process::SymbolTable> FCopies;
};

} // namespace

void Process::enterJobFrame(const QByteArray &routine)
{
    if (FJobFrame || !FFrames.empty())
        return;
    FJobFrame = std::make_unique<Frame>();
    FJobFrame->kind = FrameKind::Native;
    FJobFrame->routineName = routine;
    FJobFrame->scope = &FGlobals;
    FFrames.push_back(FJobFrame.get());
}

QList<QByteArray> Process::localNamesAtLevel(int level) const
{
    if (level < 0 || level >= int(FFrames.size()))
        throw MError(merr::Function, "$ZU(42)");
    UnwoundTables tables;
    for (int i = int(FFrames.size()) - 1; i > level; --i) {
        const std::vector<UndoEntry> &undo = FFrames[size_t(i)]->undo;
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            tables.undo(*it);
    }
    const Frame &frame = *FFrames[size_t(level)];
    QList<QByteArray> names;
    const SymbolTable &publicNames = tables.of(&FGlobals);
    const bool procedure = frame.scope && frame.scope != &FGlobals;
    for (auto it = publicNames.constBegin(); it != publicNames.constEnd(); ++it) {
        // A procedure reaches the public table only through "%" names and its public list.
        const bool reachable = !procedure || it.key().startsWith('%')
                               || (frame.publicList && frame.publicList->contains(it.key()));
        if (reachable && defined(it.value()))
            names.append(it.key());
    }
    if (procedure) {
        const SymbolTable &own = tables.of(frame.scope);
        for (auto it = own.constBegin(); it != own.constEnd(); ++it) {
            if (defined(it.value()) && !names.contains(it.key()))
                names.append(it.key());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::shared_ptr<ScriptObject>> Process::liveObjects() const
{
    return FOrefs->live();
}

} // namespace ts
