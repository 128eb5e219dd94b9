#include "platform/vcl/treeview.h"

#include "core/errors.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vcl {

// ---- Delegate and selection ---------------------------------------------------------------------

class TreeViewDelegate : public QStyledItemDelegate {
public:
    explicit TreeViewDelegate(TreeView *tree) : QStyledItemDelegate(tree), FTree(tree) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *node = static_cast<TreeNode *>(FTree->itemFromIndex(index));
        if (!node) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o(option);
        if (FTree->hideSelection() && !FTree->hasFocus())
            o.state &= ~QStyle::State_Selected;
        if (node == FTree->dropTarget())
            o.state |= QStyle::State_Selected;
        if (FTree->events.customDrawItem) {
            unsigned state = 0;
            if (o.state & QStyle::State_Selected)
                state |= dsbSelected;
            if (!(o.state & QStyle::State_Enabled))
                state |= dsbDisabled;
            if (o.state & QStyle::State_HasFocus)
                state |= dsbFocused;
            if (o.state & QStyle::State_MouseOver)
                state |= dsbHot;
            painter->save();
            const bool defaultDraw = FTree->events.customDrawItem(node, state, *painter);
            painter->restore();
            if (!defaultDraw || !FTree->isLive(node))
                return;
        }
        painter->save();
        if (node->cut())
            painter->setOpacity(0.5);
        QStyledItemDelegate::paint(painter, o, index);
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *node = static_cast<TreeNode *>(FTree->itemFromIndex(index));
        if (!node || FTree->readOnly())
            return nullptr;
        if (FTree->events.editing && !FTree->events.editing(node))
            return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        FEditor = editor;
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        auto *node = static_cast<TreeNode *>(FTree->itemFromIndex(index));
        if (!line || !node)
            return;
        QString text = line->text();
        if (FTree->events.edited)
            FTree->events.edited(node, text);
        if (FTree->isLive(node))
            node->setText(text);
    }

    void finish(bool cancel)
    {
        if (!FEditor)
            return;
        if (!cancel)
            Q_EMIT commitData(FEditor.data());
        Q_EMIT closeEditor(FEditor.data(),
                           cancel ? QAbstractItemDelegate::RevertModelCache : QAbstractItemDelegate::SubmitModelCache);
    }

private:
    TreeView *FTree;
    mutable QPointer<QWidget> FEditor;
};

// The selection moves only when the tree's changing event allows it.
class TreeSelectionModel : public QItemSelectionModel {
public:
    TreeSelectionModel(QAbstractItemModel *model, TreeView *tree) : QItemSelectionModel(model), FTree(tree) {}

    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        select(QItemSelection(index, index), command);
    }
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (FQuiet || FTree->FDestroying || !FTree->events.changing) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        TreeNode *target = nullptr;
        if ((command & QItemSelectionModel::Select) && !selection.isEmpty()) {
            const QModelIndexList indexes = selection.indexes();
            if (!indexes.isEmpty())
                target = static_cast<TreeNode *>(FTree->itemFromIndex(indexes.first()));
        }
        if (target && target != FTree->selectedNode() && !FTree->events.changing(target)) {
            FVetoed = true;
            return;
        }
        QItemSelectionModel::select(selection, command);
    }
    void selectQuietly(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
    {
        const bool was = FQuiet;
        FQuiet = true;
        QItemSelectionModel::select(index, command);
        FQuiet = was;
    }

    bool FVetoed = false;

private:
    TreeView *FTree;
    bool FQuiet = false;
};

namespace treeview_p {
namespace {

void saveExpansion(TreeNode *node, QList<TreeNode *> &expanded)
{
    if (node->isExpanded())
        expanded.append(node);
    for (int i = 0; i < node->childCount(); ++i)
        saveExpansion(node->childAt(i), expanded);
}

// A scope in which expanding and collapsing by the program asks nothing.
class ExpansionGuard {
public:
    explicit ExpansionGuard(int &depth) : FDepth(depth) { ++FDepth; }
    ~ExpansionGuard() { --FDepth; }
    ExpansionGuard(const ExpansionGuard &) = delete;
    ExpansionGuard &operator=(const ExpansionGuard &) = delete;

private:
    int &FDepth;
};

} // namespace
} // namespace treeview_p

