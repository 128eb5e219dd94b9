#include "runtime/engine/dm.h"

#include "runtime/objects/classinfo.h"
#include "runtime/objects/converters.h"
#include "runtime/objects/eventcall.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/ventilexception.h"

#include "platform/vcl/controlloading.h"
#include "platform/vcl/vcllayout.h"

#include "core/cachelist.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <QWidget>

#include <algorithm>

namespace {

QString exceptionText(const std::exception &e)
{
    if (const auto *korvel = dynamic_cast<const KorvelError *>(&e))
        return korvel->message();
    return QString::fromLocal8Bit(e.what());
}

// One answer part of "cac": $LIST(oref, handle or value as text, owner handle as integer).
QByteArray cacPart(const QByteArray &oref, const QByteArray &value, int ownerHandle)
{
    return TCacheList::EncodeString(oref) + TCacheList::EncodeString(value) + TCacheList::EncodeInt(ownerHandle);
}

// The live wrapper a command names; null for a number that names none.
TMComponent *wrapperOf(const TCacheList &command, int element)
{
    return HandleRegistry::find(command.GetPieceInt(element));
}

// True when some wrapper of `object` or of one of its descendants is running a call: the object
// may be inside one of its own signals and must outlive it.
bool busyInside(QObject *object)
{
    for (TMComponent *wrapper : HandleRegistry::liveWrappers()) {
        if (!wrapper->IsBusy())
            continue;
        for (QObject *o = wrapper->WrappedObject(); o; o = o->parent()) {
            if (o == object)
                return true;
        }
        for (QObject *o = wrapper; o; o = o->parent()) {
            if (o == object)
                return true;
        }
    }
    return false;
}

class FreezePause {
public:
    FreezePause(const TDM::TFreezeHook &pause, const TDM::TFreezeHook &resume) : FResume(resume)
    {
        if (pause)
            pause();
    }
    ~FreezePause()
    {
        if (FResume)
            FResume();
    }
    FreezePause(const FreezePause &) = delete;
    FreezePause &operator=(const FreezePause &) = delete;

private:
    TDM::TFreezeHook FResume;
};

} // namespace

QString ClientStateToText(TClientState state)
{
    switch (state) {
    case TClientState::Wait: return QStringLiteral("Wait");
    case TClientState::NoWait: return QStringLiteral("NoWait");
    case TClientState::Loading: return QStringLiteral("Loading");
    }
    return QString();
}

bool TextToClientState(const QString &text, TClientState *state)
{
    for (TClientState s : {TClientState::Wait, TClientState::NoWait, TClientState::Loading}) {
        if (text.compare(ClientStateToText(s), Qt::CaseInsensitive) == 0
            || text == QString::number(static_cast<int>(s))) {
            *state = s;
            return true;
        }
    }
    return false;
}

QString StripPercentPrefix(const QString &name)
{
    return name.startsWith(QLatin1Char('%')) ? name.mid(1) : name;
}

// ---- Life ---------------------------------------------------------------------------------------

TDM::TDM(QObject *parent) : QObject(parent), FMCC(new TMConnect(this))
{
    FMCC->OnCallback = [this](TMConnect *sender, const QByteArray &command, QByteArray &result) {
        MCCCallback(sender, command, result);
    };
}

TDM::~TDM()
{
    delete FApplication.data();
    // Wrappers the server created without an owner belong to nobody else.
    const QList<QPointer<TMComponent>> unowned = FUnowned;
    for (const QPointer<TMComponent> &wrapper : unowned)
        delete wrapper.data();
    FEvents.clear();
    FNameMap.clear();
    FLoadingList.clear();
    FAutoList.clear();
    FMCC->OnCallback = nullptr;
    try {
        FMCC->SetActive(false);
    } catch (...) {
    }
}

// ---- Callback commands --------------------------------------------------------------------------

void TDM::MCCCallback(TMConnect *, const QByteArray &command, QByteArray &callBackResult)
{
    runGuarded(command, callBackResult);
}

void TDM::runGuarded(const QByteArray &command, QByteArray &result)
{
    FreezePause pause(OnPauseFreezeDetection, OnResumeFreezeDetection);
    try {
        runCommand(command, result);
    } catch (const std::exception &e) {
        reportFailure(exceptionText(e));
    }
}

