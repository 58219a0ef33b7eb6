// The per-side line processing: its stages on small fixtures, then
// sss_display_repro_m as a whole on lines whose outcome is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/FloatConv.h"
#include "sidescan/FlankoraApi.h"
#include "sidescan/SideScanLine.h"

namespace {

using namespace flankora;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- rounding and saturation ------------------------------------------------

TEST(LineRounding, HalfAwayFromZeroThenSaturatingConversion) {
    struct Case {
        float v;
        float rounded;
    };
    const Case cases[] = {
        {0.5f, 1.0f},           {1.5f, 2.0f},         {2.5f, 3.0f},          {-0.5f, -1.0f},
        {-2.5f, -3.0f},         {0.49999997f, 0.0f},  {-0.49999997f, -0.0f}, {1.4999999f, 1.0f},
        {8388607.5f, 8388608.0f}, {1e9f, 1e9f},       {-1e9f, -1e9f},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.v), c.rounded) << c.v;

    struct U32Case {
        float v;
        std::uint32_t expected;
    };
    const U32Case conversions[] = {
        {2.5f, 3u},           {0.4f, 0u},
        {-3.0f, 0u},          {kNaN, 0u},
        {4294967040.0f, 4294967040u},  // the largest float below 2^32
        {4294967296.0f, 0xFFFFFFFFu},  {5e9f, 0xFFFFFFFFu},
    };
    for (const U32Case& c : conversions) EXPECT_EQ(RoundToU32(c.v), c.expected) << c.v;
}

TEST(LineRounding, FastConversionAgreesWithThePlatformRounding) {
    std::vector<float> values = {0.0f, -0.0f, 0.49999997f, 0.5f, 0.50000006f, 1.4999999f, 2.5f, -0.5f, -0.49999997f,
                                 -1e30f, 8388607.5f, 8388608.0f, 16777215.0f, 4294967040.0f, 4294967296.0f, 1e30f,
                                 kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min()};
    std::mt19937 rng(1);
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t bits = rng();
        float v;
        static_assert(sizeof v == sizeof bits);
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(static_cast<float>(rng() % 2000000) / 4.0f);  // many exact halves
    }
    for (float v : values) ASSERT_EQ(RoundToU32(v), platform::SaturatingRound<std::uint32_t>(v)) << v;
}

TEST(LineRounding, ScaledSampleSaturatesAtTwoTo32) {
    EXPECT_EQ(SaturateScaled(4294967296.0f), 0xFFFFFFFFu);
    EXPECT_EQ(SaturateScaled(1e20f), 0xFFFFFFFFu);
    EXPECT_EQ(SaturateScaled(std::numeric_limits<float>::infinity()), 0xFFFFFFFFu);
    EXPECT_EQ(SaturateScaled(4294967040.0f), 4294967040u);
    EXPECT_EQ(SaturateScaled(1000.5f), 1001u);
}

// ---- decimation -----------------------------------------------------------

TEST(LineDecimation, FactorOneKeepsEverySample) {
    std::vector<std::uint32_t> x = {7, 3, 9, 0xFFFFFFFF, 1, 4, 4, 2};
    std::vector<std::uint32_t> D(x.size());
    const std::uint32_t peak = DecimateByMaximum(x.data(), 8, 1.0f, 8, 2, D.data());
    EXPECT_EQ(D, x);
    EXPECT_EQ(peak, 0xFFFFFFFFu);  // largest of D(3) .. D(7)
}

TEST(LineDecimation, FactorTwoAndAHalfTakesTheMaximumOfEachGroup) {
    // Groups of 25 samples at f = 2.5: D(1) = x(1), D(k) = max x(round((k-1)f)+1 .. round(kf)),
    // D(10) = x(25); x(2), x(3) and x(24) fall in no group.
    std::vector<std::uint32_t> rising(25);
    std::vector<std::uint32_t> falling(25);
    for (std::uint32_t i = 0; i < 25; ++i) {
        rising[i] = i + 1;     // x(i) = i: each group's maximum is its last sample
        falling[i] = 99 - i;   // x(i) = 100 - i: each group's maximum is its first sample
    }
    std::vector<std::uint32_t> D(10);
    const std::uint32_t peak = DecimateByMaximum(rising.data(), 25, 2.5f, 10, 3, D.data());
    EXPECT_EQ(D, (std::vector<std::uint32_t>{1, 5, 8, 10, 13, 15, 18, 20, 23, 25}));
    EXPECT_EQ(peak, 23u);  // D(4) .. D(9)

    DecimateByMaximum(falling.data(), 25, 2.5f, 10, 3, D.data());
    EXPECT_EQ(D, (std::vector<std::uint32_t>{99, 96, 94, 91, 89, 86, 84, 81, 79, 75}));
}

