#include "platform/vcl/listview.h"

#include "core/errors.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <set>

namespace vcl {

namespace listview_p {
namespace {

// Rows a virtual list keeps once asked for; the rows on screen are far fewer.
constexpr int RowCacheSize = 512;

QModelIndex rowIndex(const QAbstractItemModel *model, int row, int column = 0)
{
    return model->index(row, column);
}

} // namespace
} // namespace listview_p

// ---- Views and delegate -------------------------------------------------------------------------

class ListReportView : public QTreeView {
public:
    explicit ListReportView(ListView *owner) : QTreeView(owner), FOwner(owner)
    {
        setRootIsDecorated(false);
        setUniformRowHeights(true);
        setItemsExpandable(false);
        setAllColumnsShowFocus(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setSortingEnabled(false);
        header()->setStretchLastSection(false);
        header()->setSectionsMovable(false);
    }
    void keyboardSearch(const QString &search) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ListView *FOwner;
};

class ListIconView : public QListView {
public:
    explicit ListIconView(ListView *owner) : QListView(owner), FOwner(owner)
    {
        setResizeMode(QListView::Adjust);
        setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    void placeItem(const QModelIndex &index, const QPoint &position) { setPositionForIndex(position, index); }
    void keyboardSearch(const QString &search) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ListView *FOwner;
};

namespace listview_p {
namespace {

// Custom draw for the whole control, the data hint of a virtual list, then the view's own paint.
template <typename View>
bool beforePaint(ListView *owner, ListItems *items, View *view, QPaintEvent *event)
{
    if (owner->ownerData() && owner->events.dataHint && items->count() > 0) {
        const QModelIndex first = view->indexAt(QPoint(1, 1));
        const QModelIndex last = view->indexAt(QPoint(1, view->viewport()->height() - 2));
        const int from = first.isValid() ? first.row() : 0;
        const int to = last.isValid() ? last.row() : items->count() - 1;
        owner->events.dataHint(from, to);
    }
    if (!owner->events.customDraw)
        return true;
    QPainter painter(view->viewport());
    return owner->events.customDraw(view->viewport()->rect(), painter);
}

} // namespace
} // namespace listview_p

class ListViewDelegate : public QStyledItemDelegate {
public:
    explicit ListViewDelegate(ListView *owner) : QStyledItemDelegate(owner), FOwner(owner) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void cancel();
    bool editing() const { return !FEditor.isNull(); }
    void startPaint() const { FSkipRows.clear(); }

private:
    ListView *FOwner;
    mutable QPointer<QWidget> FEditor;
    mutable std::set<int> FSkipRows;
};

class ListSelectionModel : public QItemSelectionModel {
public:
    ListSelectionModel(QAbstractItemModel *model, ListView *owner) : QItemSelectionModel(model), FOwner(owner) {}

    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        select(QItemSelection(index, index), command);
    }
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;
    // Changes made by the control itself, without asking or telling.
    void selectQuietly(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
    {
        const bool was = FQuiet;
        FQuiet = true;
        QItemSelectionModel::select(selection, command);
        FQuiet = was;
    }

private:
    std::set<int> selectedRowSet() const
    {
        std::set<int> rows;
        for (const QModelIndex &index : selectedIndexes())
            rows.insert(index.row());
        return rows;
    }

    ListView *FOwner;
    bool FQuiet = false;
};

// ---- The model ----------------------------------------------------------------------------------

class ListItems::Model : public QAbstractTableModel {
public:
    explicit Model(ListItems *items) : FItems(items) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : FShown; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : std::max(1, FItems->FView->columns()->count());
    }
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The item a shown row stands for: listed or, in virtual mode, fetched. Null beyond the list
    // (rows that went away while the views were busy).
    ListItem *itemAt(int row) const
    {
        if (FItems->FView->ownerData())
            return row >= 0 && row < FItems->FVirtualCount ? FItems->rowItem(row) : nullptr;
        return FItems->FItems.value(row, nullptr);
    }