// ---- TreeNode -----------------------------------------------------------------------------------

TreeNode::TreeNode(TreeView *tree) : QTreeWidgetItem(QTreeWidgetItem::UserType), FTree(tree)
{
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (tree)
        tree->FLive.insert(this);
}

TreeNode::~TreeNode()
{
    FDeleting = true;
    // Children first, each reporting itself while still in the tree.
    while (childCount() > 0)
        delete child(childCount() - 1);
    TreeView *tree = FTree.data();
    if (tree) {
        if (inTree())
            tree->nodeDying(this);
        if (tree->events.released)
            tree->events.released(this);
        tree->FLive.remove(this);
        if (tree->FDropTarget == this)
            tree->FDropTarget = nullptr;
        if (tree->FLastSelected == this)
            tree->FLastSelected = nullptr;
    }
}

bool TreeNode::inTree() const
{
    return FTree && treeWidget() == FTree.data();
}

void TreeNode::setText(const QString &value)
{
    QTreeWidgetItem::setText(0, value);
}

void TreeNode::setImageIndex(int value)
{
    FImageIndex = value;
    emitDataChanged();
}

void TreeNode::setSelectedIndex(int value)
{
    FSelectedIndex = value;
    emitDataChanged();
}

void TreeNode::setStateIndex(int value)
{
    FStateIndex = value;
    emitDataChanged();
}

void TreeNode::setOverlayIndex(int value)
{
    FOverlayIndex = value;
    emitDataChanged();
}

void TreeNode::setCut(bool value)
{
    FCut = value;
    emitDataChanged();
}

bool TreeNode::dropTarget() const
{
    return FTree && FTree->dropTarget() == this;
}

void TreeNode::setDropTarget(bool value)
{
    if (!FTree)
        return;
    if (value)
        FTree->setDropTarget(this);
    else if (FTree->dropTarget() == this)
        FTree->setDropTarget(nullptr);
}

bool TreeNode::focused() const
{
    return inTree() && FTree->currentItem() == this;
}

void TreeNode::setFocused(bool value)
{
    if (!inTree())
        return;
    if (value)
        FTree->setCurrentItem(this, 0, QItemSelectionModel::NoUpdate);
    else if (FTree->currentItem() == this)
        FTree->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
}

bool TreeNode::selectedNode() const
{
    return inTree() && isSelected();
}

void TreeNode::setSelectedNode(bool value)
{
    if (!inTree())
        return;
    if (value)
        FTree->setSelectedNode(this);
    else if (isSelected())
        FTree->setSelectedNode(nullptr);
}

bool TreeNode::hasChildren() const
{
    switch (childIndicatorPolicy()) {
    case QTreeWidgetItem::ShowIndicator: return true;
    case QTreeWidgetItem::DontShowIndicator: return false;
    default: return childCount() > 0;
    }
}

