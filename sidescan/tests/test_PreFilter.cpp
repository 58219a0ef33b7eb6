// The pre-filter branch of sss_display_repro_m, selected by the options record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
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

// ---- the fixed filters ------------------------------------------------------

// Magnitude response in dB of a tap table at `hz` on the 216 kHz grid, with
// the gain at DC taken as 1 (the branch divides by the sum of the taps).
template <typename Tap, std::size_t Taps>
double ResponseDb(const std::array<Tap, Taps>& taps, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / 216000.0;
    double re = 0.0, im = 0.0, sum = 0.0;
    for (std::size_t i = 0; i < Taps; ++i) {
        re += taps[i] * std::cos(w * static_cast<double>(i));
        im -= taps[i] * std::sin(w * static_cast<double>(i));
        sum += taps[i];
    }
    return 20.0 * std::log10(std::hypot(re, im) / sum);
}

template <typename Tap, std::size_t Taps>
bool IsSymmetric(const std::array<Tap, Taps>& taps) {
    return std::equal(taps.begin(), taps.end(), taps.rbegin());
}

TEST(PreFilterTables, TapCountsSymmetryAndPinnedValues) {
    const auto& band = flankora::BandLimitCoefficients();
    const auto& smoothing = flankora::SmoothingCoefficients();
    ASSERT_EQ(band.size(), 864u);
    ASSERT_EQ(smoothing.size(), 33u);
    EXPECT_TRUE(IsSymmetric(band));
    EXPECT_TRUE(IsSymmetric(smoothing));

    std::int64_t sum = 0, squares = 0;
    for (std::int16_t v : band) {
        sum += v;
        squares += static_cast<std::int64_t>(v) * v;
    }
    EXPECT_EQ(sum, 32758);
    EXPECT_EQ(squares, 595234894);
    EXPECT_EQ(band[431], 15980);
    EXPECT_EQ(band[100], 1);
    EXPECT_EQ(band[0], 0);

    const std::int8_t expected[] = {0,  0,   0,  -1, 0,  1,  -2, 2,  -1, -3, 6, -7, 1, 11, -26, 39, 127,
                                    39, -26, 11, 1,  -7, 6,  -3, -1, 2,  -2, 1, 0,  -1, 0, 0,   0};
    EXPECT_TRUE(std::equal(smoothing.begin(), smoothing.end(), std::begin(expected), std::end(expected)));
}

TEST(PreFilterTables, ResponsesAtTheCutOffsAndInTheStopBands) {
    enum Filter { kBand, kSmoothing };
    struct Case {
        const char* what;
        Filter filter;
        double fromHz, toHz;  // every 50 Hz of this range
        double minDb, maxDb;
    };
    const Case cases[] = {
        {"band limit passes DC and every interference band", kBand, 0.0, 55250.0, -0.02, 0.02},
        {"band limit is 6 dB down at its 60 kHz cut-off", kBand, 60000.0, 60000.0, -6.12, -5.92},
        {"band limit stop band", kBand, 61000.0, 108000.0, -400.0, -58.0},
        {"smoothing passes the band-limited line", kSmoothing, 0.0, 60000.0, -0.1, 0.4},
        {"smoothing is about 6 dB down at its 80 kHz cut-off", kSmoothing, 80000.0, 80000.0, -6.1, -5.0},
        {"smoothing stop band", kSmoothing, 90000.0, 108000.0, -400.0, -36.0},
    };
    for (const Case& c : cases) {
        double lowest = 1e9, highest = -1e9;
        for (double hz = c.fromHz; hz <= c.toHz; hz += 50.0) {
            const double db = c.filter == kBand ? ResponseDb(flankora::BandLimitCoefficients(), hz)
                                                : ResponseDb(flankora::SmoothingCoefficients(), hz);
            lowest = std::min(lowest, db);
            highest = std::max(highest, db);
        }
        EXPECT_GE(lowest, c.minDb) << c.what;
        EXPECT_LE(highest, c.maxDb) << c.what;
    }
}

// ---- the whole chain ----------------------------------------------------------

// 8,000 samples: a DC offset and a 15 kHz tone (interference), a 90 kHz tone
// (above the band limit), and a 32.5 kHz carrier in bursts with sharp edges;
// the last 1,500 samples come negated, as the sonar sends them.
std::vector<std::uint32_t> GoldenLine() {
    constexpr std::uint32_t n = 8000;
    std::vector<std::uint32_t> x(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double t = i / 216000.0;
        const double burst = i < 1500 ? 0.3e8 : i < 3000 ? 4e8 : i < 3100 ? 0.5e8 : i < 5000 ? 1.5e8 : 1e8 + 4e4 * (i - 5000);
        const double v = 6e8 + 2e8 * std::sin(2 * std::numbers::pi * 15000 * t) +
                         1e8 * std::sin(2 * std::numbers::pi * 90000 * t + 0.3) +
                         burst * std::sin(2 * std::numbers::pi * 32500 * t);
        const auto s = static_cast<std::uint32_t>(std::lround(v));
        x[i] = i >= 6500 ? ~s + 1u : s;
    }
    return x;
}

