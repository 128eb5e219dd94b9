// The class explorer's behaviour: which classes it shows, selecting and leaving nodes, the
// current class, inherited members, the popup menu, the documentation address and the state of
// the class commands.

#include "ide/classeditor/classworkspace.h"

#include "ide/classeditor/hourglass.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/vregistry.h"
#include "ide/interchange/project.h"
#include "ide/workbench/filtercontrol.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

namespace classexplorer_p {
namespace {

// What decides whether a class is shown, read once for a whole pass over the catalogue.
struct Visibility {
    QStringList projectForms; // not empty: only these classes are shown
    bool showSystem = true;
    bool showDatatype = true;
    bool showComponents = true;
    bool filtered = false;
    QStringList masks;
};

bool visible(const Visibility &rules, const TCacheClass &cls, const TClassNameList &components)
{
    const QString &name = cls.ClassName();
    if (!rules.projectForms.isEmpty())
        return rules.projectForms.contains(name);
    bool shown = true;
    if (!rules.showSystem && cls.System)
        shown = false;
    if (cls.System && cls.Datatype)
        shown = rules.showDatatype;
    if (!rules.showComponents && components.contains(name))
        return false;
    if (shown && rules.filtered) {
        shown = false;
        for (const QString &mask : rules.masks) {
            if (WildcardMatch(name, mask, true)) {
                shown = true;
                break;
            }
        }
    }
    return shown;
}

const char *const basicSheets[] = {"tsClass", "tsProperty", "tsMethod", "tsParameter", "tsQuery"};

} // namespace
} // namespace classexplorer_p

const QStringList &TClassWorkspace::ClassCommandNames()
{
    // Reconnect and New Class stay at hand: an empty namespace must still be left and filled.
    static const QStringList names = QString::fromLatin1(
                                         "miCopy miPaste tbNew tbDelete tbSave tbSaveAll tbCompile tbShowDocumentation "
                                         "tbRun miSave miDelete Delete3 miSaveAll miCompile miRun miShowDocumentation "
                                         "miApplyChanges miFind miSearchAgain miNewProperty miNewMethod miNewParameter "
                                         "miNewQuery miNewQueryWizard tbOpenProject miProjectOpen miProjectNew "
                                         "miProjectSave miProjectClose")
                                         .split(QLatin1Char(' '));
    return names;
}

// ---- Visibility and the filter ----------------------------------------------------------------------------

namespace classexplorer_p {
namespace {

Visibility visibilityOf(IWorkbench &workbench)
{
    Visibility rules;
    TVRegistry &settings = workbench.Server().Settings();
    const QString section = QStringLiteral("ClassExplorer");
    TKorvelProject *project = workbench.ProjectWorkspace().CurrentProject();
    if (settings.Get(QStringLiteral("Project"), section).toBool() && project && project->Forms.Count() > 0) {
        for (int i = 0; i < project->Forms.Count(); ++i)
            rules.projectForms.append(project->Forms[i].Name);
        return rules;
    }
    rules.showSystem = settings.Get(QStringLiteral("System"), section).toBool();
    rules.showDatatype = settings.Get(QStringLiteral("Datatype"), section).toBool();
    rules.showComponents = settings.Get(QStringLiteral("KRVCL"), section).toBool();
    if (TFilterControl *bar = workbench.FilterBar(TBrowserTab::Classes); bar && bar->Active()) {
        rules.filtered = true;
        rules.masks = bar->Filter().split(QLatin1Char(';'));
    }
    return rules;
}

} // namespace
} // namespace classexplorer_p

bool TClassWorkspace::IsClassVisible(const TCacheClass &cls)
{
    return classexplorer_p::visible(classexplorer_p::visibilityOf(FWorkbench), cls, FCache.ComponentClassNames);
}

void TClassWorkspace::RebuildClassTree()
{
    ClassTree->BeginUpdate();
    ClassTree->ClearNodes();
    const classexplorer_p::Visibility rules = classexplorer_p::visibilityOf(FWorkbench);
    QList<TClassTreeNode *> roots;
    for (int i = 0; i < FCache.Count(); ++i) {
        TCacheClass *cls = FCache.At(i);
        if (classexplorer_p::visible(rules, *cls, FCache.ComponentClassNames))
            roots.append(ClassTree->NewClassNode(cls, NodeImage::Class));
    }
    // Added one by one, roots would each take their place among the others.
    std::stable_sort(roots.begin(), roots.end(), [](const TClassTreeNode *a, const TClassTreeNode *b) {
        return a->text(0).compare(b->text(0), Qt::CaseSensitive) < 0;
    });
    ClassTree->PlaceRootNodes(roots);
    if (ClassTree->RootCount() == 0)
        SetClassCommandsEnabled(false);
    ClassTree->EndUpdate();
}

