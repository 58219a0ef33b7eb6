// Throughput of a block ring between two threads against plain memcpy.
//
// One producer thread copies 1 MiB blocks into a 32 MiB ring (Reserve, copy, Commit)
// and one consumer thread reads them with the reader protocol (its 1 ms pauses
// included), copying each block out. The target: the ring moves at least half of the
// bytes per second that one thread copying the same blocks with memcpy achieves in
// the same run. Each figure is the best of the repetitions, so that a moment of load
// from other programs does not decide the result. The program prints both figures and
// the ratio, and exits 1 when the ratio is below the target.

#include "core/runtime/BlockRing.h"

#include "platform/LargeBuffer.h"
#include "platform/Thread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kBlockSize = 1u << 20;
constexpr uint32_t kRingSize = 32u << 20;
constexpr int kBlocksPerIteration = 256;
// The producer keeps at most this many blocks queued, so it never overflows the ring
// (a full ring would make the reader drop its backlog) and never waits on a whole ring.
constexpr uint32_t kMaxQueued = 30;

double g_memcpyBytesPerSecond = 0.0;
double g_ringBytesPerSecond = 0.0;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_MemcpySingleThread(benchmark::State& state) {
    // memcpy bandwidth as usually measured: 1 MiB blocks from one buffer to another,
    // each as large as the ring, so neither stays in a cache. Same kind of memory as
    // the ring's store, touched once beforehand.
    platform::LargeBuffer from, to;
    if (!from.Allocate(kRingSize) || !to.Allocate(kRingSize)) {
        state.SkipWithError("buffers");
        return;
    }
    std::memset(from.Data(), 0x5A, kRingSize);
    std::memset(to.Data(), 0, kRingSize);
    size_t fromOffset = 0;
    size_t toOffset = kRingSize / 2;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlocksPerIteration; ++i) {
            std::memcpy(to.Data() + toOffset, from.Data() + fromOffset, kBlockSize);
            benchmark::DoNotOptimize(to.Data() + toOffset);
            benchmark::ClobberMemory();
            fromOffset = (fromOffset + kBlockSize) % kRingSize;
            toOffset = (toOffset + kBlockSize) % kRingSize;
        }
        const double s = Seconds(Clock::now() - t0);
        state.SetIterationTime(s);
        seconds += s;
    }
    const double bytes = static_cast<double>(state.iterations()) * kBlocksPerIteration * kBlockSize;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    g_memcpyBytesPerSecond = std::max(g_memcpyBytesPerSecond, bytes / seconds);
}

void BM_RingOneProducerOneConsumer(benchmark::State& state) {
    CBlockRing ring;
    if (!ring.InitRing(kRingSize)) {
        state.SkipWithError("ring storage");
        return;
    }
    std::vector<uint8_t> source(kBlockSize, 0xA5);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> consumed{0};
    std::atomic<uint64_t> dropped{0};

    platform::Thread consumer;
    const bool started = consumer.Start([&] {
        std::vector<uint8_t> sink(kBlockSize);
        while (!stop.load()) {
            const QueuePassResult pass = ReadQueuePass(ring, [&](uint8_t* block, uint32_t size) {
                std::memcpy(sink.data(), block, size);
                benchmark::DoNotOptimize(sink.data());
                benchmark::ClobberMemory();
            });
            consumed += pass.processed;
            dropped += pass.dropped;
        }
    });
    if (!started) {
        state.SkipWithError("consumer thread");
        return;
    }

    uint64_t produced = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlocksPerIteration; ++i) {
            while (ring.Count() >= kMaxQueued) {
                std::this_thread::yield();
            }
            uint32_t size = kBlockSize;
            if (!PushBlock(ring, source.data(), size)) {
                state.SkipWithError("ring overflowed");
                break;
            }
            ++produced;
        }
        while (consumed.load() + dropped.load() < produced) {
            std::this_thread::yield();
        }
        const double s = Seconds(Clock::now() - t0);
        state.SetIterationTime(s);
        seconds += s;
    }
    stop = true;
    consumer.Join();
    if (dropped.load() != 0) {
        state.SkipWithError("blocks were dropped");
        return;
    }
    const double bytes = static_cast<double>(consumed.load()) * kBlockSize;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    g_ringBytesPerSecond = std::max(g_ringBytesPerSecond, bytes / seconds);
}

BENCHMARK(BM_MemcpySingleThread)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_RingOneProducerOneConsumer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_memcpyBytesPerSecond <= 0.0 || g_ringBytesPerSecond <= 0.0) {
        std::printf("memcpy or ring figure missing (filtered out or failed)\n");
        return 1;
    }
    const double ratio = g_ringBytesPerSecond / g_memcpyBytesPerSecond;
    const double gib = 1024.0 * 1024.0 * 1024.0;
    std::printf("single-thread memcpy:               %.2f GiB/s\n", g_memcpyBytesPerSecond / gib);
    std::printf("ring, 1 producer + 1 consumer:      %.2f GiB/s\n", g_ringBytesPerSecond / gib);
    std::printf("ratio: %.2f (target at least 0.50): %s\n", ratio, ratio >= 0.5 ? "met" : "NOT met");
    return ratio >= 0.5 ? 0 : 1;
}
