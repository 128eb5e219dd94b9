#pragma once
// What the benchmarks share: a loopback listener for their raw-socket baselines and the run of
// the registered benchmarks under one application object.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// A socket listening on a free loopback port; addr receives the address to connect to.
inline int listenOnLoopback(sockaddr_in &addr)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    addr = sockaddr_in{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    return listener;
}

// Runs the benchmarks the command line selects, reporting through reporter. The connection
// under test needs an application object for its socket notifications.
inline void runBenchmarks(int &argc, char **argv, benchmark::BenchmarkReporter &reporter)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// The console report, and the seconds per iteration of each benchmark for the ratios printed after
// the run.
class SecondsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
    }
    std::map<std::string, double> seconds;
};
