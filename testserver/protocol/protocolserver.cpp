#include "testserver/protocol/protocolserver.h"

#include "testserver/protocol/connection.h"
#include "testserver/protocol/job.h"
#include "testserver/protocol/listener.h"
#include "testserver/protocol/logonlist.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ts {

namespace {

// The answer to a connection the server will not serve (too many jobs, no descriptors left).
const QByteArray kNoJob = QByteArrayLiteral("<NO JOB>") + '\0';

// Ended jobs whose slots are kept for waitForJobEnd(); older ones are forgotten.
constexpr std::size_t kEndedSlotsKept = 1024;

// A refused connection is kept (write side shut) until the client has read the refusal and
// closed, so that its connect message does not meet a closed socket and reset the refusal away.
constexpr auto kRefusalLinger = std::chrono::seconds(2);
constexpr std::size_t kMaxLingering = 64;

// After an accept that failed for lack of descriptors or memory, the listener rests this long
// instead of being woken again and again by the same waiting connection.
constexpr auto kAcceptPause = std::chrono::milliseconds(200);

// Descriptors that must stay free after a connection is taken on: the jobs' own work (files,
// the data file's save, the runtime's internals) needs some.
constexpr int kReservedDescriptors = 8;

// True when at least n more descriptors can be opened now (tried with copies of fd).
bool descriptorsLeft(int fd, int n)
{
    int probes[kReservedDescriptors];
    int opened = 0;
    while (opened < n && (probes[opened] = ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) >= 0)
        ++opened;
    for (int i = 0; i < opened; ++i)
        ::close(probes[i]);
    return opened == n;
}

std::future<QByteArray> failedFuture(const std::string &why)
{
    std::promise<QByteArray> promise;
    promise.set_exception(std::make_exception_ptr(std::runtime_error(why)));
    return promise.get_future();
}

} // namespace

struct ProtocolServer::Private {
    struct Worker {
        std::shared_ptr<Connection> connection;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    struct Slot {
        std::shared_ptr<FaultState> faults = std::make_shared<FaultState>();
        std::shared_ptr<Job> job;
        std::shared_ptr<Connection> connection;
        bool ended = false;
    };

    ProtocolServerOptions options;
    Transcript transcript;
    std::uint16_t port = 0;
    std::uint16_t redirectPort = 0;
    int listenFd = -1;
    int redirectFd = -1;
    int wake[2] = {-1, -1};
    std::thread listener;
    std::atomic<bool> stopping{false};
    bool started = false;

    // Slots, handshake settings, pending redirects and counters.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<int, Slot> slots;
    std::map<int, JobInfo> pendingRedirects;
    int nextJob = 1;
    int nextSession = 1;

    mutable std::mutex workersMutex;
    std::list<std::unique_ptr<Worker>> workers;

    // Listener thread only: refused connections waiting for their client to close, and a
    // descriptor held back to answer connections when every other one is in use.
    struct Lingering {
        int fd;
        std::chrono::steady_clock::time_point until;
    };
    std::vector<Lingering> lingering;
    int spareFd = -1;

    Slot &slot(int job) { return slots[job]; } // under mutex

    void notifyChanged()
    {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }

    // Waits until the job exists and is in the state `is` tells.
    bool waitForJob(int job, std::chrono::milliseconds timeout, bool (Job::*is)() const)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] {
            auto it = slots.find(job);
            return it != slots.end() && it->second.job && ((*it->second.job).*is)();
        });
    }

    void listen();
    bool accept(int listenerFd, bool redirect);
    bool acceptWithSpare(int listenerFd);
    void refuse(int fd, const QByteArray &why);
    void serveLingering(const std::vector<pollfd> &fds, std::size_t first);
    void reapLocked();
    void wakeListener();
    void forgetEndedSlots(); // under mutex
    void serveMain(const std::shared_ptr<Connection> &shared);
    void serveRedirect(const std::shared_ptr<Connection> &shared);
    void runJob(const std::shared_ptr<Connection> &connection, int job, JobInfo info,
                std::unique_ptr<RequestHandler> handler, const QByteArray &firstReply);
    void drainUntilClosed(Connection &connection);
    QByteArray loginReply(int job, const QByteArray &jobText);
    std::unique_ptr<RequestHandler> makeHandler(const JobInfo &info, Connection &connection);
    std::future<QByteArray> push(int job, bool event, int id, const QByteArray &body);
    template<typename F> void withFaults(int job, F change);
};

