// The reply reader and the request loop of TMConnect: cutting messages from the receive buffer,
// serving replies, callbacks and events until a request is finished, the busy counter that
// switches the socket between its two modes, and the messages the server pushes between requests.
//
// Every byte received goes into one receive buffer, whoever reads it: a request, a nested request
// inside a callback handler, or the idle notification. Whatever follows the message a reader
// needed stays there for the next reader, so nothing read is ever lost, and a message that arrives
// in pieces is completed by the next read whichever of them that is.

#include "core/mconnect.h"

#include "core/cachelist.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <QElapsedTimer>

#include <charconv>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

using namespace replyframe;

namespace {

// Control bytes of the error context written as ObjectScript $C() pieces, so that the message
// stays one readable line.
QByteArray escapeControls(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32)
            out += "_$C(" + QByteArray::number(u) + ")_";
        else
            out += c;
    }
    return out;
}

// The body of a reply (its bytes after the header's NUL, up to its end) sharing the reply's
// buffer: a group may be a whole reply's worth of BLOB blocks, which is not copied again. The
// body ends where the reply does, so it is NUL-terminated like any byte array.
QByteArray bodyOf(QByteArray reply)
{
    const QByteArrayView part = replyframe::body(reply);
    if (part.isEmpty())
        return QByteArray();
    if (!reply.data_ptr().d_ptr())
        return part.toByteArray(); // raw data that the reply does not own
    QByteArray::DataPointer shared = std::move(reply.data_ptr()); // the reply's hold, taken over
    shared.ptr += part.data() - shared.ptr;
    shared.size = part.size();
    return QByteArray(std::move(shared));
}

} // namespace

// ---- Taking and reading messages -----------------------------------------------------------

bool TMConnect::TakeMessage()
{
    if (FState == ReaderState::Terminal)
        return false;
    switch (FFramer.take(FReply)) {
    case ReplyFramer::Status::Message:
        return true;
    case ReplyFramer::Status::Oversized:
        // The server promised never to send such a message: a protocol fault, reported at once.
        raiseOversizedReply();
    case ReplyFramer::Status::NeedMore:
        break;
    }
    return false;
}

QByteArray TMConnect::takeTerminalOutput()
{
    bool ended = false;
    const QByteArray text = FFramer.takeRaw(ended);
    // After the NUL that ends the output, what follows is framed again.
    if (ended)
        FState = ReaderState::Normal;
    FReply = QByteArrayLiteral("<TERMINAL>") + '\0' + text;
    return FReply;
}

void TMConnect::raiseOversizedReply()
{
    closeConnection();
    throw EMConnectError(QStringLiteral("The server sent a message longer than the receive buffer (%1 bytes); "
                                        "the connection was closed.")
                             .arg(ReceiveBufferSize),
                         ceBadFormat);
}

QByteArray TMConnect::ReadMessage()
{
    FReply.clear();
    // Bytes already buffered are served first, terminal output included.
    if (FState == ReaderState::Terminal) {
        if (FFramer.fill() > 0)
            return takeTerminalOutput();
    } else if (TakeMessage()) {
        return FReply;
    }
    if (!FSocket->Active())
        RaiseSocketError(10057);

    // A silent server ends the read after TimeOut milliseconds without data; a connection that
    // closes or fails ends it at once with the socket error, so nothing spins or hangs. Each
    // receive waits itself (no separate readiness call): a reply costs one system call.
    QElapsedTimer sinceData;
    sinceData.start();
    for (;;) {
        const qint64 left = qint64(FTimeOut) - sinceData.elapsed();
        if (left <= 0)
            break;
        const int got = FSocket->receiveWithin(FFramer.freeSpace(), FFramer.freeSize(), int(left));
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            RaiseSocketError(winSockErrorFromErrno(errno));
        }
        if (got == 0)
            RaiseSocketError(10054); // the server closed the connection
        FFramer.commit(got);
        sinceData.restart();
        if (FState == ReaderState::Terminal)
            return takeTerminalOutput();
        if (TakeMessage())
            return FReply;
    }
    // The reply may still come; read later it would answer the wrong request, so this connection
    // is finished.
    closeConnection();
    userPrompts()->information(QStringLiteral("Server does not response."));
    FReply.clear();
    return FReply;
}