void TDM::runCommand(const QByteArray &command, QByteArray &result)
{
    // A list of its own: a nested command never changes the one still running.
    const TCacheList cmd(command);
    const QByteArray name = cmd.GetPiece(1);

    if (name == "cac") {
        commandCac(cmd, result);
    } else if (name == "gpso") {
        TMComponent *wrapper = wrapperOf(cmd, 2);
        if (!wrapper)
            return;
        result = GetPropertyValue(*wrapper, fromServer(cmd.GetPiece(3)));
        if (TMComponent *sub = subWrapper(result))
            BindWrapper(*sub, fromServer(cmd.GetPiece(4)));
    } else if (name == "so") {
        if (TMComponent *wrapper = wrapperOf(cmd, 2))
            BindWrapper(*wrapper, fromServer(cmd.GetPiece(3)));
    } else if (name == "sp") {
        TMComponent *wrapper = wrapperOf(cmd, 2);
        if (!wrapper)
            return;
        const QString property = fromServer(cmd.GetPiece(3));
        const QByteArray value = cmd.GetPiece(4);
        const TMPropertyInfo *info = wrapper->classInfo().FindProperty(property);
        if (info && !info->IsEvent()) {
            SetPropertyValue(*wrapper, *info, value);
            return;
        }
        // An event property, or an event the wrapper forwards without publishing it: the value
        // names the server object and method. Any other name is a mistake of the server's code,
        // which must hear of it rather than get a binding nothing will ever fire.
        const QString eventName = info ? info->Name() : property;
        if (!info && !wrapper->classInfo().FindEvent(property) && property != QLatin1String("OnException"))
            throw EVentilException(
                QStringLiteral("Property %1 does not exist in class %2").arg(property, wrapper->ClassName()));
        const TCacheList binding(value);
        SetObjectEvent(*wrapper, eventName, binding.GetPiece(1), binding.GetPiece(2));
    } else if (name == "gp") {
        if (TMComponent *wrapper = wrapperOf(cmd, 2))
            result = GetPropertyValue(*wrapper, fromServer(cmd.GetPiece(3)));
    } else if (name == "no") {
        // A failed creation answers no handle at all: a text the server could take for one (or
        // store as an Address) would name nothing or, worse, something else later.
        result.clear();
        TMComponent *owner = wrapperOf(cmd, 3);
        TMComponent *wrapper = CreateNewObject(fromServer(cmd.GetPiece(2)), owner, cmd.GetPiece(4));
        result = QByteArray::number(wrapper->Handle());
    } else if (name == "se") {
        if (TMComponent *wrapper = wrapperOf(cmd, 2))
            SetObjectEvent(*wrapper, fromServer(cmd.GetPiece(3)), cmd.GetPiece(4), cmd.GetPiece(5));
    } else if (name == "rm") {
        if (TMComponent *wrapper = wrapperOf(cmd, 2))
            result = RunMethod(*wrapper, fromServer(cmd.GetPiece(3)), cmd.GetPiece(4));
    } else if (name == "co") {
        if (TMComponent *wrapper = wrapperOf(cmd, 2))
            CloseObject(wrapper);
    } else if (name == "cb") {
        // Never more commands than the batch holds, whatever count it claims.
        const int count = std::min(cmd.GetPieceInt(2), cmd.Count() - 2);
        for (int i = 3; i < 3 + count; ++i)
            runGuarded(cmd.GetPiece(i), result);
    }
}

TMComponent *TDM::subWrapper(const QByteArray &value) const
{
    int handle = 0;
    if (!parseArgInt(value, &handle) || handle <= HandleRegistry::LastReservedNumber)
        return nullptr;
    return HandleRegistry::find(handle);
}

