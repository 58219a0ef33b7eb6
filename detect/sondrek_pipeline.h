// The per-ping detection pipeline: parse the detection packet, run the three
// amplitude detectors per beam, hand them to the terrain stage, apply the
// angle limits, choose one detection per beam and compute the gain and power
// advice.
#pragma once

#include <cstdint>

#include "detect/gain_power_advice.h"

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

}  // namespace sondrek
