// depth_select_filter: the two hysteresis selectors and the depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "sidescan/FlankoraApi.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Result {
    float spare = -1.0f;
    float depth = -1.0f;
    std::uint32_t sel1 = 0;
    std::uint32_t sel2 = 0;
};

// Selector 1 chooses between 100 and 200, selector 2 between 300 and 400.
Result Call(float mode, float qA1, float qA2, float qB1 = 0.0f, float qB2 = 0.0f, std::uint8_t choice = 0,
            float opening = 0.0f, float tilt = 90.0f, float rangeFactor = 1500.0f, float rate = 48000.0f) {
    Result r;
    depth_select_filter(rangeFactor, rate, choice, opening, tilt, mode, 100, qA1, 200, qA2, 300, qB1, 400, qB2,
                        &r.spare, &r.depth, &r.sel1, &r.sel2);
    return r;
}

class DepthSelect : public ::testing::Test {
protected:
    void SetUp() override { sss_display_repro_m_initialize(); }
};

TEST_F(DepthSelect, FirstCallTakesTheBetterCandidateAndTheFirstOnATie) {
    EXPECT_EQ(Call(0.0f, 1.0f, 2.0f).sel1, 200u);
    sss_display_repro_m_initialize();
    EXPECT_EQ(Call(0.0f, 2.0f, 1.0f).sel1, 100u);
    sss_display_repro_m_initialize();
    const Result tie = Call(0.0f, 1.0f, 1.0f, 5.0f, 5.0f);
    EXPECT_EQ(tie.sel1, 100u);
    EXPECT_EQ(tie.sel2, 300u);
    EXPECT_EQ(tie.spare, 0.0f);
}

TEST_F(DepthSelect, ElevenCallsWithTheOtherCandidateBetterSwitchOnTheTwelfth) {
    ASSERT_EQ(Call(0.0f, 1.0f, 2.0f).sel1, 200u);  // state: second candidate chosen
    // Eleven calls with A1 better, mixed with calls where A2 is better (which
    // do not clear the count): each still returns A2.
    int otherBetter = 0;
    for (int call = 0; otherBetter < 11; ++call) {
        const bool a1Better = call % 3 != 2;
        const Result r = a1Better ? Call(0.0f, 3.0f, 2.0f) : Call(0.0f, 1.0f, 2.0f);
        otherBetter += a1Better ? 1 : 0;
        EXPECT_EQ(r.sel1, 200u) << "call " << call;
    }
    EXPECT_EQ(Call(0.0f, 2.0f, 1.0f).sel1, 100u);  // the twelfth: switched to A1

    // Back again: from the first candidate a tie counts as the second being better.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Call(0.0f, 2.0f, 2.0f).sel1, 100u) << i;
    EXPECT_EQ(Call(0.0f, 2.0f, 1.0f).sel1, 200u);
}

TEST_F(DepthSelect, ModeRestartsSelectors) {
    struct Case {
        float mode;
        bool restartsFirst;
        bool restartsSecond;
    };
    const Case cases[] = {{0.0f, false, false}, {1.0f, true, true}, {2.0f, false, true}, {kNaN, false, true},
                          {-0.0f, false, false}};
    for (const Case& c : cases) {
        sss_display_repro_m_initialize();
        // Both selectors on their second candidate.
        ASSERT_EQ(Call(0.0f, 1.0f, 2.0f, 1.0f, 2.0f).sel1, 200u);
        // Now the first candidates are better: a restart takes them at once,
        // otherwise the hysteresis keeps the second ones.
        const Result r = Call(c.mode, 2.0f, 1.0f, 2.0f, 1.0f);
        EXPECT_EQ(r.sel1, c.restartsFirst ? 100u : 200u) << c.mode;
        EXPECT_EQ(r.sel2, c.restartsSecond ? 300u : 400u) << c.mode;
    }
}

TEST_F(DepthSelect, DepthIsHalfTheSlantRangeTimesTheCosine) {
    // Opening 0, tilt 90: cos(0) = 1, depth = p / rate x range factor / 2.
    const Result straight = Call(0.0f, 2.0f, 1.0f, 1.0f, 2.0f, 0, 0.0f, 90.0f);
    EXPECT_EQ(straight.sel1, 100u);
    EXPECT_FLOAT_EQ(straight.depth, 100.0f / 48000.0f * 1500.0f * 0.5f);

    // The second selector's choice, at an angle of 60 degrees from the vertical:
    // (90 - (20 x 0.5 + 20)) = 60 degrees, cos = 0.5.
    sss_display_repro_m_initialize();
    const Result slanted = Call(0.0f, 2.0f, 1.0f, 1.0f, 2.0f, 1, 20.0f, 20.0f);
    EXPECT_EQ(slanted.sel2, 400u);
    EXPECT_NEAR(slanted.depth, 400.0f / 48000.0f * 1500.0f * 0.5f * 0.5f, 1e-5f);
}

}  // namespace
