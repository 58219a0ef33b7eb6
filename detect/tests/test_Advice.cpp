// Gain and power advice: the two rules, the classification and the
// consecutive-ping sequence.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "detect/GainPowerAdvice.h"
#include "platform/ByteOrder.h"
#include "shared/AutoParaAdvice.h"

using namespace sondrek;

namespace {

using Advice = std::array<uint8_t, 64>;

// What the library writes: gain flag byte 3 with u16 0x1A, power flag byte 6 with u16 0x24.
struct Written {
    int gainFlag, gain, powerFlag, power;
};

Written read(const Advice& a)
{
    return {a[3], platform::ReadU16LE(&a[0x1A]), a[6], platform::ReadU16LE(&a[0x24])};
}

// Every byte other than those four fields is untouched.
void expect_only_gain_power_bytes(const Advice& a)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i == 3 || i == 6 || i == 0x1A || i == 0x1B || i == 0x24 || i == 0x25) continue;
        EXPECT_EQ(a[i], 0) << "byte " << i;
    }
}

std::vector<uint8_t> blocks(const std::vector<uint16_t>& maxima)
{
    std::vector<uint8_t> buf(maxima.size() * kAmpBlockBytes, 0);
    for (std::size_t k = 0; k < maxima.size(); ++k)
        platform::WriteU16LE(&buf[k * kAmpBlockBytes + kAmpBlockMaxOffset], maxima[k]);
    return buf;
}

std::vector<uint8_t> uniform_blocks(std::size_t n, uint16_t v) { return blocks(std::vector<uint16_t>(n, v)); }

advice_inputs inputs(const std::vector<uint8_t>& buf)
{
    advice_inputs in;
    in.enable = 1;
    in.amp_bytes = static_cast<uint32_t>(buf.size());
    in.amp_buffer = buf.data();
    in.mode = 0;
    in.gain = 210;
    in.power = 60;
    in.tvg_us = 0;
    in.block_rate = 1000.0f;
    in.time_of_day = 100.0f;
    in.sound_speed = 1500.0f;
    in.estimated_depth = 30.0f;
    return in;
}

struct StepResult {
    advice_report report;
    Advice advice;
};

StepResult step(const advice_inputs& in, advice_state& state)
{
    StepResult r{};
    gain_power_auto_adjust(in, state, r.advice.data(), r.report);
    return r;
}

}  // namespace

TEST(AdviceRules, GainIncrease)
{
    struct Case {
        uint8_t mode;
        int gain, power;
        Written expect;  // -1: not written (stays 0)
    } cases[] = {
        {1, 174, 57, {1, 176, 1, 10}},    // below the mode-1 minimum 175
        {0, 199, 57, {1, 201, 1, 10}},    // below the minimum 200
        {0, 210, 57, {1, 211, 1, 10}},    // the gain rises first, the power is reset
        {0, 220, 57, {0, 220, 1, 58}},    // gain at 220: the power rises
        {0, 220, 119, {0, 220, 1, 120}},
        {0, 220, 120, {0, 220, 0, 120}},  // both at their top
        {0, 221, 57, {1, 220, 0, 0}},     // gain above 220: power not written
        {0, 210, 5, {1, 211, 1, 10}},     // power below 10
        {0, 220, 130, {0, 220, 1, 120}},  // power above 120
    };
    for (const Case& c : cases) {
        Advice a{};
        gain_increase_rule(c.mode, c.gain, c.power, a.data());
        const Written w = read(a);
        EXPECT_EQ(w.gainFlag, c.expect.gainFlag) << c.gain << "/" << c.power;
        EXPECT_EQ(w.gain, c.expect.gain) << c.gain << "/" << c.power;
        EXPECT_EQ(w.powerFlag, c.expect.powerFlag) << c.gain << "/" << c.power;
        EXPECT_EQ(w.power, c.expect.power) << c.gain << "/" << c.power;
        expect_only_gain_power_bytes(a);
    }
}

