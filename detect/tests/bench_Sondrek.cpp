// One MultiBeamSondrek call on a 640-beam ping: a typical ping (about five
// candidates per beam and set) and the worst case (full candidate tables,
// 999 counted candidates per beam and set). Prints the time per call and its
// share of the 16.7 ms between pings at 60 Hz.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

#include "detect/AmplitudeDetectors.h"
#include "detect/DetectPacket.h"
#include "detect/MultibeamSondrek.h"
#include "detect/tests/DetectTestSupport.h"
#include "tools/survey_gen/SeabedPings.h"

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
    {
        // Warm-up: the first call touches the static candidate tables' pages.
        DetectInput in = bound.Bind();
        DetectOutput out = arrays.Bind();
        sondrek::multi_beam_sondrek(&in, &out);
    }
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

// The part of a call before the terrain stage: packet parsing and the three
// detectors on every beam.
sondrek::candidate_tables g_tables;
sondrek::TOA_ccccc g_results[3];
sondrek::detect_debug_block g_debug[3];

void packet_and_detectors(benchmark::State& state, const survey_gen::Ping& p)
{
    const sondrek::mode_constants mode = sondrek::mode_constants_for(0, 300);
    float g0[survey_gen::kBeams], g1[survey_gen::kBeams];
    for (int b = 0; b < survey_gen::kBeams; ++b) {
        g0[b] = static_cast<float>(std::floor(p.gateStart[b] * p.packetSampleRate));
        g1[b] = static_cast<float>(std::floor(p.gateEnd[b] * p.packetSampleRate));
    }
    for (auto _ : state) {
        sondrek::detect_point_extract(p.packet.data(), static_cast<uint32_t>(p.packet.size()), mode, g_tables);
        for (int b = 0; b < survey_gen::kBeams; ++b) {
            sondrek::detect_point_am_method_wmt(b, g_tables.set[0], g0[b], g1[b], g_results[0], g_debug[0]);
            sondrek::detect_point_am_method(b, g_tables.set[1], g0[b], g1[b], sondrek::kSet2Factor, g_results[1], g_debug[1]);
            sondrek::detect_point_am_method(b, g_tables.set[2], g0[b], g1[b], sondrek::kSet3Factor, g_results[2], g_debug[2]);
        }
        benchmark::DoNotOptimize(g_results);
    }
}
void BM_TypicalPingPacketAndDetectors(benchmark::State& state) { packet_and_detectors(state, typical_ping()); }
void BM_FullTablesPacketAndDetectors(benchmark::State& state) { packet_and_detectors(state, full_ping()); }
void BM_FullCandidateTables(benchmark::State& state) { run(state, full_ping()); }

}  // namespace

BENCHMARK(BM_TypicalPing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCandidateTables)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TypicalPingPacketAndDetectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullTablesPacketAndDetectors)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
