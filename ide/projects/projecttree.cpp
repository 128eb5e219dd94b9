/*
 * Keeps the project tree, whose nodes carry their kind, object pointer, folder path, accepted
 * caption and image number in item data. Folders and classes are kept sorted by insertSorted. An
 * accepted rename and a drop take the same path: the node is taken out, inserted at its sorted
 * place, UpdateFolderPaths brings the stored paths into line, and modified reports the change
 * through OnModified. Item changes made on the way are muted with QSignalBlocker so that
 * itemChanged reacts to the user's edits. During a drag the node travels in FDragged, not in the
 * mime data.
 */
#include "ide/projects/projecttree.h"

#include "core/errors.h"
#include "ide/interchange/project.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>

namespace projecttree_p {
namespace {

// The values live in column 0 of the node. PathRole is not filled by AddProjectTreeNode, so
// whoever adds a folder has to set it or call UpdateFolderPaths.
constexpr int KindRole = Qt::UserRole;
constexpr int RefRole = Qt::UserRole + 1;
constexpr int PathRole = Qt::UserRole + 2;
constexpr int CaptionRole = Qt::UserRole + 3; // the caption last accepted (renames go back to it)
constexpr int ImageRole = Qt::UserRole + 4;
const char *const kNodeMime = "application/x-korvel-project-node";

bool isFolderOrClass(int kind)
{
    return kind == ProjectNode::Folder || kind == ProjectNode::Class;
}

} // namespace
} // namespace projecttree_p

// Maps image numbers to the icons of the current application style; several numbers share one
// icon. Folders created here use 4, which gives the directory icon. A number not listed, such as
// the -1 that NodeImage returns for null, gives an empty icon.
QIcon ProjectTreeIcon(int image)
{
    QStyle *style = QApplication::style();
    switch (image) {
    case 0: return style->standardIcon(QStyle::SP_DirHomeIcon);
    case 1: case 4: case 5: case 7: case 14: case 15: case 19: case 20: return style->standardIcon(QStyle::SP_DirIcon);
    case 2: return style->standardIcon(QStyle::SP_TitleBarNormalButton);
    case 3: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 6: return style->standardIcon(QStyle::SP_FileIcon);
    case 8: return style->standardIcon(QStyle::SP_FileDialogInfoView);
    case 9: case 10: case 16: case 17: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case 11: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case 12: return style->standardIcon(QStyle::SP_DriveHDIcon);
    default: return QIcon();
    }
}

TProjectTree::TProjectTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("treeProject"));
    setHeaderHidden(true);
    setColumnCount(1);
    setAcceptDrops(true);
    setDragEnabled(false); // drags start by our own rules in mouseMoveEvent
    // The edit key opens the editor only on nodes with the editable flag, which AddProjectTreeNode
    // gives to folders alone.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // itemChanged fires for changes of any role, not only for typed text, so itemEdited has to
    // filter out the rest.
    connect(this, &QTreeWidget::itemChanged, this, &TProjectTree::itemEdited);
}

int TProjectTree::NodeKind(const QTreeWidgetItem *node)
{
    return node ? node->data(0, projecttree_p::KindRole).toInt() : ProjectNode::None;
}

// The pointer is kept as an integer and returned without a type. The node does not own the object,
// so it must outlive the node or at least any use of the reference, and NodeKind has to tell the
// caller what to cast it to.
void *TProjectTree::NodeRef(const QTreeWidgetItem *node)
{
    return node ? reinterpret_cast<void *>(node->data(0, projecttree_p::RefRole).value<quintptr>()) : nullptr;
}

QString TProjectTree::FolderPath(const QTreeWidgetItem *node)
{
    return node ? node->data(0, projecttree_p::PathRole).toString() : QString();
}

int TProjectTree::NodeImage(const QTreeWidgetItem *node)
{
    return node ? node->data(0, projecttree_p::ImageRole).toInt() : -1;
}

void TProjectTree::modified()
{
    // Nothing is reported while Building is set, so a tree can be filled without marking the
    // project as changed.
    if (!Building && OnModified)
        OnModified();
}

