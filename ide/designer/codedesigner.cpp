#include "ide/designer/codedesigner.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "ide/designer/dfmanalyzer.h"

#include <QDebug>

// ---- TKorvelCodeDesigner ------------------------------------------------------------------------

QStringList *TKorvelCodeDesigner::GetCodeText()
{
    QStringList scratch;
    if (EnumerateMethods)
        EnumerateMethods(scratch, CurrentClass);
    if (FCodeList)
        *FCodeList = scratch;
    return FCodeList;
}

void TKorvelCodeDesigner::CreateMethod(const QString &name, const TDesignEventType &event)
{
    if (CreateMethodFn)
        CreateMethodFn(name, event);
}

void TKorvelCodeDesigner::ShowMethod(const QString &name)
{
    if (ShowMethodFn)
        ShowMethodFn(name);
}

void TKorvelCodeDesigner::RenameMethod(const QString &oldName, const QString &newName)
{
    if (RenameMethodFn)
        RenameMethodFn(oldName, newName);
}

void TKorvelCodeDesigner::DeleteMethod(const QString &name)
{
    if (DeleteMethodFn)
        DeleteMethodFn(name, CurrentClass);
}

void TKorvelCodeDesigner::GetMethods(const TDesignEventType &event, QStringList &list)
{
    if (GetMethodsFn)
        GetMethodsFn(event, list);
}

bool TKorvelCodeDesigner::MethodExists(const QString &name) { return MethodExistsFn && MethodExistsFn(name); }

void TKorvelCodeDesigner::ComponentInserted(const TDesignComponentRef &component, const QString &newName)
{
    if (ControlName)
        ControlName(component, QString(), component.ClassName, newName);
}

void TKorvelCodeDesigner::ComponentDeleted(const TDesignComponentRef &component)
{
    if (ControlName)
        ControlName(component, component.Name, component.ClassName, QString());
}

void TKorvelCodeDesigner::ComponentRenamed(const TDesignComponentRef &component, const QString &newName)
{
    if (ControlName)
        ControlName(component, component.Name, component.ClassName, newName);
}

bool TKorvelCodeDesigner::ValidIdentifier(const QString &ident)
{
    qDebug().noquote() << QStringLiteral("ValidIdentifier Ident %1").arg(ident);
    return true;
}

int TKorvelCodeDesigner::GetMethodState(const QString &name)
{
    return GetMethodStateFn ? GetMethodStateFn(name, CurrentClass) : 2;
}

void TKorvelCodeDesigner::GetUsedUnits() { qDebug().noquote() << QStringLiteral("GetUsedUnits"); }

void TKorvelCodeDesigner::UseUnit(const QString &unitName, bool inInterface)
{
    qDebug().noquote() << QStringLiteral("UseUnits S %1 InInterface %2").arg(unitName).arg(inInterface ? 1 : 0);
}

QString TKorvelCodeDesigner::TypeToString(int typeCode)
{
    qDebug().noquote() << QStringLiteral("TypeToString TypeCode %1").arg(typeCode);
    return QString();
}

void TKorvelCodeDesigner::UndoStateChanged()
{
    if (DesignUndoStateChange)
        DesignUndoStateChange();
}

// ---- The host's defaults ------------------------------------------------------------------------

QList<TCacheMethod *> IDesignerHost::ListMethods(TCacheClass &cls)
{
    QList<TCacheMethod *> out;
    for (TCacheMethod &m : cls.Methods)
        out.append(&m);
    return out;
}

TCacheProperty *IDesignerHost::AddProperty(TCacheClass &cls, const QString &name)
{
    if (FindProperty(cls, name))
        throw EDravexUserError(QStringLiteral("Property with the same name already exists!"));
    return cls.AddProperty(name);
}

// ---- The handlers -------------------------------------------------------------------------------

void TDesignerMethodHandlers::Attach(TKorvelCodeDesigner &d)
{
    d.ControlName = [this](const TDesignComponentRef &c, const QString &o, const QString &k, const QString &n) {
        ControlName(c, o, k, n);
    };
    d.MethodExistsFn = [this](const QString &n) { return MethodExists(n); };
    d.CreateMethodFn = [this](const QString &n, const TDesignEventType &e) { CreateMethod(n, e); };
    d.ShowMethodFn = [this](const QString &n) { ShowMethod(n); };
    d.GetMethodsFn = [this](const TDesignEventType &e, QStringList &l) { GetMethods(e, l); };
    d.RenameMethodFn = [this](const QString &o, const QString &n) { RenameMethod(o, n); };
    d.GetMethodStateFn = [this](const QString &n, TCacheClass *c) { return GetMethodState(n, c); };
    d.EnumerateMethods = [this](QStringList &l, TCacheClass *c) { EnumerateMethods(l, c); };
    d.DeleteMethodFn = [this](const QString &n, TCacheClass *c) { DeleteMethod(n, c); };
    d.DesignUndoStateChange = [this] { DesignUndoStateChange(); };
}

