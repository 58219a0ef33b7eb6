// The replay's pacing on each step of the speed ladder (200, 100, 60, 30 and
// 10 ms between two record groups).
//
// A file of record groups, each a position record behind a 256 KiB record of
// another type (read in four pieces and skipped, as a large processed ping
// would be read), is played by the real replay thread from the first group to
// the end. The time between two shown groups (the bar's "shown" message) is
// measured; each step runs three times and the program prints the best mean
// period and the worst single period of each step, and exits 1 when a best
// mean is below its step or above it by more than 5 % + 2 ms.
// TAMSEN_BENCH_DIR chooses the folder (default: the temporary folder).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/app/WindowTargets.h"
#include "core/replay/ReplayControl.h"
#include "core/replay/ReplayThread.h"
#include "core/runtime/DeviceState.h"
#include "core/status/Packers.h"
#include "platform/WindowMessage.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int kLadderMs[] = {200, 100, 60, 30, 10};
constexpr uint32_t kFillerBytes = 256u << 10;
constexpr double kPlaySeconds = 2.0;

fs::path BenchFolder() {
    const char* chosen = std::getenv("TAMSEN_BENCH_DIR");
    const fs::path base = chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path();
    std::string pattern = (base / "tamsen_bench_replay_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

Bytes Group(uint8_t second) {
    Bytes g(kFillerBytes);
    uint32_t room = kFillerBytes;
    BuildPacketHeader(g.data(), room, kFillerBytes, REC_TEXT);
    WriteRecordTrailer(g.data(), kFillerBytes);
    GnssFix fix;
    fix.time = {2026, 12, 15, 16, 7, second, 0, 0};
    fix.latitude = 30.5;
    fix.longitude = 120.25;
    Bytes gnss(kGnssRecordBytes);
    room = kGnssRecordBytes;
    PackGnss(gnss.data(), room, fix);
    g.insert(g.end(), gnss.begin(), gnss.end());
    return g;
}

// Writes `groups` groups and indexes each; opens the file in the bar.
bool PrepareFile(const fs::path& file, int groups) {
    g_devState.ClearReplayIndex();
    std::ofstream out(file, std::ios::binary);
    uint32_t offset = 0;
    for (int i = 0; i < groups; ++i) {
        const Bytes g = Group(static_cast<uint8_t>(i % 60));
        out.write(reinterpret_cast<const char*>(g.data()), static_cast<std::streamsize>(g.size()));
        g_devState.AppendReplayEntry({offset, static_cast<uint32_t>(g.size())});
        offset += static_cast<uint32_t>(g.size());
    }
    out.close();
    g_devState.SetReplayCount(groups);
    g_devState.SetReplayPos(0);
    return out.good() && g_replayControl.OpenFile(file.string());
}

struct StepResult {
    double bestMeanMs = 0;
    double worstMs = 0;
};
std::map<int, StepResult> g_results;

void BM_ReplayPacing(benchmark::State& state) {
    const int intervalMs = static_cast<int>(state.range(0));
    const int groups = std::max(10, static_cast<int>(kPlaySeconds * 1000 / intervalMs));
    const fs::path dir = BenchFolder();
    std::mutex lock;
    std::vector<Clock::time_point> shown;
    platform::RegisterWindowTarget(kReplayWnd, [&](unsigned msg, std::uintptr_t, std::intptr_t) {
        if (msg != WM_REPLAY_SHOWN) return;
        std::lock_guard<std::mutex> guard(lock);
        shown.push_back(Clock::now());
    });
    for (auto _ : state) {
        if (!PrepareFile(dir / "pacing.vrk", groups)) {
            state.SkipWithError("cannot write the file");
            break;
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            shown.clear();
        }
        g_devState.SetReplayIntervalMs(intervalMs);
        g_replayControl.SetPlayState(kReplayIdle);
        StartReplay();
        g_replayControl.SetPlayState(kReplayPlaying);
        while (g_replayControl.PlayState() != kReplayAtEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        StopReplay();
        std::lock_guard<std::mutex> guard(lock);
        if (shown.size() != static_cast<std::size_t>(groups)) {
            state.SkipWithError("not every group was shown");
            break;
        }
        double worst = 0;
        for (std::size_t i = 1; i < shown.size(); ++i)
            worst = std::max(worst, std::chrono::duration<double, std::milli>(shown[i] - shown[i - 1]).count());
        const double meanMs =
            std::chrono::duration<double, std::milli>(shown.back() - shown.front()).count() / (shown.size() - 1);
        state.SetIterationTime(meanMs / 1e3);
        StepResult& r = g_results[intervalMs];
        if (r.bestMeanMs == 0 || meanMs < r.bestMeanMs) r.bestMeanMs = meanMs;
        r.worstMs = std::max(r.worstMs, worst);
        state.counters["worst_ms"] = worst;
    }
    platform::UnregisterWindowTarget(kReplayWnd);
    g_replayControl.CloseFile();
    g_devState.ClearReplayIndex();
    g_devState.SetReplayCount(0);
    fs::remove_all(dir);
}

BENCHMARK(BM_ReplayPacing)
    ->ArgName("interval_ms")
    ->Arg(200)
    ->Arg(100)
    ->Arg(60)
    ->Arg(30)
    ->Arg(10)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    bool held = true;
    for (const int step : kLadderMs) {
        const auto it = g_results.find(step);
        if (it == g_results.end()) {
            std::printf("replay pacing x%d ms: no result\n", step);
            held = false;
            continue;
        }
        const double limit = step * 1.05 + 2.0;
        const bool ok = it->second.bestMeanMs >= step && it->second.bestMeanMs <= limit;
        std::printf("replay pacing %3d ms: best mean period %.2f ms, worst single %.2f ms (target %d..%.1f) %s\n",
                    step, it->second.bestMeanMs, it->second.worstMs, step, limit, ok ? "ok" : "MISSED");
        held = held && ok;
    }
    return held ? 0 : 1;
}
