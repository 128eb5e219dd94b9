// The class branch of the generic commands: Save, Compile, Delete, Refresh, Refresh All and
// Save As of the current class.

#include "ide/classeditor/classworkspace.h"

#include "ide/classeditor/hourglass.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/vregistry.h"
#include "ide/classmodel/classcompile.h"

namespace classcommands_p {
namespace {

QByteArray quoted(const QString &text)
{
    return '"' + serverQuoted(text) + '"';
}

QString deleteQuestion(int kind)
{
    switch (kind) {
    case NodeKind::Class: return QStringLiteral("Are you sure you want to delete class \"%1\"?");
    case NodeKind::Property: return QStringLiteral("Are you sure you want to delete property \"%1\"?");
    case NodeKind::Method: return QStringLiteral("Are you sure you want to delete method \"%1\"?");
    case NodeKind::Parameter: return QStringLiteral("Are you sure you want to delete parameter \"%1\"?");
    case NodeKind::Query: return QStringLiteral("Are you sure you want to delete query \"%1\"?");
    default: return QString();
    }
}

} // namespace
} // namespace classcommands_p

void TClassWorkspace::SaveCurrentClass()
{
    applyPendingPages();
    if (FCurrentClassName.isEmpty())
        return;
    {
        THourglass wait;
        ClassTree->BeginUpdate();
        TFinally end([this] { ClassTree->EndUpdate(); });
        SaveServerClass(FCurrentClassName);
        FWorkbench.Status().SetStatusText(QStringLiteral("Ready"));
    }
    if (TClassTreeNode *node = ClassTree->SelectedNode())
        ClassTreeChange(node);
}

void TClassWorkspace::compileClass()
{
    FCompileResult.clear();
    if (FCurrentClassName.isEmpty())
        return;
    lifecycle().SetCheckingTimeStamps(true);
    THourglass wait;
    // A compile that fails before the server answers has no result (cleared above): nothing may
    // read as the success of an earlier compile.
    bool updating = false;
    TFinally close([this, &updating] {
        FWorkbench.Output().AddMessage(FCompileResult == QLatin1String("0") ? QStringLiteral("Ready")
                                                                            : QStringLiteral("Cache' Compiler Errors!"));
        IStatusServices &status = FWorkbench.Status();
        status.SetStatusText(QStringLiteral("Ready"));
        status.SetStatusPanelText(1, QStringLiteral("%1 %").arg(0));
        lifecycle().SetCheckingTimeStamps(false);
        if (updating)
            ClassTree->EndUpdate();
        if (TClassTreeNode *node = ClassTree->SelectedNode())
            ClassTreeChange(node);
    });
    applyPendingPages();
    ClassTree->BeginUpdate();
    updating = true;
    const QString name = FCurrentClassName;
    SaveServerClass(name);
    TCacheClass *cls = FCache.FindClass(name);
    FWorkbench.Status().SetStatusText(QStringLiteral("Compiling class..."));
    IOutputServices &output = FWorkbench.Output();
    output.ShowOutputWindow(true);
    output.ShowOutputTab(otMessages);
    output.ClearOutput(otMessages);
    TMConnect &connection = FWorkbench.Server().Connection();
    connection.KillLocal(MArCompileResult());
    const QString flags = FWorkbench.Server().Settings().Get(QStringLiteral("CompileOptions")).toString();
    connection.ExecuteTerminal("d Compile^%apiOBJ(" + classcommands_p::quoted(cls ? cls->ClassName() : name) + ','
                               + classcommands_p::quoted(flags) + ",." + MArCompileResult() + ')');
    FCompileResult = fromServer(connection.Eval(MArCompileResult()));
    if (cls && FCompileResult == QLatin1String("0"))
        cls->Compiled = true;
    if (cls)
        cls->LoadClassFromServer(true);
}

void TClassWorkspace::DeleteSelectedNode()
{
    TClassTreeNode *node = ClassTree->SelectedNode();
    if (!node || !node->Class())
        return;
    const TCacheClass *current = CurrentClass();
    const int kind = node->Kind();
    if ((current && current->System) || node->Data.Inherited || kind < NodeKind::Class || kind > NodeKind::Query)
        return;
    if (!ConfirmYesNo(classcommands_p::deleteQuestion(kind).arg(node->text(0))))
        return;
    TClassTreeNode *folder = kind == NodeKind::Class ? nullptr : node->parentNode();
    const QString memberName = node->text(0);
    DeleteTreeNode(node);
    if (!folder)
        return;
    // The ancestor's member the deleted one had redefined shows again in a folder that shows
    // inherited members.
    PopupMenu2Popup();
    if (folder->Data.Inherited)
        reshowInheritedMember(folder, kind, memberName);
}

void TClassWorkspace::RefreshCurrentClass()
{
    TClassTreeNode *node = FCurrentClassNode;
    TCacheClass *cls = CurrentClass();
    if (!node || !cls)
        return;
    applyPendingPages();
    if (!cls->System && cls->Modified) {
        switch (MessageDlgCentered(
            QStringLiteral("Class '%1' was changed. Do\r\nyou want to save changes?").arg(cls->ClassName()),
            mtInformation, mbYesNoCancel)) {
        case mrCancel: return;
        case mrYes: SaveServerClass(cls->ClassName()); break;
        default: lifecycle().UnlockOnServer(cls->ClassName(), ObjectKind::Class); break;
        }
    }
    // Read from the server again, the edits in memory dropped.
    ReloadClass(cls->ClassName());
    FCurrentClassName.clear();
    SelectCurrentClass(node);
    FWorkbench.ShowEditorPages(node->Kind() - 1);
    FPages->ShowNodeInPages(node);
    ActivatePageForNode(FLastShownNode, node);
    FLastShownNode = node;
}

void TClassWorkspace::RefreshAllClasses()
{
    if (!AskSaveClasses())
        return;
    {
        FUpdatingPages = true;
        TFinally resume([this] { FUpdatingPages = false; });
        LoadClassList();
    }
    FCurrentClassName.clear();
    if (TClassTreeNode *first = ClassTree->FirstNode()) {
        if (first == ClassTree->SelectedNode())
            ClassTreeChange(first);
        else
            ClassTree->SelectNode(first);
    }
}

void TClassWorkspace::SaveClassAs()
{
    TCacheClass *cls = CurrentClass();
    if (!cls)
        return;
    applyPendingPages();
    QString chosen = cls->ClassName() + QStringLiteral(".cls");
    if (!AskSaveName(chosen))
        return;
    const QString newName = SaveAsName(chosen.trimmed(), QStringLiteral(".cls"));
    if (newName.isEmpty() || newName == cls->ClassName())
        return;
    QString error;
    if (SaveClassAs(cls->ClassName(), newName, error)) {
        if (TClassTreeNode *node = ClassTree->ClassNode(newName))
            ClassTree->SelectNode(node);
    } else if (!error.isEmpty()) {
        userPrompts()->message(error, mtError, mbOK, QString());
    }
}
