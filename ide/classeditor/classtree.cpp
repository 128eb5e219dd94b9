#include "ide/classeditor/classtree.h"

#include "ide/classmodel/cacheclass.h"

#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace classtree_p {
namespace {

QPixmap classPicture(bool modified)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x2b, 0x57, 0x97));
    p.setBrush(QColor(0x4a, 0x7f, 0xc9));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("C"));
    if (modified) {
        p.setPen(QColor(0x8a, 0x10, 0x10));
        p.setBrush(QColor(0xe0, 0x30, 0x30));
        p.drawEllipse(QRectF(9.5, 0.5, 6, 6));
    }
    return pixmap;
}

QPixmap folderPicture(const QColor &mark)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath folder;
    folder.moveTo(1.5, 4);
    folder.lineTo(6, 4);
    folder.lineTo(7.5, 5.5);
    folder.lineTo(14.5, 5.5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    p.setPen(QColor(0xb0, 0x8a, 0x20));
    p.setBrush(QColor(0xf2, 0xcf, 0x62));
    p.drawPath(folder);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(QRectF(5.5, 7.5, 5, 5));
    return pixmap;
}

QPixmap memberPicture(bool inherited)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (inherited) {
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(QColor(0x1f, 0x5f, 0x3f));
        p.setBrush(QColor(0x3c, 0xa0, 0x6e));
    }
    p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    return pixmap;
}

// The locale's order of the lower-cased captions.
void sortNodes(QList<QTreeWidgetItem *> &items, const QCollator &collator)
{
    struct Keyed {
        QCollatorSortKey key;
        QTreeWidgetItem *item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    for (QTreeWidgetItem *item : items)
        keyed.push_back({collator.sortKey(item->text(0).toLower()), item});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.key.compare(b.key) < 0; });
    for (size_t i = 0; i < keyed.size(); ++i)
        items[qsizetype(i)] = keyed[i].item;
}

} // namespace
} // namespace classtree_p

QIcon TClassTree::Image(int index)
{
    static const QList<QIcon> images = [] {
        QList<QIcon> all;
        all << QIcon(classtree_p::classPicture(false));
        all << QIcon(classtree_p::folderPicture(QColor(0x3c, 0xa0, 0x6e)));  // properties
        all << QIcon(classtree_p::folderPicture(QColor(0x7a, 0x4f, 0xc4)));  // methods
        all << QIcon(classtree_p::folderPicture(QColor(0xe0, 0x7a, 0x1f)));  // parameters
        all << QIcon(classtree_p::folderPicture(QColor(0x2a, 0x8f, 0xa8)));  // queries
        all << QIcon(classtree_p::memberPicture(false));
        all << QIcon(classtree_p::memberPicture(true));
        all << QIcon(classtree_p::classPicture(true));
        return all;
    }();
    return index >= 0 && index < images.size() ? images.at(index) : QIcon();
}

TClassTree::TClassTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ClassTree"));
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::currentItemChanged, this, &TClassTree::currentNodeChanged);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (FDetached == 0 && OnExpanding)
            OnExpanding(static_cast<TClassTreeNode *>(item));
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (FDetached == 0 && OnDblClick)
            OnDblClick();
    });
}

TClassTree::~TClassTree()
{
    // The nodes go while this object is whole; the handlers belong to a workspace that may be
    // going too.
    FDestroying = true;
    ++FDetached;
    OnChanging = nullptr;
    OnChange = nullptr;
    OnExpanding = nullptr;
    OnDeletion = nullptr;
    clear();
}

// ---- Adding and placing ---------------------------------------------------------------------------

