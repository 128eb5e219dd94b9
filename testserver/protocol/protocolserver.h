#pragma once
// The test server's wire end: it listens, performs the connect handshake and the login, and runs
// one job per connection on its own thread. Each job reads the client's requests, hands them to
// its RequestHandler and frames what the handler produces ("<GO ON>" groups, "<OK>", error
// replies, raw terminal output ended by NUL, callbacks and events awaited re-entrantly).
//
// Tests start it in-process (port 0 picks a free port) and stop it in teardown; stop() never
// waits on a client. Everything a job says and hears lands in the transcript, and every job can
// be made to misbehave on purpose (fault injection) to test how clients cope.

#include "testserver/protocol/requesthandler.h"
#include "testserver/protocol/transcript.h"

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

namespace ts {

// How the server answers the connect message.
struct Handshake {
    enum class Mode {
        Accept,   // prefix + "<OK>:" job
        Redirect, // prefix + "<CONNECT>:" redirect port ":" job; the client logs in there with "lg:" job
        Reply,    // reply is sent as it is (a refusal, junk, ...); then the connection is closed
        Silent    // no answer at all; the connection stays open until the client closes it
    };
    Mode mode = Mode::Accept;
    QByteArray prefix; // Accept/Redirect: bytes put before the tag (the client skips them)
    QByteArray reply;  // Reply: the header text; the server adds the NUL

    static Handshake accept(QByteArray prefix = {}) { return {Mode::Accept, std::move(prefix), {}}; }
    static Handshake redirect(QByteArray prefix = {}) { return {Mode::Redirect, std::move(prefix), {}}; }
    static Handshake refuse(QByteArray reply) { return {Mode::Reply, {}, std::move(reply)}; }
    static Handshake silent() { return {Mode::Silent, {}, {}}; }
};

struct ProtocolServerOptions {
    QByteArray listenAddress = QByteArrayLiteral("127.0.0.1");
    std::uint16_t port = 0;         // 0: a free port
    std::uint16_t redirectPort = 0; // the second listener used by Handshake::redirect; 0: a free port
    HandlerFactory handlerFactory;  // one handler per job; when it gives none the connect gets "<NO JOB>"
    Handshake handshake;
    // Log-on check: when userName is not empty, the connect message must carry this user and
    // password, otherwise it is answered with logonRefusal and closed.
    QByteArray userName;
    QByteArray password;
    QByteArray logonRefusal = QByteArrayLiteral("<NO SESSION>");
    // When set, a connect to a namespace it does not know (upper case; the connect's own spelling
    // may be any case) is answered with logonRefusal and closed, as no session can be made there.
    // An empty namespace is the default one and is not asked about.
    std::function<bool(const QByteArray &)> knownNamespace;
    // Answer to the login instead of "<OK>:" session; empty: accept.
    QByteArray loginRefusal;
    int firstJobNumber = 1001;
    qsizetype maxClientBody = 1 << 20; // larger client messages end the connection
    int maxNesting = 100;              // deeper nested requests get an error reply
    // Every message exchanged is kept in transcript(), up to transcriptLimit bytes (the oldest
    // entries go first); benchmarks and the stand-alone program switch it off.
    bool keepTranscript = true;
    qsizetype transcriptLimit = qsizetype(32) << 20;
    // Connections served at once. One more is answered "<NO JOB>" and closed at once, so that
    // connections held open cannot use up the server's threads and descriptors.
    int maxJobs = 256;
    // A connection that has not sent its connect message (its login, after a redirect; its first
    // request, after the handshake) within this time is closed. 0: never.
    std::chrono::milliseconds handshakeTimeout{30000};
    // A job that then gets no request for this long is ended. 0: never.
    std::chrono::milliseconds idleTimeout{0};
    // The send buffer of every connection in bytes (0: the system's own, which grows): tests make
    // it small to fill it quickly.
    int sendBuffer = 0;
};

class ProtocolServer {
public:
    explicit ProtocolServer(ProtocolServerOptions options);
    ~ProtocolServer(); // stops
    ProtocolServer(const ProtocolServer &) = delete;
    ProtocolServer &operator=(const ProtocolServer &) = delete;

    // Opens both listeners and starts accepting; returns the main port. Throws std::runtime_error
    // when the address cannot be bound.
    std::uint16_t start();
    // Closes the listeners, cuts every connection and joins every thread. A handler blocked
    // inside a JobChannel call is released by JobAborted.
    void stop();

    std::uint16_t port() const;
    std::uint16_t redirectPort() const;

    // Changes what later connections get.
    void setHandshake(const Handshake &handshake);
    void setLoginRefusal(const QByteArray &reply);

    Transcript &transcript();

    // The job number the next accepted connection gets (connections are numbered in accept order).
    int nextJobNumber() const;
    // Job numbers whose jobs are running now.
    std::vector<int> jobs() const;
    // Connections whose threads have not yet been reaped (jobs, handshakes and redirects).
    int connectionCount() const;
    // Waits until the job has ended (client quit, dropped, ...). False on time-out.
    bool waitForJobEnd(int job, std::chrono::milliseconds timeout) const;
    // Waits until the job exists and sits idle between requests. False on time-out.
    bool waitForIdle(int job, std::chrono::milliseconds timeout) const;
    // Waits until the job, idle, has stopped polling and waits in its receive, where pushes are
    // written for it by the pushing thread. False on time-out.
    bool waitForParked(int job, std::chrono::milliseconds timeout) const;

    // Pushes sent to the job's client while no request runs (queued until then). The future holds
    // the client's answer (empty for events and for id 0, which is not awaited); it holds a
    // std::runtime_error when the job is unknown, has ended, or the body is too long.
    std::future<QByteArray> pushCallback(int job, int id, const QByteArray &body);
    std::future<QByteArray> pushEvent(int job, int id, const QByteArray &listBody);

    // Fault injection. Each may be set for a job number before its connection arrives (see
    // nextJobNumber) or while it runs; one-shot faults are used up by the job's next write/request.
    // Gaps are the pauses between the pieces, so that they reach the client in separate reads.
    void splitNextWrite(int job, std::vector<qsizetype> offsets,
                        std::chrono::milliseconds gap = std::chrono::milliseconds(40));
    void setWriteChunkSize(int job, qsizetype bytes,
                           std::chrono::milliseconds gap = std::chrono::milliseconds(2)); // 0: off
    void mergeNextMessages(int job, int count); // the next count messages go out in one write
    void setWriteDelay(int job, std::chrono::milliseconds delay); // before every message
    void setSilent(int job, bool silent); // requests are read but neither run nor answered
    // The next request is read, then the socket closes; with skip, the one after skip more
    // requests that run as usual (a request in a sequence, whatever the client does meanwhile).
    void dropAfterNextRequest(int job, int skip = 0);
    void dropNow(int job);
    // The next request (or the one after skip more, as above) is answered with this error reply
    // instead of being run ("<ZBRKF>", ...).
    void answerNextRequestWith(int job, const QByteArray &reply, int skip = 0);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ts
