// The steps of the terrain stage as pure functions on small profiles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TerrainTestSupport.h"

namespace sondrek {
namespace {

using test::clear_profile;
using test::count_valid;
using test::plane_profile;

class StageFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::standard_geometry(geometry, angles);
        clear_profile(toa);
        std::memset(&debug, 0, sizeof debug);
    }
    float angles[kBeamCount];
    terrain_geometry geometry;
    TOA_ccccc toa;
    detect_debug_block debug;
};

TEST(BeamSpacing, FactorFromTheCentreSpacing)
{
    struct {
        float spacing;
        int factor;
    } cases[] = {{0.1f, 8}, {0.2f, 4}, {0.3f, 2}, {0.6f, 1}, {0.125f, 4}, {0.25f, 2}, {0.5f, 1}};
    for (const auto& c : cases) {
        float angles[kBeamCount];
        for (int i = 0; i < kBeamCount; ++i)
            angles[i] = c.spacing * static_cast<float>(i - 318);
        EXPECT_EQ(beam_spacing_factor(angles), c.factor) << c.spacing;
    }
}

TEST(DepthEstimate, FromTheSortedSet1Depths)
{
    struct {
        const char* name;
        int valid;         // depths -1, -2, ..., -valid, scattered over the beams
        float estimate;
    } cases[] = {
        // k = 100 > 40: -(sorted[19] + sorted[79]) / 2 = (81 + 21) / 2.
        {"many detections", 100, 51.0f},
        // k = 30: -sorted[19].
        {"few detections", 30, 11.0f},
        // Every beam valid: k = 639, (621 + 22) / 2.
        {"every beam", kBeamCount, 321.5f},
        {"none", 0, 0.0f},
    };
    for (const auto& c : cases) {
        float depth[kBeamCount] = {};
        for (int i = 0; i < c.valid; ++i)
            depth[(i * 7) % kBeamCount] = -static_cast<float>(i + 1);
        EXPECT_EQ(estimate_seabed_depth(depth), c.estimate) << c.name;
    }
}

TEST_F(StageFunctions, DepthWindowAroundTheEstimate)
{
    float g0[kBeamCount], g1[kBeamCount];
    for (int i = 0; i < kBeamCount; ++i) {
        // Gates from 20 m to 80 m vertical depth on every beam.
        g0[i] = std::floor(20.0f / geometry.rc[i]);
        g1[i] = std::floor(80.0f / geometry.rc[i]);
    }
    struct {
        int level;
        float depth;
        bool kept;
    } cases[] = {
        // Level 0 collapses the window to the estimate itself.
        {0, -50.0f, true}, {0, -50.01f, false}, {0, -49.99f, false},
        // Level 1 opens it to the gates' depth span.
        {1, -50.01f, true}, {1, -79.0f, true}, {1, -81.0f, false}, {1, -19.0f, false},
    };
    for (const auto& c : cases) {
        clear_profile(toa);
        toa.depth[300] = c.depth;
        toa.sample_num[300] = 1.0f;
        apply_depth_window(toa, 50.0f, g0, g1, geometry, c.level);
        EXPECT_EQ(toa.depth[300] == c.depth, c.kept) << c.level << " " << c.depth;
        EXPECT_EQ(toa.sample_num[300] == 1.0f, c.kept) << c.level << " " << c.depth;
    }
}

TEST_F(StageFunctions, LocalMedianCheckOfSet2AgainstSet1)
{
    struct {
        float set2;
        int set1_neighbours;    // positive set-1 beams among the six around beam 300
        bool kept;
    } cases[] = {
        {1000.0f, 6, true}, {1190.0f, 6, true}, {1210.0f, 6, false},
        {810.0f, 6, true}, {790.0f, 6, false},
        {0.0f, 6, false},       // an empty set-2 beam stays empty
        {1210.0f, 0, false},    // one positive value: it is the reference itself
    };
    for (const auto& c : cases) {
        TOA_ccccc set1;
        clear_profile(set1);
        clear_profile(toa);
        set1.sample_num[300] = 1000.0f;
        for (int i = 0; i < c.set1_neighbours; ++i)
            set1.sample_num[297 + i + (i >= 3)] = 1000.0f;
        toa.sample_num[300] = c.set2;
        toa.snr[300] = 5.0f;
        local_median_check(set1, toa);
        EXPECT_EQ(toa.snr[300] != 0.0f, c.kept) << c.set2 << " " << c.set1_neighbours;
    }

    // The reference is the value at position max(p/2, 1) of the descending
    // sort: with 1100, 1000, 900, 800 around it is 1000 (p = 4).
    TOA_ccccc set1;
    clear_profile(set1);
    clear_profile(toa);
    const float around[4] = {1100.0f, 1000.0f, 900.0f, 800.0f};
    for (int i = 0; i < 4; ++i)
        set1.sample_num[298 + i] = around[i];
    toa.sample_num[299] = 1210.0f;    // > 1.2 x 1000
    toa.sample_num[300] = 1190.0f;
    local_median_check(set1, toa);
    EXPECT_EQ(toa.sample_num[299], 0.0f);
    EXPECT_EQ(toa.sample_num[300], 1190.0f);
}

