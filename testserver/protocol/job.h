#pragma once
// One server job: the request loop of one logged-on connection, and the JobChannel its handler
// talks back through. Runs on the connection's thread. Pushes come from other threads: while the
// job waits for its next request, the pushing thread writes the push to the client itself, as far
// as the socket takes it without waiting (the job writes the rest); otherwise it is queued and the
// job sends it once no request runs.

#include "testserver/protocol/connection.h"
#include "testserver/protocol/requesthandler.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ts {

// Every message the server sends, header and body together, stays within this many bytes: the
// client's receive buffer is no larger.
constexpr qsizetype kMaxServerMessage = 32768;

struct Push {
    bool event = false;
    int id = 0;
    QByteArray body;
    std::promise<QByteArray> answer;
};

// The framed message with a length-counted body: tag + id + ":" + n + NUL + body.
QByteArray framedMessage(const QByteArray &tag, const QByteArray &id, QByteArray body);
// An error reply header as it can travel: no NUL inside, not empty, within one message.
QByteArray errorReplyHeader(const QByteArray &text);

class Job : public JobChannel, private IdleWait {
public:
    struct Setup {
        int number = 0;
        JobInfo info;
        std::unique_ptr<RequestHandler> handler;
        std::shared_ptr<Connection> connection;
        int maxNesting = 100;
        // A job that gets no first request (then: no further request) for this long is ended
        // (0: never).
        std::chrono::milliseconds firstRequestTimeout{0};
        std::chrono::milliseconds idleTimeout{0};
        // The answer to "lg:" job text on this connection.
        std::function<QByteArray(const QByteArray &jobText)> loginReply;
        // Called whenever idle() changes, and when the job parks.
        std::function<void()> stateChanged;
    };

    explicit Job(Setup setup);
    ~Job() override;

    // The request loop; returns when the job has ended. Calls the handler's jobEnded().
    void run();

    // False (and the promise untouched) when the job has already ended.
    bool queuePush(Push &push);
    bool idle() const { return FIdle.load(); }
    // Waiting in a receive that only its client ends, while others write pushes for it.
    bool parked() const { return FParked.load(); }

    // JobChannel
    void sendGroup(QByteArray value) override;
    void terminalWrite(const QByteArray &bytes) override;
    QByteArray callback(int id, const QByteArray &body) override;
    void serverEvent(int id, const QByteArray &listBody) override;
    int jobNumber() const override { return FSetup.number; }
    void checkpoint() override;

private:
    struct Frame {
        QByteArray kind;
        bool terminalOpen = false;
        bool discardNoted = false;
    };

    void dispatch(const ClientMessage &message);
    void runRequest(const ClientMessage &message);
    QByteArray awaitAnswer(int id);
    void deliverPushes();
    void failPushes();
    void endTerminal();
    // A group waits here until the next message: the one a request ends with then goes out with
    // it in one write.
    void flushGroup(bool more = false);
    void checkAlive() const;
    void setIdle(bool idle);
    // The push's message as the client gets it.
    static QByteArray pushMessage(const Push &push);

    // IdleWait
    bool interrupted() const override { return FPushWaiting.load(); }
    bool park() override;
    bool resumed() override;

    Setup FSetup;
    std::vector<Frame> FFrames;
    QByteArray FPendingGroup;
    std::atomic<bool> FIdle{false};
    std::mutex FPushMutex;
    std::deque<Push> FPushes;
    // A push that a pushing thread wrote while the job was parked, whose answer the job has yet
    // to read (under FPushMutex).
    std::optional<Push> FAwaited;
    // Set with the first queued or awaited push, or one that a pushing thread left partly unwritten;
    // cleared once there is none (both under
    // FPushMutex); read without it, so that the loop looks for pushes without locking.
    std::atomic<bool> FPushWaiting{false};
    // Set under FPushMutex: others write to the connection meanwhile.
    std::atomic<bool> FParked{false};
    bool FEnded = false;  // under FPushMutex
    // checkpoint(): calls since the clock was last read, and when the socket was last looked at.
    unsigned FCheckpoints = 0;
    bool FHadRequest = false;
    std::chrono::steady_clock::time_point FLastPeerCheck{};
};

} // namespace ts
