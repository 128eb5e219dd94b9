#include "runtime/controls/mlistview.h"

#include "runtime/controls/viewsupport.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/handles.h"

#include "platform/vcl/vclcolors.h"

#include "core/cachelist.h"

#include <QPainter>

namespace mlistview_p {
namespace {

TMListView *liveView(int handle)
{
    return liveWrapper<TMListView>(handle);
}

QString itemOref(const vcl::ListItem *item)
{
    return TMListItem::ElementOref(item);
}

// The Oref of the item wrapper of a row; the empty text when there is none.
QString itemOrefOfRow(const TMListView &w, int row)
{
    return row < 0 ? QString() : TMListItem::ElementOref(w.ViewRef().items()->at(row));
}

template <typename F>
void guarded(TMListView &view, const char *what, F f)
{
    guardedForward(view, what, f);
}

} // namespace
} // namespace mlistview_p

// ---- TMIconOptions ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMIconOptions)

void TMIconOptions::declare(TMClassBuilder<TMIconOptions> &c)
{
    c.property("Arrangement", [](TMIconOptions &w) { return TIconArrangement(int(w.ViewRef().iconArrangement())); },
               [](TMIconOptions &w, TIconArrangement v) {
                   w.ViewRef().setIconArrangement(vcl::ListIconArrangement(int(v)));
               })
        .property("AutoArrange", [](TMIconOptions &w) { return w.ViewRef().autoArrange(); },
                  [](TMIconOptions &w, bool v) { w.ViewRef().setAutoArrange(v); })
        .property("WrapText", [](TMIconOptions &w) { return w.ViewRef().wrapText(); },
                  [](TMIconOptions &w, bool v) { w.ViewRef().setWrapText(v); });
}

TMIconOptions::TMIconOptions(TMComponent *owner, vcl::ListView *view) : TMComponent(owner), FView(view) {}

vcl::ListView &TMIconOptions::ViewRef() const
{
    if (!FView)
        throw EVentilException(QStringLiteral("The icon options belong to no list view"));
    return *FView;
}

// ---- TMListView ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMListView)

