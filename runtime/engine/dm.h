#pragma once
// TDM: the run-time engine's data module. It owns the program's connection MCC and serves the
// server's callback commands on it: while the server's code runs (a form's constructor, an event
// method) it drives the user interface by creating wrappers, reading and writing their properties,
// binding their events, calling their methods and closing them. TDM also keeps the event table
// (which wrapper event goes to which server object and method), sends fired events to the server
// and tells the server when a wrapper dies without the server's order.
//
// Everything runs on the GUI thread inside MCC's request loop; commands and events nest to any
// depth (a command may fire an event whose server method sends further commands).
//
// Wrappers are only ever named by handle and looked up in the handle registry; a number that names
// no live wrapper (or a wrapper of the wrong kind) names nothing.

#include "runtime/objects/mcomponent.h"

#include "core/mconnect.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

// The client state, read and written by the server as the application's ClientState.
enum class TClientState {
    Wait = 0,    // events are sent to the server
    NoWait = 1,  // events are dropped
    Loading = 2  // events are dropped; new controls are collected and finished on the next Wait
};
// "Wait", "NoWait", "Loading".
QString ClientStateToText(TClientState state);
// The state of that name (letter case ignored), or of that number; false when neither.
bool TextToClientState(const QString &text, TClientState *state);

// One record of the event table.
struct EventBinding {
    int Handle = 0;      // the bound wrapper
    QString EventName;   // exact, as the forwarder passes it ("OnClick")
    QByteArray Target;   // the server object's reference (digits, before any "@")
    QByteArray Method;   // the server method to call
};

// The longest event name, target and method text kept in a binding; longer ones are cut.
inline constexpr int MaxBindingText = 255;

// The name without one leading "%".
QString StripPercentPrefix(const QString &name);

class TDM : public QObject {
    Q_OBJECT

public:
    // Called around the work done for the server, so a freeze detector does not take a callback,
    // a method call, a close or an event call for a hung main thread.
    using TFreezeHook = std::function<void()>;

    explicit TDM(QObject *parent = nullptr);
    // Frees the application wrapper (when one was handed over), every event binding and the lists,
    // and deactivates MCC.
    ~TDM() override;

    TMConnect *MCC() const { return FMCC; }

    // ---- Callback commands ------------------------------------------------------------------------
    // The connection's callback handler: runs the command in `command` (a $LIST whose element 1 is
    // the command name) and writes its answer. A failing command shows its message and answers
    // what it had written so far.
    void MCCCallback(TMConnect *sender, const QByteArray &command, QByteArray &callBackResult);

    // Property access by the property's kind. Names are found without regard to case among the
    // published properties of the wrapper's class and its ancestors. Getting a name the class
    // does not publish gives the empty text; setting one raises EVentilException.
    void SetPropertyValue(TMComponent &wrapper, const QString &property, const QByteArray &text);
    // The same for a property already looked up in the wrapper's class.
    void SetPropertyValue(TMComponent &wrapper, const TMPropertyInfo &property, const QByteArray &text);
    QByteArray GetPropertyValue(TMComponent &wrapper, const QString &property);

    // Creates a wrapper of the registered class (one leading "%" dropped) owned by the owner
    // wrapper's platform object, binds it to the oref and, while Loading, puts its control into
    // the loading state. Raises EVentilException ("Class %s not found", or the failure's message).
    TMComponent *CreateNewObject(const QString &className, TMComponent *owner, const QByteArray &oref);
    // The wrapper's method by name; the answer is the method's result (a changed argument list is
    // not returned).
    QByteArray RunMethod(TMComponent &wrapper, const QString &method, const QByteArray &args);
    // The server closed the object: frees the wrapper (and its control, unless it is the main form)
    // without telling the server again.
    void CloseObject(TMComponent *wrapper);

    // Binding a wrapper: Oref, connection, event calls, death notice, project name.
    void BindWrapper(TMComponent &wrapper, const QString &oref);