TEST_F(StageFunctions, WeakBeamsAgainstTheMeanAroundThem)
{
    plane_profile(geometry, 50.0, 0.0, toa, 40.0f, 1000);    // energy 40000
    toa.max[300] = 10;      // 400 < 0.02 x 40000
    toa.max[301] = 30;      // 1200 > 800
    toa.max[5] = 1;         // outside beams 9..629
    TOA_ccccc weak = toa;
    remove_weak_beams(weak, 0.02f);
    EXPECT_EQ(weak.sample_num[300], 0.0f);
    EXPECT_EQ(weak.max[300], 0);
    EXPECT_NE(weak.sample_num[301], 0.0f);
    EXPECT_NE(weak.sample_num[5], 0.0f);
    EXPECT_EQ(count_valid(weak.depth), kBeamCount - 1);

    remove_weak_beams(toa, 0.05f);    // 0.05 x 40000 = 2000 takes 301 as well
    EXPECT_EQ(toa.sample_num[301], 0.0f);
    EXPECT_EQ(count_valid(toa.depth), kBeamCount - 2);
}

TEST_F(StageFunctions, IsolatedSet3BeamsAndSwathEdgesAreCleared)
{
    // Set-3 coverage on the outer parts of both sides, two lone detections
    // in the nadir gap and one beam with one neighbour.
    plane_profile(geometry, 50.0, 0.0, toa);
    for (int i = 201; i <= 439; ++i)
        clear_beam(toa, i);
    toa.sample_num[300] = 900.0f;
    toa.depth[300] = -50.0f;
    toa.sample_num[320] = 900.0f;
    toa.sample_num[323] = 900.0f;
    reselect_set3_and_clear_edges(toa, debug, geometry);
    for (const int b : {300, 320, 323})
        EXPECT_EQ(toa.sample_num[b], 0.0f) << "isolated " << b;
    // The inner edges lose four beams each, outward from the edge.
    for (int b = 197; b <= 200; ++b)
        EXPECT_EQ(toa.sample_num[b], 0.0f) << "port edge " << b;
    for (int b = 440; b <= 443; ++b)
        EXPECT_EQ(toa.sample_num[b], 0.0f) << "starboard edge " << b;
    EXPECT_NE(toa.sample_num[196], 0.0f);
    EXPECT_NE(toa.sample_num[444], 0.0f);
    // The swath's own ends have no empty side to judge by and stay.
    EXPECT_NE(toa.sample_num[0], 0.0f);
    EXPECT_NE(toa.sample_num[639], 0.0f);
    EXPECT_EQ(count_valid(toa.depth), kBeamCount - 239 - 8);
}

TEST_F(StageFunctions, Set3IsReselectedFromTheDetectorsBestCandidates)
{
    plane_profile(geometry, 50.0, 0.0, toa);
    const int b = 150;
    const float rc = geometry.rc[b];
    toa.sample_num[b] = 60.0f / rc;    // a detection 10 m too deep
    toa.depth[b] = -60.0f;
    struct {
        int count;
        float candidates[3];    // depths of the ranked candidates
        float result;           // depth at b afterwards
    } cases[] = {
        {3, {-60.0f, -50.15f, -45.0f}, -50.15f},    // the closest, within 0.2 m
        {3, {-60.0f, -50.3f, -45.0f}, -60.0f},      // closest is 0.3 m away
        {1, {-50.0f, 0.0f, 0.0f}, -60.0f},          // one candidate: no re-selection
        {2, {-49.9f, -50.05f, 0.0f}, -50.05f},      // the nearer of two within reach
    };
    for (const auto& c : cases) {
        TOA_ccccc set3 = toa;
        std::memset(&debug, 0, sizeof debug);
        debug.count[b] = c.count;
        for (int r = 0; r < c.count; ++r) {
            debug.position[r][b] = -c.candidates[r] / rc;
            debug.snr[r][b] = 10 + r;
            debug.amplitude[r][b] = 700.5 + r;
        }
        reselect_set3_and_clear_edges(set3, debug, geometry);
        EXPECT_NEAR(set3.depth[b], c.result, 1e-4f) << c.candidates[1];
        if (c.result != -60.0f) {
            const int r = c.candidates[1] == c.result ? 1 : 0;
            EXPECT_FLOAT_EQ(set3.sample_num[b], static_cast<float>(debug.position[r][b]));
            EXPECT_EQ(set3.snr[b], 10.0f + r);
            EXPECT_EQ(set3.max[b], 701 + r);    // rounded half away from zero
        }
    }
}