void TDM::commandCac(const TCacheList &cmd, QByteArray &result)
{
    if (cmd.GetPieceInt(2) == 1)
        FNameMap.clear();
    const TCacheList tuples(cmd.GetPiece(3));
    const int count = tuples.Count();
    for (int i = 1; i <= count; i += 4) {
        const QByteArray ownerRef = tuples.GetPiece(i);
        const QByteArray oref = tuples.GetPiece(i + 1);
        const QByteArray third = tuples.GetPiece(i + 2);
        const QByteArray className = tuples.GetPiece(i + 3);
        int ownerHandle = 0;
        try {
            if (!className.isEmpty() && (className != "TMForm" || third.isEmpty())) {
                TMComponent *owner = lookUpOwner(ownerRef, &ownerHandle);
                TMComponent *wrapper = CreateNewObject(fromServer(className), owner, oref);
                const QByteArray handle = QByteArray::number(wrapper->Handle());
                mapName(oref, handle);
                result += cacPart(oref, handle, ownerHandle);
            } else if (!className.isEmpty()) {
                // The form the start-up made for the server's form object.
                lookUpOwner(ownerRef, &ownerHandle);
                mapName(oref, third);
                result += cacPart(oref, third, ownerHandle);
            } else {
                TMComponent *owner = lookUpOwner(ownerRef, &ownerHandle);
                if (!owner)
                    throw EVentilException(
                        QStringLiteral("No object owns the property %1").arg(fromServer(third)));
                const QByteArray value = GetPropertyValue(*owner, fromServer(third));
                if (TMComponent *sub = subWrapper(value))
                    BindWrapper(*sub, fromServer(oref));
                mapName(oref, value);
                result += cacPart(oref, value, ownerHandle);
            }
        } catch (...) {
            // The server learns which tuple failed: its part carries no handle, and no part
            // follows it (the tuples after it were not run).
            result += cacPart(oref, QByteArray(), ownerHandle);
            throw;
        }
    }
}

void TDM::mapName(const QByteArray &oref, const QByteArray &handle)
{
    for (const NameMapLine &line : std::as_const(FNameMap)) {
        if (line.Oref == oref && line.Handle == handle)
            return;
    }
    FNameMap.append(NameMapLine{oref, handle});
}

TMComponent *TDM::lookUpOwner(const QByteArray &ownerRef, int *ownerHandle) const
{
    *ownerHandle = 0;
    if (ownerRef == "0")
        return nullptr;
    for (const NameMapLine &line : FNameMap) {
        if (line.Oref == ownerRef) {
            *ownerHandle = ArgToInt(line.Handle);
            return HandleRegistry::find(*ownerHandle);
        }
    }
    throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(-1));
}

// ---- Property access ----------------------------------------------------------------------------

void TDM::SetPropertyValue(TMComponent &wrapper, const QString &property, const QByteArray &text)
{
    const TMPropertyInfo *info = wrapper.classInfo().FindProperty(property);
    if (!info)
        throw EVentilException(
            QStringLiteral("Property %1 does not exist in class %2").arg(property, wrapper.ClassName()));
    SetPropertyValue(wrapper, *info, text);
}

void TDM::SetPropertyValue(TMComponent &wrapper, const TMPropertyInfo &property, const QByteArray &text)
{
    if (FClientState == TClientState::Loading) {
        const TMClassInfo *form = GetClass(u"TMForm");
        if (form && wrapper.classInfo().InheritsFrom(*form))
            SetLoadState(TClientState::NoWait);
    }
    property.SetText(wrapper, text);
}

QByteArray TDM::GetPropertyValue(TMComponent &wrapper, const QString &property)
{
    const TMPropertyInfo *info = wrapper.classInfo().FindProperty(property);
    return info ? info->GetText(wrapper) : QByteArray();
}

// ---- Objects ------------------------------------------------------------------------------------

TMComponent *TDM::CreateNewObject(const QString &className, TMComponent *owner, const QByteArray &oref)
{
    try {
        const TMClassInfo &info = FindClass(StripPercentPrefix(className));
        QObject *ownerObject = owner ? owner->WrappedObject() : nullptr;
        TMComponent *wrapper = info.Create(ownerObject);
        if (!ownerObject)
            FUnowned.append(wrapper);
        BindWrapper(*wrapper, fromServer(oref));
        if (FClientState == TClientState::Loading && wrapper->WrappedObject()) {
            QObject *object = wrapper->WrappedObject();
            FLoadingList.append(object);
            BeginControlLoading(object);
        }
        return wrapper;
    } catch (const EVentilException &) {
        throw;
    } catch (const std::exception &e) {
        throw EVentilException(exceptionText(e));
    }
}

