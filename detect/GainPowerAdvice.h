// Automatic gain and power advice: from the block maxima of a ping's amplitude
// buffer, classify the ping (weak, saturated near the seabed, weak near the
// seabed, fine) and, when a condition persists, advise one step of receiver
// gain or transmit power.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sondrek {

constexpr std::size_t kAmpBlockBytes = 264;       // one block of the amplitude buffer
constexpr std::size_t kAmpBlockMaxOffset = 258;   // u16 block maximum inside a block
constexpr std::size_t kMaxAmpBlocks = 100000;     // capacity of the block-maximum array
constexpr std::size_t kMinAmpBlocks = 7;          // fewer blocks give no advice

// State kept from ping to ping (cleared at library load).
struct advice_state {
    uint8_t previous_state = 0;     // P
    uint32_t counter = 0;           // C, consecutive pings in the same condition
    float last_decrease_tod = 0.0f; // time of day of the last gain decrease, s
};

// What the monitor report shows of one advice step (all zero when it did not run).
struct advice_report {
    uint8_t state = 0;   // Y: 1 weak ping, 2 saturated near the seabed, 3 weak near the seabed, 5 fine
    uint8_t action = 0;  // 2 decrease, 3 increase, 5 none
    uint32_t counter = 0;
    float w = 0.0f;      // share of saturated blocks near the seabed
    float x = 0.0f;      // share of weak blocks near the seabed
    float t1 = 0.0f;     // share of strong blocks after the seabed
    float t2 = 0.0f;     // share of weak blocks after the seabed
};

struct advice_inputs {
    uint8_t enable = 0;          // AutoAdjustEnable
    uint32_t amp_bytes = 0;
    const uint8_t* amp_buffer = nullptr;
    uint8_t mode = 0;            // first-block mode byte
    uint8_t gain = 0;            // first-block gain byte
    uint8_t power = 0;           // first-block power byte
    uint32_t tvg_us = 0;         // first-block TVG time, microseconds
    float block_rate = 0.0f;     // sample rate / sample-block divisor
    float time_of_day = 0.0f;    // seconds
    float sound_speed = 0.0f;    // m/s
    float estimated_depth = 0.0f;  // m
};

// Runs one advice step. `advice` is the 64-byte advice area, already cleared
// by the caller; only the gain and power fields are written. `report` must be
// cleared by the caller.
void gain_power_auto_adjust(const advice_inputs& in, advice_state& state, uint8_t advice[64],
                            advice_report& report);

// The gain increase rule (action 3) and the gain decrease rule (action 2), on
// the ping's gain and power codes; they write the gain and power fields.
void gain_increase_rule(uint8_t mode, int gain, int power, uint8_t advice[64]);
void gain_decrease_rule(uint8_t mode, int gain, int power, float time_of_day, advice_state& state,
                        uint8_t advice[64]);

}  // namespace sondrek