// ---- background level -------------------------------------------------------

std::uint32_t DirectMean(const std::vector<std::uint32_t>& D, std::uint32_t k) {
    std::uint64_t sum = 0;
    for (std::uint32_t i = k - 16; i <= k + 15; ++i) sum += D[i - 1];
    return RoundToU32(static_cast<float>(sum) / 32.0f);
}

void ExpectEndsFilled(const std::vector<std::uint32_t>& F, std::uint32_t m) {
    for (std::uint32_t k = 1; k <= 16; ++k) EXPECT_EQ(F[k - 1], F[16]) << k;
    for (std::uint32_t k = m - 15; k <= m; ++k) EXPECT_EQ(F[k - 1], F[m - 17]) << k;
}

TEST(LineBackground, RunningMeanMatchesTheDirectMeanNearTwoTo32) {
    const std::uint32_t m = 400;
    std::mt19937 rng(7);
    std::vector<std::uint32_t> D(m);
    for (std::uint32_t i = 0; i < m; ++i) {
        // Stretches of values near 2^32 between ordinary ones: a 32-bit sum would wrap.
        D[i] = (i / 40) % 2 == 0 ? 0xFFFFFFFFu - (rng() % 1000) : rng() % 100000;
    }
    std::vector<std::uint32_t> F(m, 0xDEADBEEF);
    BackgroundRunningMean(D.data(), m, F.data());
    for (std::uint32_t k = 17; k <= m - 16; ++k) {
        ASSERT_EQ(F[k - 1], DirectMean(D, k)) << k;
        std::uint64_t sum = 0;
        for (std::uint32_t i = k - 16; i <= k + 15; ++i) sum += D[i - 1];
        const double exact = static_cast<double>(sum) / 32.0;
        EXPECT_NEAR(F[k - 1], exact, exact * 1.2e-7 + 0.5) << k;
    }
    ExpectEndsFilled(F, m);
}