void TDM::BindWrapper(TMComponent &wrapper, const QString &oref)
{
    QPointer<TDM> self(this);
    wrapper.SetConnection(FMCC);
    wrapper.OnEvent = [self](TMComponent *sender, const QString &eventName, QByteArray &args) {
        if (self)
            self->HandleObjectEvent(sender, eventName, args);
    };
    wrapper.OnReadEvent = [self](TMComponent *sender, const QString &eventName, QByteArray &args) {
        return self ? self->HandleObjectReadEvent(sender, eventName, args) : QByteArray();
    };
    wrapper.OnDestroy = [self](TMComponent *sender) {
        if (self)
            self->HandleObjectDestroy(sender);
    };
    wrapper.OnIsEventBound = [self](const TMComponent *sender, const QString &eventName) {
        return self && sender && self->IndexOfHandler(*sender, eventName) >= 0;
    };
    wrapper.SetOref(oref);
    wrapper.SetProject(FProjectName);
}

QByteArray TDM::RunMethod(TMComponent &wrapper, const QString &method, const QByteArray &args)
{
    FreezePause pause(OnPauseFreezeDetection, OnResumeFreezeDetection);
    const QByteArray copy = args;
    return wrapper.CallMethod(method, copy);
}

void TDM::CloseObject(TMComponent *wrapper)
{
    if (!wrapper)
        return;
    FreezePause pause(OnPauseFreezeDetection, OnResumeFreezeDetection);
    // The server closed the object itself: its death needs no notice (list items tell the
    // server from their own destructor).
    if (!wrapper->classInfo().KeepsOrefWhenClosed())
        wrapper->SetOref(QString());
    QObject *object = wrapper->WrappedObject();
    QObject *mainForm = FMainForm ? FMainForm->WrappedObject() : nullptr;
    if (object && object != mainForm) {
        if (busyInside(object)) {
            // Closed from inside one of its own events: it goes once that call has returned.
            if (auto *widget = qobject_cast<QWidget *>(object))
                widget->hide();
            wrapper->ReleaseWrappedObject();
            object->deleteLater();
        } else {
            wrapper->ReleaseWrappedObject();
            delete object;
        }
    } else if (object) {
        wrapper->ReleaseWrappedObject();
    }
    // The control may have taken the wrapper with it (a wrapper owned by its own control).
    if (HandleRegistry::find(wrapper->Handle()) == wrapper)
        wrapper->Free();
}

// ---- Client state -------------------------------------------------------------------------------

void TDM::SetLoadState(TClientState state)
{
    if (state == FClientState)
        return;
    FClientState = state;
    if (state != TClientState::Wait)
        return;
    // Finishing a control may fire events that reach the server, whose commands may create
    // more controls: take the list first.
    const QList<QPointer<QObject>> loading = std::exchange(FLoadingList, {});
    // A parent is aligned once, when all its finished children are, not once a child: a form of
    // hundreds of controls would otherwise be aligned hundreds of times over. Outer parents come
    // first, as they were made first, so inner ones are aligned within their final size.
    QList<QPointer<QWidget>> parents;
    for (const QPointer<QObject> &object : loading) {
        auto *widget = qobject_cast<QWidget *>(object.data());
        QWidget *parent = widget ? widget->parentWidget() : nullptr;
        if (parent && !parents.contains(parent)) {
            parents.append(parent);
            vcl::disableAlign(parent);
        }
    }
    const auto realign = [&parents] {
        for (const QPointer<QWidget> &parent : parents) {
            if (parent)
                vcl::enableAlign(parent.data());
        }
    };
    try {
        for (const QPointer<QObject> &object : loading) {
            if (object)
                EndControlLoading(object.data());
        }
    } catch (...) {
        // Aligned again also when a finished control's events fail.
        realign();
        throw;
    }
    realign();
}

void TDM::AddToLoadingList(QObject *object)
{
    if (!object)
        return;
    FLoadingList.append(object);
    BeginControlLoading(object);
}

int TDM::LoadingCount() const
{
    return int(std::count_if(FLoadingList.cbegin(), FLoadingList.cend(),
                             [](const QPointer<QObject> &o) { return !o.isNull(); }));
}

// ---- Event table --------------------------------------------------------------------------------

