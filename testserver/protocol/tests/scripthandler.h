#pragma once
// The protocol tests' stand-in for the interpreter: each element of a request's argument list is
// one step it runs through the JobChannel, so a test says what the job should do and the engine
// frames it:
//   "group TEXT"          one group
//   "bytes N"             one group of N bytes
//   "term TEXT"           terminal output ("\0" in TEXT stands for a NUL byte)
//   "cb ID BODY"          a callback; an awaited answer comes back as the group "answer:" ANSWER
//   "ev ID NAME PARAMS"   a server event with the list (NAME, PARAMS)
//   "err TEXT"            the error reply TEXT ("\0" as for term)
//   "fail"                a handler fault (std::exception)
//   "depth"               the group holding how many requests of this job run now
//   "block"               waits until the test opens its gate

#include "testserver/protocol/requesthandler.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace tstest {

struct HandlerRecord {
    std::mutex mutex;
    std::vector<ts::JobInfo> jobs;
    std::vector<QByteArray> kinds; // every request kind run, in order
    std::atomic<int> ended{0};
    std::atomic<int> aborted{0};   // requests left by JobAborted
    std::atomic<int> maxDepth{0};
    std::promise<void> gate;
    std::shared_future<void> gateOpen = gate.get_future().share();
};

class ScriptHandler : public ts::RequestHandler {
public:
    explicit ScriptHandler(std::shared_ptr<HandlerRecord> record) : FRecord(std::move(record)) {}
    void handle(ts::JobChannel &channel, const QByteArray &kind, const QByteArray &args) override;
    void jobEnded() override { ++FRecord->ended; }

private:
    std::shared_ptr<HandlerRecord> FRecord;
    int FDepth = 0;
};

ts::HandlerFactory scriptFactory(const std::shared_ptr<HandlerRecord> &record);

} // namespace tstest
