// The messages of the query and message routine %ZQRTLK: a job subscribes to an event name, and
// whoever posts that event has it pushed to every subscribed job's client as an
// "<ONMSGCALLBACK>" with $LIST(event, parameters), delivered while the job sits idle between
// requests. The development environment subscribes to "DEBUGEVENT" this way and shows what the
// run-time engine's server code posts in its Event Log.

#include "testserver/script/mlist.h"
#include "testserver/script/process.h"
#include "testserver/system/facilities.h"
#include "testserver/system/systemcontext.h"

namespace ts {

namespace messagefacilities_p {
namespace {

QByteArray eventName(RoutineCall &call)
{
    const QByteArray name = call.args.value(0).toBytes();
    if (name.isEmpty())
        throw MError("<PARAMETER>", QByteArrayLiteral("event name"));
    return name;
}

QByteArray eventBody(const QByteArray &name, const Value &params)
{
    return listBuild({Value(name), params});
}

} // namespace
} // namespace messagefacilities_p

void registerMessageFacilities(NativeRegistry &registry, SystemContext &system)
{
    SystemContext *context = &system;
    NativeRoutine routine("%ZQRTLK");
    // SubsMsgs(event, on, flags, callback): the callback names the entry a server runs to pass a
    // message on; this server pushes the message itself, so only its presence is checked.
    routine.label("SubsMsgs", [context](RoutineCall &call) {
        const QByteArray name = messagefacilities_p::eventName(call);
        if (call.args.value(3).toBytes().isEmpty())
            throw MError("<PARAMETER>", QByteArrayLiteral("callback"));
        if (call.args.has(1) && call.args.value(1).toBytes() == "0")
            context->unsubscribe(call.process.job(), name);
        else
            context->subscribe(call.process.job(), name);
        return Value();
    });
    routine.label("SendMsg", [context](RoutineCall &call) {
        const QByteArray name = messagefacilities_p::eventName(call);
        const QByteArray body = messagefacilities_p::eventBody(name, call.args.value(1));
        const std::vector<int> jobs = context->subscribers(name);
        for (int job : jobs)
            context->pushEvent(job, body);
        return Value(qint64(jobs.size()));
    });
    routine.label("OnMsgCallBack", [context](RoutineCall &call) {
        const QByteArray name = messagefacilities_p::eventName(call);
        context->pushEvent(call.process.job(), messagefacilities_p::eventBody(name, call.args.value(1)));
        return Value();
    });
    registry.addRoutine(std::move(routine));
}

} // namespace ts