TEST(LineBackground, RunningMeanOfFullScaleStaysFullScale) {
    const std::uint32_t m = 64;
    std::vector<std::uint32_t> D(m, 0xFFFFFFFFu);
    std::vector<std::uint32_t> F(m);
    BackgroundRunningMean(D.data(), m, F.data());
    for (std::uint32_t v : F) EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST(LineBackground, OrderStatisticIsThe23rdSmallestOf32) {
    const std::uint32_t m = 300;
    std::mt19937 rng(11);
    std::vector<std::uint32_t> D(m);
    for (std::uint32_t i = 0; i < m; ++i) D[i] = i < 150 ? rng() % 8 : rng();  // many duplicates, then wide values
    std::vector<std::uint32_t> F(m);
    BackgroundOrderStatistic(D.data(), m, F.data());
    for (std::uint32_t k = 17; k <= m - 16; ++k) {
        std::vector<std::uint32_t> window(D.begin() + (k - 16), D.begin() + (k + 16));  // D(k-15) .. D(k+16)
        std::sort(window.begin(), window.end());
        ASSERT_EQ(F[k - 1], window[22]) << k;
    }
    ExpectEndsFilled(F, m);

    // A window with one value repeated and a few above: the 23rd is the repeated one.
    std::vector<std::uint32_t> flat(33, 5);
    for (int i = 24; i < 33; ++i) flat[i] = 1000;  // D(25) .. D(33): the 9 largest of D(2) .. D(33)
    std::vector<std::uint32_t> G(33);
    BackgroundOrderStatistic(flat.data(), 33, G.data());
    EXPECT_EQ(G[16], 5u);
}

// ---- range gain curve ---------------------------------------------------------

constexpr float kRatio = 48000.0f / 48000.0f * 0.005f;

TEST(LineRangeGain, RestartBuildsTheCurveFromOneAtTheStart) {
    const std::uint32_t m = 20200;
    const std::uint32_t S = 20;
    std::vector<std::uint32_t> F(m, 0);
    std::vector<float> state(m, -7.0f);
    UpdateRangeGainCurve(F.data(), S, m, kRatio, true, state.data());
    for (std::uint32_t k = 1; k < S; ++k) EXPECT_EQ(state[k - 1], -7.0f) << k;  // before S: untouched
    EXPECT_EQ(state[S - 1], 1.0f + kRatio);
    for (std::uint32_t k = S + 1; k <= m; ++k) ASSERT_GE(state[k - 1], state[k - 2]) << k;
    EXPECT_EQ(state[m - 1], 100.0f);  // about 19,800 steps of 0.005 reach the upper clamp
}

TEST(LineRangeGain, CurveSettlesWhereTheBackgroundMeetsTheTarget) {
    const std::uint32_t m = 20000;
    const std::uint32_t S = 20;
    // F x curve = 2^32 / 12 at curve 10.
    std::vector<std::uint32_t> F(m, static_cast<std::uint32_t>(4294967296.0 / 12.0 / 10.0));
    std::vector<float> state(m, 0.0f);
    UpdateRangeGainCurve(F.data(), S, m, kRatio, true, state.data());
    EXPECT_NEAR(state[m - 1], 10.0f, 1e-3f);
    for (std::uint32_t k = S; k <= m; ++k) ASSERT_LE(state[k - 1], 10.0f + 1e-3f) << k;
}

TEST(LineRangeGain, WithoutRestartEachPositionContinuesFromThePreviousPing) {
    const std::uint32_t m = 100;
    const std::uint32_t S = 20;
    std::vector<std::uint32_t> F(m);
    for (std::uint32_t k = 0; k < m; ++k) F[k] = k * 10000000u;

    // All-zero state (no ping before): 0 + ratio - 0 is clamped to 1.0 everywhere.
    std::vector<float> zero(m, 0.0f);
    UpdateRangeGainCurve(F.data(), S, m, kRatio, false, zero.data());
    for (std::uint32_t k = S; k <= m; ++k) EXPECT_EQ(zero[k - 1], 1.0f) << k;

    // A previous curve of 50: one step from 50 at each position, independently.
    std::vector<float> prev(m, 50.0f);
    UpdateRangeGainCurve(F.data(), S, m, kRatio, false, prev.data());
    const float u = kRatio * 12.0f / 4294967296.0f;
    for (std::uint32_t k = S; k <= m; ++k) {
        const float expected = 50.0f + kRatio - u * static_cast<float>(F[k - 1]) * 50.0f;
        EXPECT_EQ(prev[k - 1], std::fmin(std::fmax(expected, 1.0f), 100.0f)) << k;
    }
    EXPECT_LT(prev[m - 1], 50.0f);  // strong background pulls the curve down
}

// ---- the whole routine --------------------------------------------------------

// The arguments the per-ping export passes, with the ones a test varies.
struct LineArgs {
    std::uint8_t restart = 1;
    float fs = 48000.0f;
    float f = 1.0f;
    std::uint8_t backgroundMode = 1;
    std::uint32_t blanking = 20;
    std::uint32_t threshold = 5;
    float option = 0.0f;
};

struct LineResult {
    std::vector<std::uint16_t> out;
    std::uint32_t m = 0xFFFFFFFF;
    std::uint32_t altitude = 0xFFFFFFFF;
    float level = -1.0f;
    std::uint64_t stamps[20] = {};
};

LineResult RunLine(std::vector<std::uint32_t> x, std::vector<float>& state, const LineArgs& a = {}) {
    LineResult r;
    r.out.assign(x.size() + 1, 0xABCD);  // one guard value past the line
    const float options[10] = {a.option};
    sss_display_repro_m(x.data(), static_cast<std::uint32_t>(x.size()), a.restart, a.fs, a.f, a.backgroundMode,
                        4294967295u, 1288490188u, 65535, a.blanking, 0.02f, 0.03f, 1500.0f, 1, 200, a.threshold,
                        options, state.data(), r.out.data(), &r.m, &r.altitude, &r.level, r.stamps);
    return r;
}

// A line of background noise with a bottom return from `bottom` on.
std::vector<std::uint32_t> SeabedLine(std::uint32_t n, std::uint32_t bottom, std::uint32_t seed = 3) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> x(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t noise = 200000 + rng() % 100000;
        x[i] = i + 1 >= bottom ? noise * 40 + rng() % 4000000 : noise;
    }
    return x;
}