    // ---- Client state -----------------------------------------------------------------------------
    TClientState ClientState() const { return FClientState; }
    // Stores the state; entering Wait finishes every control created while Loading, in creation
    // order.
    void SetLoadState(TClientState state);
    // A platform object in the loading state, to be finished on the next return to Wait (the
    // start-up puts a form it made itself here).
    void AddToLoadingList(QObject *object);
    int LoadingCount() const;

    // ---- Event table ------------------------------------------------------------------------------
    // Binds, re-binds (an existing record is replaced) or, with an empty target or method, unbinds.
    // The target keeps the text before its first "@". Raises EVentilException for a target that is
    // not a decimal reference or a method name that is not an identifier.
    void SetObjectEvent(TMComponent &wrapper, const QString &eventName, const QByteArray &target,
                        const QByteArray &method);
    // The index of the binding of (wrapper, exact event name); -1 when none.
    int IndexOfHandler(const TMComponent &wrapper, const QString &eventName) const;
    void RemoveObjectEvents(const TMComponent &wrapper);
    const QList<EventBinding> &EventTable() const { return FEvents; }

    // The event calls every bound wrapper uses (OnEvent, OnReadEvent) and its death notice.
    void HandleObjectEvent(TMComponent *sender, const QString &eventName, QByteArray &args);
    QByteArray HandleObjectReadEvent(TMComponent *sender, const QString &eventName, QByteArray &args);
    void HandleObjectDestroy(TMComponent *sender);

    // ---- Name map (oref=handle lines, filled by "cac") -------------------------------------------
    struct NameMapLine {
        QByteArray Oref;
        QByteArray Handle;
    };
    const QList<NameMapLine> &NameMap() const { return FNameMap; }

    // ---- What the start-up sets -------------------------------------------------------------------
    const QString &ProjectName() const { return FProjectName; }
    void SetProjectName(const QString &name) { FProjectName = name; }
    TMComponent *MainForm() const { return FMainForm.data(); }
    void SetMainForm(TMComponent *form) { FMainForm = form; }
    const QString &MainFormClass() const { return FMainFormClass; }
    void SetMainFormClass(const QString &name) { FMainFormClass = name; }
    QStringList &AutoList() { return FAutoList; }
    // The application wrapper, freed with the data module.
    TMComponent *Application() const { return FApplication.data(); }
    void SetApplication(TMComponent *application) { FApplication = application; }
    // The server's terminal output collected while the watch windows list objects.
    QByteArray &TerminalBuffer() { return FTerminalBuffer; }

    TFreezeHook OnPauseFreezeDetection;
    TFreezeHook OnResumeFreezeDetection;

private:
    void runGuarded(const QByteArray &command, QByteArray &result);
    void runCommand(const QByteArray &command, QByteArray &result);
    // The live wrapper a property value names when it is a handle; null otherwise.
    TMComponent *subWrapper(const QByteArray &value) const;
    void commandCac(const TCacheList &cmd, QByteArray &result);
    void mapName(const QByteArray &oref, const QByteArray &handle);
    // The owner of a "cac" tuple: none for "0"; else the wrapper of its name-map line.
    TMComponent *lookUpOwner(const QByteArray &ownerRef, int *ownerHandle) const;
    const EventBinding *bindingOf(const TMComponent &wrapper, const QString &eventName) const;
    void reportFailure(const QString &message);

    TMConnect *FMCC = nullptr;
    QList<NameMapLine> FNameMap;
    QList<EventBinding> FEvents;
    QPointer<TMComponent> FMainForm;
    QString FMainFormClass;
    QStringList FAutoList;
    QString FProjectName;
    TClientState FClientState = TClientState::Wait;
    QList<QPointer<QObject>> FLoadingList;
    QByteArray FTerminalBuffer;
    QPointer<TMComponent> FApplication;
    // Wrappers the server created without an owner; freed with the data module.
    QList<QPointer<TMComponent>> FUnowned;
};
