#include "rawclient.h"

#include "core/cachelist.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tstest {

using Clock = std::chrono::steady_clock;

RawClient::RawClient(std::uint16_t port, int receiveBuffer)
{
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Before connecting: the window offered to the server follows from it.
    if (receiveBuffer > 0)
        ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(FFd);
        FFd = -1;
        return;
    }
    const int one = 1;
    ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

RawClient::~RawClient()
{
    close();
}

void RawClient::close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

void RawClient::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (FFd >= 0 && done < bytes.size()) {
        const ssize_t n = ::send(FFd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

bool RawClient::fill(std::chrono::milliseconds timeout)
{
    if (FFd < 0 || FEof)
        return false;
    pollfd fd{FFd, POLLIN, 0};
    if (::poll(&fd, 1, int(timeout.count())) <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        FEof = true;
        return false;
    }
    FBuffer.append(buffer, n);
    return true;
}

QByteArray RawClient::readMessage(std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    for (;;) {
        const qsizetype nul = FBuffer.indexOf('\0');
        if (nul >= 0) {
            const QByteArray header = FBuffer.left(nul);
            const qsizetype open = header.indexOf('<');
            const qsizetype close = header.indexOf('>', open);
            const QByteArray tag = open >= 0 && close > open ? header.mid(open, close - open + 1) : QByteArray();
            qsizetype body = 0;
            if (tag == "<GO ON>" || tag == "<CALLBACK>" || tag == "<ONMSGCALLBACK>")
                body = header.mid(header.indexOf(':', close) + 1).toLongLong();
            if (FBuffer.size() >= nul + 1 + body) {
                const QByteArray message = FBuffer.left(nul + 1 + body);
                FBuffer.remove(0, message.size());
                return message;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || !fill(left))
            return {};
    }
}

QByteArray RawClient::readThroughNul(std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    for (;;) {
        const qsizetype nul = FBuffer.indexOf('\0');
        if (nul >= 0) {
            const QByteArray out = FBuffer.left(nul + 1);
            FBuffer.remove(0, nul + 1);
            return out;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || !fill(left))
            return {};
    }
}

std::vector<QByteArray> RawClient::readChunks(qsizetype count, std::chrono::milliseconds timeout)
{
    std::vector<QByteArray> chunks;
    qsizetype got = 0;
    const auto end = Clock::now() + timeout;
    while (got < count) {
        if (FBuffer.isEmpty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0 || !fill(left))
                break;
        }
        // Only what was asked for: bytes of the next message stay buffered.
        const QByteArray chunk = FBuffer.left(count - got);
        FBuffer.remove(0, chunk.size());
        chunks.push_back(chunk);
        got += chunk.size();
    }
    return chunks;
}

QByteArray RawClient::readSome(std::chrono::milliseconds timeout)
{
    if (FBuffer.isEmpty())
        fill(timeout);
    return std::exchange(FBuffer, QByteArray());
}

bool RawClient::closedByServer(std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (!FEof) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || !fill(left))
            break;
    }
    return FEof && FBuffer.isEmpty();
}

bool RawClient::quietFor(std::chrono::milliseconds time)
{
    return FBuffer.isEmpty() && !fill(time) && !FEof;
}

QByteArray RawClient::connect(const QByteArray &nameSpace, const QByteArray *logonList)
{
    if (logonList)
        send("QR:cr:" + nameSpace + ':' + QByteArray::number(logonList->size()) + '\0' + *logonList);
    else
        send("QR:cr:" + nameSpace + '\0');
    return readMessage();
}

QByteArray requestMessage(const QByteArray &kind, const QByteArray &list)
{
    return kind + ':' + QByteArray::number(list.size()) + '\0' + list;
}

QByteArray callbackAnswer(int id, const QByteArray &answer)
{
    return "<CALLBACK>" + QByteArray::number(id) + ':' + QByteArray::number(answer.size()) + '\0' + answer;
}

QByteArray stringList(const std::vector<QByteArray> &items)
{
    QByteArray list;
    for (const QByteArray &item : items)
        list += TCacheList::EncodeString(item);
    return list;
}

int jobOf(const QByteArray &okReply)
{
    const qsizetype colon = okReply.indexOf(':', okReply.indexOf("<OK>"));
    return okReply.mid(colon + 1, okReply.indexOf('\0') - colon - 1).toInt();
}

} // namespace tstest
