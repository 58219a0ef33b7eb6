#pragma once
// Gap filling and smoothing of a cleaned across-track depth profile. Each filled
// or smoothed depth is an SNR-weighted mean of linear interpolations between
// valid beams around it, applied only where the terrain around the gap is
// smooth. Beam indices start at 0.

#include <cmath>

#include "detect/terrain/ToaCcccc.h"

namespace sondrek {

struct interpolation_setting {
    float ratio;    // depth tolerance as a fraction of the local depth
    int span;       // the four beams around a gap must span fewer beams than this
};
constexpr interpolation_setting kInterpolationReference{0.15f, 100};
constexpr interpolation_setting kInterpolationSet1{0.02f, 20};
constexpr interpolation_setting kInterpolationSet23{0.02f, 10};

// Smooths the valid depths and fills the accepted gaps of `toa` (depth, snr and
// max; other fields unchanged). Leaves it as it was when fewer than 8 valid
// beams remain.
void interpolate_weight_multi_TOA_ccccc_2d(TOA_ccccc& toa, const float tan_theta[kBeamCount],
                                           const interpolation_setting& setting);

// Whether the gap between p1 and p2 of four consecutive valid beams may be
// filled, from the depths and horizontal distances x at the four beams.
bool insert_valid_judge_2d(int p0, int p1, int p2, int p3, const float depth[],
                           const float x[], const interpolation_setting& setting);

// The same for the four valid beams at positions first..first+3 of `valid`.
bool insert_valid_judge_2d(const int valid[], int first, const float depth[], const float x[],
                           const interpolation_setting& setting);

struct interpolated_depth {
    float estimate;
    float weight;
};

// Depth at beam g on the line through beams a and b (linear in the beam
// number), weighted by the geometric mean of their SNRs; a beam's own value
// when g is a or b, and b's value when a and b coincide.
inline interpolated_depth calc_interpolate_depth_2d(int a, int b, int g, const float depth[],
                                                    const float snr[])
{
    if (a == g)
        return {depth[a], snr[a]};
    if (b == g || a == b)
        return {depth[b], snr[b]};
    const float estimate = depth[a] - (depth[a] - depth[b]) * static_cast<float>(a - g) /
                                          static_cast<float>(a - b);
    return {estimate, std::sqrt(snr[a] * snr[b])};
}

// sum(v * w) / sum(w) over `count` values; 0 when the weights sum to 0.
inline float weighted_mean(const interpolated_depth values[], int count)
{
    float sum = 0.0f;
    float weights = 0.0f;
    for (int i = 0; i < count; ++i) {
        sum += values[i].estimate * values[i].weight;
        weights += values[i].weight;
    }
    return weights == 0.0f ? 0.0f : sum / weights;
}

}  // namespace sondrek