void TMListView::declare(TMClassBuilder<TMListView> &c)
{
    using mlistview_p::itemOrefOfRow;
    c.property("AllocBy", [](TMListView &w) { return w.AllocBy; }, [](TMListView &w, int v) { w.AllocBy = v; })
        .property("BorderStyle", [](TMListView &w) { return w.ViewRef().bordered() ? bsSingle : bsNone; },
                  [](TMListView &w, TBorderStyle v) { w.ViewRef().setBordered(v != bsNone); })
        .property("Canvas", &TMListView::Canvas, [](TMListView &, TMCanvas *) {})
        .property("Checkboxes", [](TMListView &w) { return w.ViewRef().checkboxes(); },
                  [](TMListView &w, bool v) { w.ViewRef().setCheckboxes(v); })
        .property("ColumnClick", [](TMListView &w) { return w.ViewRef().columnClick(); },
                  [](TMListView &w, bool v) { w.ViewRef().setColumnClick(v); })
        .property("Columns", &TMListView::Columns, [](TMListView &, TMListColumns *) {})
        .orefProperty("DropTarget", [](TMListView &w) { return w.RowOref(w.ViewRef().dropTargetRow()); },
                      [](TMListView &w, TMListItem *v) {
                          vcl::ListItem *item = w.itemOf(v);
                          w.ViewRef().setDropTargetRow(item ? item->index() : -1);
                      })
        .property("FlatScrollBars", [](TMListView &w) { return w.FlatScrollBars; },
                  [](TMListView &w, bool v) { w.FlatScrollBars = v; })
        .property("FullDrag", [](TMListView &w) { return w.FullDrag; }, [](TMListView &w, bool v) { w.FullDrag = v; })
        .property("GridLines", [](TMListView &w) { return w.ViewRef().gridLines(); },
                  [](TMListView &w, bool v) { w.ViewRef().setGridLines(v); })
        .property("HideSelection", [](TMListView &w) { return w.ViewRef().hideSelection(); },
                  [](TMListView &w, bool v) { w.ViewRef().setHideSelection(v); })
        .property("HotTrack", [](TMListView &w) { return w.ViewRef().hotTrack(); },
                  [](TMListView &w, bool v) { w.ViewRef().setHotTrack(v); })
        .property("HotTrackStyles", [](TMListView &w) { return w.HotTrackStyles; },
                  [](TMListView &w, TListHotTrackStyles v) { w.HotTrackStyles = v; })
        .property("IconOptions", &TMListView::IconOptions, [](TMListView &, TMIconOptions *) {})
        .orefProperty("ItemFocused", [](TMListView &w) { return w.RowOref(w.ViewRef().focusedRow()); },
                      [](TMListView &w, TMListItem *v) {
                          vcl::ListItem *item = w.itemOf(v);
                          w.ViewRef().setFocusedRow(item ? item->index() : -1);
                      })
        .property("Items", &TMListView::Items, [](TMListView &, TMListItems *) {})
        .orefProperty("LargeImages",
                      [](TMListView &w) {
                          return w.FLargeImages && !w.FLargeImages->Oref().isEmpty() ? w.FLargeImages->Oref()
                                                                                     : QStringLiteral("0");
                      },
                      &TMListView::SetLargeImages)
        .property("MultiSelect", [](TMListView &w) { return w.ViewRef().multiSelect(); },
                  [](TMListView &w, bool v) { w.ViewRef().setMultiSelect(v); })
        .property("OwnerData", [](TMListView &w) { return w.ViewRef().ownerData(); },
                  [](TMListView &w, bool v) { w.ViewRef().setOwnerData(v); })
        .property("OwnerDraw", [](TMListView &w) { return w.ViewRef().ownerDraw(); },
                  [](TMListView &w, bool v) { w.ViewRef().setOwnerDraw(v); })
        .property("ReadOnly", [](TMListView &w) { return w.ViewRef().readOnly(); },
                  [](TMListView &w, bool v) { w.ViewRef().setReadOnly(v); })
        .property("RowSelect", [](TMListView &w) { return w.ViewRef().rowSelect(); },
                  [](TMListView &w, bool v) { w.ViewRef().setRowSelect(v); })
        .property("SelCount", [](TMListView &w) { return w.ViewRef().selectedCount(); }, [](TMListView &, int) {})
        .orefProperty("Selected", [](TMListView &w) { return w.RowOref(w.ViewRef().firstSelectedRow()); },
                      [](TMListView &w, TMListItem *v) {
                          vcl::ListView &view = w.ViewRef();
                          vcl::ListItem *item = w.itemOf(v);
                          if (!item) {
                              view.clearSelection();
                              return;
                          }
                          item->setSelected(true);
                      })
        .property("ShowColumnHeaders", [](TMListView &w) { return w.ViewRef().showColumnHeaders(); },
                  [](TMListView &w, bool v) { w.ViewRef().setShowColumnHeaders(v); })
        .property("SmallImages", &TMListView::SmallImages, &TMListView::SetSmallImages)
        .property("SortType", [](TMListView &w) { return TSortType(int(w.ViewRef().sortType())); },
                  [](TMListView &w, TSortType v) { w.ViewRef().setSortType(vcl::ListSortType(int(v))); })
        .property("StateImages", &TMListView::StateImages, &TMListView::SetStateImages)
        .orefProperty("TopItem", [](TMListView &w) { return w.RowOref(w.ViewRef().topRow()); })
        .property("ViewOrigin", [](TMListView &w) { return PointToList(w.ViewRef().viewOrigin()); },
                  [](TMListView &, const QByteArray &) {})
        .property("ViewStyle", [](TMListView &w) { return TViewStyle(int(w.ViewRef().viewStyle())); },
                  [](TMListView &w, TViewStyle v) { w.ViewRef().setViewStyle(vcl::ListViewStyle(int(v))); })
        .property("VisibleRowCount", [](TMListView &w) { return w.ViewRef().visibleRowCount(); },
                  [](TMListView &, int) {})
        .event("OnChange")
        .event("OnChanging")
        .event("OnColumnClick")
        .event("OnCompare")
        .event("OnCustomDraw")
        .event("OnCustomDrawItem")
        .event("OnData")
        .event("OnDataFind")
        .event("OnDataHint")
        .event("OnDataStateChange")
        .event("OnDeletion")
        .event("OnDrawItem")
        .event("OnEdited")
        .event("OnEditing")
        .event("OnGetImageIndex")
        .event("OnInsert")
        .event("OnSelectItem")
        .method("AlphaSort", [](TMListView &w) { return w.ViewRef().items()->sort(); })
        .method("Arrange", [](TMListView &w, const TMArgs &a) {
            w.ViewRef().arrange(vcl::ListArrangement(int(RequireEnumArg<TListArrangement>(a.Bytes(1)))));
        })
        .method("FindCaption", [](TMListView &w, const TMArgs &a) {
            vcl::ListView &view = w.ViewRef();
            return itemOrefOfRow(w, view.findCaption(a.Int(1), a.Text(2), a.Bool(3), a.Bool(4), a.Bool(5)));
        })
        .method("GetHitTestInfoAt", [](TMListView &w, const TMArgs &a) {
            return HitTestsToText(THitTests::fromBits(w.ViewRef().hitTest(QPoint(a.Int(1), a.Int(2)))));
        })
        .method("GetItemAt", [](TMListView &w, const TMArgs &a) {
            const int row = w.ViewRef().rowAt(QPoint(a.Int(1), a.Int(2)));
            return row < 0 ? QString() : itemOrefOfRow(w, row);
        })
        .method("GetNearestItem", [](TMListView &w, const TMArgs &a) {
            const TSearchDirection direction = RequireEnumArg<TSearchDirection>(a.Bytes(2));
            const int row = w.ViewRef().nearestRow(a.Point(1), vcl::ListSearchDirection(int(direction)));
            return row < 0 ? QString() : itemOrefOfRow(w, row);
        })
        .method("GetNextItem", [](TMListView &w, const TMArgs &a) {
            vcl::ListView &view = w.ViewRef();
            TMListItem &start = TMListItem::FromArg<TMListItem>(a, 1);
            const TSearchDirection direction = RequireEnumArg<TSearchDirection>(a.Bytes(2));
            const int row = view.nextRow(start.Item().index(), vcl::ListSearchDirection(int(direction)),
                                         TextToItemStates(a.Bytes(3)).bits());
            return row < 0 ? QString() : itemOrefOfRow(w, row);
        })
        .method("GetSearchString", [](TMListView &w) { return w.ViewRef().searchString(); })
        .method("IsEditing", [](TMListView &w) { return w.ViewRef().isEditing(); })
        .method("Scroll", [](TMListView &w, const TMArgs &a) { w.ViewRef().scrollBy(a.Int(1), a.Int(2)); })
        .method("StringWidth", [](TMListView &w, const TMArgs &a) { return w.ViewRef().stringWidth(a.Text(1)); })
        .method("UpdateItems", [](TMListView &w, const TMArgs &a) { w.ViewRef().updateRows(a.Int(1), a.Int(2)); });
}