TEST(LineRoutine, FactorOneGivesOneValuePerSampleAndBelowOneCountsAsOne) {
    for (float f : {1.0f, 0.5f, 0.0f, kNaN}) {
        std::vector<float> state(3000, 0.0f);
        const LineResult r = RunLine(SeabedLine(3000, 800), state, {.f = f});
        EXPECT_EQ(r.m, 3000u) << f;
        EXPECT_EQ(r.out[3000], 0xABCD) << f;  // nothing written past m
    }
    std::vector<float> state(3000, 0.0f);
    EXPECT_EQ(RunLine(SeabedLine(3000, 800), state, {.f = 2.5f}).m, 1200u);
}

TEST(LineRoutine, BlankingStaysTwentyAndTheCurveStartsThere) {
    for (std::uint32_t blanking : {20u, 10u, 0u}) {
        std::vector<float> state(3000, -7.0f);
        const LineResult r = RunLine(SeabedLine(3000, 800), state, {.blanking = blanking});
        for (std::uint32_t k = 3; k < 20; ++k) EXPECT_EQ(state[k - 1], -7.0f) << blanking << " " << k;
        EXPECT_GE(state[19], 1.0f) << blanking;  // the curve begins at S = 20
        // Positions before S use the curve value at S.
        const float s = 65535.0f / 4294967295.0f;
        EXPECT_NE(r.out[0], 0);
        EXPECT_EQ(r.out[5], RoundToU32(static_cast<float>(SaturateScaled(
                                           static_cast<float>(SeabedLine(3000, 800)[5]) * state[0])) *
                                       state[19] * s));
    }
    std::vector<float> state(3000, -7.0f);
    RunLine(SeabedLine(3000, 800), state, {.blanking = 30});
    EXPECT_EQ(state[28], -7.0f);
    EXPECT_GE(state[29], 1.0f);
}

TEST(LineRoutine, LastValueComesFromTheUnscaledLastSample) {
    std::vector<std::uint32_t> x = SeabedLine(2000, 600);
    x[1998] = x[1999] = 30000000;
    std::vector<float> state(2000, 0.0f);
    const LineResult r = RunLine(x, state);
    const float gain = state[0];
    ASSERT_GT(std::fabs(gain - 1.0f), 0.1f);  // the gain makes the difference visible
    const float s = 65535.0f / 4294967295.0f;
    EXPECT_EQ(r.out[1999], RoundToU32(30000000.0f * state[1999] * s));
    EXPECT_EQ(r.out[1998], RoundToU32(static_cast<float>(SaturateScaled(30000000.0f * gain)) * state[1998] * s));
}

TEST(LineRoutine, SampleScaledBeyondTwoTo32GivesFullScaleNotAWrappedValue) {
    std::vector<std::uint32_t> x(2000, 1000);
    x[700] = 0xFFFFFFFFu;
    std::vector<float> state(2000, 0.0f);
    const LineResult r = RunLine(x, state);
    ASSERT_GT(state[0], 1.0f);  // the gain pushes the peak past 2^32
    EXPECT_EQ(r.out[700], 65535);
    EXPECT_LT(r.out[300], 65535);
}

TEST(LineRoutine, AltitudeByThresholdFindsTheReturnOrTheWindowEnd) {
    std::vector<float> state(4000, 0.0f);
    const LineResult found = RunLine(SeabedLine(4000, 900), state);
    EXPECT_EQ(found.altitude, 900u);
    EXPECT_NEAR(state[1], 900.0f / 48000.0f * 750.0f, 1e-4f);  // metres at 1500 m/s
    EXPECT_GT(found.level, 0.0f);

    // 20 tenths: the level is twice 0.7 x the peak, which nothing exceeds; the
    // window ends at round(20 m x 2 / 1500 x 48000) + 1.
    const LineResult none = RunLine(SeabedLine(4000, 900), state, {.threshold = 20});
    EXPECT_EQ(none.altitude, 1281u);
}

TEST(LineRoutine, StatisticalDetectorFindsTheFirstStrongReturn) {
    std::vector<float> state(6000, 0.0f);
    const LineResult r = RunLine(SeabedLine(6000, 1500), state, {.threshold = 0});
    EXPECT_GE(r.altitude, 1500u);
    EXPECT_LE(r.altitude, 1520u);
    EXPECT_GT(r.level, 0.0f);
}

TEST(LineRoutine, OrderStatisticBackgroundRunsTheSameRoad) {
    std::vector<float> state(3000, 0.0f);
    const LineResult r = RunLine(SeabedLine(3000, 800), state, {.backgroundMode = 0});
    EXPECT_EQ(r.m, 3000u);
    EXPECT_EQ(r.altitude, 800u);
}

