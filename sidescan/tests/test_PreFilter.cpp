// The pre-filter branch of sss_display_repro_m, selected by the options record.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "sidescan/FlankoraApi.h"
#include "sidescan/PreFilter.h"

namespace {

constexpr std::uint32_t kN = 21600;  // 10 Hz per bin on the 216 kHz grid
constexpr double kTwoTo31 = 2147483648.0;

struct FilterRun {
    std::vector<std::uint32_t> x;  // the samples as the branch left them
    std::uint64_t stamps[20] = {};
    std::uint32_t m = 0;
};

FilterRun RunWithOption(std::vector<std::uint32_t> x, float option) {
    FilterRun r;
    std::vector<float> state(x.size() + 1, 0.0f);
    std::vector<std::uint16_t> out(x.size() + 1);
    const float options[10] = {option};
    std::uint32_t altitude = 0;
    float level = 0.0f;
    sss_display_repro_m(x.data(), static_cast<std::uint32_t>(x.size()), 1, 48000.0f, 1.0f, 1, 4294967295u, 0,
                        65535, 20, 0, 0, 1500.0f, 1, 200, 5, options, state.data(), out.data(), &r.m, &altitude,
                        &level, r.stamps);
    r.x = std::move(x);
    return r;
}

// A 32.5 kHz carrier (between two interference bands) whose amplitude rises
// fivefold along the line, on a DC offset, with an optional tone of five times
// the carrier's largest amplitude.
std::vector<std::uint32_t> Line(double toneHz) {
    std::vector<std::uint32_t> x(kN);
    for (std::uint32_t i = 0; i < kN; ++i) {
        const double t = static_cast<double>(i) / 216000.0;
        const double amplitude = 2e7 + 8e7 * static_cast<double>(i) / kN;
        double v = 1.5e9 + amplitude * std::sin(2.0 * std::numbers::pi * 32500.0 * t);
        if (toneHz > 0.0) v += 5e8 * std::sin(2.0 * std::numbers::pi * toneHz * t);
        x[i] = static_cast<std::uint32_t>(std::lround(v));
    }
    return x;
}

// The line's interior (away from the ends, where the filters see the mirrored
// line), each sample as a share of the interior's mean: the envelope's shape
// whatever the overall scale.
std::vector<double> InteriorShape(const std::vector<std::uint32_t>& x) {
    std::vector<double> shape(x.begin() + 1000, x.end() - 1000);
    double mean = 0.0;
    for (double v : shape) mean += v;
    mean /= static_cast<double>(shape.size());
    for (double& v : shape) v /= mean;
    return shape;
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

TEST(PreFilter, ToneInAnInterferenceBandIsRemoved) {
    const FilterRun clean = RunWithOption(Line(0.0), 1.0f);
    const FilterRun inBand = RunWithOption(Line(20000.0), 1.0f);
    const FilterRun outOfBand = RunWithOption(Line(22500.0), 1.0f);

    // What is left is the carrier's envelope, rising along the line as without the tone.
    const std::vector<double> cleanShape = InteriorShape(clean.x);
    EXPECT_GT(cleanShape.back() / cleanShape.front(), 2.5);
    EXPECT_LT(LargestDifference(InteriorShape(inBand.x), cleanShape), 0.01);
    // The same tone between two bands goes through and swamps the envelope.
    EXPECT_GT(LargestDifference(InteriorShape(outOfBand.x), cleanShape), 0.2);

    for (const FilterRun* r : {&clean, &inBand, &outOfBand}) {
        std::uint32_t peak = 0;
        for (std::uint32_t v : r->x) {
            ASSERT_LE(v, 2147483648u);
            peak = std::max(peak, v);
        }
        EXPECT_EQ(peak, 2147483648u);  // scaled by its maximum to 2^31
        EXPECT_EQ(r->m, kN);
        // Stamps 2-5 are the branch's stages, then the main path's 6.
        for (int slot = 2; slot <= 6; ++slot) EXPECT_NE(r->stamps[slot - 1], 0u) << slot;
        for (int slot = 3; slot <= 6; ++slot) EXPECT_GE(r->stamps[slot - 1], r->stamps[slot - 2]) << slot;
        EXPECT_EQ(r->stamps[0], 0u);
    }
}

TEST(PreFilter, NegativeSamplesCountByTheirMagnitude) {
    std::vector<std::uint32_t> positive = Line(22500.0);
    std::vector<std::uint32_t> negative(positive.size());
    for (std::size_t i = 0; i < positive.size(); ++i) negative[i] = ~positive[i] + 1u;  // -v in two's complement
    EXPECT_EQ(RunWithOption(negative, 1.0f).x, RunWithOption(positive, 1.0f).x);
}

TEST(PreFilter, SelectedWhenTheFirstOptionRoundsToOne) {
    struct Case {
        float option;
        bool runs;
    };
    const Case cases[] = {{0.0f, false}, {0.49f, false}, {0.5f, true},  {1.0f, true},
                          {1.49f, true}, {1.5f, false},  {2.0f, false}, {std::numeric_limits<float>::quiet_NaN(), false}};
    const std::vector<std::uint32_t> line = Line(20000.0);
    for (const Case& c : cases) {
        const FilterRun r = RunWithOption(line, c.option);
        EXPECT_EQ(r.stamps[1] != 0, c.runs) << c.option;
        EXPECT_EQ(r.x != line, c.runs) << c.option;  // only the branch writes the samples
    }
}

TEST(PreFilter, EdgeLines) {
    // All zero: nothing to scale, the samples stay zero.
    const FilterRun zero = RunWithOption(std::vector<std::uint32_t>(5000, 0), 1.0f);
    for (std::uint32_t v : zero.x) ASSERT_EQ(v, 0u);
    // Flat: only DC, which is an interference band.
    const FilterRun flat = RunWithOption(std::vector<std::uint32_t>(5000, 123456789), 1.0f);
    for (std::uint32_t v : flat.x) ASSERT_LE(v, 2147483648u);
    // Short and single-sample lines, and one longer than the work tables.
    for (std::uint32_t n : {1u, 2u, 17u, 40u}) {
        const FilterRun r = RunWithOption(std::vector<std::uint32_t>(n, 1000u + n), 1.0f);
        EXPECT_EQ(r.m, n);
    }
    const FilterRun longLine = RunWithOption(std::vector<std::uint32_t>(flankora::kPreFilterCapacity + 10, 77), 1.0f);
    EXPECT_EQ(longLine.x[flankora::kPreFilterCapacity + 5], 77u);  // beyond the tables: untouched
    // The tables start over after the reset and the branch still runs.
    sss_display_repro_m_initialize();
    EXPECT_LT(LargestDifference(InteriorShape(RunWithOption(Line(20000.0), 1.0f).x),
                                InteriorShape(RunWithOption(Line(0.0), 1.0f).x)),
              0.01);
}

}  // namespace