void TreeNode::setHasChildren(bool value)
{
    setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

void TreeNode::setNodeExpanded(bool value)
{
    if (inTree())
        FTree->setNodeExpanded(this, value);
}

int TreeNode::index() const
{
    if (!inTree())
        return -1;
    if (QTreeWidgetItem *p = QTreeWidgetItem::parent())
        return p->indexOfChild(const_cast<TreeNode *>(this));
    return FTree->indexOfTopLevelItem(const_cast<TreeNode *>(this));
}

int TreeNode::absoluteIndex() const
{
    if (!inTree())
        return -1;
    int n = 0;
    for (const TreeNode *node = FTree->firstNode(); node; node = node->next()) {
        if (node == this)
            return n;
        ++n;
    }
    return -1;
}

int TreeNode::level() const
{
    int n = 0;
    for (QTreeWidgetItem *p = QTreeWidgetItem::parent(); p; p = p->parent())
        ++n;
    return n;
}

bool TreeNode::isVisible() const
{
    if (!inTree())
        return false;
    for (QTreeWidgetItem *p = QTreeWidgetItem::parent(); p; p = p->parent()) {
        if (!p->isExpanded())
            return false;
    }
    return true;
}

TreeNode *TreeNode::nextSibling() const
{
    if (!inTree())
        return nullptr;
    const int i = index();
    if (QTreeWidgetItem *p = QTreeWidgetItem::parent())
        return static_cast<TreeNode *>(p->child(i + 1));
    return static_cast<TreeNode *>(FTree->topLevelItem(i + 1));
}

TreeNode *TreeNode::prevSibling() const
{
    if (!inTree())
        return nullptr;
    const int i = index();
    if (i <= 0)
        return nullptr;
    if (QTreeWidgetItem *p = QTreeWidgetItem::parent())
        return static_cast<TreeNode *>(p->child(i - 1));
    return static_cast<TreeNode *>(FTree->topLevelItem(i - 1));
}

TreeNode *TreeNode::next() const
{
    if (childCount() > 0)
        return firstChild();
    for (const TreeNode *node = this; node; node = node->parentNode()) {
        if (TreeNode *sibling = node->nextSibling())
            return sibling;
    }
    return nullptr;
}

TreeNode *TreeNode::prev() const
{
    TreeNode *sibling = prevSibling();
    if (!sibling)
        return parentNode();
    while (sibling->childCount() > 0)
        sibling = sibling->lastChild();
    return sibling;
}

TreeNode *TreeNode::nextVisible() const
{
    if (!isVisible())
        return nullptr;
    if (isExpanded() && childCount() > 0)
        return firstChild();
    for (const TreeNode *node = this; node; node = node->parentNode()) {
        if (TreeNode *sibling = node->nextSibling())
            return sibling;
    }
    return nullptr;
}

TreeNode *TreeNode::prevVisible() const
{
    if (!isVisible())
        return nullptr;
    TreeNode *sibling = prevSibling();
    if (!sibling)
        return parentNode();
    while (sibling->isExpanded() && sibling->childCount() > 0)
        sibling = sibling->lastChild();
    return sibling;
}

int TreeNode::indexOfChild(const TreeNode *child) const
{
    return child ? QTreeWidgetItem::indexOfChild(const_cast<TreeNode *>(child)) : -1;
}

bool TreeNode::hasAsParent(const TreeNode *node) const
{
    if (!node)
        return false;
    for (const TreeNode *p = parentNode(); p; p = p->parentNode()) {
        if (p == node)
            return true;
    }
    return false;
}

void TreeNode::collapse(bool recurse)
{
    if (recurse) {
        for (int i = 0; i < childCount(); ++i)
            childAt(i)->collapse(true);
    }
    setNodeExpanded(false);
}

void TreeNode::expand(bool recurse)
{
    setNodeExpanded(true);
    if (recurse) {
        for (int i = 0; i < childCount(); ++i)
            childAt(i)->expand(true);
    }
}

void TreeNode::makeVisible()
{
    if (!inTree())
        return;
    for (TreeNode *p = parentNode(); p; p = p->parentNode())
        p->setNodeExpanded(true);
    FTree->scrollToItem(this);
}

bool TreeNode::editText()
{
    if (!inTree() || FTree->readOnly())
        return false;
    FTree->editItem(this, 0);
    return FTree->isEditing();
}

void TreeNode::endEdit(bool cancel)
{
    if (!FTree)
        return;
    if (cancel)
        FTree->cancelEdit();
    else
        FTree->submitEdit();
}

QRect TreeNode::displayRect(bool textOnly) const
{
    if (!inTree())
        return QRect();
    QRect rect = FTree->visualItemRect(this);
    if (rect.isEmpty())
        return QRect();
    if (textOnly) {
        const int icon = data(0, Qt::DecorationRole).isNull() ? 0 : FTree->iconSize().width() + 4;
        const int width = FTree->fontMetrics().horizontalAdvance(text()) + 6;
        rect = QRect(rect.left() + icon, rect.top(), std::min(width, rect.width() - icon), rect.height());
    }
    return rect.translated(FTree->viewport()->mapTo(FTree, QPoint(0, 0)));
}

bool TreeNode::alphaSort()
{
    return FTree && FTree->sortChildren(this, false);
}

void TreeNode::moveTo(TreeNode *destination, TreeAttachMode mode)
{
    if (!FTree)
        throw KorvelError(QStringLiteral("The node belongs to no tree"));
    if (destination == this || (destination && destination->hasAsParent(this)))
        throw KorvelError(QStringLiteral("A node cannot move into its own subtree"));
    if (destination && destination->tree() != FTree)
        throw KorvelError(QStringLiteral("A node cannot move into another tree"));
    QTreeWidgetItem *parent = nullptr;
    int position = 0;
    if (!destination) {
        // Without a destination the node goes to the top level, as the mode says.
        const bool first = mode == TreeAttachMode::AddFirst || mode == TreeAttachMode::AddChildFirst;
        position = first ? 0 : FTree->topLevelItemCount();
    } else {
        switch (mode) {
        case TreeAttachMode::Add:
        case TreeAttachMode::AddFirst:
            parent = destination->QTreeWidgetItem::parent();
            position = mode == TreeAttachMode::AddFirst ? 0 : -1;
            break;
        case TreeAttachMode::AddChild:
            parent = destination;
            position = -1;
            break;
        case TreeAttachMode::AddChildFirst:
            parent = destination;
            position = 0;
            break;
        case TreeAttachMode::Insert:
            parent = destination->QTreeWidgetItem::parent();
            position = -2;
            break;
        }
    }
    QList<TreeNode *> expanded;
    treeview_p::saveExpansion(this, expanded);
    const bool wasSelected = isSelected();
    const bool wasCurrent = FTree->currentItem() == this;
    if (inTree()) {
        if (QTreeWidgetItem *p = QTreeWidgetItem::parent())
            p->takeChild(p->indexOfChild(this));
        else
            FTree->takeTopLevelItem(FTree->indexOfTopLevelItem(this));
    }
    // Positions are found after taking the node out: it may have stood before the destination.
    if (position == -1)
        position = parent ? parent->childCount() : FTree->topLevelItemCount();
    else if (position == -2)
        position = parent ? parent->indexOfChild(destination) : FTree->indexOfTopLevelItem(destination);
    FTree->placeNode(this, parent, position);
    treeview_p::ExpansionGuard guard(FTree->FExpansionGuard);
    for (TreeNode *node : std::as_const(expanded))
        node->setExpanded(true);
    if (wasCurrent)
        FTree->setCurrentItem(this, 0, QItemSelectionModel::NoUpdate);
    if (wasSelected)
        FTree->FSelection->selectQuietly(FTree->indexFromItem(this), QItemSelectionModel::ClearAndSelect);
}

void TreeNode::deleteChildren()
{
    while (childCount() > 0)
        delete child(childCount() - 1);
}

QVariant TreeNode::data(int column, int role) const
{
    if (column != 0 || !FTree)
        return QTreeWidgetItem::data(column, role);
    if (role == Qt::ToolTipRole)
        return FTree->toolTips() ? QVariant(text()) : QVariant();
    if (role != Qt::DecorationRole || !FTree->events.image)
        return QTreeWidgetItem::data(column, role);
    auto *self = const_cast<TreeNode *>(this);
    const bool selected = isSelected();
    if (selected && FTree->events.getSelectedIndex)
        FTree->events.getSelectedIndex(self);
    else if (!selected && FTree->events.getImageIndex)
        FTree->events.getImageIndex(self);
    if (!FTree || !FTree->isLive(this))
        return QVariant();
    const int index = selected ? FSelectedIndex : FImageIndex;
    const QPixmap picture = index >= 0 ? FTree->events.image(TreeImageKind::Normal, index, FOverlayIndex) : QPixmap();
    const QPixmap state = FStateIndex >= 0 ? FTree->events.image(TreeImageKind::State, FStateIndex, -1) : QPixmap();
    return itemDecoration(state, picture);
}

// ---- TreeView -----------------------------------------------------------------------------------

TreeView::TreeView(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    FDelegate = new TreeViewDelegate(this);
    setItemDelegate(FDelegate);
    QItemSelectionModel *old = selectionModel();
    FSelection = new TreeSelectionModel(model(), this);
    setSelectionModel(FSelection);
    delete old;
    QObject::connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { userExpansion(index, true); });
    QObject::connect(this, &QTreeView::collapsed, this,
                     [this](const QModelIndex &index) { userExpansion(index, false); });
    QObject::connect(FSelection, &QItemSelectionModel::selectionChanged, this, [this] { selectionMoved(); });
    QObject::connect(FSelection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // A vetoed move leaves the focus where the selection stayed.
        if (FSelection->FVetoed) {
            FSelection->FVetoed = false;
            TreeNode *selected = selectedNode();
            if (selected && itemFromIndex(current) != selected)
                setCurrentItem(selected, 0, QItemSelectionModel::NoUpdate);
        }
    });
}

