#pragma once
// One accepted socket of the test server: blocking reads of whole client messages (woken early
// for pushes and for stopping), and writes that pass through the job's fault settings. Only the
// connection's own thread reads and writes; abort() and wake() may come from any thread.

#include "testserver/protocol/framereader.h"
#include "testserver/protocol/transcript.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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
    bool dropNow = false;
    bool hasAnswer = false;
    QByteArray answer;
};

class Connection {
public:
    Connection(int fd, Transcript &transcript, qsizetype maxBody);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setJob(int job, std::shared_ptr<FaultState> faults);
    int job() const { return FJob.load(); }
    const std::shared_ptr<FaultState> &faults() const { return FFaults; }

    // Blocks until a whole message is there (true) or wakeUp() says to stop waiting (false).
    // Throws JobAborted when the connection is gone or its input cannot be framed, and when no
    // whole message has come within quietLimit (0: no limit; the connection is then closed).
    bool readMessage(ClientMessage &message, const std::function<bool()> &wakeUp = {}, bool record = true,
                     std::chrono::milliseconds quietLimit = std::chrono::milliseconds(0));
    void recordReceived(const ClientMessage &message);

    // One message to the client (or a piece of raw output), through the fault settings.
    // Throws JobAborted when it cannot be written. more: another message follows at once, so
    // the two may reach the client in one segment.
    void send(const QByteArray &bytes, bool more = false);
    void note(const QByteArray &text);

    // True when the client has closed or reset its end (looked at without reading anything), so
    // that a job running a long request notices a client that has gone.
    bool peerGone() const;

    // Safe from any thread.
    void abort();
    void wake();
    bool aborted() const { return FAborted.load(); }

private:
    // Writes the messages held back, in one write however large they are.
    void flushMerged(int flags = 0);
    void writeAll(const char *data, qsizetype size, int flags = 0);
    void writePieces(const QByteArray &bytes, std::vector<qsizetype> cuts, std::chrono::milliseconds gap);
    void pause(std::chrono::milliseconds time);
    [[noreturn]] void fail(const QByteArray &why);

    int FFd;
    int FWake[2] = {-1, -1};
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
