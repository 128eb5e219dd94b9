#pragma once
// A request handler standing in for the server side of wrapper events and peers. It parses and
// runs the few request forms the wrapper framework sends, checks their syntax strictly (anything
// else is a <SYNTAX> error reply), decodes their $C(...) and quoted $LIST arguments and records
// what it received, so tests assert on decoded values rather than on request texts:
//   r  ##class(%TMPersistent).HandleEvent(TARGET,"METHOD",$C(...)|"")   runs METHOD on the list
//   r  +##class(CLASS).%New("LIST")         creates a peer; answers its reference
//   r  $ST                                  the job's current stack level
//   r  VAR.METHOD(.LISTVAR)                 runs METHOD on the local LISTVAR by reference
//   r  $G(NAME,"")                          the local NAME or ""
//   w  NAME VALUE / k NAME                  set / kill a local
//   x  k %KRVOrefs(+"REF")                  drops a peer
// Event methods are C++ functions the test registers: they get the argument list by reference
// and return the method's value; throwing ts::ErrorReply answers with that error.

#include "testserver/protocol/requesthandler.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rttest {

struct EventCall {
    QByteArray target;
    QByteArray method;
    QByteArray args;
};

struct Peer {
    QByteArray className;
    QByteArray constructorArg; // the decoded $LIST given to %New
};

struct PeerRecord {
    using Method = std::function<QByteArray(QByteArray &args)>;

    std::mutex mutex;
    std::map<QByteArray, Method> methods; // set before connecting
    std::vector<EventCall> events;        // HandleEvent and by-reference calls, in order
    std::map<int, Peer> peers;            // live peers by reference number
    std::vector<QByteArray> kills;        // references named by kill commands, in order
    QMap<QByteArray, QByteArray> locals;  // the job's locals after the last request
    int nextOref = 40;
    int stackBase = 3;                    // $ST at the outermost request
};

class PeerHandler : public ts::RequestHandler {
public:
    explicit PeerHandler(std::shared_ptr<PeerRecord> record) : FRecord(std::move(record)) {}
    void handle(ts::JobChannel &channel, const QByteArray &kind, const QByteArray &args) override;

private:
    QByteArray evaluate(const QByteArray &expression);
    QByteArray runMethod(const QByteArray &method, QByteArray &args);

    std::shared_ptr<PeerRecord> FRecord;
    QMap<QByteArray, QByteArray> FLocals;
    int FDepth = 0;
};

ts::HandlerFactory peerFactory(const std::shared_ptr<PeerRecord> &record);

// The bytes of a $C(n,n,...) argument list ("" for the empty string); false when malformed.
bool decodeCharList(const QByteArray &text, QByteArray *bytes);

} // namespace rttest
