// The per-ping detection pipeline: parse the detection packet, run the three
// amplitude detectors per beam, hand them to the terrain stage, apply the
// angle limits, choose one detection per beam and compute the gain and power
// advice.
#pragma once

#include <cstdint>

#include "detect/GainPowerAdvice.h"
#include "detect/terrain/ToaCcccc.h"

namespace sondrek {

constexpr int kCurveRows = 20;
constexpr int kPipelineCheckpoints = 10;

struct sondrek_inputs {
    const uint8_t* first_block = nullptr;  // the ping's first block (512 bytes)
    float sound_speed = 0.0f;              // m/s
    const float* gate_start = nullptr;     // f32[640], s
    const float* gate_end = nullptr;       // f32[640], s
    const float* beam_angle = nullptr;     // f32[640], degrees
    uint32_t packet_length = 0;            // words, already clamped to 600..9,999,900
    const uint16_t* packet = nullptr;
    uint32_t amp_bytes = 0;
    const uint8_t* amp_buffer = nullptr;
    uint8_t auto_adjust = 0;
    float block_rate = 0.0f;               // sample rate / sample-block divisor
    float time_of_day = 0.0f;              // s
};

struct sondrek_outputs {
    uint32_t* result_code = nullptr;
    float* estimated_depth = nullptr;
    float* debug_curves = nullptr;    // f32[20 x 640], row-major
    float* beam_time = nullptr;       // f32[640]
    float* beam_value = nullptr;      // 640 entries
    uint8_t* beam_kind = nullptr;     // u8[640]
    float* gate_start_out = nullptr;  // f32[640]
    float* gate_end_out = nullptr;    // f32[640]
    uint8_t* advice = nullptr;        // the 64 advice bytes
    int64_t* checkpoints = nullptr;   // int64[10], clock values in ns (0 = not taken)
    advice_report* report = nullptr;
};

// Runs the pipeline for one ping. Not re-entrant: it works in static tables.
void Sondrek_m(const sondrek_inputs& in, const sondrek_outputs& out, advice_state& state);

// Angle limits, per beam (theta in radians, t8 = 8 / c x fs samples): an empty
// C takes B (with six times its SNR) near nadir or in shallow water; then A,
// B and C are cleared where their detector is not trusted at that angle.
void apply_angle_limits(TOA_ccccc& a, TOA_ccccc& b, TOA_ccccc& c, const float theta[kBeamCount], float t8);

// Final choice per beam: the largest of the weighted scores of A, B and C
// (ties to the earlier), overridden by the terrain flag (2: A', 1: B'); an
// empty result within 70 degrees of nadir falls back to B'. Writes the beam's
// time (sample position x inv_fs), value (the SNR) and kind (1, 2, 3).
void choose_beam_results(const TOA_ccccc& a, const TOA_ccccc& b, const TOA_ccccc& c, const TOA_ccccc& a1,
                         const TOA_ccccc& b1, const float theta[kBeamCount],
                         const uint8_t terrain_flag[kBeamCount], float inv_fs, float beam_time[kBeamCount],
                         float beam_value[kBeamCount], uint8_t beam_kind[kBeamCount]);

}  // namespace sondrek
