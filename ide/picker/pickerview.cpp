#include "ide/picker/pickerview.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace pickerview_p {
namespace {

struct Badge {
    const char *small;  // the letter of the 16-pixel picture
    const char *large;  // the text of the 32-pixel one
    QRgb colour;
};

// Index 0 (folders) is the style's own folder picture.
const Badge kBadges[PickerImageCount] = {
    {"", "", 0},
    {"B", "BAS", qRgb(0x8e, 0x44, 0xad)},
    {"C", "CLS", qRgb(0x2e, 0x6d, 0xb4)},
    {"#", "INC", qRgb(0x16, 0x8a, 0x7a)},
    {"I", "INT", qRgb(0x5d, 0x6d, 0x7e)},
    {"M", "MAC", qRgb(0x27, 0x8c, 0x3c)},
    {"W", "CSP", qRgb(0xd3, 0x6b, 0x12)},
    {"R", "CSR", qRgb(0x9c, 0x5b, 0x2e)},
    {"^", "GLB", qRgb(0xb0, 0x30, 0x3a)},
    {"P", "PRJ", qRgb(0x1f, 0x7a, 0x9c)},
};

// A sheet with a folded corner and a coloured label across its lower half.
QPixmap sheet(int size, const Badge &badge)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal left = s * 0.16, right = s * 0.84, top = s * 0.04, bottom = s * 0.96, fold = s * 0.25;
    QPainterPath page;
    page.moveTo(left, top);
    page.lineTo(right - fold, top);
    page.lineTo(right, top + fold);
    page.lineTo(right, bottom);
    page.lineTo(left, bottom);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x70, 0x78, 0x80), s >= 32 ? 1.2 : 1.0));
    p.setBrush(QColor(0xfb, 0xfb, 0xfb));
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    p.setBrush(QColor(0xd8, 0xdc, 0xe0));
    p.drawPath(corner);
    if (s >= 32) {
        // A few text lines above the label.
        p.setPen(QPen(QColor(0xb8, 0xbe, 0xc4), 1.0));
        for (qreal y = top + fold + 3; y < s * 0.48; y += 3)
            p.drawLine(QPointF(left + 3, y), QPointF(right - 3, y));
    }
    const QRectF label(s * 0.02, s >= 32 ? s * 0.52 : s * 0.40, s * 0.96, s >= 32 ? s * 0.36 : s * 0.56);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(badge.colour));
    p.drawRoundedRect(label, s * 0.08, s * 0.08);
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(s >= 32 ? 10 : 9);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(label, Qt::AlignCenter, QString::fromLatin1(s >= 32 ? badge.large : badge.small));
    return pixmap;
}

} // namespace
} // namespace pickerview_p

QIcon PickerImage(int index)
{
    static QList<QIcon> images;
    if (images.isEmpty()) {
        for (int i = 0; i < PickerImageCount; ++i) {
            if (i == piCSPFolder) {
                images.append(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
                continue;
            }
            QIcon icon;
            icon.addPixmap(pickerview_p::sheet(16, pickerview_p::kBadges[i]));
            icon.addPixmap(pickerview_p::sheet(32, pickerview_p::kBadges[i]));
            images.append(icon);
        }
    }
    return index >= 0 && index < images.size() ? images.at(index) : QIcon();
}

// ---- TPickerItemModel ------------------------------------------------------------------------------

int TPickerItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

int TPickerItemModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TPickerItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TPickerItem &item = Item(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() == 0 ? item.Caption : item.TypeText;
    if (role == Qt::DecorationRole && index.column() == 0)
        return PickerImage(item.ImageIndex);
    return {};
}

QVariant TPickerItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Name") : QStringLiteral("Type");
}

void TPickerItemModel::BeginUpdate()
{
    if (FUpdating++ == 0)
        beginResetModel();
}

void TPickerItemModel::EndUpdate()
{
    if (FUpdating > 0 && --FUpdating == 0)
        endResetModel();
}

void TPickerItemModel::Clear()
{
    if (FUpdating) {
        FItems.clear();
        return;
    }
    beginResetModel();
    FItems.clear();
    endResetModel();
}

int TPickerItemModel::Append(TPickerItem item)
{
    Insert(Count(), std::move(item));
    return Count() - 1;
}

void TPickerItemModel::Insert(int row, TPickerItem item)
{
    row = std::clamp(row, 0, Count());
    if (!FUpdating)
        beginInsertRows(QModelIndex(), row, row);
    FItems.insert(FItems.begin() + row, std::move(item));
    if (!FUpdating)
        endInsertRows();
}

