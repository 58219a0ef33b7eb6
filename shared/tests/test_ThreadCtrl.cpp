// The worker start/stop convention: a stop is a real join, restarts never leave two
// copies, and start/stop are safe from several threads and from pumped GUI events.

#include "shared/ThreadCtrl.h"

#include "platform/Clock.h"
#include "platform/Pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

using platform::SleepMs;

namespace {

// Polls `cond` for up to ten seconds (long enough for a loaded machine).
template <class Cond>
bool Eventually(Cond cond) {
    for (int i = 0; i < 10000; ++i) {
        if (cond()) {
            return true;
        }
        SleepMs(1);
    }
    return cond();
}

// A worker that counts its live copies and its passes, spends `passMs` in each pass
// and `cleanupMs` releasing its resources after the quit.
struct CountingWorker {
    std::atomic<int> live{0};
    std::atomic<int> maxLive{0};
    std::atomic<int> passes{0};
    std::atomic<bool> inPass{false};
    std::atomic<int> cleanups{0};
    int passMs = 1;
    int cleanupMs = 0;

    void operator()(ThreadCtrl& ctrl) {
        const int now = ++live;
        int seen = maxLive.load();
        while (now > seen && !maxLive.compare_exchange_weak(seen, now)) {
        }
        while (ctrl.WaitForWork()) {
            inPass = true;
            SleepMs(passMs);
            inPass = false;
            ++passes;
        }
        SleepMs(cleanupMs);
        ++cleanups;
        --live;
    }
    ThreadCtrl::Proc Proc() {
        return [this](ThreadCtrl& ctrl) { (*this)(ctrl); };
    }
};

TEST(ThreadCtrl, StopReturnsOnlyAfterThePassAndTheCleanupHaveEnded) {
    CountingWorker worker;
    worker.passMs = 40;
    worker.cleanupMs = 30;
    ThreadCtrl ctrl;
    EXPECT_FALSE(ctrl.IsRunning());
    ASSERT_TRUE(ctrl.Start(worker.Proc()));
    EXPECT_TRUE(ctrl.IsRunning());
    ASSERT_TRUE(Eventually([&] { return worker.inPass.load(); }));
    ctrl.Stop();
    EXPECT_FALSE(worker.inPass.load());
    EXPECT_EQ(worker.cleanups.load(), 1);
    EXPECT_EQ(worker.live.load(), 0);
    EXPECT_FALSE(ctrl.IsRunning());
    ctrl.Stop();  // nothing running: returns at once
    EXPECT_EQ(worker.cleanups.load(), 1);
}

std::atomic<int> g_pumps{0};
void CountPump() { ++g_pumps; }

TEST(ThreadCtrl, StopOnTheGuiThreadKeepsPumpingAndStillWaitsForTheEnd) {
    // The old stop gave up after six GUI wake-ups; this one pumps for as long as the
    // worker needs.
    CountingWorker worker;
    worker.cleanupMs = 80;
    ThreadCtrl ctrl;
    ASSERT_TRUE(ctrl.Start(worker.Proc()));
    ASSERT_TRUE(Eventually([&] { return worker.passes.load() > 0; }));
    g_pumps = 0;
    platform::InstallPumpFunction(&CountPump);
    ctrl.Stop();
    platform::RemovePumpFunction();
    EXPECT_EQ(worker.cleanups.load(), 1);
    EXPECT_EQ(worker.live.load(), 0);
    EXPECT_GT(g_pumps.load(), 6);
}

TEST(ThreadCtrl, StartStopStartLeavesExactlyOneLiveThread) {
    CountingWorker worker;
    ThreadCtrl ctrl;
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(ctrl.Start(worker.Proc()));
        ctrl.Stop();
        EXPECT_EQ(worker.live.load(), 0);
        ASSERT_TRUE(ctrl.Start(worker.Proc()));
        EXPECT_FALSE(ctrl.Start(worker.Proc()));  // already running: nothing happens
        ASSERT_TRUE(Eventually([&] { return worker.live.load() == 1; }));
        ctrl.Stop();
    }
    EXPECT_EQ(worker.maxLive.load(), 1);
    EXPECT_EQ(worker.cleanups.load(), 60);
}

