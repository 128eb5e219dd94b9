#pragma once
// The storage definitions of a server class, as a tree of owned collections:
//
//   TStorageDefinitions                      (the class model's; no owner)
//     TStorageDefinition
//       DataDefinitions   TStorageDataDefinition
//                           Values   TStorageDataValueDefinition
//       IndexDefinitions  TStorageIndexDefinition
//       SQLMaps           TSQLDefinition     (the SQL storage; one in practice)
//                           Maps     TSQLMapDefinition
//                                      Data        TSQLMapDataDefinition
//                                      RowIdSpecs  TSQLMapRowIdSpecDefinition
//                                      Subscripts  TSQLMapSubscriptDefinition
//                                                    InvalidConditions  TSQLMapInvalidCondition
//                                                    AccessVars         TSQLMapSubAccessvar
//
// A collection owns its items and knows the item that owns it; an item knows its collection.
// The older dictionary repeats the class, storage, map and subscript names on every nested
// object; here they are not stored but read through the owner chain (GetStorageName,
// GetMapName ...), so renaming a storage or map renames it everywhere at once.
//
// Items have an identity (children point at them), so they are not copyable; Assign copies an
// item's fields and its whole subtree into another item, sharing nothing with the source.

#include "core/derefiterator.h"
#include "core/errors.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// ---- The collection template ------------------------------------------------------------------

// Derived is the concrete collection class, Item its item class and Owner the item class that
// owns the collection (void for the top level). Item is constructed as Item(Derived *).
template <typename Derived, typename Item, typename Owner>
class TStorageCollection {
public:
    explicit TStorageCollection(Owner *owner = nullptr) : FOwner(owner) {}
    TStorageCollection(const TStorageCollection &) = delete;
    TStorageCollection &operator=(const TStorageCollection &) = delete;

    Owner *GetOwner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    bool isEmpty() const { return FItems.empty(); }

    // The item at index (from 0). A position the collection does not have raises
    // ECacheObjectError rather than reading past the end.
    Item *GetItem(int index) const
    {
        checkIndex(index);
        return FItems[size_t(index)].get();
    }
    Item *operator[](int index) const { return GetItem(index); }

    // Appends a new item: empty texts, false flags, zero numbers, empty owned collections.
    Item *Add()
    {
        FItems.push_back(std::make_unique<Item>(static_cast<Derived *>(this)));
        return FItems.back().get();
    }

    // Frees the item at index (and everything it owns); the items after it move up.
    void Delete(int index)
    {
        checkIndex(index);
        FItems.erase(FItems.begin() + index);
    }
    // Frees the item when it belongs to this collection; false otherwise.
    bool Remove(const Item *item)
    {
        const int index = IndexOf(item);
        if (index < 0)
            return false;
        FItems.erase(FItems.begin() + index);
        return true;
    }
    // Frees every item.
    void Clear() { FItems.clear(); }
    // Moves the item at from to position to; the others keep their order.
    void Move(int from, int to)
    {
        checkIndex(from);
        checkIndex(to);
        if (from == to)
            return;
        std::unique_ptr<Item> item = std::move(FItems[size_t(from)]);
        FItems.erase(FItems.begin() + from);
        FItems.insert(FItems.begin() + to, std::move(item));
    }

    int IndexOf(const Item *item) const
    {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i].get() == item)
                return int(i);
        }
        return -1;
    }

    // Lookups by Name, for the items that have one: an exact comparison (letter case counts);
    // the first match wins.
    int IndexOfName(const QString &name) const
        requires requires(const Item &i) { i.Name; }
    {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i]->Name == name)
                return int(i);
        }
        return -1;
    }
    Item *FindByName(const QString &name) const
        requires requires(const Item &i) { i.Name; }
    {
        const int index = IndexOfName(name);
        return index < 0 ? nullptr : FItems[size_t(index)].get();
    }

    // Empties the collection, then appends one new item per source item, in order, each a deep
    // copy of its source. Assigning a collection to itself changes nothing.
    void Assign(const Derived &source)
    {
        if (&source == this)
            return;
        Clear();
        for (const auto &item : source.FItems)
            Add()->Assign(*item);
    }

    using const_iterator = TDerefIterator<Item>;
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

private:
    void checkIndex(int index) const
    {
        if (index < 0 || index >= int(FItems.size()))
            throw ECacheObjectError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }

    Owner *FOwner;
    std::vector<std::unique_ptr<Item>> FItems;
};