void ProtocolServer::Private::listen()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point pausedUntil{};
    std::vector<pollfd> fds;
    for (;;) {
        // Checked before every wait too: draining the wake-up pipe may have taken stop()'s byte
        // along with a worker's, and the wait would then never end.
        if (stopping.load())
            break;
        const Clock::time_point now = Clock::now();
        const bool paused = now < pausedUntil;
        fds.clear();
        fds.push_back({wake[0], POLLIN, 0});
        fds.push_back({paused ? -1 : listenFd, POLLIN, 0});
        fds.push_back({paused ? -1 : redirectFd, POLLIN, 0});
        const std::size_t firstLingering = fds.size();
        Clock::time_point next = paused ? pausedUntil : Clock::time_point::max();
        for (const Lingering &l : lingering) {
            fds.push_back({l.fd, POLLIN, 0});
            next = std::min(next, l.until);
        }
        int timeout = -1;
        if (next != Clock::time_point::max())
            timeout = int(std::clamp<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1,
                                             0, 60000));
        if (::poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR)
            break;
        if (stopping.load())
            break;
        if (fds[0].revents & POLLIN) {
            // A worker has ended (or stop() calls): finished connections are cleaned up now, not
            // at the next accept.
            char drained[64];
            while (::read(wake[0], drained, sizeof drained) > 0) {
            }
            std::lock_guard<std::mutex> lock(workersMutex);
            reapLocked();
        }
        bool ok = true;
        if (fds[1].revents & POLLIN)
            ok = accept(listenFd, false);
        if (ok && (fds[2].revents & POLLIN))
            ok = accept(redirectFd, true);
        if (!ok)
            pausedUntil = Clock::now() + kAcceptPause;
        serveLingering(fds, firstLingering);
    }
    for (const Lingering &l : lingering)
        ::close(l.fd);
    lingering.clear();
}

void ProtocolServer::Private::serveLingering(const std::vector<pollfd> &fds, std::size_t first)
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<Lingering> kept;
    for (std::size_t i = 0; i < lingering.size(); ++i) {
        const Lingering &l = lingering[i];
        bool done = now >= l.until;
        const std::size_t at = first + i;
        if (!done && at < fds.size() && fds[at].fd == l.fd && (fds[at].revents & (POLLIN | POLLHUP | POLLERR))) {
            char ignored[4096];
            for (;;) {
                const ssize_t n = ::recv(l.fd, ignored, sizeof ignored, MSG_DONTWAIT);
                if (n > 0)
                    continue;
                done = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
                break;
            }
        }
        if (done)
            ::close(l.fd);
        else
            kept.push_back(l);
    }
    lingering.swap(kept);
}