TEST(ThreadCtrl, ConcurrentStartsAndStopsFromTwoThreadsNeverRunTwoCopies) {
    CountingWorker worker;
    ThreadCtrl ctrl;
    auto hammer = [&](unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 300; ++i) {
            if (rng() % 2) {
                ctrl.Start(worker.Proc());
            } else {
                ctrl.Stop();
            }
        }
    };
    platform::Thread a, b;
    ASSERT_TRUE(a.Start([&] { hammer(1); }));
    ASSERT_TRUE(b.Start([&] { hammer(2); }));
    a.Join();
    b.Join();
    ctrl.Stop();
    EXPECT_EQ(worker.live.load(), 0);
    EXPECT_EQ(worker.maxLive.load(), 1);
    EXPECT_GT(worker.cleanups.load(), 10);  // the two threads really did start and stop it
    EXPECT_FALSE(ctrl.IsRunning());
}

TEST(ThreadCtrl, TwoConcurrentStopsBothWaitForTheEnd) {
    CountingWorker worker;
    worker.cleanupMs = 50;
    ThreadCtrl ctrl;
    ASSERT_TRUE(ctrl.Start(worker.Proc()));
    ASSERT_TRUE(Eventually([&] { return worker.passes.load() > 0; }));
    std::atomic<int> endedBeforeReturn{0};
    auto stopAndCheck = [&] {
        ctrl.Stop();
        if (worker.cleanups.load() == 1) {
            ++endedBeforeReturn;
        }
    };
    platform::Thread a, b;
    ASSERT_TRUE(a.Start(stopAndCheck));
    ASSERT_TRUE(b.Start(stopAndCheck));
    a.Join();
    b.Join();
    EXPECT_EQ(endedBeforeReturn.load(), 2);
}

TEST(ThreadCtrl, ProcedureThatEndsOnItsOwnCanBeStartedAgainWithoutAnOldQuit) {
    ThreadCtrl ctrl;
    std::atomic<int> endedAlone{0};
    ASSERT_TRUE(ctrl.Start([&](ThreadCtrl&) { ++endedAlone; }));
    ASSERT_TRUE(Eventually([&] { return !ctrl.IsRunning(); }));
    EXPECT_EQ(endedAlone.load(), 1);

    // A stop of the ended thread leaves its quit unconsumed; the next thread must
    // still get work rather than that quit.
    ctrl.Stop();
    CountingWorker worker;
    ASSERT_TRUE(ctrl.Start(worker.Proc()));
    ASSERT_TRUE(Eventually([&] { return worker.passes.load() >= 3; }));
    ctrl.Stop();

    // And without a stop in between: a start after the procedure returned starts anew.
    ASSERT_TRUE(ctrl.Start([&](ThreadCtrl&) { ++endedAlone; }));
    ASSERT_TRUE(Eventually([&] { return !ctrl.IsRunning(); }));
    ASSERT_TRUE(ctrl.Start([&](ThreadCtrl&) { ++endedAlone; }));
    ctrl.Stop();
    EXPECT_EQ(endedAlone.load(), 3);
}

TEST(ThreadCtrl, RunEventSetAfterBeginStillGivesWorkAndStops) {
    CountingWorker worker;
    ThreadCtrl ctrl(RunEventStart::SetAfterBegin);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(ctrl.Start(worker.Proc()));
        const int before = worker.passes.load();
        ASSERT_TRUE(Eventually([&] { return worker.passes.load() > before; }));
        ctrl.Stop();
        EXPECT_EQ(worker.live.load(), 0);
    }
}

TEST(ThreadCtrl, StopRequestedIsSeenInsideALongPass) {
    ThreadCtrl ctrl;
    std::atomic<bool> inPass{false};
    std::atomic<bool> sawStop{false};
    ASSERT_TRUE(ctrl.Start([&](ThreadCtrl& self) {
        while (self.WaitForWork()) {
            inPass = true;
            while (!self.StopRequested()) {
                SleepMs(1);
            }
            sawStop = true;
        }
    }));
    // A stop that came before the first pass would end the thread at its first wait.
    ASSERT_TRUE(Eventually([&] { return inPass.load(); }));
    ctrl.Stop();
    EXPECT_TRUE(sawStop.load());
}