void TClassWorkspace::ApplyClassTreeFilter()
{
    THourglass wait;
    FUpdatingPages = true;
    ClassTree->BeginUpdate();
    {
        TFinally finish([this] {
            FUpdatingPages = false;
            ClassTree->SortClassTree();
            if (TClassTreeNode *first = ClassTree->FirstNode()) {
                {
                    TClassTree::DetachEvents detached(*ClassTree);
                    ClassTree->SelectNode(first);
                }
                ClassTreeChange(first);
            }
            ClassTree->EndUpdate();
            SetClassCommandsEnabled(ClassTree->RootCount() > 0);
        });
        const classexplorer_p::Visibility rules = classexplorer_p::visibilityOf(FWorkbench);
        QList<TClassTreeNode *> shown;
        QList<TClassTreeNode *> hidden;
        {
            TClassTree::DetachEvents detached(*ClassTree);
            // The roots leave the tree together and come back together: one by one, each
            // removal would move all the others.
            QList<TClassTreeNode *> roots;
            for (int i = 0; i < ClassTree->RootCount(); ++i)
                roots.append(ClassTree->RootNode(i));
            QSet<TClassTreeNode *> expanded;
            for (TClassTreeNode *root : std::as_const(roots)) {
                if (root->isExpanded())
                    expanded.insert(root);
            }
            ClassTree->invisibleRootItem()->takeChildren();
            for (int i = 0; i < FCache.Count(); ++i) {
                TCacheClass *cls = FCache.At(i);
                TClassTreeNode *node = ClassTree->ClassNode(cls->ClassName());
                const bool show = classexplorer_p::visible(rules, *cls, FCache.ComponentClassNames);
                if (show && !node)
                    node = ClassTree->NewClassNode(cls, cls->Modified ? NodeImage::ModifiedClass : NodeImage::Class);
                if (show)
                    shown.append(node);
                else if (node)
                    hidden.append(node);
            }
            for (TClassTreeNode *node : std::as_const(hidden)) {
                if (node->Class()->ClassName() == FCurrentClassName) {
                    FCurrentClassName.clear();
                    FCurrentClassNode = nullptr;
                }
                delete node;
            }
            ClassTree->PlaceRootNodes(shown);
            for (TClassTreeNode *node : std::as_const(shown)) {
                if (expanded.contains(node))
                    node->setExpanded(true);
            }
        }
    }
    TFilterControl *bar = FWorkbench.FilterBar(TBrowserTab::Classes);
    if (ClassTree->RootCount() == 0 && bar && bar->Active()) {
        InfoMessage(QStringLiteral("No classes found for current filter expression."));
        bar->SetActive(false);
    }
}

// ---- Selecting and leaving nodes ---------------------------------------------------------------------------

void TClassWorkspace::SelectCurrentClass(TClassTreeNode *node)
{
    if (!node)
        return;
    TClassTreeNode *classNode = node->classNode();
    if (!classNode || !classNode->Class())
        return;
    TCacheClass *cls = classNode->Class();
    if (cls->ClassName() != FCurrentClassName) {
        FCurrentClassName = cls->ClassName();
        FCurrentClassNode = classNode;
        UpdateUndoState();
        if (cls->Modified)
            ClassTree->SetNodeImage(classNode, NodeImage::ModifiedClass);
        if (cls->IsFormClass())
            DesignerHost().LoadClassDesign(*cls);
    }
    FCurrentClassNode = classNode;
    lifecycle().UpdateLockState();
}

void TClassWorkspace::ActivatePageForNode(TClassTreeNode *previous, TClassTreeNode *node)
{
    if (!previous || !node || previous->Kind() == node->Kind())
        return;
    if (node->Kind() >= NodeKind::Class && node->Kind() <= NodeKind::Query)
        FWorkbench.SetCurrentEditorSheet(QString::fromLatin1(classexplorer_p::basicSheets[node->Kind() - 1]));
}