    void rowsAboutToBeInserted(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void rowsInserted(int n)
    {
        FShown += n;
        endInsertRows();
    }
    void rowsAboutToBeRemoved(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void rowsRemoved(int n)
    {
        FShown -= n;
        endRemoveRows();
    }
    void reset(int shown)
    {
        beginResetModel();
        FShown = shown;
        FItems->evictRows();
        endResetModel();
    }
    void rowChanged(int row)
    {
        if (row >= 0 && row < FShown)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    void rowsChanged(int from, int to)
    {
        from = std::max(0, from);
        to = std::min(FShown - 1, to);
        if (from <= to)
            Q_EMIT dataChanged(index(from, 0), index(to, columnCount() - 1));
    }
    void columnsAboutToBeInserted(int at) { beginInsertColumns(QModelIndex(), at, at); }
    void columnsInserted() { endInsertColumns(); }
    void columnsAboutToBeRemoved(int at) { beginRemoveColumns(QModelIndex(), at, at); }
    void columnsRemoved() { endRemoveColumns(); }
    void headersChanged() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }
    void layoutAboutToChange() { Q_EMIT layoutAboutToBeChanged(); }
    void layoutChangedTo(const QList<ListItem *> &before)
    {
        // Selections and the current row follow their items.
        const QModelIndexList persistent = persistentIndexList();
        QModelIndexList moved;
        for (const QModelIndex &old : persistent) {
            ListItem *item = before.value(old.row(), nullptr);
            const int row = item ? int(FItems->FItems.indexOf(item)) : -1;
            moved.append(row < 0 ? QModelIndex() : index(row, old.column()));
        }
        changePersistentIndexList(persistent, moved);
        Q_EMIT layoutChanged();
    }

private:
    ListItems *FItems;
    int FShown = 0;
};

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
        if (state.isNull())
            return picture.isNull() ? QVariant() : QVariant(picture);
        // The state picture stands left of the item's own.
        QPixmap both(state.width() + picture.width(), std::max(state.height(), picture.height()));
        both.fill(Qt::transparent);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, state);
        if (!picture.isNull())
            painter.drawPixmap(state.width(), 0, picture);
        painter.end();
        return both;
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
    if (value == FImageIndex)
        return;
    FImageIndex = value;
    changed(ListItemChange::Image);
}

void ListItem::setStateIndex(int value)
{
    if (value == FStateIndex)
        return;
    FStateIndex = value;
    changed(ListItemChange::State);
}

void ListItem::setOverlayIndex(int value)
{
    if (value == FOverlayIndex)
        return;
    FOverlayIndex = value;
    changed(ListItemChange::Image);
}

void ListItem::setIndent(int value)
{
    if (value == FIndent)
        return;
    FIndent = value;
    changed(ListItemChange::State);
}

void ListItem::setChecked(bool value)
{
    if (value == FChecked)
        return;
    FChecked = value;
    changed(ListItemChange::State);
}

void ListItem::setCut(bool value)
{
    if (value == FCut)
        return;
    FCut = value;
    changed(ListItemChange::State);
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

// ---- Views, delegate, selection -----------------------------------------------------------------

void ListReportView::keyboardSearch(const QString &search)
{
    FOwner->noteSearch(search);
    if (!FOwner->ownerData()) {
        QTreeView::keyboardSearch(search);
        return;
    }
    if (!FOwner->events.dataFind)
        return;
    const int start = std::max(0, currentIndex().row());
    const int row = FOwner->events.dataFind(ListFindKind::PartialString, FOwner->searchString(), QPoint(), 0, start,
                                            ListSearchDirection::All, true, -1);
    if (row >= 0)
        FOwner->setFocusedRow(row);
}

void ListReportView::paintEvent(QPaintEvent *event)
{
    static_cast<ListViewDelegate *>(itemDelegate())->startPaint();
    if (!listview_p::beforePaint(FOwner, FOwner->items(), this, event))
        return;
    QTreeView::paintEvent(event);
}

void ListIconView::keyboardSearch(const QString &search)
{
    FOwner->noteSearch(search);
    if (!FOwner->ownerData()) {
        QListView::keyboardSearch(search);
        return;
    }
    if (!FOwner->events.dataFind)
        return;
    const int start = std::max(0, currentIndex().row());
    const int row = FOwner->events.dataFind(ListFindKind::PartialString, FOwner->searchString(), QPoint(), 0, start,
                                            ListSearchDirection::All, true, -1);
    if (row >= 0)
        FOwner->setFocusedRow(row);
}

void ListIconView::paintEvent(QPaintEvent *event)
{
    static_cast<ListViewDelegate *>(itemDelegate())->startPaint();
    if (!listview_p::beforePaint(FOwner, FOwner->items(), this, event))
        return;
    QListView::paintEvent(event);
}

void ListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ListItems::Model *model = FOwner->items()->FModel;
    ListItem *item = model->itemAt(index.row());
    const bool report = FOwner->viewStyle() == ListViewStyle::Report;
    if (!item) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem o(option);
    const QAbstractItemView *view = FOwner->currentView();
    if (FOwner->hideSelection() && !view->hasFocus())
        o.state &= ~QStyle::State_Selected;
    if (report && !FOwner->rowSelect() && index.column() > 0)
        o.state &= ~QStyle::State_Selected;
    if (FOwner->dropTargetRow() == index.row())
        o.state |= QStyle::State_Selected;

    unsigned state = 0;
    if (o.state & QStyle::State_Selected)
        state |= ldsSelected;
    if (!(o.state & QStyle::State_Enabled))
        state |= ldsDisabled;
    if (item->checked())
        state |= ldsChecked;
    if (o.state & QStyle::State_HasFocus)
        state |= ldsFocused;
    if (o.state & QStyle::State_MouseOver)
        state |= ldsHot;

    if (report && FOwner->ownerDraw() && FOwner->events.drawItem) {
        if (index.column() != 0)
            return;
        QRect row = o.rect;
        for (int c = 1; c < index.model()->columnCount(); ++c)
            row = row.united(view->visualRect(index.sibling(index.row(), c)));
        painter->save();
        FOwner->beginCallback();
        FOwner->events.drawItem(item, row, state, *painter);
        FOwner->endCallback();
        painter->restore();
        return;
    }
    if (FSkipRows.count(index.row()))
        return;
    if (index.column() == 0 && FOwner->events.customDrawItem) {
        painter->save();
        FOwner->beginCallback();
        const bool defaultDraw = FOwner->events.customDrawItem(item, state, *painter);
        FOwner->endCallback();
        painter->restore();
        if (!defaultDraw) {
            FSkipRows.insert(index.row());
            return;
        }
        item = model->itemAt(index.row());
        if (!item)
            return;
    }
    if (report && index.column() == 0 && item->indent() > 0)
        o.rect.setLeft(o.rect.left() + item->indent() * std::max(16, o.decorationSize.width()));
    painter->save();
    if (item->cut())
        painter->setOpacity(0.5);
    QStyledItemDelegate::paint(painter, o, index);
    painter->restore();
    if (report && FOwner->gridLines()) {
        painter->save();
        painter->setPen(o.palette.color(QPalette::Mid));
        painter->drawLine(o.rect.topRight(), o.rect.bottomRight());
        painter->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
        painter->restore();
    }
}

QWidget *ListViewDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (FOwner->readOnly() || index.column() != 0)
        return nullptr;
    ListItem *item = FOwner->items()->FModel->itemAt(index.row());
    if (!item)
        return nullptr;
    if (FOwner->events.editing && !FOwner->events.editing(item))
        return nullptr;
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    FEditor = editor;
    return editor;
}

void ListViewDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    ListItem *item = FOwner->items()->FModel->itemAt(index.row());
    if (!line || !item)
        return;
    QString text = line->text();
    if (FOwner->events.edited)
        FOwner->events.edited(item, text);
    // The event may have deleted the item.
    if ((item = FOwner->items()->FModel->itemAt(index.row())))
        item->setCaption(text);
}

