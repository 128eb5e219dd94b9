#include "runtime/controls/mlistitems.h"

#include "runtime/controls/mlistview.h"

#include "runtime/objects/classbuilder.h"

#include "core/cachelist.h"

#include <algorithm>

namespace mlistitems_p {
namespace {

const QString ListItemPeerClass = QStringLiteral("%TMListItem");
const QString ListColumnPeerClass = QStringLiteral("%TMListColumn");

// The lines of an item's sub-items as a string list the server reads and writes.
class SubItemStrings : public StringsObject {
public:
    explicit SubItemStrings(TMListItem *owner) : StringsObject(owner), FOwner(owner) {}

    int count() const override
    {
        const vcl::ListItem *item = FOwner->GetElement();
        return item ? int(item->subItems().size()) : 0;
    }
    QString get(int index) const override { return FOwner->Item().subItems().at(index); }
    int objectAt(int index) const override { return FOwner->Item().subItemImage(index); }
    void put(int index, const QString &text) override { FOwner->Item().setSubItem(index, text); }
    void putObject(int index, int object) override { FOwner->Item().setSubItemImage(index, object); }
    void insertItem(int index, const QString &text, int object) override
    {
        FOwner->Item().insertSubItem(index, text, object);
    }
    void deleteItem(int index) override { FOwner->Item().removeSubItem(index); }
    void clearItems() override { FOwner->Item().setSubItems({}); }

private:
    TMListItem *FOwner;
};

// An unlisted item of the owner's collection, or none.
vcl::ListItem *unlistedItemOf(TMListItems *items)
{
    vcl::ListItems *collection = items ? items->Items() : nullptr;
    return collection ? collection->createUnlisted() : nullptr;
}

TMConnect &connectionOf(const TMComponent &wrapper)
{
    TMConnect *connection = wrapper.Connection();
    if (!connection)
        throw EVentilException(QStringLiteral("The wrapper has no connection to the server"));
    return *connection;
}

QString orefOrZero(const TMComponent *wrapper)
{
    return wrapper && !wrapper->Oref().isEmpty() ? wrapper->Oref() : QStringLiteral("0");
}

// The elements of a $LIST as lines, element 1 first.
QStringList listLines(const QByteArray &list)
{
    const TCacheList lines(list);
    QStringList out;
    for (int i = 1; i <= lines.Count(); ++i)
        out.append(fromServer(lines.GetPiece(i)));
    return out;
}

void appendLines(vcl::ListItem &item, const QStringList &lines)
{
    for (const QString &line : lines)
        item.insertSubItem(int(item.subItems().size()), line);
}

// Caption, image index, Data and sub-item lines of the item methods: element `first` onwards.
void fillItem(TMListItem &wrapper, const TMArgs &a, int first, bool imageMinusOne)
{
    vcl::ListItem &item = wrapper.Item();
    item.setCaption(a.Text(first));
    int image = 0;
    if (!parseArgInt(a.Bytes(first + 1), &image))
        image = imageMinusOne ? -1 : 0;
    item.setImageIndex(image);
    wrapper.Data = a.Int(first + 2);
    appendLines(item, listLines(a.Bytes(first + 3)));
}

// Elements 1 and 2 of the arguments replaced by the item's and its sub-items' handles.
QByteArray handlesInArgs(const TMArgs &a, const TMListItem &item)
{
    TCacheList answer(a.List().Data());
    answer.SetPieceInt(1, item.Handle());
    answer.SetPieceInt(2, item.SubItems()->Handle());
    return answer.Data();
}

} // namespace
} // namespace mlistitems_p

// ---- TMListItem ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMListItem)

