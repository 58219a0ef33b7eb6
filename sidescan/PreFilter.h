// The pre-filter branch of sss_display_repro_m, run when the options record
// asks for it: the line is band-limited, cleared of a 5 kHz interference comb
// in the spectrum, turned into a smooth envelope and scaled to 0 .. 2^31.
#pragma once

#include <array>
#include <cstdint>

namespace flankora {

// Samples the branch's work tables hold; a longer line is cut to this length.
inline constexpr std::uint32_t kPreFilterCapacity = 250000;
// The rate of the grid the branch's filters and bands are laid out on.
inline constexpr float kPreFilterGridRateHz = 216000.0f;
// Interference bands: DC and the pairs +-5 kHz .. +-55 kHz, each 500 Hz wide.
inline constexpr int kPreFilterBandPairs = 11;
inline constexpr float kPreFilterBandSpacingHz = 5000.0f;
inline constexpr float kPreFilterBandHalfWidthHz = 250.0f;

inline constexpr std::size_t kBandLimitTaps = 864;
inline constexpr std::size_t kSmoothingTaps = 33;

// Replaces x[0..n), n <= kPreFilterCapacity, by the branch's result and takes
// stamps[1] .. stamps[4] (stage slots 2 to 5) as its stages end.
void RunPreFilter(std::uint32_t* x, std::uint32_t n, std::uint64_t* stamps);

// Step 2 of the branch on its own: the band limit, then the smoothing filter,
// each over the line mirrored at its ends; 1 <= n <= kPreFilterCapacity, and
// out[0..n) does not overlap in[0..n).
void BandLimitAndSmooth(const float* in, std::uint32_t n, float* out);

// Restores the work tables to their initial (zero) contents.
void ResetPreFilter();

// The fixed coefficient tables: a 16-bit (Q15) band limit and an 8-bit
// smoothing filter.
const std::array<std::int16_t, kBandLimitTaps>& BandLimitCoefficients();
const std::array<std::int8_t, kSmoothingTaps>& SmoothingCoefficients();

}  // namespace flankora
