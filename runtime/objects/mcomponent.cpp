/*
 * Gives a wrapper its handle, its hold on a platform object, guarded method calls and outgoing
 * events. A call by name climbs the class chain to a method entry, while an event encodes its
 * arguments as one list and comes back as a reply holding whatever the handler left there. Both
 * run inside a busy scope, whose count puts off a Free until the outermost call has ended. The
 * handle in the platform object's tag leads back from object to wrapper. Destruction keeps a fixed
 * order: death notice, handlers cleared, handle released, wrapped object deleted, late-made
 * children deleted by number.
 */
#include "runtime/objects/mcomponent.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <QRegularExpression>

#include <algorithm>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// The class name of an exception as the server should read it ("EConvertError").
QString exceptionClassName(const std::exception &e)
{
    // typeid on a polymorphic reference gives the thrown class even though the handler caught
    // std::exception. For a global class EConvertError the raw name is "13EConvertError", which
    // demangles to "EConvertError".
    const char *mangled = typeid(e).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. On failure
    // it returns null and the mangled name is sent instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString exceptionMessage(const std::exception &e)
{
    // A KorvelError brings its own message text, which therefore skips the local 8-bit decoding
    // that what() needs.
    if (const auto *korvel = dynamic_cast<const KorvelError *>(&e))
        return korvel->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// ---- Class information --------------------------------------------------------------------------

const TMClassInfo &TMComponent::staticClassInfo()
{
    // Built on the first call and kept for the whole run. The null parent makes this the root
    // class, where the climb in CallMethod ends.
    static const TMClassInfo info = TMClassBuilder<TMComponent>::build("TMComponent", nullptr);
    return info;
}

void TMComponent::declare(TMClassBuilder<TMComponent> &c)
{
    // Oref is written through the virtual SetOref, so the text is cut at "@" on this way too and
    // an override in a subclass takes part.
    c.property("Name", [](TMComponent &w) { return w.objectName(); },
               [](TMComponent &w, const QString &name) { w.setObjectName(name); })
        .property("Tag", &TMComponent::Tag, &TMComponent::SetTag)
        .property("Oref", [](TMComponent &w) { return w.Oref(); }, &TMComponent::SetOref)
        .method("Assign", [](TMComponent &w, const TMArgs &args) {
            // A handle that names no live wrapper (0 included) copies nothing.
            if (TMComponent *source = args.Wrapper(1))
                w.Assign(source);
        });
}

// ---- Life ---------------------------------------------------------------------------------------

TMComponent::TMComponent(QObject *owner) : TMComponent(owner, ReservedHandle{}) {}

TMComponent::TMComponent(QObject *owner, ReservedHandle handle) : QObject(owner)
{
    if (handle.number == 0) {
        FHandle = HandleRegistry::acquire(this);
        return;
    }
    FHandle = handle.number;
    HandleRegistry::acquireReserved(this, FHandle);
    // Only a kept number can be lower than that of a sibling made earlier, so only this path marks
    // the parent. An unmarked parent skips the ordering work in its destructor.
    if (auto *parent = qobject_cast<TMComponent *>(owner))
        parent->FChildMadeLate = true;
}

TMComponent::~TMComponent()
{
    // Set before anything else: from here on fire() sends nothing, whatever the death notice or
    // the deletion of the wrapped object sets off.
    FDestroying = true;
    try {
        if (OnDestroy) {
            const TDestroyEvent handler = OnDestroy;
            handler(this);
        }
    } catch (...) {
        // A failed death notice must not stop the engine from closing the object.
    }
    OnEvent = nullptr;
    OnReadEvent = nullptr;
    OnDestroy = nullptr;
    OnIsEventBound = nullptr;
    // Released only after the notice, so that the OnDestroy handler can still look the wrapper up
    // by its handle.
    HandleRegistry::release(FHandle);
    if (FOwnsWrapped && FWrapped) {
        QObject *object = FWrapped.data();
        // Its last signals (focus loss, destroyed) must not reach forwarders of a wrapper that
        // is half gone.
        QObject::disconnect(object, nullptr, this, nullptr);
        // Cleared before the delete, so code running during the object's destruction gets null
        // from WrappedObject() and not a half-destroyed object.
        FWrapped.clear();
        try {
            delete object;
        } catch (...) {
        }
    }
    // Has to happen here: the QObject destructor that runs next deletes the remaining children in
    // list order, not by number.
    if (FChildMadeLate)
        deleteChildrenInNumberOrder();
}

void TMComponent::deleteChildrenInNumberOrder()
{
    // The server is told of each death: children die after their owner, as they were numbered,
    // whatever order they were made in.
    QList<QPointer<TMComponent>> wrappers;
    bool inOrder = true;
    for (QObject *child : children()) {
        if (auto *wrapper = qobject_cast<TMComponent *>(child)) {
            // Each wrapper is compared with the one before it. Handles 5, 9, 7 fail at 7 and get
            // sorted to 5, 7, 9; with 5, 7, 9 the QObject destructor already deletes in the right
            // order.
            inOrder = inOrder && (wrappers.isEmpty() || wrappers.constLast()->FHandle < wrapper->FHandle);
            wrappers.append(wrapper);
        }
    }
    if (inOrder)
        return;
    // The comparison dereferences the pointers, so the sort must be finished before the first
    // delete. In the loop below a child that died with another has become null, and deleting null
    // does nothing.
    std::stable_sort(wrappers.begin(), wrappers.end(),
                     [](const QPointer<TMComponent> &a, const QPointer<TMComponent> &b) { return a->FHandle < b->FHandle; });
    // One may take others with it (a control its widget's children).
    for (const QPointer<TMComponent> &wrapper : std::as_const(wrappers))
        delete wrapper.data();
}

void TMComponent::AfterConstruction()
{
    // A virtual call from the constructor would reach only the base version; here the object is
    // complete and the subclass's BindEvents runs.
    BindEvents();
}

void TMComponent::Free()
{
    if (FBusy > 0) {
        FFreePending = true;
        return;
    }
    delete this;
}

TMComponent::BusyScope::BusyScope(TMComponent &wrapper) : FWrapper(&wrapper)
{
    ++wrapper.FBusy;
}

TMComponent::BusyScope::~BusyScope()
{
    // The wrapper may have been destroyed by its owner meanwhile; then there is nothing left to do.
    TMComponent *wrapper = FWrapper.data();
    if (!wrapper)
        return;
    // Only the outermost scope deletes. With an event fired inside a method the count is 2; a Free
    // in the handler is noted, the event's scope lowers the count to 1, and the method's scope
    // reaches 0 and deletes the wrapper. Code after that point must not touch the wrapper.
    if (--wrapper->FBusy == 0 && wrapper->FFreePending)
        delete wrapper;
}

// ---- Binding ------------------------------------------------------------------------------------

void TMComponent::SetOref(const QString &value)
{
    // "12@%TMForm" is kept as "12"; a text that starts with "@" leaves an empty Oref.
    const qsizetype at = value.indexOf(QLatin1Char('@'));
    FOref = at < 0 ? value : value.left(at);
}

void TMComponent::SetConnection(TMConnect *connection)
{
    FConnection = connection;
}

void TMComponent::SetProject(const QString &name)
{
    FProjectName = name;
}

// ---- The wrapped object -------------------------------------------------------------------------

void TMComponent::SetWrappedObject(QObject *object, Ownership ownership)
{
    // The object held before is merely forgotten: it is not freed and its tag is not cleared. A
    // caller that replaces an object it still answers for calls ReleaseWrappedObject first.
    FWrapped = object;
    FHasWrapped = object != nullptr;
    FOwnsWrapped = object && ownership == Ownership::Owned;
    setTag(object, FHandle);
}

QObject *TMComponent::ReleaseWrappedObject()
{
    QObject *object = FWrapped.data();
    // The tag is cleared only while it still holds this handle; another wrapper may have taken the
    // object over since, and its tag must stay.
    if (object && tagOf(object) == FHandle)
        setTag(object, 0);
    FWrapped.clear();
    FHasWrapped = false;
    // Ownership ends here as well, so an object that was owned becomes the caller's to free.
    FOwnsWrapped = false;
    return object;
}

void TMComponent::raiseNoWrappedObject()
{
    throw EVentilException(QStringLiteral("The object of this wrapper no longer exists"));
}

// ---- Methods ------------------------------------------------------------------------------------

QByteArray TMComponent::CallMethod(const QString &name, const QByteArray &args)
{
    for (const TMClassInfo *c = &classInfo(); c; c = c->Parent()) {
        if (const TMMethodInfo *method = c->FindOwnMethod(name))
            return runMethod(*method, name, args);
    }
    return QByteArray();
}

QByteArray TMComponent::runMethod(const TMMethodInfo &method, const QString &name, const QByteArray &args)
{
    // Declared outside the try block so that it outlives the catch: the report may run a server
    // handler that frees this wrapper.
    BusyScope busy(*this);
    try {
        return method.Call(*this, TMArgs(args));
    } catch (const std::exception &e) {
        ReportMethodException(name, exceptionClassName(e), exceptionMessage(e));
        return QByteArray();
    }
}

bool TMComponent::RunGuarded(const QString &methodName, const std::function<void()> &work)
{
    // The same protection as runMethod for work without a method table entry. Exceptions not
    // derived from std::exception pass through to the caller.
    BusyScope busy(*this);
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        ReportMethodException(methodName, exceptionClassName(e), exceptionMessage(e));
        return false;
    }
}

void TMComponent::Assign(TMComponent *source)
{
    if (!source)
        return;
    // When the call came through the published "Assign" method, runMethod catches this and reports
    // it.
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(source->ClassName(), ClassName()));
}