void TClassWorkspace::SetClassCommandsEnabled(bool value)
{
    if (value == FClassCommandsEnabled)
        return;
    FClassCommandsEnabled = value;
    if (!value)
        FWorkbench.ShowEditorPages(PageKind::NoSheets);
    FDisabledCommands = value ? QStringList() : ClassCommandNames();
    for (const QString &name : ClassCommandNames()) {
        for (QAction *action : PopupMenu2->findChildren<QAction *>(name))
            action->setEnabled(value);
    }
    FWorkbench.UpdateCommandState();
}

void TClassWorkspace::ClassTreeChange(TClassTreeNode *node)
{
    if (!node || FUpdatingPages)
        return;
    if (node->Kind() == NodeKind::Class) {
        TCacheClass *cls = node->Class();
        if (cls->Loaded) {
            if (!lifecycle().CheckingTimeStamps())
                lifecycle().CheckServerTimeStamps();
            SetClassCommandsEnabled(true);
        } else {
            THourglass wait;
            try {
                OpenServerClass(cls->ClassName(), false);
                SelectCurrentClass(node);
                SetClassCommandsEnabled(true);
            } catch (const ECacheObjectError &) {
                // A class that cannot be read can still be deleted.
                SetClassCommandsEnabled(false);
                FDisabledCommands.removeAll(QStringLiteral("tbDelete"));
                FDisabledCommands.removeAll(QStringLiteral("miDelete"));
                FDisabledCommands.removeAll(QStringLiteral("Delete3"));
                for (QAction *action : PopupMenu2->findChildren<QAction *>(QStringLiteral("Delete3")))
                    action->setEnabled(true);
                FWorkbench.UpdateCommandState();
                FCurrentClassName = cls->ClassName();
                FCurrentClassNode = node;
                return;
            }
        }
    }
    const TBrowserTab tab = FWorkbench.CurrentBrowserTab();
    if (tab != TBrowserTab::Classes && tab != TBrowserTab::ObjectInspector)
        return;
    SelectCurrentClass(node);
    FWorkbench.ShowEditorPages(node->Kind() - 1);
    FPages->ShowNodeInPages(node);
    ActivatePageForNode(FLastShownNode, node);
    FLastShownNode = node;
}

void TClassWorkspace::leaveNode(TClassTreeNode *node, bool &allowChange)
{
    if (FUpdatingPages || FCurrentClassName.isEmpty())
        return;
    const TCacheClass *cls = CurrentClass();
    if (!cls || !FPages->PagesModified())
        return;
    if (cls->System) {
        // The edits of a class that may not change are not taken; the user is told so.
        MessageDlgCentered(
            QStringLiteral("Class \"%1\" is a system class; changes to it are not applied.").arg(cls->ClassName()),
            mtWarning, mbOK);
        FPages->SetPagesModified(false);
        return;
    }
    if (!FWorkbench.Server().Settings().Get(QStringLiteral("SaveChanges")).toBool()) {
        switch (MessageDlgCentered(QStringLiteral("Save changes you made?"), mtConfirmation, mbYesNoCancel)) {
        case mrCancel: allowChange = false; return;
        case mrNo: FPages->ShowNodeInPages(node); return;
        default: break;
        }
    }
    try {
        FPages->ApplyNodePages(FLastShownNode);
    } catch (const KorvelError &e) {
        // The edits stay on the node they belong to, and the user learns why they were not taken.
        MessageDlgCentered(e.message(), mtError, mbOK);
        allowChange = false;
    }
}

void TClassWorkspace::ClassTreeChanging(TClassTreeNode *node, bool &allowChange)
{
    leaveNode(node, allowChange);
}

void TClassWorkspace::EditorPageChanging()
{
    bool allow = true;
    leaveNode(ClassTree->SelectedNode(), allow);
    if (FWorkbench.CurrentEditorSheet() == QLatin1String("tsDesign") && DesignerHost().DesignModified()) {
        if (TCacheClass *cls = CurrentClass())
            DesignerHost().SaveDesignerIntoClass(*cls);
    }
}