void TClassTree::placeChild(QTreeWidgetItem *parent, TClassTreeNode *node)
{
    // The first sibling whose caption is greater; siblings are mostly in that order already.
    const QString text = node->text(0);
    int low = 0;
    int high = parent->childCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (parent->child(middle)->text(0).compare(text, Qt::CaseSensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    parent->insertChild(low, node);
}

TClassTreeNode *TClassTree::AddClassTreeNode(TClassTreeNode *parent, TCacheClass *cls, int image, int kind,
                                             const TNodeMember &member)
{
    TClassNodeData data;
    data.Kind = kind;
    data.Class = cls;
    data.Member = member;
    auto *node = new TClassTreeNode(data);
    node->FTree = this;
    SetNodeImage(node, image);
    placeChild(parent ? static_cast<QTreeWidgetItem *>(parent) : invisibleRootItem(), node);
    if (!parent && kind == NodeKind::Class && cls)
        FClassNodes.insert(cls->ClassName(), node);
    return node;
}

TClassTreeNode *TClassTree::NewClassNode(TCacheClass *cls, int image)
{
    TClassNodeData data;
    data.Kind = NodeKind::Class;
    data.Class = cls;
    auto *node = new TClassTreeNode(data);
    node->FTree = this;
    SetNodeImage(node, image);
    BuildClassNodeChildren(node);
    return node;
}

void TClassTree::PlaceRootNodes(const QList<TClassTreeNode *> &nodes)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(nodes.size());
    for (TClassTreeNode *node : nodes) {
        items.append(node);
        if (node->Class())
            FClassNodes.insert(node->Class()->ClassName(), node);
    }
    addTopLevelItems(items);
}

void TClassTree::addMemberNodes(TClassTreeNode *classNode, int memberKind)
{
    TCacheClass *cls = classNode->Class();
    TClassTreeNode *folder = FindClassTreeNode(NodeKind::folderOf(memberKind), cls->ClassName(), classNode,
                                               FolderCaption(NodeKind::folderOf(memberKind)));
    if (!folder)
        return;
    switch (memberKind) {
    case NodeKind::Property:
        for (TCacheProperty &p : cls->Properties)
            AddClassTreeNode(folder, cls, NodeImage::Member, memberKind, &p);
        break;
    case NodeKind::Method:
        for (TCacheMethod &m : cls->Methods)
            AddClassTreeNode(folder, cls, NodeImage::Member, memberKind, &m);
        break;
    case NodeKind::Parameter:
        for (TCacheParameter &p : cls->Parameters)
            AddClassTreeNode(folder, cls, NodeImage::Member, memberKind, &p);
        break;
    case NodeKind::Query:
        for (TCacheQuery &q : cls->Queries)
            AddClassTreeNode(folder, cls, NodeImage::Member, memberKind, &q);
        break;
    }
}

void TClassTree::BuildClassNodeChildren(TClassTreeNode *classNode)
{
    if (!classNode || !classNode->Class())
        return;
    BeginUpdate();
    DeleteChildren(classNode);
    TCacheClass *cls = classNode->Class();
    const bool inherits = !cls->Super.isEmpty();
    for (int memberKind = NodeKind::Property; memberKind <= NodeKind::Query; ++memberKind) {
        TClassTreeNode *folder =
            AddClassTreeNode(classNode, cls, NodeImage::PropertiesFolder + memberKind - NodeKind::Property,
                             NodeKind::folderOf(memberKind));
        if (inherits)
            AddClassTreeNode(folder, cls, NodeImage::Inherited, NodeKind::placeholderOf(memberKind));
    }
    for (int memberKind = NodeKind::Property; memberKind <= NodeKind::Query; ++memberKind)
        addMemberNodes(classNode, memberKind);
    EndUpdate();
}

namespace classtree_p {
namespace {

bool memberExists(const TCacheClass &cls, int kind, const QString &name)
{
    switch (kind) {
    case NodeKind::Property: return cls.IndexOfProperty(name) >= 0;
    case NodeKind::Method: return cls.IndexOfMethod(name) >= 0;
    case NodeKind::Parameter: return cls.IndexOfParameter(name) >= 0;
    case NodeKind::Query: return cls.IndexOfQuery(name) >= 0;
    default: return false;
    }
}

QStringList memberNames(const TCacheClass &cls, int kind)
{
    QStringList names;
    switch (kind) {
    case NodeKind::Property:
        for (const TCacheProperty &p : cls.Properties)
            names << p.Name;
        break;
    case NodeKind::Method:
        for (const TCacheMethod &m : cls.Methods)
            names << m.Name;
        break;
    case NodeKind::Parameter:
        for (const TCacheParameter &p : cls.Parameters)
            names << p.Name;
        break;
    case NodeKind::Query:
        for (const TCacheQuery &q : cls.Queries)
            names << q.Name;
        break;
    }
    return names;
}

TNodeMember memberAt(TCacheClass &cls, int kind, int index)
{
    switch (kind) {
    case NodeKind::Property: return cls.Properties.GetItem(index);
    case NodeKind::Method: return cls.Methods.GetItem(index);
    case NodeKind::Parameter: return cls.Parameters.GetItem(index);
    case NodeKind::Query: return cls.Queries.GetItem(index);
    default: return {};
    }
}

} // namespace
} // namespace classtree_p

void TClassTree::RefreshClassNodeChildren(TClassTreeNode *classNode)
{
    if (!classNode || !classNode->Class())
        return;
    TCacheClass &cls = *classNode->Class();
    BeginUpdate();
    for (int memberKind = NodeKind::Property; memberKind <= NodeKind::Query; ++memberKind) {
        TClassTreeNode *folder = FindClassTreeNode(NodeKind::folderOf(memberKind), cls.ClassName(), classNode,
                                                   FolderCaption(NodeKind::folderOf(memberKind)));
        if (!folder)
            continue;
        for (int i = folder->childCount() - 1; i >= 0; --i) {
            TClassTreeNode *child = folder->childNode(i);
            if (child->Kind() == memberKind && !child->Data.Inherited
                && !classtree_p::memberExists(cls, memberKind, child->text(0)))
                DeleteNode(child);
        }
        const QStringList names = classtree_p::memberNames(cls, memberKind);
        for (int i = 0; i < names.size(); ++i) {
            // An own node of the member (not an inherited one of the same name).
            bool found = false;
            for (int c = 0; c < folder->childCount() && !found; ++c) {
                const TClassTreeNode *child = folder->childNode(c);
                found = child->Kind() == memberKind && !child->Data.Inherited && child->text(0) == names.at(i);
            }
            if (!found)
                AddClassTreeNode(folder, &cls, NodeImage::Member, memberKind, classtree_p::memberAt(cls, memberKind, i));
        }
        // Member records may have moved (a reload, an undo): own nodes point at the records of
        // their names again.
        for (int c = 0; c < folder->childCount(); ++c) {
            TClassTreeNode *child = folder->childNode(c);
            if (child->Kind() == memberKind && !child->Data.Inherited) {
                const int index = names.indexOf(child->text(0));
                if (index >= 0)
                    child->Data.Member = classtree_p::memberAt(cls, memberKind, index);
            }
        }
    }
    EndUpdate();
}

// ---- Finding -----------------------------------------------------------------------------------------

TClassTreeNode *TClassTree::ClassNode(const QString &className) const
{
    return FClassNodes.value(className);
}

void TClassTree::ClassNodeRenamed(TClassTreeNode *node, const QString &oldName)
{
    if (FClassNodes.value(oldName) == node)
        FClassNodes.remove(oldName);
    if (node && node->Class()) {
        FClassNodes.insert(node->Class()->ClassName(), node);
        node->setText(0, node->Class()->ClassName());
    }
}

TClassTreeNode *TClassTree::FindClassTreeNode(int kind, const QString &className, TClassTreeNode *start,
                                              const QString &text) const
{
    if (kind == NodeKind::Class && !start && !className.isEmpty()) {
        TClassTreeNode *node = ClassNode(className);
        return node && node->text(0) == text ? node : nullptr;
    }
    // A walk in tree order: a stack of (parent, index of the next child to visit).
    struct Level {
        QTreeWidgetItem *parent;
        int next;
    };
    std::vector<Level> stack;
    auto pathTo = [&](QTreeWidgetItem *item) {
        std::vector<Level> path;
        for (QTreeWidgetItem *at = item; at;) {
            QTreeWidgetItem *up = at->parent() ? at->parent() : invisibleRootItem();
            path.insert(path.begin(), Level{up, up->indexOfChild(at)});
            at = at->parent();
        }
        return path;
    };
    bool skipChildren = false;
    if (start) {
        // Continue after start: its children first, then what follows it and its ancestors.
        stack = pathTo(start);
        for (Level &level : stack)
            level.next += 1;
        stack.push_back(Level{start, 0});
    } else if (!className.isEmpty() && ClassNode(className)) {
        // Every node before the class's own ones belongs to other classes and cannot end the walk.
        stack = pathTo(ClassNode(className));
    } else {
        stack.push_back(Level{invisibleRootItem(), 0});
    }
    QString wanted = className;
    bool entered = false;
    while (!stack.empty()) {
        Level &level = stack.back();
        if (level.next >= level.parent->childCount()) {
            stack.pop_back();
            continue;
        }
        auto *node = static_cast<TClassTreeNode *>(level.parent->child(level.next));
        ++level.next;
        skipChildren = false;
        if (kind == NodeKind::Any || node->Kind() == kind) {
            const QString nodeClass = node->Class() ? node->Class()->ClassName() : QString();
            if (wanted.isEmpty())
                wanted = nodeClass;
            if (nodeClass == wanted) {
                if (node->text(0) == text)
                    return node;
                entered = true;
            } else {
                if (entered)
                    return nullptr;
                skipChildren = node->Kind() == NodeKind::Class;
            }
        }
        if (!skipChildren && node->childCount() > 0)
            stack.push_back(Level{node, 0});
    }
    return nullptr;
}

// ---- Selecting, deleting, images ---------------------------------------------------------------

void TClassTree::SelectNode(TClassTreeNode *node)
{
    setCurrentItem(node);
    if (node)
        scrollToItem(node);
}

void TClassTree::currentNodeChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (FDetached > 0)
        return;
    auto *node = static_cast<TClassTreeNode *>(current);
    if (OnChanging && previous) {
        bool allow = true;
        OnChanging(node, allow);
        if (!allow) {
            DetachEvents detached(*this);
            setCurrentItem(previous);
            return;
        }
    }
    if (OnChange)
        OnChange(node);
}

