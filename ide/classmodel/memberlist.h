#pragma once
// An ordered list that owns its member records. Records are handed out by pointer (the class
// editor, the undo list and the CDL parser keep pointers to the member they work on), so each
// record lives at a fixed address from its Add until it is deleted or the list is cleared.

#include "core/derefiterator.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
class TMemberList {
public:
    TMemberList() = default;
    TMemberList(const TMemberList &) = delete;
    TMemberList &operator=(const TMemberList &) = delete;

    int Count() const { return int(FItems.size()); }
    bool isEmpty() const { return FItems.empty(); }

    // The record at index (from 0); none for a position the list does not have.
    T *GetItem(int index) const
    {
        return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
    }
    T *operator[](int index) const { return GetItem(index); }
    T *first() const { return GetItem(0); }
    T *last() const { return GetItem(Count() - 1); }

    // Appends the record and returns it at its lasting address.
    T *Add(T record)
    {
        FItems.push_back(std::make_unique<T>(std::move(record)));
        return FItems.back().get();
    }

    // Inserts the record at index (appends for a position past the end) and returns it.
    T *Insert(int index, T record)
    {
        const size_t at = index < 0 ? 0 : std::min(size_t(index), FItems.size());
        return FItems.insert(FItems.begin() + qsizetype(at), std::make_unique<T>(std::move(record)))->get();
    }

    // Frees the record at index; the records after it move up. Nothing for a bad position.
    void Delete(int index)
    {
        if (index >= 0 && index < Count())
            FItems.erase(FItems.begin() + index);
    }
    // Frees every record.
    void Clear() { FItems.clear(); }

    int IndexOf(const T *record) const
    {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i].get() == record)
                return int(i);
        }
        return -1;
    }

    // Position of the first record of exactly that name (letter case counts), -1 for none.
    int IndexOfName(const QString &name) const
    {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i]->Name == name)
                return int(i);
        }
        return -1;
    }
    T *FindByName(const QString &name) const { return GetItem(IndexOfName(name)); }
    // Frees the first record of that name; false when there is none.
    bool DeleteByName(const QString &name)
    {
        const int index = IndexOfName(name);
        if (index < 0)
            return false;
        Delete(index);
        return true;
    }

    // Iteration yields the records themselves (T &), in list order.
    using const_iterator = TDerefIterator<T>;
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};
