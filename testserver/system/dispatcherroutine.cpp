// The dispatcher routine's entry points that request texts call.

#include "testserver/script/parser.h"
#include "testserver/script/process.h"
#include "testserver/script/routines.h"
#include "testserver/system/blobstore.h"
#include "testserver/system/facilities.h"
#include "testserver/system/systemcontext.h"

#include <atomic>

namespace ts {

namespace {

// An argument the caller left out reads, as a formal parameter would, as undefined.
Value required(const RoutineCall &call, int index, const char *formal)
{
    if (!call.args.has(index))
        throw MError("<UNDEFINED>", formal);
    return call.args.value(index);
}

qint64 blobId(const RoutineCall &call)
{
    return required(call, 0, "id").toInt64();
}

[[noreturn]] void noBlob(qint64 id)
{
    throw MError("<UNDEFINED>", "^BLOB(" + QByteArray::number(id) + ")");
}

bool isLabelName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || digit || (c == '%' && i == 0)))
            return false;
    }
    return true;
}

// $$CallFunc(ref,name): ref names the local that holds the code (as $NA gives it), or is that
// local passed by reference. The code's first line is the function's label line.
Value callFunc(RoutineCall &call)
{
    QByteArray code;
    if (call.args.isByRef(0)) {
        code = required(call, 0, "ref").toBytes();
    } else {
        const QByteArray name = required(call, 0, "ref").toBytes();
        const auto held = call.process.local(name);
        if (!held)
            throw MError("<UNDEFINED>", name);
        code = held->toBytes();
    }
    const QByteArray function = required(call, 1, "name").toBytes();
    if (!isLabelName(function))
        throw MError("<NOLINE>", function + '^' + kDispatcherRoutine);
    QList<QByteArray> lines = code.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    GlobalStore &store = call.process.store();
    auto includes = [&store](const QByteArray &include, QList<QByteArray> *out) {
        return readRoutineLines(store, "rINC", include, out);
    };
    auto routine = std::make_shared<ParsedRoutine>(Parser::parseRoutine(kDispatcherRoutine, lines, includes));
    routine->source = lines;
    if (routine->labelIndex(function) < 0)
        throw MError("<NOLINE>", function + '^' + kDispatcherRoutine);
    CallArgs none;
    return call.process.callParsed(routine, function, none, true);
}

} // namespace

void registerDispatcherRoutine(NativeRegistry &registry, SystemContext &system)
{
    NativeRoutine r(kDispatcherRoutine);
    r.label("CreateBLOB", [](RoutineCall &call) {
        return Value(blob::create(call.process.store(), required(call, 0, "kind").toBytes()));
    });
    r.label("ClearBLOB", [](RoutineCall &call) {
        const qint64 id = blobId(call);
        if (!blob::clear(call.process.store(), id, call.args.value(1).toBool()))
            noBlob(id);
        return Value();
    });
    r.label("AddBLOBBlock", [](RoutineCall &call) {
        const qint64 id = blobId(call);
        if (!blob::addBlock(call.process.store(), id, required(call, 1, "bytes").toBytes()))
            noBlob(id);
        return Value();
    });
    r.label("DeleteBLOB", [](RoutineCall &call) {
        blob::remove(call.process.store(), blobId(call));
        return Value();
    });
    r.label("ReadBLOBCompression", [](RoutineCall &call) {
        return Value::fromBool(blob::compressed(call.process.store(), blobId(call)));
    });
    r.label("CallFunc", callFunc);
    r.label("SendGroup", [](RoutineCall &call) {
        call.process.sendGroup(required(call, 0, "value").toBytes());
        return Value();
    });
    // Callback(body): sends body as a callback message and returns the client's answer. Server code
    // drives the client's user interface with it while a request of the client is outstanding.
    r.label("Callback", [](RoutineCall &call) {
        static std::atomic<int> nextId{0};
        const int id = nextId.fetch_add(1, std::memory_order_relaxed) % 1000000 + 1;
        return Value(call.process.callback(id, required(call, 0, "body").toBytes()));
    });
    SystemContext *context = &system;
    r.label("ClientAddress", [context](RoutineCall &call) {
        return Value(context->clientAddress(call.process.job()));
    });
    registry.addRoutine(std::move(r));
}

void registerDispatcherSwitch(NativeRegistry &registry, SystemContext &system)
{
    // The listener itself is the server's: an installed dispatcher routine starts and stops it
    // through these two labels.
    SystemContext *context = &system;
    NativeRoutine net("%ZQRVXDNET");
    auto control = [context]() -> DispatcherSwitch & {
        DispatcherSwitch *s = context->dispatcherSwitch();
        if (!s)
            throw MError(merr::Function, "this server has no dispatcher listener");
        return *s;
    };
    net.label("Listen", [control](RoutineCall &) {
        DispatcherSwitch &listener = control();
        try {
            listener.listen();
        } catch (const MError &) {
            throw;
        } catch (const std::exception &e) {
            throw MError("<NOTOPEN>", QByteArray(e.what()));
        }
        return Value();
    });
    net.label("Halt", [control](RoutineCall &) {
        control().halt();
        return Value();
    });
    registry.addRoutine(std::move(net));
}

} // namespace ts