void TClassTree::nodeDeleted(TClassTreeNode *node)
{
    if (FDestroying)
        return;
    if (node->Kind() == NodeKind::Class && node->Class()) {
        const auto it = FClassNodes.find(node->Class()->ClassName());
        if (it != FClassNodes.end() && it.value() == node)
            FClassNodes.erase(it);
    }
    if (OnDeletion)
        OnDeletion(node);
}

void TClassTree::DeleteNode(TClassTreeNode *node)
{
    if (!node)
        return;
    DetachEvents detached(*this);
    delete node;
}

void TClassTree::DeleteChildren(TClassTreeNode *node)
{
    if (!node)
        return;
    DetachEvents detached(*this);
    const QList<QTreeWidgetItem *> children = node->takeChildren();
    qDeleteAll(children);
}

void TClassTree::ClearNodes()
{
    DetachEvents detached(*this);
    BeginUpdate();
    const QList<QTreeWidgetItem *> roots = invisibleRootItem()->takeChildren();
    qDeleteAll(roots);
    FClassNodes.clear();
    EndUpdate();
}

void TClassTree::SetNodeImage(TClassTreeNode *node, int image)
{
    if (!node || node->FImage == image)
        return;
    node->FImage = image;
    node->setIcon(0, Image(image));
}

// ---- Order -------------------------------------------------------------------------------------------