QTreeWidgetItem *TProjectTree::AddProjectTreeNode(QTreeWidgetItem *parent, int kind, const QString &caption, int image,
                                                  void *ref)
{
    auto *node = new QTreeWidgetItem;
    // The blocker lasts until the function returns, so adding the node raises no tree signals, and
    // OnModified also runs while they are muted.
    const QSignalBlocker quiet(this);
    node->setText(0, caption);
    node->setData(0, projecttree_p::KindRole, kind);
    node->setData(0, projecttree_p::RefRole, QVariant::fromValue(reinterpret_cast<quintptr>(ref)));
    node->setData(0, projecttree_p::CaptionRole, caption);
    node->setData(0, projecttree_p::ImageRole, image);
    node->setIcon(0, ProjectTreeIcon(image));
    if (kind == ProjectNode::Folder)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    // Top-level nodes and other kinds are appended in call order; only a folder or class below a
    // parent is put in its sorted place.
    if (!parent)
        addTopLevelItem(node);
    else if (projecttree_p::isFolderOrClass(kind))
        insertSorted(parent, node);
    else
        parent->addChild(node);
    modified();
    return node;
}

// Finds the first folder or class that must follow the node and inserts before it; without one the
// node goes last. Other kinds among the siblings are passed over. With folders A and C and class
// B, a new folder B lands before C, while a new class A passes both folders and lands before class
// B. Equal nodes keep their order, as the newcomer goes behind.
void TProjectTree::insertSorted(QTreeWidgetItem *parent, QTreeWidgetItem *node)
{
    int at = parent->childCount();
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem *sibling = parent->child(i);
        if (projecttree_p::isFolderOrClass(NodeKind(sibling)) && CompareNodes(node, sibling) < 0) {
            at = i;
            break;
        }
    }
    parent->insertChild(at, node);
}

void TProjectTree::DeleteNode(QTreeWidgetItem *node)
{
    // This has to come before the delete, since it walks up the parents of FDragged. Deleting a
    // node destroys its whole subtree, so a dragged node below it would be left dangling too.
    if (FDragged == node || (FDragged && IsAncestorNode(node, FDragged)))
        FDragged = nullptr;
    delete node;
}

// Lists the tree depth first, parents before their children, as it reads on screen when fully
// expanded. The list is a snapshot: deleting a node makes its pointer in the list invalid.
QList<QTreeWidgetItem *> TProjectTree::AllNodes() const
{
    QList<QTreeWidgetItem *> nodes;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *node) {
        nodes.append(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return nodes;
}

QTreeWidgetItem *TProjectTree::FindProjectNode(int kind, const QString &caption) const
{
    for (QTreeWidgetItem *node : AllNodes()) {
        // An empty caption matches any node of the kind, so the first one in tree order is
        // returned.
        if (NodeKind(node) == kind && (caption.isEmpty() || node->text(0) == caption))
            return node;
    }
    return nullptr;
}

QTreeWidgetItem *TProjectTree::FindNextProjectNode(int kind, const QString &caption, QTreeWidgetItem *after) const
{
    const QList<QTreeWidgetItem *> nodes = AllNodes();
    // The search starts behind the given node. If that node is not in the tree, indexOf gives -1
    // and the search starts at 0, as it does for null. Here kind 0 means any kind, but the caption
    // must always match exactly.
    for (qsizetype i = after ? nodes.indexOf(after) + 1 : 0; i < nodes.size(); ++i) {
        if (nodes[i]->text(0) == caption && (kind == 0 || NodeKind(nodes[i]) == kind))
            return nodes[i];
    }
    return nullptr;
}

// ---- Folders ------------------------------------------------------------------------------------------

QTreeWidgetItem *TProjectTree::FindOrCreateClassFolder(const QString &path)
{
    // Walks down from the classes node and creates the missing levels. For "Tools\Edit" with only
    // Tools present, it creates Edit below it and stores the full path "Tools\Edit". Empty pieces
    // are skipped, so an empty path returns the classes node itself.
    QTreeWidgetItem *node = ClassesNode();
    if (!node)
        return nullptr;
    QStringList done;
    for (const QString &piece : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        done.append(piece);
        QTreeWidgetItem *child = FindChildNode(node, piece);
        if (!child) {
            child = AddProjectTreeNode(node, ProjectNode::Folder, piece, 4);
            // This raises itemChanged, but itemEdited ignores it because the text still equals the
            // accepted caption.
            child->setData(0, projecttree_p::PathRole, done.join(QLatin1Char('\\')));
        }
        node = child;
    }
    return node;
}

QString TProjectTree::NewFolderName(QTreeWidgetItem *parent) const
{
    // Counting on past any number of taken names: a proposal must never collide.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("New Folder %1").arg(n);
        bool taken = false;
        // Only folders count as taken. With New Folder 1 and New Folder 3 present the result is
        // New Folder 2; without a parent it is New Folder 1.
        for (int i = 0; parent && i < parent->childCount() && !taken; ++i)
            taken = NodeKind(parent->child(i)) == ProjectNode::Folder && parent->child(i)->text(0) == name;
        if (!taken)
            return name;
    }
}

