#include <gtest/gtest.h>

#include "core/runtime/DeviceState.h"
#include "ui/replay/ReplayController.h"

namespace {

class ReplayControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_devState.ClearReplayIndex();
        for (uint64_t i = 0; i < 4; ++i) g_devState.AppendReplayEntry({4096 + 100 * i, 100});
        g_devState.SetReplayCount(4);
        m_c.Reset();
        m_c.Loaded(4);
    }
    CReplayController m_c;
};

TEST_F(ReplayControllerTest, PlayPauseFollowsThePlayState) {
    struct Case { uint32_t before; bool accepted; uint32_t after; bool showsPause; };
    const Case cases[] = {
        {kPlayIdle, true, kPlayPlaying, true},       {kPlayPlaying, true, kPlayPaused, false},
        {kPlayPaused, true, kPlayPlaying, true},     {kPlayStepBack, true, kPlayPlaying, true},
        {kPlayStepForward, true, kPlayPlaying, true}, {kPlayEnd, true, kPlayPlaying, true},
        {kPlayStopPending, false, kPlayStopPending, false},
    };
    for (const Case& c : cases) {
        m_c.Reset();
        m_c.Loaded(4);
        g_devState.SetReplayPos(3);
        m_c.SetPlayState(c.before);
        EXPECT_EQ(c.accepted, m_c.PlayPause()) << c.before;
        EXPECT_EQ(c.after, m_c.GetPlayState()) << c.before;
        EXPECT_EQ(c.showsPause, m_c.View().playShowsPause) << c.before;
        // Play after the end starts again from the first group.
        EXPECT_EQ(c.before == kPlayEnd ? 0 : 3, g_devState.GetReplayPos()) << c.before;
    }
    m_c.SetPlayState(kPlayIdle);
    m_c.PlayPause();
    EXPECT_TRUE(m_c.View().stopEnabled);
    EXPECT_FALSE(m_c.View().loadEnabled);
}

TEST_F(ReplayControllerTest, SpeedLadderStopsAtBothEnds) {
    EXPECT_EQ("×1", m_c.View().speedText);
    EXPECT_FALSE(m_c.View().slowerEnabled);
    m_c.Slower();
    EXPECT_EQ(200, g_devState.GetReplayIntervalMs());
    const int32_t expected[] = {100, 60, 30, 10, 10};
    const char* texts[] = {"×2", "×3", "×4", "×5", "×5"};
    for (int i = 0; i < 5; ++i) {
        m_c.Faster();
        EXPECT_EQ(expected[i], g_devState.GetReplayIntervalMs());
        EXPECT_EQ(texts[i], m_c.View().speedText);
    }
    EXPECT_FALSE(m_c.View().fasterEnabled);
    EXPECT_TRUE(m_c.View().slowerEnabled);
    m_c.Slower();
    EXPECT_EQ(30, g_devState.GetReplayIntervalMs());
    EXPECT_TRUE(m_c.View().fasterEnabled);
    // An interval off the ladder is left alone.
    g_devState.SetReplayIntervalMs(55);
    m_c.Faster();
    m_c.Slower();
    EXPECT_EQ(55, g_devState.GetReplayIntervalMs());
}

TEST_F(ReplayControllerTest, StepsMoveTheIndexWithinTheFileAndAskForOneStep) {
    m_c.Previous();
    EXPECT_EQ(0, g_devState.GetReplayPos());
    EXPECT_EQ(uint32_t{kPlayStepBack}, m_c.GetPlayState());
    EXPECT_TRUE(m_c.View().stopEnabled);
    EXPECT_FALSE(m_c.View().loadEnabled);
    EXPECT_FALSE(m_c.View().prevEnabled);
    EXPECT_TRUE(m_c.View().nextEnabled);
    for (int i = 0; i < 6; ++i) m_c.Next();
    EXPECT_EQ(4, g_devState.GetReplayPos());  // not beyond the number of entries
    EXPECT_EQ(uint32_t{kPlayStepForward}, m_c.GetPlayState());
    g_devState.SetReplayPos(3);
    m_c.UpdateStepButtons();
    EXPECT_FALSE(m_c.View().nextEnabled);
    EXPECT_TRUE(m_c.View().prevEnabled);
    g_devState.SetReplayPos(1);
    m_c.UpdateStepButtons();
    EXPECT_TRUE(m_c.View().nextEnabled && m_c.View().prevEnabled);
}

TEST_F(ReplayControllerTest, SliderReleaseSeeksAndStopReturnsToIdle) {
    struct Case { uint32_t before; uint32_t after; };
    for (const Case c : {Case{kPlayIdle, kPlayStepForward}, Case{kPlayPaused, kPlayStepForward},
                         Case{kPlayEnd, kPlayStepForward}, Case{kPlayPlaying, kPlayPlaying}}) {
        m_c.SetPlayState(c.before);
        m_c.SliderHeld();
        EXPECT_TRUE(m_c.SliderHeldFlag());
        m_c.SliderReleased(2);
        EXPECT_FALSE(m_c.SliderHeldFlag());
        EXPECT_EQ(c.after, m_c.GetPlayState()) << c.before;
        EXPECT_EQ(2, m_c.SliderPosition());
        EXPECT_TRUE(m_c.TakeSeekFlag());
        EXPECT_FALSE(m_c.TakeSeekFlag());
    }
    m_c.Stop();
    EXPECT_EQ(uint32_t{kPlayStopPending}, m_c.GetPlayState());
    g_devState.SetReplayPos(2);
    m_c.StopDone();
    EXPECT_EQ(uint32_t{kPlayIdle}, m_c.GetPlayState());
    EXPECT_EQ(0, g_devState.GetReplayPos());
    const ReplayBarView v = m_c.View();
    EXPECT_TRUE(v.playEnabled && v.loadEnabled && v.sliderEnabled);
    EXPECT_FALSE(v.stopEnabled || v.playShowsPause);
}

TEST_F(ReplayControllerTest, ResetIsTheEmptyState) {
    g_devState.SetReplayIntervalMs(10);
    g_devState.SetReplayPos(3);
    m_c.Reset();
    const ReplayBarView v = m_c.View();
    EXPECT_EQ(200, g_devState.GetReplayIntervalMs());
    EXPECT_EQ(0, g_devState.GetReplayPos());
    EXPECT_TRUE(v.loadEnabled);
    EXPECT_FALSE(v.playEnabled || v.stopEnabled || v.sliderEnabled || v.prevEnabled || v.nextEnabled ||
                 v.slowerEnabled || v.fasterEnabled);
    EXPECT_EQ("×1", v.speedText);
}

}  // namespace
