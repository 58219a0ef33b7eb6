// Events, WaitAny, the thread wrapper, the clock and the pump hook.

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Pump.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Time since `since` on the steady clock, in whole milliseconds, used to check wait durations.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
    Event e(ResetMode::Manual);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.IsSignalled());
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, AutoResetLetsOneWaitThroughPerSet) {
    Event e(ResetMode::Auto);
    e.Set();
    // An auto-reset event holds one signalled flag, so a second Set before any wait is lost: one
    // Wait(0) succeeds and the next one fails.
    e.Set();  // setting twice does not count twice
    EXPECT_TRUE(e.IsSignalled());
    EXPECT_TRUE(e.IsSignalled());  // looking does not consume
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, InitialState) {
    Event manualOn(ResetMode::Manual, true);
    Event autoOn(ResetMode::Auto, true);
    Event autoOff(ResetMode::Auto, false);
    EXPECT_TRUE(manualOn.Wait(0));
    EXPECT_TRUE(autoOn.Wait(0));
    // The first wait consumes the initially set auto event.
    EXPECT_FALSE(autoOn.Wait(0));
    EXPECT_FALSE(autoOff.Wait(0));
}

TEST(Event, WaitTimesOutAfterRoughlyTheTimeout) {
    Event e(ResetMode::Manual);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(30));
    const int64_t ms = ElapsedMs(t0);
    // The upper bound is loose so that a slow machine does not fail; only the lower bound checks
    // that the timeout is honoured.
    EXPECT_GE(ms, 30);
    EXPECT_LT(ms, 2000);
}

TEST(Event, SetFromAnotherThreadWakesAnInfiniteWait) {
    Event e(ResetMode::Auto);
    Thread setter;
    ASSERT_TRUE(setter.Start([&] {
        SleepMs(20);
        e.Set();
    }));
    // The setter sleeps 20 ms first, so this wait is most likely already blocking when Set
    // arrives.
    EXPECT_TRUE(e.Wait(kInfinite));
    setter.Join();
    EXPECT_FALSE(e.IsSignalled());  // the wait consumed it
}

TEST(Event, AutoResetWakesExactlyOneOfTwoWaiters) {
    Event e(ResetMode::Auto);
    std::atomic<int> woken{0};
    Thread a, b;
    auto waitOnce = [&] {
        if (e.Wait(300)) {
            ++woken;
        }
    };
    ASSERT_TRUE(a.Start(waitOnce));
    ASSERT_TRUE(b.Start(waitOnce));
    // The 20 ms give both threads time to start waiting; the 300 ms timeout lets the thread that
    // was not woken return, so Join cannot hang.
    SleepMs(20);
    e.Set();
    a.Join();
    b.Join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(WaitAny, LowestSignalledIndexWinsAndOnlyItIsConsumed) {
    struct Case {
        const char* name;
        bool set0, set1, set2;
        int expected;
    };
    // Each case presets three auto events. WaitAny with timeout 0 returns the lowest signalled
    // index, or kWaitTimeout when none is set. For example, "0 and 2" returns 0, consumes e0 and
    // leaves e2 signalled.
    const Case cases[] = {
        {"none", false, false, false, kWaitTimeout},
        {"only 2", false, false, true, 2},
        {"1 and 2", false, true, true, 1},
        {"all", true, true, true, 0},
        {"0 and 2", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Event e0(ResetMode::Auto, c.set0), e1(ResetMode::Auto, c.set1), e2(ResetMode::Auto, c.set2);
        EXPECT_EQ(WaitAny({&e0, &e1, &e2}, 0), c.expected);
        // The winner was consumed; the others keep their state.
        EXPECT_EQ(e0.IsSignalled(), c.set0 && c.expected != 0);
        EXPECT_EQ(e1.IsSignalled(), c.set1 && c.expected != 1);
        EXPECT_EQ(e2.IsSignalled(), c.set2 && c.expected != 2);
    }
}

TEST(WaitAny, ManualRunEventKeepsWinningOverAutoQuit) {
    // The worker convention: {run (manual), quit (auto)}. While run is signalled each
    // wait reports run and quit is never consumed; once run is reset quit is seen.
    Event run(ResetMode::Manual, true), quit(ResetMode::Auto);
    quit.Set();
    // A manual event is not consumed, so index 0 keeps winning and quit stays set.
    EXPECT_EQ(WaitAny({&run, &quit}, kInfinite), 0);
    EXPECT_EQ(WaitAny({&run, &quit}, kInfinite), 0);
    EXPECT_TRUE(quit.IsSignalled());
    run.Reset();
    EXPECT_EQ(WaitAny({&run, &quit}, kInfinite), 1);
    // Returning index 1 consumed the auto quit event, so nothing is left signalled.
    EXPECT_EQ(WaitAny({&run, &quit}, 0), kWaitTimeout);
}

TEST(WaitAny, WakesOnAnEventSetLaterAndReportsItsIndex) {
    Event e0(ResetMode::Auto), e1(ResetMode::Auto);
    Thread setter;
    ASSERT_TRUE(setter.Start([&] {
        SleepMs(20);
        e1.Set();
    }));
    EXPECT_EQ(WaitAny({&e0, &e1}, 5000), 1);
    setter.Join();
    EXPECT_FALSE(e1.IsSignalled());
}

TEST(WaitAny, TimesOutAndLeavesNoWaiterBehind) {
    Event e0(ResetMode::Auto), e1(ResetMode::Manual);
    const auto t0 = std::chrono::steady_clock::now();
    // e1 is manual but not set, so the wait runs out after at least 25 ms.
    EXPECT_EQ(WaitAny({&e0, &e1}, 25), kWaitTimeout);
    EXPECT_GE(ElapsedMs(t0), 25);
    // A set after the timed-out wait is still seen by the next one.
    e0.Set();
    EXPECT_EQ(WaitAny({&e0, &e1}, 0), 0);
}

TEST(WaitAny, EmptyOrNullListFails) {
    Event e(ResetMode::Manual, true);
    // An empty list or a null entry makes WaitAny return kWaitFailed, even though e is signalled.
    EXPECT_EQ(WaitAny(std::span<Event* const>(), 0), kWaitFailed);
    EXPECT_EQ(WaitAny({&e, nullptr}, 0), kWaitFailed);
}

TEST(WaitAny, ManyThreadsSettingAndWaitingLoseNoSet) {
    // Producer sets an auto event, consumer waits for it and answers on another:
    // a lost wake-up would hang one side (caught by the bounded waits).
    Event ping(ResetMode::Auto), pong(ResetMode::Auto);
    // There are 2000 strict ping-pong rounds. Each side waits at most 5 s, so a lost wake-up shows
    // up as a miss instead of a hang.
    constexpr int kRounds = 2000;
    std::atomic<int> missed{0};
    Thread consumer;
    ASSERT_TRUE(consumer.Start([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!ping.Wait(5000)) {
                ++missed;
                return;
            }
            pong.Set();
        }
    }));
    for (int i = 0; i < kRounds; ++i) {
        ping.Set();
        if (!pong.Wait(5000)) {
            ++missed;
            break;
        }
    }
    consumer.Join();
    EXPECT_EQ(missed.load(), 0);
}