void TDM::SetObjectEvent(TMComponent &wrapper, const QString &eventName, const QByteArray &target,
                         const QByteArray &method)
{
    const QString name = eventName.left(MaxBindingText);
    const QByteArray cutTarget = OrefBeforeAt(target).left(MaxBindingText);
    const QByteArray cutMethod = method.left(MaxBindingText);
    const bool bind = !cutTarget.isEmpty() && !cutMethod.isEmpty();
    // Both stand in the event call's command text: refuse anything but a reference number and an
    // identifier before the table changes, so a bad binding leaves the old one in place.
    if (bind && !isNumericOref(cutTarget))
        throw EVentilException(QStringLiteral("Invalid event target: %1").arg(fromServer(cutTarget)));
    if (bind && !isServerMethodName(cutMethod))
        throw EVentilException(QStringLiteral("Invalid event method: %1").arg(fromServer(cutMethod)));
    const int index = IndexOfHandler(wrapper, name);
    if (index >= 0)
        FEvents.removeAt(index);
    if (bind)
        FEvents.append(EventBinding{wrapper.Handle(), name, cutTarget, cutMethod});
}

int TDM::IndexOfHandler(const TMComponent &wrapper, const QString &eventName) const
{
    for (int i = 0; i < FEvents.size(); ++i) {
        if (FEvents.at(i).Handle == wrapper.Handle() && FEvents.at(i).EventName == eventName)
            return i;
    }
    return -1;
}

void TDM::RemoveObjectEvents(const TMComponent &wrapper)
{
    const int handle = wrapper.Handle();
    FEvents.removeIf([handle](const EventBinding &b) { return b.Handle == handle; });
}

void TDM::HandleObjectEvent(TMComponent *sender, const QString &eventName, QByteArray &args)
{
    if (!sender || FClientState != TClientState::Wait)
        return;
    const int index = IndexOfHandler(*sender, eventName);
    if (index < 0)
        return;
    // The server's method may rebind or unbind this very event meanwhile.
    const EventBinding binding = FEvents.at(index);
    FreezePause pause(OnPauseFreezeDetection, OnResumeFreezeDetection);
    if (FMCC->Active())
        args = SendHandleEvent(*FMCC, binding.Target, binding.Method, args);
}

QByteArray TDM::HandleObjectReadEvent(TMComponent *sender, const QString &eventName, QByteArray &args)
{
    if (!sender || FClientState != TClientState::Wait)
        return QByteArray();
    const int index = IndexOfHandler(*sender, eventName);
    if (index < 0)
        return QByteArray();
    const EventBinding binding = FEvents.at(index);
    FreezePause pause(OnPauseFreezeDetection, OnResumeFreezeDetection);
    if (!FMCC->Active())
        return QByteArray();
    return SendReadEvent(*FMCC, binding.Target, binding.Method, args);
}

void TDM::HandleObjectDestroy(TMComponent *sender)
{
    if (!sender)
        return;
    RemoveObjectEvents(*sender);
    const QByteArray handle = QByteArray::number(sender->Handle());
    FNameMap.removeIf([&handle](const NameMapLine &line) { return line.Handle == handle; });
    FUnowned.removeAll(QPointer<TMComponent>());
    const QByteArray oref = toServer(sender->Oref());
    if (oref.isEmpty() || !sender->HasWrappedObject())
        return;
    // A reference that is not a number never enters a command; the server keeps its entry then.
    if (isNumericOref(oref) && FMCC->Active()) {
        const QByteArray ref = QByteArrayLiteral("%KRVOrefs(+\"") + oref + QByteArrayLiteral("\")");
        FMCC->Execute(QByteArrayLiteral("i $isobject($g(") + ref + QByteArrayLiteral(")) s ") + ref
                      + QByteArrayLiteral(".Address=0 k ") + ref);
    }
    sender->OnDestroy = nullptr;
    sender->SetOref(QString());
}

const EventBinding *TDM::bindingOf(const TMComponent &wrapper, const QString &eventName) const
{
    const int index = IndexOfHandler(wrapper, eventName);
    return index < 0 ? nullptr : &FEvents.at(index);
}

void TDM::reportFailure(const QString &message)
{
    MessageDlgCentered(message, mtError, mbOK);
}