void TClassWorkspace::EditorPageChanged()
{
    const QString sheet = FWorkbench.CurrentEditorSheet();
    TBrowserTab tab = TBrowserTab::Classes;
    if (sheet == QLatin1String("tsDesign"))
        tab = TBrowserTab::ObjectInspector;
    else if (sheet == QLatin1String("tsProjOptions") || sheet.isEmpty())
        return;
    else if (sheet == QLatin1String("tsGlobalView"))
        tab = TBrowserTab::Globals;
    else if (sheet == QLatin1String("tsRoutinesView"))
        tab = TBrowserTab::Routines;
    else if (sheet == QLatin1String("tsCSPsView"))
        tab = TBrowserTab::CSP;
    if (FWorkbench.CurrentBrowserTab() != tab)
        FWorkbench.SetCurrentBrowserTab(tab);
}

void TClassWorkspace::ClassTreeExpanding(TClassTreeNode *node)
{
    if (!node || node->Kind() != NodeKind::Class || !node->Class() || node->Class()->Loaded)
        return;
    THourglass wait;
    OpenServerClass(node->Class()->ClassName(), false);
}

bool TClassWorkspace::ClassTreeKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_H && (event->modifiers() & Qt::ControlModifier)) {
        // Takes effect at the next load of the class list.
        FCache.HideHiddenClasses = !FCache.HideHiddenClasses;
        return true;
    }
    return false;
}

// ---- Inherited members ------------------------------------------------------------------------------

namespace classexplorer_p {
namespace {

template <typename T>
QList<TNodeMember> inheritedOf(TClassCache &cache, const QString &className)
{
    QList<TNodeMember> members;
    for (T *member : cache.ListClassMembers<T>(className, false))
        members.append(member);
    return members;
}

QList<TNodeMember> inheritedMembers(TClassCache &cache, const QString &className, int memberKind)
{
    switch (memberKind) {
    case NodeKind::Property: return inheritedOf<TCacheProperty>(cache, className);
    case NodeKind::Method: return inheritedOf<TCacheMethod>(cache, className);
    case NodeKind::Parameter: return inheritedOf<TCacheParameter>(cache, className);
    case NodeKind::Query: return inheritedOf<TCacheQuery>(cache, className);
    default: return {};
    }
}

const TClassTreeNode *placeholderIn(const TClassTreeNode *folder)
{
    for (int i = 0; i < folder->childCount(); ++i) {
        const TClassTreeNode *child = folder->childNode(i);
        if (NodeKind::isPlaceholder(child->Kind()))
            return child;
    }
    return nullptr;
}

} // namespace
} // namespace classexplorer_p

void TClassWorkspace::ShowInheritedMembers(const QString &className, int memberKind, TClassTreeNode *placeholder)
{
    if (!placeholder || !placeholder->parentNode())
        return;
    TClassTreeNode *folder = placeholder->parentNode();
    TCacheClass *cls = folder->Class();
    const QList<TNodeMember> members = classexplorer_p::inheritedMembers(FCache, className, memberKind);
    for (const TNodeMember &member : members) {
        TClassTreeNode *node = ClassTree->AddClassTreeNode(folder, cls, NodeImage::Inherited, memberKind, member);
        node->Data.Inherited = true;
    }
    folder->Data.Inherited = true;
    ClassTree->DeleteNode(placeholder);
}

void TClassWorkspace::OpenInheritedFolder(TClassTreeNode *node)
{
    if (!node || !NodeKind::isPlaceholder(node->Kind()))
        return;
    ClassTree->BeginUpdate();
    TFinally end([this] { ClassTree->EndUpdate(); });
    TClassTreeNode *folder = node->parentNode();
    ShowInheritedMembers(FCurrentClassName.isEmpty() ? node->Class()->ClassName() : FCurrentClassName,
                         NodeKind::memberKindOf(node->Kind()), node);
    if (folder)
        folder->setExpanded(true);
}

void TClassWorkspace::removeInheritedNodes(TClassTreeNode *folder)
{
    for (int i = folder->childCount() - 1; i >= 0; --i) {
        TClassTreeNode *child = folder->childNode(i);
        if (child->Data.Inherited || (NodeKind::isPlaceholder(child->Kind()) && child->Image() == NodeImage::Inherited))
            ClassTree->DeleteNode(child);
    }
    folder->Data.Inherited = false;
}

void TClassWorkspace::restorePlaceholder(TClassTreeNode *folder)
{
    TCacheClass *cls = folder->Class();
    if (!cls || cls->Super.trimmed().isEmpty() || classexplorer_p::placeholderIn(folder))
        return;
    ClassTree->AddClassTreeNode(folder, cls, NodeImage::Inherited,
                                NodeKind::placeholderOf(NodeKind::memberKindOf(folder->Kind())));
}

