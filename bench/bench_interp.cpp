// A FOR loop of a million SET commands run by the interpreter, beside a plain C++ loop that
// makes the same subscripted sets in the same kind of tree. Prints operations per second for
// both and the ratio, so a slowdown of the evaluator shows as a number that moves.
#include "testserver/script/process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int Sets = 1000000;

double interpretedSeconds = 0;
double nativeSeconds = 0;

void BM_InterpretedLoop(benchmark::State &state)
{
    ts::GlobalStore store;
    ts::NativeRegistry registry;
    ts::Process process(store, registry, 1, "USER");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        process.execute("k x f i=1:1:1000000 s x(i)=i");
        interpretedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(process.local("x(1000000)"));
    }
    state.counters["sets/s"] = benchmark::Counter(double(Sets) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_NativeLoop(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ts::MTree<ts::Value> x;
        for (int i = 1; i <= Sets; ++i)
            x.set({QByteArray::number(i)}, ts::Value(i));
        nativeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(x.get({QByteArrayLiteral("1000000")}));
    }
    state.counters["sets/s"] = benchmark::Counter(double(Sets) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

BENCHMARK(BM_NativeLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InterpretedLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (interpretedSeconds > 0 && nativeSeconds > 0) {
        std::printf("interpreter: %.0f sets/s, plain C++: %.0f sets/s, ratio %.1fx\n",
                    Sets / interpretedSeconds, Sets / nativeSeconds, interpretedSeconds / nativeSeconds);
    }
    return 0;
}