TEST(AdviceRules, GainDecrease)
{
    struct Case {
        uint8_t mode;
        int gain, power;
        float secondsSinceLast;
        Written expect;
        bool lastMoves;
    } cases[] = {
        {0, 220, 10, 5.0f, {1, 217, 0, 10}, true},   // power at its floor: gain -3
        {0, 220, 10, 2.0f, {0, 200, 0, 10}, false},  // within 3 s: no change, value holds the minimum
        {2, 202, 10, 5.0f, {1, 200, 0, 10}, true},   // not below the minimum
        {1, 177, 10, 5.0f, {1, 175, 0, 10}, true},
        {0, 199, 10, 0.0f, {1, 200, 0, 10}, false},  // below the minimum: raised to it
        {0, 200, 10, 9.0f, {0, 200, 0, 10}, false},  // at the minimum
        {0, 225, 10, 9.0f, {0, 0, 0, 10}, false},    // above 220: gain not written
        {0, 210, 57, 9.0f, {0, 0, 1, 10}, false},    // power first
        {0, 220, 57, 9.0f, {0, 0, 1, 56}, false},
        {0, 220, 130, 9.0f, {0, 0, 1, 119}, false},
        {0, 220, 5, 9.0f, {0, 0, 1, 10}, false},
        {0, 225, 57, 9.0f, {0, 0, 0, 0}, false},     // nothing written
    };
    for (const Case& c : cases) {
        Advice a{};
        advice_state s;
        s.last_decrease_tod = 1000.0f;
        gain_decrease_rule(c.mode, c.gain, c.power, 1000.0f + c.secondsSinceLast, s, a.data());
        const Written w = read(a);
        EXPECT_EQ(w.gainFlag, c.expect.gainFlag) << c.gain << "/" << c.power;
        EXPECT_EQ(w.gain, c.expect.gain) << c.gain << "/" << c.power;
        EXPECT_EQ(w.powerFlag, c.expect.powerFlag) << c.gain << "/" << c.power;
        EXPECT_EQ(w.power, c.expect.power) << c.gain << "/" << c.power;
        EXPECT_EQ(s.last_decrease_tod, c.lastMoves ? 1000.0f + c.secondsSinceLast : 1000.0f);
        expect_only_gain_power_bytes(a);
    }
}

TEST(Advice, ClassifiesThePing)
{
    struct Case {
        uint16_t value;
        uint8_t state;
    } cases[] = {{500, 1}, {30000, 2}, {5000, 3}, {10000, 5}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> buf = uniform_blocks(200, c.value);
        advice_state s;
        EXPECT_EQ(step(inputs(buf), s).report.state, c.state) << c.value;
        EXPECT_EQ(s.previous_state, c.state);
    }
}

TEST(Advice, SeabedWindowFromTheDepthEstimateOrTheTvgTime)
{
    // Depth 30 m at 1500 m/s: K = 48,000 us; at 1000 blocks/s M = 48, N = 40,
    // the seabed window is blocks 36..60 and the tail 60..200.
    std::vector<uint16_t> maxima(200, 10000);
    for (int k = 36; k <= 60; ++k) maxima[k - 1] = 30000;
    const std::vector<uint8_t> buf = blocks(maxima);
    for (uint32_t tvg : {0u, 101u, 48000u}) {
        advice_inputs in = inputs(buf);
        in.tvg_us = tvg;
        advice_state s;
        const StepResult r = step(in, s);
        EXPECT_FLOAT_EQ(r.report.w, 25.0f / 24.0f) << tvg;
        EXPECT_FLOAT_EQ(r.report.t1, 1.0f / 140.0f) << tvg;
        EXPECT_EQ(r.report.x, 0.0f) << tvg;
        EXPECT_EQ(r.report.state, 2) << tvg;
    }
    // A TVG time above 101 us is taken as it is: 102 us gives M = 0 and the
    // window 7..12, where nothing is saturated.
    advice_inputs in = inputs(buf);
    in.tvg_us = 102;
    advice_state s;
    EXPECT_EQ(step(in, s).report.w, 0.0f);
}

