#include "rawserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace conntest {

RawServer::RawServer(std::vector<QByteArray> replies) : FReplies(std::move(replies))
{
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(FListener, 1) != 0 || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        throw std::runtime_error("raw server cannot listen");
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] { run(); });
}

RawServer::~RawServer()
{
    FStop = true;
    FThread.join();
    ::close(FListener);
}

// Waits in short slices so that the destructor never waits long for the thread.
static bool waitFor(int fd, short events, const std::atomic<bool> &stop)
{
    while (!stop) {
        pollfd p{fd, events, 0};
        if (::poll(&p, 1, 20) > 0)
            return true;
    }
    return false;
}

void RawServer::run()
{
    if (!waitFor(FListener, POLLIN, FStop))
        return;
    const int fd = ::accept(FListener, nullptr, nullptr);
    if (fd < 0)
        return;
    for (const QByteArray &reply : FReplies) {
        char buf[4096];
        if (!waitFor(fd, POLLIN, FStop) || ::recv(fd, buf, sizeof buf, 0) <= 0)
            break;
        qsizetype sent = 0;
        while (sent < reply.size() && waitFor(fd, POLLOUT, FStop)) {
            const ssize_t n = ::send(fd, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    }
    while (!FStop)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(fd);
}

} // namespace conntest
