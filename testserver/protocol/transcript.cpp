#include "testserver/protocol/transcript.h"

namespace ts {

void Transcript::append(int job, TranscriptEntry::Direction direction, const QByteArray &bytes)
{
    if (!FRecording.load())
        return;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FEntries.push_back({job, direction, bytes, std::chrono::steady_clock::now()});
        FBytes += bytes.size();
        trim();
    }
    FChanged.notify_all();
}

void Transcript::setLimit(qsizetype bytes)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FLimit = bytes;
    trim();
}

void Transcript::trim()
{
    if (FLimit <= 0 || FBytes <= FLimit)
        return;
    // Down to three quarters of the limit in one go, so that a full transcript is not shifted
    // for every message.
    std::size_t drop = 0;
    while (drop < FEntries.size() && FBytes > FLimit / 4 * 3) {
        FBytes -= FEntries[drop].bytes.size();
        ++drop;
    }
    FEntries.erase(FEntries.begin(), FEntries.begin() + std::ptrdiff_t(drop));
}

Transcript::Entries Transcript::entries() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FEntries;
}

std::vector<QByteArray> Transcript::messages(int job, const TranscriptEntry::Direction *direction) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    std::vector<QByteArray> out;
    for (const TranscriptEntry &e : FEntries) {
        if (e.job == job && (!direction || e.direction == *direction))
            out.push_back(e.bytes);
    }
    return out;
}

std::vector<QByteArray> Transcript::sent(int job) const
{
    const auto d = TranscriptEntry::Direction::ToClient;
    return messages(job, &d);
}

std::vector<QByteArray> Transcript::received(int job) const
{
    const auto d = TranscriptEntry::Direction::FromClient;
    return messages(job, &d);
}

std::vector<QByteArray> Transcript::notes(int job) const
{
    const auto d = TranscriptEntry::Direction::Note;
    return messages(job, &d);
}

void Transcript::clear()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FEntries.clear();
    FBytes = 0;
}

bool Transcript::waitFor(const std::function<bool(const Entries &)> &done, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(FMutex);
    return FChanged.wait_for(lock, timeout, [&] { return done(FEntries); });
}

} // namespace ts
