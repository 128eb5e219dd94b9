// The test server under load: requests per second from eight concurrent raw-socket clients, each
// its own job, against one client alone. Jobs share only the store and the lock table, so on a
// machine with several cores the ratio shows how much the shared parts serialise them.

#include "testserver/system/rawclient.h"
#include "testserver/system/testserver.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace ts;

namespace {

TestServer *gServer = nullptr;

// One request mix per round: a local set, a global set and an evaluation that reads both.
void round(RawClient &c, int n)
{
    c.request("w", {"L", QByteArray::number(n)});
    c.execute("s ^Bench($j)=L*2");
    c.eval("^Bench($j)+L");
}

double measure(int clients, std::chrono::milliseconds duration)
{
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long long> requests{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            RawClient c;
            if (!c.connect(gServer->port()))
                return;
            while (!go.load())
                std::this_thread::yield();
            long long done = 0;
            for (int n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                round(c, n);
                done += 3;
            }
            requests += done;
            c.quit();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let every client log in
    const auto start = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(duration);
    stop = true;
    const auto end = std::chrono::steady_clock::now();
    for (auto &t : threads)
        t.join();
    return double(requests.load()) / std::chrono::duration<double>(end - start).count();
}

void BM_OneClientRound(benchmark::State &state)
{
    RawClient c;
    if (!c.connect(gServer->port())) {
        state.SkipWithError("cannot connect");
        return;
    }
    int n = 0;
    for (auto _ : state)
        round(c, n++);
    state.counters["rps"] = benchmark::Counter(double(state.iterations()) * 3, benchmark::Counter::kIsRate);
    c.quit();
}

} // namespace

BENCHMARK(BM_OneClientRound)->UseRealTime()->MinTime(0.5);

int main(int argc, char **argv)
{
    TestServer server{TestServerOptions{}};
    server.start();
    gServer = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double one = measure(1, std::chrono::milliseconds(1500));
    const double eight = measure(8, std::chrono::milliseconds(1500));
    std::printf("test server: 1 client %.0f requests/s, 8 clients %.0f requests/s, ratio %.2f\n", one, eight,
                one > 0 ? eight / one : 0.0);
    gServer = nullptr;
    server.stop();
    return 0;
}