TreeView::~TreeView()
{
    FDestroying = true;
    clearNodes();
    // Nodes made for the tree but never put into it belong to their owners, who may outlive us.
    for (const TreeNode *node : std::as_const(FLive))
        const_cast<TreeNode *>(node)->FTree = nullptr;
}

void TreeView::nodeDying(TreeNode *node)
{
    // A tree that is going away tells nobody of each node (the release still does).
    if (events.deletion && !FDestroying)
        events.deletion(node);
}

int TreeView::nodeCount() const
{
    int n = 0;
    for (const TreeNode *node = firstNode(); node; node = node->next())
        ++n;
    return n;
}

TreeNode *TreeView::nodeAt(int absoluteIndex) const
{
    if (absoluteIndex < 0)
        return nullptr;
    int n = 0;
    for (TreeNode *node = firstNode(); node; node = node->next()) {
        if (n++ == absoluteIndex)
            return node;
    }
    return nullptr;
}

TreeNode *TreeView::firstNode() const
{
    return static_cast<TreeNode *>(topLevelItem(0));
}

QTreeWidgetItem *TreeView::container(TreeNode *node) const
{
    return node ? static_cast<QTreeWidgetItem *>(node) : invisibleRootItem();
}

int TreeView::sortedPosition(QTreeWidgetItem *parent, const QString &text) const
{
    QTreeWidgetItem *holder = parent ? parent : invisibleRootItem();
    int position = 0;
    while (position < holder->childCount()
           && QString::localeAwareCompare(holder->child(position)->text(0), text) <= 0)
        ++position;
    return position;
}