void ListViewDelegate::cancel()
{
    if (FEditor)
        Q_EMIT closeEditor(FEditor.data(), QAbstractItemDelegate::RevertModelCache);
}

void ListSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
{
    if (FQuiet) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    const QItemSelection previous = this->selection();
    const std::set<int> before = selectedRowSet();
    QItemSelectionModel::select(selection, command);
    const std::set<int> after = selectedRowSet();
    std::vector<int> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changed));
    if (changed.empty())
        return;
    ListItems *items = FOwner->items();
    if (FOwner->ownerData()) {
        // Ranges of rows that changed the same way.
        if (FOwner->events.dataStateChange && !FOwner->isQuiet()) {
            size_t i = 0;
            while (i < changed.size()) {
                size_t j = i;
                const bool nowSelected = after.count(changed[i]) > 0;
                while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1
                       && (after.count(changed[j + 1]) > 0) == nowSelected)
                    ++j;
                const unsigned oldState = nowSelected ? 0u : unsigned(lisSelected);
                const unsigned newState = nowSelected ? unsigned(lisSelected) : 0u;
                FOwner->events.dataStateChange(changed[i], changed[j], oldState, newState);
                i = j + 1;
            }
        }
        return;
    }
    if (FOwner->events.changing && !FOwner->isQuiet()) {
        // The items are asked with the selection as it was.
        selectQuietly(previous, QItemSelectionModel::ClearAndSelect);
        for (int row : changed) {
            ListItem *item = items->at(row);
            if (item && !FOwner->events.changing(item, ListItemChange::State))
                return;
        }
        selectQuietly(selection, command);
    }
    if (FOwner->isQuiet())
        return;
    // Items are named by pointer across the events: one deleted meanwhile is skipped.
    QList<ListItem *> touched;
    for (int row : changed)
        touched.append(items->at(row));
    for (ListItem *item : touched) {
        if (!item || items->indexOf(item) < 0)
            continue;
        const bool nowSelected = item->selected();
        if (FOwner->events.change)
            FOwner->events.change(item, ListItemChange::State);
        if (items->indexOf(item) >= 0 && FOwner->events.selectItem)
            FOwner->events.selectItem(item, nowSelected);
    }
}

