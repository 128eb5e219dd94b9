#include "ide/classeditor/objectlifecycle.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheroutine.h"
#include "ide/interchange/prepostaction.h"
#include "ide/interchange/project.h"

namespace objectlifecycle_p {
namespace {

const QByteArray kOpenMode = QByteArrayLiteral("KRVOpenMode");
const QByteArray kMessage = QByteArrayLiteral("KRVMessage");
const QByteArray kLockResult = QByteArrayLiteral("lockresult");
const QByteArray kClassDefinitionLocal = QByteArrayLiteral("tmpcd");

QByteArray quoted(const QString &text)
{
    return '"' + serverQuoted(text) + '"';
}

// Runs a step that must not stop the caller: a failure of it is dropped.
template <typename F>
void bestEffort(F &&step)
{
    try {
        step();
    } catch (const KorvelError &) {
    }
}

} // namespace
} // namespace objectlifecycle_p

TClassObjectLifecycle::TClassObjectLifecycle(IWorkbench &workbench) : FWorkbench(workbench) {}

TMConnect &TClassObjectLifecycle::connection()
{
    return FWorkbench.Server().Connection();
}

QString TClassObjectLifecycle::KindText(int kind)
{
    static const char *const texts[] = {"", "CLS", "INC", "INT", "MAC", "BAS", "CSP", "CSR", "PRJ"};
    return kind >= 0 && kind <= ObjectKind::Project ? QString::fromLatin1(texts[kind]) : QString();
}

