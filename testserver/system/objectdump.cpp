// %apiOBJ's object listings for debuggers: ListAllObjects() writes every object alive in the job,
// DumpObject(oref) one object's general information and stored property values. Both write to
// the job's terminal, so a client runs them in terminal mode and reads the lines.
//
// ListAllObjects: two heading lines, then one line per object: its oref number, blanks, its
// class name. Every line ends with CR LF.
// DumpObject: a framed block; each stored property (and each node of a multidimensional one) on
// a line "name = value", values written as M literals so a line never holds a raw control
// character.

#include "testserver/script/merror.h"
#include "testserver/script/process.h"
#include "testserver/store/mliteral.h"
#include "testserver/system/facilities.h"

namespace ts {

namespace {

constexpr int kOrefColumn = 10;

QByteArray padded(const QByteArray &text, int width)
{
    return text.size() >= width ? text + ' ' : text + QByteArray(width - text.size(), ' ');
}

QByteArray valueLiteral(const Value &value)
{
    if (value.isObject() || value.isNumber())
        return value.toBytes();
    return subscriptLiteral(value.toBytes());
}

void listAllObjects(Process &process)
{
    process.write(padded("Oref", kOrefColumn) + "Class name\r\n");
    process.write(padded("----", kOrefColumn) + "----------\r\n");
    for (const std::shared_ptr<ScriptObject> &object : process.liveObjects())
        process.write(padded(QByteArray::number(object->orefNumber()), kOrefColumn) + object->className() + "\r\n");
}

void dumpObject(Process &process, const ScriptObject &object)
{
    const QByteArray rule(53, '-');
    process.write("+----------------- general information ---------------\r\n");
    process.write("|      oref value: " + QByteArray::number(object.orefNumber()) + "\r\n");
    process.write("|      class name: " + object.className() + "\r\n");
    process.write("+----------------- attribute values ------------------\r\n");
    for (const QByteArray &name : object.storedPropertyNames()) {
        const LocalVar *tree = object.findPropertyTree(name);
        tree->forEach([&](const Subscripts &subs, const Value &value) {
            process.write("|  " + referenceText(name, subs) + " = " + valueLiteral(value) + "\r\n");
        });
    }
    process.write('+' + rule + "\r\n");
}

} // namespace

void registerObjectListings(NativeRegistry &registry)
{
    NativeRoutine api("%apiOBJ");
    api.label("ListAllObjects", [](RoutineCall &call) {
        listAllObjects(call.process);
        call.process.flushOutput();
        return Value();
    });
    api.label("DumpObject", [](RoutineCall &call) {
        const std::shared_ptr<ScriptObject> object = scriptObject(call.args.value(0));
        if (!object)
            throw MError("<INVALID OREF>", "DumpObject^%apiOBJ");
        dumpObject(call.process, *object);
        call.process.flushOutput();
        return Value();
    });
    registry.addRoutine(std::move(api));
}

} // namespace ts
