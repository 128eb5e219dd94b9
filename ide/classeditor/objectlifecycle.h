#pragma once
// The object life cycle as the class editor needs it now: the project's hook routine called
// around reading, changing, saving and closing an object, the server lock an object is changed
// under, the list of objects shown read-only, the protection check of mapped objects and the
// server's time stamps. The routine and CSP editors use the same service once they exist; the
// source workspace may register a fuller one in its place (IWorkbench::SetObjectLifecycle), which
// the class editor then uses without a change.
//
// Hook call, for event e of object n of kind k (kind 0: nothing is called, everything allowed):
//   the routine is the open project's hook routine, else "OstrelHooks.MAC"; it is called only
//   when its source and its object code exist:
//     s KRVOpenMode=<mode>  s KRVMessage="<message>"
//     $$<label of e>^<routine without extension>("<user>","<n>","<kind text>",.KRVOpenMode,.KRVMessage)
//   then KRVOpenMode and KRVMessage are read back and killed. A result other than "0" shows the
//   message and resets the mode to 0. PostRead and PreRead apply the mode to the read-only list
//   (0 removes the object's entries, 1 adds one; PreRead's 2 refuses the read), PreSave's 1
//   refuses the save, PostModify's 1 refuses the change and otherwise takes the server lock
//   (refusing, with the "being edited by another user" message, when another job holds it),
//   PostSave releases the lock.
//
// Every text placed between quotes in these commands has its quotes doubled, and a hook routine
// whose name is not a routine name is never called, so neither a project setting nor an object
// name can change what the server runs.

#include "ide/workbench/workbench.h"

#include "ide/classmodel/lockitems.h"

#include <QString>

#include <functional>

class TMConnect;

class TClassObjectLifecycle : public IObjectLifecycle {
public:
    explicit TClassObjectLifecycle(IWorkbench &workbench);

    // The object-API version as major*10+minor (the class editor's, read once per connection).
    std::function<int()> ApiVersion;
    // The current object of the browser tab shown: false when the tab has none.
    std::function<bool(QString &name, int &kind)> CurrentObject;

    bool FireObjectEvent(TObjectEvent event, const QString &name, int kind) override;
    bool LockOnServer(const QString &name, int kind) override;
    void UnlockOnServer(const QString &name, int kind) override;
    bool CheckProtect(const QString &name, int kind) override;
    QString ObjectTimeStamp(const QString &fileName) override;
    QString ServerTimeStampToHorolog(const QString &stamp) override;
    QString HorologToServerTimeStamp(const QString &horolog);
    void AddLockItem(const QString &name, int kind, int number) override;
    void RemoveLockItems(const QString &name, int kind) override;
    bool IsObjectLocked(const QString &name, int kind) override;
    bool IsCurrentObjectLocked() override;
    void UpdateLockState() override;
    void CheckServerTimeStamps() override;
    bool CheckingTimeStamps() const override { return FCheckingTimeStamps; }
    void SetCheckingTimeStamps(bool on) override { FCheckingTimeStamps = on; }

    // Calls the hook routine of the open project (or the default one) for one event; result
    // "0" when the routine was not called or did not answer.
    void CallProjectHookRoutine(TObjectEvent event, const QString &name, int kind, int &mode, QString &message,
                                QString &result);
    void CallHookRoutine(TObjectEvent event, const QString &routine, const QString &user, const QString &name,
                         int kind, int &mode, QString &message, QString &result);
    // Whether the routine (name with ".INC", ".INT", ".MAC" or ".BAS") has source on the server.
    bool RoutineExists(const QString &routineName);
    // Whether the compiled class exists, and whether a class defines a method of that name.
    bool ClassExists(const QString &className);
    bool ClassHasMethod(const QString &className, const QString &methodName);

    // The status bar's read-only mark double-clicked: locks or unlocks the current object by
    // hand, after a question; nothing goes to the server.
    void ToggleObjectLock();
    void RefreshReadOnlyPanel();

    const TLockItemsList &LockItems() const { return FLockItems; }

    static QString KindText(int kind);
    static QString EventLabel(TObjectEvent event);
    static QString DefaultHookRoutine() { return QStringLiteral("OstrelHooks.MAC"); }

private:
    TMConnect &connection();
    int apiVersion() const { return ApiVersion ? ApiVersion() : 0; }
    bool currentObject(QString &name, int &kind) const;
    void setObjectReadOnly(const QString &name, int kind, bool readOnly);

    IWorkbench &FWorkbench;
    TLockItemsList FLockItems;
    bool FCheckingTimeStamps = false;
};