void ProtocolServer::Private::refuse(int fd, const QByteArray &why)
{
    transcript.append(0, TranscriptEntry::Direction::Note, "connection refused: " + why);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    [[maybe_unused]] const auto sent = ::send(fd, kNoJob.constData(), size_t(kNoJob.size()), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // Kept only while descriptors are plentiful: a refusal must not use up the reserve.
    if (!descriptorsLeft(fd, kReservedDescriptors)) {
        ::close(fd);
        return;
    }
    if (lingering.size() >= kMaxLingering) {
        ::close(lingering.front().fd);
        lingering.erase(lingering.begin());
    }
    lingering.push_back({fd, std::chrono::steady_clock::now() + kRefusalLinger});
}

bool ProtocolServer::Private::acceptWithSpare(int listenerFd)
{
    // Every descriptor is in use: the one held back takes the waiting connection just long
    // enough to refuse it, so that it leaves the queue instead of waking the listener for ever.
    if (spareFd < 0)
        return false;
    ::close(spareFd);
    spareFd = -1;
    const int fd = ::accept4(listenerFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
        transcript.append(0, TranscriptEntry::Direction::Note, "connection refused: no descriptor left");
        [[maybe_unused]] const auto sent = ::send(fd, kNoJob.constData(), size_t(kNoJob.size()), MSG_NOSIGNAL);
        ::close(fd);
    }
    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd >= 0 && spareFd >= 0;
}

void ProtocolServer::Private::reapLocked()
{
    for (auto it = workers.begin(); it != workers.end();) {
        if ((*it)->done.load()) {
            (*it)->thread.join();
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

void ProtocolServer::Private::wakeListener()
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(wake[1], &c, 1);
}

bool ProtocolServer::Private::accept(int listenerFd, bool redirect)
{
    const int fd = ::accept4(listenerFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE)
            return acceptWithSpare(listenerFd);
        // Out of memory for sockets: rest; anything else (the client gave up, a signal) passes.
        return errno != ENOBUFS && errno != ENOMEM;
    }
    std::lock_guard<std::mutex> lock(workersMutex);
    reapLocked();
    if (int(workers.size()) >= options.maxJobs) {
        refuse(fd, QByteArray::number(qsizetype(workers.size())) + " connections are served already");
        return true;
    }
    // A job needs a few descriptors besides its socket.
    if (!descriptorsLeft(fd, kReservedDescriptors)) {
        refuse(fd, "too few descriptors left");
        return true;
    }
    // Small messages go out at once; the fault injection relies on the pieces it writes leaving
    // as written.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (options.sendBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &options.sendBuffer, sizeof options.sendBuffer);
    auto connection = std::make_shared<Connection>(fd, transcript, options.maxClientBody);

    if (!redirect) {
        std::lock_guard<std::mutex> slotsLock(mutex);
        const int job = nextJob++;
        connection->setJob(job, slot(job).faults);
    }
    auto worker = std::make_unique<Worker>();
    Worker *w = worker.get();
    w->connection = connection;
    try {
        w->thread = std::thread([this, w, redirect] {
            if (redirect)
                serveRedirect(w->connection);
            else
                serveMain(w->connection);
            w->connection->abort();
            w->done = true;
            wakeListener();
        });
    } catch (const std::system_error &) {
        // No thread to be had: the client hears so, and the listener rests a moment.
        connection->note("connection refused: no thread for its job");
        [[maybe_unused]] const auto sent = ::send(fd, kNoJob.constData(), size_t(kNoJob.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        connection->abort();
        return false;
    }
    workers.push_back(std::move(worker));
    return true;
}

std::unique_ptr<RequestHandler> ProtocolServer::Private::makeHandler(const JobInfo &info, Connection &connection)
{
    if (!options.handlerFactory)
        return {};
    try {
        return options.handlerFactory(info);
    } catch (const std::exception &e) {
        connection.note(QByteArray("handler could not be made: ") + e.what());
        return {};
    }
}

QByteArray ProtocolServer::Private::loginReply(int job, const QByteArray &jobText)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!options.loginRefusal.isEmpty())
        return options.loginRefusal;
    if (jobText != QByteArray::number(job))
        return QByteArrayLiteral("<INVALID TYPE>");
    return "<OK>:" + QByteArray::number(nextSession++);
}

void ProtocolServer::Private::drainUntilClosed(Connection &connection)
{
    ClientMessage message;
    for (;;) {
        connection.readMessage(message);
        connection.note("message after the handshake ignored");
    }
}

void ProtocolServer::Private::serveMain(const std::shared_ptr<Connection> &shared)
{
    Connection &connection = *shared;
    const int job = connection.job();
    try {
        ClientMessage message;
        connection.readMessage(message, {}, true, options.handshakeTimeout);
        if (message.kind != ClientMessage::Kind::Connect || message.name != "cr") {
            connection.send(QByteArrayLiteral("<INVALID TYPE>") + '\0');
            return;
        }
        JobInfo info;
        info.jobNumber = job;
        info.nameSpace = message.text;
        const QList<QByteArray> logon = message.hasBody ? logonValues(message.body) : QList<QByteArray>();
        if (!logon.isEmpty()) {
            info.userName = logon.value(0);
            info.application = logon.value(2);
        }

        Handshake handshake;
        QByteArray logonRefusal;
        {
            std::lock_guard<std::mutex> lock(mutex);
            handshake = options.handshake;
            if (!options.userName.isEmpty()
                && (logon.size() < 2 || logon.at(0) != options.userName || logon.at(1) != options.password))
                logonRefusal = options.logonRefusal;
        }
        if (!logonRefusal.isEmpty()) {
            connection.note("log-on refused");
            connection.send(logonRefusal + '\0');
            return;
        }
        if (!info.nameSpace.isEmpty() && options.knownNamespace
            && !options.knownNamespace(info.nameSpace.toUpper())) {
            connection.note("connect to the unknown namespace \"" + info.nameSpace + "\" refused");
            const QByteArray refusal = [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return options.logonRefusal;
            }();
            connection.send(refusal + '\0');
            return;
        }

        switch (handshake.mode) {
        case Handshake::Mode::Reply:
            connection.send(handshake.reply + '\0');
            return;
        case Handshake::Mode::Silent:
            connection.note("handshake not answered");
            drainUntilClosed(connection);
            return;
        case Handshake::Mode::Redirect: {
            {
                std::lock_guard<std::mutex> lock(mutex);
                pendingRedirects[job] = info;
            }
            connection.send(handshake.prefix + "<CONNECT>:" + QByteArray::number(redirectPort) + ':'
                            + QByteArray::number(job) + '\0');
            drainUntilClosed(connection);
            return;
        }
        case Handshake::Mode::Accept:
            break;
        }
        std::unique_ptr<RequestHandler> handler = makeHandler(info, connection);
        if (!handler) {
            connection.send(QByteArrayLiteral("<NO JOB>") + '\0');
            return;
        }
        runJob(shared, job, info, std::move(handler),
               handshake.prefix + "<OK>:" + QByteArray::number(job) + '\0');
    } catch (const JobAborted &) {
    }
}

void ProtocolServer::Private::serveRedirect(const std::shared_ptr<Connection> &shared)
{
    Connection &connection = *shared;
    try {
        ClientMessage message;
        connection.readMessage(message, {}, false, options.handshakeTimeout);
        const int job = message.kind == ClientMessage::Kind::Login ? message.text.toInt() : 0;
        JobInfo info;
        bool pending = false;
        QByteArray refusal;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = pendingRedirects.find(job);
            if (it != pendingRedirects.end()) {
                pending = true;
                info = it->second;
                pendingRedirects.erase(it);
                connection.setJob(job, slot(job).faults);
            }
            refusal = options.loginRefusal;
        }
        connection.recordReceived(message);
        if (!pending) {
            connection.send(QByteArrayLiteral("<INVALID TYPE>") + '\0');
            return;
        }
        if (!refusal.isEmpty()) {
            connection.send(refusal + '\0');
            return;
        }
        std::unique_ptr<RequestHandler> handler = makeHandler(info, connection);
        if (!handler) {
            connection.send(QByteArrayLiteral("<NO JOB>") + '\0');
            return;
        }
        runJob(shared, job, info, std::move(handler), loginReply(job, message.text) + '\0');
    } catch (const JobAborted &) {
    }
}

void ProtocolServer::Private::runJob(const std::shared_ptr<Connection> &connection, int job, JobInfo info,
                                     std::unique_ptr<RequestHandler> handler, const QByteArray &firstReply)
{
    Job::Setup setup;
    setup.number = job;
    setup.info = std::move(info);
    setup.handler = std::move(handler);
    setup.connection = connection;
    setup.maxNesting = options.maxNesting;
    setup.firstRequestTimeout = options.handshakeTimeout;
    setup.idleTimeout = options.idleTimeout;
    setup.loginReply = [this, job](const QByteArray &text) { return loginReply(job, text); };
    setup.stateChanged = [this] { notifyChanged(); };
    auto running = std::make_shared<Job>(std::move(setup));
    {
        std::lock_guard<std::mutex> lock(mutex);
        Slot &s = slot(job);
        s.job = running;
        s.connection = connection;
        s.ended = false;
    }
    struct EndGuard {
        Private *d;
        int job;
        ~EndGuard()
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            Slot &s = d->slot(job);
            s.ended = true;
            s.job.reset();
            s.connection.reset();
            d->forgetEndedSlots();
            d->changed.notify_all();
        }
    } guard{this, job};
    try {
        connection->send(firstReply);
    } catch (const JobAborted &) {
    }
    running->run();
}

