#pragma once
// The list view's inner classes, shared by its two source files (listview.cpp: items, columns and
// the model; listviewwidget.cpp: the views, the delegate, the selection and the control).

#include "platform/vcl/listview.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <set>

namespace vcl {

namespace listview_p {

// Rows a virtual list keeps once asked for; the rows on screen are far fewer.
constexpr int RowCacheSize = 512;

inline QModelIndex rowIndex(const QAbstractItemModel *model, int row, int column = 0)
{
    return model->index(row, column);
}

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

} // namespace vcl
