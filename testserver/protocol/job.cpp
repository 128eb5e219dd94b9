#include "testserver/protocol/job.h"

#include <charconv>
#include <exception>
#include <stdexcept>
#include <utility>

namespace ts {

namespace {

bool knownKind(const QByteArray &kind)
{
    static const QByteArray kinds[] = {"r", "w", "x", "k", "t", "fl", "si"};
    for (const QByteArray &k : kinds) {
        if (k == kind)
            return true;
    }
    return false;
}

QByteArray maxStringError(const char *what, qsizetype size)
{
    return QByteArray("<MAXSTRING>%ZQRVXD *") + what + " of " + QByteArray::number(size)
           + " bytes does not fit in one message";
}

} // namespace

QByteArray framedMessage(const QByteArray &tag, const QByteArray &id, QByteArray body)
{
    // One allocation at most: every group and callback goes through here.
    char digits[24];
    const auto counted = std::to_chars(digits, digits + sizeof digits, body.size());
    const qsizetype digitCount = counted.ptr - digits;
    const qsizetype headerSize = tag.size() + id.size() + 1 + digitCount + 1;
    // A body that is ours alone with room in front of it takes the header there: its bytes stay
    // where they are.
    if (body.isDetached() && body.data_ptr().freeSpaceAtBegin() >= headerSize) {
        QByteArray header;
        header.reserve(headerSize);
        header.append(tag).append(id).append(':').append(digits, digitCount).append('\0');
        body.prepend(header);
        return body;
    }
    QByteArray message;
    message.reserve(headerSize + body.size());
    message.append(tag).append(id).append(':').append(digits, digitCount).append('\0').append(body);
    return message;
}

QByteArray errorReplyHeader(const QByteArray &text)
{
    // A NUL would end the header early and turn the rest into bytes the client frames as
    // messages; an empty header is a lone NUL, which the client skips and then waits forever.
    QByteArray header = text;
    header.replace('\0', QByteArray());
    if (header.isEmpty())
        header = QByteArrayLiteral("<INTERNAL ERROR>empty error reply");
    if (header.size() > kMaxServerMessage - 1)
        header.truncate(kMaxServerMessage - 1);
    return header;
}

Job::Job(Setup setup) : FSetup(std::move(setup)) {}

Job::~Job() = default;

void Job::setIdle(bool idle)
{
    if (FIdle.exchange(idle) != idle && FSetup.stateChanged)
        FSetup.stateChanged();
}

void Job::checkAlive() const
{
    if (FSetup.connection->aborted())
        throw JobAborted();
}

void Job::run()
{
    Connection &connection = *FSetup.connection;
    try {
        for (;;) {
            deliverPushes();
            ClientMessage message;
            setIdle(true);
            const bool got = connection.readMessage(message, this, true,
                                                    FHadRequest ? FSetup.idleTimeout : FSetup.firstRequestTimeout);
            if (got && message.kind == ClientMessage::Kind::Request)
                FHadRequest = true;
            setIdle(false);
            if (got)
                dispatch(message);
        }
    } catch (const JobAborted &) {
    }
    setIdle(false);
    connection.abort();
    failPushes();
    try {
        if (FSetup.handler)
            FSetup.handler->jobEnded();
    } catch (...) {
        connection.note("handler failed while ending the job");
    }
}

void Job::dispatch(const ClientMessage &message)
{
    Connection &connection = *FSetup.connection;
    switch (message.kind) {
    case ClientMessage::Kind::Quit:
        connection.note("job ended by the client");
        connection.abort();
        throw JobAborted();
    case ClientMessage::Kind::Login:
        connection.send(FSetup.loginReply(message.text) + '\0');
        return;
    case ClientMessage::Kind::Request:
        runRequest(message);
        return;
    case ClientMessage::Kind::CallbackAnswer:
        connection.note("callback answer " + message.text + " while none is awaited: ignored");
        return;
    case ClientMessage::Kind::Connect:
        connection.note("connect message inside a job: ignored");
        return;
    }
}

void Job::runRequest(const ClientMessage &message)
{
    Connection &connection = *FSetup.connection;
    bool silent = false;
    bool drop = false;
    bool forced = false;
    QByteArray forcedReply;
    {
        const auto &faults = connection.faults();
        std::lock_guard<std::mutex> lock(faults->mutex);
        silent = faults->silent;
        // A fault set for a later request lets this one pass and counts it.
        const auto due = [](bool &armed, int &skip) {
            if (!armed)
                return false;
            if (skip > 0) {
                --skip;
                return false;
            }
            armed = false;
            return true;
        };
        drop = due(faults->dropAfterRequest, faults->dropSkip);
        if (!silent && !drop && due(faults->hasAnswer, faults->answerSkip)) {
            forced = true;
            forcedReply = std::exchange(faults->answer, QByteArray());
        }
    }
    if (drop) {
        connection.note("connection dropped after a request (fault injection)");
        connection.abort();
        throw JobAborted();
    }
    if (silent) {
        connection.note("silent: request not run");
        return;
    }

    // Pops the frame however the request ends, JobAborted included.
    struct FrameGuard {
        std::vector<Frame> &frames;
        ~FrameGuard() { frames.pop_back(); }
    };
    FFrames.push_back({message.name, message.name == "t", false});
    FrameGuard guard{FFrames};

    QByteArray reply; // empty: "<OK>"
    if (forced) {
        reply = errorReplyHeader(forcedReply);
    } else if (!knownKind(message.name)) {
        reply = QByteArrayLiteral("<INVALID TYPE>");
    } else if (int(FFrames.size()) > FSetup.maxNesting) {
        reply = QByteArrayLiteral("<FRAMESTACK>%ZQRVXD *requests nested too deeply");
    } else if (!FSetup.handler) {
        reply = QByteArrayLiteral("<NO JOB>");
    } else {
        try {
            FSetup.handler->handle(*this, message.name, message.body);
        } catch (const ErrorReply &e) {
            reply = errorReplyHeader(e.text);
        } catch (const JobAborted &) {
            throw;
        } catch (const std::exception &e) {
            reply = errorReplyHeader(QByteArray("<INTERNAL ERROR>") + e.what());
        }
        // A handler that swallowed JobAborted still has nobody to answer.
        checkAlive();
    }
    // A group still held closed the terminal phase already; it goes out with the answer.
    flushGroup(true);
    endTerminal();
    connection.send(reply.isEmpty() ? QByteArrayLiteral("<OK>\0") : reply + '\0');
}

void Job::flushGroup(bool more)
{
    if (!FPendingGroup.isEmpty())
        FSetup.connection->send(std::exchange(FPendingGroup, QByteArray()), more);
}

void Job::endTerminal()
{
    flushGroup();
    if (!FFrames.empty() && FFrames.back().terminalOpen) {
        FFrames.back().terminalOpen = false;
        FSetup.connection->send(QByteArray(1, '\0'));
    }
}

void Job::sendGroup(QByteArray value)
{
    checkAlive();
    const qsizetype valueSize = value.size();
    QByteArray message = framedMessage(QByteArrayLiteral("<GO ON>"), {}, std::move(value));
    if (message.size() > kMaxServerMessage)
        throw ErrorReply(maxStringError("group", valueSize));
    endTerminal();
    FPendingGroup = message;
}

void Job::terminalWrite(const QByteArray &bytes)
{
    checkAlive();
    if (FFrames.empty() || !FFrames.back().terminalOpen) {
        // Raw bytes outside the terminal phase would be read as framed messages by the client.
        if (!FFrames.empty() && !FFrames.back().discardNoted && !bytes.isEmpty()) {
            FFrames.back().discardNoted = true;
            FSetup.connection->note("terminal output outside the terminal phase discarded");
        }
        return;
    }
    flushGroup();
    // A NUL would end the terminal phase early; the rest of the output would then be framed.
    QByteArray raw = bytes;
    raw.replace('\0', QByteArray());
    FSetup.connection->send(raw);
}

QByteArray Job::callback(int id, const QByteArray &body)
{
    checkAlive();
    const QByteArray message = framedMessage(QByteArrayLiteral("<CALLBACK>"), QByteArray::number(id), body);
    if (message.size() > kMaxServerMessage)
        throw ErrorReply(maxStringError("callback", body.size()));
    endTerminal();
    FSetup.connection->send(message);
    if (id < 1)
        return {};
    return awaitAnswer(id);
}

void Job::serverEvent(int id, const QByteArray &listBody)
{
    checkAlive();
    const QByteArray message = framedMessage(QByteArrayLiteral("<ONMSGCALLBACK>"), QByteArray::number(id), listBody);
    if (message.size() > kMaxServerMessage)
        throw ErrorReply(maxStringError("event", listBody.size()));
    endTerminal();
    FSetup.connection->send(message);
    if (id >= 1)
        awaitAnswer(id);
}

QByteArray Job::awaitAnswer(int id)
{
    Connection &connection = *FSetup.connection;
    for (;;) {
        ClientMessage message;
        connection.readMessage(message);
        if (message.kind == ClientMessage::Kind::CallbackAnswer) {
            if (message.id == id)
                return message.body;
            connection.note("callback answer " + message.text + " while " + QByteArray::number(id)
                            + " is awaited: ignored");
            continue;
        }
        // The client's callback handler may send requests of its own: they run here, nested.
        dispatch(message);
    }
}

void Job::checkpoint()
{
    Connection &connection = *FSetup.connection;
    if (connection.aborted())
        throw JobAborted();
    // The socket is looked at every 50 ms or so; reading the clock only every eighth call keeps
    // a tight loop's cost down to a counter.
    if ((++FCheckpoints & 7) != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastPeerCheck < std::chrono::milliseconds(50))
        return;
    FLastPeerCheck = now;
    if (connection.peerGone()) {
        connection.note("the client has gone: its running request is stopped");
        connection.abort();
        throw JobAborted();
    }
}

QByteArray Job::pushMessage(const Push &push)
{
    const QByteArray tag = push.event ? QByteArrayLiteral("<ONMSGCALLBACK>") : QByteArrayLiteral("<CALLBACK>");
    return framedMessage(tag, QByteArray::number(push.id), push.body);
}

bool Job::park()
{
    {
        std::lock_guard<std::mutex> lock(FPushMutex);
        if (FPushWaiting.load())
            return false;
        FParked = true;
    }
    // Told outside the lock: whoever is told looks at the job under a lock of its own.
    if (FSetup.stateChanged)
        FSetup.stateChanged();
    return true;
}

bool Job::resumed()
{
    std::lock_guard<std::mutex> lock(FPushMutex);
    FParked = false;
    return FPushWaiting.load();
}

bool Job::queuePush(Push &push)
{
    std::lock_guard<std::mutex> lock(FPushMutex);
    if (FEnded)
        return false;
    if (!FParked || FPushWaiting.load()) {
        // The job is busy (or a push before this one is still to be answered): it sends the
        // push itself as soon as it can.
        FPushes.push_back(std::move(push));
        FPushWaiting = true;
        return true;
    }
    // The job waits in a receive that only the client ends: the push goes out from here, as the
    // job would send it, and the lock keeps the job from going on until it has. This thread must
    // not wait for another job's client: what the socket does not take at once the job writes
    // when its wait next ends (within Connection::kWakeInterval). Nor does it sleep under the
    // lock: a push that the job's fault settings would delay is left to the job, which sends it
    // when its wait next ends.
    Connection::NoWaitSend sent = Connection::NoWaitSend::Refused;
    try {
        sent = FSetup.connection->sendWithoutWaiting(pushMessage(push));
    } catch (const JobAborted &) {
        push.answer.set_exception(std::make_exception_ptr(std::runtime_error("the job ended before the push")));
        return true;
    }
    if (sent == Connection::NoWaitSend::Refused) {
        FPushes.push_back(std::move(push));
        FPushWaiting = true;
        return true;
    }
    if (push.id >= 1 || sent == Connection::NoWaitSend::PartKept) {
        // Its answer, or (an event) the rest of it, is still to come: the job finishes it, and
        // a job that ends first fails it rather than report it delivered.
        FAwaited.emplace(std::move(push));
        FPushWaiting = true;
    } else {
        push.answer.set_value(QByteArray());
    }
    return true;
}

void Job::deliverPushes()
{
    // Looked at before every request: without a push waiting it costs no lock.
    if (!FPushWaiting.load())
        return;
    // The rest of a push that another thread began to write comes first.
    FSetup.connection->flushUnsent();
    for (;;) {
        Push push;
        bool sent = false;
        {
            std::lock_guard<std::mutex> lock(FPushMutex);
            if (FAwaited) {
                push = std::move(*FAwaited);
                FAwaited.reset();
                sent = true;
            } else if (FPushes.empty()) {
                FPushWaiting = false;
                return;
            } else {
                push = std::move(FPushes.front());
                FPushes.pop_front();
            }
        }
        try {
            if (!sent) {
                flushGroup();
                FSetup.connection->send(pushMessage(push));
            }
            QByteArray answer;
            if (push.id >= 1)
                answer = awaitAnswer(push.id);
            push.answer.set_value(push.event ? QByteArray() : answer);
        } catch (const JobAborted &) {
            push.answer.set_exception(std::make_exception_ptr(std::runtime_error("the job ended before the answer")));
            throw;
        }
    }
}

void Job::failPushes()
{
    std::deque<Push> left;
    std::optional<Push> awaited;
    {
        std::lock_guard<std::mutex> lock(FPushMutex);
        FEnded = true;
        FParked = false;
        left.swap(FPushes);
        awaited.swap(FAwaited);
    }
    if (awaited)
        awaited->answer.set_exception(std::make_exception_ptr(std::runtime_error("the job ended before the answer")));
    for (Push &push : left)
        push.answer.set_exception(std::make_exception_ptr(std::runtime_error("the job ended before the push")));
}

} // namespace ts
