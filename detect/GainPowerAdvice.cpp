#include "detect/GainPowerAdvice.h"

#include <algorithm>
#include <cmath>

#include "platform/ByteOrder.h"
#include "shared/AutoParaAdvice.h"

namespace sondrek {

namespace {

// The panel reads byte 3 with the u16 at 0x1A as its power field and byte 6
// with the u16 at 0x24 as its gain field. This step has always written its
// gain advice into the former and its power advice into the latter; recorded
// files and the panel rely on exactly these bytes.
constexpr std::size_t kGainFlagByte = autopara::kPower;        // byte 3
constexpr std::size_t kGainValueOffset = autopara::kPowerOffset;  // 0x1A
constexpr std::size_t kPowerFlagByte = autopara::kGain;        // byte 6
constexpr std::size_t kPowerValueOffset = autopara::kGainOffset;  // 0x24

constexpr int kMaxGain = 220;
constexpr int kMinPower = 10;
constexpr int kMaxPower = 120;

int min_gain(uint8_t mode) { return mode == 1 ? 175 : 200; }

void write_gain(uint8_t advice[64], int value, uint8_t flag)
{
    advice[kGainFlagByte] = flag;
    platform::WriteU16LE(advice + kGainValueOffset, static_cast<uint16_t>(value));
}

void write_power(uint8_t advice[64], int value, uint8_t flag)
{
    advice[kPowerFlagByte] = flag;
    platform::WriteU16LE(advice + kPowerValueOffset, static_cast<uint16_t>(value));
}

// Blocks first..last (numbered from 1, both included) whose maximum passes
// `test`; only blocks 1..r exist.
template <typename Test>
int count_blocks(const uint16_t* maxima, int64_t r, int64_t first, int64_t last, Test test)
{
    first = std::max<int64_t>(first, 1);
    last = std::min<int64_t>(last, r);
    int count = 0;
    for (int64_t k = first; k <= last; ++k)
        if (test(maxima[k - 1])) ++count;
    return count;
}

// Block maxima of the current ping (cleared on every call).
uint16_t ot_max_uint16[kMaxAmpBlocks];

}  // namespace

void gain_increase_rule(uint8_t mode, int gain, int power, uint8_t advice[64])
{
    const int lo = min_gain(mode);
    if (gain < lo)
        write_gain(advice, lo + 1, 1);
    else if (gain > kMaxGain)
        write_gain(advice, kMaxGain, 1);
    else if (gain == kMaxGain)
        write_gain(advice, kMaxGain, 0);
    else
        write_gain(advice, gain + 1, 1);

    // The gain is raised first; the power rises only while the gain stands at 220.
    if (power < kMinPower)
        write_power(advice, kMinPower, 1);
    else if (power > kMaxPower)
        write_power(advice, kMaxPower, 1);
    else if (gain < kMaxGain)
        write_power(advice, kMinPower, 1);
    else if (gain > kMaxGain)
        return;
    else if (power < kMaxPower)
        write_power(advice, power + 1, 1);
    else
        write_power(advice, kMaxPower, 0);
}

void gain_decrease_rule(uint8_t mode, int gain, int power, float time_of_day, advice_state& state,
                        uint8_t advice[64])
{
    // The power is lowered first, one step per advice.
    if (power == kMinPower)
        write_power(advice, kMinPower, 0);
    else if (power < kMinPower)
        write_power(advice, kMinPower, 1);
    else if (power > kMaxPower)
        write_power(advice, kMaxPower - 1, 1);
    else if (gain < kMaxGain)
        write_power(advice, kMinPower, 1);
    else if (gain == kMaxGain)
        write_power(advice, power - 1, 1);
    else
        return;
    if (power != kMinPower) return;

    // Power at its floor: the gain drops by 3 at most once every 3 seconds.
    const int lo = min_gain(mode);
    if (gain < lo) {
        write_gain(advice, lo, 1);
    } else if (gain == lo) {
        write_gain(advice, lo, 0);
    } else if (gain <= kMaxGain) {
        if (std::fabs(time_of_day - state.last_decrease_tod) > 3.0f) {
            write_gain(advice, std::max(lo, gain - 3), 1);
            state.last_decrease_tod = time_of_day;
        } else {
            write_gain(advice, lo, 0);
        }
    }
}

void gain_power_auto_adjust(const advice_inputs& in, advice_state& state, uint8_t advice[64],
                            advice_report& report)
{
    std::fill(std::begin(ot_max_uint16), std::end(ot_max_uint16), uint16_t{0});
    if (in.enable == 0 || in.amp_bytes <= 100) return;
    const int64_t r = std::min<int64_t>(in.amp_bytes / kAmpBlockBytes, kMaxAmpBlocks);
    // Too few blocks leave no seabed and tail windows; a block rate that is not
    // a positive number gives no expected seabed block.
    if (r < static_cast<int64_t>(kMinAmpBlocks)) return;
    if (!(std::isfinite(in.block_rate) && in.block_rate > 0.0f)) return;

    int weak_blocks = 0;
    for (int64_t k = 0; k < r; ++k) {
        ot_max_uint16[k] = platform::ReadU16LE(in.amp_buffer + k * kAmpBlockBytes + kAmpBlockMaxOffset);
        if (ot_max_uint16[k] < 1000) ++weak_blocks;
    }

    // Expected seabed block, from the TVG time or else from the depth estimate.
    double k_us = in.tvg_us;
    if (k_us <= 101.0)
        k_us = static_cast<double>(in.estimated_depth) / in.sound_speed * 2.0 * 1.2 * 1000000.0;
    const double m = std::floor(k_us / 1000000.0 * in.block_rate);
    const double n = std::max(m, 10.0) / 1.2;

    // Seabed window; values beyond the last block all act alike, so they are
    // capped before the integer arithmetic.
    const double cap = static_cast<double>(r + 10);
    int64_t s = static_cast<int64_t>(std::min(std::floor(0.9 * n), cap));
    int64_t q = static_cast<int64_t>(std::min(std::floor(1.5 * n), cap));
    if (q > r) q = r - 1;
    if (q - s < 5) s = q - 5;
    const int64_t u = std::max<int64_t>(q - s, 2);
    const double w = static_cast<double>(count_blocks(ot_max_uint16, r, s, q, [](uint16_t v) { return v > 25000; })) / u;
    const double x = static_cast<double>(count_blocks(ot_max_uint16, r, s, q, [](uint16_t v) { return v < 8000; })) / u;

    // Tail window.
    if (r - q < 5) q = r - 5;
    const double t1 = static_cast<double>(count_blocks(ot_max_uint16, r, q, r, [](uint16_t v) { return v > 15000; })) / (r - q);
    const double t2 = static_cast<double>(count_blocks(ot_max_uint16, r, q, r, [](uint16_t v) { return v < 2000; })) / (r - q);

    uint8_t y = 5;
    if (static_cast<double>(weak_blocks) / r > 0.95)
        y = 1;
    else if (w > 0.05)
        y = 2;
    else if (x > 0.9)
        y = 3;

    // A condition must hold on three consecutive pings after the first one
    // (a wholly weak ping acts on the next ping at once).
    uint8_t action = 5;
    switch (state.previous_state) {
    case 1:
        state.counter = 0;
        action = 3;
        break;
    case 2:
    case 3:
        if (y == state.previous_state) {
            ++state.counter;
            if (state.counter > 2) {
                state.counter = 0;
                action = state.previous_state;
            }
        } else {
            state.counter = 0;
        }
        break;
    default:
        break;
    }

    report.state = y;
    report.action = action;
    report.counter = state.counter;
    report.w = static_cast<float>(w);
    report.x = static_cast<float>(x);
    report.t1 = static_cast<float>(t1);
    report.t2 = static_cast<float>(t2);

    if (action == 2)
        gain_decrease_rule(in.mode, in.gain, in.power, in.time_of_day, state, advice);
    else if (action == 3)
        gain_increase_rule(in.mode, in.gain, in.power, advice);
    else
        advice[kGainFlagByte] = 0;

    state.previous_state = y;
}

}  // namespace sondrek
