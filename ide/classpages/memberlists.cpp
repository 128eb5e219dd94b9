// Adding and deleting members, the New commands of the Class menu, and the member folders
// shown as lists (new, delete, rename in place, opening the inherited members).

#include "ide/classpages/classpages.h"

#include "ide/classeditor/hourglass.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/prompts.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace memberlists_p {
namespace {

// Data kept in column 0 of each list row. NameRole holds the name under which the member was last
// known, so that after an edit in place the old name can still be found while the row's text is
// already the new one.
constexpr int KindRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
constexpr int InheritedRole = Qt::UserRole + 2;

// The %d is filled in by FirstFreeName, which tries numbers until DefaultMemberName's test finds
// no member of that name. Kinds other than the first three get the query format, so callers must
// pass a member kind.
QString defaultNameFormat(int kind)
{
    switch (kind) {
    case NodeKind::Property: return QStringLiteral("NewProperty%d");
    case NodeKind::Method: return QStringLiteral("NewMethod%d");
    case NodeKind::Parameter: return QStringLiteral("NewParameter%d");
    default: return QStringLiteral("NewQuery%d");
    }
}

// Also used by AddMember when no default name is free, since the user meets the same obstacle: the
// name is taken.
QString clashText(int kind)
{
    switch (kind) {
    case NodeKind::Property: return QStringLiteral("Property with the same name already exists!");
    case NodeKind::Method: return QStringLiteral("Method with the same name already exists!");
    case NodeKind::Parameter: return QStringLiteral("Parameter with the same name already exists!");
    default: return QStringLiteral("Query with the same name already exists!");
    }
}

// Finds the folder for a member kind by walking the direct children of the class node. The result
// is null when the class has no node in the tree or the node has no such folder, and callers have
// to check for that.
TClassTreeNode *folderNode(TClassTree &tree, const TCacheClass &cls, int kind)
{
    TClassTreeNode *classNode = tree.ClassNode(cls.ClassName());
    for (int i = 0; classNode && i < classNode->childCount(); ++i) {
        if (classNode->childNode(i)->Kind() == NodeKind::folderOf(kind))
            return classNode->childNode(i);
    }
    return nullptr;
}

// The own (not inherited) member node of that kind and name below the class node.
TClassTreeNode *memberNode(TClassTree &tree, const TCacheClass &cls, int kind, const QString &name)
{
    // A missing folder ends in null just like a missing member. Inherited nodes are skipped even
    // if the name fits, so the delete and rename commands built on this cannot reach a member of a
    // base class.
    TClassTreeNode *folder = folderNode(tree, cls, kind);
    for (int i = 0; folder && i < folder->childCount(); ++i) {
        TClassTreeNode *child = folder->childNode(i);
        if (child->Kind() == kind && !child->Data.Inherited && child->text(0) == name)
            return child;
    }
    return nullptr;
}

} // namespace
} // namespace memberlists_p

QString TClassEditorPages::DefaultMemberName(int kind, TCacheClass &cls)
{
    TClassCache &cache = FWorkspace.Cache();
    // The test returns true for a taken name, the found pointer being converted to bool. It
    // searches through the cache as AddMember does, so a name found free here also passes the
    // clash test there.
    return FirstFreeName(memberlists_p::defaultNameFormat(kind), [&](const QString &name) -> bool {
        switch (kind) {
        case NodeKind::Property: return cache.FindProperty(cls, name);
        case NodeKind::Method: return cache.FindMethod(cls, name);
        case NodeKind::Parameter: return cache.FindParameter(cls, name);
        default: return cache.FindQuery(cls, name);
        }
    });
}

