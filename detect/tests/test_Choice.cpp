// Angle limits and the final choice per beam.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "detect/SondrekPipeline.h"

using namespace sondrek;

namespace {

TOA_ccccc g_a, g_b, g_c, g_a1, g_b1;
float g_theta[kBeamCount];
uint8_t g_flag[kBeamCount];
float g_time[kBeamCount];
float g_value[kBeamCount];
uint8_t g_kind[kBeamCount];

float rad(float deg) { return deg / 180.0f * 3.1415927f; }

void reset()
{
    for (TOA_ccccc* t : {&g_a, &g_b, &g_c, &g_a1, &g_b1}) std::memset(t, 0, sizeof *t);
    std::memset(g_theta, 0, sizeof g_theta);
    std::memset(g_flag, 0, sizeof g_flag);
}

void set(TOA_ccccc& t, int beam, float sample, float snr, uint16_t max, float depth)
{
    t.sample_num[beam] = sample;
    t.snr[beam] = snr;
    t.max[beam] = max;
    t.depth[beam] = depth;
    t.horizontal[beam] = -depth;
}

constexpr float kT8 = 100.0f;  // samples

}  // namespace

TEST(AngleLimits, EachDetectorKeepsItsAngles)
{
    // Per case: beam angle, whether each result is shallower than t8, and
    // whether it survives.
    struct Case {
        float deg;
        bool shallow;
        bool aStays, bStays, cStays;
    } cases[] = {
        {0.0f, false, true, false, false},   {10.0f, true, true, false, false},
        {18.0f, false, true, true, false},   {22.0f, false, true, false, false},
        {24.0f, true, true, true, false},    {30.0f, false, false, false, true},
        {35.0f, true, true, true, false},    {45.0f, true, false, true, false},
        {60.0f, false, false, false, true},  {74.0f, true, false, true, false},
        {76.0f, true, false, false, false},  {-30.0f, false, false, false, true},
    };
    reset();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const float s = c.shallow ? kT8 - 1.0f : kT8 + 50.0f;
        g_theta[i] = rad(c.deg);
        set(g_a, i, s, 10, 100, -20.0f);
        set(g_b, i, s, 10, 100, -20.0f);
        set(g_c, i, s, 10, 100, -20.0f);
    }
    apply_angle_limits(g_a, g_b, g_c, g_theta, kT8);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(g_a.sample_num[i] != 0.0f, c.aStays) << c.deg << (c.shallow ? " shallow" : " deep");
        EXPECT_EQ(g_b.sample_num[i] != 0.0f, c.bStays) << c.deg << (c.shallow ? " shallow" : " deep");
        EXPECT_EQ(g_c.sample_num[i] != 0.0f, c.cStays) << c.deg << (c.shallow ? " shallow" : " deep");
        if (!c.aStays) {
            EXPECT_EQ(g_a.max[i], 0);
        }
    }
}

TEST(AngleLimits, AnEmptyCTakesBBeforeTheCLimitsApply)
{
    reset();
    // Beam 0 at 30 degrees, B deep: C takes B with six times its SNR and keeps it.
    g_theta[0] = rad(30.0f);
    set(g_b, 0, kT8 + 50.0f, 10.0f, 321, -20.0f);
    // Beam 1 at 75 degrees with B in shallow water (above -8 m): C takes B.
    g_theta[1] = rad(75.0f);
    set(g_b, 1, kT8 + 50.0f, 10.0f, 321, -5.0f);
    // Beam 2 at 75 degrees with B deep: C stays empty.
    g_theta[2] = rad(75.0f);
    set(g_b, 2, kT8 + 50.0f, 10.0f, 321, -20.0f);
    // Beam 3 at 30 degrees with A and B shallower than t8: A and B stay;
    // C takes B and is then cleared, as it is shallower than t8.
    g_theta[3] = rad(30.0f);
    set(g_a, 3, kT8 - 10.0f, 10.0f, 321, -2.0f);
    set(g_b, 3, kT8 - 10.0f, 10.0f, 321, -2.0f);
    apply_angle_limits(g_a, g_b, g_c, g_theta, kT8);

    EXPECT_EQ(g_c.sample_num[0], kT8 + 50.0f);
    EXPECT_EQ(g_c.snr[0], 60.0f);
    EXPECT_EQ(g_c.max[0], 321);
    EXPECT_EQ(g_c.depth[0], -20.0f);
    EXPECT_EQ(g_c.horizontal[0], 20.0f);
    EXPECT_EQ(g_c.sample_num[1], kT8 + 50.0f);
    EXPECT_EQ(g_c.sample_num[2], 0.0f);
    EXPECT_EQ(g_a.sample_num[3], kT8 - 10.0f);
    EXPECT_EQ(g_b.sample_num[3], kT8 - 10.0f);
    EXPECT_EQ(g_c.sample_num[3], 0.0f);
}