// ---- ListView -----------------------------------------------------------------------------------

ListView::ListView(QWidget *parent) : QWidget(parent)
{
    FItems = new ListItems(this);
    FColumns = new ListColumns(this);
    FReport = new ListReportView(this);
    FIcons = new ListIconView(this);
    FDelegate = new ListViewDelegate(this);
    FReport->setModel(FItems->FModel);
    FIcons->setModel(FItems->FModel);
    FSelection = new ListSelectionModel(FItems->FModel, this);
    QItemSelectionModel *oldReport = FReport->selectionModel();
    QItemSelectionModel *oldIcons = FIcons->selectionModel();
    FReport->setSelectionModel(FSelection);
    FIcons->setSelectionModel(FSelection);
    delete oldReport;
    delete oldIcons;
    FReport->setItemDelegate(FDelegate);
    FIcons->setItemDelegate(FDelegate);
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);
    FStack->addWidget(FIcons);
    FStack->addWidget(FReport);
    setFocusProxy(FIcons);
    QObject::connect(FSelection, &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex &current, const QModelIndex &previous) {
                         currentChanged(current.isValid() ? current.row() : -1,
                                        previous.isValid() ? previous.row() : -1);
                     });
    QObject::connect(FReport->header(), &QHeaderView::sectionResized, this,
                     [this](int section, int oldSize, int newSize) { headerResized(section, oldSize, newSize); });
    QObject::connect(FReport->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (FColumnClick && events.columnClick)
            events.columnClick(FColumns->at(section));
    });
    applyStyle();
    applyEditTriggers();
}

ListView::~ListView()
{
    // The views go first, so no view repaints or asks for rows while items and columns go.
    FQuiet = true;
    delete FReport;
    delete FIcons;
    FReport = nullptr;
    FIcons = nullptr;
    delete FSelection;
    FSelection = nullptr;
    ++FCallbackDepth;
    delete FColumns;
    FColumns = nullptr;
    delete FItems;
    FItems = nullptr;
}

QAbstractItemView *ListView::currentView() const
{
    if (FStyle == ListViewStyle::Report)
        return FReport;
    return FIcons;
}

void ListView::setViewStyle(ListViewStyle value)
{
    FStyle = value;
    applyStyle();
}

