// Reading every element of a list, and building one, beside a memcpy of the same bytes. The
// reading figure per element must stay flat from 1,000 to 10,000 elements: reading in order is
// linear, not quadratic. Prints each figure as a multiple of the memcpy and per element.
#include "core/cachelist.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_ReadAll(benchmark::State &state)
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

void BM_BuildByPieces(benchmark::State &state)
{
    const int count = int(state.range(0));
    std::vector<QByteArray> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(i % 2 ? QByteArray("x") : QByteArray::number(i % 200));
    for (auto _ : state) {
        TCacheList list;
        for (int i = 0; i < count; ++i)
            list.SetPieceText(i + 1, texts[i]);
        benchmark::DoNotOptimize(list.Data());
    }
}

BENCHMARK(BM_Memcpy)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ReadAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Build)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BuildByPieces)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);

// Keeps each run's time so the ratios can be printed after the table.
class SecondsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                FTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        std::printf("\nratio to memcpy of the same bytes (and ns per element):\n");
        for (const int count : {1000, 10000}) {
            const std::string suffix = "/" + std::to_string(count);
            const auto base = FTimes.find("BM_Memcpy" + suffix);
            if (base == FTimes.end() || base->second <= 0)
                continue;
            for (const char *name : {"BM_ReadAll", "BM_Build", "BM_BuildByPieces"}) {
                const auto it = FTimes.find(name + suffix);
                if (it == FTimes.end())
                    continue;
                std::printf("  %-18s %6d elements: %8.1fx memcpy, %7.2f ns/element\n", name, count,
                            it->second / base->second, it->second / count);
            }
        }
    }

private:
    std::map<std::string, double> FTimes;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
