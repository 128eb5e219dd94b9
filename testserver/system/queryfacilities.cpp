// %apiOBJ's version, the query routine and the compiled queries the programs open by id. Class
// parameters (%ParameterDefinition) are the class dictionary's (dictionaryclasses.cpp), which
// falls back to the query providers' parameters.

#include "testserver/script/process.h"
#include "testserver/system/facilities.h"
#include "testserver/system/systemcontext.h"

namespace ts {

namespace {

// "class.member": the class is everything before the last point.
bool splitMemberId(const QByteArray &id, QByteArray *className, QByteArray *member)
{
    const qsizetype dot = id.lastIndexOf('.');
    if (dot <= 0 || dot == id.size() - 1)
        return false;
    *className = id.left(dot);
    *member = id.mid(dot + 1);
    return true;
}

Value openWith(MethodCall &call, const QByteArray &cls,
               const std::vector<std::pair<QByteArray, Value>> &properties)
{
    CallArgs none;
    const Value object = call.process.newObject(cls, none);
    for (const auto &[name, value] : properties)
        call.process.setProperty(object, name, value);
    return object;
}

} // namespace

void registerQueryFacilities(NativeRegistry &registry, SystemContext &system)
{
    SystemContext *context = &system;

    NativeRoutine api("%apiOBJ");
    api.label("GetVersion", [context](RoutineCall &) { return Value(versionText(context->profile())); });
    registry.addRoutine(std::move(api));

    ClassDef compiled("%Library.CompiledQuery", "%Library.RegisteredObject");
    compiled.property("Name").property("ClassName").property("RowSpec").property("ContainId");
    compiled.classMethod("%OpenId", [context](MethodCall &call) -> Value {
        QByteArray cls, name;
        if (!splitMemberId(call.args.value(0).toBytes(), &cls, &name))
            return Value();
        const auto found = context->findQuery(call.process.store(), cls, name);
        if (!found)
            return Value();
        return openWith(call, "%Library.CompiledQuery",
                        {{"Name", Value(found->info.name)},
                         {"ClassName", Value(found->info.className)},
                         {"RowSpec", Value(found->info.rowSpec)},
                         {"ContainId", Value(found->info.containId)}});
    });
    compiled.classMethod("%ExistsId", [context](MethodCall &call) {
        QByteArray cls, name;
        return Value::fromBool(splitMemberId(call.args.value(0).toBytes(), &cls, &name)
                               && context->findQuery(call.process.store(), cls, name));
    });
    registry.addClass(std::move(compiled));

    NativeRoutine query("%ZQRTLK");
    query.label("RunQuery", [context](RoutineCall &call) {
        const QByteArray cls = call.args.value(0).toBytes();
        const QByteArray name = call.args.value(1).toBytes();
        const auto found = context->findQuery(call.process.store(), cls, name);
        if (!found) {
            // What calling the query's Execute method on the class would raise.
            if (cls.isEmpty())
                throw MError("<CLASS DOES NOT EXIST>", cls);
            throw MError("<METHOD DOES NOT EXIST>", name + "Execute," + cls);
        }
        std::vector<Value> args;
        for (int i = 2; i < call.args.size(); ++i)
            args.push_back(call.args.value(i));
        qint64 rows = 0;
        found->provider->run(call.process.store(), found->info, args, [&](const QList<QByteArray> &row) {
            QByteArray text;
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (i > 0)
                    text += '~';
                text += row.at(i);
            }
            call.process.sendGroup(text);
            ++rows;
        });
        return Value(rows);
    });
    registry.addRoutine(std::move(query));
}

} // namespace ts
