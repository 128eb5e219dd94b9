// %Library.ListOfDataTypes and %Library.ListOfObjects: the list collections that list properties
// of user classes hold. Positions count from 1; Next and Previous walk them as the server's
// collections do ("" before the first and after the last).

#include "testserver/script/merror.h"
#include "testserver/script/objects.h"
#include "testserver/script/process.h"

#include <vector>

namespace ts {

namespace listclasses_p {
namespace {

// Elements sit in a vector counted from 0 while the methods count from 1, so position n is items[n
// - 1].
class ListObject : public ScriptObject {
public:
    std::vector<Value> items;
};

// Hands out the elements by reference, so the methods below change the list in place. The cast
// gives null for a null self as well as for an object of another type, and both end in the same
// error.
std::vector<Value> &itemsOf(MethodCall &call)
{
    auto *list = dynamic_cast<ListObject *>(call.self);
    if (!list)
        throw MError("<INVALID OREF>");
    return list->items;
}

// A position argument; 0 when it names no element.
qint64 positionOf(MethodCall &call, int index, qint64 size)
{
    // With three elements, 3 stays 3, while 4 and -1 become 0. Callers can test the result as a
    // flag because no element has position 0.
    const qint64 at = call.args.value(index).toInt64();
    return at >= 1 && at <= size ? at : 0;
}

ClassDef listClass(const QByteArray &name)
{
    ClassDef list(name, "%Library.RegisteredObject");
    // Each call makes a new object, so two lists do not share elements.
    list.factory([] { return std::make_shared<ListObject>(); });
    list.method("Count", [](MethodCall &call) { return Value(qint64(itemsOf(call).size())); });
    list.method("GetAt", [](MethodCall &call) -> Value {
        auto &v = itemsOf(call);
        const qint64 at = positionOf(call, 0, qint64(v.size()));
        return at ? v[size_t(at - 1)] : Value();
    });
    list.method("SetAt", [](MethodCall &call) -> Value {
        auto &v = itemsOf(call);
        // The value is argument 0 and the position argument 1, here and in InsertAt.
        const qint64 at = positionOf(call, 1, qint64(v.size()));
        if (!at)
            return Value(0);
        v[size_t(at - 1)] = call.args.value(0);
        return Value(1);
    });
    list.method("Insert", [](MethodCall &call) {
        itemsOf(call).push_back(call.args.value(0));
        return Value(1);
    });
    list.method("InsertAt", [](MethodCall &call) -> Value {
        auto &v = itemsOf(call);
        const qint64 at = call.args.value(1).toInt64();
        // One past the end is allowed, unlike in positionOf: with three elements, 4 appends and 5
        // is refused with 0.
        if (at < 1 || at > qint64(v.size()) + 1)
            return Value(0);
        v.insert(v.begin() + (at - 1), call.args.value(0));
        return Value(1);
    });
    list.method("RemoveAt", [](MethodCall &call) -> Value {
        auto &v = itemsOf(call);
        const qint64 at = positionOf(call, 0, qint64(v.size()));
        if (!at)
            return Value();
        // Taken before the erase, which destroys the element and moves the later ones down by one
        // position.
        Value old = v[size_t(at - 1)];
        v.erase(v.begin() + (at - 1));
        return old;
    });
    list.method("Clear", [](MethodCall &call) {
        itemsOf(call).clear();
        return Value(1);
    });
    list.method("Next", [](MethodCall &call) -> Value {
        const qint64 at = call.args.value(0).toInt64() + 1;
        return at >= 1 && at <= qint64(itemsOf(call).size()) ? Value(at) : Value();
    });
    list.method("Previous", [](MethodCall &call) -> Value {
        const qint64 size = qint64(itemsOf(call).size());
        const QByteArray from = call.args.value(0).toBytes();
        // An empty argument starts from the end: with three elements "" gives 3, 3 gives 2 and 1
        // gives "". In an empty list "" leads to 0, which the range check turns into "".
        const qint64 at = from.isEmpty() ? size : call.args.value(0).toInt64() - 1;
        return at >= 1 && at <= size ? Value(at) : Value();
    });
    list.method("Find", [](MethodCall &call) -> Value {
        auto &v = itemsOf(call);
        const QByteArray wanted = call.args.value(0).toBytes();
        // The search starts after the given position, so passing the last hit finds the next one:
        // 2 starts at 3. Negative positions are raised to start at 1.
        for (qint64 i = qMax<qint64>(call.args.value(1).toInt64() + 1, 1); i <= qint64(v.size()); ++i) {
            if (v[size_t(i - 1)].toBytes() == wanted)
                return Value(i);
        }
        return Value();
    });
    return list;
}

} // namespace
} // namespace listclasses_p

// The two classes share one implementation and differ only in name; the methods make no check on
// the kind of element.
void registerListClasses(NativeRegistry &registry)
{
    registry.addClass(listclasses_p::listClass("%Library.ListOfDataTypes"));
    registry.addClass(listclasses_p::listClass("%Library.ListOfObjects"));
}

} // namespace ts
