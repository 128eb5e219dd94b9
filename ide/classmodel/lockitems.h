#pragma once
// The development environment's list of server objects that are locked, by another user or by
// version control, as this program knows them. One list lives from the main window's creation
// to the program's end; the source editors consult it to make an object's editor read-only.

#include <QString>
#include <QtGlobal>
#include <vector>

// One locked object. Kind: 1 a class, 2 to 5 the routine kinds, 6 and 7 the CSP kinds, 8 a
// project. Number: the kind of lock, 1 "locked by another user", 2 "locked by version control".
struct TLockItem {
    quint8 Kind = 0;
    QString Name;
    int Number = 0;
    QString Text;
};

class TLockItemsList {
public:
    TLockItemsList() = default;

    // Appends an entry and answers its index; -1 (and no change) when an entry with the same
    // kind, name and number is already there.
    int Add(quint8 kind, const QString &name, const QString &text, int number);
    // Removes every entry with that kind and name, whatever its number.
    void RemoveAll(quint8 kind, const QString &name);
    // The first entry with that kind and name; -1 when there is none. Names compare exactly.
    int IndexOf(quint8 kind, const QString &name) const;
    // The first entry with all three; -1 when there is none.
    int IndexOfNumber(quint8 kind, const QString &name, int number) const;

    int Count() const { return int(FItems.size()); }
    // The entry at index (0 <= index < Count()), in the order of addition.
    const TLockItem &Items(int index) const { return FItems.at(size_t(index)); }

private:
    std::vector<TLockItem> FItems;
};