// Collects folder captions upwards until the classes node or the root. A class adds no piece, so a
// class in Edit below Tools gives "Tools\Edit", and one directly under the classes node gives an
// empty path.
QString TProjectTree::FolderPathOfNode(const QTreeWidgetItem *node)
{
    QStringList pieces;
    for (const QTreeWidgetItem *n = node; n && NodeKind(n) != ProjectNode::Classes; n = n->parent()) {
        if (NodeKind(n) == ProjectNode::Folder)
            pieces.prepend(n->text(0));
    }
    return pieces.join(QLatin1Char('\\'));
}

// The node must already hang in its final place, because the paths are read from its ancestors.
// Folder nodes get the path in PathRole and classes in the Folder field of their item, through the
// whole subtree. Without onlyThis, the siblings after the node and their subtrees are updated as
// well.
void TProjectTree::UpdateFolderPaths(QTreeWidgetItem *node, bool onlyThis)
{
    std::function<void(QTreeWidgetItem *)> update = [&](QTreeWidgetItem *n) {
        if (NodeKind(n) == ProjectNode::Folder)
            n->setData(0, projecttree_p::PathRole, FolderPathOfNode(n));
        else if (NodeKind(n) == ProjectNode::Class) {
            if (auto *item = NodeItem<TFormItem>(n))
                item->Folder = FolderPathOfNode(n);
        }
        for (int i = 0; i < n->childCount(); ++i)
            update(n->child(i));
    };
    const QSignalBlocker quiet(this);
    update(node);
    if (onlyThis)
        return;
    QTreeWidgetItem *parent = node->parent();
    if (!parent)
        return;
    for (int i = parent->indexOfChild(node) + 1; i < parent->childCount(); ++i)
        update(parent->child(i));
}

QTreeWidgetItem *TProjectTree::FindChildNode(QTreeWidgetItem *parent, const QString &caption)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == caption)
            return parent->child(i);
    }
    return nullptr;
}

bool TProjectTree::FolderHoldsNoClass(const QTreeWidgetItem *folder)
{
    for (int i = 0; i < folder->childCount(); ++i) {
        const QTreeWidgetItem *child = folder->child(i);
        // A class at any depth makes the answer false, and so do nested folders containing one.
        // Nodes of other kinds do not count by themselves.
        if (NodeKind(child) == ProjectNode::Class || !FolderHoldsNoClass(child))
            return false;
    }
    return true;
}

bool TProjectTree::HasClassFolders() const
{
    const QTreeWidgetItem *classes = ClassesNode();
    for (int i = 0; classes && i < classes->childCount(); ++i) {
        if (NodeKind(classes->child(i)) == ProjectNode::Folder)
            return true;
    }
    return false;
}

// Starts at the parent of other, so a node is not its own ancestor.
bool TProjectTree::IsAncestorNode(const QTreeWidgetItem *node, const QTreeWidgetItem *other)
{
    for (const QTreeWidgetItem *p = other ? other->parent() : nullptr; p; p = p->parent()) {
        if (p == node)
            return true;
    }
    return false;
}

