#include "stephandler.h"

#include "core/cachelist.h"

#include <chrono>
#include <thread>

namespace conntest {

namespace {

// The word at index (blank-separated) and everything after the last word asked for.
QByteArray word(const QByteArray &step, int index)
{
    return step.split(' ').value(index);
}

QByteArray restFrom(const QByteArray &step, int index)
{
    qsizetype pos = 0;
    for (int i = 0; i < index && pos >= 0; ++i) {
        pos = step.indexOf(' ', pos);
        if (pos >= 0)
            ++pos;
    }
    return pos < 0 ? QByteArray() : step.mid(pos);
}

} // namespace

void StepHandler::handle(ts::JobChannel &channel, const QByteArray &kind, const QByteArray &args)
{
    struct Depth {
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(FDepth);
    int seen = FRecord->maxDepth.load();
    while (FDepth > seen && !FRecord->maxDepth.compare_exchange_weak(seen, FDepth)) {
    }

    const TCacheList list(args);
    if (kind == "w") {
        FLocals.insert(list.GetPiece(1), list.GetPiece(2));
        return;
    }
    if (kind == "k") {
        FLocals.remove(list.GetPiece(1));
        return;
    }
    if (kind == "si") {
        std::lock_guard<std::mutex> lock(FRecord->mutex);
        FRecord->clientAddress = list.GetPiece(1);
        return;
    }
    for (const QByteArray &step : list.GetPiece(1).split(';')) {
        if (!step.isEmpty())
            runStep(channel, step);
    }
}

void StepHandler::runStep(ts::JobChannel &channel, const QByteArray &step)
{
    const QByteArray op = word(step, 0);
    if (op == "group") {
        channel.sendGroup(restFrom(step, 1));
    } else if (op == "bytes") {
        channel.sendGroup(QByteArray(word(step, 1).toInt(), 'x'));
    } else if (op == "sum") {
        channel.sendGroup(QByteArray::number(word(step, 1).toLongLong() + word(step, 2).toLongLong()));
    } else if (op == "term") {
        channel.terminalWrite(restFrom(step, 1));
    } else if (op == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(word(step, 1).toInt()));
    } else if (op == "cb") {
        const int id = word(step, 1).toInt();
        const QByteArray answer = channel.callback(id, restFrom(step, 2));
        if (id >= 1)
            channel.sendGroup("answer:" + answer);
    } else if (op == "cblen") {
        const QByteArray answer = channel.callback(word(step, 1).toInt(), restFrom(step, 2));
        channel.sendGroup(QByteArray::number(answer.size()));
    } else if (op == "ev") {
        channel.serverEvent(word(step, 1).toInt(), TCacheList::Build({word(step, 2), restFrom(step, 3)}));
    } else if (op == "err") {
        throw ts::ErrorReply(restFrom(step, 1));
    } else if (op == "depth") {
        channel.sendGroup(QByteArray::number(FDepth));
    } else if (op == "get") {
        channel.sendGroup(FLocals.value(word(step, 1)));
    } else if (op == "$$GetVersion^%apiOBJ()") {
        std::lock_guard<std::mutex> lock(FRecord->mutex);
        channel.sendGroup(FRecord->versionText);
    } else {
        throw ts::ErrorReply("<SYNTAX>step^test *" + step);
    }
}

ts::HandlerFactory stepFactory(const std::shared_ptr<StepRecord> &record)
{
    return [record](const ts::JobInfo &) { return std::make_unique<StepHandler>(record); };
}

} // namespace conntest