void TreeView::placeNode(TreeNode *node, QTreeWidgetItem *parent, int position)
{
    QTreeWidgetItem *holder = parent ? parent : invisibleRootItem();
    // A sorted tree keeps new nodes in their place.
    if (FSortType != TreeSortType::None)
        position = sortedPosition(parent, node->text());
    position = std::clamp(position, 0, holder->childCount());
    holder->insertChild(position, node);
}

TreeNode *TreeView::addChild(TreeNode *parent, const QString &text, bool first)
{
    auto *node = new TreeNode(this);
    node->setText(text);
    QTreeWidgetItem *holder = container(parent);
    placeNode(node, parent, first ? 0 : holder->childCount());
    return node;
}

TreeNode *TreeView::addSibling(TreeNode *sibling, const QString &text, bool first)
{
    TreeNode *parent = sibling ? sibling->parentNode() : nullptr;
    return addChild(parent, text, first);
}

TreeNode *TreeView::insertBefore(TreeNode *sibling, const QString &text)
{
    if (!sibling)
        return addChild(nullptr, text, false);
    auto *node = new TreeNode(this);
    node->setText(text);
    QTreeWidgetItem *holder = sibling->QTreeWidgetItem::parent();
    placeNode(node, holder, holder ? holder->indexOfChild(sibling) : indexOfTopLevelItem(sibling));
    return node;
}

void TreeView::deleteNode(TreeNode *node)
{
    if (node && isLive(node))
        delete node;
}

void TreeView::clearNodes()
{
    while (topLevelItemCount() > 0)
        delete topLevelItem(topLevelItemCount() - 1);
}

TreeNode *TreeView::selectedNode() const
{
    const QList<QTreeWidgetItem *> items = selectedItems();
    return items.isEmpty() ? nullptr : static_cast<TreeNode *>(items.first());
}

