#include "platform/vcl/listview_p.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace vcl {

// ---- Views, delegate, selection -----------------------------------------------------------------

void ListReportView::keyboardSearch(const QString &search)
{
    if (!FOwner->virtualSearch(search, currentIndex().row()))
        QTreeView::keyboardSearch(search);
}

void ListReportView::paintEvent(QPaintEvent *event)
{
    if (FOwner->paintStarts(*this))
        QTreeView::paintEvent(event);
}

void ListIconView::keyboardSearch(const QString &search)
{
    if (!FOwner->virtualSearch(search, currentIndex().row()))
        QListView::keyboardSearch(search);
}

void ListIconView::paintEvent(QPaintEvent *event)
{
    if (FOwner->paintStarts(*this))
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
        state |= dsbSelected;
    if (!(o.state & QStyle::State_Enabled))
        state |= dsbDisabled;
    if (item->checked())
        state |= dsbChecked;
    if (o.state & QStyle::State_HasFocus)
        state |= dsbFocused;
    if (o.state & QStyle::State_MouseOver)
        state |= dsbHot;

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
    if (const unsigned outside = outsideHitBits(*this, point))
        return outside;
    const int row = rowAt(point);
    if (row < 0)
        return htbNowhere;
    if (rowRect(row, ListDisplayCode::Icon).contains(point))
        return htbOnItem | htbOnIcon;
    if (rowRect(row, ListDisplayCode::Label).contains(point))
        return htbOnItem | htbOnLabel;
    return htbOnItem;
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

bool ListView::virtualSearch(const QString &search, int current)
{
    noteSearch(search);
    if (!FOwnerData)
        return false;
    if (events.dataFind) {
        const int row = events.dataFind(ListFindKind::PartialString, searchString(), QPoint(), 0, std::max(0, current),
                                        ListSearchDirection::All, true, -1);
        if (row >= 0)
            setFocusedRow(row);
    }
    return true;
}

bool ListView::paintStarts(QAbstractItemView &view)
{
    FDelegate->startPaint();
    // A virtual list hints the server which rows are coming.
    if (FOwnerData && events.dataHint && FItems->count() > 0) {
        const QModelIndex first = view.indexAt(QPoint(1, 1));
        const QModelIndex last = view.indexAt(QPoint(1, view.viewport()->height() - 2));
        events.dataHint(first.isValid() ? first.row() : 0, last.isValid() ? last.row() : FItems->count() - 1);
    }
    if (!events.customDraw)
        return true;
    QPainter painter(view.viewport());
    return events.customDraw(view.viewport()->rect(), painter);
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
