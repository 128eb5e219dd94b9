#pragma once
// TMComponent: the base of every scriptable wrapper. A wrapper stands for one platform object (a
// form, a control, a font, a timer ...) towards the server: the server names it by handle, reads
// and writes its published properties by name, calls its methods by name and binds its events.
// Each wrapper is bound to one server object, whose reference it keeps in Oref; the wrapper's
// server class is its class name with "%" in front.
//
// Ownership follows the platform: a wrapper is a QObject child of its owner (the owner wrapper's
// platform object), so freeing a form frees the wrappers on it. A wrapper may own the platform
// object it created (freed with the wrapper) or adopt one it does not own. The wrapped object is
// held through a QPointer: when something else destroys it, the wrapper sees null and never a
// dangling pointer.
//
// A wrapper class declares itself with KORVEL_WRAPPER in its body and KORVEL_DEFINE_WRAPPER plus
// a declare() function in its .cpp (classbuilder.h). Construct wrappers with createWrapper<W>() or
// through TMClassInfo::Create, which bind the events once the object is complete.
//
// GUI thread only.

#include "runtime/objects/classinfo.h"
#include "runtime/objects/eventargs.h"
#include "runtime/objects/handles.h"

#include "core/mconnect.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

template <typename T>
class TMClassBuilder;

// Declares a wrapper class: put it first in the class body. The base may be a template with
// commas in its arguments (TMElementWrapper<TestColumn, ColumnTraits>).
#define KORVEL_WRAPPER(Class, ...)                                                                 \
public:                                                                                            \
    using inherited = __VA_ARGS__;                                                                 \
    static const TMClassInfo &staticClassInfo();                                                   \
    const TMClassInfo &classInfo() const override { return staticClassInfo(); }                    \
    static void declare(TMClassBuilder<Class> &c);                                                 \
                                                                                                   \
private:

class TMComponent : public QObject {
    Q_OBJECT

public:
    // Sender, event name, argument list (by reference: the server's reply replaces it).
    using TCacheEvent = std::function<void(TMComponent *sender, const QString &eventName, QByteArray &args)>;
    // The same for events with a result, which is returned.
    using TCacheReadEvent =
        std::function<QByteArray(TMComponent *sender, const QString &eventName, QByteArray &args)>;
    using TDestroyEvent = std::function<void(TMComponent *sender)>;
    // Whether the server has bound the event of that exact name for the wrapper.
    using TEventBindingQuery = std::function<bool(const TMComponent *sender, const QString &eventName)>;

    enum class Ownership { Owned, Adopted };

    static const TMClassInfo &staticClassInfo();
    virtual const TMClassInfo &classInfo() const { return staticClassInfo(); }
    static void declare(TMClassBuilder<TMComponent> &c);

    // The wrapper is owned by `owner` (the owner wrapper's platform object), or by nobody.
    explicit TMComponent(QObject *owner = nullptr);
    // Fires OnDestroy (with the wrapper still whole and its handle still valid), gives the handle
    // back and frees the wrapped object when the wrapper owns it. Exceptions on the way are
    // swallowed: closing one object never stops the engine.
    ~TMComponent() override;

    TMComponent(const TMComponent &) = delete;
    TMComponent &operator=(const TMComponent &) = delete;

    // After a constructor has run: binds the events. createWrapper() and TMClassInfo::Create
    // call it; a wrapper made with plain `new` must have it called once.
    void AfterConstruction();

    QString ClassName() const { return classInfo().Name(); }
    int Handle() const { return FHandle; }

    // ---- Binding (set by the dispatcher) --------------------------------------------------------
    const QString &Oref() const { return FOref; }
    // Keeps the text before the first "@" (the whole text when it has none).
    virtual void SetOref(const QString &value);
    TMConnect *Connection() const { return FConnection.data(); }
    virtual void SetConnection(TMConnect *connection);
    const QString &ProjectName() const { return FProjectName; }
    virtual void SetProject(const QString &name);
    // Attaches the forwarders to the wrapped object's events and points sub-wrappers at its
    // parts. Overrides do their part and then call the inherited one.
    virtual void BindEvents() {}

    TCacheEvent OnEvent;
    TCacheReadEvent OnReadEvent;
    TDestroyEvent OnDestroy;
    TEventBindingQuery OnIsEventBound;

    // The wrapper's own tag number (the published "Tag"), not the platform object's tag.
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    // ---- The wrapped object ---------------------------------------------------------------------
    // The platform object, or null when there is none or it has been destroyed.
    QObject *WrappedObject() const { return FWrapped.data(); }
    template <typename W>
    W *Wrapped() const
    {
        return dynamic_cast<W *>(FWrapped.data());
    }
    // The wrapped object as a W; raises EVentilException when there is none (it may have been
    // destroyed under the wrapper) or it is no W. For handlers that cannot do without it.
    template <typename W>
    W &WrappedRef() const
    {
        W *object = Wrapped<W>();
        if (!object)
            raiseNoWrappedObject();
        return *object;
    }
    // True from SetWrappedObject until the reference is released, even when the object has been
    // destroyed by its parent meanwhile: the wrapper stood for an object and the server must hear
    // of its death. Element wrappers answer for their element.
    virtual bool HasWrappedObject() const { return FHasWrapped; }
    // Stands for `object` from now on and puts the handle into its tag. An owned object is freed
    // with the wrapper (unless something else has freed it first).
    void SetWrappedObject(QObject *object, Ownership ownership);
    // Drops the reference without freeing the object; returns it (null when gone).
    QObject *ReleaseWrappedObject();
    bool OwnsWrappedObject() const { return FOwnsWrapped; }

