// The algorithm thread's time per ping: a generated 640-beam ping with a
// water column of about 2 MB goes once through the receive thread and ping
// processing over loopback; the AlgoBlock that comes out is then processed
// again and again as the algorithm thread does (water-column arrays and TVG,
// gates, the real detection library, display frame into the frame buffer,
// REC_MULTIBEAM container with the water column, advice, bathymetry). The
// recorder is not recording and the output is off: their threads carry the
// disk and the network. Target: at most 2 ms per ping; the program prints the
// best time and exits 1 above it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/processing/AlgoThread.h"
#include "tools/survey_gen/tests/SimSonarFeed.h"

namespace {

using survey_test::Bytes;

constexpr double kTargetMs = 2.0;
constexpr std::size_t kWaterColumnTarget = 2u << 20;

double g_bestMs = 0.0;
std::size_t g_waterColumnBytes = 0;
Bytes g_block;

// A ping of a 100 m seabed whose amplitude buffer is stretched so that the
// water column holds about 2 MB.
survey_gen::SonarPing MakeLargePing() {
    survey_gen::SeabedModel model;
    model.depthM = 100.0;
    model.slopeDeg = 3.0;
    survey_gen::ImageryModel imagery;
    imagery.sideScanSamples = 0;
    survey_gen::SonarPing ping = survey_gen::MakeSonarPing(model, imagery, survey_gen::SeabedPingGenerator(model).MakePing(0));
    model.ampDurationFactor *= static_cast<double>(kWaterColumnTarget) / static_cast<double>(ping.waterColumn.size());
    return survey_gen::MakeSonarPing(model, imagery, survey_gen::SeabedPingGenerator(model).MakePing(0));
}

// The AlgoBlock that reception and ping processing make of the ping.
Bytes AlgoBlockOf(const survey_gen::SonarPing& ping) {
    survey_test::SimSonarFeed feed;
    if (!feed.Start(false) || !feed.Send(ping.blocks)) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<Bytes> blocks;
    while (blocks.empty() && std::chrono::steady_clock::now() < deadline) {
        blocks = survey_test::Drain(g_algoRing);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return blocks.empty() ? Bytes() : blocks.front();
}

void BM_AlgoPing(benchmark::State& state) {
    if (g_block.empty()) {
        state.SkipWithError("no AlgoBlock came out of ping processing");
        return;
    }
    CAlgoProcessor processor;
    if (!processor.Ready()) {
        state.SkipWithError("no working memory");
        return;
    }
    const std::uint64_t detectionsBefore = g_algoCounters.detections.load();
    for (auto _ : state) processor.ProcessBlock(g_block.data(), static_cast<std::uint32_t>(g_block.size()));
    if (g_algoCounters.detections.load() - detectionsBefore != static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("the detection library was not called for every ping");
    state.counters["wc_bytes"] = static_cast<double>(g_waterColumnBytes);
}
BENCHMARK(BM_AlgoPing)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0 || r.error_occurred) continue;
            const double ms = r.GetAdjustedRealTime();
            if (g_bestMs == 0.0 || ms < g_bestMs) g_bestMs = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    survey_test::DetectionWorkFolder folder(TAMSEN_SOURCE_DIR);
    if (!folder.Ok()) return 1;
    platform::DynLib detection;
    // The depth gates a surveyor sets around this survey's seabed.
    const std::string failure = survey_test::BindDetection(detection, SONDREK_MODULE_PATH, 5.0f, 250.0f, 1);
    if (!failure.empty()) {
        std::printf("%s\n", failure.c_str());
        return 1;
    }

    const survey_gen::SonarPing ping = MakeLargePing();
    g_waterColumnBytes = ping.waterColumn.size();
    g_block = AlgoBlockOf(ping);

    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_pfnDetect[0] = nullptr;
    std::printf("algorithm thread: %.3f ms per 640-beam ping with a %zu-byte water column (target <= %.1f ms)\n",
                g_bestMs, g_waterColumnBytes, kTargetMs);
    return g_bestMs > 0.0 && g_bestMs <= kTargetMs ? 0 : 1;
}