void TClassTree::sortLevel(QTreeWidgetItem *parent)
{
    static thread_local QCollator collator;
    QList<QTreeWidgetItem *> children = parent->takeChildren();
    classtree_p::sortNodes(children, collator);
    parent->addChildren(children);
    for (QTreeWidgetItem *child : std::as_const(children)) {
        if (child->childCount() > 0)
            sortLevel(child);
    }
}

void TClassTree::SortClassTree()
{
    DetachEvents detached(*this);
    QTreeWidgetItem *selected = currentItem();
    BeginUpdate();
    // Expanded nodes stay expanded: taking items out of the tree forgets that.
    QList<QTreeWidgetItem *> expanded;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->isExpanded())
            expanded.append(*it);
    }
    sortLevel(invisibleRootItem());
    for (QTreeWidgetItem *item : std::as_const(expanded))
        item->setExpanded(true);
    if (selected)
        setCurrentItem(selected);
    EndUpdate();
}

void TClassTree::BeginUpdate()
{
    if (FUpdateDepth++ == 0)
        setUpdatesEnabled(false);
}

void TClassTree::EndUpdate()
{
    if (FUpdateDepth > 0 && --FUpdateDepth == 0)
        setUpdatesEnabled(true);
}

// ---- Keyboard and mouse -------------------------------------------------------------------------

void TClassTree::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown && OnKeyDown(event))
        return;
    QTreeWidget::keyPressEvent(event);
}

void TClassTree::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    // Only the right button acts here: the node under the pointer becomes the selected one (its
    // change handling runs), then the popup opens.
    auto *node = static_cast<TClassTreeNode *>(itemAt(event->position().toPoint()));
    if (node && node != currentItem())
        setCurrentItem(node);
    if (OnRightClick)
        OnRightClick(event->globalPosition().toPoint());
    event->accept();
}
