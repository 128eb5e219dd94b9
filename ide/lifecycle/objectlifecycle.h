#pragma once
// The life cycle of every server object the development environment edits (a class, a routine
// of four kinds, a CSP page, a project): the project's hook routine called at six moments, the
// server lock taken at the first change and released at save, the mapped-object check, the list
// of objects shown read-only with the "RO" status panel, and the server time stamps that offer
// a reload when someone else changed an open object.
//
// One service serves the class workspace, the routine and CSP tabs and the project page; the
// shell makes it and registers it with the workbench (IWorkbench::ObjectLifecycle). It knows no
// editor: the workspaces that show objects register as clients for their browser tab and their
// object kinds; the service asks them for the current object, makes their editors read-only,
// undoes a refused first change and reads, stores and reloads time stamps. The class workspace
// is a client from the start, through the workbench's class seam; the open project is the
// current object of the Project tab.
//
// Hook call, for event e of object n of kind k (kind 0: nothing is called, everything allowed):
// the routine is the open project's hook routine, else "OstrelHooks.MAC"; it is called only when
// it is a routine name whose source and object code exist:
//     s KRVOpenMode=<mode>  s KRVMessage="<message>"
//     $$<label of e>^<routine without extension>("<user>","<n>","<kind text>",.KRVOpenMode,.KRVMessage)
// then KRVOpenMode and KRVMessage are read back and killed. Every text between quotes has its
// quotes doubled, so neither a project setting nor an object name changes what the server runs.
// A result other than "0" shows the message and resets the mode to 0; a call that fails on the
// server shows its error and refuses the step.

#include "ide/classmodel/lockitems.h"
#include "ide/workbench/workbench.h"

#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class TMConnect;
class TKorvelProject;

// One byte; its number indexes the kind text handed to the hook routine (the workbench's
// ObjectKind numbers).
enum TObjectKind : quint8 {
    okUnknown = 0,
    okClass = 1,
    okInclude = 2,
    okIntermediate = 3,
    okMacro = 4,
    okBasic = 5,
    okCSP = 6,
    okCSR = 7,
    okProject = 8,
};

// The events (TObjectEvent, oePostRead ... oePostClose) are the workbench's; the number indexes
// the hook routine's label.

// "CLS", "INC", ... for kinds 1 to 8; "" otherwise.
QString ObjectKindText(int kind);
// "PostRead", "PreRead", ... for the six events.
QString ObjectEventLabel(int event);
// The kind of a routine name by its extension (case-sensitive): 2 to 5, else 0.
quint8 RoutineObjectKind(const QString &routineName);
// The kind of a CSP URL: 7 when the part after its last "/" ends in ".CSR" (any case), else 6.
quint8 CSPKindByExt(const QString &url);

// What a workspace offers the life cycle for the objects it shows.
class ILifecycleClient {
public:
    virtual ~ILifecycleClient() = default;
    // The current object while the client's browser tab is current. False when there is none;
    // true with an empty name where the tab counts as showing "no object" (the routine list).
    virtual bool CurrentObject(QString &name, quint8 &kind) = 0;
    // Whether an editor of the current object is shown.
    virtual bool HasActiveEditor() = 0;
    // Makes the editors of that object read-only or editable again; a missing editor is no error.
    virtual void SetObjectReadOnly(const QString &name, quint8 kind, bool readOnly) = 0;
    // Undoes the active editor's last change without it counting as a new first change.
    virtual void UndoWithoutChangeEvent() {}
    // The time stamp stored with the object's editor at its last load or save ("" for none),
    // storing a new one, and reading the object anew from the server.
    virtual QString StoredTimeStamp(const QString &name, quint8 kind) = 0;
    virtual void StoreTimeStamp(const QString &name, quint8 kind, const QString &stamp) = 0;
    virtual void ReloadObject(const QString &name, quint8 kind) = 0;
};

class TObjectLifecycle : public IObjectLifecycle {
public:
    // The default hook routine, used when no project names one.
    static QString DefaultHookRoutine() { return QStringLiteral("OstrelHooks.MAC"); }

