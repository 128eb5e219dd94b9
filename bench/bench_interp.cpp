// The interpreter against the same work done in C++ over the same store, so that the ratio is
// what interpreting costs:
//
//   sets          "f i=1:1:N s x(i)=i" interpreted, beside a C++ loop that makes the same
//                 subscripted sets in the process's own local variable (the tree the
//                 interpreter writes into), found once before the loop.
//   method calls  "f i=1:1:N s x=o.Add(x,i)" on an object of a user class whose method is
//                 interpreted code, beside a C++ loop that reads the same local, adds with the
//                 interpreter's own arithmetic and writes the result back.
//
// The sets are bound by the store (a new tree node and a subscript text each), so the ratio there
// is near 1; the calls show what the interpreter adds to each call: the method look-up, a frame
// and the arguments.
//
// Each is run several times; the figures are the medians of the CPU time, which a busy machine
// disturbs less than the wall clock.

#include "testserver/script/process.h"
#include "testserver/script/userclasses.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Sets = 1000000;
constexpr int Calls = 200000;

// One user class, as the class dictionary would hold it: Add(a,b) quits a+b.
class BenchClasses : public ts::ClassSourceProvider {
public:
    std::optional<ts::ClassSource> classSource(const QByteArray &className) const override
    {
        if (className != "Bench.Adder")
            return std::nullopt;
        ts::ClassSource source;
        source.name = className;
        source.superClasses = {"%RegisteredObject"};
        ts::ClassSourceMethod add;
        add.name = "Add";
        add.formalSpec = "a,b";
        add.code = {" q a+b"};
        source.methods = {add};
        source.stamp = "1";
        return source;
    }
    std::optional<QByteArray> classStamp(const QByteArray &className) const override
    {
        return className == "Bench.Adder" ? std::optional<QByteArray>("1") : std::nullopt;
    }
    // The class never changes, as a dictionary's classes do not while nothing is saved.
    std::optional<quint64> generation() const override { return 1; }
};

struct Interpreter {
    Interpreter()
    {
        registry.addResolver(std::make_shared<ts::UserClassResolver>(std::make_shared<BenchClasses>()));
        registry.addClass(ts::ClassDef("%Library.RegisteredObject"));
    }
    ts::GlobalStore store;
    ts::NativeRegistry registry;
    ts::Process process{store, registry, 1, "USER"};
};

void BM_InterpretedSets(benchmark::State &state)
{
    Interpreter in;
    for (auto _ : state) {
        in.process.execute("k x f i=1:1:" + QByteArray::number(Sets) + " s x(i)=i");
        benchmark::DoNotOptimize(in.process.local("x(1000000)"));
    }
    state.counters["sets/s"] = benchmark::Counter(double(Sets) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_NativeSets(benchmark::State &state)
{
    Interpreter in;
    for (auto _ : state) {
        in.process.killLocal("x");
        // The variable is found once, as C++ would: the interpreter looks it up on every set.
        const std::shared_ptr<ts::LocalVar> x = in.process.localVariable("x", true);
        for (int i = 1; i <= Sets; ++i)
            x->set({QByteArray::number(i)}, ts::Value(i));
        benchmark::DoNotOptimize(in.process.local("x(1000000)"));
    }
    state.counters["sets/s"] = benchmark::Counter(double(Sets) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_InterpretedCalls(benchmark::State &state)
{
    Interpreter in;
    in.process.execute("s o=##class(Bench.Adder).%New()");
    for (auto _ : state) {
        in.process.execute("s x=0 f i=1:1:" + QByteArray::number(Calls) + " s x=o.Add(x,i)");
        benchmark::DoNotOptimize(in.process.local("x"));
    }
    state.counters["calls/s"] = benchmark::Counter(double(Calls) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_NativeCalls(benchmark::State &state)
{
    Interpreter in;
    for (auto _ : state) {
        const std::shared_ptr<ts::LocalVar> x = in.process.localVariable("x", true);
        x->set({}, ts::Value(0));
        // What the call does, with the interpreter's own arithmetic.
        for (int i = 1; i <= Calls; ++i)
            x->set({}, ts::add(*x->get({}), ts::Value(i)));
        benchmark::DoNotOptimize(in.process.local("x"));
    }
    state.counters["calls/s"] = benchmark::Counter(double(Calls) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void rounds(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_NativeSets)->Apply(rounds);
BENCHMARK(BM_InterpretedSets)->Apply(rounds);
BENCHMARK(BM_NativeCalls)->Apply(rounds);
BENCHMARK(BM_InterpretedCalls)->Apply(rounds);

// Keeps the median CPU time of each benchmark for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                seconds[run.run_name.function_name] = run.cpu_accumulated_time / double(run.iterations);
        }
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto line = [&](const char *what, const char *interpreted, const char *native, int count) {
        const double i = reporter.seconds[interpreted];
        const double n = reporter.seconds[native];
        if (i > 0 && n > 0)
            std::printf("interpreter %s: %.0f/s, the same in C++ over the same store: %.0f/s, ratio %.1fx\n", what,
                        count / i, count / n, i / n);
    };
    line("sets", "BM_InterpretedSets", "BM_NativeSets", Sets);
    line("method calls", "BM_InterpretedCalls", "BM_NativeCalls", Calls);
    return 0;
}
