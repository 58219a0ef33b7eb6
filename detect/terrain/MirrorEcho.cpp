// Terrain flags: how close each beam's angle is to the local seabed slope of the
// set-2 profile. Beams looking nearly square onto the seabed get the strong
// specular echo that the set-1 detector picks best.

#include <algorithm>
#include <cmath>

#include "detect/terrain/LineFit.h"
#include "detect/terrain/TerrainFunctions.h"

namespace sondrek {

namespace {
constexpr int kSlopeWindow = 17;    // valid points per slope fit
}  // namespace

void mirror_echo_search_angle(const TOA_ccccc& set2, const float theta[kBeamCount],
                              uint8_t terrain_flag[kBeamCount])
{
    std::fill(terrain_flag, terrain_flag + kBeamCount, uint8_t{0});
    int pos[kBeamCount];
    const int n = remove_zeros_compress_data(set2.depth, kBeamCount, pos);
    if (n < 20)
        return;

    // Slope angle (degrees) of the seabed at the centre of every window of 17
    // consecutive valid points.
    float slope_angle[kBeamCount];
    bool computed[kBeamCount] = {};
    for (int c = 0; c + kSlopeWindow <= n; ++c) {
        float x[kSlopeWindow];
        float d[kSlopeWindow];
        for (int i = 0; i < kSlopeWindow; ++i) {
            x[i] = set2.horizontal[pos[c + i]];
            d[i] = set2.depth[pos[c + i]];
        }
        const line_fit_result line = fit_line(x, d);
        const int centre = pos[c + kSlopeWindow / 2];
        slope_angle[centre] = static_cast<float>(std::atan(line.slope)) * 57.295776f;
        computed[centre] = true;
    }
    // Beams without a value take the next one to their right; those after the
    // last computed value take the last.
    float carry = slope_angle[pos[n - 1 - kSlopeWindow / 2]];
    for (int i = kBeamCount - 1; i >= 0; --i) {
        if (computed[i])
            carry = slope_angle[i];
        else
            slope_angle[i] = carry;
    }
    for (int i = 0; i < kBeamCount; ++i) {
        const float a = std::fabs(slope_angle[i] - theta[i] * 57.29578f);
        terrain_flag[i] = static_cast<uint8_t>((a < 30.0f) + (a < 20.0f));
    }
}

}  // namespace sondrek