int TProjectTree::CompareNodes(const QTreeWidgetItem *a, const QTreeWidgetItem *b)
{
    const int ka = NodeKind(a), kb = NodeKind(b);
    // Captions are compared as UTF-8 bytes, so case matters and "Z" sorts before "a". Across
    // kinds, folders come before classes. The last return serves other kinds, which insertSorted
    // does not pass in.
    if (ka == kb && projecttree_p::isFolderOrClass(ka)) {
        const QByteArray ta = a->text(0).toUtf8(), tb = b->text(0).toUtf8();
        const int c = ta.compare(tb);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (ka == ProjectNode::Folder && kb == ProjectNode::Class)
        return -1;
    if (ka == ProjectNode::Class && kb == ProjectNode::Folder)
        return 1;
    return -1;
}

// Picks the parent from the selection: a folder or the classes node itself, the folder around a
// class, and otherwise the classes node. The result is null when no parent is found.
QTreeWidgetItem *TProjectTree::NewFolder(QTreeWidgetItem *selected)
{
    QTreeWidgetItem *parent = nullptr;
    QString base;
    switch (NodeKind(selected)) {
    case ProjectNode::Folder:
        parent = selected;
        base = FolderPath(selected);
        break;
    case ProjectNode::Classes: parent = selected; break;
    case ProjectNode::Class:
        parent = selected->parent();
        if (const auto *item = NodeItem<TFormItem>(selected))
            base = item->Folder;
        break;
    default: parent = ClassesNode(); break;
    }
    if (!parent)
        return nullptr;
    const QString name = NewFolderName(parent);
    QTreeWidgetItem *node = AddProjectTreeNode(parent, ProjectNode::Folder, name, 4);
    node->setData(0, projecttree_p::PathRole, base.isEmpty() ? name : base + QLatin1Char('\\') + name);
    scrollToItem(node);
    setCurrentItem(node);
    // The editor opens on the proposed name only in a visible tree; what the user types then
    // arrives through itemEdited.
    if (isVisible())
        editItem(node, 0);
    return node;
}

void TProjectTree::DeleteFolder(QTreeWidgetItem *folder)
{
    if (NodeKind(folder) != ProjectNode::Folder)
        return;
    // Empty subfolders do not stop the deletion and go with the folder; a class at any depth
    // raises the error before anything is changed.
    if (!FolderHoldsNoClass(folder))
        throw EDravexUserError(QStringLiteral("Can't delete non-empty folder!"));
    DeleteNode(folder);
    modified();
}

void TProjectTree::FolderRenamed(QTreeWidgetItem *folder, const QString &newCaption)
{
    // The text already holds the new caption, so the old one comes from CaptionRole. If a sibling
    // of any kind has the new caption, the old one is put back: with siblings A and B, renaming A
    // to B leaves A.
    const QString old = folder->data(0, projecttree_p::CaptionRole).toString();
    QString caption = newCaption;
    QTreeWidgetItem *parent = folder->parent();
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        // The edited node counts as well: its text already shows the new caption.
        const QTreeWidgetItem *sibling = parent->child(i);
        const QString text = sibling == folder ? old : sibling->text(0);
        if (text == newCaption)
            caption = old;
    }
    {
        const QSignalBlocker quiet(this);
        folder->setText(0, caption);
        folder->setData(0, projecttree_p::CaptionRole, caption);
        if (parent && caption != old) {
            // Keep the sorted place under the new caption.
            const bool wasCurrent = currentItem() == folder;
            const bool expanded = folder->isExpanded();
            parent->takeChild(parent->indexOfChild(folder));
            insertSorted(parent, folder);
            folder->setExpanded(expanded);
            if (wasCurrent)
                setCurrentItem(folder);
        }
    }
    // Must follow the move and the new text, from which the paths are rebuilt.
    UpdateFolderPaths(folder, true);
    // The classes below now carry another folder path: that is a change of the project.
    if (caption != old)
        modified();
}

void TProjectTree::itemEdited(QTreeWidgetItem *item, int)
{
    // FRenaming drops calls that arrive while a rename is still being applied.
    if (FRenaming || NodeKind(item) != ProjectNode::Folder)
        return;
    if (item->text(0) == item->data(0, projecttree_p::CaptionRole).toString())
        return;
    FRenaming = true;
    FolderRenamed(item, item->text(0));
    FRenaming = false;
}

// ---- Dragging -------------------------------------------------------------------------------------------