// A pass that waits for its data without a timeout is ended by the stop, and the
// next start waits afresh instead of seeing the old stop.
TEST(ThreadCtrl, StopEventEndsAPassBlockedOnItsDataAndIsClearedByTheNextStart) {
    ThreadCtrl ctrl;
    platform::Event data(platform::ResetMode::Auto);
    std::atomic<int> dataSeen{0};
    std::atomic<int> stopsSeen{0};
    auto proc = [&](ThreadCtrl& self) {
        while (self.WaitForWork()) {
            if (platform::WaitAny({&self.StopEvent(), &data}, platform::kInfinite) == 1) ++dataSeen;
            else ++stopsSeen;
        }
    };
    for (int round = 1; round <= 2; ++round) {
        const int stopsBefore = stopsSeen.load();
        ASSERT_TRUE(ctrl.Start(proc));
        data.Set();
        ASSERT_TRUE(Eventually([&] { return dataSeen.load() == round; }));
        EXPECT_EQ(stopsSeen.load(), stopsBefore);  // an earlier stop is not seen by this run
        // The worker is in its wait (or about to be): only the stop can end it.
        ctrl.Stop();
        EXPECT_LE(stopsSeen.load(), stopsBefore + 1);
    }
}

ThreadCtrl* g_nestedCtrl = nullptr;
std::atomic<bool> g_nestedStopReturned{false};
void PumpThatStopsTheSameThread() {
    if (g_nestedCtrl && !g_nestedStopReturned) {
        ThreadCtrl* ctrl = g_nestedCtrl;
        g_nestedCtrl = nullptr;
        ctrl->Stop();  // a GUI event handler stopping the thread that is being stopped
        g_nestedStopReturned = true;
    }
}

TEST(ThreadCtrl, AStopFromAPumpedEventOfTheSameStopDoesNotDeadlock) {
    CountingWorker worker;
    worker.cleanupMs = 30;
    ThreadCtrl ctrl;
    ASSERT_TRUE(ctrl.Start(worker.Proc()));
    ASSERT_TRUE(Eventually([&] { return worker.passes.load() > 0; }));
    g_nestedCtrl = &ctrl;
    g_nestedStopReturned = false;
    platform::InstallPumpFunction(&PumpThatStopsTheSameThread);
    ctrl.Stop();
    platform::RemovePumpFunction();
    EXPECT_TRUE(g_nestedStopReturned.load());
    EXPECT_EQ(worker.cleanups.load(), 1);
    EXPECT_FALSE(ctrl.IsRunning());
}

TEST(ThreadCtrl, AStopAskedByTheWorkerItselfIsCompletedByTheNextCall) {
    ThreadCtrl ctrl;
    std::atomic<int> passes{0};
    std::atomic<bool> returned{false};
    ASSERT_TRUE(ctrl.Start([&](ThreadCtrl& self) {
        while (self.WaitForWork()) {
            if (++passes == 2) {
                self.Stop();  // cannot join itself: only asks
            }
        }
        returned = true;
    }));
    ASSERT_TRUE(Eventually([&] { return returned.load(); }));
    EXPECT_EQ(passes.load(), 2);
    ctrl.Stop();
    EXPECT_FALSE(ctrl.IsRunning());
    CountingWorker worker;
    ASSERT_TRUE(ctrl.Start(worker.Proc()));
    ctrl.Stop();
    EXPECT_EQ(worker.cleanups.load(), 1);
}

TEST(WaitThreadPumping, WaitsForTheEventOffTheGuiThreadWithoutPumping) {
    platform::Event exited(platform::ResetMode::Auto);
    g_pumps = 0;
    platform::Thread setter;
    ASSERT_TRUE(setter.Start([&] {
        SleepMs(20);
        exited.Set();
    }));
    WaitThreadPumping(exited);
    setter.Join();
    EXPECT_FALSE(exited.IsSignalled());
    EXPECT_EQ(g_pumps.load(), 0);
}

}  // namespace