void ProtocolServer::Private::forgetEndedSlots()
{
    std::size_t ended = 0;
    for (const auto &[number, s] : slots)
        ended += s.ended ? 1 : 0;
    // Oldest first: the map is ordered by job number.
    for (auto it = slots.begin(); ended > kEndedSlotsKept && it != slots.end();) {
        if (it->second.ended) {
            it = slots.erase(it);
            --ended;
        } else {
            ++it;
        }
    }
}

template<typename F> void ProtocolServer::Private::withFaults(int job, F change)
{
    std::shared_ptr<FaultState> faults;
    {
        std::lock_guard<std::mutex> lock(mutex);
        faults = slot(job).faults;
    }
    std::lock_guard<std::mutex> lock(faults->mutex);
    change(*faults);
}

std::future<QByteArray> ProtocolServer::Private::push(int job, bool event, int id, const QByteArray &body)
{
    const QByteArray tag = event ? QByteArrayLiteral("<ONMSGCALLBACK>") : QByteArrayLiteral("<CALLBACK>");
    if (framedMessage(tag, QByteArray::number(id), body).size() > kMaxServerMessage)
        return failedFuture("pushed message longer than 32768 bytes");
    std::shared_ptr<Job> target;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = slots.find(job);
        if (it != slots.end())
            target = it->second.job;
    }
    if (!target)
        return failedFuture("no job " + std::to_string(job) + " is running");
    Push p;
    p.event = event;
    p.id = id;
    p.body = body;
    std::future<QByteArray> answer = p.answer.get_future();
    if (!target->queuePush(p))
        return failedFuture("job " + std::to_string(job) + " has ended");
    return answer;
}