// Creates the member, its undo entry and its tree node, in that order. The class is not marked as
// modified here; the callers in these pages do that. The result is null for a null class or a kind
// that is no member kind.
TClassTreeNode *TClassEditorPages::AddMember(int kind, TCacheClass *cls, const QString &name, bool noSort)
{
    if (!cls || !NodeKind::isMember(kind))
        return nullptr;
    TClassCache &cache = FWorkspace.Cache();
    bool clash = false;
    switch (kind) {
    case NodeKind::Property: clash = cache.FindProperty(*cls, name); break;
    case NodeKind::Method: clash = cache.FindMethod(*cls, name); break;
    case NodeKind::Parameter: clash = cache.FindParameter(*cls, name); break;
    default: clash = cache.FindQuery(*cls, name); break;
    }
    // This check and the two below throw before the class is changed, so a refused name or a
    // missing folder leaves no member without a tree node behind.
    if (clash)
        throw EDravexUserError(memberlists_p::clashText(kind));
    QString memberName = name;
    if (memberName.isEmpty()) {
        memberName = DefaultMemberName(kind, *cls);
        // Every default name is taken: a member without a name could never be told apart.
        if (memberName.isEmpty())
            throw EDravexUserError(memberlists_p::clashText(kind));
    }
    TClassTreeNode *folder = memberlists_p::folderNode(*FWorkspace.ClassTree, *cls, kind);
    if (!folder)
        throw EDravexUserError(QStringLiteral("Can't find node '%1'").arg(FolderCaption(NodeKind::folderOf(kind))));
    TNodeMember member;
    switch (kind) {
    case NodeKind::Property: {
        TCacheProperty *p = cls->AddProperty(memberName);
        cls->Undo().Push(uaAdded, *p);
        member = p;
        break;
    }
    case NodeKind::Method: {
        TCacheMethod *m = cls->AddMethod(memberName);
        // A new method starts in the language of its class; this is set before the undo entry is
        // pushed.
        m->Language = cls->Language;
        cls->Undo().Push(uaAdded, *m);
        member = m;
        break;
    }
    case NodeKind::Parameter: {
        TCacheParameter *p = cls->AddParameter(memberName);
        cls->Undo().Push(uaAdded, *p);
        member = p;
        break;
    }
    default: {
        TCacheQuery *q = cls->AddQuery(memberName);
        cls->Undo().Push(uaAdded, *q);
        member = q;
        break;
    }
    }
    TClassTreeNode *node = FWorkspace.ClassTree->AddClassTreeNode(folder, cls, NodeImage::Member, kind, member);
    // Callers that pass noSort get the node where it was added.
    if (!noSort)
        FWorkspace.ClassTree->SortClassTree();
    return node;
}

// Gives properties and queries their starting type, in the spelling that fits the connected
// server. Methods and parameters start without one.
QString TClassEditorPages::typeForNewMember(int kind)
{
    if (kind == NodeKind::Property)
        return ClassNameForServer(QStringLiteral("%String"), serverVersion());
    if (kind == NodeKind::Query)
        return ClassNameForServer(QStringLiteral("%SQLQuery"), serverVersion());
    return QString();
}

// The empty name makes AddMember choose a default. The node is used without a null check, so cls
// must not be null and kind must be a member kind.
TClassTreeNode *TClassEditorPages::newTypedMember(int kind, TCacheClass *cls)
{
    TClassTreeNode *node = AddMember(kind, cls, QString(), false);
    if (kind == NodeKind::Property)
        NodeProperty(node->Data)->SetType(typeForNewMember(kind));
    else if (kind == NodeKind::Query)
        NodeQuery(node->Data)->Type = typeForNewMember(kind);
    return node;
}

// Selecting a node must be possible at all, hence the early return without a class or a selection.
// The new node is selected before the class is marked and the page state is refreshed, so that the
// state fits the new member.
void TClassEditorPages::NewMemberCommand(int kind)
{
    TCacheClass *cls = currentClass();
    if (!cls || !FWorkspace.ClassTree->SelectedNode())
        return;
    TClassTreeNode *node = newTypedMember(kind, cls);
    FWorkspace.ClassTree->SelectNode(node);
    FWorkspace.MarkClassModified(currentClassNode(), true);
    Workbench().UpdatePageState();
}

// ---- Folder lists -----------------------------------------------------------------------------------------