void TMComponent::ReportMethodException(const QString &methodName, const QString &exceptionClassName,
                                        const QString &message)
{
    const QString eventName = QStringLiteral("OnException");
    // OnEvent is called directly and not through fire(), so an updating control does not hold the
    // report back. No busy scope is opened here; runMethod and RunGuarded still hold theirs.
    if (OnEvent && OnIsEventBound && OnIsEventBound(this, eventName)) {
        QByteArray args = TCacheList::Build({toServer(FOref), toServer(methodName), toServer(exceptionClassName),
                                             toServer(message)});
        const TCacheEvent handler = OnEvent;
        handler(this, eventName, args);
        return;
    }
    // Both values go into a single arg() call, so a "%2" inside the method name is not taken for a
    // placeholder.
    MessageDlgCentered(QStringLiteral("MethodName: %1 ExceptionMessage: %2").arg(methodName, message), mtCustom,
                       mbOK);
}

// ---- Events -------------------------------------------------------------------------------------

TMEventReply TMComponent::FireEvent(const QString &eventName, std::initializer_list<TMEventArg> args)
{
    // A list is its encoded elements laid end to end, so the Oref comes first and each argument is
    // appended.
    QByteArray list = TCacheList::EncodeString(toServer(FOref));
    for (const TMEventArg &arg : args)
        list += arg.encoded();
    return fire(eventName, std::move(list), false);
}

