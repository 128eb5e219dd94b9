#pragma once
// Every message the test server exchanges, in order, for tests to assert exact bytes on. Written
// by the job threads, read by the test thread. Passwords never reach it: the connect message is
// recorded with "***" in place of the password.

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace ts {

struct TranscriptEntry {
    enum class Direction {
        FromClient, // one whole client message as received
        ToClient,   // one message (or one piece of raw terminal output, or its closing NUL) as sent
        Note        // what the engine did on its own: a dropped connection, malformed input, ...
    };
    int job = 0;
    Direction direction = Direction::Note;
    QByteArray bytes;
    std::chrono::steady_clock::time_point time;
};

class Transcript {
public:
    using Entries = std::vector<TranscriptEntry>;

    void append(int job, TranscriptEntry::Direction direction, const QByteArray &bytes);

    // On unless switched off; while off, append() keeps nothing. For long runs (benchmarks) that
    // would otherwise keep every message for ever.
    void setRecording(bool on) { FRecording = on; }
    bool recording() const { return FRecording.load(); }
    // Most bytes of messages kept; past it the oldest entries are dropped (0: no limit).
    void setLimit(qsizetype bytes);

    Entries entries() const;
    // The entries of one job in one direction (every direction when direction is null).
    std::vector<QByteArray> messages(int job, const TranscriptEntry::Direction *direction = nullptr) const;
    std::vector<QByteArray> sent(int job) const;     // ToClient
    std::vector<QByteArray> received(int job) const; // FromClient
    std::vector<QByteArray> notes(int job) const;    // Note
    void clear();

    // Waits until done(entries) is true or the time is up; returns the last answer of done.
    bool waitFor(const std::function<bool(const Entries &)> &done, std::chrono::milliseconds timeout) const;

private:
    void trim(); // FMutex held

    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    Entries FEntries;
    qsizetype FBytes = 0;
    qsizetype FLimit = 0;
    std::atomic<bool> FRecording{true};
};

} // namespace ts
