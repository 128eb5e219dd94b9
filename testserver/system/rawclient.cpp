#include "testserver/system/rawclient.h"

#include "testserver/script/mlist.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace ts {

namespace {

QByteArray stringList(const std::vector<QByteArray> &items)
{
    std::vector<Value> values;
    values.reserve(items.size());
    for (const QByteArray &item : items)
        values.emplace_back(item);
    return listBuild(values);
}

QByteArray tagOf(const QByteArray &header)
{
    const qsizetype open = header.indexOf('<');
    const qsizetype close = header.indexOf('>', open);
    if (open < 0 || close < 0)
        return {};
    return header.mid(open, close - open + 1);
}

} // namespace

RawClient::~RawClient()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

bool RawClient::sendAll(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(FSocket, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

bool RawClient::fill()
{
    char chunk[65536];
    const ssize_t n = ::recv(FSocket, chunk, sizeof chunk, 0);
    if (n <= 0)
        return false;
    FBuffer.append(chunk, n);
    return true;
}

bool RawClient::readHeader(QByteArray *header)
{
    qsizetype nul;
    while ((nul = FBuffer.indexOf('\0')) < 0) {
        if (!fill())
            return false;
    }
    *header = FBuffer.left(nul);
    FBuffer.remove(0, nul + 1);
    return true;
}

bool RawClient::readBytes(qsizetype n, QByteArray *out)
{
    while (FBuffer.size() < n) {
        if (!fill())
            return false;
    }
    *out = FBuffer.left(n);
    FBuffer.remove(0, n);
    return true;
}

bool RawClient::connect(std::uint16_t port, const QByteArray &nameSpace, QString *error,
                        const QByteArray &userName, const QByteArray &password)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
        return false;
    };
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (FSocket < 0)
        return failed(QStringLiteral("socket() failed"));
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const int one = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FSocket, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return failed(QStringLiteral("connect() failed: ") + QString::fromLocal8Bit(std::strerror(errno)));
    QByteArray hello = "QR:cr:" + nameSpace;
    if (!userName.isEmpty()) {
        const QByteArray logon = stringList({userName, password, "krvtest"});
        hello += ':' + QByteArray::number(logon.size()) + '\0' + logon;
    } else {
        hello += '\0';
    }
    QByteArray reply;
    if (!sendAll(hello) || !readHeader(&reply))
        return failed(QStringLiteral("no answer to the connect message"));
    const QList<QByteArray> parts = reply.mid(qMax<qsizetype>(0, reply.indexOf('<'))).split(':');
    if (parts.value(0) != "<OK>" || parts.size() < 2)
        return failed(QString::fromLatin1(reply));
    FJob = parts.value(1);
    if (!sendAll("lg:" + FJob + '\0') || !readHeader(&reply))
        return failed(QStringLiteral("no answer to the login"));
    if (!reply.startsWith("<OK>"))
        return failed(QString::fromLatin1(reply));
    FSession = reply.mid(reply.indexOf(':') + 1);
    return true;
}

RawClient::Reply RawClient::request(const QByteArray &kind, const std::vector<QByteArray> &args)
{
    if (!send(kind, args)) {
        Reply r;
        r.error = FSocket < 0 ? "not connected" : "send failed";
        return r;
    }
    return readReply(kind);
}

bool RawClient::send(const QByteArray &kind, const std::vector<QByteArray> &args)
{
    if (FSocket < 0)
        return false;
    const QByteArray body = stringList(args);
    return sendAll(kind + ':' + QByteArray::number(body.size()) + '\0' + body);
}

RawClient::Reply RawClient::readReply(const QByteArray &kind)
{
    Reply r;
    if (FSocket < 0) {
        r.error = "not connected";
        return r;
    }
    if (kind == "t") {
        // Raw output up to the NUL that ends it.
        qsizetype nul;
        while ((nul = FBuffer.indexOf('\0')) < 0) {
            if (!fill()) {
                r.error = "connection closed";
                return r;
            }
        }
        r.terminal = FBuffer.left(nul);
        FBuffer.remove(0, nul + 1);
    }
    for (;;) {
        QByteArray header;
        if (!readHeader(&header)) {
            r.error = "connection closed";
            return r;
        }
        const QByteArray tag = tagOf(header);
        if (tag == "<OK>") {
            r.ok = true;
            return r;
        }
        if (tag == "<GO ON>" || tag == "<CALLBACK>" || tag == "<ONMSGCALLBACK>") {
            const qsizetype close = header.indexOf('>');
            const qsizetype colon = header.indexOf(':', close);
            const int id = header.mid(close + 1, colon - close - 1).toInt();
            QByteArray bytes;
            if (colon < 0 || !readBytes(header.mid(colon + 1).toLongLong(), &bytes)) {
                r.error = "bad frame: " + header;
                return r;
            }
            if (tag == "<GO ON>") {
                r.groups.append(bytes);
                continue;
            }
            r.callbacks.append(bytes);
            if (id >= 1) {
                const QByteArray answer =
                    tag == "<CALLBACK>" && onCallback ? onCallback(id, bytes) : QByteArray();
                sendAll("<CALLBACK>" + QByteArray::number(id) + ':' + QByteArray::number(answer.size())
                        + '\0' + answer);
            }
            continue;
        }
        r.error = header;
        return r;
    }
}

QByteArray RawClient::eval(const QByteArray &expression)
{
    const Reply r = request("r", {expression});
    if (!r.ok)
        throw std::runtime_error(("eval " + expression + ": " + r.error).toStdString());
    return r.last();
}

void RawClient::execute(const QByteArray &commandLine)
{
    const Reply r = request("x", {commandLine});
    if (!r.ok)
        throw std::runtime_error(("execute " + commandLine + ": " + r.error).toStdString());
}

void RawClient::drop()
{
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
}

void RawClient::quit()
{
    if (FSocket >= 0) {
        sendAll("qt");
        ::close(FSocket);
        FSocket = -1;
    }
}

} // namespace ts