TMListView::TMListView(QObject *owner) : TMWinControl(owner)
{
    auto *view = new vcl::ListView();
    SetControl(view, owner);
    FCanvasObject = new CanvasObject(view);
    FCanvas = createWrapper<TMCanvas>(this);
    FCanvas->AttachCanvas(FCanvasObject);
    FIconOptions = createWrapper<TMIconOptions>(this, view);
    FItems = createWrapper<TMListItems>(this, view);
    FColumns = createWrapper<TMListColumns>(this, view);
    view->resize(121, 97);
}

TMListView::~TMListView()
{
    vcl::ListView *view = View();
    if (view)
        view->setQuiet(true);
    if (FDataItem)
        delete FDataItem.data();
    if (view)
        TListColumnMapper::RemoveColumnsOf(view->columns());
}

int TMListView::DefaultColor() const
{
    return vcl::clWindow;
}

void TMListView::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    for (TMComponent *sub : {static_cast<TMComponent *>(FItems), static_cast<TMComponent *>(FColumns),
                             static_cast<TMComponent *>(FCanvas), static_cast<TMComponent *>(FIconOptions)}) {
        if (sub)
            sub->SetConnection(connection);
    }
}

QString TMListView::RowOref(int row) const
{
    vcl::ListView *view = View();
    if (!view || row < 0)
        return QStringLiteral("0");
    const QString oref = TMListItem::ElementOref(view->items()->at(row));
    return oref.isEmpty() ? QStringLiteral("0") : oref;
}

