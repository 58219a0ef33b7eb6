// The restart flag of the per-ping entry point, from the first call after
// loading on. This program calls Flankora only here, so its first call is the
// library's first call.
#include <gtest/gtest.h>

#include <limits>

#include "sidescan/tests/PingFixture.h"

namespace {

using namespace flankora_test;

TEST(FlankoraRestart, FirstCallThenEqualWordsRestartAndChangedWordsContinue) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Step {
        const char* what;
        float word;               // the float at byte 108 of the first block
        std::uint8_t expected;    // the restart flag both sides must have had
        std::uint32_t level;      // brightness of the line, so consecutive pings differ
    };
    const Step steps[] = {
        {"first call after loading (saved word 0.0)", 5.0f, 1, 300},
        {"same word, other header bytes changed", 5.0f, 1, 900},
        {"changed word", 6.0f, 0, 300},
        {"NaN after a number", kNaN, 0, 900},
        {"NaN after NaN", kNaN, 0, 300},
        {"number after NaN", 6.0f, 0, 900},
        {"same number again", 6.0f, 1, 300},
    };
    const std::uint32_t n = 3000;
    Ping ping(n);
    std::vector<float> portState(n, 0.0f);
    std::vector<float> stbdState(n, 0.0f);
    std::uint32_t seed = 1;
    for (const Step& step : steps) {
        FillSide(ping.port, 800, step.level, seed++);
        FillSide(ping.stbd, 650, step.level, seed++);
        for (std::uint32_t i = 0; i < n; ++i) ping.shift[i] = static_cast<std::uint16_t>((i + seed) % 4);
        ping.header[0] = static_cast<std::uint8_t>(seed);
        ping.SetRestartWord(step.word);
        ping.Process();

        for (int side = 0; side < 2; ++side) {
            std::vector<float>& state = side == 0 ? portState : stbdState;
            const std::vector<std::uint32_t> samples = Scaled(side == 0 ? ping.port : ping.stbd, ping.shift);
            std::vector<float> otherState = state;
            const std::vector<std::uint16_t> expected = ReferenceSide(samples, step.expected, state);
            const std::vector<std::uint16_t> other = ReferenceSide(samples, 1 - step.expected, otherState);
            ASSERT_NE(expected, other) << step.what << ": the flag must matter on this ping";
            EXPECT_EQ(side == 0 ? PortValues(ping, n) : StbdValues(ping, n), expected)
                << step.what << (side == 0 ? " (port)" : " (starboard)");
        }
    }
}

}  // namespace
