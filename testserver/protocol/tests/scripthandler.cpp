#include "scripthandler.h"

#include "core/cachelist.h"
#include "rawclient.h"

#include <stdexcept>

namespace tstest {

void ScriptHandler::handle(ts::JobChannel &channel, const QByteArray &kind, const QByteArray &args)
{
    {
        std::lock_guard<std::mutex> lock(FRecord->mutex);
        FRecord->kinds.push_back(kind);
    }
    struct Depth {
        int &depth;
        HandlerRecord &record;
        Depth(int &d, HandlerRecord &r) : depth(d), record(r)
        {
            ++depth;
            int seen = record.maxDepth.load();
            while (depth > seen && !record.maxDepth.compare_exchange_weak(seen, depth)) {
            }
        }
        ~Depth() { --depth; }
    } depth(FDepth, *FRecord);

    if (kind == "si")
        return; // the client's address: nothing to run

    const TCacheList steps(args);
    try {
        for (int i = 1; i <= steps.Count(); ++i) {
            const QByteArray step = steps.GetPiece(i);
            const QList<QByteArray> word = step.split(' ');
            const QByteArray op = word.value(0);
            const QByteArray rest = step.mid(op.size() + 1);
            if (op == "group") {
                channel.sendGroup(rest);
            } else if (op == "bytes") {
                channel.sendGroup(QByteArray(rest.toInt(), 'x'));
            } else if (op == "term") {
                QByteArray out = rest;
                channel.terminalWrite(out.replace("\\0", QByteArray(1, '\0')));
            } else if (op == "cb") {
                const int id = word.value(1).toInt();
                const QByteArray answer = channel.callback(id, step.mid(op.size() + word.value(1).size() + 2));
                if (id >= 1)
                    channel.sendGroup("answer:" + answer);
            } else if (op == "ev") {
                channel.serverEvent(word.value(1).toInt(), stringList({word.value(2), word.value(3)}));
            } else if (op == "err") {
                QByteArray text = rest;
                throw ts::ErrorReply(text.replace("\\0", QByteArray(1, '\0')));
            } else if (op == "fail") {
                throw std::runtime_error("boom");
            } else if (op == "depth") {
                channel.sendGroup(QByteArray::number(FDepth));
            } else if (op == "block") {
                FRecord->gateOpen.wait();
            } else {
                throw ts::ErrorReply("<SYNTAX>script *" + step);
            }
        }
    } catch (const ts::JobAborted &) {
        ++FRecord->aborted;
        throw;
    }
}

ts::HandlerFactory scriptFactory(const std::shared_ptr<HandlerRecord> &record)
{
    return [record](const ts::JobInfo &info) {
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            record->jobs.push_back(info);
        }
        return std::make_unique<ScriptHandler>(record);
    };
}

} // namespace tstest
