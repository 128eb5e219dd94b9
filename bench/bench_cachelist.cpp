// Reading every element of a list, and building one, beside a memcpy of the same bytes. The
// reading figure per element must stay flat from 1,000 to 10,000 elements: reading in order is
// linear, not quadratic. Prints each figure per element and as a multiple of the memcpy, and the
// build by pieces as a multiple of the plain build.
//
// The work is single-threaded and the machine may be busy: each benchmark is repeated and the
// figures are the medians of the CPU time, which a neighbour's load disturbs far less than the
// wall clock.
#include "core/cachelist.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Small mixed elements (2.5 bytes each on average), so 10,000 of them fit one list.
std::vector<TCacheList::Value> valuesOf(int count)
{
    std::vector<TCacheList::Value> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0: values.emplace_back(i % 200); break;
        case 1: values.emplace_back("x"); break;
        case 2: values.emplace_back(nullptr); break;
        default: values.emplace_back(-(i % 100) - 1); break;
        }
    }
    return values;
}

// The texts of the same elements, for the list built piece by piece.
std::vector<QByteArray> textsOf(int count)
{
    std::vector<QByteArray> texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0: texts.push_back(QByteArray::number(i % 200)); break;
        case 1: texts.push_back("x"); break;
        case 2: texts.push_back(QByteArray()); break;
        default: texts.push_back(QByteArray::number(-(i % 100) - 1)); break;
        }
    }
    return texts;
}

const QByteArray &encoded(int count)
{
    static std::map<int, QByteArray> cache;
    auto it = cache.find(count);
    if (it == cache.end())
        it = cache.emplace(count, TCacheList::Build(valuesOf(count))).first;
    return it->second;
}

void BM_Memcpy(benchmark::State &state)
{
    const QByteArray &bytes = encoded(int(state.range(0)));
    std::vector<char> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Every element's text in order, the way a whole list is read.
void BM_ReadAll(benchmark::State &state)
{
    const QByteArray &bytes = encoded(int(state.range(0)));
    for (auto _ : state) {
        TCacheList::Reader reader(bytes);
        while (reader.next())
            benchmark::DoNotOptimize(reader.text());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Every element by its index, each as a text of its own.
void BM_GetPieceAll(benchmark::State &state)
{
    const QByteArray &bytes = encoded(int(state.range(0)));
    TCacheList list;
    for (auto _ : state) {
        list.SetData(bytes); // forget the count and the read position each round
        const int count = list.Count();
        for (int i = 1; i <= count; ++i)
            benchmark::DoNotOptimize(list.GetPiece(i));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Build(benchmark::State &state)
{
    const auto values = valuesOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TCacheList::Build(values));
    state.SetBytesProcessed(state.iterations() * encoded(int(state.range(0))).size());
}

// The same list made one text at a time, each typed by the typing rule.
void BM_BuildByPieces(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::vector<QByteArray> texts = textsOf(count);
    for (auto _ : state) {
        TCacheList list;
        for (int i = 0; i < count; ++i)
            list.SetPieceText(i + 1, texts[i]);
        benchmark::DoNotOptimize(list.Data());
    }
}

// The build by pieces against the plain build in alternating rounds: a neighbour's load that
// comes and goes then falls on both alike. Each round times a batch of each on this thread's CPU
// clock; the figure is the median of the rounds' ratios.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Alternating {
    double plain = 0;  // seconds per element, median
    double pieces = 0; // seconds per element, median
    double ratio = 0;  // median of the rounds' ratios
};
std::map<int, Alternating> alternating;

void BM_PiecesAgainstBuild(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto values = valuesOf(count);
    const std::vector<QByteArray> texts = textsOf(count);
    const int batch = std::max(1, 200000 / count);
    std::vector<double> plains, pieces, ratios;
    for (auto _ : state) {
        double start = threadSeconds();
        for (int k = 0; k < batch; ++k)
            benchmark::DoNotOptimize(TCacheList::Build(values));
        const double plain = threadSeconds() - start;
        start = threadSeconds();
        for (int k = 0; k < batch; ++k) {
            TCacheList list;
            for (int i = 0; i < count; ++i)
                list.SetPieceText(i + 1, texts[i]);
            benchmark::DoNotOptimize(list.Data());
        }
        const double piece = threadSeconds() - start;
        plains.push_back(plain / batch / count);
        pieces.push_back(piece / batch / count);
        ratios.push_back(piece / plain);
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    alternating[count] = {median(plains), median(pieces), median(ratios)};
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond)->Repetitions(7)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Memcpy)->Apply(sizes);
BENCHMARK(BM_ReadAll)->Apply(sizes);
BENCHMARK(BM_GetPieceAll)->Apply(sizes);
BENCHMARK(BM_Build)->Apply(sizes);
BENCHMARK(BM_BuildByPieces)->Apply(sizes);
BENCHMARK(BM_PiecesAgainstBuild)->Arg(1000)->Arg(10000)->Iterations(41)->Unit(benchmark::kMillisecond);

// Keeps the median CPU time of each benchmark so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                FTimes[run.run_name.function_name + '/' + run.run_name.args] = run.GetAdjustedCPUTime();
        }
    }

    void printRatios() const
    {
        std::printf("\nmedian CPU time per element, and the ratio to its baseline:\n");
        for (const int count : {1000, 10000}) {
            const double memcpyTime = time("BM_Memcpy", count);
            const double build = time("BM_Build", count);
            if (memcpyTime <= 0)
                continue;
            for (const char *name : {"BM_ReadAll", "BM_GetPieceAll", "BM_Build"}) {
                const double t = time(name, count);
                if (t > 0)
                    std::printf("  %-16s %6d elements: %7.2f ns/element, %7.1fx memcpy\n", name, count, t / count,
                                t / memcpyTime);
            }
            const double pieces = time("BM_BuildByPieces", count);
            if (pieces > 0 && build > 0)
                std::printf("  %-16s %6d elements: %7.2f ns/element, %7.1fx memcpy, %5.2fx the plain build\n",
                            "BM_BuildByPieces", count, pieces / count, pieces / memcpyTime, pieces / build);
        }
        std::printf("\nthe build by pieces against the plain build in alternating rounds (medians):\n");
        for (const auto &[count, a] : alternating)
            std::printf("  %6d elements: by pieces %.2f ns/element, plain build %.2f ns/element, ratio %.2f "
                        "(target <= 2)\n",
                        count, a.pieces * 1e9, a.plain * 1e9, a.ratio);
    }

private:
    double time(const char *name, int count) const
    {
        const auto it = FTimes.find(std::string(name) + '/' + std::to_string(count));
        return it == FTimes.end() ? 0 : it->second;
    }

    std::map<std::string, double> FTimes;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
