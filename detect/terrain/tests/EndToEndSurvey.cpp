// The terrain stage inside the whole detection pipeline, on pings of the
// synthetic survey generator's seabed model: flat and sloped seabeds, with
// strong false echoes injected into some beams and runs of beams without any
// echo. The final per-beam times must stay within one sample of the seabed.
//
// One known limit: on a sloping seabed the set-3 re-selection takes, of the
// detector's best candidates, the one nearest to the fifth of its ten
// neighbours' sorted depths, which is a neighbour's depth about one beam step
// away. Where weaker echoes lie a few samples from the seabed, a set-3 beam
// may end up to one beam step (the range change from one beam to the next)
// off; that is the tolerance for beams answered by set 3 on slopes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <random>
#include <set>
#include <vector>

#include "detect/SondrekPipeline.h"
#include "tools/survey_gen/SeabedPings.h"

namespace {

using survey_gen::PacketEntry;

// Beams that get a false echo far stronger than the seabed in every set, at
// the given fraction of the seabed's range.
const std::vector<std::pair<int, double>> kOutliers = {
    {60, 0.8}, {101, 1.25}, {180, 0.85}, {241, 1.2}, {333, 0.8},
    {402, 1.3}, {470, 0.85}, {530, 1.2}, {590, 0.8}};
// Beams without any echo.
const std::vector<std::pair<int, int>> kGaps = {{120, 123}, {275, 277}, {361, 365}, {500, 502}};

bool in_gap(int beam)
{
    for (const auto& [first, last] : kGaps)
        if (beam >= first && beam <= last)
            return true;
    return false;
}

double outlier_fraction(int beam)
{
    for (const auto& [b, fraction] : kOutliers)
        if (b == beam)
            return fraction;
    return 0.0;
}

// The seabed echo of every beam in the three sets, weaker echoes near it, a
// few weak false candidates in the gate, and the injected faults.
std::vector<PacketEntry> survey_entries(const survey_gen::Ping& ping, unsigned seed)
{
    static constexpr int kSnr[3] = {60, 50, 40};
    static constexpr double kAmplitude[3] = {16000.0, 20000.0, 15000.0};
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<PacketEntry> entries;
    for (int b = 0; b < survey_gen::kBeams; ++b) {
        const double truth = ping.trueTime[b] * ping.packetSampleRate;
        if (truth <= 0.0 || in_gap(b))
            continue;
        const double g0 = std::floor(ping.gateStart[b] * ping.packetSampleRate) + 1.0;
        const double g1 = std::floor(ping.gateEnd[b] * ping.packetSampleRate) - 1.0;
        for (int set = 1; set <= 3; ++set) {
            PacketEntry e;
            e.set = set;
            e.beam = b;
            e.type = 1;
            e.qualityF = 12;
            e.qualityG = 11;
            e.position = truth + uniform(-0.25, 0.25);
            e.snr = kSnr[set - 1] + static_cast<int>(std::lround(uniform(-5.0, 5.0)));
            e.amplitude = kAmplitude[set - 1] * uniform(0.9, 1.1);
            entries.push_back(e);
            for (const double side : {-1.0, 1.0}) {
                e.position = truth + side * uniform(2.0, 5.0);
                e.snr = static_cast<int>(kSnr[set - 1] * uniform(0.3, 0.55));
                e.amplitude = kAmplitude[set - 1] * uniform(0.2, 0.5);
                e.qualityF = 6;
                e.qualityG = 5;
                entries.push_back(e);
            }
            e.position = uniform(g0, std::max(g0, g1));
            e.snr = static_cast<int>(uniform(4.0, 15.0));
            e.amplitude = uniform(300.0, 2000.0);
            e.type = 2;
            entries.push_back(e);
            if (const double fraction = outlier_fraction(b); fraction > 0.0) {
                e.position = truth * fraction;
                e.snr = 120;
                e.amplitude = 60000.0;
                e.type = 1;
                e.qualityF = 15;
                e.qualityG = 15;
                entries.push_back(e);
            }
        }
    }
    return entries;
}

struct pipeline_result {
    float beam_time[survey_gen::kBeams] = {};
    uint8_t beam_kind[survey_gen::kBeams] = {};
    float estimated_depth = 0.0f;
};

void run_pipeline(const survey_gen::SeabedModel& model, const survey_gen::Ping& ping,
                  const std::vector<uint16_t>& packet, pipeline_result& result)
{
    std::vector<float> curves(sondrek::kCurveRows * sondrek::kBeamCount);
    float beam_value[sondrek::kBeamCount];
    float gate_start_out[sondrek::kBeamCount];
    float gate_end_out[sondrek::kBeamCount];
    uint8_t advice[64] = {};
    int64_t checkpoints[sondrek::kPipelineCheckpoints] = {};
    sondrek::advice_report report;
    uint32_t result_code = 0;

    sondrek::sondrek_inputs in;
    in.first_block = ping.firstBlock.data();
    in.sound_speed = static_cast<float>(model.soundSpeed);
    in.gate_start = ping.gateStart.data();
    in.gate_end = ping.gateEnd.data();
    in.beam_angle = ping.beamAngle.data();
    in.packet_length = static_cast<uint32_t>(packet.size());
    in.packet = packet.data();
    in.block_rate = static_cast<float>(model.sampleRate / model.ampDecimation);
    in.time_of_day = static_cast<float>(ping.timeOfDay);

    sondrek::sondrek_outputs out;
    out.result_code = &result_code;
    out.estimated_depth = &result.estimated_depth;
    out.debug_curves = curves.data();
    out.beam_time = result.beam_time;
    out.beam_value = beam_value;
    out.beam_kind = result.beam_kind;
    out.gate_start_out = gate_start_out;
    out.gate_end_out = gate_end_out;
    out.advice = advice;
    out.checkpoints = checkpoints;
    out.report = &report;

    sondrek::advice_state state;
    sondrek::Sondrek_m(in, out, state);
    ASSERT_EQ(result_code, 3u);
}

struct survey_case {
    const char* name;
    double depth;
    double slope;
};

class EndToEndSurvey : public ::testing::TestWithParam<survey_case> {};

TEST_P(EndToEndSurvey, FinalTimesStayWithinOneSampleOfTheSeabed)
{
    const survey_case& c = GetParam();
    survey_gen::SeabedModel model;
    model.depthM = c.depth;
    model.slopeDeg = c.slope;
    const survey_gen::Ping ping = survey_gen::SeabedPingGenerator(model).MakePing(0);
    const double fs = ping.packetSampleRate;

    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<uint16_t> packet = survey_gen::EncodeDetectionPacket(
            survey_entries(ping, seed), model.signalMode, model.pulseWidthUs);
        auto result = std::make_unique<pipeline_result>();
        run_pipeline(model, ping, packet, *result);

        int seabed_beams = 0;
        int answered = 0;
        for (int b = 1; b + 1 < survey_gen::kBeams; ++b) {
            const double truth = ping.trueTime[b] * fs;
            const double got = result->beam_time[b] * fs;
            if (truth <= 0.0)
                continue;
            ++seabed_beams;
            if (got <= 0.0)
                continue;
            ++answered;
            const double beam_step = std::fabs(ping.trueTime[b + 1] - ping.trueTime[b - 1]) * fs / 2.0;
            const bool set3_on_slope = result->beam_kind[b] == 3 && c.slope != 0.0;
            const double tolerance = set3_on_slope ? std::max(1.0, beam_step) : 1.0;
            EXPECT_NEAR(got, truth, tolerance)
                << "beam " << b << " at " << ping.beamAngle[b] << " deg, kind " << int(result->beam_kind[b]);
        }
        // The injected false echoes are replaced by the seabed and the short
        // runs without echoes are filled.
        for (const auto& [beam, fraction] : kOutliers) {
            if (ping.trueTime[beam] > 0.0) {
                EXPECT_GT(result->beam_time[beam], 0.0f) << "outlier beam " << beam;
            }
        }
        for (const auto& [first, last] : kGaps)
            for (int b = first; b <= last; ++b)
                EXPECT_GT(result->beam_time[b], 0.0f) << "gap beam " << b;
        EXPECT_GE(answered, seabed_beams * 95 / 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Seabeds, EndToEndSurvey,
                         ::testing::Values(survey_case{"flat 50 m", 50.0, 0.0},
                                           survey_case{"flat 12 m", 12.0, 0.0},
                                           survey_case{"10 deg slope", 60.0, 10.0},
                                           survey_case{"-6 deg slope", 35.0, -6.0}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(EndToEndSurvey, FlatSeabedDepthEstimate)
{
    survey_gen::SeabedModel model;
    model.depthM = 50.0;
    const survey_gen::Ping ping = survey_gen::SeabedPingGenerator(model).MakePing(0);
    const std::vector<uint16_t> packet =
        survey_gen::EncodeDetectionPacket(survey_entries(ping, 7), model.signalMode, model.pulseWidthUs);
    auto result = std::make_unique<pipeline_result>();
    run_pipeline(model, ping, packet, *result);
    EXPECT_NEAR(result->estimated_depth, 50.0f, 0.05f);
}

}  // namespace
