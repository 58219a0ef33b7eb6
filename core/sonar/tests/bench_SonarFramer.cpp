// The block framer on a realistic sonar stream (pings of 200 KiB to 4 MiB, a
// little garbage between some of them), fed in 64 KiB reads as the receive
// thread does. Target: at least 1 GB/s on one core. The counters show the
// speed of a plain memcpy of the same bytes on this machine and the ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/sonar/SonarFramer.h"
#include "core/sonar/tests/SonarTestPings.h"

namespace {

using namespace sonar_test;

const Bytes& RealisticStream() {
    static const Bytes stream = [] {
        Bytes s;
        const std::size_t blocks[] = {400, 4100, 1200, 8192, 2048, 600, 4100, 3000};
        uint32_t n = 1;
        while (s.size() < (96u << 20)) {
            for (std::size_t b : blocks) {
                if (n % 7 == 0) Append(s, Pattern(300, n));
                Append(s, PingOfBlocks(n, b, n));
                ++n;
            }
        }
        return s;
    }();
    return stream;
}

// Seconds of the fastest of a few memcpy passes over `bytes` in 64 KiB reads
// (into a small cache-resident buffer) followed by one copy into a large
// destination, which is what the framer has to do at the least.
double MemcpySeconds(const Bytes& bytes) {
    static Bytes dest(bytes.size());
    static Bytes read(kSonarReadMax);
    double best = 1e9;
    for (int rep = 0; rep < 5; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t off = 0; off < bytes.size(); off += kSonarReadMax) {
            const std::size_t n = std::min<std::size_t>(kSonarReadMax, bytes.size() - off);
            std::memcpy(read.data(), bytes.data() + off, n);
            std::memcpy(dest.data() + off, read.data(), n);
        }
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_SonarFramer(benchmark::State& state) {
    const Bytes& stream = RealisticStream();
    uint64_t pings = 0;
    CSonarFramer framer([&pings](const uint8_t* p, uint32_t) {
        benchmark::DoNotOptimize(p);
        ++pings;
    });
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        framer.Feed(stream.data(), stream.size());
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(stream.size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    const double framerGBps = bytes / seconds / 1e9;
    const double memcpyGBps = static_cast<double>(stream.size()) / MemcpySeconds(stream) / 1e9;
    state.counters["pings_per_s"] = static_cast<double>(pings) / seconds;
    state.counters["framer_GBps"] = framerGBps;
    state.counters["memcpy_GBps"] = memcpyGBps;
    state.counters["framer_to_memcpy"] = framerGBps / memcpyGBps;
}
BENCHMARK(BM_SonarFramer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
