#include "testserver/protocol/connection.h"

#include "core/spinwait.h"
#include "testserver/protocol/logonlist.h"
#include "testserver/protocol/requesthandler.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ts {

using Direction = TranscriptEntry::Direction;

Connection::Connection(int fd, Transcript &transcript, qsizetype maxBody)
    : FFd(fd), FTranscript(transcript), FReader(maxBody), FWait(std::make_unique<SpinWait>())
{
    FBlockingSocket = (::fcntl(FFd, F_GETFL) & O_NONBLOCK) == 0;
    // Every other receive does not block: this bounds only the job's wait for its client.
    const auto wake = std::chrono::duration_cast<std::chrono::microseconds>(kWakeInterval);
    const timeval limit{time_t(wake.count() / 1000000), suseconds_t(wake.count() % 1000000)};
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

Connection::~Connection()
{
    ::close(FFd);
}

void Connection::setJob(int job, std::shared_ptr<FaultState> faults)
{
    FJob = job;
    FFaults = std::move(faults);
}

void Connection::note(const QByteArray &text)
{
    FTranscript.append(FJob, Direction::Note, text);
}

void Connection::recordReceived(const ClientMessage &message)
{
    // Read while the transcript was off: nothing to record.
    if (message.raw.isEmpty())
        return;
    if (message.kind == ClientMessage::Kind::Connect && message.hasBody) {
        // The log-on list carries the password; it is recorded as "***" with the length to match.
        const QByteArray body = maskedLogon(message.body);
        const qsizetype nul = message.raw.indexOf('\0');
        QByteArray header = message.raw.left(nul);
        header.truncate(header.lastIndexOf(':') + 1);
        header += QByteArray::number(body.size());
        FTranscript.append(FJob, Direction::FromClient, header + '\0' + body);
        return;
    }
    FTranscript.append(FJob, Direction::FromClient, message.raw);
}

void Connection::abort()
{
    if (FAborted.exchange(true))
        return;
    // shutdown, not close: the descriptor stays ours until the destructor, so no other thread can
    // be handed the same number while this one still waits on it. It ends that wait.
    ::shutdown(FFd, SHUT_RDWR);
    std::lock_guard<std::mutex> lock(FPauseMutex);
    FPauseWake.notify_all();
}

void Connection::fail(const QByteArray &why)
{
    if (!FAborted.load())
        note(why);
    abort();
    throw JobAborted();
}

bool Connection::peerGone() const
{
    pollfd fd = {FFd, POLLRDHUP, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

bool Connection::readMessage(ClientMessage &message, IdleWait *idle, bool record, std::chrono::milliseconds quietLimit)
{
    using Clock = std::chrono::steady_clock;
    const bool limited = quietLimit.count() > 0;
    const Clock::time_point deadline = limited ? Clock::now() + quietLimit : Clock::time_point::max();
    const std::function<bool()> stop = idle ? std::function<bool()>([idle] { return idle->interrupted(); })
                                            : std::function<bool()>();
    bool waited = false;
    for (;;) {
        // A message that goes to no transcript is not kept whole beside its body (one read without
        // recording may still be recorded by the caller). Asked again each time round: recording
        // may start while we wait, and the message that ends the wait belongs to it.
        FReader.setKeepRaw(FTranscript.recording());
        if (FAborted.load())
            throw JobAborted();
        if (FFaults) {
            bool drop = false;
            {
                std::lock_guard<std::mutex> lock(FFaults->mutex);
                drop = std::exchange(FFaults->dropNow, false);
            }
            if (drop)
                fail("connection dropped (fault injection)");
        }
        QByteArray error;
        switch (FReader.next(message, &error)) {
        case FrameReader::Status::Message:
            if (record)
                recordReceived(message); // kept whole only while recording
            return true;
        case FrameReader::Status::Malformed:
            fail("malformed input from the client: " + error);
        case FrameReader::Status::NeedMore:
            break;
        }
        if (idle && idle->interrupted())
            return false;
        // Held-back messages must go out before we wait for the client, or both sides wait.
        flushUnsent();
        flushMerged();

        // The bytes are received straight behind the ones buffered. The client usually
        // answers within microseconds: a short poll before the wait.
        qsizetype size = 0;
        char *room = FReader.room(size);
        // After a wait that ended empty, the client is not about to answer: no poll.
        Received got = Received::nothingYet();
        if (!std::exchange(waited, false))
            got = Received::of(FWait->receive(FFd, room, size_t(size), stop));
        bool pushed = false;
        if (got.nothing()) {
            if (idle && !idle->park()) {
                FReader.received(0);
                return false;
            }
            got = waitAndReceive(room, size_t(size), limited, deadline);
            pushed = idle && idle->resumed();
            FWait->settled();
            waited = got.nothing();
        }
        FReader.received(qsizetype(std::max<ssize_t>(got.bytes, 0)));
        // What was written to the client meanwhile comes first; what came in waits in the reader.
        if (pushed && got.bytes != 0 && !FAborted.load())
            return false;
        if (got.bytes > 0)
            continue;
        if (got.bytes == 0)
            fail("connection closed by the client");
        if (got.error == ETIMEDOUT)
            fail("nothing from the client for " + QByteArray::number(qint64(quietLimit.count()))
                 + " ms: connection closed");
        if (got.nothing() || got.error == EINTR)
            continue;
        fail("connection failed: " + QByteArray(std::strerror(got.error)));
    }
}

Connection::Received Connection::waitAndReceive(char *buffer, size_t size, bool limited,
                                                std::chrono::steady_clock::time_point deadline)
{
    // Without a time limit the socket blocks, and the receive is the wait: one system call for
    // each message, as the client's side has. abort() shuts the socket down, which ends it; the
    // receive time-out (EAGAIN) after kWakeInterval.
    if (!limited && FBlockingSocket)
        return Received::of(::recv(FFd, buffer, size, 0));
    int waitMs = int(kWakeInterval.count());
    if (limited) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        waitMs = int(std::clamp<qint64>(left.count(), 0, waitMs));
    }
    pollfd fd = {FFd, POLLIN, 0};
    const int ready = waitMs == 0 ? 0 : ::poll(&fd, 1, waitMs);
    if (ready < 0)
        return {-1, errno}; // EINTR: the caller comes back
    if (ready == 0) {
        if (limited && std::chrono::steady_clock::now() >= deadline)
            return {-1, ETIMEDOUT};
        return Received::nothingYet();
    }
    return Received::of(::recv(FFd, buffer, size, MSG_DONTWAIT));
}

void Connection::pause(std::chrono::milliseconds time)
{
    if (time.count() <= 0)
        return;
    std::unique_lock<std::mutex> lock(FPauseMutex);
    FPauseWake.wait_for(lock, time, [this] { return FAborted.load(); });
}

void Connection::writeAll(const char *data, qsizetype size, int flags)
{
    if (FNoWait) {
        // Behind bytes kept already, these wait too: the order on the socket is the order sent.
        if (!FUnsent.isEmpty()) {
            FUnsent.append(data, size);
            return;
        }
        flags |= MSG_DONTWAIT;
    } else {
        flushUnsent();
    }
    while (size > 0) {
        if (FAborted.load())
            throw JobAborted();
        const ssize_t n = ::send(FFd, data, size_t(size), MSG_NOSIGNAL | flags);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (FNoWait && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                FUnsent = QByteArray(data, size);
                return;
            }
            fail("write failed: " + QByteArray(std::strerror(errno)));
        }
        data += n;
        size -= n;
    }
}

void Connection::flushUnsent()
{
    if (FUnsent.isEmpty())
        return;
    const QByteArray unsent = std::exchange(FUnsent, QByteArray());
    writeAll(unsent.constData(), unsent.size());
}

Connection::NoWaitSend Connection::sendWithoutWaiting(const QByteArray &bytes)
{
    struct NoWait {
        bool &flag;
        explicit NoWait(bool &f) : flag(f) { flag = true; }
        ~NoWait() { flag = false; }
    } noWait(FNoWait);
    FRefused = false;
    send(bytes);
    if (std::exchange(FRefused, false))
        return NoWaitSend::Refused;
    return FUnsent.isEmpty() ? NoWaitSend::Whole : NoWaitSend::PartKept;
}

void Connection::writePieces(const QByteArray &bytes, std::vector<qsizetype> cuts, std::chrono::milliseconds gap)
{
    qsizetype from = 0;
    cuts.push_back(bytes.size());
    for (qsizetype cut : cuts) {
        cut = std::clamp(cut, from, bytes.size());
        if (cut == from)
            continue;
        if (from > 0)
            pause(gap);
        writeAll(bytes.constData() + from, cut - from);
        from = cut;
    }
}

void Connection::flushMerged(int flags)
{
    if (FMerged.empty())
        return;
    const std::vector<QByteArray> held = std::exchange(FMerged, {});
    FMergedBytes = 0;
    if (FNoWait || !FUnsent.isEmpty()) {
        // Seldom (faults that merge messages): one piece, so that only writeAll() keeps bytes.
        QByteArray joined;
        for (const QByteArray &bytes : held)
            joined += bytes;
        writeAll(joined.constData(), joined.size(), flags);
        return;
    }
    if (held.size() == 1) {
        writeAll(held.front().constData(), held.front().size(), flags);
        return;
    }
    std::vector<iovec> pieces;
    pieces.reserve(held.size());
    for (const QByteArray &bytes : held)
        pieces.push_back({const_cast<char *>(bytes.constData()), size_t(bytes.size())});
    size_t first = 0;
    while (first < pieces.size()) {
        if (FAborted.load())
            throw JobAborted();
        msghdr message{};
        message.msg_iov = pieces.data() + first;
        message.msg_iovlen = std::min<size_t>(pieces.size() - first, IOV_MAX);
        ssize_t n = ::sendmsg(FFd, &message, MSG_NOSIGNAL | flags);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write failed: " + QByteArray(std::strerror(errno)));
        }
        // Past the pieces written whole; the one written in part goes on from where it stopped.
        while (first < pieces.size() && size_t(n) >= pieces[first].iov_len) {
            n -= ssize_t(pieces[first].iov_len);
            ++first;
        }
        if (first < pieces.size()) {
            pieces[first].iov_base = static_cast<char *>(pieces[first].iov_base) + n;
            pieces[first].iov_len -= size_t(n);
        }
    }
}

