#include "runtime/devices/moleobject.h"

#include "runtime/devices/molecontainer.h"
#include "runtime/devices/olevalues.h"

#include "runtime/objects/classbuilder.h"

#include "core/cachelist.h"

namespace moleobject_p {
namespace {

QStringList namesOf(const QByteArray &list)
{
    const TCacheList names(list);
    QStringList result;
    for (int i = 1; i <= names.Count(); ++i)
        result.append(fromServer(names.GetPiece(i)));
    return result;
}

} // namespace
} // namespace moleobject_p

KORVEL_DEFINE_WRAPPER(TMOleObject)

void TMOleObject::declare(TMClassBuilder<TMOleObject> &c)
{
    using moleobject_p::namesOf;
    // Results are value items; the objects in them are numbered for this wrapper's controller.
    auto item = [](TMOleObject &w, const OleValue &value) { return VariantToListText(value, &w.Controller()); };
    c.property("Locale", &TMOleObject::Locale, &TMOleObject::SetLocale)
        .property("Value", &TMOleObject::Value, &TMOleObject::SetValue)
        .method("CreateObject", [](TMOleObject &w, const TMArgs &a) {
            w.FController->CreateObject(a.Text(1));
            w.FValue = w.FController->Object();
        })
        .method("GetActiveObject", [](TMOleObject &w, const TMArgs &a) -> QByteArray {
            // Not running is an answer, not an error.
            try {
                w.FController->GetActiveObject(a.Text(1));
            } catch (const std::exception &) {
                return VariantToListText(OleValue::null(), &w.Controller());
            }
            return QByteArray();
        })
        .method("AssignIDispatch", [](TMOleObject &w, const TMArgs &a) {
            w.FValue = ListTextToVariant(a.Bytes(1));
            w.FController->AssignIDispatch(w.FValue);
        })
        .method("AssignOleContainer", [](TMOleObject &w, const TMArgs &a) {
            if (a.Int(1) == 0)
                return;
            auto *container = a.WrapperAs<TMOleContainer>(1);
            if (!container)
                throw EOleError(QStringLiteral("%1 names no OLE container").arg(a.Text(1)));
            w.FValue = container->AutomationObject();
            w.FController->AssignIDispatch(w.FValue);
        })
        .method("CallOleProcedureNoParamsByID",
                [](TMOleObject &w, const TMArgs &a) { w.FController->CallProcedureNoParams(a.Int(1)); })
        .method("CallOleProcedureNoParams", [](TMOleObject &w, const TMArgs &a) {
            w.FController->CallProcedureNoParams(w.FController->GetDispID(a.Text(1)));
        })
        .method("CallOleFunctionNoParamsByID", [item](TMOleObject &w, const TMArgs &a) {
            return item(w, w.FController->CallFunctionNoParams(a.Int(1)));
        })
        .method("CallOleFunctionNoParams", [item](TMOleObject &w, const TMArgs &a) {
            return item(w, w.FController->CallFunctionNoParams(w.FController->GetDispID(a.Text(1))));
        })
        .method("CallOleProcedureByID", [](TMOleObject &w, const TMArgs &a) {
            w.FController->CallProcedure(a.Int(1), ListToArguments(a.Bytes(2)));
        })
        .method("CallOleProcedure", [](TMOleObject &w, const TMArgs &a) {
            const QList<OleValue> args = ListToArguments(a.Bytes(2));
            w.FController->CallProcedure(w.FController->GetDispID(a.Text(1)), args);
        })
        .method("CallOleFunctionByID", [item](TMOleObject &w, const TMArgs &a) {
            return item(w, w.FController->CallFunction(a.Int(1), ListToArguments(a.Bytes(2))));
        })
        .method("CallOleFunction", [item](TMOleObject &w, const TMArgs &a) {
            const QList<OleValue> args = ListToArguments(a.Bytes(2));
            return item(w, w.FController->CallFunction(w.FController->GetDispID(a.Text(1)), args));
        })
        .method("CallOleProcedureNamedParams", [](TMOleObject &w, const TMArgs &a) {
            w.FController->CallProcedureNamedParams(a.Text(1), ListToArguments(a.Bytes(2)), namesOf(a.Bytes(3)));
        })
        .method("CallOleFunctionNamedParams", [item](TMOleObject &w, const TMArgs &a) {
            return item(w, w.FController->CallFunctionNamedParams(a.Text(1), ListToArguments(a.Bytes(2)),
                                                                  namesOf(a.Bytes(3))));
        })
        .method("GetOlePropertyByID", [item](TMOleObject &w, const TMArgs &a) {
            return item(w, w.FController->GetProperty(a.Int(1), ListToArguments(a.Bytes(2))));
        })
        .method("GetOleProperty", [item](TMOleObject &w, const TMArgs &a) {
            const QList<OleValue> args = ListToArguments(a.Bytes(2));
            return item(w, w.FController->GetProperty(w.FController->GetDispID(a.Text(1)), args));
        })
        .method("SetOlePropertyByID", [](TMOleObject &w, const TMArgs &a) {
            w.FController->SetProperty(a.Int(1), ListTextToVariant(a.Bytes(2)), ListToArguments(a.Bytes(3)));
        })
        .method("SetOleProperty", [](TMOleObject &w, const TMArgs &a) {
            const OleValue value = ListTextToVariant(a.Bytes(2));
            const QList<OleValue> args = ListToArguments(a.Bytes(3));
            w.FController->SetProperty(w.FController->GetDispID(a.Text(1)), value, args);
        });
}

TMOleObject::TMOleObject(QObject *owner) : TMComponent(owner), FController(std::make_unique<TOleController>()) {}

TMOleObject::~TMOleObject()
{
    FValue = OleValue::empty();
    FController.reset();
}

QByteArray TMOleObject::Value() const
{
    return VariantToListText(FController->HasObject() ? FController->Object() : FValue, FController.get());
}

void TMOleObject::SetValue(const QByteArray &item)
{
    FValue = ListTextToVariant(item);
    if (FValue.Type == varDispatch && FValue.Object)
        FController->AssignIDispatch(FValue);
}