void TMListItem::declare(TMClassBuilder<TMListItem> &c)
{
    c.property("Caption", [](TMListItem &w) { return w.Item().caption(); },
               [](TMListItem &w, const QString &v) { w.Item().setCaption(v); })
        .property("Checked", [](TMListItem &w) { return w.Item().checked(); },
                  [](TMListItem &w, bool v) { w.Item().setChecked(v); })
        .property("Cut", [](TMListItem &w) { return w.Item().cut(); }, [](TMListItem &w, bool v) { w.Item().setCut(v); })
        .property("Data", [](TMListItem &w) { return w.Data; }, [](TMListItem &w, qint32 v) { w.Data = v; })
        .property("DropTarget", [](TMListItem &w) { return w.Item().dropTarget(); },
                  [](TMListItem &w, bool v) { w.Item().setDropTarget(v); })
        .property("Focused", [](TMListItem &w) { return w.Item().focused(); },
                  [](TMListItem &w, bool v) { w.Item().setFocused(v); })
        .property("ImageIndex", [](TMListItem &w) { return w.Item().imageIndex(); },
                  [](TMListItem &w, int v) { w.Item().setImageIndex(v); })
        .property("Indent", [](TMListItem &w) { return w.Item().indent(); },
                  [](TMListItem &w, int v) { w.Item().setIndent(v); })
        .property("Index", &TMListItem::Index, [](TMListItem &, int) {})
        .property("Left", [](TMListItem &w) { return w.Item().position().x(); },
                  [](TMListItem &w, int v) { w.Item().setPosition(QPoint(v, w.Item().position().y())); })
        .property("ListView", [](TMListItem &w) { return mlistitems_p::orefOrZero(w.ListViewWrapper()); })
        .property("OverlayIndex", [](TMListItem &w) { return w.Item().overlayIndex(); },
                  [](TMListItem &w, int v) { w.Item().setOverlayIndex(v); })
        .orefProperty("Owner", [](TMListItem &w) {
            return mlistitems_p::orefOrZero(dynamic_cast<TMListItems *>(w.parent()));
        })
        .property("Position", &TMListItem::PositionText,
                  [](TMListItem &w, const QByteArray &v) { w.SetPositionText(v); })
        .property("Selected", [](TMListItem &w) { return w.Item().selected(); },
                  [](TMListItem &w, bool v) { w.Item().setSelected(v); })
        .property("StateIndex", [](TMListItem &w) { return w.Item().stateIndex(); },
                  [](TMListItem &w, int v) { w.Item().setStateIndex(v); })
        .property("SubItems", &TMListItem::SubItems, &TMListItem::SetSubItemsFrom)
        .property("Top", [](TMListItem &w) { return w.Item().position().y(); },
                  [](TMListItem &w, int v) { w.Item().setPosition(QPoint(w.Item().position().x(), v)); })
        .method("CancelEdit", [](TMListItem &w) { w.Item().cancelEdit(); })
        .method("Delete", [](TMListItem &w) {
            // The item goes, and its wrapper with it once this call has returned.
            vcl::ListItem &item = w.Item();
            if (!item.isListed())
                throw EVentilException(QStringLiteral("The item is not in a list"));
            delete &item;
        })
        .method("DisplayRect", [](TMListItem &w, const TMArgs &a) {
            const TDisplayCode code = RequireEnumArg<TDisplayCode>(a.Bytes(1));
            return RectToList(w.Item().displayRect(vcl::ListDisplayCode(int(code))));
        })
        .method("EditCaption", [](TMListItem &w) { return w.Item().editCaption(); })
        .method("GetPosition", [](TMListItem &w) { return PointToList(w.Item().position()); })
        .method("MakeVisible", [](TMListItem &w, const TMArgs &a) { w.Item().makeVisible(a.Bool(1)); })
        .method("SetPosition", [](TMListItem &w, const TMArgs &a) { w.Item().setPosition(QPoint(a.Int(1), a.Int(2))); })
        .method("Update", [](TMListItem &w) { w.Item().update(); })
        .keepsOrefWhenClosed();
}

TMListItem::TMListItem(TMListItems *owner) : TMElementWrapper(owner, mlistitems_p::unlistedItemOf(owner))
{
    makeSubItems();
}

TMListItem::TMListItem(TMListItems *items, vcl::ListItem *item) : TMElementWrapper(items, item)
{
    makeSubItems();
}

void TMListItem::makeSubItems()
{
    FSubItems = createWrapper<TMStrings>(this);
    FSubItems->SetConnection(Connection());
    FSubItems->AttachStrings(new mlistitems_p::SubItemStrings(this));
}

vcl::ListItem &TMListItem::Item() const
{
    vcl::ListItem *item = GetElement();
    if (!item)
        throw EVentilException(QStringLiteral("The list item no longer exists"));
    return *item;
}

TMListView *TMListItem::ListViewWrapper() const
{
    auto *items = dynamic_cast<TMListItems *>(parent());
    return items ? items->ListViewWrapper() : nullptr;
}

int TMListItem::Index() const
{
    vcl::ListItem &item = Item();
    if (!item.isListed()) {
        // The data item of a virtual list stands for the row being asked for.
        const TMListView *view = ListViewWrapper();
        if (view && view->DataItem() == this && item.owner()->fetchingRow() >= 0)
            return item.owner()->fetchingRow();
    }
    return item.index();
}

QByteArray TMListItem::PositionText() const
{
    return PointToList(Item().position());
}

void TMListItem::SetPositionText(const QByteArray &value)
{
    Item().setPosition(ListToPoint(value));
}

void TMListItem::SetSubItemsFrom(TMStrings *source)
{
    vcl::ListItem &item = Item();
    if (!source || !source->Strings())
        return;
    item.setSubItems(source->Strings()->entries());
}

// ---- TMListItems --------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMListItems)

