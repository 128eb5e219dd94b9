// The class workspace: construction and installation, the server versions, loading the class
// list, and the answers the shell gets through IClassWorkspace. The explorer's behaviour is in
// classexplorer.cpp, opening and saving in classopensave.cpp, new classes and the compile
// options in classcreate.cpp, the hierarchy and pickers in hierarchy.cpp, the class commands in
// classcommands.cpp.

#include "ide/classeditor/classworkspace.h"

#include "ide/classeditor/designtexthost.h"
#include "ide/classeditor/hourglass.h"
#include "ide/classeditor/newclassform.h"
#include "ide/classeditor/renameclassform.h"

#include "core/errors.h"
#include "ide/picker/cachedialog.h"
#include "core/gui/guihelpers.h"
#include "core/listquery.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/classmodel/serverversion.h"
#include "ide/workbench/filtercontrol.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

TClassWorkspace::TClassWorkspace(IWorkbench &workbench, QObject *parent)
    : QObject(parent), FWorkbench(workbench), FTextHost(std::make_unique<TDesignTextHost>())
{
    setObjectName(QStringLiteral("ClassWorkspace"));
    FCache.ServerVersion = [this] { return ServerVersion(); };
    FCache.ApiVersion = [this] { return ServerApiVersion(); };
    FCache.OpenClass = [this](const QString &name) { OpenServerClass(name, false); };
    FCache.PrepareClass = [this](TCacheClass &cls) { prepareClass(cls); };

    ClassTree = new TClassTree;
    ClassTree->OnChanging = [this](TClassTreeNode *node, bool &allow) { ClassTreeChanging(node, allow); };
    ClassTree->OnChange = [this](TClassTreeNode *node) { ClassTreeChange(node); };
    ClassTree->OnExpanding = [this](TClassTreeNode *node) { ClassTreeExpanding(node); };
    ClassTree->OnDeletion = [this](TClassTreeNode *node) { nodeDeleted(node); };
    ClassTree->OnDblClick = [this] {
        THourglass wait;
        OpenInheritedFolder(ClassTree->SelectedNode());
    };
    ClassTree->OnKeyDown = [this](QKeyEvent *event) { return ClassTreeKeyDown(event); };
    ClassTree->OnRightClick = [this](const QPoint &at) {
        PopupMenu2Popup();
        PopupMenu2->popup(at);
    };
    buildPopupMenu();
    OnShellOpen = [](const QString &address) { ShellOpen(address); };
    AskSaveName = [this](QString &name) {
        TCacheSaveDialog dialog(FWorkbench.MainWindow());
        dialog.SetCacheConnect(&FWorkbench.Server().Connection());
        dialog.SetFilter(QStringLiteral("Classes (*.cls)|*.cls"));
        dialog.SetFilterIndex(1);
        dialog.SetFileName(name);
        if (!dialog.Execute())
            return false;
        name = dialog.FileName();
        return true;
    };
}

TClassWorkspace::~TClassWorkspace()
{
    // The nodes point at the cached classes; they go first, without calling back here.
    if (ClassTree) {
        ClassTree->OnChanging = nullptr;
        ClassTree->OnChange = nullptr;
        ClassTree->OnExpanding = nullptr;
        ClassTree->OnDeletion = nullptr;
        ClassTree->OnDblClick = nullptr;
        ClassTree->OnKeyDown = nullptr;
        ClassTree->OnRightClick = nullptr;
        ClassTree->ClearNodes();
        if (!ClassTree->parent())
            delete ClassTree;
    }
    if (&FWorkbench.ClassWorkspace() == this)
        FWorkbench.SetClassWorkspace(nullptr);
}

void TClassWorkspace::Install()
{
    FWorkbench.SetBrowserWidget(TBrowserTab::Classes, ClassTree);
    FWorkbench.SetCommandHandler(QStringLiteral("miNewClassClick"), [this] { miNewClassClick(); });
    FWorkbench.SetCommandHandler(QStringLiteral("miCompileOptionsClick"), [this] { miCompileOptionsClick(); });
    FWorkbench.SetCommandHandler(QStringLiteral("tbShowDocumentationClick"),
                                 [this] { ShowClassDocumentation(ClassTree->SelectedNode()); });
    FWorkbench.SetCommandHandler(QStringLiteral("HideInheritedClick"), [this] { HideInheritedClick(); });
    FWorkbench.RegisterDialog(QStringLiteral("NewClassForm"), &NewClassForm());
    FWorkbench.RegisterDialog(QStringLiteral("RenameClassForm"), &RenameClassForm());
    FWorkbench.SetClassWorkspace(this);
}

