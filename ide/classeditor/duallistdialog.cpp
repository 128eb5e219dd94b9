#include "ide/classeditor/duallistdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace duallistdialog_p {
namespace {

QStringList itemsOf(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// Moves the selected items (or all) of one list to the end of the other, keeping their order.
void moveItems(QListWidget *from, QListWidget *to, bool all)
{
    for (int i = 0; i < from->count();) {
        if (all || from->item(i)->isSelected())
            to->addItem(from->takeItem(i));
        else
            ++i;
    }
}

QToolButton *arrowButton(const char *name, const char *text, const char *hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(text));
    button->setToolTip(QString::fromLatin1(hint));
    button->setMinimumSize(36, 26);
    return button;
}

} // namespace
} // namespace duallistdialog_p

TDualListDialog::TDualListDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DualListDialog"));
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *available = new QLabel(QStringLiteral("&Available:"), this);
    available->setBuddy(SrcList);
    auto *used = new QLabel(QStringLiteral("&Used:"), this);
    used->setBuddy(DstList);

    FInclude = duallistdialog_p::arrowButton("IncBtn", ">", "Use the selected items", this);
    FIncludeAll = duallistdialog_p::arrowButton("IncAllBtn", ">>", "Use every item", this);
    FExclude = duallistdialog_p::arrowButton("ExclBtn", "<", "Take the selected items back", this);
    FExcludeAll = duallistdialog_p::arrowButton("ExclAllBtn", "<<", "Take every item back", this);
    FUp = duallistdialog_p::arrowButton("UpBtn", "", "Move up", this);
    FUp->setArrowType(Qt::UpArrow);
    FDown = duallistdialog_p::arrowButton("DownBtn", "", "Move down", this);
    FDown->setArrowType(Qt::DownArrow);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    // One width for the four, wide enough for the widest caption.
    int width = 36;
    for (QToolButton *button : {FInclude, FIncludeAll, FExclude, FExcludeAll})
        width = std::max({width, button->sizeHint().width(), button->minimumSizeHint().width()});
    for (QToolButton *button : {FInclude, FIncludeAll, FExclude, FExcludeAll}) {
        button->setMinimumWidth(width);
        middle->addWidget(button);
    }
    middle->addStretch(1);
    auto *order = new QVBoxLayout;
    order->addStretch(1);
    order->addWidget(FUp);
    order->addWidget(FDown);
    order->addStretch(1);

    auto *grid = new QGridLayout;
    grid->addWidget(available, 0, 0);
    grid->addWidget(used, 0, 2);
    grid->addWidget(SrcList, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(DstList, 1, 2);
    grid->addLayout(order, 1, 3);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(buttons);
    resize(500, 340);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FInclude, &QToolButton::clicked, this, &TDualListDialog::IncludeSelected);
    connect(FIncludeAll, &QToolButton::clicked, this, &TDualListDialog::IncludeAll);
    connect(FExclude, &QToolButton::clicked, this, &TDualListDialog::ExcludeSelected);
    connect(FExcludeAll, &QToolButton::clicked, this, &TDualListDialog::ExcludeAll);
    connect(FUp, &QToolButton::clicked, this, &TDualListDialog::MoveUp);
    connect(FDown, &QToolButton::clicked, this, &TDualListDialog::MoveDown);
    connect(SrcList, &QListWidget::itemSelectionChanged, this, &TDualListDialog::updateButtons);
    connect(DstList, &QListWidget::itemSelectionChanged, this, &TDualListDialog::updateButtons);
    connect(SrcList, &QListWidget::itemDoubleClicked, this, &TDualListDialog::IncludeSelected);
    connect(DstList, &QListWidget::itemDoubleClicked, this, &TDualListDialog::ExcludeSelected);
    updateButtons();
}

void TDualListDialog::SetList1(const QStringList &items)
{
    SrcList->clear();
    SrcList->addItems(items);
    updateButtons();
}

void TDualListDialog::SetList2(const QStringList &items)
{
    DstList->clear();
    DstList->addItems(items);
    updateButtons();
}

QStringList TDualListDialog::List1() const
{
    return duallistdialog_p::itemsOf(SrcList);
}

QStringList TDualListDialog::List2() const
{
    return duallistdialog_p::itemsOf(DstList);
}

bool TDualListDialog::Execute()
{
    return exec() == QDialog::Accepted;
}

void TDualListDialog::IncludeSelected()
{
    duallistdialog_p::moveItems(SrcList, DstList, false);
    updateButtons();
}

void TDualListDialog::IncludeAll()
{
    duallistdialog_p::moveItems(SrcList, DstList, true);
    updateButtons();
}

void TDualListDialog::ExcludeSelected()
{
    duallistdialog_p::moveItems(DstList, SrcList, false);
    updateButtons();
}

void TDualListDialog::ExcludeAll()
{
    duallistdialog_p::moveItems(DstList, SrcList, true);
    updateButtons();
}

void TDualListDialog::MoveUp()
{
    for (int i = 1; i < DstList->count(); ++i) {
        if (DstList->item(i)->isSelected() && !DstList->item(i - 1)->isSelected()) {
            QListWidgetItem *item = DstList->takeItem(i);
            DstList->insertItem(i - 1, item);
            item->setSelected(true);
        }
    }
    updateButtons();
}

void TDualListDialog::MoveDown()
{
    for (int i = DstList->count() - 2; i >= 0; --i) {
        if (DstList->item(i)->isSelected() && !DstList->item(i + 1)->isSelected()) {
            QListWidgetItem *item = DstList->takeItem(i);
            DstList->insertItem(i + 1, item);
            item->setSelected(true);
        }
    }
    updateButtons();
}

void TDualListDialog::updateButtons()
{
    const bool srcSelected = !SrcList->selectedItems().isEmpty();
    const bool dstSelected = !DstList->selectedItems().isEmpty();
    FInclude->setEnabled(srcSelected);
    FIncludeAll->setEnabled(SrcList->count() > 0);
    FExclude->setEnabled(dstSelected);
    FExcludeAll->setEnabled(DstList->count() > 0);
    FUp->setEnabled(dstSelected);
    FDown->setEnabled(dstSelected);
}
