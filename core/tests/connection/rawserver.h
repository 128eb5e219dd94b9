#pragma once
// A one-connection server that answers each client message with the next scripted bytes, for the
// faults the protocol engine will not commit on purpose (a message larger than any the server
// may send, a server that stops reading). After the script it neither reads nor writes until
// stopped.

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace conntest {

class RawServer {
public:
    explicit RawServer(std::vector<QByteArray> replies);
    ~RawServer();
    std::uint16_t port() const { return FPort; }

private:
    void run();

    std::vector<QByteArray> FReplies;
    int FListener = -1;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace conntest