ProtocolServer::ProtocolServer(ProtocolServerOptions options) : d(std::make_unique<Private>())
{
    d->options = std::move(options);
    d->nextJob = d->options.firstJobNumber;
    d->transcript.setRecording(d->options.keepTranscript);
    d->transcript.setLimit(d->options.transcriptLimit);
}

ProtocolServer::~ProtocolServer()
{
    stop();
}

std::uint16_t ProtocolServer::start()
{
    if (d->started)
        return d->port;
    d->listenFd = openListener(d->options.listenAddress, d->options.port, d->port);
    try {
        d->redirectFd = openListener(d->options.listenAddress, d->options.redirectPort, d->redirectPort);
    } catch (...) {
        ::close(d->listenFd);
        d->listenFd = -1;
        throw;
    }
    if (::pipe2(d->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(d->listenFd);
        ::close(d->redirectFd);
        d->listenFd = d->redirectFd = -1;
        throw std::runtime_error("cannot create the wake-up pipe");
    }
    d->spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    d->stopping = false;
    d->started = true;
    d->listener = std::thread([this] { d->listen(); });
    return d->port;
}

void ProtocolServer::stop()
{
    if (!d->started)
        return;
    d->stopping = true;
    d->wakeListener();
    d->listener.join();
    ::close(d->listenFd);
    ::close(d->redirectFd);
    if (d->spareFd >= 0)
        ::close(d->spareFd);
    d->listenFd = d->redirectFd = d->spareFd = -1;

    std::list<std::unique_ptr<Private::Worker>> workers;
    {
        std::lock_guard<std::mutex> lock(d->workersMutex);
        workers.swap(d->workers);
    }
    for (auto &w : workers)
        w->connection->abort();
    for (auto &w : workers)
        w->thread.join();
    // The workers are gone: nobody writes to the wake-up pipe any more.
    ::close(d->wake[0]);
    ::close(d->wake[1]);
    d->wake[0] = d->wake[1] = -1;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->pendingRedirects.clear();
    }
    d->started = false;
}