TEST(AngleLimits, AnEmptyCTakesBWithin70DegreesOrInShallowWater)
{
    // B is deeper than t8 and survives at none of these angles; what C holds
    // afterwards is what it took from B.
    struct Case {
        float deg;
        float bDepth;
        bool cTakesB;
    } cases[] = {
        {69.0f, -20.0f, true},  {-69.0f, -20.0f, true}, {71.0f, -20.0f, false}, {72.0f, -20.0f, false},
        {74.0f, -20.0f, false}, {-72.0f, -20.0f, false}, {72.0f, -7.0f, true},  {72.0f, -8.0f, false},
    };
    reset();
    const int n = static_cast<int>(std::size(cases));
    for (int i = 0; i < n; ++i) {
        g_theta[i] = rad(cases[i].deg);
        set(g_b, i, kT8 + 50.0f, 10.0f, 321, cases[i].bDepth);
    }
    apply_angle_limits(g_a, g_b, g_c, g_theta, kT8);
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(g_c.sample_num[i], c.cTakesB ? kT8 + 50.0f : 0.0f) << c.deg << " deg, B at " << c.bDepth;
        EXPECT_EQ(g_c.snr[i], c.cTakesB ? 60.0f : 0.0f) << c.deg << " deg, B at " << c.bDepth;
    }
}

TEST(Choice, ScoresTiesTerrainFlagsAndTheFallback)
{
    // Scores: A = max x snr x 0.5, B = max x snr, C = max x snr x 6.
    struct Case {
        const char* what;
        float deg;
        uint8_t flag;
        float aSnr, bSnr, cSnr;  // all with max 10
        float a1Sample, b1Sample;
        uint8_t kind;
        float time;  // in samples (inv_fs 1)
    } cases[] = {
        {"A wins", 0, 0, 30, 10, 1, 0, 0, 1, 100},
        {"B wins", 0, 0, 10, 10, 1, 0, 0, 2, 200},
        {"C wins", 40, 0, 10, 5, 1, 0, 0, 3, 300},
        {"A ties B: A", 0, 0, 20, 10, 0, 0, 0, 1, 100},
        {"B ties C: B", 0, 0, 0, 6, 1, 0, 0, 2, 200},
        {"A ties C: A", 0, 0, 12, 0, 1, 0, 0, 1, 100},
        {"terrain flag 2 takes A'", 0, 2, 0, 10, 0, 111, 222, 1, 111},
        {"terrain flag 1 takes B'", 0, 1, 30, 0, 0, 111, 222, 2, 222},
        {"nothing within 70 degrees falls back to B'", 60, 0, 0, 0, 0, 0, 222, 2, 222},
        {"nothing beyond 70 degrees stays empty", 71, 0, 0, 0, 0, 0, 222, 1, 0},
    };
    reset();
    const int n = static_cast<int>(std::size(cases));
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        g_theta[i] = rad(c.deg);
        g_flag[i] = c.flag;
        set(g_a, i, 100, c.aSnr, 10, -1);
        set(g_b, i, 200, c.bSnr, 10, -1);
        set(g_c, i, 300, c.cSnr, 10, -1);
        set(g_a1, i, c.a1Sample, 7, 10, -1);
        set(g_b1, i, c.b1Sample, 8, 10, -1);
        if (std::string(c.what).find("nothing") != std::string::npos) {
            g_a.sample_num[i] = g_b.sample_num[i] = g_c.sample_num[i] = 0;
        }
    }
    choose_beam_results(g_a, g_b, g_c, g_a1, g_b1, g_theta, g_flag, 1.0f, g_time, g_value, g_kind);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(g_kind[i], cases[i].kind) << cases[i].what;
        EXPECT_EQ(g_time[i], cases[i].time) << cases[i].what;
    }
    EXPECT_EQ(g_value[0], 30.0f);  // the chosen SNR
    EXPECT_EQ(g_value[6], 7.0f);   // A' SNR
    EXPECT_EQ(g_value[7], 8.0f);   // B' SNR
}
