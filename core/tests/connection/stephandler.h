#pragma once
// A request handler for the connection tests. The first argument of a request is a small program
// of steps separated by ";", which the handler runs through the job channel, so each test says
// what the server should do and the engine frames it:
//   group TEXT            one group
//   bytes N               one group of N bytes ("x" repeated)
//   sum A B               one group holding A + B
//   term TEXT             terminal output
//   sleep MS              a pause (so that what follows reaches the client in a later read)
//   cb ID BODY            a callback; an awaited answer comes back as the group "answer:" ANSWER
//   cblen ID BODY         a callback; the awaited answer's length comes back as a group
//   ev ID NAME PARAMS     a server event with the list (NAME, PARAMS)
//   err TEXT              the error reply TEXT
//   depth                 the group holding how many requests of this job run now
//   get NAME              the group holding the local NAME (set by "w", removed by "k")
//   $$GetVersion^%apiOBJ()  the group holding the version text of the test
// "w" sets a local (name, value), "k" kills one, "si" records the client address.

#include "testserver/protocol/requesthandler.h"

#include <QByteArray>
#include <QMap>
#include <atomic>
#include <memory>
#include <mutex>

namespace conntest {

struct StepRecord {
    std::mutex mutex;
    QByteArray versionText = QByteArrayLiteral("Cache Objects Version 5.0.12 (Build 330)");
    QByteArray clientAddress;
    std::atomic<int> maxDepth{0};
};

class StepHandler : public ts::RequestHandler {
public:
    explicit StepHandler(std::shared_ptr<StepRecord> record) : FRecord(std::move(record)) {}
    void handle(ts::JobChannel &channel, const QByteArray &kind, const QByteArray &args) override;

private:
    void runStep(ts::JobChannel &channel, const QByteArray &step);

    std::shared_ptr<StepRecord> FRecord;
    QMap<QByteArray, QByteArray> FLocals;
    int FDepth = 0;
};

ts::HandlerFactory stepFactory(const std::shared_ptr<StepRecord> &record);

} // namespace conntest
