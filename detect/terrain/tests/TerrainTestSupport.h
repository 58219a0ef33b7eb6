#pragma once
// Small seabed models and profile builders shared by the terrain tests.

#include <cmath>
#include <cstring>

#include "detect/terrain/TerrainFunctions.h"
#include "detect/terrain/ToaCcccc.h"

namespace sondrek::test {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Beam angles spread evenly from -half_swath to +half_swath degrees.
inline void even_beam_angles(float angles[kBeamCount], double half_swath = 65.0)
{
    for (int i = 0; i < kBeamCount; ++i)
        angles[i] = static_cast<float>(-half_swath + 2.0 * half_swath * i / (kBeamCount - 1));
}

inline void clear_profile(TOA_ccccc& toa) { std::memset(&toa, 0, sizeof toa); }

// Depth (negative, metres) where a beam at `theta` meets the plane through
// (0, -nadir_depth) rising at `slope_deg` toward starboard.
inline double plane_depth(double theta, double nadir_depth, double slope_deg)
{
    return -nadir_depth / (1.0 + std::tan(theta) * std::tan(slope_deg * kDegree));
}

// A profile with every beam on the plane: depth, sample number, horizontal
// distance, and a fixed snr and max.
inline void plane_profile(const terrain_geometry& geometry, double nadir_depth, double slope_deg,
                          TOA_ccccc& toa, float snr = 40.0f, uint16_t max = 1000)
{
    for (int i = 0; i < kBeamCount; ++i) {
        const double depth = plane_depth(geometry.theta[i], nadir_depth, slope_deg);
        toa.depth[i] = static_cast<float>(depth);
        toa.sample_num[i] = static_cast<float>(-depth / geometry.rc[i]);
        toa.horizontal[i] = -(geometry.tan_theta[i] * toa.depth[i]);
        toa.snr[i] = snr;
        toa.max[i] = max;
    }
}

// The geometry of an even 130-degree fan at 1500 m/s and 10 kHz.
inline void standard_geometry(terrain_geometry& geometry, float angles[kBeamCount])
{
    even_beam_angles(angles);
    compute_terrain_geometry(angles, 1500.0f, 10000.0f, geometry);
}

inline int count_valid(const float depth[], int length = kBeamCount)
{
    int n = 0;
    for (int i = 0; i < length; ++i)
        n += is_valid_depth(depth[i]);
    return n;
}

}  // namespace sondrek::test