std::uint16_t ProtocolServer::port() const
{
    return d->port;
}

std::uint16_t ProtocolServer::redirectPort() const
{
    return d->redirectPort;
}

void ProtocolServer::setHandshake(const Handshake &handshake)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->options.handshake = handshake;
}

void ProtocolServer::setLoginRefusal(const QByteArray &reply)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->options.loginRefusal = reply;
}

Transcript &ProtocolServer::transcript()
{
    return d->transcript;
}

int ProtocolServer::nextJobNumber() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->nextJob;
}

std::vector<int> ProtocolServer::jobs() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<int> out;
    for (const auto &[number, s] : d->slots) {
        if (s.job)
            out.push_back(number);
    }
    return out;
}

int ProtocolServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(d->workersMutex);
    int live = 0;
    for (const auto &w : d->workers)
        live += w->done.load() ? 0 : 1;
    return live;
}

bool ProtocolServer::waitForJobEnd(int job, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, timeout, [&] {
        auto it = d->slots.find(job);
        // A job accepted long ago whose slot has been forgotten has ended too.
        return it != d->slots.end() ? it->second.ended : job < d->nextJob;
    });
}

bool ProtocolServer::waitForIdle(int job, std::chrono::milliseconds timeout) const
{
    return d->waitForJob(job, timeout, &Job::idle);
}

bool ProtocolServer::waitForParked(int job, std::chrono::milliseconds timeout) const
{
    return d->waitForJob(job, timeout, &Job::parked);
}

std::future<QByteArray> ProtocolServer::pushCallback(int job, int id, const QByteArray &body)
{
    return d->push(job, false, id, body);
}

std::future<QByteArray> ProtocolServer::pushEvent(int job, int id, const QByteArray &listBody)
{
    return d->push(job, true, id, listBody);
}

void ProtocolServer::splitNextWrite(int job, std::vector<qsizetype> offsets, std::chrono::milliseconds gap)
{
    d->withFaults(job, [&](FaultState &f) {
        f.splitOffsets = std::move(offsets);
        f.splitGap = gap;
    });
}

void ProtocolServer::setWriteChunkSize(int job, qsizetype bytes, std::chrono::milliseconds gap)
{
    d->withFaults(job, [&](FaultState &f) {
        f.chunkSize = bytes > 0 ? bytes : 0;
        f.chunkGap = gap;
    });
}

void ProtocolServer::mergeNextMessages(int job, int count)
{
    d->withFaults(job, [&](FaultState &f) { f.mergeRemaining = count > 1 ? count : 0; });
}

void ProtocolServer::setWriteDelay(int job, std::chrono::milliseconds delay)
{
    d->withFaults(job, [&](FaultState &f) { f.delay = delay; });
}

void ProtocolServer::setSilent(int job, bool silent)
{
    d->withFaults(job, [&](FaultState &f) { f.silent = silent; });
}

void ProtocolServer::dropAfterNextRequest(int job, int skip)
{
    d->withFaults(job, [&](FaultState &f) {
        f.dropAfterRequest = true;
        f.dropSkip = qMax(skip, 0);
    });
}

void ProtocolServer::dropNow(int job)
{
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        connection = d->slot(job).connection;
    }
    if (connection) {
        connection->note("connection dropped (fault injection)");
        connection->abort();
        return;
    }
    d->withFaults(job, [&](FaultState &f) { f.dropNow = true; });
}

void ProtocolServer::answerNextRequestWith(int job, const QByteArray &reply, int skip)
{
    d->withFaults(job, [&](FaultState &f) {
        f.hasAnswer = true;
        f.answerSkip = qMax(skip, 0);
        f.answer = reply;
    });
}

} // namespace ts
