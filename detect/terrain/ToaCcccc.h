#pragma once
// Per-beam records shared by the amplitude detectors and the terrain stage of
// the bottom-detection library.

#include <cstdint>

namespace sondrek {

constexpr int kBeamCount = 640;    // beams of one ping
constexpr int kDebugRanks = 10;    // best candidates kept per beam in a debug block

// One detector's result for every beam of a ping, structure of arrays.
// sample_num: position in samples (0 = no detection); snr; max: rounded
// amplitude; depth: metres, negative below the transducer (0 = none);
// horizontal: metres across track, port negative.
struct TOA_ccccc {
    float sample_num[kBeamCount];
    float snr[kBeamCount];
    uint16_t max[kBeamCount];
    float depth[kBeamCount];
    float horizontal[kBeamCount];
};

// A detector's debug values for every beam: how many candidates it collected
// (at most kDebugRanks are kept) and the position (samples), SNR and amplitude
// of the best ones, rank 0 first.
struct detect_debug_block {
    double count[kBeamCount];
    double position[kDebugRanks][kBeamCount];
    double snr[kDebugRanks][kBeamCount];
    double amplitude[kDebugRanks][kBeamCount];
};

// Clears one beam of a result: sample_num, snr, max and depth become 0;
// horizontal is left as it is.
inline void clear_beam(TOA_ccccc& toa, int beam)
{
    toa.sample_num[beam] = 0.0f;
    toa.snr[beam] = 0.0f;
    toa.max[beam] = 0;
    toa.depth[beam] = 0.0f;
}

}  // namespace sondrek
