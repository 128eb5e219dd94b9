// Arbitrary bytes as the requests of one job: every line is a command line to execute, or, after
// "=", an expression to evaluate, run by one interpreter process with every facility of the
// test server. A step budget, a time limit and the job's memory limit end runaway code; apart
// from that every request ends with a value or an M error: no crash, no hang, no other exception.
#include "testserver/script/process.h"
#include "testserver/script/scripterror.h"
#include "testserver/system/facilities.h"
#include "fuzzserver.h"

#include <chrono>
#include <cstdint>

namespace {

// Thrown by the checkpoint when the input's budget is spent; no M error, so no TRY catches it.
struct BudgetSpent {};

class FuzzIO : public ts::ProcessIO {
public:
    void terminalWrite(const QByteArray &bytes) override { written += bytes.size(); }
    QByteArray callback(int id, const QByteArray &body) override
    {
        Q_UNUSED(body);
        // Handles as the client gives them: registry numbers above 1000.
        return id >= 1 ? QByteArray::number(1000 + ++answered) : QByteArray();
    }
    void serverEvent(int, const QByteArray &) override {}
    void sendGroup(const QByteArray &value) override { written += value.size(); }
    void checkpoint() override
    {
        if (++steps > MaxSteps || ((steps & 255) == 0 && std::chrono::steady_clock::now() > deadline))
            throw BudgetSpent();
    }

    static constexpr long MaxSteps = 20000;
    long steps = 0;
    long answered = 0;
    qsizetype written = 0;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ts::SystemContext &context = fuzzServer();
    context.store().clear();
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    FuzzIO io;
    {
        ts::Process process(context.store(), context.registry(), 1001, "USER", &io);
        process.setDirectRoutine(ts::kDispatcherRoutine);
        process.setDirectLocation(ts::kDirectLocation);
        process.enterJobFrame(ts::kDispatcherRoutine);
        process.setMemoryLimit(32 << 20);
        int requests = 0;
        for (const QByteArray &line : input.split('\n')) {
            if (++requests > 16)
                break;
            try {
                if (line.startsWith('='))
                    process.evaluate(line.mid(1));
                else
                    process.execute(line);
            } catch (const ts::MError &) {
            } catch (const ts::HaltRequest &) {
                break;
            } catch (const BudgetSpent &) {
                break;
            }
        }
        process.releaseAll();
    }
    context.store().locks().unlockAll(1001);
    return 0;
}