TEST(PreFilter, GoldenChainOutput) {
    struct Golden {
        std::uint32_t at;
        std::uint32_t value;
    };
    // The ends (mirrored by the filters), the burst edges (where the envelope
    // smoothing shows) and the plateaus between.
    const Golden golden[] = {
        {0, 1004763328u}, {1, 997571136u}, {2, 984472832u}, {5, 935174976u}, {10, 932042816u},
        {100, 517478688u}, {750, 173337920u}, {1400, 247969728u}, {1480, 257207184u}, {1490, 309949696u},
        {1495, 652423360u}, {1500, 1372482176u}, {1505, 1871110528u}, {1510, 1971076480u}, {1520, 1952564736u},
        {1600, 1955020160u}, {2200, 2042216832u}, {2990, 1939539200u}, {2995, 1719003904u}, {3000, 1087016320u},
        {3005, 526347616u}, {3010, 362315296u}, {3050, 157264560u}, {3090, 335158208u}, {3095, 423143200u},
        {3100, 605597056u}, {3105, 774543936u}, {3110, 825729344u}, {3200, 806786048u}, {4000, 758966848u},
        {4900, 756133568u}, {5000, 624983744u}, {5500, 614589632u}, {6000, 716365824u}, {6490, 819584128u},
        {6500, 823933504u}, {6510, 821243712u}, {7000, 926438912u}, {7500, 1007559552u}, {7990, 1172485632u},
        {7995, 1227006080u}, {7998, 1324723200u}, {7999, 1338363520u},
    };
    // Float rounding of the filters moves a value by far less; one filter tap
    // or smoothing pass more or less moves some by 0.3 % of full scale or more.
    constexpr double kTolerance = 2e-5 * kTwoTo31;
    std::vector<std::uint32_t> x = GoldenLine();
    std::uint64_t stamps[20] = {};
    flankora::RunPreFilter(x.data(), static_cast<std::uint32_t>(x.size()), stamps);
    for (const Golden& g : golden) {
        EXPECT_NEAR(static_cast<double>(x[g.at]), static_cast<double>(g.value), kTolerance) << g.at;
    }
}

// ---- the filters through the spectrum against the direct sums ------------------

// The band limit and then the smoothing filter, each summed directly in
// double precision over the line mirrored at its ends: the centred n values
// of each full convolution, out[i] = sum over j of taps[j] x in[i + taps/2 - j]
// over the sum of the taps.
template <typename Tap, std::size_t Taps>
std::vector<double> DirectConvolution(const std::vector<double>& in, const std::array<Tap, Taps>& taps) {
    const auto n = static_cast<std::int64_t>(in.size());
    const auto mirrored = [n](std::int64_t t) {
        std::int64_t r = t % (2 * n);
        if (r < 0) r += 2 * n;
        return r < n ? r : 2 * n - 1 - r;
    };
    double sum = 0.0;
    for (Tap v : taps) sum += v;
    std::vector<double> out(in.size());
    for (std::int64_t i = 0; i < n; ++i) {
        double acc = 0.0;
        for (std::size_t j = 0; j < Taps; ++j) {
            acc += taps[j] * in[mirrored(i + static_cast<std::int64_t>(Taps / 2) - static_cast<std::int64_t>(j))];
        }
        out[i] = acc / sum;
    }
    return out;
}

TEST(PreFilter, FiltersThroughTheSpectrumMatchTheDirectSums) {
    // Line lengths around the smoothing filter's reach at the ends, the tap
    // counts, and long lines.
    const std::uint32_t lengths[] = {1, 2, 3, 16, 17, 31, 32, 33, 34, 63, 64, 65, 100, 863, 864, 865, 897, 5000, 20000};
    std::mt19937 rng(17);
    for (std::uint32_t n : lengths) {
        // Noise up to 2^31 with a few steps and spikes, so the ends differ.
        std::vector<float> line(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            line[i] = static_cast<float>(rng() % 2147483648u) * (i % 700 < 350 ? 1.0f : 0.05f);
        }
        line[0] = 2147483648.0f;
        if (n > 5) line[n - 3] = 2147483648.0f;

        std::vector<float> out(n, -1.0f);
        flankora::BandLimitAndSmooth(line.data(), n, out.data());
        const std::vector<double> direct = DirectConvolution(
            DirectConvolution(std::vector<double>(line.begin(), line.end()), flankora::BandLimitCoefficients()),
            flankora::SmoothingCoefficients());
        double worst = 0.0;
        for (std::uint32_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(out[i] - direct[i]));
        // Float rounding: a few parts in ten million of the line's full scale.
        EXPECT_LT(worst, 2e-6 * kTwoTo31) << n;
    }
}

}  // namespace
