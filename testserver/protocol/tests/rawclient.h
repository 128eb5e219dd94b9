#pragma once
// A bare socket client for the protocol tests: it sends exactly the bytes a test gives and cuts
// the server's replies by the wire rules on its own, so that the tests see what a real client
// would receive, piece by piece.

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <vector>

namespace tstest {

using namespace std::chrono_literals;

class RawClient {
public:
    // receiveBuffer: the socket's receive buffer in bytes (0: the system's own, which grows).
    explicit RawClient(std::uint16_t port, int receiveBuffer = 0);
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return FFd >= 0; }
    void send(const QByteArray &bytes);
    void close();

    // One whole server message (header, NUL and the body its tag announces); empty on time-out
    // or when the server closed the connection first.
    QByteArray readMessage(std::chrono::milliseconds timeout = 3000ms);
    // Raw bytes up to and including the first NUL (terminal output).
    QByteArray readThroughNul(std::chrono::milliseconds timeout = 3000ms);
    // Exactly count bytes, as the separate reads that delivered them (nothing buffered before).
    std::vector<QByteArray> readChunks(qsizetype count, std::chrono::milliseconds timeout = 3000ms);
    // Whatever one read returns (after what is already buffered).
    QByteArray readSome(std::chrono::milliseconds timeout = 3000ms);
    // True when the server closes the connection within the time, with no bytes left unread.
    bool closedByServer(std::chrono::milliseconds timeout = 3000ms);
    // True when no byte arrives within the time.
    bool quietFor(std::chrono::milliseconds time);

    // The connect message ("QR:cr:" namespace [":" n NUL log-on list]) and the handshake reply.
    QByteArray connect(const QByteArray &nameSpace = "USER", const QByteArray *logonList = nullptr);

private:
    bool fill(std::chrono::milliseconds timeout);

    int FFd = -1;
    QByteArray FBuffer;
    bool FEof = false;
};

// kind ":" n NUL list
QByteArray requestMessage(const QByteArray &kind, const QByteArray &list);
// "<CALLBACK>" id ":" n NUL answer
QByteArray callbackAnswer(int id, const QByteArray &answer);
// A $LIST of strings.
QByteArray stringList(const std::vector<QByteArray> &items);
// The job text of "<OK>:job" NUL (and what follows a junk prefix).
int jobOf(const QByteArray &okReply);

} // namespace tstest
