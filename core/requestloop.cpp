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

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

struct Frame {
    QByteArray header; // up to the first NUL
    QByteArray tag;    // "<" ... ">" of the header
    QByteArray body;   // after the first NUL
};

QByteArray tagOf(QByteArrayView header)
{
    const qsizetype lt = header.indexOf('<');
    if (lt < 0)
        return QByteArray();
    const qsizetype gt = header.indexOf('>', lt);
    return gt < 0 ? QByteArray() : header.sliced(lt, gt - lt + 1).toByteArray();
}

Frame frameOf(const QByteArray &reply)
{
    Frame f;
    const qsizetype nul = reply.indexOf('\0');
    f.header = nul < 0 ? reply : reply.left(nul);
    f.body = nul < 0 ? QByteArray() : reply.mid(nul + 1);
    f.tag = tagOf(f.header);
    return f;
}

// The callback id: the text between the first ">" and the first ":" after it.
QByteArray idOf(const QByteArray &header)
{
    const qsizetype gt = header.indexOf('>');
    if (gt < 0)
        return QByteArray();
    const qsizetype colon = header.indexOf(':', gt + 1);
    return colon < 0 ? header.mid(gt + 1) : header.mid(gt + 1, colon - gt - 1);
}

int idNumber(const QByteArray &id)
{
    bool ok = false;
    const int n = id.toInt(&ok);
    return ok ? n : 0;
}

bool hasBody(QByteArrayView tag)
{
    return tag == "<GO ON>" || tag == "<CALLBACK>" || tag == "<ONMSGCALLBACK>";
}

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

} // namespace

// ---- Taking and reading messages -----------------------------------------------------------

bool TMConnect::TakeMessage()
{
    if (FState == ReaderState::Terminal || FFill == 0)
        return false;
    const char *b = FBuffer.constData();
    const auto *nul = static_cast<const char *>(std::memchr(b, 0, size_t(FFill)));
    if (!nul) {
        if (FFill >= ReceiveBufferSize)
            raiseOversizedReply();
        return false;
    }
    const int headerLength = int(nul - b);
    const QByteArrayView header(b, headerLength);
    qint64 bodyLength = 0;
    if (hasBody(tagOf(header))) {
        const qsizetype gt = header.indexOf('>');
        const qsizetype colon = header.indexOf(':', gt + 1);
        if (colon >= 0) {
            bool ok = false;
            bodyLength = header.sliced(colon + 1).toByteArray().toLongLong(&ok);
            if (!ok || bodyLength < 0)
                bodyLength = 0;
        }
    }
    // A message that cannot fit would wait for ever: the server promised never to send one, so
    // it is a protocol fault, reported at once.
    if (bodyLength > ReceiveBufferSize - headerLength - 1)
        raiseOversizedReply();
    const int total = headerLength + 1 + int(bodyLength);
    if (total > FFill)
        return false;
    FReply = QByteArray(b, total);
    std::memmove(FBuffer.data(), FBuffer.constData() + total, size_t(FFill - total));
    FFill -= total;
    return true;
}

