#pragma once
// TClassUndo: the bounded undo list of one class. The class editor pushes a snapshot of an element
// right after adding it, right before changing it and right before deleting it; Undo applies the
// newest snapshot to the class and drops it. Only the keywords, properties, methods, parameters
// and queries are recorded. Everything stays in memory; nothing is sent to the server.

#include "core/memberrecords.h"
#include "ide/classmodel/classkeywords.h"

#include <QList>
#include <QString>

#include <functional>
#include <variant>

class TCacheClass;

enum TUndoAction : quint8 { uaAdded = 0, uaDeleted = 1, uaChanged = 2 };
enum TUndoKind : quint8 { ukClass = 1, ukProperty = 2, ukMethod = 3, ukParameter = 4, ukQuery = 5 };

// What a snapshot of the class keywords holds: the name and a copy of every keyword.
struct TClassSnapshot {
    QString ClassName;
    TClassKeywords Keywords;
};

struct TClassUndoEntry {
    TUndoAction Action = uaChanged;
    TUndoKind Kind = ukClass;
    std::variant<TClassSnapshot, TCacheProperty, TCacheMethod, TCacheParameter, TCacheQuery> Snapshot;
};

class TClassUndo {
public:
    using TNotifyEvent = std::function<void(TClassUndo *sender)>;

    TClassUndo(TCacheClass *ownerClass, int capacity);
    TClassUndo(const TClassUndo &) = delete;
    TClassUndo &operator=(const TClassUndo &) = delete;

    TCacheClass *OwnerClass() const { return FOwnerClass; }
    int Capacity() const { return FCapacity; }
    int Count() const { return int(FEntries.size()); }
    const TClassUndoEntry &Entry(int index) const { return FEntries.at(index); }

    // Records a step; the oldest entry goes when the list is full. Fires UndoChanged.
    void Push(TUndoAction action, const TCacheClass &element);
    void Push(TUndoAction action, const TCacheProperty &element);
    void Push(TUndoAction action, const TCacheMethod &element);
    void Push(TUndoAction action, const TCacheParameter &element);
    void Push(TUndoAction action, const TCacheQuery &element);

    bool CanUndo() const { return !FEntries.isEmpty(); }
    // Applies the newest entry to the owner class and drops it; fires UndoChanged. Nothing when
    // the list is empty.
    void Undo();
    // Drops every entry and fires UndoChanged (also when the list was empty).
    void Clear();
    // The name of the element an entry is about (the class name for the keywords); empty for a
    // position the list does not have.
    QString EntryName(int index) const;

    TNotifyEvent UndoChanged;

private:
    void append(TClassUndoEntry entry);
    void changed();

    TCacheClass *FOwnerClass;
    int FCapacity;
    QList<TClassUndoEntry> FEntries; // oldest first
};
