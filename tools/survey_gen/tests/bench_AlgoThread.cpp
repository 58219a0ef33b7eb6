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

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/app/App.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/link/DeviceLinks.h"
#include "core/processing/AlgoThread.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/PingProc.h"
#include "core/sonar/SonarRecv.h"
#include "platform/DynLib.h"
#include "platform/Socket.h"
#include "shared/DetectRecords.h"
#include "tools/survey_gen/SonarStream.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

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
    platform::Socket listener;
    if (platform::TcpListen(listener, {platform::Ipv4Loopback(), 0}, 1) != platform::ListenFailure::None) return {};
    platform::Ipv4Endpoint local;
    platform::LocalEndpoint(listener, local);
    platform::Socket client = platform::Socket::Open(platform::Socket::Kind::Tcp);
    if (!platform::ConnectWithTimeout(client, local, 2000).Ok()) return {};
    platform::AcceptResult a = platform::Accept(listener, 2000);
    platform::SetNonBlocking(a.socket);
    g_sockSimConn_SONAR.LinkUp().store(true);
    g_sockSimConn_SONAR.Install(std::move(a.socket));
    StartSimSonarRecv();
    StartPingProc();
    platform::SendAll(client, ping.blocks.data(), ping.blocks.size(), 10000);
    Bytes block;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (block.empty() && std::chrono::steady_clock::now() < deadline) {
        std::uint8_t* p = nullptr;
        std::uint32_t n = 0;
        if (g_algoRing.PeekFront(p, n)) {
            block.assign(p, p + n);
            g_algoRing.PopFront();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StopSimSonarRecv();
    StopPingProc();
    g_sockSimConn_SONAR.Close();
    return block;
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

    // The detection library reads its configuration from the working folder.
    std::string folder = (fs::temp_directory_path() / "tamsen_bench_algo_XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    fs::copy_file(fs::path(TAMSEN_SOURCE_DIR) / "res" / "MbAlgorithmCfg.ini", fs::path(folder) / "MbAlgorithmCfg.ini");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    platform::DynLib detection;
    if (!detection.Open(SONDREK_MODULE_PATH)) {
        std::printf("cannot load %s: %s\n", SONDREK_MODULE_PATH, detection.Error().c_str());
        return 1;
    }
    g_pfnDetect[0] = detection.Function<MultiBeamSondrekFn>("MultiBeamSondrek");
    if (!g_devState.Init() || !g_pfnDetect[0]) return 1;
    g_devState.SetDeviceModel(MODEL_KX310A);
    g_app.m_bNormalMode = true;
    g_acqParams.Update([](AcqParamBlock& a) { a.workMode = 0; });
    // The work parameters of a new installation, with the depth gates a
    // surveyor sets around this survey's seabed.
    g_app.DefaultWorkParams();
    g_workParams.Update([](WorkParams& w) {
        w.AmSave = 1;
        w.lowMenxian = 5.0f;
        w.deepMenxian = 250.0f;
    });

    const survey_gen::SonarPing ping = MakeLargePing();
    g_waterColumnBytes = ping.waterColumn.size();
    g_block = AlgoBlockOf(ping);

    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_pfnDetect[0] = nullptr;
    fs::current_path(previous);
    fs::remove_all(folder);
    std::printf("algorithm thread: %.3f ms per 640-beam ping with a %zu-byte water column (target <= %.1f ms)\n",
                g_bestMs, g_waterColumnBytes, kTargetMs);
    return g_bestMs > 0.0 && g_bestMs <= kTargetMs ? 0 : 1;
}