void TPickerItemModel::SortByCaption()
{
    if (!FUpdating)
        beginResetModel();
    std::stable_sort(FItems.begin(), FItems.end(), [](const TPickerItem &a, const TPickerItem &b) {
        const int folded = a.Caption.compare(b.Caption, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.Caption < b.Caption;
    });
    if (!FUpdating)
        endResetModel();
}

int TPickerItemModel::FindCaption(const QString &text, int from, bool wrap) const
{
    const int count = Count();
    for (int n = 0; n < count; ++n) {
        const int row = from + n;
        if (row >= count && !wrap)
            break;
        if (Item(row % count).Caption.startsWith(text, Qt::CaseInsensitive))
            return row % count;
    }
    return -1;
}

int TPickerItemModel::IndexOfCaption(const QString &text) const
{
    for (int row = 0; row < Count(); ++row) {
        if (Item(row).Caption == text)
            return row;
    }
    return -1;
}

// ---- TPickerListView -------------------------------------------------------------------------------

TPickerListView::TPickerListView(QWidget *parent)
    : QWidget(parent), FModel(new TPickerItemModel(this)), FSelection(new QItemSelectionModel(FModel, this)),
      FStack(new QStackedWidget(this)), FList(new QListView), FReport(new QTreeView)
{
    FList->setObjectName(QStringLiteral("lvItemsIcons"));
    FReport->setObjectName(QStringLiteral("lvItemsDetails"));
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(FList), static_cast<QAbstractItemView *>(FReport)}) {
        view->setModel(FModel);
        view->setSelectionModel(FSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        // Emitted once the view has selected the item under the mouse.
        connect(view, &QAbstractItemView::doubleClicked, this, &TPickerListView::doubleClicked);
        FStack->addWidget(view);
    }
    FList->setUniformItemSizes(true);
    FList->setLayoutMode(QListView::Batched);
    FList->setBatchSize(500);
    FList->setMovement(QListView::Static);
    FList->setResizeMode(QListView::Adjust);
    FList->setTextElideMode(Qt::ElideRight);
    FReport->setRootIsDecorated(false);
    FReport->setItemsExpandable(false);
    FReport->setUniformRowHeights(true);
    FReport->setAllColumnsShowFocus(true);
    FReport->setIconSize(QSize(16, 16));
    FReport->header()->setSectionsClickable(false);
    FReport->header()->setStretchLastSection(true);
    FReport->setColumnWidth(0, 200);
    FReport->setColumnWidth(1, 170);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FStack);
    setFocusProxy(FList);
    SetMultiSelect(false);
    SetViewStyle(vsList);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TPickerListView::updateGrid);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TPickerListView::updateGrid);
}

void TPickerListView::updateGrid()
{
    if (FStyle == vsReport)
        return;
    // Only the longest captions can be the widest: measuring those is enough for any list.
    qsizetype longest = 0;
    for (int row = 0; row < FModel->Count(); ++row)
        longest = std::max(longest, FModel->Item(row).Caption.size());
    const QFontMetrics metrics(FList->font());
    int widest = 0;
    int measured = 0;
    for (int row = 0; row < FModel->Count() && measured < 50; ++row) {
        const QString &caption = FModel->Item(row).Caption;
        if (caption.size() + 3 < longest)
            continue;
        widest = std::max(widest, metrics.horizontalAdvance(caption));
        ++measured;
    }
    if (FStyle == vsIcon) {
        FList->setGridSize(QSize(std::clamp(widest + 12, 80, 160), 32 + metrics.height() + 14));
        return;
    }
    FList->setGridSize(QSize(std::clamp(widest + 16 + 16, 100, 360), std::max(metrics.height(), 16) + 4));
}

void TPickerListView::SetViewStyle(TViewStyle style)
{
    FStyle = style;
    const bool focused = CurrentView()->hasFocus();
    if (style == vsReport) {
        FStack->setCurrentWidget(FReport);
        setFocusProxy(FReport);
        FReport->viewport()->update();
    } else {
        FList->setUniformItemSizes(style == vsList);
        FList->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
        FList->setIconSize(style == vsIcon ? QSize(32, 32) : QSize(16, 16));
        FList->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
        FList->setWrapping(true);
        FList->setWordWrap(false);
        FList->setSpacing(style == vsIcon ? 6 : 1);
        FList->setTextElideMode(style == vsIcon ? Qt::ElideMiddle : Qt::ElideRight);
        FList->setMovement(QListView::Static);
        updateGrid();
        FStack->setCurrentWidget(FList);
        setFocusProxy(FList);
    }
    if (focused)
        CurrentView()->setFocus();
    const int current = Selected();
    if (current >= 0)
        MakeVisible(current);
}

void TPickerListView::SetMultiSelect(bool multiSelect)
{
    FMultiSelect = multiSelect;
    const auto mode = multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    FList->setSelectionMode(mode);
    FReport->setSelectionMode(mode);
}

QList<int> TPickerListView::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : FSelection->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TPickerListView::Selected() const
{
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void TPickerListView::ClearSelection()
{
    FSelection->clearSelection();
}

void TPickerListView::SetRowSelected(int row, bool selected)
{
    if (row < 0 || row >= FModel->Count())
        return;
    FSelection->select(FModel->index(row, 0),
                       (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void TPickerListView::SelectOnly(int row)
{
    if (row < 0 || row >= FModel->Count())
        return;
    FSelection->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    MakeVisible(row);
}

void TPickerListView::MakeVisible(int row)
{
    if (row >= 0 && row < FModel->Count())
        CurrentView()->scrollTo(FModel->index(row, 0));
}

QAbstractItemView *TPickerListView::CurrentView() const
{
    return FStyle == vsReport ? static_cast<QAbstractItemView *>(FReport) : static_cast<QAbstractItemView *>(FList);
}

bool TPickerListView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (watched == FList->viewport() || watched == FReport->viewport())
            Q_EMIT mouseReleased();
        break;
    case QEvent::KeyRelease:
        if (watched == FList || watched == FReport)
            Q_EMIT keyReleased();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