void TDesignerMethodHandlers::ControlName(const TDesignComponentRef &component, const QString &oldName,
                                          const QString &className, const QString &newName)
{
    TCacheClass *cls = FHost.DesignedClass();
    if (!cls || !FHost.DesignPageShown() || oldName == newName)
        return;
    const QString serverClass = ServerClassForVclClass(className);
    if (newName.isEmpty()) {
        if (cls->FindProperty(oldName) && FHost.HasPropertyNode(oldName)) {
            cls->DeleteProperty(oldName);
            FHost.PropertyNodeRemoved(oldName);
        }
        return;
    }
    // A component's name becomes a property of the form class and stands in generated code.
    if (!IsServerMemberName(newName))
        throw EDravexUserError(QStringLiteral("The component name %1 cannot be used in server code").arg(newName));
    if (!oldName.isEmpty()) {
        TCacheProperty *p = cls->FindProperty(oldName);
        if (!p || !FHost.HasPropertyNode(oldName))
            return;
        if (FHost.FindProperty(*cls, newName))
            throw EDravexUserError(QStringLiteral("Property with the same name already exists!"));
        p->Name = newName;
        FHost.PropertyNodeRenamed(oldName, newName);
        if (component.ClassName == QLatin1String("CFReport"))
            FHost.ReportDataRenamed(newName);
        return;
    }
    TCacheProperty *p = FHost.AddProperty(*cls, newName);
    p->SetType(serverClass);
    p->Collection = 4;
}

bool TDesignerMethodHandlers::MethodExists(const QString &name)
{
    TCacheClass *cls = FHost.DesignedClass();
    return cls && FHost.FindMethod(*cls, name);
}

void TDesignerMethodHandlers::CreateMethod(const QString &name, const TDesignEventType &event)
{
    TCacheClass *cls = FHost.DesignedClass();
    if (!cls || FHost.FindMethod(*cls, name))
        return;
    CreateEventMethod(*cls, name, event);
    FHost.MethodNodeAdded(name);
}

void TDesignerMethodHandlers::ShowMethod(const QString &name)
{
    TCacheClass *cls = FHost.DesignedClass();
    if (!cls || !FHost.DesignPageShown())
        return;
    TCacheMethod *m = FHost.FindMethod(*cls, name);
    if (!m)
        throw EDravexUserError(QStringLiteral("Can't find method '%1'").arg(name));
    // The caret goes behind the blank that starts the first line of user code.
    int line = 0;
    int column = 0;
    const int start = UserCodeStart(m->Implementation);
    if (start >= 0) {
        line = start + 1;
        column = 1;
    }
    FHost.ShowMethodCode(name, line, column);
}

void TDesignerMethodHandlers::GetMethods(const TDesignEventType &event, QStringList &list)
{
    TCacheClass *cls = FHost.DesignedClass();
    if (!cls)
        return;
    const QString first = QStringLiteral(" ; Args format: $lb(%1)").arg(event.ParamNames());
    for (const TCacheMethod *m : FHost.ListMethods(*cls)) {
        if (m->FormalSpec == QLatin1String("Args:%String") && m->ReturnType.isEmpty() && !m->Implementation.isEmpty()
            && m->Implementation.first() == first)
            list.append(m->Name);
    }
}

void TDesignerMethodHandlers::RenameMethod(const QString &oldName, const QString &newName)
{
    TCacheClass *cls = FHost.DesignedClass();
    if (!cls || !FHost.DesignPageShown() || oldName == newName)
        return;
    if (FHost.FindMethod(*cls, newName))
        throw EDravexUserError(QStringLiteral("Method with the same name already exists!"));
    if (!IsServerMemberName(newName))
        throw EDravexUserError(QStringLiteral("Invalid event method name: %1").arg(newName));
    TCacheMethod *m = cls->FindMethod(oldName);
    if (!m || !FHost.HasMethodNode(oldName))
        return;
    m->Name = newName;
    FHost.MethodNodeRenamed(oldName, newName);
}

int TDesignerMethodHandlers::GetMethodState(const QString &name, TCacheClass *cls)
{
    if (!cls)
        cls = FHost.DesignedClass();
    if (!cls)
        return 1;
    const TCacheMethod *m = FHost.FindMethod(*cls, name);
    if (!m)
        return 1;
    return UserCodeBlockEmpty(m->Implementation) ? 0 : 2;
}

void TDesignerMethodHandlers::EnumerateMethods(QStringList &list, TCacheClass *cls)
{
    if (!cls)
        cls = FHost.DesignedClass();
    if (!cls)
        return;
    for (const TCacheMethod &m : cls->Methods) {
        if (UserCodeStart(m.Implementation) >= 0)
            list.append(m.Name);
    }
}

void TDesignerMethodHandlers::DeleteMethod(const QString &name, TCacheClass *cls)
{
    if (cls && cls->FindLoadedMethod(name))
        cls->DeleteMethod(name);
}

void TDesignerMethodHandlers::DesignUndoStateChange() { FHost.UpdateUndoState(); }
