#include "core/socketclient.h"

#include "core/spinwait.h"

#include "core/errors.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

int winSockErrorFromErrno(int err)
{
    switch (err) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    // A send to a peer that has gone away: WinSock reports the reset, not a broken pipe.
    case EPIPE: case ECONNRESET: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return err > 0 ? 10000 + err : 10000;
    }
}

int winSockErrorFromGai(int gaiError)
{
    switch (gaiError) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
        return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_FAMILY: return 10047;
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return winSockErrorFromErrno(errno);
    default: return 11001;
    }
}

namespace {

// Resolves an IPv4 host name or dotted address; returns 0 or the getaddrinfo error.
int resolveIpv4(const QByteArray &host, in_addr *out)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const int rc = ::getaddrinfo(host.constData(), nullptr, &hints, &res);
    if (rc != 0)
        return rc;
    int result = EAI_NONAME;
    for (addrinfo *p = res; p; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr) {
            *out = reinterpret_cast<sockaddr_in *>(p->ai_addr)->sin_addr;
            result = 0;
            break;
        }
    }
    ::freeaddrinfo(res);
    return result;
}

int remainingMs(const QElapsedTimer &timer, int timeOutMs)
{
    if (timeOutMs < 0)
        return -1;
    const qint64 left = timeOutMs - timer.elapsed();
    return left > 0 ? int(left) : 0;
}

// poll() for one descriptor, restarted after signals with what is left of the time.
int pollOne(int fd, short events, int timeOutMs, short *revents)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, remainingMs(timer, timeOutMs));
        if (rc >= 0) {
            *revents = rc > 0 ? p.revents : 0;
            return rc;
        }
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TBaseSocket

TBaseSocket::TBaseSocket(QObject *parent) : QObject(parent), FWait(std::make_unique<SpinWait>()) {}

TBaseSocket::~TBaseSocket()
{
    OnError = nullptr;
    OnAsyncRead = nullptr;
    if (FSocket != -1) {
        delete FNotifier;
        FNotifier = nullptr;
        ::close(FSocket);
        FSocket = -1;
    }
}

void TBaseSocket::SetActive(bool value)
{
    if (value == Active())
        return;
    if (value)
        Open();
    else
        Close();
}

void TBaseSocket::SetBlockMode(TSocketBlockMode value)
{
    FBlockMode = value;
}

int TBaseSocket::failWithErrno()
{
    FLastError = winSockErrorFromErrno(errno);
    return -1;
}

int TBaseSocket::ErrorCheck(int result)
{
    if (result == -1)
        DoError(FLastError);
    return result;
}

void TBaseSocket::DoError(int socketError)
{
    if (OnError)
        OnError(this, socketError);
}

void TBaseSocket::DoCreateHandle()
{
    if (OnCreateHandle)
        OnCreateHandle(this);
}

void TBaseSocket::DoDestroyHandle()
{
    if (OnDestroyHandle)
        OnDestroyHandle(this);
}

void TBaseSocket::updateNotifier()
{
    const bool wanted = FSocket != -1 && FBlockMode == bmNonBlocking;
    if (!FNotifier) {
        // Without an event loop on this thread nothing could deliver the notification.
        if (!wanted || !QAbstractEventDispatcher::instance(thread()))
            return;
        QSocketNotifier *notifier = new QSocketNotifier(FSocket, QSocketNotifier::Read, this);
        FNotifier = notifier;
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            if (notifier != FNotifier)
                return;
            if (FBlockMode != bmNonBlocking) {
                // An event loop runs while the socket is blocking (a handler inside a request
                // opened a dialog): the notification goes off until the socket is idle again.
                notifier->setEnabled(false);
                return;
            }
            if (OnAsyncRead)
                OnAsyncRead(this);
        });
    }
    // Turning the notifier off and on registers it anew with the event dispatcher each time, two
    // system calls per request. While blocking nothing normally runs the event loop, so it is only
    // turned off when it actually fires then (above); nothing is ever delivered in blocking mode.
    if (wanted && !FNotifier->isEnabled())
        FNotifier->setEnabled(true);
}

bool TBaseSocket::readNotificationOn() const
{
    return FSocket != -1 && FBlockMode == bmNonBlocking && FNotifier && FNotifier->isEnabled();
}

int TBaseSocket::modeFlags() const
{
    return FBlockMode == bmNonBlocking ? MSG_DONTWAIT : 0;
}

