// The stopwatch on an injected clock.

#include "shared/PerfTimer.h"

#include <gtest/gtest.h>

namespace {

// Elapsed() with no argument gives seconds and multiplies them by its argument, so 1500 ms reads
// as 1.5, or 1500.0 with 1000.0.
TEST(PerfTimer, ElapsedScalesTheTimeSinceStart) {
    platform::ManualClock clock(123456789);
    CPerfTimer timer(&clock);
    timer.Start();
    EXPECT_EQ(timer.Elapsed(), 0.0);
    clock.AdvanceMs(1500);
    EXPECT_DOUBLE_EQ(timer.Elapsed(), 1.5);
    EXPECT_DOUBLE_EQ(timer.Elapsed(1000.0), 1500.0);
    timer.Start();  // a new start measures from now
    // 250000 ns is 0.25 ms, which shows the second Start dropped the earlier 1.5 s.
    clock.AdvanceNs(250000);
    EXPECT_DOUBLE_EQ(timer.Elapsed(1000.0), 0.25);
}

TEST(PerfTimer, WithoutAClockItFollowsTheInstalledProcessClock) {
    platform::ManualClock clock;
    platform::InstallClock(&clock);
    CPerfTimer timer;
    timer.Start();
    clock.AdvanceMs(40);
    const double ms = timer.Elapsed(1000.0);
    // The reading is taken before the clock is uninstalled.
    platform::InstallClock(nullptr);
    EXPECT_DOUBLE_EQ(ms, 40.0);
}

}  // namespace
