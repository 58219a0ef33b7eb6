// The three amplitude detectors: each picks one candidate per beam from one
// set's candidate table, inside the beam's search gate.
#pragma once

#include "detect/DetectPacket.h"
#include "detect/terrain/ToaCcccc.h"

namespace sondrek {

// Factors of the threshold relative to the largest key.
constexpr float kSet1Factor = 0.9f;
constexpr float kSet2Factor = 0.5f;
constexpr float kSet3Factor = 0.7f;

// Set-1 detector: key SNR, threshold 0.9 x the largest key, SNR rounded half
// away from zero. Gate [g0, g1] in samples, both ends included. Writes the
// beam's entry of `result` and `debug`; a beam without candidates in the gate
// keeps them as they are (the caller clears them).
void detect_point_am_method_wmt(int beam, const candidate_table& table, float g0, float g1, TOA_ccccc& result,
                                detect_debug_block& debug);

// Set-2 and set-3 detector: key SNR x amplitude, threshold `factor` x the
// largest key, SNR truncated.
void detect_point_am_method(int beam, const candidate_table& table, float g0, float g1, float factor,
                            TOA_ccccc& result, detect_debug_block& debug);

}  // namespace sondrek