    explicit TObjectLifecycle(IWorkbench &workbench);
    ~TObjectLifecycle() override;

    // Where the open project comes from (by default the workbench's project workspace) and
    // whether the server has the project class (by default: the compiled class exists).
    std::function<TKorvelProject *()> CurrentProject;
    std::function<bool()> HasProjectClass;

    // A client shows the objects of these kinds on that browser tab (replacing an earlier one).
    void RegisterClient(TBrowserTab tab, std::initializer_list<quint8> kinds, ILifecycleClient *client);
    // The client goes (before it is destroyed): its tab and kinds have none.
    void UnregisterClient(ILifecycleClient *client);

    // After a connect or reconnect: the server versions are asked again, the locks held are
    // forgotten (they ended with the old server job).
    void ServerChanged() override;

    // Runs the hook for one event of one object and applies its answer; false when the step is
    // refused. Kind 0 is always allowed and sends nothing.
    bool FireObjectEvent(TObjectEvent event, const QString &name, int kind) override;

    // Calls the hook routine (the project's, else the default) and answers its value ("0" when
    // the routine is missing or has no object code). A call that fails on the server answers
    // "" with the error text in message. mode and message go in and come back by reference.
    QString CallHookRoutine(TObjectEvent event, const QString &routine, const QString &name, int kind, int &mode,
                            QString &message);

    // The object's server lock; true when taken (kinds 1 to 7). Held locks are remembered so
    // that the routine store can tell its own lock from another user's.
    bool LockOnServer(const QString &name, int kind) override;
    void UnlockOnServer(const QString &name, int kind) override;
    bool HoldsServerLock(const QString &name, int kind) const;

    // True when the object is mapped into this namespace from another one (servers of
    // object-API version 5 and later; classes and routines only).
    bool CheckProtect(const QString &name, int kind) override;

    // The server's time stamp of an object file ("Cls.cls", "R.MAC", a CSP URL; "" when the
    // server offers none), and its conversions to and from a horolog.
    QString ObjectTimeStamp(const QString &name) override;
    QString ServerTimeStampToHorolog(const QString &stamp) override;
    QString HorologToServerTimeStamp(const QString &horolog);
    // Offers a reload of the current object when its server stamp moved by 9 seconds or more.
    void CheckServerTimeStamps() override;
    bool CheckingTimeStamps() const override { return FCheckingStamps; }
    void SetCheckingTimeStamps(bool on) override { FCheckingStamps = on; }
    // Whether the class exists on the server and defines a method of that name.
    bool ClassHasMethod(const QString &className, const QString &method);
    // The object-API version as major*10+minor (50 for 5.0), asked once per connection.
    int ServerApiVersionCode();

    // The current object of the browser tab shown.
    bool GetCurrentObject(QString &name, quint8 &kind);
    bool IsCurrentObjectLocked() override;
    void UpdateLockState() override;
    void AddLockItem(const QString &name, int kind, int number) override;
    void RemoveLockItems(const QString &name, int kind) override;
    bool IsObjectLocked(const QString &name, int kind) override { return FLockItems.IndexOf(quint8(kind), name) >= 0; }
    void SetObjectReadOnly(const QString &name, quint8 kind, bool readOnly);
    // Double click on the read-only panel: asks, then locks or unlocks the current object here.
    void ToggleObjectLock();
    void RefreshReadOnlyPanel();
    // The hint of the read-only panel for the current object.
    QString ReadOnlyPanelHint();

    TLockItemsList &LockItems() { return FLockItems; }

private:
    ILifecycleClient *clientForKind(quint8 kind) const;
    ILifecycleClient *clientForTab(TBrowserTab tab) const;
    TMConnect &connection();

    IWorkbench &FWorkbench;
    std::unique_ptr<ILifecycleClient> FClassClient;
    TLockItemsList FLockItems;
    std::map<int, ILifecycleClient *> FTabClients;
    std::map<int, ILifecycleClient *> FKindClients;
    QSet<QString> FHeldLocks;   // "kind:name"
    int FApiVersion = -1;
    bool FCheckingStamps = false;
    QString FPanelText;
};
