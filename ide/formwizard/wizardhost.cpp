/*
 * Answers the wizard from the running environment. Class rows, settings and derived classes come
 * from the workbench's server, while existence checks, members and class creation go through the
 * workspace and its cache. Both are held by reference and must outlive the host. A new form class
 * passes through CreateClass first and through FormClassCreated once it is complete.
 */
#include "ide/formwizard/wizardhost.h"

#include "core/errors.h"
#include "core/vregistry.h"
#include "ide/classdialogs/classqueryrows.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/workbench/workbench.h"

TWorkspaceWizardHost::TWorkspaceWizardHost(TClassWorkspace &workspace, IWorkbench &workbench)
    : FWorkspace(workspace), FWorkbench(workbench)
{
}

QList<TWizardClassRow> TWorkspaceWizardHost::ClassRows()
{
    const TClassQueryRows rows = RunClassQueryRows(FWorkbench.Server().Connection(), QStringLiteral("%ClassDefinition"),
                                                   QStringLiteral("ClassInfo"));
    QList<TWizardClassRow> list;
    for (const QStringList &row : rows.Rows)
        list.append({row.value(0), row.value(2) == QLatin1String("1"), row.value(3) == QLatin1String("1")});
    return list;
}

bool TWorkspaceWizardHost::ClassExists(const QString &name)
{
    return FWorkspace.FindClass(name) != nullptr;
}

template <typename T>
QList<T *> TWorkspaceWizardHost::members(const QString &className)
{
    if (!FWorkspace.FindClass(className))
        return {};
    // A user error while listing gives an empty list, so the caller can't tell it from a class
    // that is unknown or has no members. Other exceptions pass through.
    try {
        return FWorkspace.Cache().ListClassMembers<T>(className, true);
    } catch (const EDravexUserError &) {
        return {};
    }
}

QList<TCacheProperty *> TWorkspaceWizardHost::Properties(const QString &className) { return members<TCacheProperty>(className); }
QList<TCacheQuery *> TWorkspaceWizardHost::Queries(const QString &className) { return members<TCacheQuery>(className); }
QList<TCacheParameter *> TWorkspaceWizardHost::Parameters(const QString &className) { return members<TCacheParameter>(className); }

QStringList TWorkspaceWizardHost::DerivedClasses(const QString &className)
{
    QStringList list;
    FWorkbench.Server().CollectDerivedClasses(list, className);
    return list;
}

TVRegistry &TWorkspaceWizardHost::Settings() { return FWorkbench.Server().Settings(); }
int TWorkspaceWizardHost::ServerVersion() { return FWorkspace.ServerVersion(); }

TCacheClass *TWorkspaceWizardHost::CreateClass(const QString &name, const QString &super)
{
    TClassTreeNode *node = FWorkspace.CreateClass(name, super, false);
    // Without a tree node the result is null. Otherwise the class is looked up by name, as the
    // workspace hands back the node and not the class.
    return node ? FWorkspace.FindClass(name) : nullptr;
}

void TWorkspaceWizardHost::ShowWarnings(const QStringList &lines)
{
    IOutputServices &output = FWorkbench.Output();
    output.ClearOutput(otImport);
    for (const QString &line : lines)
        output.AddImportMessage(line);
}

void TWorkspaceWizardHost::FormClassCreated(TCacheClass &cls)
{
    FWorkspace.Cache().FormClassNames.append(cls.ClassName());
    // The children are refreshed before the node is selected. The selection by class below runs
    // even when the tree has no such node.
    if (TClassTreeNode *node = FWorkspace.ClassTree->ClassNode(cls.ClassName())) {
        FWorkspace.ClassTree->RefreshClassNodeChildren(node);
        FWorkspace.SelectCurrentClass(node);
    }
    FWorkspace.SelectClassNode(cls);
}