TEST(LineRoutine, UnusableGainIsNeitherAppliedNorKept) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> x;
    };
    const Case cases[] = {
        {"all zero", std::vector<std::uint32_t>(20000, 0)},        // G = 0: infinite gain
        {"flat", std::vector<std::uint32_t>(20000, 5000000)},      // G < 0: negative gain
    };
    const float s = 65535.0f / 4294967295.0f;
    for (const Case& c : cases) {
        // Restart: no gain for this ping, the samples go unscaled through the curve.
        std::vector<float> state(20000, 0.0f);
        state[0] = 123.0f;
        LineResult r = RunLine(c.x, state, {.restart = 1});
        EXPECT_EQ(state[0], 123.0f) << c.name;
        EXPECT_EQ(r.out[1000], RoundToU32(static_cast<float>(c.x[1000]) * state[1000] * s)) << c.name;

        // No restart: the previous pings' gain stays and is applied.
        r = RunLine(c.x, state, {.restart = 0});
        EXPECT_EQ(state[0], 123.0f) << c.name;
        EXPECT_EQ(r.out[1000],
                  RoundToU32(static_cast<float>(SaturateScaled(static_cast<float>(c.x[1000]) * 123.0f)) *
                             state[1000] * s))
            << c.name;
    }
}

// The line gain from its definition, in double precision, for a line at
// decimation 1 (D is the line itself) with blanking B: thresholds at 5 % and
// 15 % of the peak beyond the blanking, the share of samples from B on at or
// below each, and the level curve of that share.
double LineGainFromDefinition(const std::vector<std::uint32_t>& x, std::uint32_t B) {
    const std::size_t m = x.size();
    double peak = 0.0;
    for (std::size_t k = B + 1; k < m; ++k) peak = std::max(peak, static_cast<double>(x[k - 1]));
    const double curve[] = {96.367805, -293.4673, 354.67657, -214.47824, 68.048256, -10.525043, 1.9195076, -0.010215306};
    double level = 0.0;
    for (double threshold : {std::round(0.05 * peak), std::round(0.15 * peak)}) {
        std::size_t above = 0;
        for (std::size_t j = B; j < m; ++j) above += static_cast<double>(x[j - 1]) > threshold ? 1 : 0;
        const double q = static_cast<double>(m - above) / static_cast<double>(m);
        double p = 0.0;
        for (double c : curve) p = p * q + c;
        level += threshold / p;
    }
    return 4294967296.0 / (12.0 * std::round(level * 0.5));
}

// A seabed line made `brightness` times brighter.
std::vector<std::uint32_t> BrightLine(std::uint32_t seed, std::uint32_t brightness) {
    std::vector<std::uint32_t> x = SeabedLine(6000, 1500 + 100 * seed, seed);
    for (std::uint32_t& v : x) v *= brightness;
    return x;
}

// The gain the routine applied: an output value after the bottom return,
// made from the sample, the gain and the curve the routine left in `state`.
void ExpectGainApplied(const LineResult& r, const std::vector<std::uint32_t>& x, const std::vector<float>& state,
                       float gain, const char* what) {
    const float s = 65535.0f / 4294967295.0f;
    const std::uint32_t k = 5000;
    EXPECT_EQ(r.out[k - 1],
              RoundToU32(static_cast<float>(SaturateScaled(static_cast<float>(x[k - 1]) * gain)) * state[k - 1] * s))
        << what;
}

TEST(LineRoutine, GainIsSmoothedFromPingToPingWithoutRestart) {
    struct Step {
        const char* what;
        std::uint8_t restart;
        std::uint32_t seed, brightness;
        double kept;  // share of the previous gain in the new one
    };
    const Step steps[] = {
        {"no restart on a zero state: 5 % of the estimate", 0, 1, 1, 0.95},
        {"restart: the estimate alone", 1, 2, 3, 0.0},
        {"no restart: 95 % kept, 5 % of a brighter line's estimate", 0, 3, 20, 0.95},
        {"no restart: 95 % kept, 5 % of a dimmer line's estimate", 0, 4, 1, 0.95},
        {"restart again", 1, 5, 7, 0.0},
    };
    std::vector<float> state(6000, 0.0f);
    double expected = 0.0;
    for (const Step& step : steps) {
        const std::vector<std::uint32_t> x = BrightLine(step.seed, step.brightness);
        const double estimate = LineGainFromDefinition(x, 20);
        expected = step.kept * expected + (1.0 - step.kept) * estimate;
        ASSERT_GT(std::fabs(expected - estimate), step.restart ? -1.0 : 0.2 * estimate) << step.what;
        const LineResult r = RunLine(x, state, {.restart = step.restart});
        EXPECT_NEAR(state[0], expected, expected * 1e-5) << step.what;
        ExpectGainApplied(r, x, state, state[0], step.what);
    }
}