// ---- Items and collections, from the leaves up --------------------------------------------------

class TStorageDefinition;
class TStorageDataDefinition;
class TSQLDefinition;
class TSQLMapDefinition;
class TSQLMapSubscriptDefinition;

class TStorageDefinitions;
class TStorageDataDefinitions;
class TStorageDataValueDefinitions;
class TStorageIndexDefinitions;
class TStorageSQLMaps;
class TSQLMapDefinitions;
class TSQLMapDataDefinitions;
class TSQLMapRowIdSpecDefinitions;
class TSQLMapSubscriptDefinitions;
class TSQLMapInvalidConditions;
class TSQLMapSubAccessvars;

// Common part of every item: the collection it belongs to and its position there.
template <typename CollectionT>
class TStorageItem {
public:
    explicit TStorageItem(CollectionT *collection) : FCollection(collection) {}
    TStorageItem(const TStorageItem &) = delete;
    TStorageItem &operator=(const TStorageItem &) = delete;

    CollectionT *Collection() const { return FCollection; }
    // Position in the collection; -1 for an item outside any collection.
    int Index() const;

private:
    CollectionT *FCollection;
};

class TSQLMapInvalidCondition : public TStorageItem<TSQLMapInvalidConditions> {
public:
    using TStorageItem::TStorageItem;
    void Assign(const TSQLMapInvalidCondition &source);
    QString GetSubscriptName() const;
    QString GetMapName() const;
    QString GetStorageName() const;

    QString Expression;
    QString Name;
};

class TSQLMapSubAccessvar : public TStorageItem<TSQLMapSubAccessvars> {
public:
    using TStorageItem::TStorageItem;
    void Assign(const TSQLMapSubAccessvar &source);
    QString GetSubscriptName() const;
    QString GetMapName() const;
    QString GetStorageName() const;

    QString Code;
    QString Name;
    QString Variable;
};

class TSQLMapInvalidConditions final
    : public TStorageCollection<TSQLMapInvalidConditions, TSQLMapInvalidCondition, TSQLMapSubscriptDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TSQLMapSubAccessvars final
    : public TStorageCollection<TSQLMapSubAccessvars, TSQLMapSubAccessvar, TSQLMapSubscriptDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TSQLMapDataDefinition : public TStorageItem<TSQLMapDataDefinitions> {
public:
    using TStorageItem::TStorageItem;
    void Assign(const TSQLMapDataDefinition &source);
    QString GetMapName() const;
    QString GetStorageName() const;

    QString Delimiter;
    QString Name;
    QString Node;
    QString Piece;
    QString RetrievalCode;
};

class TSQLMapRowIdSpecDefinition : public TStorageItem<TSQLMapRowIdSpecDefinitions> {
public:
    using TStorageItem::TStorageItem;
    void Assign(const TSQLMapRowIdSpecDefinition &source);
    QString GetMapName() const;
    QString GetStorageName() const;

    QString Expression;
    QString Field;
    QString Name;
};

class TSQLMapSubscriptDefinition : public TStorageItem<TSQLMapSubscriptDefinitions> {
public:
    explicit TSQLMapSubscriptDefinition(TSQLMapSubscriptDefinitions *collection);
    void Assign(const TSQLMapSubscriptDefinition &source);
    QString GetMapName() const;
    QString GetStorageName() const;

    TSQLMapInvalidConditions InvalidConditions;
    TSQLMapSubAccessvars AccessVars;
    QString AccessType;
    QString Delimiter;
    QString Expression;
    QString Name;
    QString NextCode;
    QString StartValue;
    QString StopExpression;
    QString StopValue;
    QString DataAccess;
    QString LoopInitValue;
    QString NullMarker;
};

class TSQLMapDataDefinitions final
    : public TStorageCollection<TSQLMapDataDefinitions, TSQLMapDataDefinition, TSQLMapDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TSQLMapRowIdSpecDefinitions final
    : public TStorageCollection<TSQLMapRowIdSpecDefinitions, TSQLMapRowIdSpecDefinition, TSQLMapDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TSQLMapSubscriptDefinitions final
    : public TStorageCollection<TSQLMapSubscriptDefinitions, TSQLMapSubscriptDefinition, TSQLMapDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TSQLMapDefinition : public TStorageItem<TSQLMapDefinitions> {
public:
    explicit TSQLMapDefinition(TSQLMapDefinitions *collection);
    void Assign(const TSQLMapDefinition &source);
    QString GetStorageName() const;

    TSQLMapDataDefinitions Data;
    TSQLMapRowIdSpecDefinitions RowIdSpecs;
    TSQLMapSubscriptDefinitions Subscripts;
    QString Global;
    QString Condition;
    QString ConditionFields;
    QString Name;
    QString PopulationPct;
    QString PopulationType;
    QString RowReference;
    QString Structure;
    QString Type;
    bool ConditionalWithHostVars = false;
};

