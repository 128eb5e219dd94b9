/*
 * Decides whether an object in the IDE may be read, changed, saved or closed, and keeps the locks
 * and time stamps this depends on. Each event runs a hook routine on the server, and the mode it
 * hands back becomes a read-only mark, a refusal or, on a modification, an attempt at a server
 * lock. Editors are reached through clients registered per tab and per object kind. Two records
 * stay apart: FHeldLocks notes locks taken on the server, FLockItems the local marks set by hooks
 * and by the user. ServerChanged must run after a switch of server, because the cached version and
 * the held locks belong to the old one.
 */
#include "ide/lifecycle/objectlifecycle.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheroutine.h"
#include "ide/classmodel/serverversion.h"
#include "ide/interchange/prepostaction.h"
#include "ide/interchange/project.h"

#include <QDateTime>

namespace objectlifecycle_p {
namespace {

// Both are variables in the server job, because the hook receives them by reference
// (".KRVOpenMode") and writes its answer into them. They are set before the call, read after it
// and then killed.
const QByteArray kModeVar = QByteArrayLiteral("KRVOpenMode");
const QByteArray kMessageVar = QByteArrayLiteral("KRVMessage");

// Doubling keeps the text inside one literal: a"b becomes "a""b". Without it, the rest of a name
// would be run as code.
QByteArray quoted(const QString &text) { return '"' + toServer(DoubleQuotes(text)) + '"'; }

// The kind is part of the key because a class and a routine can share a name: kind 1 with Test
// gives "1:Test".
QString lockKey(const QString &name, int kind) { return QString::number(kind) + QLatin1Char(':') + name; }

// The routine test is a range, so the kinds from okInclude to okBasic must stay adjacent. Whatever
// is left is called a CSP file; projects never get here, as FireObjectEvent returns for them
// first.
QString editedByAnother(int kind, const QString &name)
{
    if (kind == okClass)
        return QStringLiteral("Can not edit class \"%1\" - it is being edited by another user.").arg(name);
    if (kind >= okInclude && kind <= okBasic)
        return QStringLiteral("Can not edit routine \"%1\" - it is being edited by another user.").arg(name);
    return QStringLiteral("Can not edit CSP File \"%1\" - it is being edited by another user.").arg(name);
}

// "YYYY-MM-DD HH:MM:SS" as the server writes $zdt(...,3).
QDateTime stampTime(const QString &stamp)
{
    // Text in another layout gives an invalid time, which the caller has to test for. Reading both
    // stamps as UTC keeps a daylight-saving change out of their difference.
    QDateTime t = QDateTime::fromString(stamp.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Whether a routine's source exists. Only a name that is a routine name is asked about: the
// hook routine's name comes from the project and becomes code of the call.
bool routineSourceExists(TMConnect &c, const QString &routineName)
{
    QString global;
    int image = 0;
    int modifiedImage = 0;
    // The lookup also fills in the global that holds this type of source; 0 means the extension is
    // not that of a routine.
    if (RoutineKindByExt(routineName, global, image, modifiedImage) == 0)
        return false;
    const QString bare = StripLastExtension(routineName);
    if (!IsValidRoutineName(bare))
        return false;
    // $d answers 0 only when the node has neither a value nor anything below it, so every other
    // answer counts as existing source.
    return c.Eval("$d(^" + toServer(global) + '(' + quoted(bare) + "))") != "0";
}

// The class workspace as a client, through the workbench's class seam: the current class of the
// Classes tab, its editors, and its time stamp, which the class model keeps as a horolog.
class TClassClient : public ILifecycleClient {
public:
    // Runs while the lifecycle object is still being constructed, so it may only store the
    // references and must not call through them.
    TClassClient(IWorkbench &workbench, TObjectLifecycle &lifecycle) : FWorkbench(workbench), FLifecycle(lifecycle) {}

    bool CurrentObject(QString &name, quint8 &kind) override
    {
        // Answers true even when no class is selected; the name is then empty, and callers must
        // check for that.
        name = FWorkbench.ClassWorkspace().CurrentClassName();
        kind = okClass;
        return true;
    }
    bool HasActiveEditor() override { return !FWorkbench.ClassWorkspace().CurrentClassName().isEmpty(); }
    void SetObjectReadOnly(const QString &name, quint8, bool readOnly) override
    {
        // Only the class on show has an editor to switch, so a call for another class is ignored.
        if (FWorkbench.ClassWorkspace().CurrentClassName() == name)
            FWorkbench.ClassWorkspace().SetClassReadOnly(readOnly);
    }
    QString StoredTimeStamp(const QString &name, quint8) override
    {
        // An empty horolog is passed on as an empty stamp without a server call, and
        // CheckServerTimeStamps then has nothing to compare.
        const QString horolog = FWorkbench.ClassWorkspace().ClassTimeChanged(name);
        return horolog.isEmpty() ? QString() : FLifecycle.HorologToServerTimeStamp(horolog);
    }
    void StoreTimeStamp(const QString &name, quint8, const QString &stamp) override
    {
        FWorkbench.ClassWorkspace().SetClassTimeChanged(name, FLifecycle.ServerTimeStampToHorolog(stamp));
    }
    void ReloadObject(const QString &name, quint8) override { FWorkbench.ClassWorkspace().ReloadClass(name); }

private:
    IWorkbench &FWorkbench;
    TObjectLifecycle &FLifecycle;
};

} // namespace
} // namespace objectlifecycle_p

QString ObjectKindText(int kind)
{
    // Indexed by kind, so the order must follow the kind values, and a new kind needs its text
    // here. The hook receives this text as its third argument.
    static const char *const texts[] = {"", "CLS", "INC", "INT", "MAC", "BAS", "CSP", "CSR", "PRJ"};
    return kind >= 0 && kind <= okProject ? QString::fromLatin1(texts[kind]) : QString();
}

QString ObjectEventLabel(int event)
{
    // Indexed by event. These are also the entry labels called in the hook routine, so changing
    // one breaks existing hooks.
    static const char *const labels[] = {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"};
    return event >= 0 && event <= oePostClose ? QString::fromLatin1(labels[event]) : QString();
}

quint8 RoutineObjectKind(const QString &routineName)
{
    QString global;
    int image = 0;
    int modifiedImage = 0;
    return quint8(RoutineKindByExt(routineName, global, image, modifiedImage));
}

quint8 CSPKindByExt(const QString &url)
{
    // Only the part after the last slash counts: "/csp/user/Main.csr" gives okCSR, while any other
    // ending, or none, gives okCSP.
    const QString last = url.section(QLatin1Char('/'), -1);
    return last.endsWith(QLatin1String(".CSR"), Qt::CaseInsensitive) ? okCSR : okCSP;
}

TObjectLifecycle::TObjectLifecycle(IWorkbench &workbench)
    : FWorkbench(workbench), FClassClient(std::make_unique<objectlifecycle_p::TClassClient>(workbench, *this))
{
    // Both questions are held as callable members and get their default answers here; the lambdas
    // capture this, so the object must stay at its address.
    CurrentProject = [this] { return FWorkbench.ProjectWorkspace().CurrentProject(); };
    HasProjectClass = [this] {
        const int major = FWorkbench.Server().ServerVersion();
        return connection().Eval("##class(" + toServer(ClassNameForServer(QStringLiteral("%CompiledClass"), major))
                                 + ").%ExistsId(" + objectlifecycle_p::quoted(ClassNameForServer(QStringLiteral("%KRVProject"), major))
                                 + ')')
               == "1";
    };
    // Classes are the only kind with a client from the start; the others have none until
    // RegisterClient is called.
    RegisterClient(TBrowserTab::Classes, {okClass}, FClassClient.get());
}

TObjectLifecycle::~TObjectLifecycle() = default;

TMConnect &TObjectLifecycle::connection()
{
    return FWorkbench.Server().Connection();
}

void TObjectLifecycle::RegisterClient(TBrowserTab tab, std::initializer_list<quint8> kinds, ILifecycleClient *client)
{
    // A later registration replaces an earlier one for the same tab or kind. The pointer is not
    // owned, so a client must be unregistered before it is destroyed.
    FTabClients[int(tab)] = client;
    for (const quint8 kind : kinds)
        FKindClients[kind] = client;
}

void TObjectLifecycle::UnregisterClient(ILifecycleClient *client)
{
    std::erase_if(FTabClients, [client](const auto &entry) { return entry.second == client; });
    std::erase_if(FKindClients, [client](const auto &entry) { return entry.second == client; });
}

ILifecycleClient *TObjectLifecycle::clientForKind(quint8 kind) const
{
    const auto it = FKindClients.find(kind);
    return it == FKindClients.end() ? nullptr : it->second;
}

ILifecycleClient *TObjectLifecycle::clientForTab(TBrowserTab tab) const
{
    const auto it = FTabClients.find(int(tab));
    return it == FTabClients.end() ? nullptr : it->second;
}

void TObjectLifecycle::ServerChanged()
{
    // A negative value makes the next ServerApiVersionCode call ask the server again. The held
    // locks are only forgotten here; no unlock is sent.
    FApiVersion = -1;
    FHeldLocks.clear();
}

int TObjectLifecycle::ServerApiVersionCode()
{
    if (FApiVersion < 0)
        FApiVersion = ParseServerVersion(FWorkbench.Server().Connection().Eval(serverVersionExpression())).code();
    return FApiVersion;
}

QString TObjectLifecycle::CallHookRoutine(TObjectEvent event, const QString &routine, const QString &name, int kind,
                                          int &mode, QString &message)
{
    TMConnect &c = FWorkbench.Server().Connection();
    // A hook needs both source and object code. Without them the answer is "0" and the caller's
    // mode stays unchanged, so a missing hook permits the step.
    if (!objectlifecycle_p::routineSourceExists(c, routine) || !TCacheRoutine::ObjectCodeExists(&c, routine))
        return QStringLiteral("0");
    QString result = QStringLiteral("0");
    try {
        c.Execute("s " + objectlifecycle_p::kModeVar + '=' + QByteArray::number(mode));
        c.Execute("s " + objectlifecycle_p::kMessageVar + '=' + objectlifecycle_p::quoted(message));
        const QString user = c.Authorization()->UserName();
        // For oePreSave and Hook.MAC this builds
        // $$PreSave^Hook("user","Test.MAC","MAC",.KRVOpenMode,.KRVMessage). The routine name goes
        // in unquoted, which is why routineSourceExists has to accept it first.
        const QByteArray call = "$$" + toServer(ObjectEventLabel(event)) + '^' + toServer(StripLastExtension(routine))
                                + '(' + objectlifecycle_p::quoted(user) + ',' + objectlifecycle_p::quoted(name) + ','
                                + objectlifecycle_p::quoted(ObjectKindText(kind)) + ",." + objectlifecycle_p::kModeVar
                                + ",." + objectlifecycle_p::kMessageVar + ')';
        result = fromServer(c.Eval(call));
        bool ok = false;
        mode = c.Eval(objectlifecycle_p::kModeVar).trimmed().toInt(&ok);
        // A mode that is not a number counts as 0, the mode without restrictions.
        if (!ok)
            mode = 0;
        message = fromServer(c.Eval(objectlifecycle_p::kMessageVar));
    } catch (const KorvelError &e) {
        // A hook that fails must not pass for one that allowed the step.
        message = e.message();
        result.clear();
    }
    try {
        c.KillLocal(objectlifecycle_p::kModeVar);
        c.KillLocal(objectlifecycle_p::kMessageVar);
    } catch (const KorvelError &) {
        // The call's own outcome is what counts; the locals end with the job at the latest.
    }
    return result;
}

bool TObjectLifecycle::FireObjectEvent(TObjectEvent event, const QString &name, int kind)
{
    // An unknown kind is allowed without running a hook.
    if (kind == okUnknown)
        return true;
    int mode = 0;
    QString message;
    QString routine = DefaultHookRoutine();
    // A hook named by the open project replaces the default one; the two are never both run.
    if (TKorvelProject *project = CurrentProject(); project && !project->HookRoutine.isEmpty())
        routine = project->HookRoutine;
    const QString result = CallHookRoutine(event, routine, name, kind, mode, message);
    // Empty is the mark CallHookRoutine leaves after an exception; a hook that itself returns an
    // empty text is treated the same way.
    const bool failed = result.isEmpty();
    // A mode counts only together with the answer "0". Any other answer shows the message and sets
    // the mode to 0, so after an answer of "5" the step still goes on, while an empty answer
    // refuses it.
    if (result != QLatin1String("0")) {
        mode = 0;
        userPrompts()->message(message, mtInformation, TMsgDlgButtons(mbOK), QString());
    }
    switch (event) {
    case oePostRead:
    case oePreRead:
        if (failed)
            return false;
        // Mode 0 clears the marks, mode 1 opens the object read-only, and mode 2 refuses it, but
        // only before the read. After the read, mode 2 changes nothing and the event succeeds.
        if (mode == 0)
            RemoveLockItems(name, kind);
        else if (mode == 1)
            AddLockItem(name, kind, 1);
        else if (mode == 2 && event == oePreRead)
            return false;
        return true;
    case oePreSave:
        return !failed && mode != 1;
    case oePostSave:
        // The lock taken at the first modification is given back even when the hook failed,
        // because the save has already happened.
        UnlockOnServer(name, kind);
        return !failed;
    case oePostModify:
        if (failed || mode == 1)
            return false;
        // Projects have no server lock. LockOnServer would answer false for them, and every change
        // would be turned down.
        if (kind == okProject)
            return true;
        // The hook's consent is not enough: someone else may hold the object. The client is then
        // told to undo the change before the user hears why.
        if (!LockOnServer(name, kind)) {
            if (ILifecycleClient *client = clientForKind(kind))
                client->UndoWithoutChangeEvent();
            userPrompts()->message(objectlifecycle_p::editedByAnother(kind, name), mtInformation,
                                   TMsgDlgButtons(mbOK), QString());
            return false;
        }
        return true;
    case oePostClose:
    default:
        return !failed;
    }
}

bool TObjectLifecycle::LockOnServer(const QString &name, int kind)
{
    TMConnect &c = FWorkbench.Server().Connection();
    bool locked = false;
    if (kind == okClass) {
        // The zero timeout makes the attempt return at once instead of waiting for the other user.
        // $T is saved in the same request, before another command can change it. The plus sign
        // adds this lock without dropping the ones the job already holds.
        c.Execute("Lock +^oddDEF(" + objectlifecycle_p::quoted(name) + "):0 s lockresult=$T");
        locked = c.Eval("lockresult") == "1";
        c.KillLocal("lockresult");
    } else if (kind >= okInclude && kind <= okBasic) {
        // The second argument chooses the direction: 1 takes the lock here, 0 releases it in
        // UnlockOnServer.
        locked = c.Eval("##class(%Routine).LockRoutine(" + objectlifecycle_p::quoted(name) + ",1)") == "1";
    } else if (kind == okCSP || kind == okCSR) {
        locked = c.Eval("##class(%CSP.Routine).LockRoutine(" + objectlifecycle_p::quoted(name) + ",1)") == "1";
    }
    // Only a lock that was obtained is recorded. A kind without a branch above stays false.
    if (locked)
        FHeldLocks.insert(objectlifecycle_p::lockKey(name, kind));
    return locked;
}

void TObjectLifecycle::UnlockOnServer(const QString &name, int kind)
{
    TMConnect &c = FWorkbench.Server().Connection();
    if (kind == okClass)
        c.Execute("Lock -^oddDEF(" + objectlifecycle_p::quoted(name) + ')');
    else if (kind >= okInclude && kind <= okBasic)
        c.Execute("d ##class(%Routine).LockRoutine(" + objectlifecycle_p::quoted(name) + ",0)");
    else if (kind == okCSP || kind == okCSR)
        c.Execute("d ##class(%CSP.Routine).LockRoutine(" + objectlifecycle_p::quoted(name) + ",0)");
    else
        return;
    // Reached only for kinds that can be locked; the others have returned by now.
    FHeldLocks.remove(objectlifecycle_p::lockKey(name, kind));
}

bool TObjectLifecycle::HoldsServerLock(const QString &name, int kind) const
{
    // Answers from the local record, without asking the server.
    return FHeldLocks.contains(objectlifecycle_p::lockKey(name, kind));
}

bool TObjectLifecycle::CheckProtect(const QString &name, int kind)
{
    // Servers before 5.0 are not asked, and nothing counts as protected there.
    if (ServerApiVersionCode() < versionCode(5, 0))
        return false;
    TMConnect &c = FWorkbench.Server().Connection();
    if (kind == okClass)
        return c.Eval("$$CheckProtect^%qccServer(" + objectlifecycle_p::quoted(name) + ')') == "1";
    if (kind >= okInclude && kind <= okBasic)
        return c.Eval("##class(%Routine).CheckProtect(" + objectlifecycle_p::quoted(name) + ')') == "1";
    return false;
}

bool TObjectLifecycle::ClassHasMethod(const QString &className, const QString &method)
{
    TMConnect &c = FWorkbench.Server().Connection();
    const int version = ServerApiVersionCode();
    // The class that describes class definitions has another name up to version 4.2, so the name
    // is chosen before the object is opened.
    const QString dictionary = version <= versionCode(4, 2)
                                   ? ClassNameForServer(QStringLiteral("%ClassDefinition"), version / 10)
                                   : QStringLiteral("%Dictionary.ClassDefinition");
    bool found = false;
    c.Execute("n tmpcd");
    c.Execute("s tmpcd=##class(" + toServer(dictionary) + ").%OpenId("
              + objectlifecycle_p::quoted(ClassNameForServer(className, version / 10)) + ')');
    try {
        bool ok = false;
        // A compiled class without a definition (a system class) has no methods to look at.
        const int count = c.Eval("$isobject(tmpcd)").trimmed() == "1"
                              ? c.Eval("tmpcd.Methods.Count()").trimmed().toInt(&ok)
                              : 0;
        // Server collections count from 1. The loop ends at the first match, and a count that
        // could not be read skips it. The comparison is case-sensitive.
        for (int i = 1; ok && i <= count && !found; ++i)
            found = fromServer(c.Eval("tmpcd.Methods.GetAt(" + QByteArray::number(i) + ").Name")) == method;
    } catch (const KorvelError &) {
        // A server error counts as "method not found", so that the local below is still killed.
        found = false;
    }
    // The local holds the opened definition; killing it lets go of the object.
    c.KillLocal("tmpcd");
    return found;
}

QString TObjectLifecycle::ObjectTimeStamp(const QString &name)
{
    TMConnect &c = FWorkbench.Server().Connection();
    // From 5.0 the routine manager knows the stamp. Older servers need the project class with a TS
    // method; without it the result is empty, and no change can be detected.
    if (ServerApiVersionCode() >= versionCode(5, 0))
        return fromServer(c.Eval("##class(%RoutineMgr).TS(" + objectlifecycle_p::quoted(name) + ')'));
    const QString projectClass = QStringLiteral("%KRVProject");
    if (HasProjectClass() && ClassHasMethod(projectClass, QStringLiteral("TS"))) {
        return fromServer(c.Eval("##class(" + toServer(ClassNameForServer(projectClass, ServerApiVersionCode() / 10))
                                 + ").TS(" + objectlifecycle_p::quoted(name) + ')'));
    }
    return QString();
}

QString TObjectLifecycle::ServerTimeStampToHorolog(const QString &stamp)
{
    return fromServer(connection().Eval("$zdth(" + objectlifecycle_p::quoted(stamp) + ",5)"));
}

QString TObjectLifecycle::HorologToServerTimeStamp(const QString &horolog)
{
    // Format 3 gives the layout stampTime reads, so class stamps can be compared with those from
    // ObjectTimeStamp.
    return fromServer(connection().Eval("$zdt(" + objectlifecycle_p::quoted(horolog) + ",3)"));
}

void TObjectLifecycle::CheckServerTimeStamps()
{
    // The question and the reload further down can let other events run, and one of those may
    // start this check again; a nested call ends here.
    if (FCheckingStamps)
        return;
    FCheckingStamps = true;
    // The destructor clears the flag on every way out, including the early returns and an
    // exception. Without it, one failed server call would switch the check off for good.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FCheckingStamps};

    QString name;
    quint8 kind = okUnknown;
    if (!GetCurrentObject(name, kind) || name.isEmpty() || kind == okUnknown)
        return;
    ILifecycleClient *client = clientForKind(kind);
    if (!client || !client->HasActiveEditor())
        return;
    // The class workspace gives names without an extension, so "Test" is asked for as "Test.cls";
    // other names are passed as they are.
    const QString newStamp = ObjectTimeStamp(kind == okClass ? name + QStringLiteral(".cls") : name);
    const QString oldStamp = client->StoredTimeStamp(name, kind);
    // A missing stamp on either side means there is nothing to compare, not that the object
    // changed.
    if (newStamp.isEmpty() || oldStamp.isEmpty() || newStamp == oldStamp)
        return;
    // Date and time both count: the same time of day on another day is a change too. Stamps
    // that do not read as times differ as texts, which is all that can be told.
    const QDateTime newTime = objectlifecycle_p::stampTime(newStamp);
    const QDateTime oldTime = objectlifecycle_p::stampTime(oldStamp);
    // Differences of up to 8 seconds are ignored: 12:00:00 against 12:00:08 stays silent, against
    // 12:00:09 the user is asked.
    if (newTime.isValid() && oldTime.isValid() && qAbs(oldTime.secsTo(newTime)) < 9)
        return;
    // Read before the reload, which may change the state, so that the mark can be put back at the
    // end.
    const bool wasReadOnly = IsObjectLocked(name, kind);
    const QString what = kind == okClass ? QStringLiteral("Class")
                         : (kind >= okInclude && kind <= okBasic) ? QStringLiteral("Routine")
                                                                  : QStringLiteral("CSP File");
    if (userPrompts()->confirmYesNo(
            QStringLiteral("%1 \"%2\" has changed, would you like to reload it?").arg(what, name)))
        client->ReloadObject(name, kind);
    // Stored even when the user declines, so the same change is asked about only once.
    client->StoreTimeStamp(name, kind, newStamp);
    if (wasReadOnly)
        AddLockItem(name, kind, 1);
}

bool TObjectLifecycle::GetCurrentObject(QString &name, quint8 &kind)
{
    name.clear();
    kind = okUnknown;
    // The project tab is answered here and not by a client. On any other tab without a client the
    // result is false, with the name empty and the kind unknown.
    const TBrowserTab tab = FWorkbench.CurrentBrowserTab();
    if (tab == TBrowserTab::Project) {
        TKorvelProject *project = CurrentProject();
        if (!project)
            return false;
        name = project->Name;
        kind = okProject;
        return true;
    }
    ILifecycleClient *client = clientForTab(tab);
    return client && client->CurrentObject(name, kind);
}

bool TObjectLifecycle::IsCurrentObjectLocked()
{
    QString name;
    quint8 kind = okUnknown;
    return GetCurrentObject(name, kind) && IsObjectLocked(name, kind);
}

void TObjectLifecycle::SetObjectReadOnly(const QString &name, quint8 kind, bool readOnly)
{
    // A kind without a client is passed over silently.
    if (ILifecycleClient *client = clientForKind(kind))
        client->SetObjectReadOnly(name, kind, readOnly);
}

void TObjectLifecycle::UpdateLockState()
{
    QString name;
    quint8 kind = okUnknown;
    // No object shown (no class selected, no tab open): no editor to set.
    if (GetCurrentObject(name, kind) && !name.isEmpty())
        SetObjectReadOnly(name, kind, IsObjectLocked(name, kind));
    RefreshReadOnlyPanel();
}

void TObjectLifecycle::AddLockItem(const QString &name, int kind, int number)
{
    QString current;
    quint8 currentKind = okUnknown;
    // Only the object on show is switched at once. For any other object the mark is merely
    // recorded, and UpdateLockState applies it when that object becomes current.
    if (GetCurrentObject(current, currentKind) && current == name && currentKind == kind)
        SetObjectReadOnly(name, kind, true);
    FLockItems.Add(quint8(kind), name, QString(), number);
    RefreshReadOnlyPanel();
}

void TObjectLifecycle::RemoveLockItems(const QString &name, int kind)
{
    QString current;
    quint8 currentKind = okUnknown;
    if (GetCurrentObject(current, currentKind) && current == name && currentKind == kind)
        SetObjectReadOnly(name, kind, false);
    // Every mark of the object goes, whatever its number, so one call undoes several AddLockItem
    // calls.
    FLockItems.RemoveAll(quint8(kind), name);
    RefreshReadOnlyPanel();
}

void TObjectLifecycle::RefreshReadOnlyPanel()
{
    // The text is also kept in a member, because ToggleObjectLock decides by it.
    FPanelText = IsCurrentObjectLocked() ? QStringLiteral("RO") : QString();
    FWorkbench.Status().SetStatusPanelText(5, FPanelText);
}

QString TObjectLifecycle::ReadOnlyPanelHint()
{
    QString name;
    quint8 kind = okUnknown;
    if (!GetCurrentObject(name, kind))
        return QString();
    // Protection is tested first, so the mapping is given as the reason even when the object
    // carries a lock mark too.
    if (CheckProtect(name, kind))
        return QStringLiteral("Object is mapped from another namespace");
    // Looks for number 1, the number that hooks in mode 1, the toggle and the stamp check all use.
    if (FLockItems.IndexOfNumber(kind, name, 1) >= 0)
        return QStringLiteral("Object is locked by another user");
    return QString();
}

void TObjectLifecycle::ToggleObjectLock()
{
    QString name;
    quint8 kind = okUnknown;
    if (!GetCurrentObject(name, kind) || name.isEmpty())
        return;
    // The choice follows the text the panel shows, so the question fits what the user sees. Either
    // answer changes only the local marks; no server lock is taken or released.
    if (FPanelText.trimmed() == QLatin1String("RO")) {
        if (userPrompts()->confirmYesNo(QStringLiteral("Do you really want to unlock object?")))
            RemoveLockItems(name, kind);
    } else if (userPrompts()->confirmYesNo(QStringLiteral("Do you really want to lock object?"))) {
        AddLockItem(name, kind, 1);
    }
}
