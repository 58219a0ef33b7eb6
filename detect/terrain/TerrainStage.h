#pragma once
// Across-track terrain stage of the bottom-detection library: turns the three
// detectors' sample positions into depths, estimates the ping's seabed depth,
// removes detections that do not fit the across-track terrain, fills short gaps
// and sets the per-beam terrain flag that steers the final choice.

#include <cstdint>

#include "detect/terrain/ToaCcccc.h"

namespace sondrek {

// Inputs:
//   beam_angle   steering angle per beam, degrees (elements 318 and 319 give the
//                centre spacing)
//   g0, g1       search gate per beam in samples (floor(gate seconds x fs))
//   c            sound speed, m/s
//   fs           effective sample rate, samples/s
//   terrain_level  0..3; scales the depth window around the estimate
//   set3_debug   the set-3 detector's debug block (candidate count and its ten
//                best candidates per beam), used to re-select set-3 detections
// In/out:
//   a, b         copies of the set-1 and set-2 results (A', B'); the caller
//                takes them back afterwards
//   c3           the set-3 result (C)
// Outputs:
//   theta        beam angle per beam in radians (f32)
//   terrain_flag per beam 0, 1 or 2: 2 trusts set 1, 1 trusts set 2, 0 leaves
//                the choice to the scores
// Returns the ping's seabed depth estimate in metres (positive).
//
// Works on fixed-size stack arrays only; no allocation.
float multibeam_detection_terrain_base_beam(const float beam_angle[kBeamCount],
                                            const float g0[kBeamCount],
                                            const float g1[kBeamCount],
                                            float c, float fs, int terrain_level,
                                            const detect_debug_block& set3_debug,
                                            TOA_ccccc& a, TOA_ccccc& b, TOA_ccccc& c3,
                                            float theta[kBeamCount],
                                            uint8_t terrain_flag[kBeamCount]);

}  // namespace sondrek