QWidget *TClassEditorPages::buildFolderList(QTreeWidget *&view, const char *name, int kind)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    view = new QTreeWidget;
    view->setObjectName(QString::fromLatin1(name));
    // ListNew, ListDelete, ListRenamed and ListDoubleClicked read the member kind back from this
    // property, which lets the four lists share their handlers.
    view->setProperty("tag", kind);
    view->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Summary")});
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->header()->resizeSection(0, 220);
    // Queries are not renamed in place. addListRow also withholds the editable flag from their
    // rows, and ListNew opens no editor for them.
    view->setEditTriggers(kind == NodeKind::Query ? QAbstractItemView::NoEditTriggers
                                                  : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A local copy of the pointer for the lambdas. The parameter view is a reference, which must
    // not be captured for use after this method has returned.
    QTreeWidget *list = view;
    auto *menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("pmListActions"));
    // Wraps a handler so that a KorvelError becomes a message box instead of leaving a Qt slot,
    // where exceptions must not pass. The inner lambda copies run, so the wrapper can outlive this
    // method.
    const auto guarded = [this](std::function<void()> run) {
        return [this, run] {
            try {
                run();
            } catch (const KorvelError &e) {
                userPrompts()->message(e.message(), mtError, mbOK, QString());
            }
        };
    };
    menu->addAction(QStringLiteral("New"), this, guarded([this, list] { ListNew(list); }))
        ->setObjectName(QStringLiteral("pmiNew"));
    menu->addAction(QStringLiteral("Delete"), this, guarded([this, list] { ListDelete(list); }))
        ->setObjectName(QStringLiteral("pmiDelete"));
    connect(view, &QWidget::customContextMenuRequested, this,
            [menu, list](const QPoint &at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    connect(view, &QTreeWidget::itemDoubleClicked, this, guarded([this, list] { ListDoubleClicked(list); }));
    connect(view, &QTreeWidget::itemChanged, this, [this, list, guarded](QTreeWidgetItem *row, int column) {
        // itemChanged is also emitted when the program itself sets texts, data or flags. FFilling
        // marks those phases, and without the test filling the list would be taken for a rename.
        // Column 1 holds the summary, not a name.
        if (FFilling || column != 0)
            return;
        guarded([this, list, row] { ListRenamed(list, row, row->text(0)); })();
    });
    layout->addWidget(view);
    return page;
}

QTreeWidget *TClassEditorPages::viewOfKind(int kind) const
{
    switch (kind) {
    case NodeKind::Property: return PropsView;
    case NodeKind::Method: return MethodsView;
    case NodeKind::Parameter: return ParamView;
    case NodeKind::Query: return QueryView;
    default: return nullptr;
    }
}

QString TClassEditorPages::summaryOf(const TClassTreeNode *node) const
{
    // Placeholders are handled first, because they stand for inherited members not yet shown and
    // have no member record to read.
    if (NodeKind::isPlaceholder(node->Kind()))
        return QStringLiteral("Double click to see inherited items");
    switch (node->Kind()) {
    case NodeKind::Property: {
        const TCacheProperty *p = NodeProperty(node->Data);
        // A type %String with the entries MAXLEN=50 and TRUNCATE=1 gives
        // "%String(MAXLEN=50,TRUNCATE=1)". Both arguments go into one arg call, so a percent sign
        // in the type is not taken for a place marker.
        return p->Parameters.isEmpty() ? p->Type
                                       : QStringLiteral("%1(%2)").arg(p->Type, p->Parameters.join(QLatin1Char(',')));
    }
    case NodeKind::Method: return NodeMethod(node->Data)->FormalSpec;
    case NodeKind::Parameter: return NodeParameter(node->Data)->Default;
    case NodeKind::Query: return NodeQuery(node->Data)->Parameters.join(QLatin1Char(','));
    default: return QString();
    }
}

// The constructor already appends the row to the view, and the setters below emit itemChanged.
// Callers therefore have to set FFilling first, or ListRenamed would run for a row that is half
// filled.
void TClassEditorPages::addListRow(QTreeWidget *view, TClassTreeNode *node)
{
    auto *row = new QTreeWidgetItem(view, {node->text(0), summaryOf(node)});
    row->setIcon(0, TClassTree::Image(node->Image()));
    row->setData(0, memberlists_p::KindRole, node->Kind());
    row->setData(0, memberlists_p::NameRole, node->text(0));
    row->setData(0, memberlists_p::InheritedRole, node->Data.Inherited);
    Qt::ItemFlags flags = row->flags();
    // Just own members can be renamed in place; placeholders, inherited members and query rows
    // stay read-only.
    if (view != QueryView && NodeKind::isMember(node->Kind()) && !node->Data.Inherited)
        flags |= Qt::ItemIsEditable;
    else
        flags &= ~Qt::ItemIsEditable;
    row->setFlags(flags);
}

void TClassEditorPages::showFolderList(TClassTreeNode *folder)
{
    QTreeWidget *view = viewOfKind(NodeKind::memberKindOf(folder->Kind()));
    if (!view)
        return;
    // The earlier value is restored rather than false, so that a refill in the middle of a larger
    // fill does not end the outer one's protection.
    const bool filling = FFilling;
    FFilling = true;
    view->clear();
    for (int i = 0; i < folder->childCount(); ++i)
        addListRow(view, folder->childNode(i));
    FFilling = filling;
}

void TClassEditorPages::RefillFolderList(TClassTreeNode *folder)
{
    // Accepts null and nodes that are no folder, so callers can pass whatever node they have.
    if (folder && NodeKind::isFolder(folder->Kind()))
        showFolderList(folder);
}

void TClassEditorPages::ListNew(QTreeWidget *view)
{
    const int kind = view->property("tag").toInt();
    TCacheClass *cls = currentClass();
    if (!cls || !NodeKind::isMember(kind))
        return;
    TClassTreeNode *node = newTypedMember(kind, cls);
    FWorkspace.MarkClassModified(currentClassNode(), true);
    // The flag covers adding the row but not the editor opened below: the name typed there has to
    // reach ListRenamed through itemChanged.
    FFilling = true;
    addListRow(view, node);
    FFilling = false;
    // The row was appended, so it is the last one, wherever the sorted tree has put the node.
    QTreeWidgetItem *row = view->topLevelItem(view->topLevelItemCount() - 1);
    view->setCurrentItem(row);
    if (view != QueryView)
        view->editItem(row, 0);
}

void TClassEditorPages::ListDelete(QTreeWidget *view)
{
    const QList<QTreeWidgetItem *> rows = view->selectedItems();
    TCacheClass *cls = currentClass();
    if (rows.isEmpty() || !cls)
        return;
    if (!ConfirmYesNo(QStringLiteral("Remove selected item(s)?")))
        return;
    if (cls->System)
        throw EDravexUserError(
            QStringLiteral("Class \"%1\" is a system class; its members are not deleted.").arg(cls->ClassName()));
    // The rows go with the list's refill: deleting a node may refill the view.
    QList<QPair<int, QString>> members;
    for (QTreeWidgetItem *row : rows) {
        const int kind = row->data(0, memberlists_p::KindRole).toInt();
        // Placeholders and inherited members may be part of the selection; they are passed over
        // without a message.
        if (NodeKind::isMember(kind) && !row->data(0, memberlists_p::InheritedRole).toBool())
            members.append({kind, row->text(0)});
    }
    FWorkspace.ClassTree->BeginUpdate();
    for (const auto &[kind, name] : std::as_const(members)) {
        // The node is searched for by kind and name each time, because the deletion before it may
        // have changed the tree. A member that is no longer found is skipped.
        if (TClassTreeNode *node = memberlists_p::memberNode(*FWorkspace.ClassTree, *cls, kind, name))
            FWorkspace.DeleteTreeNode(node);
    }
    FWorkspace.ClassTree->EndUpdate();
    if (TClassTreeNode *folder =
            memberlists_p::folderNode(*FWorkspace.ClassTree, *cls, view->property("tag").toInt()))
        showFolderList(folder);
}

void TClassEditorPages::ListRenamed(QTreeWidget *view, QTreeWidgetItem *row, const QString &text)
{
    const int kind = view->property("tag").toInt();
    const QString oldName = row->data(0, memberlists_p::NameRole).toString();
    TCacheClass *cls = currentClass();
    // This also ends the nested call caused by storing the new name in the row further down: by
    // then NameRole equals the text.
    if (!cls || text == oldName)
        return;
    // Puts the old name back under FFilling, since setText would otherwise come back here as
    // another rename.
    const auto revert = [this, row, &oldName] {
        FFilling = true;
        row->setText(0, oldName);
        FFilling = false;
    };
    TClassTreeNode *folder = memberlists_p::folderNode(*FWorkspace.ClassTree, *cls, kind);
    for (int i = 0; folder && i < folder->childCount(); ++i) {
        // Compares with the nodes of the folder, which include inherited members once they are
        // shown. The row is reverted before the throw, so the list does not keep the refused name.
        if (folder->childNode(i)->text(0) == text) {
            revert();
            throw EDravexUserError(QStringLiteral("Item with the same name already exists!"));
        }
    }
    TClassTreeNode *node = memberlists_p::memberNode(*FWorkspace.ClassTree, *cls, kind, oldName);
    // An empty name, a system class or a member that is not the class's own is turned down without
    // a message; the old name simply reappears.
    if (!node || text.isEmpty() || cls->System) {
        revert();
        return;
    }
    // Recorded and passed on to the designer exactly as a rename on the member's page is.
    switch (kind) {
    case NodeKind::Property: renameMember(*cls, *NodeProperty(node->Data), text, true); break;
    case NodeKind::Method: renameMember(*cls, *NodeMethod(node->Data), text, true); break;
    case NodeKind::Parameter: renameMember(*cls, *NodeParameter(node->Data), text, false); break;
    default: return;
    }
    // Makes the new name the old name of the next rename. Without it, a second edit would search
    // for a member that no longer exists.
    row->setData(0, memberlists_p::NameRole, text);
    FWorkspace.MarkClassModified(currentClassNode(), true);
    node->setText(0, text);
    // The name is already in the class, so this rename leaves the pages nothing to write back.
    FPagesModified = false;
}

void TClassEditorPages::ListDoubleClicked(QTreeWidget *view)
{
    QTreeWidgetItem *row = view->currentItem();
    TCacheClass *cls = currentClass();
    if (!row || !cls)
        return;
    const int kind = row->data(0, memberlists_p::KindRole).toInt();
    TClassTreeNode *folder = memberlists_p::folderNode(*FWorkspace.ClassTree, *cls, view->property("tag").toInt());
    if (!folder)
        return;
    // A double click on the placeholder fetches the inherited members and fills the list again,
    // instead of going to a member page. The loop stops after the call, which may have changed the
    // children it walks through.
    if (NodeKind::isPlaceholder(kind)) {
        THourglass wait;
        for (int i = 0; i < folder->childCount(); ++i) {
            if (folder->childNode(i)->Kind() == kind) {
                FWorkspace.ShowInheritedMembers(cls->ClassName(), NodeKind::memberKindOf(kind), folder->childNode(i));
                break;
            }
        }
        showFolderList(folder);
        return;
    }
    const bool inherited = row->data(0, memberlists_p::InheritedRole).toBool();
    for (int i = 0; i < folder->childCount(); ++i) {
        TClassTreeNode *child = folder->childNode(i);
        // The inherited flag is compared as well, so that an own member and an inherited one of
        // the same name lead to their own pages.
        if (child->Kind() == kind && child->Data.Inherited == inherited && child->text(0) == row->text(0)) {
            FWorkspace.ClassTree->SelectNode(child);
            return;
        }
    }
}