TMEventReply TMComponent::FireEventAsListed(const QString &eventName, std::initializer_list<TMEventArg> args)
{
    QByteArray list;
    for (const TMEventArg &arg : args)
        list += arg.encoded();
    return fire(eventName, std::move(list), false);
}

TMEventReply TMComponent::FireReadEvent(const QString &eventName, std::initializer_list<TMEventArg> args)
{
    QByteArray list = TCacheList::EncodeString(toServer(FOref));
    for (const TMEventArg &arg : args)
        list += arg.encoded();
    return fire(eventName, std::move(list), true);
}

TMEventReply TMComponent::fire(const QString &eventName, QByteArray args, bool readEvent)
{
    if (FDestroying || (readEvent ? !OnReadEvent : !OnEvent))
        return TMEventReply(std::move(args), false);
    // Only an event that the class declares silent is dropped; a name FindEvent does not know is
    // sent even while updating.
    if (IsUpdating()) {
        const TMEventInfo *event = classInfo().FindEvent(eventName);
        if (event && event->SilentWhileUpdating)
            return TMEventReply(std::move(args), false);
    }
    BusyScope busy(*this);
    QByteArray result;
    // Handlers are copied first: the server may rebind or close this wrapper during the call.
    if (readEvent) {
        const TCacheReadEvent handler = OnReadEvent;
        result = handler(this, eventName, args);
    } else {
        const TCacheEvent handler = OnEvent;
        handler(this, eventName, args);
    }
    // The reply takes its own data before the busy scope closes, so it stays usable when a pending
    // Free deletes the wrapper on return.
    return TMEventReply(std::move(args), true, std::move(result));
}

