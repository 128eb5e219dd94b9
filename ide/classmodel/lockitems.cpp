/*
 * Keeps the lock entries in one flat vector and finds them by linear search from the front. An
 * object can have several entries, one for each lock number, so kind and name alone need not
 * single one out.
 */
#include "ide/classmodel/lockitems.h"

#include <algorithm>

int TLockItemsList::Add(quint8 kind, const QString &name, const QString &text, int number)
{
    // The text is not compared: a repeat with a new text is refused and the old text stays.
    if (IndexOfNumber(kind, name, number) >= 0)
        return -1;
    FItems.push_back(TLockItem{kind, name, number, text});
    return int(FItems.size()) - 1;
}

void TLockItemsList::RemoveAll(quint8 kind, const QString &name)
{
    // The entries behind a removed one move up, so indexes obtained earlier may no longer fit.
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                                [&](const TLockItem &item) { return item.Kind == kind && item.Name == name; }),
                 FItems.end());
}

int TLockItemsList::IndexOf(quint8 kind, const QString &name) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].Kind == kind && FItems[i].Name == name)
            return int(i);
    }
    return -1;
}

int TLockItemsList::IndexOfNumber(quint8 kind, const QString &name, int number) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].Kind == kind && FItems[i].Name == name && FItems[i].Number == number)
            return int(i);
    }
    return -1;
}
