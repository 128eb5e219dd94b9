#include "testserver/system/dispatcherhandler.h"

#include "testserver/script/mlist.h"
#include "testserver/script/process.h"
#include "testserver/system/facilities.h"

#include <vector>

namespace ts {

thread_local bool tlInDispatcherJob = false;

bool inDispatcherJob()
{
    return tlInDispatcherJob;
}

namespace {

class DispatcherHandler : public RequestHandler, private ProcessIO {
public:
    DispatcherHandler(std::shared_ptr<SystemContext> system, const JobInfo &info)
        : FSystem(std::move(system)), FJob(info.jobNumber), FChannels(),
          FProcess(FSystem->store(), FSystem->registry(), info.jobNumber,
                   info.nameSpace.isEmpty() ? QByteArrayLiteral("USER") : info.nameSpace, this)
    {
        FProcess.setDirectRoutine(kDispatcherRoutine);
        FProcess.setDirectLocation(kDirectLocation);
        FProcess.setVersionText(versionText(FSystem->profile()));
        FProcess.setSystemTables(&FSystem->tables());
        // Requests run inside the dispatcher routine's loop, one level above it.
        FProcess.enterJobFrame(kDispatcherRoutine);
        FSystem->tables().enterJob({FJob, QByteArrayLiteral("dispatcher"), kDispatcherRoutine, FProcess.nameSpace()});
    }

    ~DispatcherHandler() override { FSystem->tables().leaveJob(FJob); }
    void setMemoryLimit(qint64 bytes) { FProcess.setMemoryLimit(bytes); }

    void handle(JobChannel &channel, const QByteArray &kind, const QByteArray &args) override
    {
        // Nested requests (sent by the client while it serves a callback) come through here
        // again on the same thread; each talks back on its own channel.
        FChannels.push_back(&channel);
        struct Pop {
            std::vector<JobChannel *> &stack;
            bool wasInJob;
            ~Pop()
            {
                stack.pop_back();
                tlInDispatcherJob = wasInJob;
            }
        } pop{FChannels, tlInDispatcherJob};
        tlInDispatcherJob = true;
        try {
            run(channel, kind, args);
        } catch (const ScriptError &e) {
            throw ErrorReply(e.replyText());
        } catch (const MError &e) {
            throw ErrorReply(ScriptError(e, kDirectLocation).replyText());
        } catch (const HaltRequest &) {
            // HALT ends the job: nobody is answered, the connection closes.
            FProcess.releaseAll();
            throw JobAborted();
        }
    }

    void jobEnded() override
    {
        FSystem->tables().leaveJob(FJob);
        FProcess.releaseAll();
        FSystem->store().releaseAll(quint64(FJob));
        FSystem->forgetJob(FJob);
    }

private:
    static QByteArray argument(const std::vector<Value> &values, size_t index)
    {
        // A request without the argument it needs is as malformed as a text that does not parse.
        if (index >= values.size() || values[index].isAbsent())
            throw MError(merr::Syntax);
        return values[index].toBytes();
    }

    void run(JobChannel &channel, const QByteArray &kind, const QByteArray &args)
    {
        const std::vector<Value> values = listElements(args);
        if (kind == "r" || kind == "fl") {
            // Groups the code sends itself (query rows) go first; the value is the last group.
            Value v = FProcess.evaluate(argument(values, 0));
            FProcess.flushOutput();
            channel.sendGroup(std::move(v).takeBytes());
        } else if (kind == "w") {
            const QByteArray name = argument(values, 0);
            if (values.size() < 2 || values[1].isAbsent())
                throw MError(merr::Syntax);
            FProcess.setLocal(name, values[1]);
        } else if (kind == "x" || kind == "t") {
            FProcess.execute(argument(values, 0));
            FProcess.flushOutput();
        } else if (kind == "k") {
            FProcess.killLocal(argument(values, 0));
        } else if (kind == "si") {
            FSystem->setClientAddress(FJob, values.empty() ? QByteArray() : values[0].toBytes());
        } else {
            throw ErrorReply(QByteArrayLiteral("<INVALID TYPE>"));
        }
    }

    JobChannel &channel()
    {
        if (FChannels.empty())
            throw MError("<COMMAND>", "no request in progress");
        return *FChannels.back();
    }

    // ProcessIO: the interpreter talks to the client through the request being served.
    void terminalWrite(const QByteArray &bytes) override
    {
        if (!FChannels.empty())
            FChannels.back()->terminalWrite(bytes);
    }
    QByteArray callback(int id, const QByteArray &body) override { return channel().callback(id, body); }
    void serverEvent(int id, const QByteArray &listBody) override { channel().serverEvent(id, listBody); }
    void sendGroup(const QByteArray &value) override { channel().sendGroup(value); }
    void checkpoint() override
    {
        if (!FChannels.empty())
            FChannels.back()->checkpoint();
    }

    std::shared_ptr<SystemContext> FSystem;
    int FJob;
    // Before the process: it may still write output while it is destroyed.
    std::vector<JobChannel *> FChannels;
    Process FProcess;
};

} // namespace

HandlerFactory dispatcherHandlerFactory(std::shared_ptr<SystemContext> system, qint64 jobMemoryLimit)
{
    return [system, jobMemoryLimit](const JobInfo &info) -> std::unique_ptr<RequestHandler> {
        auto handler = std::make_unique<DispatcherHandler>(system, info);
        handler->setMemoryLimit(jobMemoryLimit);
        return handler;
    };
}

} // namespace ts