void TreeView::setSelectedNode(TreeNode *node)
{
    if (!node) {
        FSelection->clearSelection();
        return;
    }
    if (!node->inTree())
        return;
    setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

void TreeView::setDropTarget(TreeNode *node)
{
    FDropTarget = node;
    viewport()->update();
}

TreeNode *TreeView::topNode() const
{
    return static_cast<TreeNode *>(itemAt(QPoint(1, 1)));
}

void TreeView::setTopNode(TreeNode *node)
{
    if (node && node->inTree())
        scrollToItem(node, QAbstractItemView::PositionAtTop);
}

TreeNode *TreeView::nodeAtPoint(const QPoint &point) const
{
    return static_cast<TreeNode *>(itemAt(viewport()->mapFrom(this, point)));
}

unsigned TreeView::hitTest(const QPoint &point) const
{
    if (const unsigned outside = outsideHitBits(*this, point))
        return outside;
    TreeNode *node = nodeAtPoint(point);
    if (!node)
        return htbNowhere;
    const QRect row = node->displayRect(false);
    const int x = point.x();
    if (x < row.left()) {
        // The branch area: the button is the last indentation step before the node.
        if (x >= row.left() - indentation() && node->hasChildren() && FShowButtons)
            return htbOnItem | htbOnButton;
        return htbOnItem | htbOnIndent;
    }
    const QRect label = node->displayRect(true);
    if (x < label.left())
        return htbOnItem | htbOnIcon;
    if (x <= label.right())
        return htbOnItem | htbOnLabel;
    return htbOnItem | htbOnRight;
}

void TreeView::fullExpand()
{
    for (TreeNode *node = firstNode(); node; node = node->next()) {
        if (node->childCount() > 0)
            setNodeExpanded(node, true);
    }
}

void TreeView::fullCollapse()
{
    for (TreeNode *node = firstNode(); node; node = node->next()) {
        if (node->isExpanded())
            setNodeExpanded(node, false);
    }
}

bool TreeView::setNodeExpanded(TreeNode *node, bool value)
{
    if (!node || !node->inTree() || node->isExpanded() == value)
        return true;
    const auto &ask = value ? events.expanding : events.collapsing;
    if (ask && !ask(node))
        return false;
    if (!isLive(node) || !node->inTree())
        return false;
    {
        treeview_p::ExpansionGuard guard(FExpansionGuard);
        node->setExpanded(value);
    }
    const auto &tell = value ? events.expanded : events.collapsed;
    if (tell)
        tell(node);
    return true;
}

void TreeView::userExpansion(const QModelIndex &index, bool expanded)
{
    if (FExpansionGuard > 0 || FDestroying)
        return;
    auto *node = static_cast<TreeNode *>(itemFromIndex(index));
    if (!node)
        return;
    // The view changed it already: the veto is asked with the node as it was.
    {
        treeview_p::ExpansionGuard guard(FExpansionGuard);
        node->setExpanded(!expanded);
    }
    setNodeExpanded(node, expanded);
}

void TreeView::selectionMoved()
{
    if (FDestroying)
        return;
    TreeNode *now = selectedNode();
    if (now == FLastSelected)
        return;
    FLastSelected = now;
    if (now && FAutoExpand)
        setNodeExpanded(now, true);
    if (now && isLive(now) && events.change)
        events.change(now);
}

bool TreeView::sortChildren(TreeNode *parent, bool deep)
{
    QTreeWidgetItem *holder = parent ? static_cast<QTreeWidgetItem *>(parent) : invisibleRootItem();
    QList<TreeNode *> order;
    for (int i = 0; i < holder->childCount(); ++i)
        order.append(static_cast<TreeNode *>(holder->child(i)));
    if (order.size() > 1) {
        // The nodes stay where they are while the comparisons run (the owner may look at them);
        // one deleted meanwhile drops out.
        std::stable_sort(order.begin(), order.end(), [this](TreeNode *a, TreeNode *b) {
            if (!isLive(a) || !isLive(b))
                return false;
            const int byText = QString::localeAwareCompare(a->text(), b->text());
            const int result = events.compare ? events.compare(a, b, 0, byText) : byText;
            return result < 0;
        });
        if (parent && !isLive(parent))
            return false;
        QList<TreeNode *> expanded;
        QList<TreeNode *> sorted;
        for (TreeNode *node : std::as_const(order)) {
            if (isLive(node) && node->QTreeWidgetItem::parent() == (parent ? holder : nullptr)
                && node->treeWidget() == this)
                sorted.append(node);
        }
        for (int i = 0; i < holder->childCount(); ++i) {
            auto *node = static_cast<TreeNode *>(holder->child(i));
            if (!sorted.contains(node))
                sorted.append(node);
        }
        for (TreeNode *node : std::as_const(sorted))
            treeview_p::saveExpansion(node, expanded);
        TreeNode *current = static_cast<TreeNode *>(currentItem());
        TreeNode *selected = selectedNode();
        const QSignalBlocker block(FSelection);
        holder->takeChildren();
        for (TreeNode *node : std::as_const(sorted))
            holder->addChild(node);
        treeview_p::ExpansionGuard guard(FExpansionGuard);
        for (TreeNode *node : std::as_const(expanded))
            node->setExpanded(true);
        if (current && isLive(current) && current->inTree())
            setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        if (selected && isLive(selected) && selected->inTree())
            FSelection->selectQuietly(indexFromItem(selected), QItemSelectionModel::ClearAndSelect);
    }
    if (deep) {
        for (int i = 0; i < holder->childCount(); ++i)
            sortChildren(static_cast<TreeNode *>(holder->child(i)), true);
    }
    viewport()->update();
    return true;
}

void TreeView::beginUpdate()
{
    if (FUpdating++ == 0)
        setUpdatesEnabled(false);
}

void TreeView::endUpdate()
{
    if (FUpdating > 0 && --FUpdating == 0)
        setUpdatesEnabled(true);
}

void TreeView::setHideSelection(bool value)
{
    FHideSelection = value;
    viewport()->update();
}

void TreeView::setHotTrack(bool value)
{
    FHotTrack = value;
    setAttribute(Qt::WA_Hover, value);
    setMouseTracking(value);
}

void TreeView::setReadOnly(bool value)
{
    FReadOnly = value;
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditTriggers(QAbstractItemView::SelectedClicked
                                                            | QAbstractItemView::EditKeyPressed));
}

