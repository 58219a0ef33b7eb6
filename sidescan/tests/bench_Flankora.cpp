// One Flankora call with 20,000 samples per side: the side-scan thread's cost per ping.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "shared/SideScanRecords.h"
#include "shared/SonarFirstBlock.h"
#include "sidescan/FlankoraApi.h"

namespace {

void BM_FlankoraPing20000(benchmark::State& state) {
    const std::uint32_t n = 20000;
    std::mt19937 rng(5);
    std::vector<std::uint8_t> header(firstblock::kSize, 0);
    std::vector<std::uint16_t> shift(n), port(n), stbd(n);
    std::vector<std::uint8_t> portIndex(n), stbdIndex(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Shift 2 on the first 4000 samples and 4 after them, so the scaled line changes scale
        // part way along.
        shift[i] = static_cast<std::uint16_t>(i < 4000 ? 2 : 4);
        // Port steps from about 400 to about 8000 after sample 1500, and starboard from about 300
        // to about 9000 after 1700, so each side has its bottom return at a different range.
        port[i] = static_cast<std::uint16_t>((i > 1500 ? 8000 : 400) + rng() % 400);
        stbd[i] = static_cast<std::uint16_t>((i > 1700 ? 9000 : 300) + rng() % 400);
        // The index bytes ramp up on port and down on starboard; i x 255 / n stays within 0 .. 254
        // for every i < n.
        portIndex[i] = static_cast<std::uint8_t>(i * 255 / n);
        stbdIndex[i] = static_cast<std::uint8_t>(255 - i * 255 / n);
    }
    std::vector<SideScanItem> items(n);
    const SideScanInput in{header.data(), n, shift.data(), n, port.data(), stbd.data(), portIndex.data(),
                           stbdIndex.data()};
    SideScanOutput out{0, 0, 0, items.data()};
    for (auto _ : state) {
        Flankora(&in, &out);
        benchmark::DoNotOptimize(items.data());
        benchmark::ClobberMemory();
    }
    // Each ping processes n samples on each of the two sides, hence 2n items per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_FlankoraPing20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
