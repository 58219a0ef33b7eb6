// The stages of sss_display_repro_m, the per-side line processing. Positions
// in the comments count from 1 (D(1) is D[0]); the arrays are 0-based.
#pragma once

#include <cstdint>

#include "platform/FloatConv.h"

namespace flankora {

// Capacity of the working arrays: the most output samples one line may have.
inline constexpr std::uint32_t kLineCapacity = 86400;
// The background window needs 32 samples on both sides of position 17, so a
// shorter line has no background and gives zero output.
inline constexpr std::uint32_t kMinLineSamples = 33;

// Rounds half away from zero (values of 2^23 and more are integers already).
float RoundHalfAway(float v);

// RoundHalfAway, then conversion to u32 that saturates (NaN and negatives
// give 0): the same as platform::SaturatingRound<std::uint32_t>(v), in the
// form the per-sample loops can afford. A float widened to double gains 0.5
// without rounding, so truncating v + 0.5 rounds every v >= 0 half up, and
// every v < 0 still ends at or below 0.5, which saturates to 0.
inline std::uint32_t RoundToU32(float v) {
    return platform::SaturatingCast<std::uint32_t>(static_cast<double>(v) + 0.5);
}

// A scaled sample: 0xFFFFFFFF from 2^32 up, RoundToU32 below.
inline std::uint32_t SaturateScaled(float v) { return v >= 4294967296.0f ? 0xFFFFFFFFu : RoundToU32(v); }

// Reduces x[0..n) to m samples, each the largest of its group of about f
// samples: D(1) = x(1), D(m) = x(n). Returns the largest D(k) with
// blanking < k < m.
std::uint32_t DecimateByMaximum(const std::uint32_t* x, std::uint32_t n, float f, std::uint32_t m,
                                std::uint32_t blanking, std::uint32_t* D);

// The gain that brings the typical level of D to the target level, estimated
// from how many samples past the blanking exceed 5 % and 15 % of M. Not
// finite or not positive when the line gives no usable estimate.
float EstimateLineGain(const std::uint32_t* D, std::uint32_t m, std::uint32_t blanking, std::uint32_t M);

// Background level F(1..m) of D(1..m), m >= kMinLineSamples: the rounded mean
// of the 32 samples D(k-16) .. D(k+15), kept as a 64-bit running sum.
void BackgroundRunningMean(const std::uint32_t* D, std::uint32_t m, std::uint32_t* F);
// Background level as the 23rd smallest of the 32 samples D(k-15) .. D(k+16).
void BackgroundOrderStatistic(const std::uint32_t* D, std::uint32_t m, std::uint32_t* F);

// Updates the range gain curve state[S-1 .. m-1] so that F(k) x curve(k)
// moves towards 2^32 / 12; restart starts from 1.0 at S instead of the
// previous ping's curve. Values stay within [1, 100].
void UpdateRangeGainCurve(const std::uint32_t* F, std::uint32_t start, std::uint32_t m, float ratio, bool restart,
                          float* state);

// The altitude search window i1 .. i2 (positions from 1, within 1 .. m).
struct AltitudeWindow {
    std::uint32_t first;
    std::uint32_t last;
};
AltitudeWindow AltitudeSearchWindow(std::uint32_t m, float fs, float f, float soundSpeed, std::uint32_t minAltitudeDm,
                                    std::uint32_t maxAltitudeDm);

struct Altitude {
    std::uint32_t sample = 0;  // position from 1; 0 when none was found
    float level = 0.0f;
};
// The first sample in the window above threshold/10 x 0.7 x the window's peak
// (the end of the window when none is).
Altitude DetectAltitudeByThreshold(const std::uint32_t* D, AltitudeWindow window, std::uint32_t threshold);
// Tracks a slow and a fast level from `start` to m and takes the strongest
// rise of the fast level over the slow one as the first bottom return.
Altitude DetectAltitudeStatistically(const std::uint32_t* D, const std::uint32_t* F, std::uint32_t start,
                                     std::uint32_t m, std::uint32_t scaledPeak);

}  // namespace flankora