vcl::ListItem *TMListView::itemOf(TMComponent *wrapper) const
{
    auto *item = dynamic_cast<TMListItem *>(wrapper);
    if (!item)
        return nullptr;
    vcl::ListItem *element = item->GetElement();
    if (!element || !element->isListed() || element->owner() != ViewRef().items())
        throw EVentilException(QStringLiteral("The item is not in this list view"));
    return element;
}

void TMListView::SetLargeImages(TMImageList *value)
{
    FLargeImages = value;
    ViewRef().imagesChanged();
}

void TMListView::SetSmallImages(TMImageList *value)
{
    FSmallImages = value;
    ViewRef().imagesChanged();
}

void TMListView::SetStateImages(TMImageList *value)
{
    FStateImages = value;
    ViewRef().imagesChanged();
}

QPixmap TMListView::picture(vcl::ListImageKind kind, int index, int overlay) const
{
    const TMImageList *images = kind == vcl::ListImageKind::Large   ? FLargeImages.data()
                                : kind == vcl::ListImageKind::Small ? FSmallImages.data()
                                                                    : FStateImages.data();
    return imageListPicture(images, index, overlay);
}

void TMListView::BindEvents()
{
    using mlistview_p::guarded;
    using mlistview_p::itemOref;
    using mlistview_p::liveView;
    vcl::ListView *view = View();
    if (view) {
        setTag(view, Handle());
        const int handle = Handle();
        vcl::ListViewEvents &e = view->events;
        e.deletion = [handle](vcl::ListItem *item) {
            if (TMListView *self = liveView(handle))
                guarded(*self, "OnDeletion", [&] { self->FireEvent(QStringLiteral("OnDeletion"), {itemOref(item)}); });
            TMListItem::ElementDeleted(item);
        };
        e.released = [](vcl::ListItem *item) { TMListItem::ElementDeleted(item); };
        // Hooked so that the server can bind it; it carries nothing.
        e.insert = [](vcl::ListItem *) {};
        e.changing = [handle](vcl::ListItem *item, vcl::ListItemChange change) {
            TMListView *self = liveView(handle);
            if (!self)
                return true;
            bool allow = true;
            guarded(*self, "OnChanging", [&] {
                allow = self->FireEvent(QStringLiteral("OnChanging"), {itemOref(item), TItemChange(int(change)), true})
                            .Bool(4);
            });
            return allow;
        };
        e.change = [handle](vcl::ListItem *item, vcl::ListItemChange change) {
            TMListView *self = liveView(handle);
            const QString oref = itemOref(item);
            // An item the server does not know is not its business.
            if (!self || oref.isEmpty())
                return;
            guarded(*self, "OnChange",
                    [&] { self->FireEvent(QStringLiteral("OnChange"), {oref, TItemChange(int(change))}); });
        };
        e.columnClick = [handle](vcl::ListColumn *column) {
            if (TMListView *self = liveView(handle)) {
                const TMListColumn *wrapper = TListColumnMapper::Find(column);
                guarded(*self, "OnColumnClick", [&] {
                    self->FireEvent(QStringLiteral("OnColumnClick"), {wrapper ? wrapper->Oref() : QString()});
                });
            }
        };
        e.compare = [handle](vcl::ListItem *a, vcl::ListItem *b, int data, int compare) {
            TMListView *self = liveView(handle);
            return self ? forwardCompare(*self, itemOref(a), itemOref(b), data, compare) : compare;
        };
        e.customDraw = [handle](const QRect &rect, QPainter &painter) {
            TMListView *self = liveView(handle);
            return !self || forwardCustomDraw(*self, *self->FCanvasObject, rect, painter);
        };
        e.customDrawItem = [handle](vcl::ListItem *item, unsigned state, QPainter &painter) {
            TMListView *self = liveView(handle);
            return !self || forwardCustomDrawItem(*self, *self->FCanvasObject, itemOref(item), state, painter);
        };
        e.data = [handle](vcl::ListItem *row) {
            if (TMListView *self = liveView(handle))
                guarded(*self, "OnData", [&] { self->serveRow(row); });
        };
        e.dataFind = [handle](vcl::ListFindKind kind, const QString &text, const QPoint &position, int data, int start,
                              vcl::ListSearchDirection direction, bool wrap, int index) {
            TMListView *self = liveView(handle);
            if (!self)
                return index;
            int found = index;
            guarded(*self, "OnDataFind", [&] {
                found = self->FireEvent(QStringLiteral("OnDataFind"),
                                        {TItemFind(int(kind)), text, position, data, start,
                                         TSearchDirection(int(direction)), wrap, index})
                            .Int(9);
            });
            return found;
        };
        e.dataHint = [handle](int from, int to) {
            if (TMListView *self = liveView(handle))
                guarded(*self, "OnDataHint", [&] { self->FireEvent(QStringLiteral("OnDataHint"), {from, to}); });
        };
        e.dataStateChange = [handle](int from, int to, unsigned oldState, unsigned newState) {
            if (TMListView *self = liveView(handle))
                guarded(*self, "OnDataStateChange", [&] {
                    self->FireEvent(QStringLiteral("OnDataStateChange"),
                                    {from, to, TItemStates::fromBits(oldState), TItemStates::fromBits(newState)});
                });
        };
        e.drawItem = [handle](vcl::ListItem *item, const QRect &rect, unsigned state, QPainter &painter) {
            if (TMListView *self = liveView(handle)) {
                CanvasObject::PaintScope scope(*self->FCanvasObject, painter);
                guarded(*self, "OnDrawItem", [&] {
                    self->FireEvent(QStringLiteral("OnDrawItem"), {itemOref(item), rect, TOwnerDrawState::fromBits(state)});
                });
            }
        };
        e.edited = [handle](vcl::ListItem *item, QString &text) {
            if (TMListView *self = liveView(handle))
                guarded(*self, "OnEdited",
                        [&] { text = self->FireEvent(QStringLiteral("OnEdited"), {itemOref(item), text}).Text(3); });
        };
        e.editing = [handle](vcl::ListItem *item) {
            TMListView *self = liveView(handle);
            if (!self)
                return true;
            bool allow = true;
            guarded(*self, "OnEditing",
                    [&] { allow = self->FireEvent(QStringLiteral("OnEditing"), {itemOref(item), true}).Bool(3); });
            return allow;
        };
        e.getImageIndex = [handle](vcl::ListItem *item) {
            if (TMListView *self = liveView(handle))
                guarded(*self, "OnGetImageIndex",
                        [&] { self->FireEvent(QStringLiteral("OnGetImageIndex"), {itemOref(item)}); });
        };
        e.selectItem = [handle](vcl::ListItem *item, bool selected) {
            TMListView *self = liveView(handle);
            // Not while the list view, or the form holding it, goes.
            if (!self || self->ViewRef().isQuiet())
                return;
            guarded(*self, "OnSelectItem",
                    [&] { self->FireEvent(QStringLiteral("OnSelectItem"), {itemOref(item), selected}); });
        };
        e.image = [handle](vcl::ListImageKind kind, int index, int overlay) {
            TMListView *self = liveView(handle);
            return self ? self->picture(kind, index, overlay) : QPixmap();
        };
    }
    TMWinControl::BindEvents();
}

void TMListView::serveRow(vcl::ListItem *row)
{
    if (!OnEvent)
        return;
    if (!FDataItem) {
        // The one item that carries every row, with one peer on the server.
        auto *item = createWrapper<TMListItem>(FItems);
        FDataItem = item;
        TMConnect *connection = Connection();
        if (!connection)
            throw EVentilException(QStringLiteral("The wrapper has no connection to the server"));
        const QByteArray answer = connection->Eval(QByteArrayLiteral("##class(%TMListItem).%New($lb(0,")
                                                   + QByteArray::number(item->Handle()) + QByteArrayLiteral("))"));
        const QByteArray oref = OrefBeforeAt(answer.trimmed());
        if (!isNumericOref(oref) || ArgToInt(oref) == 0)
            throw EVentilException(QStringLiteral("The server did not create the data item's peer"));
        item->BindServerPeer(fromServer(oref));
        item->SetConnection(connection);
    }
    TMListItem *item = FDataItem.data();
    item->Item().copyFrom(*row);
    FireEvent(QStringLiteral("OnData"), {item});
    // The server may have closed the data item from inside the call.
    if (FDataItem && FDataItem->GetElement())
        row->copyFrom(FDataItem->Item());
}