void TMListItems::declare(TMClassBuilder<TMListItems> &c)
{
    using mlistitems_p::fillItem;
    using mlistitems_p::handlesInArgs;
    c.property("Count", &TMListItems::Count, &TMListItems::SetCount)
        .orefProperty("Owner", [](TMListItems &w) { return mlistitems_p::orefOrZero(w.ListViewWrapper()); })
        .method("Add", [](TMListItems &w) { return w.AddWithPeer(-1)->Oref(); })
        .method("AddItem", [](TMListItems &w, const TMArgs &a) {
            TMListItem *item = w.AddWithPeer(-1);
            fillItem(*item, a, 1, false);
            return item->Oref();
        })
        .method("BeginUpdate", [](TMListItems &w) { w.ItemsRef().beginUpdate(); })
        .method("Clear", [](TMListItems &w) { w.ItemsRef().clear(); })
        .method("Delete", [](TMListItems &w, const TMArgs &a) { w.ItemsRef().remove(a.Int(1)); })
        .method("EndUpdate", [](TMListItems &w) { w.ItemsRef().endUpdate(); })
        .method("FastAdd", [](TMListItems &w, const TMArgs &a) {
            TMListItem *item = w.AddWithServerPeer(-1, a.Bytes(1));
            return handlesInArgs(a, *item);
        })
        .method("FastAddItem", [](TMListItems &w, const TMArgs &a) {
            TMListItem *item = w.AddWithServerPeer(-1, a.Bytes(1));
            fillItem(*item, a, 2, true);
            return TCacheList::Build({QByteArray::number(item->Handle()), QByteArray::number(item->SubItems()->Handle())});
        })
        .method("FastInsert", [](TMListItems &w, const TMArgs &a) {
            TMListItem *item = w.AddWithServerPeer(a.Int(6), a.Bytes(1));
            return handlesInArgs(a, *item);
        })
        .method("FastInsertItem", [](TMListItems &w, const TMArgs &a) {
            TMListItem *item = w.AddWithServerPeer(a.Int(6), a.Bytes(1));
            vcl::ListItem &element = item->Item();
            element.setCaption(a.Text(2));
            element.setImageIndex(a.Int(3));
            item->Data = a.Int(4);
            // The sub-items as one text, lines split at line breaks.
            item->SubItems()->List().setTextBytes(a.Bytes(5));
            return handlesInArgs(a, *item);
        })
        .method("GetItems", [](TMListItems &w, const TMArgs &a) {
            vcl::ListItem *item = w.ItemsRef().at(a.Int(1));
            if (!item)
                throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(a.Int(1)));
            return TMListItem::ElementOref(item);
        })
        .method("IndexOf", [](TMListItems &w, const TMArgs &a) {
            vcl::ListItems &items = w.ItemsRef();
            vcl::ListItem *item = TMListItem::FromArg<TMListItem>(a, 1).GetElement();
            return item->isListed() && item->owner() == &items ? items.indexOf(item) : -1;
        })
        .method("Insert", [](TMListItems &w, const TMArgs &a) { return w.AddWithPeer(a.Int(1))->Oref(); })
        .method("InsertItem", [](TMListItems &w, const TMArgs &a) {
            TMListItem *item = w.AddWithPeer(a.Int(1));
            fillItem(*item, a, 2, false);
            return item->Oref();
        });
}

TMListItems::TMListItems(TMListView *owner, vcl::ListView *view) : TMComponent(owner), FView(view) {}

vcl::ListItems &TMListItems::ItemsRef() const
{
    vcl::ListItems *items = Items();
    if (!items)
        throw EVentilException(QStringLiteral("The items belong to no list view"));
    return *items;
}

TMListView *TMListItems::ListViewWrapper() const
{
    return dynamic_cast<TMListView *>(parent());
}

int TMListItems::Count() const
{
    vcl::ListItems *items = Items();
    return items ? items->count() : 0;
}

void TMListItems::SetCount(int value)
{
    ItemsRef().setCount(value);
}

TMListItem *TMListItems::attach(vcl::ListItem *item)
{
    auto *wrapper = createWrapper<TMListItem>(this, item);
    return wrapper;
}

TMListItem *TMListItems::AddWithPeer(int index)
{
    vcl::ListItems &items = ItemsRef();
    TMConnect &connection = mlistitems_p::connectionOf(*this);
    vcl::ListItem *item = index < 0 ? items.add() : items.insert(index);
    TMListItem *wrapper = attach(item);
    wrapper->CreateServerPeer(connection, mlistitems_p::ListItemPeerClass);
    wrapper->SetConnection(Connection());
    return wrapper;
}