TEST_F(StageFunctions, Set3ReselectionReachesExactly0_2m)
{
    // One metre per sample at beam b, and a reference of -1/32 m from the ten
    // beams around it, so that a candidate's distance to the reference is
    // exactly 0.2 m in single precision.
    const int b = 150;
    geometry.rc[b] = 1.0f;
    const float ref = -0.03125f;
    const float at_reach = 0.2f - ref;
    ASSERT_EQ(at_reach + ref, 0.2f);
    struct {
        const char* what;
        float candidate;    // position in samples = depth in metres
        bool reselected;
    } cases[] = {
        {"exactly 0.2 m away", at_reach, true},
        {"just beyond 0.2 m", std::nextafter(at_reach, 1.0f), false},
    };
    for (const auto& c : cases) {
        plane_profile(geometry, 50.0, 0.0, toa);
        for (int i = b - 5; i <= b + 5; ++i)
            toa.depth[i] = ref;
        toa.sample_num[b] = 3.0f;
        toa.depth[b] = -3.0f;
        std::memset(&debug, 0, sizeof debug);
        debug.count[b] = 2;
        debug.position[0][b] = 7.0;
        debug.position[1][b] = c.candidate;
        reselect_set3_and_clear_edges(toa, debug, geometry);
        EXPECT_EQ(toa.depth[b], c.reselected ? -c.candidate : -3.0f) << c.what;
    }
}

TEST_F(StageFunctions, MirrorEchoFlagBandsExcludeTheir20DegreeLimit)
{
    // A flat seabed (slope angle 0); beam 300 looks exactly 20 degrees off it
    // in single precision, beam 301 just less.
    const float at_limit = 0.34906584f;
    ASSERT_EQ(at_limit * 57.29578f, 20.0f);
    float theta[kBeamCount] = {};
    theta[300] = at_limit;
    theta[301] = std::nextafter(at_limit, 0.0f);
    theta[302] = -at_limit;
    for (int i = 0; i < kBeamCount; ++i) {
        toa.depth[i] = -50.0f;
        toa.horizontal[i] = static_cast<float>(i - 320);
    }
    uint8_t flags[kBeamCount];
    mirror_echo_search_angle(toa, theta, flags);
    EXPECT_EQ(flags[300], 1) << "20 degrees is outside the inner band";
    EXPECT_EQ(flags[301], 2);
    EXPECT_EQ(flags[302], 1);
    EXPECT_EQ(flags[0], 2);
}

TEST_F(StageFunctions, MirrorEchoFlagsFollowTheSeabedSlope)
{
    for (const double slope : {0.0, 10.0}) {
        SCOPED_TRACE(slope);
        plane_profile(geometry, 50.0, slope, toa);
        uint8_t flags[kBeamCount];
        mirror_echo_search_angle(toa, geometry.theta, flags);
        for (int i = 0; i < kBeamCount; ++i) {
            const double off = std::fabs(angles[i] - slope);
            int expected = -1;    // near a band limit: not judged
            if (off < 19.8)
                expected = 2;
            else if (off > 20.2 && off < 29.8)
                expected = 1;
            else if (off > 30.2)
                expected = 0;
            if (expected >= 0) {
                EXPECT_EQ(flags[i], expected) << "beam " << i << " at " << angles[i];
            }
        }
    }
}

TEST_F(StageFunctions, MirrorEchoFlagsFillBeamsWithoutAValue)
{
    // Valid beams 100..139 only: beams before the first window centre take the
    // first value, those after the last take the last.
    plane_profile(geometry, 50.0, 0.0, toa);
    for (int i = 0; i < kBeamCount; ++i) {
        if (i < 100 || i >= 140)
            clear_beam(toa, i);
    }
    uint8_t flags[kBeamCount];
    mirror_echo_search_angle(toa, geometry.theta, flags);
    // A flat seabed: slope 0 everywhere, flags by beam angle alone.
    EXPECT_EQ(flags[320], 2);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[639], 0);

    // Fewer than 20 valid depths: no flags.
    for (int i = 119; i < 140; ++i)
        clear_beam(toa, i);
    mirror_echo_search_angle(toa, geometry.theta, flags);
    for (int i = 0; i < kBeamCount; ++i)
        ASSERT_EQ(flags[i], 0);
}

TEST_F(StageFunctions, InterleavedProfilesAreCheckedSeparately)
{
    // Two adjacent beams 8 % too deep: in the full profile each hides behind the
    // other; in the even and odd sub-profiles each stands alone.
    plane_profile(geometry, 50.0, 3.0, toa);
    toa.depth[300] *= 1.08f;
    toa.depth[301] *= 1.08f;
    TOA_ccccc full = toa;
    TOA_ccccc_remove_abnormal(full, geometry.tan_theta, kAbnormalTrack01Fit01);
    EXPECT_TRUE(is_valid_depth(full.depth[300]));
    EXPECT_TRUE(is_valid_depth(full.depth[301]));

    check_interleaved_profiles(full, geometry.tan_theta, 2);
    EXPECT_FALSE(is_valid_depth(full.depth[300]));
    EXPECT_FALSE(is_valid_depth(full.depth[301]));
    EXPECT_EQ(count_valid(full.depth), count_valid(toa.depth) - 2);
}

}  // namespace
}  // namespace sondrek
