// Outlier removal along one across-track profile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TerrainTestSupport.h"

namespace sondrek {
namespace {

using test::clear_profile;
using test::count_valid;
using test::plane_profile;

class ProfileOutliers : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::standard_geometry(geometry, angles);
        clear_profile(toa);
    }
    // Horizontal distances of the profile's current depths.
    void horizontal_of(const TOA_ccccc& t, float x[kBeamCount]) const
    {
        for (int i = 0; i < kBeamCount; ++i)
            x[i] = -(geometry.tan_theta[i] * t.depth[i]);
    }
    std::vector<int> reported_by_fit(const TOA_ccccc& t, bool slope_first, float ratio) const
    {
        float x[kBeamCount];
        horizontal_of(t, x);
        bool reported[kBeamCount];
        const int count = remove_abnormal_polyfit(x, t.depth, t.sample_num, kBeamCount,
                                                  slope_first, ratio, reported);
        std::vector<int> out;
        for (int i = 0; i < kBeamCount; ++i)
            if (reported[i])
                out.push_back(i);
        EXPECT_EQ(count, static_cast<int>(out.size()));
        return out;
    }

    float angles[kBeamCount];
    terrain_geometry geometry;
    TOA_ccccc toa;
};

TEST_F(ProfileOutliers, CompressListsValidDepths)
{
    const float depth[8] = {0.0f, -1.0f, -1e-17f, -3.0f, 2.0f, -0.5f, -0.0f, -7.0f};
    int pos[8];
    ASSERT_EQ(remove_zeros_compress_data(depth, 8, pos), 4);
    EXPECT_EQ(pos[0], 1);
    EXPECT_EQ(pos[1], 3);
    EXPECT_EQ(pos[2], 5);
    EXPECT_EQ(pos[3], 7);
}

TEST_F(ProfileOutliers, FitReportsASpikeAndLeavesSmoothLinesAlone)
{
    for (const double slope : {0.0, 10.0, -15.0}) {
        SCOPED_TRACE(slope);
        plane_profile(geometry, 50.0, slope, toa);
        EXPECT_TRUE(reported_by_fit(toa, false, 0.2f).empty());
        EXPECT_TRUE(reported_by_fit(toa, true, 0.05f).empty());

        toa.depth[300] *= 1.1f;    // 10 % deeper than the line
        EXPECT_EQ(reported_by_fit(toa, false, 0.2f), std::vector<int>{300});
        EXPECT_EQ(reported_by_fit(toa, true, 0.1f), std::vector<int>{300});
    }
}

TEST_F(ProfileOutliers, FitNeedsTwentyValidPoints)
{
    plane_profile(geometry, 50.0, 0.0, toa);
    for (int i = 0; i < kBeamCount; ++i)
        if (i < 300 || i >= 319)
            clear_beam(toa, i);
    toa.depth[310] *= 1.5f;
    EXPECT_EQ(count_valid(toa.depth), 19);
    EXPECT_TRUE(reported_by_fit(toa, false, 0.2f).empty());
    toa.depth[319] = toa.depth[318];
    EXPECT_EQ(reported_by_fit(toa, false, 0.2f), std::vector<int>{310});
}