QByteArray TMConnect::takeTerminalOutput()
{
    const char *b = FBuffer.constData();
    const auto *nul = static_cast<const char *>(std::memchr(b, 0, size_t(FFill)));
    const int length = nul ? int(nul - b) : FFill;
    const QByteArray text(b, length);
    if (nul) {
        // The output is finished; what follows the NUL is framed again.
        FState = ReaderState::Normal;
        const int used = length + 1;
        std::memmove(FBuffer.data(), FBuffer.constData() + used, size_t(FFill - used));
        FFill -= used;
    } else {
        FFill = 0;
    }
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
        if (FFill > 0)
            return takeTerminalOutput();
    } else if (TakeMessage()) {
        return FReply;
    }
    if (!FSocket->Active())
        RaiseSocketError(10057);

    // A silent server ends the read after TimeOut milliseconds without data; a connection that
    // closes or fails ends it at once with the socket error, so nothing spins or hangs.
    QElapsedTimer sinceData;
    sinceData.start();
    // The first receive is tried before waiting: replies often are there already, and a wait
    // that is not needed costs a system call per message.
    bool wait = false;
    for (;;) {
        const qint64 left = qint64(FTimeOut) - sinceData.elapsed();
        if (left <= 0)
            break;
        if (wait) {
            pollfd p{FSocket->Handle(), POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready == 0)
                continue;
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                RaiseSocketError(winSockErrorFromErrno(errno));
            }
        }
        wait = true;
        const ssize_t got = ::recv(FSocket->Handle(), FBuffer.data() + FFill, size_t(ReceiveBufferSize - FFill),
                                   MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            RaiseSocketError(winSockErrorFromErrno(errno));
        }
        if (got == 0)
            RaiseSocketError(10054); // the server closed the connection
        FFill += int(got);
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
    SendBuffer(QByteArrayLiteral("<CALLBACK>") + id + ':' + QByteArray::number(answer.size()) + '\0' + answer);
}

// ---- The request loop ----------------------------------------------------------------------

QByteArray TMConnect::Transact(const QByteArray &message)
{
    if (!SendBuffer(message))
        return QByteArray();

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
        const Frame f = frameOf(reply);

        if (f.tag == "<TERMINAL>") {
            if (OnTerminalOutput)
                OnTerminalOutput(this, f.body);
            continue;
        }
        if (f.tag == "<OK>") {
            FReply = draining ? stoppedReply : held;
            return FReply;
        }
        if (f.tag == "<GO ON>") {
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
            held = f.body;
            ++groups;
            continue;
        }
        if (f.tag == "<CALLBACK>") {
            const QByteArray id = idOf(f.header);
            QByteArray answer;
            if (OnCallback) {
                lastCallback = f.body;
                haveCallback = true;
                OnCallback(this, f.body, answer);
            }
            if (idNumber(id) >= 1) {
                answerCallback(id, answer);
                if (!FActive)
                    return QByteArray(); // the answer could not be sent (reported)
            }
            continue;
        }
        if (f.tag == "<ONMSGCALLBACK>") {
            const QByteArray id = idOf(f.header);
            lastCallback = f.body;
            haveCallback = true;
            const TCacheList list(f.body);
            if (OnServerEvent)
                OnServerEvent(this, list.GetPiece(1), list.GetPiece(2));
            if (idNumber(id) >= 1) {
                answerCallback(id, QByteArray());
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
// as a fresh notification would.
void TMConnect::schedulePendingServe()
{
    if (FServeQueued || (FFill == 0 && !socketReadable()))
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
    if (FFill < ReceiveBufferSize) {
        ssize_t got;
        do {
            got = ::recv(FSocket->Handle(), FBuffer.data() + FFill, size_t(ReceiveBufferSize - FFill), MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            // The server ended the connection while we were idle: the job is gone, and the next
            // request reports that instead of talking to nobody.
            closeConnection();
            return;
        }
        FFill += int(got);
    }
    DispatchPushed();
}

void TMConnect::DispatchPushed()
{
    while (FBusy == 0 && FState == ReaderState::Normal && TakeMessage()) {
        const Frame f = frameOf(FReply);
        if (f.tag == "<CALLBACK>") {
            const QByteArray id = idOf(f.header);
            QByteArray answer;
            if (OnCallback)
                OnCallback(this, f.body, answer);
            if (idNumber(id) >= 1)
                answerCallback(id, answer);
        } else if (f.tag == "<ONMSGCALLBACK>") {
            const QByteArray id = idOf(f.header);
            const TCacheList list(f.body);
            if (OnServerEvent)
                OnServerEvent(this, list.GetPiece(1), list.GetPiece(2));
            if (idNumber(id) >= 1)
                answerCallback(id, QByteArray());
        }
        // Anything else has no request to belong to and is dropped.
    }
}