void TClassWorkspace::buildPopupMenu()
{
    PopupMenu2 = new QMenu(ClassTree);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const auto item = [this](QMenu *menu, const char *name, const char *caption, std::function<void()> run) {
        QAction *action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    const auto handler = [this](const char *name) {
        return [this, name] { FWorkbench.RunHandler(QString::fromLatin1(name)); };
    };
    QMenu *newMenu = PopupMenu2->addMenu(QStringLiteral("&New"));
    newMenu->setObjectName(QStringLiteral("New1"));
    item(newMenu, "pmiNewClass", "Class...", handler("miNewClassClick"));
    newMenu->addSeparator();
    item(newMenu, "pmiNewProperty", "Property", handler("miNewPropertyClick"));
    item(newMenu, "pmiNewMethod", "Method", handler("miNewMethodClick"));
    item(newMenu, "pmiNewParameter", "Parameter", handler("miNewParameterClick"));
    item(newMenu, "pmiNewQuery", "Query", handler("miNewQueryClick"));
    item(PopupMenu2, "Save1", "&Save", handler("tbSaveClick"));
    item(PopupMenu2, "Compile2", "&Compile", handler("tbCompileClick"));
    item(PopupMenu2, "Delete3", "&Delete", handler("tbDeleteClick"));
    PopupMenu2->addSeparator();
    item(PopupMenu2, "HideInherited", "Hide Inherited", [this] { HideInheritedClick(); });
    item(PopupMenu2, "Addtoproject3", "Add to project", handler("Addtoproject3Click"));
    PopupMenu2->addSeparator();
    item(PopupMenu2, "ShowDocumentation1", "Show Documentation",
         [this] { ShowClassDocumentation(ClassTree->SelectedNode()); });
}

// ---- Seams -------------------------------------------------------------------------------------------

void TClassWorkspace::SetEditorPages(IClassEditorPages *pages)
{
    FPages = pages ? pages : &FNoPages;
}

void TClassWorkspace::SetDesignerHost(IClassDesignHost *host)
{
    FDesigner = host;
}

IClassDesignHost &TClassWorkspace::DesignerHost() const
{
    return FDesigner ? *FDesigner : static_cast<IClassDesignHost &>(*FTextHost);
}

TNewClassForm &TClassWorkspace::NewClassForm()
{
    if (!FNewClassForm) {
        FNewClassForm = new TNewClassForm(FWorkbench.MainWindow());
        FNewClassForm->FindClass = [this](const QString &name) { return FCache.FindClass(name) != nullptr; };
        FNewClassForm->ConvertName = [this](const QString &name) { return Converted(name); };
    }
    return *FNewClassForm;
}

TRenameClassForm &TClassWorkspace::RenameClassForm()
{
    if (!FRenameClassForm)
        FRenameClassForm = new TRenameClassForm(FWorkbench.MainWindow());
    return *FRenameClassForm;
}

void TClassWorkspace::prepareClass(TCacheClass &cls)
{
    cls.Connection = &FWorkbench.Server().Connection();
    cls.OnProgress = [this](TCacheClass *, const QString &format, const QString &name, int percent) {
        FWorkbench.Server().ShowClassProgress(format, name, percent);
    };
    cls.Undo().UndoChanged = [this](TClassUndo *) { UpdateUndoState(); };
}

// ---- Versions and the class list ---------------------------------------------------------------------

int TClassWorkspace::ServerApiVersion()
{
    if (FApiVersion == 0)
        FApiVersion = ParseServerVersion(FWorkbench.Server().Connection().Eval(serverVersionExpression())).code();
    return FApiVersion;
}

int TClassWorkspace::ServerVersion()
{
    return FWorkbench.Server().ServerVersion();
}

QString TClassWorkspace::Converted(const QString &name)
{
    return FCache.Converted(name);
}

void TClassWorkspace::LoadClassList()
{
    THourglass wait;
    ClassTree->BeginUpdate();
    ClassTree->ClearNodes();
    FCurrentClassName.clear();
    FCurrentClassNode = nullptr;
    FLastShownNode = nullptr;
    {
        // However the load ends: the tree is sorted, shown again, and its first node selected.
        TFinally finish([this] {
            ClassTree->SortClassTree();
            ClassTree->EndUpdate();
            if (TClassTreeNode *first = ClassTree->FirstNode()) {
                TClassTree::DetachEvents detached(*ClassTree);
                ClassTree->SelectNode(first);
            }
        });
        FCache.ClearClassCache();
        const bool dictionary = ServerApiVersion() >= 42;
        TMConnect &connection = FWorkbench.Server().Connection();
        FWorkbench.Server().ClassQueries().RunClassQuery(
            dictionary ? QStringLiteral("%Dictionary.ClassDefinition") : QStringLiteral("%ClassDefinition"),
            dictionary ? QStringLiteral("Summary") : QStringLiteral("ClassInfo"));
        TMListQuery &rows = FWorkbench.Server().ClassQueryRows();
        QList<TClassListRow> list;
        list.reserve(rows.RecordCount());
        const int columns = rows.FieldCount();
        const auto column = [&rows, columns](int index) {
            return index < columns ? rows.Fields().Fields(index)->AsString() : QString();
        };
        for (; !rows.Eof(); rows.Next())
            list.append(TClassListRow{column(0), column(1), column(2), column(3), column(4), column(6), column(7)});
        rows.Close();
        // Which layout the rows have is one question per load, not one per row.
        const bool typeColumn =
            dictionary
            && connection.Eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"%Library.TMClassDefinitionQuery\")")
                == "1";
        FCache.LoadRows(list, typeColumn);
        RebuildClassTree();
    }
    if (TClassTreeNode *first = ClassTree->FirstNode())
        ClassTreeChange(first);
}