TMListItem *TMListItems::AddWithServerPeer(int index, const QByteArray &oref)
{
    vcl::ListItems &items = ItemsRef();
    // The reference names the peer in every later command: a number, or nothing is made.
    const QByteArray number = OrefBeforeAt(oref.trimmed());
    if (!isNumericOref(number))
        throw EVentilException(QStringLiteral("Invalid object reference: %1").arg(fromServer(oref)));
    vcl::ListItem *item = index < 0 ? items.add() : items.insert(index);
    TMListItem *wrapper = attach(item);
    wrapper->BindServerPeer(fromServer(number));
    wrapper->SetConnection(Connection());
    return wrapper;
}

// ---- TMListColumn -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMListColumn)

void TMListColumn::declare(TMClassBuilder<TMListColumn> &c)
{
    c.property("Alignment", [](TMListColumn &w) { return TAlignment(w.Column().alignment()); },
               [](TMListColumn &w, TAlignment v) { w.Column().setAlignment(int(v)); })
        .property("AutoSize", [](TMListColumn &w) { return w.Column().autoSize(); },
                  [](TMListColumn &w, bool v) { w.Column().setAutoSize(v); })
        .property("Caption", [](TMListColumn &w) { return w.Column().caption(); },
                  [](TMListColumn &w, const QString &v) { w.Column().setCaption(v); })
        .property("ImageIndex", [](TMListColumn &w) { return w.Column().imageIndex(); },
                  [](TMListColumn &w, int v) { w.Column().setImageIndex(v); })
        .property("MaxWidth", [](TMListColumn &w) { return w.Column().maxWidth(); },
                  [](TMListColumn &w, int v) { w.Column().setMaxWidth(v); })
        .property("MinWidth", [](TMListColumn &w) { return w.Column().minWidth(); },
                  [](TMListColumn &w, int v) { w.Column().setMinWidth(v); })
        .property("Width", [](TMListColumn &w) { return w.Column().width(); },
                  [](TMListColumn &w, int v) { w.Column().setWidth(v); });
}

TMListColumn::TMListColumn(QObject *columns, vcl::ListColumn *column) : TMElementWrapper(columns, column) {}

vcl::ListColumn &TMListColumn::Column() const
{
    vcl::ListColumn *column = GetElement();
    if (!column)
        throw EVentilException(QStringLiteral("The list column no longer exists"));
    return *column;
}

// ---- TMListColumns ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMListColumns)

void TMListColumns::declare(TMClassBuilder<TMListColumns> &c)
{
    c.property("Count", [](TMListColumns &w) { return w.Columns() ? w.Columns()->count() : 0; })
        .property("Owner", [](TMListColumns &w) { return w.ListViewWrapper(); })
        .method("Add", [](TMListColumns &w) {
            vcl::ListColumns &columns = w.ColumnsRef();
            TMListView *view = w.ListViewWrapper();
            TMConnect &connection = mlistitems_p::connectionOf(view ? static_cast<TMComponent &>(*view) : w);
            auto *wrapper = createWrapper<TMListColumn>(&w, columns.add());
            wrapper->CreateServerPeer(connection, mlistitems_p::ListColumnPeerClass);
            wrapper->SetConnection(w.Connection());
            return wrapper->Oref();
        })
        .method("GetItems", [](TMListColumns &w, const TMArgs &a) {
            vcl::ListColumn *column = w.ColumnsRef().at(a.Int(1));
            TMListColumn *wrapper = TListColumnMapper::Find(column);
            if (!wrapper)
                throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(a.Int(1)));
            return wrapper->Oref();
        });
}

TMListColumns::TMListColumns(TMListView *owner, vcl::ListView *view) : TMComponent(owner), FView(view) {}

vcl::ListColumns &TMListColumns::ColumnsRef() const
{
    vcl::ListColumns *columns = Columns();
    if (!columns)
        throw EVentilException(QStringLiteral("The columns belong to no list view"));
    return *columns;
}

TMListView *TMListColumns::ListViewWrapper() const
{
    return dynamic_cast<TMListView *>(parent());
}

// ---- TListColumnMapper --------------------------------------------------------------------------

TMListColumn *TListColumnMapper::Find(const vcl::ListColumn *column)
{
    return static_cast<TMListColumn *>(TMListColumn::WrapperOf(column));
}

void TListColumnMapper::Remove(const vcl::ListColumn *column)
{
    if (TMListColumn *wrapper = Find(column))
        wrapper->Free();
}

void TListColumnMapper::RemoveColumnsOf(const vcl::ListColumns *columns)
{
    QList<TMListColumn *> owned;
    for (auto *wrapper : TMListColumn::Wrappers()) {
        const vcl::ListColumn *column = wrapper->GetElement();
        if (column && column->collection() == columns)
            owned.append(static_cast<TMListColumn *>(wrapper));
    }
    std::sort(owned.begin(), owned.end(), [](const TMListColumn *a, const TMListColumn *b) {
        return a->Handle() > b->Handle();
    });
    for (TMListColumn *wrapper : owned)
        wrapper->Free();
}
