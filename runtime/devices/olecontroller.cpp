#include "runtime/devices/olecontroller.h"

#include "runtime/devices/olevalues.h"

namespace olecontroller_p {
namespace {

[[noreturn]] void notSupported(const QString &name)
{
    throw EOleError(QStringLiteral("Method or property %1 not supported by OLE object").arg(name));
}

} // namespace
} // namespace olecontroller_p

TOleController::~TOleController()
{
    OleObjectTable::Release(this);
}

void TOleController::Clear()
{
    // The numbers this controller handed out stay valid until it goes: the server may still pass
    // them on to other automation wrappers.
    FObject = OleValue::empty();
    FLastResult = OleValue::empty();
}

void TOleController::CreateObject(const QString &progId)
{
    Clear();
    FObject = OleValue::object(AutomationRegistry::instance().CreateObject(progId));
}

void TOleController::AssignIDispatch(const OleValue &value)
{
    if (value.Type != varDispatch || !value.Object)
        throw EOleError(QStringLiteral("Variant does not reference an OLE automation object"));
    // The value may be the one this controller holds.
    const OleValue kept = value;
    Clear();
    FObject = OleValue::object(kept.Object);
}

void TOleController::GetActiveObject(const QString &progId)
{
    Clear();
    FObject = OleValue::object(AutomationRegistry::instance().ActiveObject(progId));
}

AutomationObject &TOleController::object() const
{
    if (!FObject.isObject() || FObject.Type != varDispatch)
        throw EOleError(QStringLiteral("Variant does not reference an OLE automation object"));
    return *FObject.Object;
}

int TOleController::GetDispID(const QString &name)
{
    AutomationObject &target = object();
    try {
        return target.GetIDsOfNames({name.left(255)}, Locale).value(0);
    } catch (const EOleError &) {
        olecontroller_p::notSupported(name);
    }
}

QList<int> TOleController::GetDispIDs(const QString &name, const QStringList &parameterNames)
{
    AutomationObject &target = object();
    try {
        const QList<int> ids = target.GetIDsOfNames(QStringList{name} + parameterNames, Locale);
        if (ids.size() != parameterNames.size() + 1)
            olecontroller_p::notSupported(name);
        return ids;
    } catch (const EOleError &) {
        olecontroller_p::notSupported(name);
    }
}

OleValue TOleController::invoke(int id, int flags, const QList<OleValue> &args, const QList<int> &namedIds,
                                bool wantResult)
{
    if (args.size() > MaxOleArguments)
        throw EOleError(QStringLiteral("Too many arguments: %1 (at most %2)").arg(args.size()).arg(MaxOleArguments));
    if (wantResult)
        FLastResult = OleValue::empty();
    // The object stays alive for the call even if the call replaces it.
    const std::shared_ptr<AutomationObject> target = FObject.Object;
    AutomationObject &callee = object();
    OleValue result = callee.Invoke(id, flags, args, namedIds, Locale, wantResult);
    if (wantResult)
        FLastResult = result;
    return result;
}

void TOleController::CallProcedureNoParams(int id)
{
    invoke(id, dispMethod | dispPropertyGet, {}, {}, false);
}

OleValue TOleController::CallFunctionNoParams(int id)
{
    return invoke(id, dispMethod | dispPropertyGet, {}, {}, true);
}

void TOleController::CallProcedure(int id, const QList<OleValue> &args)
{
    invoke(id, dispMethod, args, {}, false);
}

OleValue TOleController::CallFunction(int id, const QList<OleValue> &args)
{
    return invoke(id, dispMethod, args, {}, true);
}

OleValue TOleController::callNamed(const QString &name, const QList<OleValue> &args, const QStringList &names,
                                   bool wantResult)
{
    if (args.isEmpty() || args.size() > MaxOleArguments)
        throw EOleError(QStringLiteral("A call with named parameters passes 1 to %1 arguments, not %2")
                            .arg(MaxOleArguments)
                            .arg(args.size()));
    // Only as many names as there are arguments count; missing names are empty.
    QStringList used = names.mid(0, args.size());
    while (used.size() < args.size())
        used.append(QString());
    const QList<int> ids = GetDispIDs(name, used);
    return invoke(ids.first(), dispMethod, args, ids.mid(1), wantResult);
}

void TOleController::CallProcedureNamedParams(const QString &name, const QList<OleValue> &args, const QStringList &names)
{
    callNamed(name, args, names, false);
}

OleValue TOleController::CallFunctionNamedParams(const QString &name, const QList<OleValue> &args,
                                                 const QStringList &names)
{
    return callNamed(name, args, names, true);
}

OleValue TOleController::GetProperty(int id, const QList<OleValue> &indexArgs)
{
    return invoke(id, dispPropertyGet, indexArgs, {}, true);
}

void TOleController::SetProperty(int id, const OleValue &value, const QList<OleValue> &indexArgs)
{
    QList<OleValue> args{value};
    args += indexArgs;
    invoke(id, dispPropertyPut, args, {DispIdPropertyPut}, false);
}
