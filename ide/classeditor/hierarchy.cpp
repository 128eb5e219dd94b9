// The class page's hierarchy view and superclass picker, and the pickers that fill
// comma-separated lists of the current class's methods and properties.

#include "ide/classeditor/classworkspace.h"
#include "ide/classmodel/classkeywords.h"

#include "ide/classeditor/duallistdialog.h"
#include "ide/classeditor/hourglass.h"
#include "ide/classeditor/superclassesform.h"

#include "core/errors.h"
#include "core/listquery.h"
#include "core/listquerytarget.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/prompts.h"

#include <QHash>
#include <QLineEdit>
#include <QTreeWidget>

namespace hierarchy_p {
namespace {


} // namespace
} // namespace hierarchy_p

void TClassWorkspace::BuildHierarchy(QTreeWidget *tree, const QString &className)
{
    if (!tree)
        return;
    tree->setUpdatesEnabled(false);
    TFinally repaint([tree] { tree->setUpdatesEnabled(true); });
    tree->clear();
    const QString name = Converted(className);
    auto *root = new QTreeWidgetItem(tree, QStringList{name});
    root->setIcon(0, TClassTree::Image(NodeImage::Class));
    BuildNodeHierarchy(tree, root, name);
    tree->expandAll();
}

void TClassWorkspace::BuildNodeHierarchy(QTreeWidget *tree, QTreeWidgetItem *node, const QString &name)
{
    if (!tree || !node)
        return;
    // Who derives from whom, worked out once: a subclass under each of its superclasses, in
    // catalogue order.
    QHash<QString, QStringList> subclasses;
    for (int i = 0; i < FCache.Count(); ++i) {
        const TCacheClass *cls = FCache.At(i);
        const QString subclass = Converted(cls->ClassName());
        for (const QString &piece : cls->Super.split(QLatin1Char(','), Qt::SkipEmptyParts))
            subclasses[Converted(FCache.ResolveSuperName(cls->ClassName(), piece.trimmed()))].append(subclass);
    }
    // A class met again below itself (superclasses that form a loop) is shown but not followed.
    std::function<void(QTreeWidgetItem *, const QString &, QSet<QString> &)> fill =
        [&](QTreeWidgetItem *parent, const QString &parentName, QSet<QString> &path) {
            const QStringList children = subclasses.value(parentName);
            QList<QTreeWidgetItem *> added;
            for (const QString &child : children) {
                auto *item = new QTreeWidgetItem(parent, QStringList{child});
                item->setIcon(0, TClassTree::Image(NodeImage::Class));
                added.append(item);
            }
            for (QTreeWidgetItem *item : std::as_const(added)) {
                const QString child = item->text(0);
                if (path.contains(child))
                    continue;
                path.insert(child);
                fill(item, child, path);
                path.remove(child);
            }
        };
    QSet<QString> path{name};
    fill(node, name, path);
}

void TClassWorkspace::treeHierarchyDblClick(QTreeWidget *tree)
{
    if (!tree || !tree->currentItem())
        return;
    const QString name = tree->currentItem()->text(0);
    TClassTreeNode *node = ClassTree->FindClassTreeNode(NodeKind::Class, name, nullptr, name);
    if (!node) {
        // The class is filtered out of the explorer. A class the catalogue already holds is shown
        // as it is (a second object for the same class would split its edits); another one is read
        // from the server and added.
        TCacheClass *cls = FCache.FindClass(name);
        if (cls) {
            OpenServerClass(cls->ClassName(), false);
        } else {
            auto created = std::make_unique<TCacheClass>();
            prepareClass(*created);
            created->SetClassName(name);
            created->LoadClassFromServer(false);
            created->Loaded = true;
            created->Modified = false;
            created->ExistsOnServer = true;
            cls = FCache.AddClassToCache(std::move(created));
            if (cls->IsFormClass())
                FCache.FormClassNames.append(cls->ClassName());
        }
        node = ClassTree->AddClassTreeNode(nullptr, cls, cls->Modified ? NodeImage::ModifiedClass : NodeImage::Class,
                                           NodeKind::Class);
        ClassTree->BuildClassNodeChildren(node);
    }
    FWorkbench.SetCurrentBrowserTab(TBrowserTab::Classes);
    if (node != ClassTree->SelectedNode())
        ClassTree->SelectNode(node);
    else
        ClassTreeChange(node);
}

QString TClassWorkspace::SelectSuperclasses(const QString &text)
{
    QString result = text;
    TSelectSuperclassesForm form(FWorkbench.MainWindow());
    const QStringList given = CommaItems(text);
    {
        THourglass wait;
        TMConnect &connection = FWorkbench.Server().Connection();
        // A holder and rows of its own: the data module's may be in use by whoever asked.
        TMListQuery rows;
        PrepareClassQueryList(rows, &connection);
        ListQueryTarget target(rows);
        TMObjectHolder holder;
        holder.SetCacheConnect(&connection);
        holder.SetCacheListQuery(&target);
        holder.RunClassQuery(QStringLiteral("%ClassDefinition"), QStringLiteral("ClassInfo"));
        for (; !rows.Eof(); rows.Next()) {
            const QString name = rows.Fields().Fields(0)->AsString();
            form.AddClass(name, given.contains(name));
        }
        rows.Close();
        holder.SetCacheListQuery(nullptr);
    }
    if (form.exec() == QDialog::Accepted)
        result = form.CheckedClasses().join(QLatin1Char(','));
    return result;
}

namespace hierarchy_p {
namespace {

// Runs a two-list picker over names of the class and puts the chosen ones into the edit, unless
// the class is read-only now: then the choice is refused with a message.
template <typename List>
void pickNames(TClassWorkspace &workspace, QLineEdit *edit, const List &members, const QString &title,
               IObjectLifecycle &lifecycle)
{
    if (!edit)
        return;
    const QStringList used = CommaItems(edit->text());
    QStringList available;
    for (const auto &member : members) {
        if (!used.contains(member.Name))
            available.append(member.Name);
    }
    TDualListDialog dialog(workspace.Workbench().MainWindow());
    dialog.SetTitle(title);
    dialog.SetList1(available);
    dialog.SetList2(used);
    if (!dialog.Execute())
        return;
    if (lifecycle.IsCurrentObjectLocked()) {
        userPrompts()->message(QStringLiteral("Class \"%1\" is read-only: the list was not changed.")
                                   .arg(workspace.CurrentClassName()),
                               mtWarning, mbOK, QString());
        return;
    }
    edit->setText(dialog.List2().join(QLatin1Char(',')));
}

} // namespace
} // namespace hierarchy_p

void TClassWorkspace::PickMethods(QLineEdit *edit)
{
    TCacheClass *cls = CurrentClass();
    if (!cls)
        return;
    hierarchy_p::pickNames(*this, edit, cls->Methods, QStringLiteral("Selects methods"), lifecycle());
}

void TClassWorkspace::PickProperties(QLineEdit *edit)
{
    TCacheClass *cls = CurrentClass();
    if (!cls)
        return;
    hierarchy_p::pickNames(*this, edit, cls->Properties, QStringLiteral("Select Properties and Order"), lifecycle());
}

void TClassWorkspace::RelationshipControlsEnabled(const QString &typeName, const QList<QWidget *> &controls)
{
    const TCacheClass *cls = FCache.FindClass(typeName);
    if (!cls)
        return;
    for (QWidget *control : controls) {
        if (control)
            control->setEnabled(cls->Persistent);
    }
}