void TClassWorkspace::HideInheritedClick()
{
    TClassTreeNode *node = ClassTree->SelectedNode();
    if (!node)
        return;
    ClassTree->BeginUpdate();
    {
        TFinally end([this] { ClassTree->EndUpdate(); });
        if (node->Kind() == NodeKind::Class) {
            for (int i = 0; i < node->childCount(); ++i) {
                removeInheritedNodes(node->childNode(i));
                restorePlaceholder(node->childNode(i));
            }
        } else if (NodeKind::isMember(node->Kind()) && node->parentNode()) {
            TClassTreeNode *folder = node->parentNode();
            ClassTree->SelectNode(folder);
            removeInheritedNodes(folder);
            restorePlaceholder(folder);
        } else if (NodeKind::isFolder(node->Kind())) {
            removeInheritedNodes(node);
            restorePlaceholder(node);
            FPages->RefillFolderList(node);
        }
    }
    ClassTreeChange(ClassTree->SelectedNode());
}

void TClassWorkspace::PopupMenu2Popup()
{
    const TClassTreeNode *node = ClassTree->SelectedNode();
    const TCacheClass *cls = CurrentClass();
    bool hideInherited = false;
    if (node && cls && !cls->Super.trimmed().isEmpty()) {
        const auto lacks = [](const TClassTreeNode *folder) {
            return folder && !classexplorer_p::placeholderIn(folder);
        };
        if (node->Kind() == NodeKind::Class) {
            for (int i = 0; i < node->childCount() && !hideInherited; ++i)
                hideInherited = lacks(node->childNode(i));
        } else if (NodeKind::isMember(node->Kind())) {
            hideInherited = lacks(node->parentNode());
        } else if (NodeKind::isFolder(node->Kind())) {
            hideInherited = lacks(node);
        }
    }
    if (QAction *hide = PopupMenu2->findChild<QAction *>(QStringLiteral("HideInherited")))
        hide->setEnabled(hideInherited);
    if (QAction *add = PopupMenu2->findChild<QAction *>(QStringLiteral("Addtoproject3")))
        add->setEnabled(FWorkbench.ProjectWorkspace().CurrentProject() != nullptr);
}

void TClassWorkspace::reshowInheritedMember(TClassTreeNode *folder, int memberKind, const QString &memberName)
{
    // An ancestor's member the deleted one had redefined is shown again.
    for (const TNodeMember &member : classexplorer_p::inheritedMembers(FCache, FCurrentClassName, memberKind)) {
        if (MemberName(member) != memberName)
            continue;
        for (int i = 0; i < folder->childCount(); ++i) {
            const TClassTreeNode *child = folder->childNode(i);
            if (child->Data.Inherited && child->text(0) == memberName)
                return;
        }
        TClassTreeNode *node =
            ClassTree->AddClassTreeNode(folder, CurrentClass(), NodeImage::Inherited, memberKind, member);
        node->Data.Inherited = true;
        return;
    }
}

// ---- Documentation ---------------------------------------------------------------------------------

QString TClassWorkspace::DocumentationUrl(TClassTreeNode *node)
{
    if (!node || !node->Class())
        return QString();
    TMConnect &connection = FWorkbench.Server().Connection();
    const QString host = connection.ServerAddress().isEmpty() ? connection.Host() : connection.ServerAddress();
    const QString port = fromServer(connection.Eval(QByteArrayLiteral("$get(^%SYS(\"WebServer\",\"Port\"))"))).trimmed();
    const QString member = node == FCurrentClassNode ? QString() : node->text(0);
    // Every query value is percent-encoded whole: a "%" anywhere, or "&", "=", "#" or a blank in a
    // name, cannot change the address's meaning.
    const auto value = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QString address = QStringLiteral("http://") + host;
    if (!port.isEmpty())
        address += QLatin1Char(':') + port;
    address += QStringLiteral("/csp/documatic/%25CSP.Documatic.cls?LIBRARY=") + value(connection.NameSpace())
        + QStringLiteral("&CLASSNAME=") + value(node->Class()->ClassName()) + QStringLiteral("&MEMBER=")
        + value(member);
    return address;
}

void TClassWorkspace::ShowClassDocumentation(TClassTreeNode *node)
{
    if (!node)
        return;
    const QString address = DocumentationUrl(node);
    if (OnShellOpen)
        OnShellOpen(address);
}
