// The pre-filter branch on one side's line: 20,000 samples and 86,400, the
// most the per-side routine takes at decimation 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "sidescan/PreFilter.h"

namespace {

// A carrier with a rising envelope, a DC offset, an interference tone and noise.
std::vector<std::uint32_t> Line(std::uint32_t n) {
    std::mt19937 rng(9);
    std::vector<std::uint32_t> x(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double t = i / 216000.0;
        const double v = 1.5e9 + (2e7 + 8e7 * i / n) * std::sin(2.0 * std::numbers::pi * 32500.0 * t) +
                         3e8 * std::sin(2.0 * std::numbers::pi * 20000.0 * t) + static_cast<double>(rng() % 1000000);
        x[i] = static_cast<std::uint32_t>(v);
    }
    return x;
}

void BM_PreFilter(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint32_t> line = Line(n);
    std::vector<std::uint32_t> x(n);
    std::uint64_t stamps[20] = {};
    flankora::RunPreFilter(x.data(), n, stamps);  // plans the transforms for this length
    for (auto _ : state) {
        x = line;  // the branch writes its result over the samples
        flankora::RunPreFilter(x.data(), n, stamps);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PreFilter)->Arg(20000)->Arg(86400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
