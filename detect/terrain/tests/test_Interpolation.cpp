// Gap filling and smoothing of one across-track profile.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "detect/terrain/TerrainInterpolation.h"
#include "TerrainTestSupport.h"

namespace sondrek {
namespace {

using test::clear_profile;

// A profile built beam by beam, with tan(theta) chosen so that every beam's
// horizontal distance -(depth x tan) is `spacing` metres per beam from beam 320.
struct profile_case {
    TOA_ccccc toa;
    float tan_theta[kBeamCount];

    explicit profile_case(float spacing = 0.1f)
    {
        clear_profile(toa);
        for (int i = 0; i < kBeamCount; ++i)
            tan_theta[i] = spacing * (i - 320) / 50.0f;
    }
    // Valid beams first..last at `depth`, each with the given snr.
    void fill(int first, int last, float depth, float snr = 20.0f)
    {
        for (int i = first; i <= last; ++i) {
            toa.depth[i] = depth;
            toa.snr[i] = snr;
            toa.max[i] = static_cast<uint16_t>(1000 + i);
        }
    }
    // Keeps each beam's horizontal distance at its nominal value whatever its depth.
    void hold_horizontal(float spacing)
    {
        for (int i = 0; i < kBeamCount; ++i)
            if (toa.depth[i] != 0.0f)
                tan_theta[i] = spacing * (i - 320) / -toa.depth[i];
    }
};

struct gap_case {
    const char* name;
    float depth_before;     // beams 100..110 (or the first block)
    float depth_after;      // beams after the gap
    int gap_first;          // first empty beam
    int gap_last;           // last empty beam
    float snr_before;       // snr of the beams before the gap
    float spacing;          // horizontal metres per beam
    interpolation_setting setting;
    bool filled;
};

TEST(Interpolation, GapExamples)
{
    const gap_case cases[] = {
        // Four beams 109, 110, 113, 114 span 5 < 10; depth steps 0 < t = 1 m.
        {"flat 50 m, gap 111-112 filled", -50.0f, -50.0f, 111, 112, 20.0f, 0.2f,
         kInterpolationSet23, true},
        // A 1.5 m step is not below t = 1.03 m: filled only while every
        // horizontal step is below t.
        {"1.5 m step, horizontal steps below t", -50.0f, -51.5f, 111, 112, 20.0f, 0.3f,
         kInterpolationSet23, true},
        {"1.5 m step, horizontal step above t", -50.0f, -51.5f, 111, 112, 20.0f, 0.4f,
         kInterpolationSet23, false},
        // 109, 110, 118, 119 span 10 beams.
        {"span of 10 beams never filled", -50.0f, -50.0f, 111, 117, 20.0f, 0.1f,
         kInterpolationSet23, false},
        {"span of 10 beams filled with the wider setting", -50.0f, -50.0f, 111, 117, 20.0f, 0.1f,
         kInterpolationSet1, true},
        // Every pair draws on beam 109 or 110: all weights are 0.
        {"zero SNR before the gap leaves it empty", -50.0f, -50.0f, 111, 112, 0.0f, 0.1f,
         kInterpolationSet23, false},
        // A 0.2 m step at 6 m: t = 2 x 0.02 x 6.2 = 0.248 m > 0.2 m, and the 0.9 m
        // horizontal step across the gap is below 5t (undoubled, t = 0.124 m
        // would refuse both).
        {"shallower than 8 m doubles the tolerance", -6.0f, -6.2f, 111, 112, 20.0f, 0.3f,
         kInterpolationSet23, true},
        // The same step at 9 m: t = 0.184 m; the 0.9 m horizontal step refuses it.
        {"the same step at 9 m is refused", -9.0f, -9.2f, 111, 112, 20.0f, 0.3f,
         kInterpolationSet23, false},
    };
    for (const gap_case& c : cases) {
        SCOPED_TRACE(c.name);
        profile_case p(c.spacing);
        p.fill(100, c.gap_first - 1, c.depth_before, c.snr_before);
        p.fill(c.gap_last + 1, c.gap_last + 13, c.depth_after);
        p.hold_horizontal(c.spacing);
        interpolate_weight_multi_TOA_ccccc_2d(p.toa, p.tan_theta, c.setting);
        for (int g = c.gap_first; g <= c.gap_last; ++g) {
            if (!c.filled) {
                EXPECT_EQ(p.toa.depth[g], 0.0f) << "beam " << g;
                continue;
            }
            const float lo = std::min(c.depth_before, c.depth_after);
            const float hi = std::max(c.depth_before, c.depth_after);
            EXPECT_GE(p.toa.depth[g], lo - 1e-4f) << "beam " << g;
            EXPECT_LE(p.toa.depth[g], hi + 1e-4f) << "beam " << g;
            // snr and max come from the first of the four surrounding beams.
            EXPECT_EQ(p.toa.max[g], 1000 + c.gap_first - 2) << "beam " << g;
        }
    }
}

TEST(Interpolation, FlatGapTakesTheSeabedDepth)
{
    profile_case p(0.2f);
    p.fill(100, 110, -50.0f);
    p.fill(113, 125, -50.0f);
    interpolate_weight_multi_TOA_ccccc_2d(p.toa, p.tan_theta, kInterpolationSet23);
    EXPECT_FLOAT_EQ(p.toa.depth[111], -50.0f);
    EXPECT_FLOAT_EQ(p.toa.depth[112], -50.0f);
    EXPECT_FLOAT_EQ(p.toa.snr[111], 20.0f);
    EXPECT_EQ(p.toa.depth[99], 0.0f);     // nothing is extrapolated
    EXPECT_EQ(p.toa.depth[126], 0.0f);
}

TEST(Interpolation, FewerThanEightValidBeamsLeaveTheProfileUnchanged)
{
    profile_case seven;
    seven.fill(100, 102, -50.0f);
    seven.fill(110, 113, -50.0f);
    TOA_ccccc before = seven.toa;
    interpolate_weight_multi_TOA_ccccc_2d(seven.toa, seven.tan_theta, kInterpolationReference);
    EXPECT_EQ(std::memcmp(&before, &seven.toa, sizeof before), 0);

    // Eight valid beams, one of them alone far from the others: dropping it
    // leaves seven, so the profile (the lone beam too) stays as it was.
    profile_case lone;
    lone.fill(100, 102, -50.0f);
    lone.fill(200, 200, -50.0f);
    lone.fill(300, 303, -50.0f);
    before = lone.toa;
    interpolate_weight_multi_TOA_ccccc_2d(lone.toa, lone.tan_theta, kInterpolationReference);
    EXPECT_EQ(std::memcmp(&before, &lone.toa, sizeof before), 0);
}

TEST(Interpolation, LoneBeamIsDropped)
{
    profile_case p;
    p.fill(100, 110, -50.0f);
    p.fill(200, 200, -50.0f);
    p.fill(300, 310, -50.0f);
    interpolate_weight_multi_TOA_ccccc_2d(p.toa, p.tan_theta, kInterpolationReference);
    EXPECT_EQ(p.toa.depth[200], 0.0f);
    EXPECT_FLOAT_EQ(p.toa.depth[105], -50.0f);
}

TEST(Interpolation, LinearRampComesBackUnchanged)
{
    profile_case p(0.05f);
    const auto ramp = [](int i) { return -40.0f - 0.02f * static_cast<float>(i - 100); };
    for (int i = 100; i <= 300; ++i) {
        const bool in_gap = (i >= 150 && i <= 152) || (i >= 200 && i <= 204) || i == 250;
        if (!in_gap)
            p.fill(i, i, ramp(i), 10.0f + static_cast<float>(i % 7));
    }
    p.hold_horizontal(0.05f);
    interpolate_weight_multi_TOA_ccccc_2d(p.toa, p.tan_theta, kInterpolationSet23);
    for (int i = 100; i <= 300; ++i)
        EXPECT_NEAR(p.toa.depth[i], ramp(i), 2e-5f) << "beam " << i;
}

TEST(Interpolation, EstimatesAndWeights)
{
    const float depth[6] = {0, -10, -12, -14, -16, -18};
    const float snr[6] = {0, 4, 9, 0, 16, 1};
    struct {
        int a, b, g;
        float estimate, weight;
    } cases[] = {
        {1, 3, 1, -10.0f, 4.0f},      // a = g: a's own value
        {1, 3, 3, -14.0f, 0.0f},      // b = g: b's own value and snr
        {2, 2, 4, -12.0f, 9.0f},      // a = b: b's value
        {1, 5, 3, -14.0f, 2.0f},      // linear in the beam number, sqrt(4 x 1)
        {2, 4, 5, -18.0f, 12.0f},     // beyond b: the line continues
        {1, 3, 2, -12.0f, 0.0f},      // zero-SNR beam: no weight
    };
    for (const auto& c : cases) {
        const interpolated_depth got = calc_interpolate_depth_2d(c.a, c.b, c.g, depth, snr);
        EXPECT_FLOAT_EQ(got.estimate, c.estimate) << c.a << "," << c.b << "->" << c.g;
        EXPECT_FLOAT_EQ(got.weight, c.weight) << c.a << "," << c.b << "->" << c.g;
    }

    const interpolated_depth three[3] = {{-10, 1}, {-20, 3}, {-99, 0}};
    EXPECT_FLOAT_EQ(weighted_mean(three, 3), -17.5f);
    const interpolated_depth five[5] = {{-1, 1}, {-2, 1}, {-3, 1}, {-4, 1}, {-5, 1}};
    EXPECT_FLOAT_EQ(weighted_mean(five, 5), -3.0f);
    const interpolated_depth weightless[4] = {{-10, 0}, {-20, 0}, {-30, 0}, {-40, 0}};
    EXPECT_EQ(weighted_mean(weightless, 4), 0.0f);
}

TEST(Interpolation, JudgeOfFourBeams)
{
    float depth[kBeamCount] = {};
    float x[kBeamCount] = {};
    for (int i = 0; i < 20; ++i) {
        depth[i] = -50.0f;
        x[i] = 0.5f * i;
    }
    // Span: 0..9 is 9 < 10 beams, 0..10 is not.
    EXPECT_TRUE(insert_valid_judge_2d(0, 1, 8, 9, depth, x, kInterpolationSet23));
    EXPECT_FALSE(insert_valid_judge_2d(0, 1, 9, 10, depth, x, kInterpolationSet23));
    // The second-deepest depth sets t: -50, -50, -50, -51.2 -> t = 1.0.
    depth[9] = -51.2f;
    x[8] = 4.5f;    // horizontal steps 0.5, 3.5, 0.5: H < 5t but not < t
    EXPECT_FALSE(insert_valid_judge_2d(0, 1, 8, 9, depth, x, kInterpolationSet23));
    depth[9] = -50.9f;    // A = 0.9 < t, H = 3.5 < 5t
    EXPECT_TRUE(insert_valid_judge_2d(0, 1, 8, 9, depth, x, kInterpolationSet23));
    // The list form judges the same four beams.
    const int valid[4] = {0, 1, 8, 9};
    EXPECT_TRUE(insert_valid_judge_2d(valid, 0, depth, x, kInterpolationSet23));
}

}  // namespace
}  // namespace sondrek