TEST(Thread, RunsBodyAndRefusesASecondStartUntilJoined) {
    Thread t;
    std::atomic<int> runs{0};
    EXPECT_FALSE(t.Joinable());
    ASSERT_TRUE(t.Start([&] { ++runs; }));
    // A second Start before Join is refused and its body never runs, which is why runs ends at 2.
    EXPECT_FALSE(t.Start([&] { ++runs; }));
    t.Join();
    EXPECT_FALSE(t.Joinable());
    ASSERT_TRUE(t.Start([&] { ++runs; }));
    t.Join();
    EXPECT_EQ(runs.load(), 2);
}

TEST(Thread, BelowNormalRaisesTheNiceValueOfItsThreadOnly) {
    errno = 0;
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    int bodyNice = 0;
    Thread t;
    ASSERT_TRUE(t.Start([&] { bodyNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); },
                        ThreadPriority::BelowNormal));
    t.Join();
    // BelowNormal adds one to the nice value. At 19, the highest nice value, there is no room to
    // raise it, so the check is skipped.
    if (callerNice < 19) {
        EXPECT_EQ(bodyNice, callerNice + 1);
    }
    // The caller's own nice value is left unchanged.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
}

TEST(Thread, DestructorJoins) {
    std::atomic<bool> done{false};
    {
        Thread t;
        ASSERT_TRUE(t.Start([&] {
            SleepMs(20);
            done = true;
        }));
    }
    // Leaving the block destroys t, which waits for the body to finish, so done is already true
    // here.
    EXPECT_TRUE(done.load());
}

TEST(Clock, ManualClockMovesOnlyWhenAdvancedAndCanBeInstalled) {
    // Times are in nanoseconds: 5000000 ns is 5 ms, and AdvanceMs(3) moves the clock to 8000000.
    ManualClock manual(5000000);
    EXPECT_EQ(manual.NowNs(), 5000000);
    manual.AdvanceMs(3);
    EXPECT_EQ(manual.NowNs(), 8000000);

    const int64_t before = CurrentClock().NowNs();
    InstallClock(&manual);
    // Once the manual clock is installed, NowMs reads it: 8000000 ns is 8 ms.
    EXPECT_EQ(NowMs(), 8);
    manual.AdvanceNs(1000000);
    EXPECT_EQ(NowMs(), 9);
    // Installing nullptr brings back a real clock, and it reads no earlier than before.
    InstallClock(nullptr);
    EXPECT_GE(CurrentClock().NowNs(), before);
}

TEST(Clock, SteadyClockNeverGoesBackAndSleepsAtLeastTheTime) {
    SteadyClock clock;
    const int64_t t0 = clock.NowNs();
    SleepMs(10);
    const int64_t t1 = clock.NowNs();
    EXPECT_GE(t1 - t0, 10000000);
}

std::atomic<int> g_pumped{0};
void CountingPump() { ++g_pumped; }

TEST(Pump, RunsOnlyOnTheInstallingThread) {
    g_pumped = 0;
    EXPECT_FALSE(IsPumpThread());
    // With no pump function installed, PumpOnce does nothing and returns false.
    EXPECT_FALSE(PumpOnce());
    InstallPumpFunction(&CountingPump);
    // The thread that installs the function becomes the pump thread.
    EXPECT_TRUE(IsPumpThread());
    EXPECT_TRUE(PumpOnce());
    EXPECT_EQ(g_pumped.load(), 1);

    bool otherIsPump = true, otherPumped = true;
    Thread other;
    ASSERT_TRUE(other.Start([&] {
        otherIsPump = IsPumpThread();
        otherPumped = PumpOnce();
    }));
    other.Join();
    EXPECT_FALSE(otherIsPump);
    // On another thread PumpOnce neither calls the function nor returns true, so the count stays
    // at 1.
    EXPECT_FALSE(otherPumped);
    EXPECT_EQ(g_pumped.load(), 1);

    RemovePumpFunction();
    EXPECT_FALSE(PumpOnce());
    EXPECT_EQ(g_pumped.load(), 1);
}

}  // namespace
