// End to end: pings of a flat and of a sloped seabed from the synthetic survey
// generator, with position noise, weaker echoes and false candidates, through
// the whole pipeline. Every beam inside the angle limits comes back within one
// sample of the true two-way time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "detect/MultibeamSondrek.h"
#include "detect/tests/DetectTestSupport.h"
#include "tools/survey_gen/SeabedPings.h"

using namespace sondrek;
using detect_test::BoundPing;
using detect_test::OutputArrays;
using detect_test::ScopedWorkFolder;

namespace {

// Each scenario pairs a seabed model with a name, and the lambda passed to
// INSTANTIATE_TEST_SUITE_P turns that name into the test-name suffix, so names must stay letters
// and digits only.
struct Scenario {
    const char* name;
    survey_gen::SeabedModel model;
};

// Only depth, slope, seed, signal mode and pulse width are set here; every other field, soundSpeed
// included, keeps the generator's default, which the depth check below also reads.
survey_gen::SeabedModel model(double depth, double slope, uint32_t seed, uint8_t mode = 0, uint16_t pulseUs = 300)
{
    survey_gen::SeabedModel m;
    m.depthM = depth;
    m.slopeDeg = slope;
    m.seed = seed;
    m.signalMode = mode;
    m.pulseWidthUs = pulseUs;
    return m;
}

}  // namespace

class EndToEnd : public ::testing::TestWithParam<Scenario> {};

TEST_P(EndToEnd, EveryBeamWithinOneSampleOfTheSeabed)
{
    ScopedWorkFolder folder;
    folder.InstallShippedConfig();
    library_load({0, 0});
    // One generator serves all five pings of a scenario; MakePing(k) is called with k from 0 to 4.
    const survey_gen::SeabedPingGenerator gen(GetParam().model);
    for (uint32_t k = 0; k < 5; ++k) {
        BoundPing ping(gen.MakePing(k));
        OutputArrays arrays;
        DetectInput in = ping.Bind();
        DetectOutput out = arrays.Bind();
        multi_beam_sondrek(&in, &out);

        const double fs = ping.ping.packetSampleRate;
        int checked = 0;
        double shallowest = 1e9, deepest = 0.0;
        for (int b = 0; b < survey_gen::kBeams; ++b) {
            // Beams at 70 degrees or more either side, and beams with no true time, are not
            // checked, because the choice may leave them empty.
            if (std::fabs(ping.ping.beamAngle[b]) >= 70.0f || ping.ping.trueTime[b] <= 0.0) continue;
            ++checked;
            // Slant range times the cosine of the beam angle gives the vertical depth: 0.0667 s at
            // 1500 m/s and 0 degrees is 0.0667 × 1500 / 2 = 50 m.
            const double depth = ping.ping.trueTime[b] * GetParam().model.soundSpeed / 2.0 *
                                 std::cos(ping.ping.beamAngle[b] * 3.14159265358979 / 180.0);
            shallowest = std::min(shallowest, depth);
            deepest = std::max(deepest, depth);
            // A time error times the sample rate is the error in samples: 10 µs at 100 kHz is
            // exactly the one sample allowed.
            const double errorSamples = (arrays.beamTime[b] - ping.ping.trueTime[b]) * fs;
            EXPECT_LE(std::fabs(errorSamples), 1.0)
                << GetParam().name << " ping " << k << " beam " << b << " angle " << ping.ping.beamAngle[b]
                << " kind " << int(arrays.beamKind[b]) << " time " << arrays.beamTime[b] << " true "
                << ping.ping.trueTime[b];
        }
        // Requiring over 600 checked beams keeps the test from passing when most beams were
        // skipped.
        EXPECT_GT(checked, 600) << GetParam().name;
        // The estimate lies within the depths the swath sees (to one sample).
        const double sample = GetParam().model.soundSpeed / (2.0 * fs);
        EXPECT_GE(out.EstimatedDepth, shallowest - sample) << GetParam().name;
        EXPECT_LE(out.EstimatedDepth, deepest + sample) << GetParam().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Seabeds, EndToEnd,
                         ::testing::Values(Scenario{"flat50", model(50.0, 0.0, 1)},
                                           Scenario{"flat12", model(12.0, 0.0, 2)},
                                           Scenario{"slope8", model(40.0, 8.0, 3)},
                                           Scenario{"slopeMinus5", model(80.0, -5.0, 4)},
                                           Scenario{"slope10", model(60.0, 10.0, 5)},
                                           Scenario{"deep200chirp", model(200.0, 3.0, 6, 2, 6000)},
                                           Scenario{"flat30chirpShort", model(30.0, 0.0, 7, 2, 2000)}),
                         [](const auto& info) { return std::string(info.param.name); });