// ---- Sending -------------------------------------------------------------------------------

bool TMConnect::SendBuffer(const QByteArray &message)
{
    if (!FSocket->Active()) {
        ConnectError(ceSocketNotConnected);
        return false;
    }
    FLastSent = message;
    bool timedOut = false;
    if (FSocket->SendAll(message, FTimeOut, &timedOut))
        return true;
    // Socket errors have been raised on the way; what is left is a server that stopped reading.
    // Part of the message may be out, so the stream can no longer be trusted.
    closeConnection();
    ConnectError(ceDataNotSended);
    return false;
}

void TMConnect::answerCallback(const QByteArray &id, const QByteArray &answer)
{
    BusyGuard busy(*this);
    // Built in one allocation: every callback the server awaits is answered through here.
    char digits[24];
    const auto counted = std::to_chars(digits, digits + sizeof digits, answer.size());
    static constexpr QByteArrayView tag("<CALLBACK>");
    QByteArray message;
    message.reserve(tag.size() + id.size() + 1 + (counted.ptr - digits) + 1 + answer.size());
    message.append(tag).append(id).append(':').append(digits, counted.ptr - digits).append('\0').append(answer);
    SendBuffer(message);
}

// ---- The request loop ----------------------------------------------------------------------

QByteArray TMConnect::Transact(const QByteArray &message)
{
    if (!SendBuffer(message))
        return QByteArray();
    if (FWhileWaiting) {
        // Taken first: a request of its own may not run it again.
        const std::function<void()> work = std::move(FWhileWaiting);
        FWhileWaiting = nullptr;
        work();
    }

    bool continueReading = true;
    int groups = 0;
    QByteArray held;
    QByteArray lastCallback;
    bool haveCallback = false;
    // After an OnGroupRead handler stopped the request, the rest of its replies are still read
    // (and not shown), so that they cannot be taken for the answer of the next request.
    bool draining = false;
    QByteArray stoppedReply;

    for (;;) {
        const QByteArray reply = ReadMessage();
        if (reply.size() == 1 && reply.at(0) == '\0')
            continue;
        // Views into reply, which holds its bytes whatever nested requests do to FReply.
        const QByteArrayView header = replyframe::header(reply);
        const QByteArrayView tag = replyframe::tag(header);

        if (tag == "<TERMINAL>") {
            if (OnTerminalOutput)
                OnTerminalOutput(this, body(reply).toByteArray());
            continue;
        }
        if (tag == "<OK>") {
            FReply = draining ? stoppedReply : held;
            return FReply;
        }
        if (tag == "<GO ON>") {
            if (draining)
                continue;
            if (groups > 0 && OnGroupRead) {
                OnGroupRead(this, held, continueReading);
                if (!continueReading) {
                    stoppedReply = reply;
                    draining = true;
                    continue;
                }
            }
            held = bodyOf(reply);
            ++groups;
            continue;
        }
        if (tag == "<CALLBACK>") {
            const QByteArrayView id = callbackId(header);
            QByteArray answer;
            if (OnCallback) {
                lastCallback = body(reply).toByteArray();
                haveCallback = true;
                OnCallback(this, lastCallback, answer);
            }
            if (idNumber(id) >= 1) {
                answerCallback(id.toByteArray(), answer);
                if (!FActive)
                    return QByteArray(); // the answer could not be sent (reported)
            }
            continue;
        }
        if (tag == "<ONMSGCALLBACK>") {
            const QByteArrayView id = callbackId(header);
            lastCallback = body(reply).toByteArray();
            haveCallback = true;
            const TCacheList list(lastCallback);
            if (OnServerEvent)
                OnServerEvent(this, list.GetPiece(1), list.GetPiece(2));
            if (idNumber(id) >= 1) {
                answerCallback(id.toByteArray(), QByteArray());
                if (!FActive)
                    return QByteArray();
            }
            continue;
        }

        // An error reply, or nothing at all after a time-out.
        if (reply.contains("ZBRKF") && !FRaiseBreakFlowError) {
            FReply = reply;
            return FReply;
        }
        QByteArray context;
        if (haveCallback)
            context += "Last SuccessFull CallBack: " + escapeControls(lastCallback);
        context += " Last Executed Command: " + escapeControls(FLastSent);
        QByteArray text = reply;
        if (text.endsWith('\0'))
            text.chop(1);
        throw EMConnectError(
            QStringLiteral("Internal Cache' error: '%1' while executing %2").arg(fromServer(text), fromServer(context)));
    }
}