bool TProjectTree::CanDrop(const QTreeWidgetItem *s, const QTreeWidgetItem *t)
{
    if (!s || !t || s == t)
        return false;
    const int ks = NodeKind(s), kt = NodeKind(t);
    // A class as target stands for the folder around it, so it counts only when that is not the
    // source's own parent. A folder is also refused inside its own subtree, where the move would
    // cut the branch off from the tree.
    const bool targetIsClassOfOtherFolder = kt == ProjectNode::Class && t->parent() != s->parent();
    if (ks == ProjectNode::Class)
        return ((kt == ProjectNode::Folder || kt == ProjectNode::Classes) && t != s->parent()) || targetIsClassOfOtherFolder;
    if (ks == ProjectNode::Folder) {
        if (IsAncestorNode(s, t))
            return false;
        return ((kt == ProjectNode::Folder || kt == ProjectNode::Classes) && t != s->parent()) || targetIsClassOfOtherFolder;
    }
    return false;
}

bool TProjectTree::DropNode(QTreeWidgetItem *source, QTreeWidgetItem *target)
{
    if (!CanDrop(source, target))
        return false;
    // A drop on a class goes into the folder that holds it, beside that class.
    QTreeWidgetItem *parent = NodeKind(target) == ProjectNode::Class ? target->parent() : target;
    if (!parent || !source->parent())
        return false;
    const bool expanded = source->isExpanded();
    {
        const QSignalBlocker quiet(this);
        source->parent()->takeChild(source->parent()->indexOfChild(source));
        insertSorted(parent, source);
        source->setExpanded(expanded);
        parent->setExpanded(true);
    }
    // The source already sits under its new parent here, so its subtree can read the new path;
    // siblings keep theirs.
    UpdateFolderPaths(source, true);
    setCurrentItem(source);
    modified();
    return true;
}

bool TProjectTree::MayDrag(const QTreeWidgetItem *node) const
{
    const int kind = NodeKind(node);
    // Without a class folder there is nowhere to move a class, so classes become draggable only
    // once one exists.
    return kind == ProjectNode::Folder || (kind == ProjectNode::Class && HasClassFolders());
}

bool TProjectTree::DragStarts(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint press, QPoint now)
{
    // Exactly one button and no modifier key may be down; left and right together equal neither
    // value. The distance counts per axis: from (50, 20), a move to (57, 29) starts nothing, while
    // (50, 30) does.
    if (modifiers != Qt::NoModifier || (buttons != Qt::LeftButton && buttons != Qt::RightButton))
        return false;
    return qAbs(now.x() - press.x()) >= 10 || qAbs(now.y() - press.y()) >= 10;
}

void TProjectTree::mousePressEvent(QMouseEvent *event)
{
    QTreeWidgetItem *node = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && node) {
        // Whether a drag may start is decided at the press; the move handler then only measures
        // the distance from this point.
        FPressed = MayDrag(node);
        FPressPoint = event->position().toPoint();
    } else if (event->button() == Qt::RightButton && node) {
        setCurrentItem(node);
    }
    QTreeWidget::mousePressEvent(event);
}

void TProjectTree::mouseMoveEvent(QMouseEvent *event)
{
    QTreeWidgetItem *selected = currentItem();
    if (FPressed && selected && DragStarts(event->buttons(), event->modifiers(), FPressPoint, event->position().toPoint())) {
        FPressed = false;
        FDragged = selected;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(projecttree_p::kNodeMime), QByteArray());
        drag->setMimeData(mime);
        // exec returns only when the drag has ended, so the drag events of this tree run inside it
        // with FDragged set. Its result is not needed, as DropNode has already moved the node.
        drag->exec(Qt::MoveAction);
        FDragged = nullptr;
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TProjectTree::dragEnterEvent(QDragEnterEvent *event)
{
    // The format is just a marker. Without FDragged the drag did not start in this tree and is
    // refused.
    if (FDragged && event->mimeData()->hasFormat(QString::fromLatin1(projecttree_p::kNodeMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TProjectTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (FDragged && CanDrop(FDragged, itemAt(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TProjectTree::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // DropNode checks the target again and refuses null, so a drop on empty space changes nothing.
    if (FDragged && DropNode(FDragged, target))
        event->acceptProposedAction();
    else
        event->ignore();
}
