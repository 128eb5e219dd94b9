#include "ide/classmodel/classundo.h"

#include "ide/classmodel/cacheclass.h"

TClassUndo::TClassUndo(TCacheClass *ownerClass, int capacity)
    : FOwnerClass(ownerClass), FCapacity(capacity > 0 ? capacity : 1)
{
}

void TClassUndo::append(TClassUndoEntry entry)
{
    while (FEntries.size() >= FCapacity)
        FEntries.removeFirst();
    FEntries.append(std::move(entry));
    changed();
}

void TClassUndo::changed()
{
    if (UndoChanged)
        UndoChanged(this);
}

void TClassUndo::Push(TUndoAction action, const TCacheClass &element)
{
    append({action, ukClass, TClassSnapshot{element.ClassName(), static_cast<const TClassKeywords &>(element)}});
}

// A member snapshot is a record of its own with its own lists, filled by the record copy; the
// copy keeps the target's (empty) class name, so the snapshot takes the element's afterwards.
template <typename Record, typename Copy>
static Record snapshotOf(const Record &element, Copy copy)
{
    Record snapshot;
    copy(element, snapshot);
    snapshot.ClassName = element.ClassName;
    return snapshot;
}

void TClassUndo::Push(TUndoAction action, const TCacheProperty &element)
{
    append({action, ukProperty, snapshotOf(element, CopyPropertyRecord)});
}

void TClassUndo::Push(TUndoAction action, const TCacheMethod &element)
{
    append({action, ukMethod, snapshotOf(element, CopyMethodRecord)});
}

void TClassUndo::Push(TUndoAction action, const TCacheParameter &element)
{
    append({action, ukParameter, snapshotOf(element, CopyParameterRecord)});
}

void TClassUndo::Push(TUndoAction action, const TCacheQuery &element)
{
    append({action, ukQuery, snapshotOf(element, CopyQueryRecord)});
}

namespace {

// Undo of one member kind: find, add, delete and copy are the class's own operations.
template <typename Record, typename Find, typename Add, typename Delete, typename Copy>
void undoMember(TUndoAction action, const Record &snapshot, Find find, Add add, Delete del, Copy copy)
{
    switch (action) {
    case uaAdded:
        del(snapshot.Name);
        break;
    case uaDeleted:
        copy(snapshot, *add(snapshot.Name));
        break;
    case uaChanged:
        // A member renamed by the change itself has no member of the old name left; the
        // snapshot then has nothing to go into, and nothing is changed.
        if (Record *member = find(snapshot.Name))
            copy(snapshot, *member);
        break;
    }
}

} // namespace

void TClassUndo::Undo()
{
    if (FEntries.isEmpty())
        return;
    const TClassUndoEntry entry = FEntries.takeLast();
    TCacheClass &c = *FOwnerClass;
    switch (entry.Kind) {
    case ukClass:
        static_cast<TClassKeywords &>(c) = std::get<TClassSnapshot>(entry.Snapshot).Keywords;
        break;
    case ukProperty:
        undoMember(entry.Action, std::get<TCacheProperty>(entry.Snapshot),
                   [&](const QString &n) { return c.FindProperty(n); },
                   [&](const QString &n) { return c.AddProperty(n); },
                   [&](const QString &n) { c.DeleteProperty(n); }, CopyPropertyRecord);
        break;
    case ukMethod:
        // Only the methods in memory: undo never asks the server for a method.
        undoMember(entry.Action, std::get<TCacheMethod>(entry.Snapshot),
                   [&](const QString &n) { return c.FindLoadedMethod(n); },
                   [&](const QString &n) { return c.AddMethod(n); },
                   [&](const QString &n) { c.DeleteMethod(n); }, CopyMethodRecord);
        break;
    case ukParameter:
        undoMember(entry.Action, std::get<TCacheParameter>(entry.Snapshot),
                   [&](const QString &n) { return c.FindParameter(n); },
                   [&](const QString &n) { return c.AddParameter(n); },
                   [&](const QString &n) { c.DeleteParameter(n); }, CopyParameterRecord);
        break;
    case ukQuery:
        undoMember(entry.Action, std::get<TCacheQuery>(entry.Snapshot),
                   [&](const QString &n) { return c.FindQuery(n); },
                   [&](const QString &n) { return c.AddQuery(n); },
                   [&](const QString &n) { c.DeleteQuery(n); }, CopyQueryRecord);
        break;
    }
    changed();
}

void TClassUndo::Clear()
{
    while (!FEntries.isEmpty())
        FEntries.removeLast();
    changed();
}

QString TClassUndo::EntryName(int index) const
{
    if (index < 0 || index >= FEntries.size())
        return QString();
    const TClassUndoEntry &entry = FEntries.at(index);
    return std::visit(
        [](const auto &snapshot) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(snapshot)>, TClassSnapshot>)
                return snapshot.ClassName;
            else
                return snapshot.Name;
        },
        entry.Snapshot);
}
