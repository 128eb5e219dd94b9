#include "platform/vcl/listbox.h"

#include "core/errors.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vcl {

namespace listbox_p {
namespace {

constexpr int ObjectRole = Qt::UserRole + 1;

class ListBoxDelegate : public QStyledItemDelegate {
public:
    explicit ListBoxDelegate(ListBox *box) : QStyledItemDelegate(box), FBox(box) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool ownerDraw = FBox->style() != ListBoxStyle::Standard && FBox->style() != ListBoxStyle::Virtual;
        if (!ownerDraw || !FBox->onDrawItem) {
            QStyleOptionViewItem o(option);
            if (FBox->tabWidth() > 0)
                o.text = index.data().toString();
            QStyledItemDelegate::paint(painter, o, index);
            return;
        }
        unsigned state = 0;
        if (option.state & QStyle::State_Selected)
            state |= dsbSelected;
        if (!(option.state & QStyle::State_Enabled))
            state |= dsbDisabled;
        if (option.state & QStyle::State_HasFocus)
            state |= dsbFocused;
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            state |= dsbChecked;
        // The owner starts from the control's background, as the classic box gives it.
        painter->fillRect(option.rect, option.palette.brush((option.state & QStyle::State_Selected)
                                                                ? QPalette::Highlight
                                                                : QPalette::Base));
        painter->save();
        FBox->onDrawItem(index.row(), option.rect, state, *painter);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        switch (FBox->style()) {
        case ListBoxStyle::OwnerDrawFixed:
        case ListBoxStyle::VirtualOwnerDraw:
            size.setHeight(FBox->itemHeight());
            break;
        case ListBoxStyle::OwnerDrawVariable: {
            int height = FBox->itemHeight();
            if (FBox->onMeasureItem)
                FBox->onMeasureItem(index.row(), height);
            size.setHeight(std::max(0, height));
            break;
        }
        default:
            break;
        }
        return size;
    }

private:
    ListBox *FBox;
};

} // namespace
} // namespace listbox_p

ListBox::ListBox(QWidget *parent, bool checkable) : QListWidget(parent), FCheckable(checkable)
{
    setItemDelegate(new listbox_p::ListBoxDelegate(this));
    setUniformItemSizes(false);
    applySelectionMode();
    QObject::connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        if (FSetting == 0 && FCheckable && onClickCheck)
            onClickCheck();
    });
    resize(121, 97);
}

void ListBox::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw KorvelError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void ListBox::applyItemFlags(QListWidgetItem *item) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FCheckable) {
        flags |= Qt::ItemIsUserCheckable;
        if (FAllowGrayed)
            flags |= Qt::ItemIsUserTristate;
    }
    item->setFlags(flags);
}

QString ListBox::line(int index) const
{
    checkIndex(index);
    return item(index)->text();
}

void ListBox::setLine(int index, const QString &text)
{
    checkIndex(index);
    ++FSetting;
    item(index)->setText(text);
    --FSetting;
}

int ListBox::objectOf(int index) const
{
    checkIndex(index);
    return item(index)->data(listbox_p::ObjectRole).toInt();
}

void ListBox::setObjectOf(int index, int object)
{
    checkIndex(index);
    ++FSetting;
    item(index)->setData(listbox_p::ObjectRole, object);
    --FSetting;
}

int ListBox::insertLine(int index, const QString &text, int object)
{
    if (FSorted) {
        index = 0;
        while (index < count() && QString::compare(item(index)->text(), text, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    index = std::clamp(index, 0, count());
    ++FSetting;
    auto *entry = new QListWidgetItem(text);
    entry->setData(listbox_p::ObjectRole, object);
    applyItemFlags(entry);
    if (FCheckable)
        entry->setCheckState(Qt::Unchecked);
    insertItem(index, entry);
    --FSetting;
    return index;
}

void ListBox::setStyle(ListBoxStyle value)
{
    FStyle = value;
    doItemsLayout();
    viewport()->update();
}

void ListBox::setItemHeight(int value)
{
    FItemHeight = std::max(1, value);
    doItemsLayout();
}

void ListBox::setColumns(int value)
{
    FColumns = std::max(0, value);
    // Several columns: the lines run down and wrap into the next column.
    setFlow(FColumns > 0 ? QListView::TopToBottom : QListView::TopToBottom);
    setWrapping(FColumns > 0);
    setResizeMode(QListView::Adjust);
    doItemsLayout();
}

void ListBox::setTabWidth(int value)
{
    FTabWidth = std::max(0, value);
    viewport()->update();
}

void ListBox::setSorted(bool value)
{
    FSorted = value;
    if (value)
        sortItems(Qt::AscendingOrder);
}

void ListBox::applySelectionMode()
{
    if (!FMultiSelect)
        setSelectionMode(QAbstractItemView::SingleSelection);
    else
        setSelectionMode(FExtendedSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::MultiSelection);
}

void ListBox::setMultiSelect(bool value)
{
    FMultiSelect = value;
    applySelectionMode();
}

void ListBox::setExtendedSelect(bool value)
{
    FExtendedSelect = value;
    applySelectionMode();
}

void ListBox::setItemIndex(int value)
{
    if (value < 0 || value >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(value);
}

int ListBox::selCount() const
{
    // A single-selection box answers -1, as the classic one does.
    if (!FMultiSelect)
        return -1;
    return int(selectedItems().size());
}

int ListBox::topIndex() const
{
    const QModelIndex index = indexAt(QPoint(1, 1));
    return index.isValid() ? index.row() : 0;
}

void ListBox::setTopIndex(int value)
{
    if (value >= 0 && value < count())
        scrollToItem(item(value), QAbstractItemView::PositionAtTop);
}

bool ListBox::isItemSelected(int index) const
{
    checkIndex(index);
    return item(index)->isSelected();
}

void ListBox::setItemSelected(int index, bool value)
{
    checkIndex(index);
    item(index)->setSelected(value);
}

QRect ListBox::itemRect(int index) const
{
    checkIndex(index);
    return visualItemRect(item(index));
}

int ListBox::itemAtPos(const QPoint &point, bool existing) const
{
    const QModelIndex index = indexAt(point);
    if (index.isValid())
        return index.row();
    if (existing)
        return -1;
    return count();
}

void ListBox::setAllowGrayed(bool value)
{
    FAllowGrayed = value;
    ++FSetting;
    for (int i = 0; i < count(); ++i)
        applyItemFlags(item(i));
    --FSetting;
}

CheckState ListBox::checkState(int index) const
{
    checkIndex(index);
    switch (item(index)->checkState()) {
    case Qt::Checked: return CheckState::Checked;
    case Qt::PartiallyChecked: return CheckState::Grayed;
    default: return CheckState::Unchecked;
    }
}

void ListBox::setCheckState(int index, CheckState state)
{
    checkIndex(index);
    ++FSetting;
    item(index)->setCheckState(state == CheckState::Checked  ? Qt::Checked
                               : state == CheckState::Grayed ? Qt::PartiallyChecked
                                                             : Qt::Unchecked);
    --FSetting;
}

} // namespace vcl
