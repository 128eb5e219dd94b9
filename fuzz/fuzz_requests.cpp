// Arbitrary bytes as what a client sends to a logged-on job of the test server: cut into
// requests, callback answers and quits, run through the dispatcher's handler (nested requests
// inside callbacks included) and answered on a socket. The job must end once the client has sent
// everything and closed, without a crash, a hang or an exception that escapes it.
#include "testserver/protocol/connection.h"
#include "testserver/protocol/job.h"
#include "testserver/system/dispatcherhandler.h"
#include "fuzzserver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Ends runaway requests: after the budget, the job is treated as if its client had gone.
class BudgetChannel : public ts::JobChannel {
public:
    BudgetChannel(ts::JobChannel &inner, long &steps) : FInner(inner), FSteps(steps) {}
    void sendGroup(QByteArray value) override { FInner.sendGroup(std::move(value)); }
    void terminalWrite(const QByteArray &bytes) override { FInner.terminalWrite(bytes); }
    QByteArray callback(int id, const QByteArray &body) override { return FInner.callback(id, body); }
    void serverEvent(int id, const QByteArray &listBody) override { FInner.serverEvent(id, listBody); }
    int jobNumber() const override { return FInner.jobNumber(); }
    void checkpoint() override
    {
        FInner.checkpoint();
        if (++FSteps > 20000)
            throw ts::JobAborted();
    }

private:
    ts::JobChannel &FInner;
    long &FSteps;
};

class BudgetHandler : public ts::RequestHandler {
public:
    explicit BudgetHandler(std::unique_ptr<ts::RequestHandler> inner) : FInner(std::move(inner)) {}
    void handle(ts::JobChannel &channel, const QByteArray &kind, const QByteArray &args) override
    {
        BudgetChannel budget(channel, FSteps);
        FInner->handle(budget, kind, args);
    }
    void jobEnded() override { FInner->jobEnded(); }

private:
    std::unique_ptr<ts::RequestHandler> FInner;
    long FSteps = 0;
};

// The client's end: sends the input while reading whatever comes back, closes its sending side
// once the job waits for more (or after a moment, when it waits for a callback answer that is
// not coming), and reads until the job has closed the connection.
void client(int fd, const QByteArray &input, const std::atomic<bool> &idle)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    qsizetype sent = 0;
    bool shut = false;
    Clock::time_point allSent{};
    for (;;) {
        if (!shut && sent == input.size()) {
            if (allSent == Clock::time_point{})
                allSent = Clock::now();
            if (idle.load() || Clock::now() - allSent > std::chrono::milliseconds(20)) {
                ::shutdown(fd, SHUT_WR);
                shut = true;
            }
        }
        pollfd p{fd, short(POLLIN | (sent < input.size() ? POLLOUT : 0)), 0};
        ::poll(&p, 1, 5);
        if (p.revents & POLLOUT) {
            const ssize_t n = ::send(fd, input.constData() + sent, size_t(input.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                sent = input.size(); // the job has closed: nothing more goes in
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
        }
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    ts::SystemContext &context = fuzzServer();
    context.store().clear();
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return 0;
    ts::Transcript transcript;
    transcript.setRecording(false);
    auto connection = std::make_shared<ts::Connection>(sockets[0], transcript, ts::kDefaultMaxClientBody);
    connection->setJob(1001, std::make_shared<ts::FaultState>());

    ts::JobInfo info;
    info.jobNumber = 1001;
    info.nameSpace = "USER";
    ts::Job::Setup setup;
    setup.number = 1001;
    setup.info = info;
    setup.handler = std::make_unique<BudgetHandler>(ts::dispatcherHandlerFactory(
        std::shared_ptr<ts::SystemContext>(&context, [](ts::SystemContext *) {}), 16 << 20)(info));
    setup.connection = connection;
    setup.loginReply = [](const QByteArray &) { return QByteArrayLiteral("<OK>:1"); };
    std::atomic<bool> idle{false};
    ts::Job *running = nullptr;
    setup.stateChanged = [&] {
        if (running)
            idle = running->idle();
    };
    ts::Job job(std::move(setup));
    running = &job;

    std::thread peer(client, sockets[1], input, std::cref(idle));
    job.run();
    peer.join();
    context.store().locks().unlockAll(1001);
    return 0;
}
