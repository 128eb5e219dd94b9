#pragma once
// The list view's elements as the server sees them: the item collection (TMListItems), one item
// (TMListItem), the column collection (TMListColumns) and one column (TMListColumn).
//
// Items and columns are element wrappers (elementwrapper.h): the server names them by handle, the
// client names them by the Oref of their server peer. The collections make them in two families
// of methods: the plain ones ("Add", "AddItem", "Insert", "InsertItem") make the peer from the
// client and answer its Oref; the "Fast" ones take a peer the server made and answer handles, so
// that filling a list costs no request per item.
//
// An item's wrapper lives as long as its item: deleting the item (by the collection, the control
// or the item's own "Delete") frees the wrapper, and freeing the wrapper frees the item. A column's
// wrapper is freed by the server's close command (which takes the column away) or with its list
// view (which leaves the column to the control and kills the peer's entry).

#include "runtime/controls/viewtypes.h"

#include "runtime/objects/elementwrapper.h"
#include "runtime/objects/strings.h"

#include "platform/vcl/listview.h"

#include <QPointer>

class TMListView;
class TMListItems;

class TMListItem : public TMElementWrapper<vcl::ListItem> {
    KORVEL_WRAPPER(TMListItem, TMElementWrapper<vcl::ListItem>)
public:
    // Over a new item of the items wrapper's collection that is not in the list (the reusable
    // item of a virtual list view); over nothing when the wrapper has no collection. Items are
    // never made by name: only their collection makes them.
    explicit TMListItem(TMListItems *owner);
    // Over an item the collection made.
    TMListItem(TMListItems *items, vcl::ListItem *item);

    // The item, or EVentilException when there is none (any more).
    vcl::ListItem &Item() const;
    TMStrings *SubItems() const { return FSubItems; }
    // The list view wrapper the item belongs to; null when none.
    TMListView *ListViewWrapper() const;

    // The server's own number on the item.
    qint32 Data = 0;
    // The row while a virtual list asks this item for one.
    int Index() const;
    QByteArray PositionText() const;
    void SetPositionText(const QByteArray &value);
    void SetSubItemsFrom(TMStrings *source);

private:
    void makeSubItems();

    TMStrings *FSubItems = nullptr;
};

class TMListItems : public TMComponent {
    KORVEL_WRAPPER(TMListItems, TMComponent)
public:
    // Over the list view's items (only a list view makes its items wrapper).
    TMListItems(TMListView *owner, vcl::ListView *view);

    // The collection; null when there is none (any more).
    vcl::ListItems *Items() const { return FView ? FView->items() : nullptr; }
    vcl::ListItems &ItemsRef() const;
    vcl::ListView *View() const { return FView.data(); }
    TMListView *ListViewWrapper() const;

    int Count() const;
    void SetCount(int value);

    // The wrapper of a new item (row `index`, -1: appended), bound to a peer the client makes;
    // raises what the server raises (the item and wrapper stay, without Oref).
    TMListItem *AddWithPeer(int index);
    // The same with the peer the server made.
    TMListItem *AddWithServerPeer(int index, const QByteArray &oref);

private:
    TMListItem *attach(vcl::ListItem *item);

    QPointer<vcl::ListView> FView;
};

class TMListColumn;

struct TMListColumnTraits {
    static void free(vcl::ListColumn *column) { delete column; }
    static constexpr bool hasDeletionEvent = false;
};

class TMListColumn : public TMElementWrapper<vcl::ListColumn, TMListColumnTraits> {
    KORVEL_WRAPPER(TMListColumn, TMElementWrapper<vcl::ListColumn, TMListColumnTraits>)
public:
    // Over a column of the list view; enters the column mapper (only the columns wrapper makes
    // column wrappers).
    TMListColumn(QObject *columns, vcl::ListColumn *column);

    vcl::ListColumn &Column() const;
};

class TMListColumns : public TMComponent {
    KORVEL_WRAPPER(TMListColumns, TMComponent)
public:
    // Over the list view's columns (only a list view makes its columns wrapper).
    TMListColumns(TMListView *owner, vcl::ListView *view);

    vcl::ListColumns *Columns() const { return FView ? FView->columns() : nullptr; }
    vcl::ListColumns &ColumnsRef() const;
    TMListView *ListViewWrapper() const;

private:
    QPointer<vcl::ListView> FView;
};

// The link from a column to its wrapper: columns carry no slot for one. The wrappers enter and
// leave it as they are made and freed.
class TListColumnMapper {
public:
    // The wrapper of the column; null when it has none.
    static TMListColumn *Find(const vcl::ListColumn *column);
    // Frees the column's wrapper (the column stays when the wrapper is bound).
    static void Remove(const vcl::ListColumn *column);
    // Frees the wrappers of every column of the collection, the newest first.
    static void RemoveColumnsOf(const vcl::ListColumns *columns);
};
