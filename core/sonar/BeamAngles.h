// Per-beam angles of the sonar's fan and the per-beam depth-gate times.
//
// 26 tables of 640 angles (degrees from the vertical, beam 0 the most
// negative, port; ascending; two decimals), the same for every model:
//   equidistant    10 tables by opening-angle index 0..9
//   equiangular    10 tables by opening-angle index 0..9
//   tilted to port       3 tables (k = 0, 1, 2)
//   tilted to starboard  3 tables, the mirror images of the port ones
// The equiangular index-4 table is also the base of the freely tilted mode.
#pragma once

#include <array>
#include <cstdint>

#include "shared/PingParamHeader.h"

inline constexpr uint32_t kBeamAngleCount = 640;
inline constexpr int kOpenArcTables = 10;
inline constexpr int kTiltTables = 3;
inline constexpr int kFreeTiltBaseIndex = 4;

using BeamAngleTable = std::array<float, kBeamAngleCount>;

// The tables (built on first use, then constant).
const BeamAngleTable& EquidistantBeamTable(int openArcIdx);  // 0..9
const BeamAngleTable& EquiangularBeamTable(int openArcIdx);  // 0..9
const BeamAngleTable& PortTiltBeamTable(int k);              // 0..2
const BeamAngleTable& StarboardTiltBeamTable(int k);         // 0..2

// Copy min(count, 640) angles of the table that the header selects into
// `angles`; the caller picks the function by model code (12, 16, any other).
// Beam modes 2 and 3, and any combination the selection does not know, copy
// nothing: the caller's array keeps its previous angles.
void FillBeamAngles_KX7700(const PingParamHeader& header, float* angles, uint32_t count);
void FillBeamAngles_KX310A(const PingParamHeader& header, float* angles, uint32_t count);
void FillBeamAngles_KX310B(const PingParamHeader& header, float* angles, uint32_t count);

// The sound speed that the per-ping timing uses: 1500 m/s when the ping's
// own value is below 1e-7 (none given).
float SoundSpeedOrDefault(float soundSpeed);

// The depth gate of each of min(count, 640) beams as two-way times (s):
// gateMin[i] and gateMax[i] from the header's range, range gates, depth-gate
// limits, gate angle and sound speed (1500 m/s when it is 0) and the beam
// angles `angles`.
void ComputeBeamGeometry(const PingParamHeader& header, const float* angles, uint32_t count, float* gateMin,
                         float* gateMax);