void ListView::applyStyle()
{
    if (!FReport)
        return;
    const bool report = FStyle == ListViewStyle::Report;
    FStack->setCurrentWidget(report ? static_cast<QWidget *>(FReport) : FIcons);
    setFocusProxy(report ? static_cast<QWidget *>(FReport) : FIcons);
    const QPixmap large = events.image ? events.image(ListImageKind::Large, 0, -1) : QPixmap();
    const QPixmap small = events.image ? events.image(ListImageKind::Small, 0, -1) : QPixmap();
    const QSize smallSize = small.isNull() ? QSize(16, 16) : small.size();
    switch (FStyle) {
    case ListViewStyle::Icon:
        FIcons->setViewMode(QListView::IconMode);
        FIcons->setFlow(FIconArrangement == ListIconArrangement::Top ? QListView::LeftToRight
                                                                     : QListView::TopToBottom);
        FIcons->setWrapping(true);
        FIcons->setMovement(FAutoArrange ? QListView::Static : QListView::Free);
        FIcons->setWordWrap(FWrapText);
        FIcons->setIconSize(large.isNull() ? QSize(32, 32) : large.size());
        FIcons->setSpacing(4);
        break;
    case ListViewStyle::SmallIcon:
        FIcons->setViewMode(QListView::ListMode);
        FIcons->setFlow(QListView::LeftToRight);
        FIcons->setWrapping(true);
        FIcons->setIconSize(smallSize);
        FIcons->setSpacing(2);
        break;
    case ListViewStyle::List:
        FIcons->setViewMode(QListView::ListMode);
        FIcons->setFlow(QListView::TopToBottom);
        FIcons->setWrapping(true);
        FIcons->setIconSize(smallSize);
        FIcons->setSpacing(1);
        break;
    case ListViewStyle::Report:
        FReport->setIconSize(smallSize);
        break;
    }
    // A virtual list must not ask for every row to lay itself out.
    FIcons->setUniformItemSizes(FOwnerData);
    FReport->header()->setVisible(FShowColumnHeaders);
    FReport->header()->setSectionsClickable(FColumnClick);
    const QAbstractItemView::SelectionMode mode =
        FMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    FReport->setSelectionMode(mode);
    FIcons->setSelectionMode(mode);
    const QFrame::Shape frame = FBordered ? QFrame::StyledPanel : QFrame::NoFrame;
    FReport->setFrameShape(frame);
    FIcons->setFrameShape(frame);
    FReport->setAttribute(Qt::WA_Hover, FHotTrack);
    FIcons->setAttribute(Qt::WA_Hover, FHotTrack);
    FReport->setMouseTracking(FHotTrack);
    FIcons->setMouseTracking(FHotTrack);
    syncHeader();
    FReport->viewport()->update();
    FIcons->viewport()->update();
}

void ListView::applyEditTriggers()
{
    const QAbstractItemView::EditTriggers triggers =
        FReadOnly ? QAbstractItemView::NoEditTriggers
                  : QAbstractItemView::EditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    FReport->setEditTriggers(triggers);
    FIcons->setEditTriggers(triggers);
}

void ListView::setOwnerData(bool value)
{
    if (value == FOwnerData)
        return;
    // The items of one mode mean nothing in the other.
    if (!value)
        FItems->setCount(0);
    else
        FItems->clear();
    FOwnerData = value;
    FItems->FVirtualCount = 0;
    FItems->structureChanged();
    applyStyle();
}

void ListView::setOwnerDraw(bool value)
{
    FOwnerDraw = value;
    currentView()->viewport()->update();
}

void ListView::setCheckboxes(bool value)
{
    FCheckboxes = value;
    FItems->FModel->rowsChanged(0, FItems->count() - 1);
}

void ListView::setGridLines(bool value)
{
    FGridLines = value;
    currentView()->viewport()->update();
}

void ListView::setRowSelect(bool value)
{
    FRowSelect = value;
    currentView()->viewport()->update();
}

void ListView::setMultiSelect(bool value)
{
    FMultiSelect = value;
    applyStyle();
}

void ListView::setReadOnly(bool value)
{
    FReadOnly = value;
    applyEditTriggers();
}

void ListView::setHideSelection(bool value)
{
    FHideSelection = value;
    currentView()->viewport()->update();
}

void ListView::setShowColumnHeaders(bool value)
{
    FShowColumnHeaders = value;
    applyStyle();
}

void ListView::setColumnClick(bool value)
{
    FColumnClick = value;
    applyStyle();
}

void ListView::setHotTrack(bool value)
{
    FHotTrack = value;
    applyStyle();
}

void ListView::setBordered(bool value)
{
    FBordered = value;
    applyStyle();
}

void ListView::setSortType(ListSortType value)
{
    FSortType = value;
    if (value != ListSortType::None)
        FItems->sort();
}

void ListView::setIconArrangement(ListIconArrangement value)
{
    FIconArrangement = value;
    applyStyle();
}

void ListView::setAutoArrange(bool value)
{
    FAutoArrange = value;
    applyStyle();
}

void ListView::setWrapText(bool value)
{
    FWrapText = value;
    applyStyle();
}

void ListView::imagesChanged()
{
    applyStyle();
}