void TreeView::setRowSelect(bool value)
{
    FRowSelect = value;
    setAllColumnsShowFocus(value);
    viewport()->update();
}

void TreeView::setShowButtons(bool value)
{
    FShowButtons = value;
    viewport()->update();
}

void TreeView::setShowLines(bool value)
{
    FShowLines = value;
    viewport()->update();
}

void TreeView::setSortType(TreeSortType value)
{
    FSortType = value;
    if (value != TreeSortType::None)
        sortChildren(nullptr, true);
}

void TreeView::setToolTips(bool value)
{
    FToolTips = value;
}

void TreeView::imagesChanged()
{
    const QPixmap sample = events.image ? events.image(TreeImageKind::Normal, 0, -1) : QPixmap();
    if (!sample.isNull())
        setIconSize(sample.size());
    viewport()->update();
}

void TreeView::cancelEdit()
{
    FDelegate->finish(true);
}

void TreeView::submitEdit()
{
    FDelegate->finish(false);
}

void TreeView::paintEvent(QPaintEvent *event)
{
    if (events.customDraw) {
        bool defaultDraw = true;
        {
            QPainter painter(viewport());
            defaultDraw = events.customDraw(viewport()->rect(), painter);
        }
        if (!defaultDraw)
            return;
    }
    QTreeWidget::paintEvent(event);
}

void TreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (!FShowButtons && !FShowLines)
        return;
    QTreeWidget::drawBranches(painter, rect, index);
}

void TreeView::mousePressEvent(QMouseEvent *event)
{
    // A right click leaves the selection alone unless the tree is told otherwise.
    if (event->button() == Qt::RightButton && !FRightClickSelect) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

} // namespace vcl