TEST(Advice, ConsecutivePings)
{
    const std::vector<uint8_t> saturated = uniform_blocks(200, 30000);
    const std::vector<uint8_t> fine = uniform_blocks(200, 10000);
    const std::vector<uint8_t> weakSeabed = uniform_blocks(200, 5000);
    const std::vector<uint8_t> weakPing = uniform_blocks(200, 100);

    struct Ping {
        const std::vector<uint8_t>* buf;
        uint8_t action;
        uint32_t counter;
    };
    const std::vector<std::vector<Ping>> sequences = {
        // Four saturated pings in a row: action 2 on the fourth.
        {{&saturated, 5, 0}, {&saturated, 5, 1}, {&saturated, 5, 2}, {&saturated, 2, 0}},
        // A fine ping in between resets the count.
        {{&saturated, 5, 0}, {&saturated, 5, 1}, {&fine, 5, 0}, {&saturated, 5, 0}, {&saturated, 5, 1},
         {&saturated, 5, 2}, {&saturated, 2, 0}},
        // Weak near the seabed: action 3 after the same run.
        {{&weakSeabed, 5, 0}, {&weakSeabed, 5, 1}, {&weakSeabed, 5, 2}, {&weakSeabed, 3, 0}},
        // After a wholly weak ping the next one gets action 3 at once, whatever it is.
        {{&weakPing, 5, 0}, {&saturated, 3, 0}, {&saturated, 5, 1}},
    };
    for (std::size_t q = 0; q < sequences.size(); ++q) {
        advice_state s;
        float tod = 500.0f;
        for (std::size_t k = 0; k < sequences[q].size(); ++k) {
            advice_inputs in = inputs(*sequences[q][k].buf);
            in.gain = 220;
            in.power = 10;
            in.time_of_day = tod += 10.0f;
            const StepResult r = step(in, s);
            EXPECT_EQ(r.report.action, sequences[q][k].action) << "sequence " << q << " ping " << k;
            EXPECT_EQ(r.report.counter, sequences[q][k].counter) << "sequence " << q << " ping " << k;
            const Written w = read(r.advice);
            if (r.report.action == 2) {
                EXPECT_EQ(w.gain, 217);
            } else if (r.report.action == 3) {
                EXPECT_EQ(w.power, 11);
            } else {
                EXPECT_EQ(w.gainFlag, 0);
            }
        }
    }
}

TEST(Advice, InputsThatGiveNoAdvice)
{
    const std::vector<uint8_t> saturated = uniform_blocks(200, 30000);
    const std::vector<uint8_t> six = uniform_blocks(6, 30000);
    const std::vector<uint8_t> seven = uniform_blocks(7, 30000);
    struct Case {
        const char* what;
        advice_inputs in;
        bool runs;
    };
    advice_inputs disabled = inputs(saturated);
    disabled.enable = 0;
    advice_inputs tiny = inputs(saturated);
    tiny.amp_bytes = 100;
    advice_inputs noRate = inputs(saturated);
    noRate.block_rate = 0.0f;
    advice_inputs badRate = inputs(saturated);
    badRate.block_rate = -5.0f;
    const Case cases[] = {
        {"disabled", disabled, false},          {"100 bytes", tiny, false},
        {"six blocks", inputs(six), false},     {"seven blocks", inputs(seven), true},
        {"zero block rate", noRate, false},     {"negative block rate", badRate, false},
    };
    for (const Case& c : cases) {
        advice_state s;
        s.previous_state = 2;
        s.counter = 2;
        const StepResult r = step(c.in, s);
        if (c.runs) {
            EXPECT_EQ(r.report.action, 2) << c.what;
            continue;
        }
        EXPECT_EQ(r.report.state, 0) << c.what;
        EXPECT_EQ(r.report.action, 0) << c.what;
        EXPECT_EQ(s.previous_state, 2) << c.what;  // the state is kept
        EXPECT_EQ(s.counter, 2u) << c.what;
        EXPECT_EQ(r.advice, Advice{}) << c.what;
    }
}

TEST(Advice, MoreThan100000BlocksAreCut)
{
    // Blocks beyond the 100,000th are saturated; only the first 100,000 count.
    std::vector<uint16_t> maxima(100500, 10000);
    for (std::size_t k = 100000; k < maxima.size(); ++k) maxima[k] = 30000;
    const std::vector<uint8_t> buf = blocks(maxima);
    advice_state s;
    const StepResult r = step(inputs(buf), s);
    EXPECT_EQ(r.report.t1, 0.0f);
    EXPECT_EQ(r.report.state, 5);
}