// ---- Busy counter and pushed messages ------------------------------------------------------

void TMConnect::SetBusy(bool busy)
{
    if (busy)
        ++FBusy;
    else if (FBusy > 0)
        --FBusy;
    try {
        FSocket->SetBlockMode(FBusy > 0 ? bmBlocking : bmNonBlocking);
    } catch (...) {
        userPrompts()->information(QStringLiteral("Failed to change blockmode!"));
    }
    if (FBusy == 0)
        schedulePendingServe();
}

bool TMConnect::socketReadable() const
{
    if (!FSocket->Active())
        return false;
    pollfd p{FSocket->Handle(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

// What arrived while a request ran but belongs to no request (bytes behind its "<OK>", a push
// that came in the same read) is served from the event loop as soon as the connection is idle,
// as a fresh notification would. Bytes still in the socket need no look here while the read
// notification is on: it reports them by itself, and the look would cost every request a system
// call.
void TMConnect::schedulePendingServe()
{
    if (FServeQueued
        || (FFramer.fill() == 0 && (FSocket->readNotificationOn() || !socketReadable())))
        return;
    FServeQueued = true;
    QMetaObject::invokeMethod(this, [this] { servePending(); }, Qt::QueuedConnection);
}

void TMConnect::servePending()
{
    FServeQueued = false;
    if (FBusy > 0 || !FSocket->Active())
        return;
    DispatchPushed();
    if (FBusy == 0 && socketReadable())
        SocketRead();
}

void TMConnect::SocketRead()
{
    if (FBusy > 0 || !FSocket->Active())
        return;
    if (FFramer.freeSize() > 0) {
        ssize_t got;
        do {
            got = ::recv(FSocket->Handle(), FFramer.freeSpace(), size_t(FFramer.freeSize()), MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            // The server ended the connection while we were idle: the job is gone, and the next
            // request reports that instead of talking to nobody.
            closeConnection();
            return;
        }
        FFramer.commit(int(got));
    }
    DispatchPushed();
}

void TMConnect::DispatchPushed()
{
    while (FBusy == 0 && FState == ReaderState::Normal && TakeMessage()) {
        // A handler may send requests of its own, which replace FReply.
        const QByteArray reply = FReply;
        const QByteArrayView header = replyframe::header(reply);
        const QByteArrayView tag = replyframe::tag(header);
        if (tag == "<CALLBACK>") {
            const QByteArrayView id = callbackId(header);
            QByteArray answer;
            if (OnCallback)
                OnCallback(this, body(reply).toByteArray(), answer);
            if (idNumber(id) >= 1)
                answerCallback(id.toByteArray(), answer);
        } else if (tag == "<ONMSGCALLBACK>") {
            const QByteArrayView id = callbackId(header);
            const TCacheList list(body(reply).toByteArray());
            if (OnServerEvent)
                OnServerEvent(this, list.GetPiece(1), list.GetPiece(2));
            if (idNumber(id) >= 1)
                answerCallback(id.toByteArray(), QByteArray());
        }
        // Anything else has no request to belong to and is dropped.
    }
}
