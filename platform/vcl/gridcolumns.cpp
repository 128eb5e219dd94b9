#include "platform/vcl/gridcolumns.h"

#include "platform/vcl/cells.h"

namespace vcl {

// ---- TGridColumn --------------------------------------------------------------------------------

TGridColumn::TGridColumn(TGridColumns *collection, int id) : QObject(collection), FCollection(collection), FID(id) {}

TGridColumn::~TGridColumn()
{
    if (FCollection)
        FCollection->removing(this);
}

int TGridColumn::Index() const
{
    return FCollection ? int(FCollection->FItems.indexOf(const_cast<TGridColumn *>(this))) : -1;
}

void TGridColumn::SetIndex(int value)
{
    if (!FCollection)
        return;
    const int current = Index();
    value = qBound(0, value, FCollection->Count() - 1);
    if (value == current)
        return;
    FCollection->FItems.move(current, value);
    changed();
}

void TGridColumn::changed()
{
    if (FCollection)
        FCollection->Update(this);
}

void TGridColumn::SetColumnType(TColumnType value)
{
    if (value == FColumnType)
        return;
    FColumnType = value;
    changed();
}

void TGridColumn::SetCaption(const QString &value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    changed();
}

void TGridColumn::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    changed();
}

void TGridColumn::SetState(TColumnState value)
{
    if (value == FState)
        return;
    FState = value;
    changed();
}

void TGridColumn::SetWidth(int value)
{
    if (value == FWidth)
        return;
    FWidth = value;
    if (value != 0)
        FSavedWidth = value;
    changed();
}

void TGridColumn::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    changed();
}

void TGridColumn::Assign(const TGridColumn &source)
{
    FColumnType = source.FColumnType;
    FCaption = source.FCaption;
    FAlignment = source.FAlignment;
    FState = source.FState;
    FWidth = source.FWidth;
    if (FWidth != 0)
        FSavedWidth = FWidth;
    FVisible = source.FVisible;
    changed();
}

QString TGridColumn::DisplayName() const
{
    return FCaption.isEmpty() ? QStringLiteral("TGridColumn%1").arg(Index()) : FCaption;
}

// ---- TGridColumns -------------------------------------------------------------------------------

TGridColumns::TGridColumns(QObject *owner) : QObject(owner) {}

TGridColumns::~TGridColumns()
{
    FDestroying = true;
    OnUpdate = nullptr;
    const QList<TGridColumn *> items = FItems;
    FItems.clear();
    for (TGridColumn *item : items) {
        item->FCollection = nullptr;
        delete item;
    }
}

TGridColumn *TGridColumns::Items(int index) const
{
    if (index < 0 || index >= FItems.size())
        raiseListIndex(index);
    return FItems.at(index);
}

TGridColumn *TGridColumns::Add()
{
    return Insert(Count());
}

TGridColumn *TGridColumns::Insert(int index)
{
    if (index < 0 || index > FItems.size())
        raiseListIndex(index);
    auto *item = new TGridColumn(this, FNextID++);
    FItems.insert(index, item);
    Update(item);
    return item;
}

TGridColumn *TGridColumns::FindItemID(int id) const
{
    for (TGridColumn *item : FItems) {
        if (item->ID() == id)
            return item;
    }
    return nullptr;
}

void TGridColumns::Clear()
{
    if (FItems.isEmpty())
        return;
    BeginUpdate();
    while (!FItems.isEmpty())
        delete FItems.last();
    EndUpdate();
}

void TGridColumns::Assign(const TGridColumns &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    while (!FItems.isEmpty())
        delete FItems.last();
    for (const TGridColumn *from : source.FItems) {
        auto *item = new TGridColumn(this, FNextID++);
        FItems.append(item);
        item->FColumnType = from->FColumnType;
        item->FCaption = from->FCaption;
        item->FAlignment = from->FAlignment;
        item->FState = from->FState;
        item->FWidth = from->FWidth;
        item->FSavedWidth = from->FSavedWidth;
        item->FVisible = from->FVisible;
    }
    EndUpdate();
}

void TGridColumns::Update(TGridColumn *item)
{
    if (FUpdateCount > 0 || FDestroying)
        return;
    if (OnUpdate)
        OnUpdate(item);
}

void TGridColumns::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Update(nullptr);
}

void TGridColumns::removing(TGridColumn *item)
{
    FItems.removeOne(item);
    Update(nullptr);
}

} // namespace vcl