QString TClassObjectLifecycle::EventLabel(TObjectEvent event)
{
    static const char *const labels[] = {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"};
    return QString::fromLatin1(labels[int(event)]);
}

// ---- Hook routine -------------------------------------------------------------------------------------

bool TClassObjectLifecycle::RoutineExists(const QString &routineName)
{
    QString global;
    int image = 0;
    int selected = 0;
    const int kind = RoutineKindByExt(routineName, global, image, selected);
    if (kind == 0)
        return false;
    const QString bare = StripLastExtension(routineName);
    const QByteArray answer =
        connection().Eval("$d(^" + toServer(global) + '(' + objectlifecycle_p::quoted(bare) + "))");
    return answer != "0";
}

void TClassObjectLifecycle::CallHookRoutine(TObjectEvent event, const QString &routine, const QString &user,
                                       const QString &name, int kind, int &mode, QString &message, QString &result)
{
    using namespace objectlifecycle_p;
    result = QStringLiteral("0");
    const QString bare = StripLastExtension(routine);
    // The name comes from the project: one that is no routine name is never put into a call.
    if (!IsValidRoutineName(bare) || !RoutineExists(routine) || !TCacheRoutine::ObjectCodeExists(&connection(), routine))
        return;
    TMConnect &c = connection();
    c.Execute("s " + kOpenMode + '=' + QByteArray::number(mode));
    c.Execute("s " + kMessage + '=' + quoted(message));
    try {
        const QByteArray call = "$$" + toServer(EventLabel(event)) + '^' + toServer(bare) + '(' + quoted(user) + ", "
            + quoted(name) + ", " + quoted(KindText(kind)) + ", ." + kOpenMode + ", ." + kMessage + ')';
        result = fromServer(c.Eval(call));
        bool ok = false;
        mode = fromServer(c.Eval(kOpenMode)).toInt(&ok);
        if (!ok)
            mode = 0;
        message = fromServer(c.Eval(kMessage));
    } catch (const KorvelError &e) {
        // The routine failed on the server: its error is the message, the result stays.
        message = e.message();
    }
    bestEffort([&] { c.KillLocal(kOpenMode); });
    bestEffort([&] { c.KillLocal(kMessage); });
}

void TClassObjectLifecycle::CallProjectHookRoutine(TObjectEvent event, const QString &name, int kind, int &mode,
                                              QString &message, QString &result)
{
    QString routine = DefaultHookRoutine();
    if (TKorvelProject *project = FWorkbench.ProjectWorkspace().CurrentProject()) {
        if (!project->HookRoutine.isEmpty())
            routine = project->HookRoutine;
    }
    const QString user = connection().Authorization()->UserName();
    CallHookRoutine(event, routine, user, name, kind, mode, message, result);
}

bool TClassObjectLifecycle::FireObjectEvent(TObjectEvent event, const QString &name, int kind)
{
    if (kind == ObjectKind::None)
        return true;
    int mode = 0;
    QString message;
    QString result;
    CallProjectHookRoutine(event, name, kind, mode, message, result);
    if (result != QLatin1String("0")) {
        mode = 0;
        userPrompts()->message(message, mtCustom, mbOK, QString());
    }
    switch (event) {
    case oePreRead:
        if (mode == 2)
            return false;
        [[fallthrough]];
    case oePostRead:
        if (mode == 0)
            RemoveLockItems(name, kind);
        else if (mode == 1)
            AddLockItem(name, kind, 1);
        return true;
    case oePreSave: return mode != 1;
    case oePostSave: UnlockOnServer(name, kind); return true;
    case oePostModify:
        if (mode == 1)
            return false;
        if (kind == ObjectKind::Project)
            return true;
        if (!LockOnServer(name, kind)) {
            const QString what = kind == ObjectKind::Class ? QStringLiteral("class")
                : kind <= ObjectKind::Basic                 ? QStringLiteral("routine")
                                                            : QStringLiteral("CSP File");
            userPrompts()->message(
                QStringLiteral("Can not edit %1 \"%2\" - it is being edited by another user.").arg(what, name),
                mtCustom, mbOK, QString());
            return false;
        }
        return true;
    case oePostClose: return true;
    }
    return true;
}

// ---- Server locks, protection, time stamps ----------------------------------------------------------

bool TClassObjectLifecycle::LockOnServer(const QString &name, int kind)
{
    using namespace objectlifecycle_p;
    TMConnect &c = connection();
    if (kind == ObjectKind::Class) {
        c.Execute("Lock +^oddDEF(" + quoted(name) + "):0 s " + kLockResult + "=$T");
        const QByteArray locked = c.Eval(kLockResult);
        bestEffort([&] { c.KillLocal(kLockResult); });
        return locked == "1";
    }
    if (kind >= ObjectKind::Include && kind <= ObjectKind::Basic)
        return c.Eval("##class(%Routine).LockRoutine(" + quoted(name) + ",1)") == "1";
    if (kind == ObjectKind::CSP || kind == ObjectKind::CSR)
        return c.Eval("##class(%CSP.Routine).LockRoutine(" + quoted(name) + ",1)") == "1";
    return false;
}

void TClassObjectLifecycle::UnlockOnServer(const QString &name, int kind)
{
    using namespace objectlifecycle_p;
    TMConnect &c = connection();
    if (kind == ObjectKind::Class)
        c.Execute("Lock -^oddDEF(" + quoted(name) + ')');
    else if (kind >= ObjectKind::Include && kind <= ObjectKind::Basic)
        c.Execute("d ##class(%Routine).LockRoutine(" + quoted(name) + ",0)");
    else if (kind == ObjectKind::CSP || kind == ObjectKind::CSR)
        c.Execute("d ##class(%CSP.Routine).LockRoutine(" + quoted(name) + ",0)");
}

bool TClassObjectLifecycle::CheckProtect(const QString &name, int kind)
{
    using namespace objectlifecycle_p;
    if (apiVersion() < 50)
        return false;
    if (kind == ObjectKind::Class)
        return connection().Eval("$$CheckProtect^%qccServer(" + quoted(name) + ')') == "1";
    if (kind >= ObjectKind::Include && kind <= ObjectKind::Basic)
        return connection().Eval("##class(%Routine).CheckProtect(" + quoted(name) + ')') == "1";
    return false;
}

bool TClassObjectLifecycle::ClassExists(const QString &className)
{
    using namespace objectlifecycle_p;
    const int major = FWorkbench.Server().ServerVersion();
    return connection().Eval("##class(" + toServer(ClassNameForServer(QStringLiteral("%CompiledClass"), major))
                             + ").%ExistsId(" + quoted(ClassNameForServer(className, major)) + ')')
        == "1";
}

bool TClassObjectLifecycle::ClassHasMethod(const QString &className, const QString &methodName)
{
    using namespace objectlifecycle_p;
    TMConnect &c = connection();
    const int major = FWorkbench.Server().ServerVersion();
    const QString dictionary = apiVersion() <= 42 ? ClassNameForServer(QStringLiteral("%ClassDefinition"), major)
                                                  : QStringLiteral("%Dictionary.ClassDefinition");
    bool found = false;
    c.Execute("n " + kClassDefinitionLocal);
    try {
        c.Execute("s " + kClassDefinitionLocal + "=##class(" + toServer(dictionary) + ").%OpenId("
                  + quoted(ClassNameForServer(className, major)) + ')');
        // A class that is compiled but has no definition (a system class) has no methods here.
        const int count = c.Eval("$isobject(" + kClassDefinitionLocal + ")") == "1"
                              ? c.Eval(kClassDefinitionLocal + ".Methods.Count()").toInt()
                              : 0;
        for (int i = 1; i <= count && !found; ++i)
            found = fromServer(c.Eval(kClassDefinitionLocal + ".Methods.GetAt(" + QByteArray::number(i) + ").Name"))
                == methodName;
    } catch (...) {
        bestEffort([&] { c.KillLocal(kClassDefinitionLocal); });
        throw;
    }
    c.KillLocal(kClassDefinitionLocal);
    return found;
}

QString TClassObjectLifecycle::ObjectTimeStamp(const QString &fileName)
{
    using namespace objectlifecycle_p;
    if (apiVersion() >= 50)
        return fromServer(connection().Eval("##class(%RoutineMgr).TS(" + quoted(fileName) + ')'));
    const QString project = QStringLiteral("%KRVProject");
    if (ClassExists(project) && ClassHasMethod(project, QStringLiteral("TS"))) {
        const int major = FWorkbench.Server().ServerVersion();
        return fromServer(connection().Eval("##class(" + toServer(ClassNameForServer(project, major)) + ").TS("
                                            + quoted(fileName) + ')'));
    }
    return QString();
}

QString TClassObjectLifecycle::ServerTimeStampToHorolog(const QString &stamp)
{
    return fromServer(connection().Eval("$zdth(" + objectlifecycle_p::quoted(stamp) + ",5)"));
}

QString TClassObjectLifecycle::HorologToServerTimeStamp(const QString &horolog)
{
    return fromServer(connection().Eval("$zdt(" + objectlifecycle_p::quoted(horolog) + ",3)"));
}

// ---- The read-only list --------------------------------------------------------------------------------

bool TClassObjectLifecycle::currentObject(QString &name, int &kind) const
{
    name.clear();
    kind = ObjectKind::None;
    return CurrentObject && CurrentObject(name, kind);
}

void TClassObjectLifecycle::setObjectReadOnly(const QString &name, int kind, bool readOnly)
{
    if (kind == ObjectKind::Class && FWorkbench.ClassWorkspace().CurrentClassName() == name)
        FWorkbench.ClassWorkspace().SetClassReadOnly(readOnly);
}

void TClassObjectLifecycle::RefreshReadOnlyPanel()
{
    FWorkbench.Status().SetStatusPanelText(5, IsCurrentObjectLocked() ? QStringLiteral("RO") : QString());
}

void TClassObjectLifecycle::AddLockItem(const QString &name, int kind, int number)
{
    QString current;
    int currentKind = 0;
    if (currentObject(current, currentKind) && current == name && currentKind == kind)
        setObjectReadOnly(name, kind, true);
    FLockItems.Add(quint8(kind), name, QString(), number);
    RefreshReadOnlyPanel();
}

void TClassObjectLifecycle::RemoveLockItems(const QString &name, int kind)
{
    QString current;
    int currentKind = 0;
    if (currentObject(current, currentKind) && current == name && currentKind == kind)
        setObjectReadOnly(name, kind, false);
    FLockItems.RemoveAll(quint8(kind), name);
    RefreshReadOnlyPanel();
}

bool TClassObjectLifecycle::IsObjectLocked(const QString &name, int kind)
{
    return FLockItems.IndexOf(quint8(kind), name) >= 0;
}

bool TClassObjectLifecycle::IsCurrentObjectLocked()
{
    QString name;
    int kind = 0;
    return currentObject(name, kind) && !name.isEmpty() && IsObjectLocked(name, kind);
}

void TClassObjectLifecycle::UpdateLockState()
{
    QString name;
    int kind = 0;
    if (currentObject(name, kind) && !name.isEmpty())
        setObjectReadOnly(name, kind, IsObjectLocked(name, kind));
    RefreshReadOnlyPanel();
}

void TClassObjectLifecycle::ToggleObjectLock()
{
    QString name;
    int kind = 0;
    if (!currentObject(name, kind) || name.isEmpty())
        return;
    if (IsCurrentObjectLocked()) {
        if (ConfirmYesNo(QStringLiteral("Do you really want to unlock object?")))
            RemoveLockItems(name, kind);
    } else if (ConfirmYesNo(QStringLiteral("Do you really want to lock object?"))) {
        AddLockItem(name, kind, 1);
    }
}

// ---- Reload on activation --------------------------------------------------------------------------

void TClassObjectLifecycle::CheckServerTimeStamps()
{
    if (FCheckingTimeStamps)
        return;
    FCheckingTimeStamps = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{FCheckingTimeStamps};

    QString name;
    int kind = 0;
    // The routine and CSP editors keep their stamps themselves; classes are checked here.
    if (!currentObject(name, kind) || name.isEmpty() || kind != ObjectKind::Class)
        return;
    IClassWorkspace &classes = FWorkbench.ClassWorkspace();
    const QString stored = classes.ClassTimeChanged(name);
    if (stored.isEmpty())
        return;
    const QString fresh = ObjectTimeStamp(name + QStringLiteral(".cls"));
    const QString old = HorologToServerTimeStamp(stored);
    if (fresh.isEmpty() || old.isEmpty() || fresh == old)
        return;
    const QString difference = fromServer(connection().Eval(
        "$zabs($zth($p(" + objectlifecycle_p::quoted(fresh) + ",\" \",2),3)-$zth($p(" + objectlifecycle_p::quoted(old)
        + ",\" \",2),3))"));
    if (difference.toDouble() < 9)
        return;
    const bool wasReadOnly = IsObjectLocked(name, kind);
    if (ConfirmYesNo(QStringLiteral("Class \"%1\" has changed, would you like to reload it?").arg(name)))
        classes.ReloadClass(name);
    classes.SetClassTimeChanged(name, ServerTimeStampToHorolog(fresh));
    if (wasReadOnly)
        AddLockItem(name, kind, 1);
}
