// Stand-alone driver for fuzz targets when libFuzzer is not available: replays every file of
// the seed folder, then feeds deterministic pseudo-random inputs (fresh bytes and mutations of
// the seeds). Under the sanitizers a fault aborts the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    const long runs = argc > 1 ? std::atol(argv[1]) : 10000;
    std::vector<std::vector<uint8_t>> seeds;
    if (argc > 2 && std::filesystem::is_directory(argv[2])) {
        for (const auto &entry : std::filesystem::directory_iterator(argv[2])) {
            std::ifstream in(entry.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (const auto &s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());

    std::mt19937_64 rng(1);
    std::vector<uint8_t> buf;
    for (long i = 0; i < runs; ++i) {
        if (!seeds.empty() && (i % 2 == 0)) {
            buf = seeds[rng() % seeds.size()];
            const int edits = 1 + int(rng() % 8);
            for (int e = 0; e < edits; ++e) {
                const auto op = rng() % 4;
                if (op == 0 && !buf.empty())
                    buf[rng() % buf.size()] = uint8_t(rng());
                else if (op == 1)
                    buf.insert(buf.begin() + (buf.empty() ? 0 : rng() % (buf.size() + 1)), uint8_t(rng()));
                else if (op == 2 && !buf.empty())
                    buf.erase(buf.begin() + rng() % buf.size());
                else if (!buf.empty())
                    buf.resize(rng() % (buf.size() + 1));
            }
        } else {
            buf.resize(rng() % 600);
            for (auto &b : buf)
                b = uint8_t(rng() % 8 == 0 ? rng() % 8 : rng());
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("%ld inputs, %zu seeds: clean\n", runs, seeds.size());
    return 0;
}