// ---- IClassWorkspace -------------------------------------------------------------------------------------

bool TClassWorkspace::PagesModified()
{
    return FPages->PagesModified();
}

void TClassWorkspace::ApplyNodePages()
{
    // A command's apply that is refused (a name clash, a class that may not change) says why;
    // the pages keep their edits.
    try {
        FPages->ApplyNodePages(ClassTree->SelectedNode());
    } catch (const KorvelError &e) {
        userPrompts()->message(e.message(), mtError, mbOK, QString());
    }
}

void TClassWorkspace::applyPendingPages()
{
    if (FPages->PagesModified())
        ApplyNodePages();
}

bool TClassWorkspace::SelectClassNode(TCacheClass &cls)
{
    TClassTreeNode *node = ClassTree->ClassNode(cls.ClassName());
    if (!node)
        return false;
    if (node != ClassTree->SelectedNode())
        ClassTree->SelectNode(node);
    return true;
}

bool TClassWorkspace::SaveServerClass(TCacheClass &cls)
{
    SaveServerClass(cls.ClassName());
    return !cls.Modified;
}

QVariant TClassWorkspace::SelectedNode()
{
    // Nodes are rebuilt by saves and reloads: the selection is kept by what identifies it.
    const TClassTreeNode *node = ClassTree->SelectedNode();
    if (!node || !node->Class())
        return {};
    return QStringList{node->Class()->ClassName(), QString::number(node->Kind()), node->text(0)};
}

void TClassWorkspace::SelectNode(const QVariant &selection)
{
    const QStringList path = selection.toStringList();
    if (path.size() != 3)
        return;
    TClassTreeNode *classNode = ClassTree->ClassNode(path.at(0));
    if (!classNode)
        return;
    const int kind = path.at(1).toInt();
    TClassTreeNode *node =
        kind == NodeKind::Class ? classNode : ClassTree->FindClassTreeNode(kind, path.at(0), classNode, path.at(2));
    if (node && node != ClassTree->SelectedNode())
        ClassTree->SelectNode(node);
}

void TClassWorkspace::ReloadSelectedNode()
{
    if (TClassTreeNode *node = ClassTree->SelectedNode())
        ClassTreeChange(node);
}

bool TClassWorkspace::IsFormClass(const QString &name)
{
    // A class is played as a form when one of its superclasses is a form class.
    const TCacheClass *cls = FCache.FindClass(name);
    if (!cls)
        return false;
    for (const QString &piece : cls->Super.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (FCache.FormClassNames.contains(Converted(piece.trimmed())))
            return true;
    }
    return false;
}

TCacheClass *TClassWorkspace::CurrentClass() const
{
    return FCurrentClassName.isEmpty() ? nullptr : FCache.FindClass(FCurrentClassName);
}

bool TClassWorkspace::CurrentClassCompiled()
{
    const TCacheClass *cls = CurrentClass();
    return cls && cls->Compiled;
}

bool TClassWorkspace::CompileCurrentClass()
{
    compileClass();
    return FCompileResult == QLatin1String("0");
}

void TClassWorkspace::ServerChanged()
{
    FApiVersion = 0;
    FPages->FillKeywordLists();
    LoadClassList();
}

void TClassWorkspace::ApplyClassTreeFilter(const QString &, bool)
{
    // The filter bar holds the text and the state; the tree reads them from there.
    ApplyClassTreeFilter();
}

void TClassWorkspace::UpdateUndoState()
{
    if (QAction *undo = FWorkbench.Command(QStringLiteral("miUndo"))) {
        if (FWorkbench.CurrentBrowserTab() == TBrowserTab::Classes) {
            const TCacheClass *cls = CurrentClass();
            undo->setEnabled(cls && cls->Undo().CanUndo());
        }
    }
}

void TClassWorkspace::SetClassReadOnly(bool readOnly)
{
    FPages->SetReadOnly(readOnly);
}

QString TClassWorkspace::ClassTimeChanged(const QString &name)
{
    const TCacheClass *cls = FCache.FindClass(name);
    return cls ? cls->TimeChanged : QString();
}

void TClassWorkspace::SetClassTimeChanged(const QString &name, const QString &horolog)
{
    if (TCacheClass *cls = FCache.FindClass(name))
        cls->TimeChanged = horolog;
}

int TClassWorkspace::SelectedNodeKind()
{
    const TClassTreeNode *node = ClassTree->SelectedNode();
    return node ? node->Kind() : 0;
}

void TClassWorkspace::nodeDeleted(TClassTreeNode *node)
{
    if (node == FLastShownNode)
        FLastShownNode = nullptr;
    if (node == FCurrentClassNode)
        FCurrentClassNode = nullptr;
}
