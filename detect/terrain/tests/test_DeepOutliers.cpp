// The deep-outlier test against its plain definition (every beam compared with
// every other), on many random profiles built to hit the boundaries: distances
// exactly at the reach, depths exactly 1.1 times each other, empty beams, the
// centre line, signed zeros, and infinite or undefined values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "TerrainTestSupport.h"

namespace sondrek {
namespace {

// The definition: x = depth x tan(theta); X = the largest |x|; for each beam j,
// b = beams n with |x[j] - x[n]| < 0.2 X and |x[n]| > 0, c = those of them
// with |depth[j]| > 1.1 |depth[n]|; clear j when b > 8 and (b - c) / b < 0.3.
void plain_remove_deep_outliers(TOA_ccccc& toa, const float tan_theta[kBeamCount])
{
    float x[kBeamCount];
    float depth[kBeamCount];
    float widest = 0.0f;
    for (int i = 0; i < kBeamCount; ++i) {
        depth[i] = std::fabs(toa.depth[i]);
        x[i] = toa.depth[i] * tan_theta[i];
        widest = std::max(widest, std::fabs(x[i]));
    }
    const float reach = 0.2f * widest;
    bool clear[kBeamCount] = {};
    for (int j = 0; j < kBeamCount; ++j) {
        int near = 0;
        int shallower = 0;
        for (int n = 0; n < kBeamCount; ++n) {
            if (std::fabs(x[j] - x[n]) < reach && std::fabs(x[n]) > 0.0f) {
                ++near;
                if (depth[j] > 1.1f * depth[n])
                    ++shallower;
            }
        }
        if (near > 8 && static_cast<float>(near - shallower) / static_cast<float>(near) < 0.3f)
            clear[j] = true;
    }
    for (int j = 0; j < kBeamCount; ++j)
        if (clear[j])
            clear_beam(toa, j);
}

class lcg {
public:
    explicit lcg(uint32_t seed) : state_(seed * 2654435761u + 7u) {}
    uint32_t next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33);
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (next() / 2147483648.0); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

private:
    uint64_t state_;
};

struct random_profile {
    float tan_theta[kBeamCount];
    TOA_ccccc toa;
};

// Depths on a coarse grid (so that equal depths, exact 1.1 ratios and
// distances exactly at the reach occur), deep spikes, empty beams, and now and
// then a beam straight down, a negative zero or a non-finite value.
void make_random_profile(uint32_t seed, random_profile& p)
{
    lcg rng(seed);
    std::memset(&p, 0, sizeof p);
    const bool grid_angles = rng.chance(0.5);
    const double swath = rng.uniform(0.2, 1.3);
    const double base = rng.uniform(2.0, 300.0);
    const double spike_rate = rng.uniform(0.0, 0.3);
    const double empty_rate = rng.uniform(0.0, 0.5);
    for (int i = 0; i < kBeamCount; ++i) {
        const double t = (2.0 * i - 639.0) / 639.0;
        p.tan_theta[i] = grid_angles ? static_cast<float>(std::round(t * 16.0) / 16.0)
                                     : static_cast<float>(std::tan(t * swath));
        if (rng.chance(0.01))
            p.tan_theta[i] = 0.0f;
        if (rng.chance(empty_rate)) {
            p.toa.depth[i] = rng.chance(0.2) ? -0.0f : 0.0f;
        } else {
            double d = std::round(base * rng.uniform(0.9, 1.1));
            if (rng.chance(spike_rate))
                d *= rng.chance(0.5) ? 1.1 : rng.uniform(1.1, 1.6);
            p.toa.depth[i] = -static_cast<float>(d);
        }
        p.toa.sample_num[i] = -p.toa.depth[i] * 4.0f;
        p.toa.snr[i] = 30.0f;
        p.toa.max[i] = 1000;
        p.toa.horizontal[i] = static_cast<float>(i);
    }
    if (rng.chance(0.05))
        p.toa.depth[rng.next() % kBeamCount] = std::numeric_limits<float>::quiet_NaN();
    if (rng.chance(0.05))
        p.toa.depth[rng.next() % kBeamCount] = -std::numeric_limits<float>::infinity();
}

bool same_bits(const TOA_ccccc& l, const TOA_ccccc& r) { return std::memcmp(&l, &r, sizeof l) == 0; }

TEST(DeepOutliers, SameAsThePlainFormOnRandomProfiles)
{
    int profiles_with_clears = 0;
    for (uint32_t seed = 1; seed <= 800; ++seed) {
        random_profile p;
        make_random_profile(seed, p);
        TOA_ccccc expected = p.toa;
        plain_remove_deep_outliers(expected, p.tan_theta);
        TOA_ccccc got = p.toa;
        remove_deep_outliers(got, p.tan_theta);
        ASSERT_TRUE(same_bits(got, expected)) << "seed " << seed;
        profiles_with_clears += !same_bits(expected, p.toa);
    }
    // The profiles do exercise the clearing, not only the keeping.
    EXPECT_GT(profiles_with_clears, 100);
}

TEST(DeepOutliers, SameAsThePlainFormOnSmoothSwaths)
{
    float angles[kBeamCount];
    terrain_geometry geometry;
    test::standard_geometry(geometry, angles);
    for (const double slope : {-20.0, 0.0, 7.0}) {
        TOA_ccccc toa;
        test::plane_profile(geometry, 40.0, slope, toa);
        for (int b = 50; b < kBeamCount; b += 61)
            toa.depth[b] *= 1.3f;
        TOA_ccccc expected = toa;
        plain_remove_deep_outliers(expected, geometry.tan_theta);
        remove_deep_outliers(toa, geometry.tan_theta);
        EXPECT_TRUE(same_bits(toa, expected)) << "slope " << slope;
    }
}

}  // namespace
}  // namespace sondrek