void ListView::syncHeader()
{
    if (!FReport || !FColumns)
        return;
    QHeaderView *header = FReport->header();
    FSyncingHeader = true;
    for (int i = 0; i < FColumns->count(); ++i) {
        const ListColumn *column = FColumns->at(i);
        header->setSectionResizeMode(i, column->autoSize() ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (!column->autoSize())
            header->resizeSection(i, column->width());
    }
    FSyncingHeader = false;
}

void ListView::columnsChanged()
{
    if (!FReport || !FItems)
        return;
    FItems->FModel->headersChanged();
    syncHeader();
}

void ListView::headerResized(int section, int, int newSize)
{
    if (FSyncingHeader || !FColumns)
        return;
    ListColumn *column = FColumns->at(section);
    if (!column || column->autoSize())
        return;
    const int width = column->clamped(newSize);
    column->FWidth = width;
    if (width != newSize) {
        FSyncingHeader = true;
        FReport->header()->resizeSection(section, width);
        FSyncingHeader = false;
    }
}

void ListView::currentChanged(int row, int previous)
{
    if (FQuiet || FOwnerData || !events.change)
        return;
    ListItem *old = FItems->at(previous);
    ListItem *now = FItems->at(row);
    if (old)
        events.change(old, ListItemChange::State);
    if (now && FItems->indexOf(now) >= 0)
        events.change(now, ListItemChange::State);
}

void ListView::beginCallback()
{
    ++FCallbackDepth;
}

void ListView::endCallback()
{
    if (--FCallbackDepth > 0 || !FResetPending)
        return;
    FResetPending = false;
    // Inside a paint the views must not be reset under their own feet: after it, then.
    QPointer<ListView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->FItems && self->FCallbackDepth == 0)
            self->FItems->structureChanged();
    });
}

// ---- Selection, focus ---------------------------------------------------------------------------

bool ListView::isRowSelected(int row) const
{
    if (row < 0 || !FSelection)
        return false;
    return FSelection->isSelected(listview_p::rowIndex(FItems->FModel, row));
}