class TSQLMapDefinitions final
    : public TStorageCollection<TSQLMapDefinitions, TSQLMapDefinition, TSQLDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

// The SQL storage of a storage definition (the older dictionary's SQLBinding object).
class TSQLDefinition : public TStorageItem<TStorageSQLMaps> {
public:
    explicit TSQLDefinition(TStorageSQLMaps *collection);
    void Assign(const TSQLDefinition &source);
    // Name and Type of the storage that owns this SQL definition.
    QString GetStorageName() const;
    QString GetStorageType() const;

    TSQLMapDefinitions Maps;
    QString Global;
    QString IdExpression;
    QString NodeStructure;
    QString RowIdName;
    QString TableNumber;
};

class TStorageDataValueDefinition : public TStorageItem<TStorageDataValueDefinitions> {
public:
    using TStorageItem::TStorageItem;
    void Assign(const TStorageDataValueDefinition &source);

    QString Name;
    QString Value;
};

class TStorageDataValueDefinitions final
    : public TStorageCollection<TStorageDataValueDefinitions, TStorageDataValueDefinition, TStorageDataDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TStorageDataDefinition : public TStorageItem<TStorageDataDefinitions> {
public:
    explicit TStorageDataDefinition(TStorageDataDefinitions *collection);
    void Assign(const TStorageDataDefinition &source);

    TStorageDataValueDefinitions Values;
    QString Attribute;
    QString Subscript;
    QString Value;
    QString Structure;
    QString Type;
    QString Location;
    QString Name;
};

class TStorageIndexDefinition : public TStorageItem<TStorageIndexDefinitions> {
public:
    using TStorageItem::TStorageItem;
    void Assign(const TStorageIndexDefinition &source);

    QString Location; // the older dictionary's IndexLocation of an index definition
    QString Name;
};

class TStorageDataDefinitions final
    : public TStorageCollection<TStorageDataDefinitions, TStorageDataDefinition, TStorageDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TStorageIndexDefinitions final
    : public TStorageCollection<TStorageIndexDefinitions, TStorageIndexDefinition, TStorageDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TStorageSQLMaps final : public TStorageCollection<TStorageSQLMaps, TSQLDefinition, TStorageDefinition> {
public:
    using TStorageCollection::TStorageCollection;
};

class TStorageDefinition : public TStorageItem<TStorageDefinitions> {
public:
    explicit TStorageDefinition(TStorageDefinitions *collection);
    void Assign(const TStorageDefinition &source);
    // The storage's first SQL definition, added first when SQLMaps is empty. Every reader and
    // writer of the SQL storage goes through here, so a storage keeps at most one.
    TSQLDefinition *GetSQLDefinition();

    TStorageDataDefinitions DataDefinitions;
    TStorageIndexDefinitions IndexDefinitions;
    TStorageSQLMaps SQLMaps;
    bool Final = false;
    int SequenceNumber = 0;
    QString IdExpression;
    QString IndexLocation;
    QString IdLocation;
    QString StreamLocation;
    QString DefaultData;
    QString Description;
    QString SqlRowIdProperty;
    QString SqlRowIdName;
    QString SqlIdExpression;
    QString DataLocation;
    QString State; // the older dictionary's StateSerial
    QString SqlTableNumber;
    QString Name;
    QString SqlChildSub;
    QString Type;
    QString ClassName;
};

class TStorageDefinitions final : public TStorageCollection<TStorageDefinitions, TStorageDefinition, void> {
public:
    TStorageDefinitions() : TStorageCollection(nullptr) {}
};

template <typename CollectionT>
int TStorageItem<CollectionT>::Index() const
{
    return FCollection ? FCollection->IndexOf(static_cast<const typename std::remove_pointer_t<
                                                  decltype(FCollection->GetItem(0))> *>(this))
                       : -1;
}
