#pragma once
// A bare-socket client of the dispatcher protocol, for tests and benchmarks that need to drive
// the test server without the real connection component (or beside it, to see exact replies).
// Blocking, one request at a time; callbacks are answered through onCallback.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace ts {

class RawClient {
public:
    struct Reply {
        bool ok = false;            // ended by "<OK>"
        QByteArray error;           // the error reply's header (without NUL) when not ok
        QList<QByteArray> groups;   // "<GO ON>" bodies in order
        QByteArray terminal;        // raw output of a "t" request
        QList<QByteArray> callbacks;// callback and event bodies served meanwhile
        QByteArray last() const { return groups.isEmpty() ? QByteArray() : groups.last(); }
    };

    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    // Connects, sends the connect message (with the log-on list when userName is not empty)
    // and logs in. False with the refusal or the socket error in *error.
    bool connect(std::uint16_t port, const QByteArray &nameSpace = "USER", QString *error = nullptr,
                 const QByteArray &userName = {}, const QByteArray &password = {});
    // One request; arguments go as string elements of the $LIST.
    Reply request(const QByteArray &kind, const std::vector<QByteArray> &args);
    // The same in two halves, for a client that does something else (or vanishes) meanwhile.
    bool send(const QByteArray &kind, const std::vector<QByteArray> &args);
    Reply readReply(const QByteArray &kind);
    // "r" that must succeed: the value; throws std::runtime_error with the error reply otherwise.
    QByteArray eval(const QByteArray &expression);
    // "x" that must succeed.
    void execute(const QByteArray &commandLine);
    void quit();
    // Closes the socket without saying "qt", as a client that crashes or loses its network does.
    void drop();
    bool connected() const { return FSocket >= 0; }
    const QByteArray &job() const { return FJob; }
    const QByteArray &session() const { return FSession; }

    // Answers a "<CALLBACK>" with id >= 1 (the default answers "").
    std::function<QByteArray(int id, const QByteArray &body)> onCallback;
    int timeoutMs = 10000;

private:
    bool sendAll(const QByteArray &bytes);
    bool fill();                       // one recv into FBuffer; false on close/time-out
    bool readHeader(QByteArray *header);
    bool readBytes(qsizetype n, QByteArray *out);

    int FSocket = -1;
    QByteArray FBuffer;
    QByteArray FJob;
    QByteArray FSession;
};

} // namespace ts
