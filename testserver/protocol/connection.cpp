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
    if (::pipe2(FWake, O_NONBLOCK | O_CLOEXEC) != 0)
        FWake[0] = FWake[1] = -1;
}

Connection::~Connection()
{
    ::close(FFd);
    if (FWake[0] >= 0)
        ::close(FWake[0]);
    if (FWake[1] >= 0)
        ::close(FWake[1]);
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
    // be handed the same number while this one still polls it.
    ::shutdown(FFd, SHUT_RDWR);
    wake();
    std::lock_guard<std::mutex> lock(FPauseMutex);
    FPauseWake.notify_all();
}

void Connection::wake()
{
    if (FWake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] auto n = ::write(FWake[1], &c, 1);
    }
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

bool Connection::readMessage(ClientMessage &message, const std::function<bool()> &wakeUp, bool record,
                             std::chrono::milliseconds quietLimit)
{
    char buffer[65536];
    using Clock = std::chrono::steady_clock;
    const bool limited = quietLimit.count() > 0;
    const Clock::time_point deadline = limited ? Clock::now() + quietLimit : Clock::time_point::max();
    for (;;) {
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
                recordReceived(message);
            return true;
        case FrameReader::Status::Malformed:
            fail("malformed input from the client: " + error);
        case FrameReader::Status::NeedMore:
            break;
        }
        if (wakeUp && wakeUp())
            return false;
        // Held-back messages must go out before we wait for the client, or both sides wait.
        flushMerged();

        // The client usually answers within microseconds: a short poll before the wait.
        const ssize_t polled = FWait->receive(FFd, buffer, sizeof buffer, wakeUp);
        if (polled > 0) {
            FReader.feed(buffer, qsizetype(polled));
            continue;
        }
        if (polled == 0)
            fail("connection closed by the client");
        if (errno != EAGAIN)
            fail("connection failed: " + QByteArray(std::strerror(errno)));
        if (wakeUp && wakeUp())
            return false;

        // Waiting for the client alone (an answer to a callback, the next message of a
        // handshake without a time limit): the socket blocks, and the receive is the wait, one
        // system call for each message as the client's side has. abort() shuts the socket down,
        // which ends the receive as the wake-up pipe would end a poll.
        // A socket that does not block (EAGAIN) is waited for by the poll below.
        if (!wakeUp && !limited) {
            const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
            FWait->settled();
            if (n == 0)
                fail("connection closed by the client");
            if (n > 0) {
                FReader.feed(buffer, qsizetype(n));
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                fail("connection failed: " + QByteArray(std::strerror(errno)));
        }

        int waitMs = FWake[0] >= 0 ? -1 : 50;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                fail("nothing from the client for " + QByteArray::number(qint64(quietLimit.count()))
                     + " ms: connection closed");
            waitMs = waitMs < 0 ? int(std::min<qint64>(left, 1 << 30)) : std::min(waitMs, int(left));
        }
        pollfd fds[2] = {{FFd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        const int ready = ::poll(fds, FWake[0] >= 0 ? 2 : 1, waitMs);
        FWait->settled();
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            fail("poll failed");
        }
        if (FWake[0] >= 0 && (fds[1].revents & POLLIN)) {
            while (::read(FWake[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
            if (n == 0)
                fail("connection closed by the client");
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                fail("connection failed: " + QByteArray(std::strerror(errno)));
            }
            FReader.feed(buffer, qsizetype(n));
        }
    }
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
    while (size > 0) {
        if (FAborted.load())
            throw JobAborted();
        const ssize_t n = ::send(FFd, data, size_t(size), MSG_NOSIGNAL | flags);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write failed: " + QByteArray(std::strerror(errno)));
        }
        data += n;
        size -= n;
    }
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
