#include "testserver/system/terminalserver.h"

#include "testserver/protocol/listener.h"
#include "testserver/script/process.h"
#include "testserver/script/scripterror.h"
#include "testserver/system/systemcontext.h"
#include "testserver/system/versionprofile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ts {

namespace terminalserver_p {
namespace {

// Sends all bytes; false once the client has gone.
bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

class TerminalSession : private ProcessIO {
public:
    TerminalSession(SystemContext &system, int fd)
        : FSystem(system), FFd(fd), FJob(system.tables().allocateJobNumber()),
          FProcess(system.store(), system.registry(), FJob, QByteArrayLiteral("USER"), this)
    {
        FProcess.setVersionText(versionText(system.profile()));
        FProcess.setSystemTables(&system.tables());
        // Direct-mode errors name no routine: "<UNDEFINED> *x".
        FProcess.setDirectLocation(QByteArray());
    }

    void run()
    {
        noteJob();
        QByteArray pending;
        bool open = prompt();
        char buffer[4096];
        while (open) {
            const qsizetype end = pending.indexOf('\n');
            if (end >= 0) {
                QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.endsWith('\r'))
                    line.chop(1);
                open = runLine(line) && prompt();
                continue;
            }
            const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            pending.append(buffer, qsizetype(n));
        }
        FProcess.releaseAll();
        FSystem.store().releaseAll(quint64(FJob));
        FSystem.tables().leaveJob(FJob);
    }

private:
    void noteJob()
    {
        FSystem.tables().enterJob({FJob, QByteArrayLiteral("terminal"), QByteArray(), FProcess.nameSpace()});
    }

    bool prompt() { return sendAll(FFd, "\r\n" + FProcess.nameSpace() + '>'); }

    // Runs one line; false when the job has ended (HALT, or the client has gone).
    bool runLine(const QByteArray &line)
    {
        QByteArray error;
        try {
            FProcess.execute(line);
        } catch (const HaltRequest &) {
            FProcess.flushOutput();
            return false;
        } catch (const ScriptError &e) {
            error = e.replyText();
        } catch (const MError &e) {
            error = ScriptError(e, QByteArray()).replyText();
        } catch (const std::exception &e) {
            error = QByteArrayLiteral("<ERROR> ") + e.what();
        }
        FProcess.flushOutput();
        noteJob(); // the line may have changed the namespace
        if (!error.isEmpty())
            return sendAll(FFd, "\r\n" + error);
        return FAlive;
    }

    void terminalWrite(const QByteArray &bytes) override
    {
        if (FAlive && !sendAll(FFd, bytes))
            FAlive = false;
    }
    // A terminal has no client program to call back.
    QByteArray callback(int, const QByteArray &) override
    {
        throw MError(merr::Function, "a terminal has no client to call back");
    }
    void serverEvent(int, const QByteArray &) override {}

    SystemContext &FSystem;
    int FFd;
    int FJob;
    bool FAlive = true;
    Process FProcess;
};

} // namespace
} // namespace terminalserver_p

struct TerminalServer::Private {
    struct Session {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    std::shared_ptr<SystemContext> system;
    QByteArray address;
    std::uint16_t requestedPort = 0;
    std::uint16_t port = 0;
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::thread listener;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::list<std::unique_ptr<Session>> sessions;

    void listen()
    {
        for (;;) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            if (stopping.load())
                break;
            if (fds[0].revents & POLLIN)
                accept();
        }
    }

    void accept()
    {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        std::lock_guard lock(mutex);
        for (auto it = sessions.begin(); it != sessions.end();) {
            if ((*it)->done.load()) {
                (*it)->thread.join();
                ::close((*it)->fd);
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }
        auto session = std::make_unique<Session>();
        Session *s = session.get();
        s->fd = fd;
        s->thread = std::thread([this, s] {
            try {
                terminalserver_p::TerminalSession(*system, s->fd).run();
            } catch (...) {
                // A session that fails ends alone; the server goes on.
            }
            ::shutdown(s->fd, SHUT_RDWR);
            s->done = true;
        });
        sessions.push_back(std::move(session));
    }
};

TerminalServer::TerminalServer(std::shared_ptr<SystemContext> system, QByteArray listenAddress, std::uint16_t port)
    : d(std::make_unique<Private>())
{
    d->system = std::move(system);
    d->address = std::move(listenAddress);
    d->requestedPort = port;
}

TerminalServer::~TerminalServer()
{
    stop();
}

std::uint16_t TerminalServer::start()
{
    if (d->listenFd >= 0)
        return d->port;
    d->listenFd = openListener(d->address, d->requestedPort, d->port);
    if (::pipe2(d->wake, O_CLOEXEC) != 0) {
        ::close(d->listenFd);
        d->listenFd = -1;
        throw std::runtime_error("pipe2 failed");
    }
    d->listener = std::thread([this] { d->listen(); });
    return d->port;
}

void TerminalServer::stop()
{
    if (d->listenFd < 0)
        return;
    d->stopping = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t woken = ::write(d->wake[1], &byte, 1);
    if (d->listener.joinable())
        d->listener.join();
    {
        std::lock_guard lock(d->mutex);
        for (const auto &s : d->sessions)
            ::shutdown(s->fd, SHUT_RDWR);
        for (const auto &s : d->sessions) {
            s->thread.join();
            ::close(s->fd);
        }
        d->sessions.clear();
    }
    ::close(d->listenFd);
    ::close(d->wake[0]);
    ::close(d->wake[1]);
    d->listenFd = -1;
}

std::uint16_t TerminalServer::port() const
{
    return d->port;
}

} // namespace ts
