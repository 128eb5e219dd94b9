#pragma once
// The seam between the wire protocol and whatever runs the requests. The protocol engine owns the
// socket and the framing; a RequestHandler (one per job) runs each request and talks back through
// the JobChannel it is handed.

#include <QByteArray>
#include <functional>
#include <memory>
#include <stdexcept>

namespace ts {

// What running code may do with its client while a request is in progress.
class JobChannel {
public:
    virtual ~JobChannel() = default;
    // One "<GO ON>" group, sent at once. A value that is its bytes' only holder and has room
    // in front of them (a list built for a reply) is framed where it lies, without a copy.
    virtual void sendGroup(QByteArray value) = 0;
    // Raw terminal output of a "t" request, streamed as written.
    virtual void terminalWrite(const QByteArray &bytes) = 0;
    // "<CALLBACK>" with the id and body. For id >= 1 waits for the client's answer and returns it,
    // serving the client's nested requests (on the same handler, one level deeper) meanwhile.
    virtual QByteArray callback(int id, const QByteArray &body) = 0;
    // "<ONMSGCALLBACK>" with the id and a $LIST body (event name, parameters); waits for the empty
    // answer when id >= 1.
    virtual void serverEvent(int id, const QByteArray &listBody) = 0;
    // Job number given to the client at connect time.
    virtual int jobNumber() const = 0;
    // Called by running code at its command boundaries: throws JobAborted once the client has
    // gone or the server is stopping, so that a runaway request ends with its client.
    virtual void checkpoint() {}
};

// Thrown by a handler to answer with an error reply: the tag and its detail, for example
// "<UNDEFINED>zz+1^%ZQRVXD *x". The engine sends it as the reply header.
struct ErrorReply : std::runtime_error {
    explicit ErrorReply(QByteArray reply) : std::runtime_error(reply.toStdString()), text(std::move(reply)) {}
    QByteArray text;
};

// Thrown by every JobChannel call once the job's connection has gone ("qt" from the client, a
// dropped socket, the server stopping). It deliberately does not derive from std::exception so
// that handlers which turn std::exception into error replies let it pass: the job can only
// unwind, there is nobody left to answer.
struct JobAborted {};

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // kind: "r", "w", "x", "k", "t", "fl" or "si"; args: the request's $LIST bytes.
    // Return normally to end the request with "<OK>" (after the groups sent through the channel).
    virtual void handle(JobChannel &channel, const QByteArray &kind, const QByteArray &args) = 0;
    // The job's connection ended ("qt" or a dropped socket): release locks, objects, ...
    virtual void jobEnded() {}
};

struct JobInfo {
    int jobNumber = 0;
    QByteArray nameSpace;
    QByteArray userName;   // empty when the client did not log on
    QByteArray application;
};

using HandlerFactory = std::function<std::unique_ptr<RequestHandler>(const JobInfo &)>;

} // namespace ts