void ListView::setRowSelected(int row, bool value)
{
    if (row < 0 || !FSelection)
        return;
    const QModelIndex index = listview_p::rowIndex(FItems->FModel, row);
    const QItemSelectionModel::SelectionFlags rows = QItemSelectionModel::Rows;
    if (value && !FMultiSelect)
        FSelection->select(index, QItemSelectionModel::ClearAndSelect | rows);
    else
        FSelection->select(index, (value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | rows);
}

void ListView::clearSelection()
{
    if (FSelection)
        FSelection->select(QItemSelection(), QItemSelectionModel::Clear);
}

int ListView::selectedCount() const
{
    return FSelection ? int(FSelection->selectedRows().size()) : 0;
}

int ListView::firstSelectedRow() const
{
    if (!FSelection)
        return -1;
    int first = -1;
    for (const QModelIndex &index : FSelection->selectedRows()) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

int ListView::focusedRow() const
{
    if (!FSelection)
        return -1;
    const QModelIndex current = FSelection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListView::setFocusedRow(int row)
{
    if (!FSelection)
        return;
    const QModelIndex index = row >= 0 ? listview_p::rowIndex(FItems->FModel, row) : QModelIndex();
    FSelection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void ListView::setDropTargetRow(int row)
{
    FDropTargetRow = row;
    currentView()->viewport()->update();
}

// ---- Geometry -----------------------------------------------------------------------------------

int ListView::rowAt(const QPoint &point) const
{
    QAbstractItemView *view = currentView();
    const QModelIndex index = view->indexAt(view->viewport()->mapFrom(this, point));
    return index.isValid() ? index.row() : -1;
}

QRect ListView::rowRect(int row, ListDisplayCode code) const
{
    QAbstractItemView *view = currentView();
    if (row < 0 || row >= FItems->count())
        return QRect();
    const QModelIndex index = listview_p::rowIndex(FItems->FModel, row);
    QRect item = view->visualRect(index);
    if (item.isEmpty())
        return QRect();
    QRect whole = item;
    if (FStyle == ListViewStyle::Report) {
        for (int c = 1; c < FItems->FModel->columnCount(); ++c)
            whole = whole.united(view->visualRect(index.sibling(row, c)));
    }
    const QSize icon = view->iconSize();
    QRect iconRect;
    QRect labelRect;
    if (FStyle == ListViewStyle::Icon) {
        iconRect = QRect(item.left(), item.top(), item.width(), std::min(item.height(), icon.height() + 4));
        labelRect = QRect(item.left(), iconRect.bottom() + 1, item.width(), item.height() - iconRect.height());
    } else {
        iconRect = QRect(item.left(), item.top(), std::min(item.width(), icon.width() + 4), item.height());
        labelRect = QRect(iconRect.right() + 1, item.top(), item.width() - iconRect.width(), item.height());
    }
    QRect result;
    switch (code) {
    case ListDisplayCode::Bounds:
        result = whole;
        break;
    case ListDisplayCode::Icon:
        result = iconRect;
        break;
    case ListDisplayCode::Label:
        result = labelRect;
        break;
    case ListDisplayCode::SelectBounds:
        result = iconRect.united(labelRect);
        break;
    }
    return result.translated(view->viewport()->mapTo(this, QPoint(0, 0)));
}

unsigned ListView::hitTest(const QPoint &point) const
{
    unsigned bits = 0;
    if (point.y() < 0)
        bits |= lhtAbove;
    if (point.y() >= height())
        bits |= lhtBelow;
    if (point.x() < 0)
        bits |= lhtToLeft;
    if (point.x() >= width())
        bits |= lhtToRight;
    if (bits)
        return bits;
    const int row = rowAt(point);
    if (row < 0)
        return lhtNowhere;
    if (rowRect(row, ListDisplayCode::Icon).contains(point))
        return lhtOnItem | lhtOnIcon;
    if (rowRect(row, ListDisplayCode::Label).contains(point))
        return lhtOnItem | lhtOnLabel;
    return lhtOnItem;
}

int ListView::topRow() const
{
    QAbstractItemView *view = currentView();
    const QModelIndex index = view->indexAt(QPoint(1, 1));
    return index.isValid() ? index.row() : -1;
}

int ListView::rowSize() const
{
    QAbstractItemView *view = currentView();
    if (FItems->count() > 0) {
        const QRect first = view->visualRect(listview_p::rowIndex(FItems->FModel, 0));
        if (first.height() > 0)
            return first.height();
    }
    return std::max(view->fontMetrics().height() + 4, view->iconSize().height());
}

int ListView::visibleRowCount() const
{
    QAbstractItemView *view = currentView();
    const int height = view->viewport()->height();
    if (FStyle == ListViewStyle::Report || FStyle == ListViewStyle::List)
        return std::max(0, height / std::max(1, rowSize()));
    // Icons: how many fit.
    QSize cell(1, 1);
    if (FItems->count() > 0)
        cell = view->visualRect(listview_p::rowIndex(FItems->FModel, 0)).size().expandedTo(QSize(1, 1));
    return std::max(0, view->viewport()->width() / cell.width()) * std::max(0, height / cell.height());
}

QPoint ListView::viewOrigin() const
{
    QAbstractItemView *view = currentView();
    return QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
}

void ListView::scrollBy(int dx, int dy)
{
    QAbstractItemView *view = currentView();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + dx);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + dy);
}

void ListView::ensureRowVisible(int row, bool partialOk)
{
    QAbstractItemView *view = currentView();
    const QModelIndex index = listview_p::rowIndex(FItems->FModel, row);
    if (partialOk && view->viewport()->rect().intersects(view->visualRect(index)))
        return;
    view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

QPoint ListView::rowPosition(int row) const
{
    const QRect rect = rowRect(row, ListDisplayCode::Bounds);
    return rect.isNull() ? QPoint() : rect.topLeft();
}

void ListView::setRowPosition(int row, const QPoint &position)
{
    if (FStyle != ListViewStyle::Icon || FAutoArrange || row < 0)
        return;
    const QPoint contents = position - FIcons->viewport()->mapTo(this, QPoint(0, 0)) + viewOrigin();
    FIcons->placeItem(listview_p::rowIndex(FItems->FModel, row), contents);
}

void ListView::arrange(ListArrangement code)
{
    switch (code) {
    case ListArrangement::AlignLeft:
    case ListArrangement::AlignRight:
        FIcons->setFlow(QListView::TopToBottom);
        break;
    case ListArrangement::AlignTop:
    case ListArrangement::AlignBottom:
        FIcons->setFlow(QListView::LeftToRight);
        break;
    case ListArrangement::SnapToGrid:
        FIcons->setGridSize(FIcons->iconSize() + QSize(32, 24));
        break;
    case ListArrangement::Default:
        break;
    }
    FIcons->doItemsLayout();
}

int ListView::stringWidth(const QString &text) const
{
    return currentView()->fontMetrics().horizontalAdvance(text);
}

int ListView::nearestRow(const QPoint &point, ListSearchDirection direction) const
{
    int best = -1;
    qint64 bestDistance = LLONG_MAX;
    const int count = FItems->count();
    int from = 0;
    int to = count - 1;
    if (FOwnerData) {
        // Only rows on screen: the others were never asked for.
        from = std::max(0, topRow());
        to = std::min(count - 1, from + visibleRowCount() + 1);
    }
    for (int row = from; row <= to; ++row) {
        const QRect rect = rowRect(row, ListDisplayCode::Bounds);
        if (rect.isNull())
            continue;
        const QPoint c = rect.center();
        bool inDirection = true;
        switch (direction) {
        case ListSearchDirection::Left: inDirection = c.x() < point.x(); break;
        case ListSearchDirection::Right: inDirection = c.x() > point.x(); break;
        case ListSearchDirection::Above: inDirection = c.y() < point.y(); break;
        case ListSearchDirection::Below: inDirection = c.y() > point.y(); break;
        case ListSearchDirection::All: break;
        }
        if (!inDirection)
            continue;
        const qint64 dx = c.x() - point.x();
        const qint64 dy = c.y() - point.y();
        const qint64 distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = row;
        }
    }
    return best;
}

int ListView::nextRow(int start, ListSearchDirection direction, unsigned states) const
{
    const int count = FItems->count();
    auto matches = [&](int row) {
        unsigned has = 0;
        const ListItem *item = FOwnerData ? nullptr : FItems->at(row);
        if (item && item->cut())
            has |= lisCut;
        if (row == FDropTargetRow)
            has |= lisDropHilited;
        if (row == focusedRow())
            has |= lisFocused;
        if (isRowSelected(row))
            has |= lisSelected;
        // The empty state (isNone) matches every row.
        return (has & states) == (states & ~1u);
    };
    if (direction == ListSearchDirection::All) {
        for (int row = std::max(-1, start) + 1; row < count; ++row) {
            if (matches(row))
                return row;
        }
        return -1;
    }
    const QRect from = start >= 0 ? rowRect(start, ListDisplayCode::Bounds) : QRect();
    const QPoint origin = from.isNull() ? QPoint(0, 0) : from.center();
    int best = -1;
    qint64 bestDistance = LLONG_MAX;
    for (int row = 0; row < count; ++row) {
        if (row == start || !matches(row))
            continue;
        const QPoint c = rowRect(row, ListDisplayCode::Bounds).center();
        bool inDirection = false;
        switch (direction) {
        case ListSearchDirection::Left: inDirection = c.x() < origin.x(); break;
        case ListSearchDirection::Right: inDirection = c.x() > origin.x(); break;
        case ListSearchDirection::Above: inDirection = c.y() < origin.y(); break;
        case ListSearchDirection::Below: inDirection = c.y() > origin.y(); break;
        case ListSearchDirection::All: break;
        }
        if (!inDirection)
            continue;
        const qint64 dx = c.x() - origin.x();
        const qint64 dy = c.y() - origin.y();
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = row;
        }
    }
    return best;
}

int ListView::findCaption(int start, const QString &text, bool partial, bool inclusive, bool wrap) const
{
    const int count = FItems->count();
    if (count == 0)
        return -1;
    if (FOwnerData) {
        if (!events.dataFind)
            return -1;
        return events.dataFind(partial ? ListFindKind::PartialString : ListFindKind::ExactString, text, QPoint(), 0,
                               start, ListSearchDirection::All, wrap, -1);
    }
    auto matches = [&](int row) {
        const QString caption = FItems->at(row)->caption();
        return partial ? caption.startsWith(text, Qt::CaseInsensitive)
                       : caption.compare(text, Qt::CaseInsensitive) == 0;
    };
    const int first = std::clamp(inclusive ? start : start + 1, 0, count);
    for (int row = first; row < count; ++row) {
        if (matches(row))
            return row;
    }
    if (wrap) {
        for (int row = 0; row < std::min(first, count); ++row) {
            if (matches(row))
                return row;
        }
    }
    return -1;
}

void ListView::noteSearch(const QString &text)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - FSearchTime > QApplication::keyboardInputInterval())
        FSearch.clear();
    FSearch += text;
    FSearchTime = now;
}

QString ListView::searchString() const
{
    if (QDateTime::currentMSecsSinceEpoch() - FSearchTime > QApplication::keyboardInputInterval())
        return QString();
    return FSearch;
}

bool ListView::isEditing() const
{
    return FDelegate->editing();
}

bool ListView::editRow(int row)
{
    QAbstractItemView *view = currentView();
    if (FReadOnly || row < 0 || row >= FItems->count())
        return false;
    view->edit(listview_p::rowIndex(FItems->FModel, row));
    return isEditing();
}

void ListView::cancelEdit()
{
    FDelegate->cancel();
}

void ListView::updateRows(int from, int to)
{
    FItems->invalidateRows(from, to);
    currentView()->viewport()->update();
}

} // namespace vcl