// ---- Helpers ------------------------------------------------------------------------------------

QString TMComponent::OrefOf(const QObject *object)
{
    if (!object)
        return QString();
    // A wrapper is itself a QObject, so it is recognised first; any other object is resolved
    // through the handle in its tag.
    if (const auto *wrapper = dynamic_cast<const TMComponent *>(object))
        return wrapper->Oref();
    const TMComponent *wrapper = wrapperOfObject(object);
    return wrapper ? wrapper->Oref() : QString();
}

// A null wrapper still yields one element, the empty text, so the arguments after it keep their
// positions.
TMEventArg::TMEventArg(const TMComponent *wrapper)
    : FElement(TCacheList::EncodeString(toServer(wrapper ? wrapper->Oref() : QString())))
{
}

TMEventArg::TMEventArg(const QObject *object) : FElement(TCacheList::EncodeString(toServer(TMComponent::OrefOf(object))))
{
}

TMEventArg TMEventArg::handle(const TMComponent *wrapper)
{
    return element(TCacheList::EncodeInt(wrapper ? wrapper->Handle() : 0));
}

// ---- Server peers -------------------------------------------------------------------------------

QString NewServerObject(TMConnect &connection, const QString &serverClass, const TMComponent &wrapper)
{
    // The class name stands unquoted in the command: only a plain (package-qualified) name may.
    static const QRegularExpression className(QStringLiteral("^%?[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z][A-Za-z0-9]*)*$"));
    // "%TMTreeNode" and "My.Pkg.Item" pass; an empty text, "A..B" or a name with a space or quote
    // raises before anything is sent.
    if (!className.match(serverClass).hasMatch())
        throw EVentilException(QStringLiteral("Invalid server class name: %1").arg(serverClass));
    const TCacheList args = TCacheList::CreateFrom({"", wrapper.Handle()});
    // The leading "+" turns the returned reference into its number, the form in which Oref is kept
    // and checked below.
    const QByteArray expression = QByteArrayLiteral("+##class(") + toServer(serverClass)
                                  + QByteArrayLiteral(").%New(\"") + args.QuotedData() + QByteArrayLiteral("\")");
    const QString oref = fromServer(OrefBeforeAt(connection.Eval(expression)));
    // "+" of a failed %New is 0: binding a wrapper to that would name no object, so say so.
    if (!isNumericOref(toServer(oref)) || ArgToInt(toServer(oref)) == 0)
        throw EVentilException(QStringLiteral("The server did not create a %1 object").arg(serverClass));
    return oref;
}

void KillServerOref(TMConnect &connection, const QString &oref)
{
    const QByteArray number = toServer(oref);
    // The text goes into a server command, so it is checked before the command is put together.
    if (!isNumericOref(number))
        throw EVentilException(QStringLiteral("Invalid object reference: %1").arg(oref));
    connection.Execute(QByteArrayLiteral("k %KRVOrefs(+\"") + number + QByteArrayLiteral("\")"));
}
