#include "tools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace krvtestsrv {

namespace tools_p {
namespace {

// Writes all bytes to a file descriptor (socket: through send, so a closed peer is an error
// rather than a signal); false once the other end has gone.
bool writeAll(int fd, const char *data, size_t size, bool socket)
{
    while (size > 0) {
        const ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

QString pidPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("krvtestsrv.pid"));
}

// The process id the folder's file names, 0 when there is none.
pid_t readPid(const QString &folder)
{
    QFile file(pidPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const long pid = file.readAll().trimmed().toLong(&ok);
    return ok && pid > 0 ? pid_t(pid) : 0;
}

bool alive(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int fail(const QString &message)
{
    std::fprintf(stderr, "krvtestsrv: %s\n", message.toLocal8Bit().constData());
    return 1;
}

int startInstance(const QString &folder, const QStringList &serverArgs)
{
    if (alive(readPid(folder)))
        return 0;
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    QFile::remove(pidPath(folder));
    const QByteArray logPath = QFile::encodeName(QDir(folder).filePath(QStringLiteral("krvtestsrv.log")));
    QStringList args = serverArgs;
    args << QStringLiteral("--data") << QDir(folder).filePath(QStringLiteral("data.glo")) << QStringLiteral("--pid-file")
         << pidPath(folder);
    std::vector<QByteArray> encoded;
    encoded.push_back(QByteArrayLiteral("krvtestsrv"));
    for (const QString &arg : std::as_const(args))
        encoded.push_back(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &arg : encoded)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return fail(QStringLiteral("cannot start the server: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (child == 0) {
        // The server outlives this command: a session of its own, no terminal, output to its log.
        ::setsid();
        const int in = ::open("/dev/null", O_RDONLY);
        const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in >= 0)
            ::dup2(in, 0);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    for (int waited = 0; waited < 20000; waited += 50) {
        if (readPid(folder) == child)
            return 0;
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            QFile log(QString::fromLocal8Bit(logPath));
            QByteArray tail;
            if (log.open(QIODevice::ReadOnly))
                tail = log.readAll().right(2000);
            return fail(QStringLiteral("the server ended at start:\n%1").arg(QString::fromLocal8Bit(tail)));
        }
        sleepMs(50);
    }
    ::kill(child, SIGTERM);
    return fail(QStringLiteral("the server did not start listening"));
}

int stopInstance(const QString &folder)
{
    const pid_t pid = readPid(folder);
    if (!alive(pid)) {
        QFile::remove(pidPath(folder));
        return 0;
    }
    ::kill(pid, SIGTERM);
    for (int waited = 0; waited < 20000; waited += 50) {
        if (!alive(pid)) {
            QFile::remove(pidPath(folder));
            return 0;
        }
        sleepMs(50);
    }
    return fail(QStringLiteral("the server (process %1) did not stop").arg(pid));
}

} // namespace
} // namespace tools_p

int runTerminalTool(std::uint16_t port)
{
    using namespace tools_p;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "krvtestsrv: cannot reach the terminal port %u: %s\n", unsigned(port), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return 2;
    }
    bool inputOpen = true;
    char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {inputOpen ? 0 : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (!writeAll(1, buffer, size_t(n), false))
                break;
        }
        if (inputOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // No more input: the server ends the session once it has run what came.
                inputOpen = false;
                ::shutdown(fd, SHUT_WR);
            } else if (!writeAll(fd, buffer, size_t(n), true)) {
                break;
            }
        }
    }
    ::close(fd);
    return 0;
}

int runInstance(const QString &folder, const QString &action, const QStringList &serverArgs)
{
    using namespace tools_p;
    const QString dir = QFileInfo(folder).absoluteFilePath();
    if (action == QLatin1String("start"))
        return startInstance(dir, serverArgs);
    if (action == QLatin1String("stop"))
        return stopInstance(dir);
    return alive(readPid(dir)) ? 0 : 3;
}

bool writePidFile(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::number(qint64(::getpid())) + '\n');
    return file.commit();
}

} // namespace krvtestsrv
