#include "platform/vcl/listview_p.h"

#include "core/errors.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace vcl {

// ---- The model ----------------------------------------------------------------------------------


QVariant ListItems::Model::data(const QModelIndex &index, int role) const
{
    ListView *view = FItems->FView;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const ListItem *item = itemAt(index.row());
        if (!item)
            return QVariant();
        return column == 0 ? item->caption() : item->subItems().value(column - 1);
    }
    case Qt::DecorationRole: {
        ListItem *item = itemAt(index.row());
        if (!item || column != 0 || !view->events.image)
            return QVariant();
        if (view->events.getImageIndex) {
            view->beginCallback();
            view->events.getImageIndex(item);
            view->endCallback();
            item = itemAt(index.row());
            if (!item)
                return QVariant();
        }
        const ListImageKind kind =
            view->viewStyle() == ListViewStyle::Icon ? ListImageKind::Large : ListImageKind::Small;
        QPixmap picture = item->imageIndex() >= 0 ? view->events.image(kind, item->imageIndex(), item->overlayIndex())
                                                  : QPixmap();
        const QPixmap state = item->stateIndex() >= 0 ? view->events.image(ListImageKind::State, item->stateIndex(), -1)
                                                      : QPixmap();
        return itemDecoration(state, picture);
    }
    case Qt::CheckStateRole: {
        const ListItem *item = itemAt(index.row());
        if (!item || column != 0 || !view->checkboxes())
            return QVariant();
        return item->checked() ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole: {
        if (column == 0 || view->viewStyle() != ListViewStyle::Report)
            return QVariant();
        const ListColumn *c = view->columns()->at(column);
        if (!c)
            return QVariant();
        const Qt::Alignment horizontal =
            c->alignment() == 1 ? Qt::AlignRight : c->alignment() == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

bool ListItems::Model::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ListItem *item = itemAt(index.row());
    if (!item || index.column() != 0)
        return false;
    if (role == Qt::EditRole) {
        item->setCaption(value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole) {
        item->setChecked(value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

Qt::ItemFlags ListItems::Model::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) {
        if (!FItems->FView->readOnly())
            f |= Qt::ItemIsEditable;
        if (FItems->FView->checkboxes())
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant ListItems::Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    ListView *view = FItems->FView;
    const ListColumn *column = view->columns()->at(section);
    if (!column)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return column->caption();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((column->alignment() == 1   ? Qt::AlignRight
                                    : column->alignment() == 2 ? Qt::AlignHCenter
                                                               : Qt::AlignLeft)
                                   | Qt::AlignVCenter);
    case Qt::DecorationRole:
        if (column->imageIndex() >= 0 && view->events.image) {
            const QPixmap picture = view->events.image(ListImageKind::Small, column->imageIndex(), -1);
            if (!picture.isNull())
                return picture;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

// ---- ListItem -----------------------------------------------------------------------------------

ListItem::ListItem(ListItems *owner) : FOwner(owner) {}

ListItem::~ListItem()
{
    if (FListed)
        FOwner->itemDeleting(this);
    if (FOwner->FView->events.released)
        FOwner->FView->events.released(this);
    if (FSerial)
        FOwner->FBySerial.remove(FSerial);
}

int ListItem::index() const
{
    if (FListed)
        return FOwner->indexOf(this);
    return FVirtualRow;
}

void ListItem::changed(ListItemChange change, bool structural)
{
    if (FListed)
        FOwner->itemChanged(this, change, structural);
}

void ListItem::setCaption(const QString &value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    changed(ListItemChange::Text, true);
}

void ListItem::setSubItems(const QStringList &lines)
{
    FSubItems = lines;
    FSubItemImages.resize(lines.size());
    changed(ListItemChange::Text);
}

void ListItem::setSubItemImage(int index, int image)
{
    if (index < 0 || index >= FSubItems.size())
        return;
    FSubItemImages[index] = image;
    changed(ListItemChange::Image);
}

void ListItem::insertSubItem(int index, const QString &text, int image)
{
    index = std::clamp(index, 0, int(FSubItems.size()));
    FSubItems.insert(index, text);
    FSubItemImages.insert(index, image);
    changed(ListItemChange::Text);
}

void ListItem::removeSubItem(int index)
{
    if (index < 0 || index >= FSubItems.size())
        return;
    FSubItems.removeAt(index);
    FSubItemImages.removeAt(index);
    changed(ListItemChange::Text);
}

void ListItem::setSubItem(int index, const QString &text)
{
    if (index < 0 || index >= FSubItems.size())
        return;
    FSubItems[index] = text;
    changed(ListItemChange::Text);
}

void ListItem::setImageIndex(int value)
{
    setField(FImageIndex, value, ListItemChange::Image);
}

void ListItem::setStateIndex(int value)
{
    setField(FStateIndex, value, ListItemChange::State);
}

void ListItem::setOverlayIndex(int value)
{
    setField(FOverlayIndex, value, ListItemChange::Image);
}

void ListItem::setIndent(int value)
{
    setField(FIndent, value, ListItemChange::State);
}

void ListItem::setChecked(bool value)
{
    setField(FChecked, value, ListItemChange::State);
}

void ListItem::setCut(bool value)
{
    setField(FCut, value, ListItemChange::State);
}

bool ListItem::dropTarget() const
{
    if (FListed)
        return FOwner->FView->dropTargetRow() == index();
    return FDropTarget;
}

void ListItem::setDropTarget(bool value)
{
    if (!FListed) {
        FDropTarget = value;
        return;
    }
    ListView *view = FOwner->FView;
    const int row = index();
    if (value)
        view->setDropTargetRow(row);
    else if (view->dropTargetRow() == row)
        view->setDropTargetRow(-1);
}

bool ListItem::selected() const
{
    if (FListed)
        return FOwner->FView->isRowSelected(index());
    return FSelected;
}

void ListItem::setSelected(bool value)
{
    if (FListed)
        FOwner->FView->setRowSelected(index(), value);
    else
        FSelected = value;
}

bool ListItem::focused() const
{
    if (FListed)
        return FOwner->FView->focusedRow() == index();
    return FFocused;
}

void ListItem::setFocused(bool value)
{
    if (!FListed) {
        FFocused = value;
        return;
    }
    ListView *view = FOwner->FView;
    if (value)
        view->setFocusedRow(index());
    else if (view->focusedRow() == index())
        view->setFocusedRow(-1);
}

QPoint ListItem::position() const
{
    return FListed ? FOwner->FView->rowPosition(index()) : QPoint();
}

void ListItem::setPosition(const QPoint &value)
{
    if (FListed)
        FOwner->FView->setRowPosition(index(), value);
}

void ListItem::copyFrom(const ListItem &other)
{
    // Selection, focus and drop target are the control's for listed and virtual rows: copying
    // into one of those keeps the control's, so serving a row never moves the selection.
    const bool controlsState = FListed || FVirtualRow >= 0;
    FCaption = other.caption();
    FChecked = other.checked();
    FCut = other.cut();
    FData = other.data();
    FImageIndex = other.imageIndex();
    FIndent = other.indent();
    FOverlayIndex = other.overlayIndex();
    FStateIndex = other.stateIndex();
    FSubItems = other.subItems();
    FSubItemImages = other.FSubItemImages;
    FSubItemImages.resize(FSubItems.size());
    if (!controlsState) {
        FDropTarget = other.dropTarget();
        FFocused = other.focused();
        FSelected = other.selected();
    }
    changed(ListItemChange::Text, true);
}

void ListItem::makeVisible(bool partialOk)
{
    const int row = index();
    if (row >= 0)
        FOwner->FView->ensureRowVisible(row, partialOk);
}

QRect ListItem::displayRect(ListDisplayCode code) const
{
    const int row = index();
    return row >= 0 ? FOwner->FView->rowRect(row, code) : QRect();
}

bool ListItem::editCaption()
{
    const int row = index();
    return row >= 0 && FOwner->FView->editRow(row);
}

void ListItem::cancelEdit()
{
    FOwner->FView->cancelEdit();
}

void ListItem::update()
{
    const int row = index();
    if (row >= 0)
        FOwner->FView->updateRows(row, row);
}

// ---- ListItems ----------------------------------------------------------------------------------

ListItems::ListItems(ListView *view) : FView(view), FModel(new Model(this)) {}

ListItems::~ListItems()
{
    FClearing = true;
    while (!FItems.isEmpty())
        delete FItems.takeLast();
    evictRows();
    const QList<ListItem *> rest = FBySerial.values();
    // Unlisted items (the data item of a virtual list) belong to the collection too.
    for (ListItem *item : rest)
        delete item;
    delete FModel;
}

int ListItems::count() const
{
    return FView->ownerData() ? FVirtualCount : int(FItems.size());
}

void ListItems::setCount(int value)
{
    if (!FView->ownerData())
        return;
    FVirtualCount = std::max(0, value);
    if (FView->inCallback()) {
        FView->FResetPending = true;
        return;
    }
    FModel->reset(FVirtualCount);
}

ListItem *ListItems::at(int index) const
{
    if (FView->ownerData())
        return index >= 0 && index < FVirtualCount ? rowItem(index) : nullptr;
    return FItems.value(index, nullptr);
}

int ListItems::indexOf(const ListItem *item) const
{
    if (!item)
        return -1;
    if (!item->FListed)
        return item->FVirtualRow;
    return int(FItems.indexOf(item));
}

ListItem *ListItems::createUnlisted()
{
    auto *item = new ListItem(this);
    item->FSerial = FNextSerial++;
    FBySerial.insert(item->FSerial, item);
    return item;
}

ListItem *ListItems::add()
{
    return insert(int(FItems.size()));
}

ListItem *ListItems::insert(int index)
{
    if (FView->ownerData())
        throw KorvelError(QStringLiteral("A virtual list view holds no items of its own"));
    if (index < 0 || index > FItems.size())
        index = int(FItems.size());
    ListItem *item = createUnlisted();
    insertListed(item, index);
    if (FView->events.insert)
        FView->events.insert(item);
    return item;
}

void ListItems::insertListed(ListItem *item, int index)
{
    item->FListed = true;
    if (FView->inCallback()) {
        FItems.insert(index, item);
        FView->FResetPending = true;
        return;
    }
    FModel->rowsAboutToBeInserted(index, index);
    FItems.insert(index, item);
    FModel->rowsInserted(1);
}

void ListItems::remove(int index)
{
    if (index < 0 || index >= FItems.size())
        throw KorvelError(QStringLiteral("List index out of bounds (%1)").arg(index));
    delete FItems.at(index);
}

void ListItems::clear()
{
    if (FView->ownerData()) {
        setCount(0);
        return;
    }
    FView->beginCallback();
    FClearing = true;
    try {
        while (!FItems.isEmpty())
            delete FItems.last();
    } catch (...) {
        FClearing = false;
        FView->endCallback();
        throw;
    }
    FClearing = false;
    FView->endCallback();
}

void ListItems::beginUpdate()
{
    if (FUpdating++ == 0)
        FView->currentView()->setUpdatesEnabled(false);
}

void ListItems::endUpdate()
{
    if (FUpdating == 0)
        return;
    if (--FUpdating == 0)
        FView->currentView()->setUpdatesEnabled(true);
}

void ListItems::itemDeleting(ListItem *item)
{
    // A control that is going away tells nobody of each item (the release still does).
    if (FView->events.deletion && !FView->isQuiet())
        FView->events.deletion(item);
    // The event may have changed the list: look again.
    const int row = int(FItems.indexOf(item));
    item->FListed = false;
    if (row < 0)
        return;
    if (FView->dropTargetRow() == row)
        FView->FDropTargetRow = -1;
    else if (FView->dropTargetRow() > row)
        --FView->FDropTargetRow;
    if (FView->inCallback() || FClearing) {
        FItems.removeAt(row);
        FView->FResetPending = true;
        return;
    }
    FModel->rowsAboutToBeRemoved(row, row);
    FItems.removeAt(row);
    FModel->rowsRemoved(1);
}

void ListItems::itemChanged(ListItem *item, ListItemChange change, bool structural)
{
    const int row = int(FItems.indexOf(item));
    if (row < 0 || FView->inCallback())
        return;
    FModel->rowChanged(row);
    if (change == ListItemChange::Image || change == ListItemChange::Text || change == ListItemChange::State) {
        if (FView->events.change && !FView->FQuiet)
            FView->events.change(item, change);
    }
    // A sorted list keeps new captions in their place.
    if (structural && change == ListItemChange::Text && FView->sortType() != ListSortType::None)
        sort();
}

ListItem *ListItems::rowItem(int row) const
{
    if (!FView->ownerData() || row < 0 || row >= FVirtualCount)
        return nullptr;
    if (ListItem *cached = FRowCache.value(row, nullptr))
        return cached;
    auto *self = const_cast<ListItems *>(this);
    ListItem *item = self->createUnlisted();
    item->FVirtualRow = row;
    FRowCache.insert(row, item);
    FRowOrder.append(row);
    if (FView->events.data) {
        const int outer = FFetchingRow;
        FFetchingRow = row;
        FView->beginCallback();
        try {
            FView->events.data(item);
        } catch (...) {
            FFetchingRow = outer;
            FView->endCallback();
            throw;
        }
        FFetchingRow = outer;
        FView->endCallback();
    }
    // Older rows go once the cache is full; never the row being served.
    while (FRowOrder.size() > listview_p::RowCacheSize) {
        const int oldest = FRowOrder.takeFirst();
        if (oldest == row || oldest == FFetchingRow) {
            FRowOrder.append(oldest);
            if (FRowOrder.size() <= 2)
                break;
            continue;
        }
        delete FRowCache.take(oldest);
    }
    return item;
}

void ListItems::invalidateRows(int from, int to)
{
    if (!FView->ownerData()) {
        FModel->rowsChanged(from, to);
        return;
    }
    if (FView->inCallback()) {
        FView->FResetPending = true;
        return;
    }
    for (int row = std::max(0, from); row <= to && row < FVirtualCount; ++row) {
        if (ListItem *item = FRowCache.take(row)) {
            FRowOrder.removeOne(row);
            delete item;
        }
    }
    FModel->rowsChanged(from, to);
}

void ListItems::evictRows()
{
    const QList<ListItem *> rows = FRowCache.values();
    FRowCache.clear();
    FRowOrder.clear();
    for (ListItem *item : rows)
        delete item;
}

void ListItems::structureChanged()
{
    const int shown = count();
    FModel->reset(shown);
}

bool ListItems::sort()
{
    if (FView->ownerData() || FItems.size() < 2)
        return true;
    if (FView->inCallback()) {
        // A sort asked for while the control sorts or paints: the outer one stands.
        return false;
    }
    // Items are named by serial while the comparisons run: one deleted meanwhile drops out.
    QList<quint64> order;
    order.reserve(FItems.size());
    for (const ListItem *item : std::as_const(FItems))
        order.append(item->FSerial);
    const QList<ListItem *> before = FItems;
    FView->beginCallback();
    try {
        std::stable_sort(order.begin(), order.end(), [this](quint64 a, quint64 b) {
            ListItem *left = FBySerial.value(a, nullptr);
            ListItem *right = FBySerial.value(b, nullptr);
            if (!left || !right || !left->FListed || !right->FListed)
                return false;
            const int byCaption = QString::localeAwareCompare(left->caption(), right->caption());
            int result = byCaption;
            if (FView->events.compare)
                result = FView->events.compare(left, right, 0, byCaption);
            return result < 0;
        });
    } catch (...) {
        FView->endCallback();
        throw;
    }
    QList<ListItem *> sorted;
    for (quint64 serial : std::as_const(order)) {
        ListItem *item = FBySerial.value(serial, nullptr);
        if (item && item->FListed && FItems.contains(item))
            sorted.append(item);
    }
    for (ListItem *item : std::as_const(FItems)) {
        if (!sorted.contains(item))
            sorted.append(item);
    }
    const bool reset = FView->FResetPending;
    if (!reset)
        FModel->layoutAboutToChange();
    FItems = sorted;
    if (!reset)
        FModel->layoutChangedTo(before);
    FView->FCallbackDepth--;
    if (FView->FCallbackDepth == 0 && FView->FResetPending) {
        FView->FResetPending = false;
        structureChanged();
    }
    return true;
}

// ---- Columns ------------------------------------------------------------------------------------

ListColumn::ListColumn(ListColumns *columns) : FColumns(columns) {}

ListColumn::~ListColumn()
{
    if (FColumns)
        FColumns->removed(this);
}

int ListColumn::index() const
{
    return FColumns ? FColumns->indexOf(this) : -1;
}

void ListColumn::changed()
{
    if (FColumns)
        FColumns->listView()->columnsChanged();
}

int ListColumn::clamped(int width) const
{
    if (FMinWidth > 0)
        width = std::max(width, FMinWidth);
    if (FMaxWidth > 0)
        width = std::min(width, FMaxWidth);
    return width;
}

void ListColumn::setCaption(const QString &value)
{
    FCaption = value;
    changed();
}

void ListColumn::setWidth(int value)
{
    FWidth = clamped(std::max(0, value));
    changed();
}

void ListColumn::setMinWidth(int value)
{
    FMinWidth = std::max(0, value);
    FWidth = clamped(FWidth);
    changed();
}

void ListColumn::setMaxWidth(int value)
{
    FMaxWidth = std::max(0, value);
    FWidth = clamped(FWidth);
    changed();
}

void ListColumn::setAlignment(int value)
{
    FAlignment = std::clamp(value, 0, 2);
    changed();
}

void ListColumn::setAutoSize(bool value)
{
    FAutoSize = value;
    changed();
}

void ListColumn::setImageIndex(int value)
{
    FImageIndex = value;
    changed();
}

ListColumns::~ListColumns()
{
    const QList<ListColumn *> all = FColumns;
    FColumns.clear();
    for (ListColumn *column : all) {
        column->FColumns = nullptr;
        delete column;
    }
}

ListColumn *ListColumns::at(int index) const
{
    return FColumns.value(index, nullptr);
}

ListColumn *ListColumns::add()
{
    auto *column = new ListColumn(this);
    ListItems::Model *model = FView->FItems->FModel;
    const int at = int(FColumns.size());
    if (at > 0)
        model->columnsAboutToBeInserted(at);
    FColumns.append(column);
    if (at > 0)
        model->columnsInserted();
    FView->columnsChanged();
    return column;
}

void ListColumns::clear()
{
    while (!FColumns.isEmpty())
        delete FColumns.last();
}

void ListColumns::removed(ListColumn *column)
{
    const int at = int(FColumns.indexOf(column));
    if (at < 0)
        return;
    ListItems::Model *model = FView->FItems->FModel;
    const bool shrinks = FColumns.size() > 1;
    if (shrinks)
        model->columnsAboutToBeRemoved(at);
    FColumns.removeAt(at);
    if (shrinks)
        model->columnsRemoved();
    FView->columnsChanged();
}

} // namespace vcl
