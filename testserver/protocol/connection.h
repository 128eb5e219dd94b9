#pragma once
// One accepted socket of the test server: blocking reads of whole client messages, and writes
// that pass through the job's fault settings. Only the connection's own thread reads; it writes
// too, except while a job waiting for its next request has handed the writing to others (see
// IdleWait). abort() may come from any thread.

#include "testserver/protocol/framereader.h"
#include "testserver/protocol/transcript.h"

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <sys/types.h>
#include <memory>
#include <mutex>
#include <vector>

class SpinWait;

namespace ts {

// What the tests asked a job to do wrong. Shared between the test thread (setting) and the job's
// thread (using up), always under its mutex.
struct FaultState {
    std::mutex mutex;
    std::vector<qsizetype> splitOffsets;
    std::chrono::milliseconds splitGap{0};
    qsizetype chunkSize = 0;
    std::chrono::milliseconds chunkGap{0};
    int mergeRemaining = 0;
    std::chrono::milliseconds delay{0};
    bool silent = false;
    bool dropAfterRequest = false;
    int dropSkip = 0; // requests run as usual before the drop
    bool dropNow = false;
    bool hasAnswer = false;
    int answerSkip = 0; // requests run as usual before the answer
    QByteArray answer;
};

// A job's side of its wait for the next request. Messages for the client that other threads
// hand to the job (pushes) must not wait for that request, and the wait is a blocking receive
// that nothing but the client (or the end of the connection) ends. So while the job is parked
// in it, whoever brings a message writes it to the client itself, under the job's lock; the
// job hears of it when the receive ends.
class IdleWait {
public:
    virtual ~IdleWait() = default;
    // Something is waiting for the job: the wait ends (looked at without a lock while polling).
    virtual bool interrupted() const = 0;
    // Just before the blocking receive: false when something is waiting (the wait ends instead);
    // true when the job is parked, and others may write to the connection until resumed().
    virtual bool park() = 0;
    // As soon as the blocking receive has ended, before the connection does anything else: true
    // when something was written meanwhile that the job must follow up (the wait ends, keeping
    // what was received).
    virtual bool resumed() = 0;
};

class Connection {
public:
    // How long a wait for the client's bytes lasts at most before the connection looks again
    // whether the job has something to do.
    static constexpr std::chrono::milliseconds kWakeInterval{200};

    Connection(int fd, Transcript &transcript, qsizetype maxBody);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setJob(int job, std::shared_ptr<FaultState> faults);
    int job() const { return FJob.load(); }
    const std::shared_ptr<FaultState> &faults() const { return FFaults; }

    // Blocks until a whole message is there (true) or idle says to stop waiting (false).
    // Throws JobAborted when the connection is gone or its input cannot be framed, and when no
    // whole message has come within quietLimit (0: no limit; the connection is then closed).
    bool readMessage(ClientMessage &message, IdleWait *idle = nullptr, bool record = true,
                     std::chrono::milliseconds quietLimit = std::chrono::milliseconds(0));
    void recordReceived(const ClientMessage &message);

    // One message to the client (or a piece of raw output), through the fault settings.
    // Throws JobAborted when it cannot be written. more: another message follows at once, so
    // the two may reach the client in one segment.
    void send(const QByteArray &bytes, bool more = false);
    // send() from a thread that must not wait for the client: what the socket does not take at
    // once is kept, and goes out before anything else the connection writes. Only while the
    // connection's own thread does not write (see IdleWait). Such a thread holds a job's lock, so
    // it does not sleep either: a message that the fault settings would have wait (a delay,
    // gaps between pieces) is refused, untouched, for the connection's own thread to send.
    enum class NoWaitSend { Whole, PartKept, Refused };
    NoWaitSend sendWithoutWaiting(const QByteArray &bytes);
    // Writes what sendWithoutWaiting() kept, waiting for the client as long as it takes.
    void flushUnsent();
    void note(const QByteArray &text);

    // True when the client has closed or reset its end (looked at without reading anything), so
    // that a job running a long request notices a client that has gone.
    bool peerGone() const;

    // Safe from any thread.
    void abort();
    bool aborted() const { return FAborted.load(); }

private:
    // Writes the messages held back, in one write however large they are.
    void flushMerged(int flags = 0);
    void writeAll(const char *data, qsizetype size, int flags = 0);
    void writePieces(const QByteArray &bytes, std::vector<qsizetype> cuts, std::chrono::milliseconds gap);
    void pause(std::chrono::milliseconds time);
    [[noreturn]] void fail(const QByteArray &why);

    // What one receive came to: the bytes it took (0: the client closed its end), or, with
    // bytes < 0, the error it ended with. Kept apart from errno, which every call in between may
    // change.
    struct Received {
        ssize_t bytes = -1;
        int error = 0;
        static Received of(ssize_t n) { return {n, n < 0 ? errno : 0}; }
        // Nothing there yet, and no failure: the wait goes on.
        static Received nothingYet() { return {-1, EAGAIN}; }
        bool nothing() const { return bytes < 0 && (error == EAGAIN || error == EWOULDBLOCK); }
    };

    // The blocking wait for bytes after an empty poll: one receive, or a readiness wait and a
    // receive when the wait has a time limit or the socket does not block. ETIMEDOUT once the
    // deadline of a limited wait has passed; nothing yet at least every kWakeInterval, so that a
    // parked job looks at what was left for it to write.
    Received waitAndReceive(char *buffer, size_t size, bool limited, std::chrono::steady_clock::time_point deadline);

    int FFd;
    bool FBlockingSocket = true;
    // While set, writes do not wait: the rest goes to FUnsent (as everything after it does).
    bool FNoWait = false;
    // Set by send() when it refused a message under FNoWait because it would have paused.
    bool FRefused = false;
    QByteArray FUnsent;
    Transcript &FTranscript;
    FrameReader FReader;
    std::unique_ptr<SpinWait> FWait; // the short poll before a blocking read
    std::atomic<int> FJob{0};
    std::shared_ptr<FaultState> FFaults;
    // Messages held back to go out with the next one: shared, not copied.
    std::vector<QByteArray> FMerged;
    qsizetype FMergedBytes = 0;
    std::atomic<bool> FAborted{false};
    std::mutex FPauseMutex;
    std::condition_variable FPauseWake;
};

} // namespace ts