TEST(LineRoutine, NonFiniteStoredGainGivesWayToTheNextUsableEstimate) {
    const float kInf = std::numeric_limits<float>::infinity();
    for (float stored : {kNaN, kInf, -kInf}) {
        std::vector<float> state(6000, 0.0f);
        state[0] = stored;
        // No usable estimate: nothing to recover from yet, no gain applied.
        LineResult r = RunLine(std::vector<std::uint32_t>(6000, 0), state, {.restart = 0});
        EXPECT_EQ(std::isnan(state[0]), std::isnan(stored)) << stored;
        EXPECT_EQ(r.out[4999], 0) << stored;

        // The next usable estimate is taken alone ...
        std::vector<std::uint32_t> x = BrightLine(1, 2);
        double expected = LineGainFromDefinition(x, 20);
        r = RunLine(x, state, {.restart = 0});
        EXPECT_NEAR(state[0], expected, expected * 1e-5) << stored;
        ExpectGainApplied(r, x, state, state[0], "recovered");

        // ... and smoothing goes on from it.
        x = BrightLine(2, 9);
        expected = 0.95 * expected + 0.05 * LineGainFromDefinition(x, 20);
        r = RunLine(x, state, {.restart = 0});
        EXPECT_NEAR(state[0], expected, expected * 1e-5) << stored;
    }
}

TEST(LineRoutine, ShortLinesGiveZerosAndLeaveTheStateAlone) {
    std::vector<float> state(100, 0.0f);
    RunLine(SeabedLine(100, 40), state);  // a normal line first, so there is a background to reuse
    const std::vector<float> before = state;
    for (std::uint32_t n = 17; n <= 40; ++n) {
        const LineResult r = RunLine(SeabedLine(n, n / 2), state);
        EXPECT_EQ(r.m, n);
        if (n < kMinLineSamples) {
            for (std::uint32_t k = 0; k < n; ++k) EXPECT_EQ(r.out[k], 0) << n << " " << k;
            EXPECT_EQ(r.altitude, 0u);
            EXPECT_EQ(state, before) << n;
        }
        EXPECT_EQ(r.out[n], 0xABCD) << n;
    }
    for (std::uint32_t n : {0u, 1u, 16u}) {
        std::vector<std::uint32_t> x(n, 1000);
        const LineResult r = RunLine(x, state);
        EXPECT_EQ(r.m, n);
    }
}

TEST(LineRoutine, LongLineIsCutToTheWorkingArrays) {
    std::vector<float> state(kLineCapacity, 0.0f);
    std::vector<std::uint32_t> x = SeabedLine(100000, 5000);
    const float options[10] = {};
    std::vector<std::uint16_t> out(kLineCapacity + 1, 0xABCD);
    std::uint32_t m = 0, altitude = 0;
    float level = 0;
    std::uint64_t stamps[20] = {};
    sss_display_repro_m(x.data(), 100000, 1, 48000.0f, 1.0f, 1, 4294967295u, 0, 65535, 20, 0, 0, 1500.0f, 1, 200,
                        5, options, state.data(), out.data(), &m, &altitude, &level, stamps);
    EXPECT_EQ(m, kLineCapacity);
    EXPECT_EQ(out[kLineCapacity], 0xABCD);
}

TEST(LineRoutine, StampsOfTheMainPath) {
    std::vector<float> state(3000, 0.0f);
    const LineResult r = RunLine(SeabedLine(3000, 800), state);
    EXPECT_EQ(r.stamps[0], 0u);
    for (int slot = 2; slot <= 5; ++slot) EXPECT_EQ(r.stamps[slot - 1], 0u) << slot;  // pre-filter only
    for (int slot = 6; slot <= 11; ++slot) EXPECT_NE(r.stamps[slot - 1], 0u) << slot;
    for (int slot = 7; slot <= 11; ++slot) EXPECT_GE(r.stamps[slot - 1], r.stamps[slot - 2]) << slot;
    EXPECT_EQ(r.stamps[11], 0u);
}

}  // namespace