TEST_F(ProfileOutliers, FitRelativeLimitIsLooserInShallowWater)
{
    // Noisy neighbourhoods (alternating +-noise), so that only the relative
    // deviation can report the point: 30 % off is too much at 15 m (limit 0.2)
    // and allowed at 1.5 m (limit 0.4).
    struct {
        float level, noise, offset;
        bool reported;
    } cases[] = {{-15.0f, 2.0f, -4.5f, true}, {-1.5f, 0.2f, -0.45f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        float x[kBeamCount], depth[kBeamCount], samples[kBeamCount];
        for (int i = 0; i < kBeamCount; ++i) {
            x[i] = 0.1f * (i - 320);
            depth[i] = c.level + ((i % 2) ? c.noise : -c.noise) * 0.5f;
            samples[i] = 1000.0f;
        }
        depth[301] = c.level + c.offset;
        bool reported[kBeamCount];
        remove_abnormal_polyfit(x, depth, samples, kBeamCount, false, 0.2f, reported);
        EXPECT_EQ(reported[301], c.reported);
    }
}

TEST_F(ProfileOutliers, FitCountsMuchShallowerNeighboursInTheOuterBeams)
{
    // Depths on the line, but the point's sample number is far above those of
    // its neighbours: reported in the outer beams only.
    for (const auto& [beam, reported] : {std::pair{50, true}, std::pair{600, true},
                                          std::pair{300, false}}) {
        SCOPED_TRACE(beam);
        plane_profile(geometry, 50.0, 0.0, toa);
        toa.sample_num[beam] *= 1.5f;
        float x[kBeamCount];
        horizontal_of(toa, x);
        bool flags[kBeamCount];
        remove_abnormal_polyfit(x, toa.depth, toa.sample_num, kBeamCount, false, 0.2f, flags);
        EXPECT_EQ(flags[beam], reported);
        EXPECT_EQ(std::count(flags, flags + kBeamCount, true), reported ? 1 : 0);
    }
}

TEST_F(ProfileOutliers, SlopeRemovalTakesOutFoldOvers)
{
    plane_profile(geometry, 50.0, 0.0, toa);
    float x[kBeamCount];
    horizontal_of(toa, x);
    float depth[kBeamCount];
    std::copy(toa.depth, toa.depth + kBeamCount, depth);
    EXPECT_EQ(multibeam_remove_slope(x, depth, kBeamCount), 0);

    // Port beam 200 lands inward of the five after it, starboard beam 450
    // outward of the five after it.
    x[200] = 0.8f * x[205];
    x[450] = 1.2f * x[455];
    EXPECT_EQ(multibeam_remove_slope(x, depth, kBeamCount), 2);
    EXPECT_EQ(depth[200], 0.0f);
    EXPECT_EQ(depth[450], 0.0f);
    EXPECT_EQ(count_valid(depth), kBeamCount - 2);

    // The fit test with slope removal reports them.
    bool reported[kBeamCount];
    std::copy(toa.depth, toa.depth + kBeamCount, depth);
    remove_abnormal_polyfit(x, depth, toa.sample_num, kBeamCount, true, 0.1f, reported);
    EXPECT_TRUE(reported[200]);
    EXPECT_TRUE(reported[450]);
    EXPECT_EQ(std::count(reported, reported + kBeamCount, true), 2);

    // A sub-profile splits its halves at half its length.
    float sub_x[40], sub_depth[40];
    for (int i = 0; i < 40; ++i) {
        sub_x[i] = 2.0f * (i - 19.5f);
        sub_depth[i] = -50.0f;
    }
    sub_x[30] = 1.2f * sub_x[35];
    EXPECT_EQ(multibeam_remove_slope(sub_x, sub_depth, 40), 1);
    EXPECT_EQ(sub_depth[30], 0.0f);
}

TEST_F(ProfileOutliers, TrackingClearsWhatStraysFromTheLongestSmoothRun)
{
    struct {
        float tolerance;
        float jump;       // relative depth change from beam 400 on
        bool kept;
    } cases[] = {{0.1f, 0.2f, false}, {0.3f, 0.2f, true}, {0.1f, 0.05f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tolerance << " " << c.jump);
        clear_profile(toa);
        for (int i = 0; i < kBeamCount; ++i) {
            // A gently sloping seabed (steps of 0.02 %, inside the smooth band).
            float d = -50.0f - 0.01f * i;
            if (i >= 400)
                d *= 1.0f + c.jump;
            toa.depth[i] = d;
            toa.sample_num[i] = -d * 10.0f;
        }
        remove_abnormal_tracking(toa, kBeamCount, c.tolerance);
        EXPECT_EQ(count_valid(toa.depth, 400), 400);
        for (int i = 400; i < kBeamCount; ++i) {
            ASSERT_EQ(is_valid_depth(toa.depth[i]), c.kept) << "beam " << i;
        }
        if (!c.kept) {
            EXPECT_EQ(toa.sample_num[500], 0.0f);
        }
    }
}

TEST_F(ProfileOutliers, TrackingNeedsARunOfThreeSteps)
{
    // An exactly flat profile has no step in (0, 0.15): nothing is tracked.
    for (int i = 0; i < kBeamCount; ++i)
        toa.depth[i] = i < 400 ? -50.0f : -70.0f;
    remove_abnormal_tracking(toa, kBeamCount, 0.1f);
    EXPECT_EQ(count_valid(toa.depth), kBeamCount);
}

TEST_F(ProfileOutliers, MedianTestClearsBeamsFarFromBothSides)
{
    plane_profile(geometry, 50.0, 0.0, toa);
    toa.depth[300] = -80.0f;             // 60 % off both medians
    toa.depth[310] = -60.0f;             // 20 % off: kept
    toa.depth[5] = -90.0f;               // outside the tested beams 10..629
    remove_abnormal_median(toa, kBeamCount);
    EXPECT_FALSE(is_valid_depth(toa.depth[300]));
    EXPECT_EQ(toa.snr[300], 0.0f);
    EXPECT_TRUE(is_valid_depth(toa.depth[310]));
    EXPECT_TRUE(is_valid_depth(toa.depth[5]));
    EXPECT_EQ(count_valid(toa.depth), kBeamCount - 1);

    // A beam with no valid depth on one side is left alone.
    clear_profile(toa);
    for (int i = 200; i <= 215; ++i)
        toa.depth[i] = -50.0f;
    toa.depth[200] = -90.0f;
    remove_abnormal_median(toa, kBeamCount);
    EXPECT_EQ(toa.depth[200], -90.0f);

    // Even counts take the mean of the two middle values: left neighbours
    // -40, -80, -40, -80 give -60, which keeps -54 (10 % off); either middle
    // value alone (-80 or -40) would clear it.
    clear_profile(toa);
    const float left[4] = {-40.0f, -80.0f, -40.0f, -80.0f};
    for (int i = 0; i < 4; ++i)
        toa.depth[296 + i] = left[i];
    toa.depth[300] = -54.0f;
    toa.depth[301] = -20.0f;
    remove_abnormal_median(toa, kBeamCount);
    EXPECT_EQ(toa.depth[300], -54.0f);
}

TEST_F(ProfileOutliers, MedianTestRules)
{
    // Beam 300 at -50 m among neighbours at -50 m (close, within 5 %) and at
    // a far depth on each side. Each case names the rule that decides it.
    struct {
        const char* rule;
        float left, right;      // depth of the far neighbours on each side
        int close_left, close_right;    // neighbours at -50 m, nearest first
        bool kept;
    } cases[] = {
        {"far from both medians: cleared", -100.0f, -100.0f, 1, 1, false},
        {"within 30 % of the right median alone: kept", -100.0f, -55.0f, 2, 3, true},
        {"within 30 % of the left median alone: kept", -55.0f, -100.0f, 2, 3, true},
        {"five close neighbours are not more than five: cleared", -100.0f, -100.0f, 2, 3, false},
        {"six close neighbours are more than five: kept", -100.0f, -100.0f, 3, 3, true},
    };
    for (const auto& c : cases) {
        clear_profile(toa);
        for (int k = 1; k <= 10; ++k) {
            toa.depth[300 - k] = k <= c.close_left ? -50.0f : c.left;
            toa.depth[300 + k] = k <= c.close_right ? -50.0f : c.right;
        }
        toa.depth[300] = -50.0f;
        toa.snr[300] = 1.0f;
        remove_abnormal_median(toa, kBeamCount);
        EXPECT_EQ(is_valid_depth(toa.depth[300]), c.kept) << c.rule;
    }
}

TEST_F(ProfileOutliers, SlopeRemovalSplitsTheHalvesAtBeam320)
{
    // Across-track distances growing outward in one direction only: in one
    // half every point is out of order, in the other none is. Beam 319 is the
    // last port beam, beam 320 the first starboard one.
    struct {
        const char* what;
        float sign;
        int first_removed, last_removed;
    } cases[] = {
        {"rising x: the port half is out of order", 1.0f, 0, 319},
        {"falling x: the starboard half is out of order", -1.0f, 320, 639},
    };
    for (const auto& c : cases) {
        float x[kBeamCount], depth[kBeamCount];
        for (int i = 0; i < kBeamCount; ++i) {
            x[i] = c.sign * (1000.0f + static_cast<float>(i));
            depth[i] = -50.0f;
        }
        EXPECT_EQ(multibeam_remove_slope(x, depth, kBeamCount), 320) << c.what;
        for (int i = 0; i < kBeamCount; ++i) {
            const bool removed = i >= c.first_removed && i <= c.last_removed;
            ASSERT_EQ(depth[i] == 0.0f, removed) << c.what << ", beam " << i;
        }
    }
}

TEST_F(ProfileOutliers, SubProfileFormListsWhatItRemoved)
{
    // Beams 0, 4, 8, ... of a flat profile with one spike.
    constexpr int length = 160;
    TOA_ccccc sub;
    clear_profile(sub);
    float tan_theta[kBeamCount];
    for (int j = 0; j < length; ++j) {
        const int beam = 4 * j;
        sub.depth[j] = -(50.0f + 0.001f * j);
        sub.sample_num[j] = -sub.depth[j] / geometry.rc[beam];
        tan_theta[j] = geometry.tan_theta[beam];
    }
    sub.depth[80] = -65.0f;
    int removed[kBeamCount];
    const int count = TOA_ccccc_remove_abnormal(sub, length, tan_theta, kAbnormalSubProfile, removed);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(removed[0], 80);
    EXPECT_EQ(sub.depth[80], 0.0f);
}

TEST_F(ProfileOutliers, DeepOutlierIsRemoved)
{
    plane_profile(geometry, 50.0, 0.0, toa);
    toa.depth[300] *= 1.25f;    // 25 % deeper than every neighbour near it
    toa.depth[100] *= 1.05f;    // 5 % is not
    remove_deep_outliers(toa, geometry.tan_theta);
    EXPECT_EQ(toa.depth[300], 0.0f);
    EXPECT_EQ(toa.sample_num[300], 0.0f);
    EXPECT_TRUE(is_valid_depth(toa.depth[100]));
    EXPECT_EQ(count_valid(toa.depth), kBeamCount - 1);

    // A cluster of beams 100..100+size-1 and one far starboard beam that sets
    // the swath half-width; the deep beam counts itself among those in reach,
    // so it needs eight others.
    for (const auto& [size, removed] : {std::pair{9, true}, std::pair{8, false}}) {
        SCOPED_TRACE(size);
        plane_profile(geometry, 50.0, 0.0, toa);
        for (int i = 0; i < kBeamCount; ++i) {
            if ((i < 100 || i >= 100 + size) && i != 600)
                clear_beam(toa, i);
        }
        toa.depth[104] *= 1.25f;
        remove_deep_outliers(toa, geometry.tan_theta);
        EXPECT_EQ(is_valid_depth(toa.depth[104]), !removed);
        EXPECT_EQ(count_valid(toa.depth), size + (removed ? 0 : 1));
    }
}

TEST_F(ProfileOutliers, RemoveAbnormalSettingsDifferInTracking)
{
    // A 20 % step over the starboard third: the 0.1 tracking clears it, the
    // plain form (median and fit only) keeps the consistent block.
    plane_profile(geometry, 50.0, 2.0, toa);
    for (int i = 430; i < kBeamCount; ++i) {
        toa.depth[i] *= 1.2f;
        toa.sample_num[i] *= 1.2f;
    }
    TOA_ccccc plain = toa;
    TOA_ccccc_remove_abnormal(plain, geometry.tan_theta, kAbnormalPlain);
    EXPECT_EQ(count_valid(plain.depth, 420), 420);
    EXPECT_GT(count_valid(plain.depth + 440, 200), 190);

    TOA_ccccc tracked = toa;
    TOA_ccccc_remove_abnormal(tracked, geometry.tan_theta, kAbnormalTrack01Fit01);
    EXPECT_EQ(count_valid(tracked.depth + 430, 210), 0);
    EXPECT_GT(count_valid(tracked.depth, 420), 410);
}

}  // namespace
}  // namespace sondrek