namespace {

// True when the faults would have a message of that size wait: a delay before it, or gaps
// between the pieces it is cut into (a merged write is not cut).
bool wouldPause(const FaultState &faults, qsizetype size)
{
    if (faults.delay.count() > 0)
        return true;
    if (faults.mergeRemaining > 0)
        return false;
    if (!faults.splitOffsets.empty())
        return faults.splitGap.count() > 0;
    return faults.chunkSize > 0 && faults.chunkSize < size && faults.chunkGap.count() > 0;
}

} // namespace

void Connection::send(const QByteArray &bytes, bool more)
{
    if (FAborted.load())
        throw JobAborted();
    if (bytes.isEmpty())
        return;

    std::vector<qsizetype> cuts;
    std::chrono::milliseconds gap{0};
    std::chrono::milliseconds delay{0};
    bool merge = false;
    if (FFaults) {
        std::lock_guard<std::mutex> lock(FFaults->mutex);
        if (FFaults->silent) {
            note("silent: message withheld");
            return;
        }
        if (FNoWait && wouldPause(*FFaults, bytes.size())) {
            FRefused = true;
            return;
        }
        delay = FFaults->delay;
        if (FFaults->mergeRemaining > 0) {
            merge = true;
            --FFaults->mergeRemaining;
            if (FFaults->mergeRemaining == 0)
                cuts.push_back(-1); // marks the last message of the merged write
        } else if (!FFaults->splitOffsets.empty()) {
            cuts = std::exchange(FFaults->splitOffsets, {});
            std::sort(cuts.begin(), cuts.end());
            gap = FFaults->splitGap;
        } else if (FFaults->chunkSize > 0) {
            for (qsizetype at = FFaults->chunkSize; at < bytes.size(); at += FFaults->chunkSize)
                cuts.push_back(at);
            gap = FFaults->chunkGap;
        }
    }
    // Without faults a message that another follows at once waits for it, and they go out in
    // one write (a reply's last group and its "<OK>").
    const bool plain = !merge && cuts.empty() && delay.count() == 0;
    if (!plain && !merge)
        flushMerged();
    pause(delay);
    if (FAborted.load())
        throw JobAborted();
    FTranscript.append(FJob, Direction::ToClient, bytes);
    if (merge) {
        FMerged.push_back(bytes);
        FMergedBytes += bytes.size();
        if (!cuts.empty())
            flushMerged();
        return;
    }
    // Held back while the client has no use for more than this before the rest.
    constexpr qsizetype HeldMessages = 256 * 1024;
    if (plain && (more || !FMerged.empty())) {
        FMerged.push_back(bytes);
        FMergedBytes += bytes.size();
        if (!more)
            flushMerged();
        else if (FMergedBytes > HeldMessages)
            flushMerged(MSG_MORE);
        return;
    }
    flushMerged();
    if (cuts.empty())
        writeAll(bytes.constData(), bytes.size(), more ? MSG_MORE : 0);
    else
        writePieces(bytes, std::move(cuts), gap);
}

} // namespace ts