bool TBaseSocket::setReceiveTimeOut(int ms)
{
    if (ms == FReceiveTimeOut)
        return true;
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    if (::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        return false;
    FReceiveTimeOut = ms;
    return true;
}

void TBaseSocket::Open()
{
    if (Active())
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (ErrorCheck(fd == -1 ? failWithErrno() : fd) == -1)
        return;
    FSocket = fd;
    // Requests are small and answered at once; Nagle would hold each one back for an ACK.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FReceiveTimeOut = 0;
    FBytesReceived = 0;
    FBytesSent = 0;
    updateNotifier();
    DoCreateHandle();
}

void TBaseSocket::Close()
{
    if (!Active())
        return;
    if (FNotifier) {
        // We may be inside the notifier's own signal: let the event loop delete it.
        FNotifier->setEnabled(false);
        FNotifier->deleteLater();
        FNotifier = nullptr;
    }
    ::close(FSocket);
    FSocket = -1;
    DoDestroyHandle();
}

int TBaseSocket::SendBuf(const char *buffer, int length)
{
    if (!Active()) {
        FLastError = 10038;
        return ErrorCheck(-1);
    }
    ssize_t rc;
    do {
        rc = ::send(FSocket, buffer, size_t(length), MSG_NOSIGNAL | modeFlags());
    } while (rc == -1 && errno == EINTR);
    const int result = ErrorCheck(rc == -1 ? failWithErrno() : int(rc));
    if (result != -1)
        FBytesSent += quint32(result);
    return result;
}

bool TBaseSocket::SendAll(const QByteArray &data, int timeOutMs, bool *timedOut)
{
    if (timedOut)
        *timedOut = false;
    if (!Active()) {
        FLastError = 10038;
        ErrorCheck(-1);
        return false;
    }
    const char *p = data.constData();
    qsizetype left = data.size();
    // Started when the socket is full, from the last progress; a send that goes through at
    // once, as nearly every one does, reads no clock.
    QElapsedTimer sinceProgress;
    while (left > 0) {
        const ssize_t rc = ::send(FSocket, p, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (rc > 0) {
            p += rc;
            left -= rc;
            FBytesSent += quint32(rc);
            sinceProgress.invalidate();
            continue;
        }
        if (rc == -1 && errno == EINTR)
            continue;
        if (rc == -1 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer is not reading: wait for room, but not forever.
            if (!sinceProgress.isValid())
                sinceProgress.start();
            short revents = 0;
            const int ready = pollOne(FSocket, POLLOUT, remainingMs(sinceProgress, timeOutMs), &revents);
            if (ready == -1) {
                ErrorCheck(failWithErrno());
                return false;
            }
            if (ready == 0) {
                if (timedOut)
                    *timedOut = true;
                return false;
            }
            continue;
        }
        ErrorCheck(failWithErrno());
        return false;
    }
    return true;
}

int TBaseSocket::ReceiveBuf(char *buffer, int size, int flags)
{
    if (!Active()) {
        FLastError = 10038;
        return ErrorCheck(-1);
    }
    // A blocking receive waits as long as it takes, whatever time-out a request reader left.
    if (FBlockMode != bmNonBlocking && !setReceiveTimeOut(0))
        return ErrorCheck(failWithErrno());
    ssize_t rc;
    do {
        rc = ::recv(FSocket, buffer, size_t(size), flags | modeFlags());
    } while (rc == -1 && errno == EINTR);
    const int result = ErrorCheck(rc == -1 ? failWithErrno() : int(rc));
    if (result > 0 && !(flags & MSG_PEEK))
        FBytesReceived += quint32(result);
    return result;
}

int TBaseSocket::receiveWithin(char *buffer, int size, int timeOutMs)
{
    if (!Active()) {
        errno = EBADF;
        return -1;
    }
    ssize_t rc = FWait->receive(FSocket, buffer, size_t(size));
    if (rc < 0 && errno == EAGAIN) {
        // The time-out stays set between calls, so a reader that keeps its time-out pays for it once.
        if (!setReceiveTimeOut(qMax(timeOutMs, 1)))
            return -1;
        rc = ::recv(FSocket, buffer, size_t(size), 0);
        FWait->settled();
    }
    if (rc > 0)
        FBytesReceived += quint32(rc);
    return rc < 0 ? -1 : int(rc);
}

int TBaseSocket::PeekBuf(char *buffer, int size)
{
    return ReceiveBuf(buffer, size, MSG_PEEK);
}

QByteArray TBaseSocket::ReceivePending()
{
    QByteArray result;
    if (!Active())
        return result;
    int waiting = 0;
    if (::ioctl(FSocket, FIONREAD, &waiting) != 0 || waiting <= 0)
        return result;
    result.resize(waiting);
    ssize_t rc;
    do {
        rc = ::recv(FSocket, result.data(), size_t(waiting), MSG_DONTWAIT);
    } while (rc == -1 && errno == EINTR);
    result.resize(rc > 0 ? qsizetype(rc) : 0);
    FBytesReceived += quint32(result.size());
    return result;
}

bool TBaseSocket::Select(bool *readReady, bool *writeReady, bool *exceptFlag, int timeOutMs)
{
    if (!Active())
        return false;
    short events = 0;
    if (readReady)
        events |= POLLIN;
    if (writeReady)
        events |= POLLOUT;
    if (exceptFlag)
        events |= POLLPRI;
    short revents = 0;
    const int rc = ErrorCheck(pollOne(FSocket, events, timeOutMs, &revents) == -1 ? failWithErrno() : 0);
    if (rc == -1)
        return false;
    if (readReady)
        *readReady = revents & (POLLIN | POLLHUP | POLLERR);
    if (writeReady)
        *writeReady = revents & (POLLOUT | POLLERR);
    if (exceptFlag)
        *exceptFlag = revents & (POLLPRI | POLLERR | POLLNVAL);
    return revents != 0;
}

bool TBaseSocket::WaitForData(int timeOutMs)
{
    bool readable = false;
    bool failed = false;
    if (!Select(&readable, nullptr, &failed, timeOutMs) || !readable || failed)
        return false;
    char byte;
    ssize_t rc;
    do {
        rc = ::recv(FSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (rc == -1 && errno == EINTR);
    return rc == 1;
}

// ---------------------------------------------------------------------------------------------
// TIpSocket

TIpSocket::TIpSocket(QObject *parent) : TBaseSocket(parent) {}

void TIpSocket::SetRemoteHost(const QString &value)
{
    if (value == FRemoteHost)
        return;
    Close();
    FRemoteHost = value;
}

void TIpSocket::SetRemotePort(const QString &value)
{
    if (value == FRemotePort)
        return;
    Close();
    FRemotePort = value;
}

QString TIpSocket::LocalHostName()
{
    char name[256];
    if (::gethostname(name, sizeof name) != 0)
        return QString();
    name[sizeof name - 1] = 0;
    return QString::fromLatin1(name);
}

QString TIpSocket::LocalHostAddr()
{
    return LookupHostAddr(LocalHostName());
}

QString TIpSocket::LookupHostAddr(const QString &host)
{
    if (host.isEmpty())
        return QStringLiteral("0.0.0.0");
    const QByteArray bytes = host.toLatin1();
    if (!(bytes.at(0) >= '0' && bytes.at(0) <= '9')) {
        in_addr addr{};
        if (resolveIpv4(bytes, &addr) != 0)
            return QString();
        const auto *b = reinterpret_cast<const unsigned char *>(&addr.s_addr);
        return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
    }
    return ::inet_addr(bytes.constData()) != INADDR_NONE ? host : QString();
}

int TIpSocket::LookupPort(const QString &port)
{
    if (port.isEmpty())
        return 0;
    const QByteArray bytes = port.toLatin1();
    if (const servent *s = ::getservbyname(bytes.constData(), "tcp"))
        return ntohs(quint16(s->s_port));
    bool ok = false;
    const int value = port.trimmed().toInt(&ok);
    if (!ok)
        throw EDravexUserError(QStringLiteral("'%1' is not a valid integer value").arg(port));
    return value;
}

// ---------------------------------------------------------------------------------------------
// TCustomIpClient

TCustomIpClient::TCustomIpClient(QObject *parent) : TIpSocket(parent) {}

TCustomIpClient::~TCustomIpClient()
{
    OnError = nullptr;
    OnConnect = nullptr;
    OnDisconnect = nullptr;
    OnDestroyHandle = nullptr;
    Close();
}

void TCustomIpClient::DoConnect()
{
    if (OnConnect)
        OnConnect(this);
}

void TCustomIpClient::DoDisconnect()
{
    if (OnDisconnect)
        OnDisconnect(this);
}

void TCustomIpClient::Open()
{
    TBaseSocket::Open();
    if (!Active() || FConnected)
        return;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    const int port = LookupPort(FRemotePort);
    addr.sin_port = htons(quint16(port));
    const QByteArray host = FRemoteHost.isEmpty() ? QByteArrayLiteral("0.0.0.0") : FRemoteHost.toLatin1();
    if (const int gai = resolveIpv4(host, &addr.sin_addr); gai != 0) {
        setLastError(winSockErrorFromGai(gai));
        ErrorCheck(-1);
        return;
    }

    // A blocking connect to an unreachable host can hang for minutes; connect non-blocking and wait
    // no longer than the time-out, then put the socket back in its mode.
    const int fd = FSocket;
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    int err = rc == -1 ? errno : 0;
    if (rc == -1 && (err == EINPROGRESS || err == EINTR)) {
        short revents = 0;
        const int ready = pollOne(fd, POLLOUT, FConnectTimeOut, &revents);
        if (ready == 0) {
            err = ETIMEDOUT;
        } else if (ready == -1) {
            err = errno;
        } else {
            socklen_t len = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        }
        rc = err == 0 ? 0 : -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    if (rc == -1) {
        errno = err;
        failWithErrno();
    }
    if (ErrorCheck(rc) == 0) {
        FConnected = true;
        DoConnect();
    }
}

void TCustomIpClient::Close()
{
    if (FConnected) {
        FConnected = false;
        // A failing shutdown only means the peer is gone already; reporting it would hide the error
        // that made us close in the first place.
        ::shutdown(FSocket, SHUT_RDWR);
        DoDisconnect();
    }
    TBaseSocket::Close();
}

// ---------------------------------------------------------------------------------------------
// TTcpClient

TTcpClient::TTcpClient(QObject *parent) : TCustomIpClient(parent) {}

void TTcpClient::SetBlockMode(TSocketBlockMode value)
{
    if (value == FBlockMode)
        return;
    FBlockMode = value;
    // Every call passes its mode itself; only the read notification depends on it.
    if (Active())
        updateNotifier();
}