    // ---- Methods --------------------------------------------------------------------------------
    // Calls the method of that exact name: the class's own table first, then each ancestor's. A
    // name no class knows gives the empty result and no message. An exception (std::exception)
    // inside a method is reported (ReportMethodException) and gives the empty result.
    virtual QByteArray CallMethod(const QString &name, const QByteArray &args);
    // Copies from another wrapper; the base copies nothing and raises EConvertError, as a class
    // that does not define what to copy must.
    virtual void Assign(TMComponent *source);
    // An exception raised inside a method: sent as the event "OnException" with
    // $LIST(Oref, MethodName, ExceptionClassName, Message) when the server has bound it,
    // otherwise shown as "MethodName: %s ExceptionMessage: %s".
    void ReportMethodException(const QString &methodName, const QString &exceptionClassName,
                               const QString &message);
    // Runs `work` under the guard every method runs under: an exception (std::exception) is
    // reported as an exception of the method of that name instead of raised. False when one was.
    bool RunGuarded(const QString &methodName, const std::function<void()> &work);

    // ---- Events ---------------------------------------------------------------------------------
    // Sends the event: $LIST(Oref, args...) through OnEvent. Nothing is sent when OnEvent is not
    // assigned, or when the event is declared silent while updating and IsUpdating(). The reply
    // holds the argument list after the call (the values as sent when nothing was sent).
    TMEventReply FireEvent(const QString &eventName, std::initializer_list<TMEventArg> args = {});
    // The same for events whose Oref does not stand first: the list is exactly `args`.
    TMEventReply FireEventAsListed(const QString &eventName, std::initializer_list<TMEventArg> args);
    // An event with a result through OnReadEvent; the reply's Result() is the server's value
    // (empty when nothing was sent).
    TMEventReply FireReadEvent(const QString &eventName, std::initializer_list<TMEventArg> args = {});
    // True while the wrapped control is updating (events declared silent are then not sent).
    virtual bool IsUpdating() const { return false; }

    // ---- Life -----------------------------------------------------------------------------------
    // Frees the wrapper now, or, while one of its own methods or events is still running (the
    // server may close a wrapper from inside its own event), as soon as that call returns.
    void Free();
    bool IsFreePending() const { return FFreePending; }
    // True while one of the wrapper's own methods or events is running (its platform object may be
    // inside a signal then, and must not be destroyed under it).
    bool IsBusy() const { return FBusy > 0; }
    bool IsDestroying() const { return FDestroying; }

    // ---- Helpers --------------------------------------------------------------------------------
    // The Oref of a wrapper, or of the wrapper whose handle a platform object's tag holds; the
    // empty text for null, for an object without a live wrapper.
    static QString OrefOf(const QObject *object);
    static int ArgToInt(QByteArrayView text) { return ::ArgToInt(text); }
    static double ArgToFloat(QByteArrayView text) { return ::ArgToFloat(text); }
    static TMComponent *FindByHandle(int handle) { return HandleRegistry::find(handle); }

    // A number HandleRegistry::reserve() kept for a wrapper made later; 0 for a fresh number.
    struct ReservedHandle {
        int number = 0;
    };

protected:
    // A wrapper made later with the number kept for it (a fresh one for 0). It may follow
    // children of its owner numbered after it; they die in the order of their numbers all the same.
    TMComponent(QObject *owner, ReservedHandle handle);

    // Keeps the wrapper alive while one of its calls runs (see Free).
    class BusyScope {
    public:
        explicit BusyScope(TMComponent &wrapper);
        ~BusyScope();
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        QPointer<TMComponent> FWrapper;
    };

private:
    [[noreturn]] static void raiseNoWrappedObject();
    QByteArray runMethod(const TMMethodInfo &method, const QString &name, const QByteArray &args);
    void deleteChildrenInNumberOrder();
    TMEventReply fire(const QString &eventName, QByteArray args, bool readEvent);

    int FHandle = 0;
    int FTag = 0;
    QString FOref;
    QPointer<TMConnect> FConnection;
    QString FProjectName;
    QPointer<QObject> FWrapped;
    bool FHasWrapped = false;
    bool FOwnsWrapped = false;
    int FBusy = 0;
    bool FFreePending = false;
    bool FDestroying = false;
    // A child was made with a kept number, perhaps after children numbered later.
    bool FChildMadeLate = false;
};

// A new wrapper of class W with its events bound.
template <typename W, typename... Args>
W *createWrapper(Args &&...args)
{
    W *wrapper = new W(std::forward<Args>(args)...);
    wrapper->AfterConstruction();
    return wrapper;
}

// ---- Server peers of client-made objects ------------------------------------------------------

// Creates a server object of `serverClass` ("%TMTreeNode") bound to the wrapper: evaluates
// "+##class(%s).%%New("%s")" with $LIST("", handle), quotes doubled; answers the new object's
// reference. Raises EVentilException for a class name that is not a plain class name, and
// whatever the request raises.
QString NewServerObject(TMConnect &connection, const QString &serverClass, const TMComponent &wrapper);
// Drops the server's table entry of the object: executes "k %%KRVOrefs(+"%s")". Raises
// EVentilException for a reference that is not a decimal number (nothing is sent then).
void KillServerOref(TMConnect &connection, const QString &oref);
