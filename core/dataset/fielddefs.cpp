#include "core/dataset/fielddefs.h"

TFieldDef &TFieldDefs::Items(int index)
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(QStringLiteral("Field definition index %1 out of range").arg(index));
    return *FItems[static_cast<size_t>(index)];
}

const TFieldDef &TFieldDefs::Items(int index) const
{
    return const_cast<TFieldDefs *>(this)->Items(index);
}

void TFieldDefs::checkName(const QString &name) const
{
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Field name missing"));
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
}

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    return Insert(Count(), name, type, size, required);
}

TFieldDef &TFieldDefs::Insert(int index, const QString &name, TFieldType type, int size, bool required)
{
    checkName(name);
    if (index < 0 || index > Count())
        throw EDatabaseError(QStringLiteral("Field definition index %1 out of range").arg(index));
    auto def = std::make_unique<TFieldDef>(name, type, size, required);
    TFieldDef &result = *def;
    FItems.insert(FItems.begin() + index, std::move(def));
    renumber();
    return result;
}

void TFieldDefs::Delete(int index)
{
    Items(index); // range check
    FItems.erase(FItems.begin() + index);
    renumber();
}

void TFieldDefs::Clear()
{
    FItems.clear();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const TFieldDef *TFieldDefs::Find(const QString &name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].get();
}

void TFieldDefs::Assign(const TFieldDefs &other)
{
    if (&other == this)
        return;
    std::vector<std::unique_ptr<TFieldDef>> items;
    for (const auto &d : other.FItems)
        items.push_back(std::make_unique<TFieldDef>(*d));
    FItems = std::move(items);
    renumber();
}

void TFieldDefs::renumber()
{
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->FFieldNo = static_cast<int>(i) + 1;
}
