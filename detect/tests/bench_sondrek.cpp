// One MultiBeamSondrek call on a 640-beam ping: a typical ping (about five
// candidates per beam and set) and the worst case (full candidate tables,
// 999 counted candidates per beam and set). Prints the time per call and its
// share of the 16.7 ms between pings at 60 Hz.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "detect/multibeam_sondrek.h"
#include "detect/tests/detect_test_support.h"
#include "tools/survey_gen/seabed_pings.h"

using detect_test::BoundPing;
using detect_test::OutputArrays;

namespace {

constexpr double kPingInterval60Hz = 1.0 / 60.0;

survey_gen::Ping typical_ping()
{
    survey_gen::SeabedModel m;
    m.depthM = 50.0;
    m.slopeDeg = 3.0;
    m.nearCandidates = 2;
    m.falseCandidates = 2;
    return survey_gen::SeabedPingGenerator(m).MakePing(0);
}

// Every beam carries 999 counted candidates in each set, all inside its gate.
survey_gen::Ping full_ping()
{
    survey_gen::SeabedModel m;
    m.depthM = 50.0;
    m.nearCandidates = 0;
    m.falseCandidates = 0;
    survey_gen::Ping p = survey_gen::SeabedPingGenerator(m).MakePing(0);
    std::vector<survey_gen::PacketEntry> entries;
    entries.reserve(640u * 999u * 3u);
    for (int b = 0; b < survey_gen::kBeams; ++b) {
        const double g0 = p.gateStart[b] * p.packetSampleRate + 2.0;
        const double g1 = p.gateEnd[b] * p.packetSampleRate - 2.0;
        for (int k = 0; k < 999; ++k) {
            for (int set = 1; set <= 3; ++set) {
                survey_gen::PacketEntry e;
                e.set = set;
                e.beam = b;
                e.position = g0 + (g1 - g0) * k / 998.0;
                e.snr = 5 + (k * 37 + b) % 100;
                e.amplitude = 1000.0 + (k * 113) % 20000;
                e.qualityF = 8;
                e.qualityG = 8;
                entries.push_back(e);
            }
        }
    }
    p.packet = survey_gen::EncodeDetectionPacket(entries, m.signalMode, m.pulseWidthUs);
    return p;
}

void run(benchmark::State& state, survey_gen::Ping ping)
{
    detect_test::ScopedWorkFolder folder;
    folder.InstallShippedConfig();
    sondrek::library_load({0, 0});
    BoundPing bound(std::move(ping));
    OutputArrays arrays;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DetectInput in = bound.Bind();  // the library overwrites the caller's gates
        DetectOutput out = arrays.Bind();
        sondrek::multi_beam_sondrek(&in, &out);
        benchmark::DoNotOptimize(arrays.beamTime.data());
    }
    const double perCall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    state.counters["ms_per_call"] = perCall * 1e3;
    state.counters["share_of_60Hz_interval"] = perCall / kPingInterval60Hz;
    state.counters["packet_words"] = static_cast<double>(bound.ping.packet.size());
}

void BM_TypicalPing(benchmark::State& state) { run(state, typical_ping()); }
void BM_FullCandidateTables(benchmark::State& state) { run(state, full_ping()); }

}  // namespace

BENCHMARK(BM_TypicalPing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCandidateTables)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
