/*
 * Exercises CReplayController, the replay bar's logic, against the global g_replayControl and
 * g_devState it shares with the replay thread. The first fixture drives the controller alone: it
 * presses buttons, sets play states by hand and feeds thread messages to OnReplayMessage, then
 * compares the ReplayBarView and the globals. The thread fixture starts the real replay thread,
 * collects what it posts to kReplayWnd in a locked queue and applies it on the test thread, in the
 * user-interface thread's place. The globals outlive each test, so every SetUp and TearDown resets
 * the play state, the drag and seek flags, the index and the interval by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "core/app/WindowTargets.h"
#include "core/replay/ReplayControl.h"
#include "core/replay/ReplayThread.h"
#include "core/runtime/DeviceState.h"
#include "core/status/Packers.h"
#include "platform/WindowMessage.h"
#include "ui/replay/engine/RecordFileScan.h"
#include "ui/replay/engine/ReplayController.h"
#include "ui/replay/engine/tests/ReplayTestSupport.h"

namespace {

using namespace replay_test;
namespace fs = std::filesystem;

class ReplayControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempFolder("tamsen_replayctl");
        ASSERT_FALSE(m_dir.empty());
        g_devState.ClearReplayIndex();
        // Four index entries of 100 bytes from 4096; the thread fixture replaces them with an
        // index scanned from its file.
        for (uint64_t i = 0; i < 4; ++i) g_devState.AppendReplayEntry({4096 + 100 * i, 100});
        g_devState.SetReplayCount(4);
        g_replayControl.SetPlayState(kReplayIdle);
        g_replayControl.m_dragging = 0;
        g_replayControl.m_positionChosen = 0;
        m_c.Reset();
        // The second argument is the group count; the view's slider maximum becomes count - 1,
        // here 3.
        ASSERT_TRUE(m_c.TakeLoadedFile(Recording(4), 4));
    }
    void TearDown() override {
        // Resets every shared global the tests touch; 200 ms is also the interval Reset restores.
        g_replayControl.CloseFile();
        g_replayControl.SetPlayState(kReplayIdle);
        g_replayControl.m_dragging = 0;
        g_replayControl.m_positionChosen = 0;
        g_devState.ClearReplayIndex();
        g_devState.SetReplayCount(0);
        g_devState.SetReplayPos(0);
        g_devState.SetReplayIntervalMs(200);
        fs::remove_all(m_dir);
    }
    // A recording of `pings` groups {a text record, a processed ping}.
    std::string Recording(int pings) {
        // Each group is 60 + 2000 bytes; every call rewrites survey.vrk in the test folder.
        Bytes file = FileHeader("0105", "KX310A");
        for (int i = 0; i < pings; ++i) {
            Append(file, Record(REC_TEXT, 60));
            Append(file, Record(REC_MULTIBEAM, 2000));
        }
        const std::string path = (m_dir / "survey.vrk").string();
        WriteFile(path, file);
        return path;
    }
    // The view after a stop was carried out and nothing pressed since.
    static ReplayBarView StoppedView(int32_t count) {
        ReplayBarView v;
        v.playEnabled = v.loadEnabled = v.sliderEnabled = true;
        v.nextEnabled = true;
        // The ladder runs from 200 ms (×1, its front) to 10 ms (×5, its back), as
        // SpeedLadderStopsAtBothEnds steps through it; at either end the button towards that end
        // is off.
        v.fasterEnabled = g_devState.GetReplayIntervalMs() != kReplaySpeedLadder.back();
        v.slowerEnabled = g_devState.GetReplayIntervalMs() != kReplaySpeedLadder.front();
        v.speedText = CReplayController::SpeedText(g_devState.GetReplayIntervalMs());
        // All other fields keep ReplayBarView's defaults, among them stop and previous off and the
        // start picture.
        v.sliderMax = count - 1;
        return v;
    }

    fs::path m_dir;
    CReplayController m_c;
};

TEST_F(ReplayControllerTest, PlayPauseFollowsThePlayState) {
    // before is the play state set by hand, accepted is PlayPause's return, after the state it
    // leaves and showsPause whether the button then shows the pause picture.
    struct Case { uint32_t before; bool accepted; uint32_t after; bool showsPause; };
    const Case cases[] = {
        {kReplayIdle, true, kReplayPlaying, true},         {kReplayPlaying, true, kReplayPaused, false},
        {kReplayPaused, true, kReplayPlaying, true},       {kReplayShowPrevious, true, kReplayPlaying, true},
        {kReplayShowNext, true, kReplayPlaying, true},     {kReplayAtEnd, true, kReplayPlaying, true},
        {kReplayStopPending, false, kReplayStopPending, false},
    };
    for (const Case& c : cases) {
        m_c.Reset();
        ASSERT_TRUE(m_c.TakeLoadedFile(Recording(4), 4));
        // Index 3 is the last group, so a reset to 0 from kReplayAtEnd shows.
        g_devState.SetReplayPos(3);
        g_replayControl.SetPlayState(c.before);
        // Only a pending stop refuses the press and leaves the state alone; from every stepped,
        // paused or ended state play resumes.
        EXPECT_EQ(c.accepted, m_c.PlayPause()) << c.before;
        EXPECT_EQ(c.after, g_replayControl.PlayState()) << c.before;
        EXPECT_EQ(c.showsPause, m_c.View().playShowsPause) << c.before;
        // Play after the end starts again from the first group.
        EXPECT_EQ(c.before == kReplayAtEnd ? 0 : 3, g_devState.GetReplayPos()) << c.before;
        // Only a start from idle changes the stop and load buttons.
        EXPECT_EQ(c.before == kReplayIdle, m_c.View().stopEnabled) << c.before;
        EXPECT_EQ(c.before != kReplayIdle, m_c.View().loadEnabled) << c.before;
    }
}

TEST_F(ReplayControllerTest, SpeedLadderStopsAtBothEnds) {
    // After Reset the interval is 200 ms, the slow end of the ladder, so slower starts disabled.
    EXPECT_EQ("×1", m_c.View().speedText);
    EXPECT_FALSE(m_c.View().slowerEnabled);
    m_c.Slower();
    // Slower at the slow end keeps 200.
    EXPECT_EQ(200, g_devState.GetReplayIntervalMs());
    // Faster five times from 200: 100, 60, 30, 10, and the fifth press stays at 10, the fast end.
    const int32_t expected[] = {100, 60, 30, 10, 10};
    const char* texts[] = {"×2", "×3", "×4", "×5", "×5"};
    for (int i = 0; i < 5; ++i) {
        m_c.Faster();
        EXPECT_EQ(expected[i], g_devState.GetReplayIntervalMs());
        EXPECT_EQ(texts[i], m_c.View().speedText);
    }
    EXPECT_FALSE(m_c.View().fasterEnabled);
    EXPECT_TRUE(m_c.View().slowerEnabled);
    // One step back from the fast end: 10 to 30.
    m_c.Slower();
    EXPECT_EQ(30, g_devState.GetReplayIntervalMs());
    EXPECT_TRUE(m_c.View().fasterEnabled);
    // An interval off the ladder is left alone.
    g_devState.SetReplayIntervalMs(55);
    m_c.Faster();
    m_c.Slower();
    // 55 is no step of the ladder, so neither button moves it.
    EXPECT_EQ(55, g_devState.GetReplayIntervalMs());
}

TEST_F(ReplayControllerTest, StepsMoveTheIndexWithinTheFileAndAskForOneStep) {
    // Previous at index 0 stays at 0 but still asks the thread for a step, and like a start from
    // idle it turns stop on and load off.
    m_c.Previous();
    EXPECT_EQ(0, g_devState.GetReplayPos());
    EXPECT_EQ(kReplayShowPrevious, g_replayControl.PlayState());
    EXPECT_TRUE(m_c.View().stopEnabled);
    EXPECT_FALSE(m_c.View().loadEnabled);
    EXPECT_FALSE(m_c.View().prevEnabled);
    EXPECT_TRUE(m_c.View().nextEnabled);
    for (int i = 0; i < 6; ++i) m_c.Next();
    // The index may reach the count, one past the last group, while the step buttons treat count -
    // 1 as the last.
    EXPECT_EQ(4, g_devState.GetReplayPos());  // not beyond the number of entries
    EXPECT_EQ(kReplayShowNext, g_replayControl.PlayState());
    // A step while playing shows the start picture.
    g_replayControl.SetPlayState(kReplayPlaying);
    // From playing, two presses pause and resume, so the button shows pause before Previous.
    m_c.PlayPause();
    m_c.PlayPause();
    ASSERT_TRUE(m_c.View().playShowsPause);
    m_c.Previous();
    EXPECT_FALSE(m_c.View().playShowsPause);
    // Previous from 4 gives 3 and turns the picture back to start.
    EXPECT_EQ(3, g_devState.GetReplayPos());
    EXPECT_EQ(kReplayShowPrevious, g_replayControl.PlayState());

    struct Case { int32_t index; bool prev; bool next; };
    for (const Case c : {Case{0, false, true}, Case{1, true, true}, Case{3, true, false}}) {
        g_devState.SetReplayPos(c.index);
        // UpdateStepButtons reads the index from g_devState: previous is off at 0, next is off at
        // count - 1.
        m_c.UpdateStepButtons();
        EXPECT_EQ(c.prev, m_c.View().prevEnabled) << c.index;
        EXPECT_EQ(c.next, m_c.View().nextEnabled) << c.index;
    }
}

TEST_F(ReplayControllerTest, SliderReleaseSeeksAndStopReturnsToIdle) {
    struct Case { uint32_t before; uint32_t after; };
    // Idle, paused and ended bars ask for one seek-and-step, kReplayShowNext; playing and a
    // pending stop keep their state. Every release still stores the position and raises
    // m_positionChosen.
    for (const Case c : {Case{kReplayIdle, kReplayShowNext}, Case{kReplayPaused, kReplayShowNext},
                         Case{kReplayAtEnd, kReplayShowNext}, Case{kReplayPlaying, kReplayPlaying},
                         Case{kReplayStopPending, kReplayStopPending}}) {
        g_replayControl.SetPlayState(c.before);
        m_c.SliderHeld();
        EXPECT_EQ(1, g_replayControl.m_dragging.load());
        m_c.SliderReleased(2);
        EXPECT_EQ(0, g_replayControl.m_dragging.load());
        EXPECT_EQ(c.after, g_replayControl.PlayState()) << c.before;
        EXPECT_EQ(2, g_replayControl.m_sliderPosition.load());
        EXPECT_EQ(2, m_c.View().sliderPosition);
        // exchange(0) both checks the seek flag and clears it for the next case.
        EXPECT_EQ(1, g_replayControl.m_positionChosen.exchange(0));
    }
    // Releasing the slider while idle also turns stop on.
    EXPECT_TRUE(m_c.View().stopEnabled);
    EXPECT_FALSE(m_c.View().loadEnabled);

    // Stop only requests the stop; the state stays kReplayStopPending until the thread moves it to
    // idle.
    m_c.Stop();
    EXPECT_EQ(kReplayStopPending, g_replayControl.PlayState());
    // The replay thread carries the stop out and says so.
    g_devState.SetReplayPos(0);
    // Does the replay thread's part: the compare-and-set from pending to idle, then the message it
    // posts.
    ASSERT_TRUE(g_replayControl.ChangePlayState(kReplayStopPending, kReplayIdle));
    m_c.OnReplayMessage(WM_REPLAY_STOPPED, 0, 0);
    EXPECT_EQ(StoppedView(4), m_c.View());
}

TEST_F(ReplayControllerTest, ReplayThreadMessagesYieldToWhatTheUserDidSince) {
    ReplayBarView playing = m_c.View();
    playing.playShowsPause = true;
    playing.stopEnabled = true;
    playing.loadEnabled = false;
    struct Case {
        const char* name;
        uint32_t state;      // the play state when the bar takes the message
        uint8_t dragging;
        uint8_t chosen;
        unsigned msg;
        std::uintptr_t w;
        std::intptr_t l;
        bool showsPause;     // afterwards
        bool loadEnabled;
        int32_t slider;
        bool prev;
        bool next;
    };
    // After the common start the bar plays with its slider at 1. SHOW_START and STOPPED keep the
    // pause picture when the state shows play was pressed again since; a SHOWN with l = 0, during
    // a drag or while a chosen seek is pending leaves the slider where it was; an index past the
    // end is clamped to 3.
    const Case cases[] = {
        {"end reached", kReplayAtEnd, 0, 0, WM_REPLAY_SHOW_START, 0, 0, false, false, 1, true, true},
        {"end, then play again", kReplayPlaying, 0, 0, WM_REPLAY_SHOW_START, 0, 0, true, false, 1, true, true},
        {"stopped", kReplayIdle, 0, 0, WM_REPLAY_STOPPED, 0, 0, false, true, 0, false, true},
        {"stopped, then play again", kReplayPlaying, 0, 0, WM_REPLAY_STOPPED, 0, 0, true, false, 0, false, true},
        {"shown", kReplayPlaying, 0, 0, WM_REPLAY_SHOWN, 3, 1, true, false, 3, true, false},
        {"shown, thread saw a drag", kReplayPlaying, 0, 0, WM_REPLAY_SHOWN, 3, 0, true, false, 1, true, false},
        {"shown while dragged", kReplayPlaying, 1, 0, WM_REPLAY_SHOWN, 3, 1, true, false, 1, true, false},
        {"shown before the seek", kReplayPlaying, 0, 1, WM_REPLAY_SHOWN, 0, 1, true, false, 1, false, true},
        {"shown index past the end", kReplayPlaying, 0, 0, WM_REPLAY_SHOWN, 9, 1, true, false, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_c.Reset();
        ASSERT_TRUE(m_c.TakeLoadedFile(Recording(4), 4));
        g_replayControl.SetPlayState(kReplayIdle);
        // From idle: playing, stop on, load off.
        m_c.PlayPause();
        // A first shown message puts the slider at 1, the starting point of every case.
        m_c.OnReplayMessage(WM_REPLAY_SHOWN, 1, 1);
        ASSERT_EQ(1, m_c.View().sliderPosition);
        g_replayControl.SetPlayState(c.state);
        g_replayControl.m_dragging = c.dragging;
        g_replayControl.m_positionChosen = c.chosen;
        m_c.OnReplayMessage(c.msg, c.w, c.l);
        EXPECT_EQ(c.showsPause, m_c.View().playShowsPause);
        EXPECT_EQ(c.loadEnabled, m_c.View().loadEnabled);
        EXPECT_EQ(!c.loadEnabled, m_c.View().stopEnabled);
        EXPECT_EQ(c.slider, m_c.View().sliderPosition);
        EXPECT_EQ(c.prev, m_c.View().prevEnabled);
        EXPECT_EQ(c.next, m_c.View().nextEnabled);
        // Clears the flags so the next case starts undragged with no pending seek.
        g_replayControl.m_dragging = 0;
        g_replayControl.m_positionChosen = 0;
    }
    // The mode switch's refresh changes nothing.
    const ReplayBarView before = m_c.View();
    m_c.OnReplayMessage(WM_REPLAY_REFRESH, 0, 0);
    EXPECT_EQ(before, m_c.View());
}

TEST_F(ReplayControllerTest, TakingAFileOpensItForTheReplayAndAFailedOpenEmptiesTheBar) {
    uint8_t magic[4] = {};
    // SetUp's TakeLoadedFile opened the file for the replay thread: four bytes read at 4096 are
    // the start of the first record.
    ASSERT_TRUE(g_replayControl.FileOpen());
    EXPECT_EQ(4u, g_replayControl.ReadAt(4096, magic, 4));
    EXPECT_EQ('R', magic[0]);
    EXPECT_EQ(3, m_c.View().sliderMax);
    EXPECT_TRUE(m_c.View().playEnabled && m_c.View().sliderEnabled && m_c.View().loadEnabled);
    EXPECT_FALSE(m_c.View().stopEnabled);

    g_devState.SetReplayIntervalMs(30);
    // A file that cannot be opened makes TakeLoadedFile return false and close the replay file,
    // and the bar ends as empty as a new controller, with the interval back from 30 to 200.
    EXPECT_FALSE(m_c.TakeLoadedFile((m_dir / "gone.vrk").string(), 4));
    EXPECT_FALSE(g_replayControl.FileOpen());
    EXPECT_EQ(200, g_devState.GetReplayIntervalMs());
    CReplayController empty;
    EXPECT_EQ(empty.View(), m_c.View());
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

// The bar's logic against the real replay thread: the thread's messages are
// queued as the bar's window target queues them and applied on this thread,
// which plays the user-interface thread and presses the buttons meanwhile.
class ReplayControllerThreadTest : public ReplayControllerTest {
protected:
    void SetUp() override {
        ReplayControllerTest::SetUp();
        // Collects what is posted to the bar's window, from the replay thread's side, under
        // m_lock; nothing is applied here.
        platform::RegisterWindowTarget(kReplayWnd, [this](unsigned msg, std::uintptr_t w, std::intptr_t l) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_queue.push_back({msg, w, l});
        });
        std::atomic<bool> cancel{false};
        // A real index scanned from a 30-group file replaces SetUp's four entries, so the thread
        // reads actual record groups.
        const ScanResult scan = ScanRecordFile(Recording(kGroups), cancel, {});
        ASSERT_EQ(ScanError::None, scan.error);
        InstallReplayIndex(scan);
        m_c.Reset();
        // Recording rewrote survey.vrk above, so the controller takes the file the index was
        // scanned from.
        ASSERT_TRUE(m_c.TakeLoadedFile((m_dir / "survey.vrk").string(), kGroups));
        for (int i = 0; i < 4; ++i) m_c.Faster();  // 10 ms per group
        // The thread starts only once the bar holds the file and the speed; TearDown stops it
        // before removing the window target, which captures this.
        StartReplay();
    }
    void TearDown() override {
        StopReplay();
        platform::UnregisterWindowTarget(kReplayWnd);
        ReplayControllerTest::TearDown();
    }
    struct Message { unsigned msg; std::uintptr_t w; std::intptr_t l; };
    // Applies what the thread posted so far; returns it.
    std::vector<Message> Apply() {
        std::deque<Message> taken;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Swapping under the lock and applying outside it lets the thread keep posting while
            // the controller handles the batch.
            taken.swap(m_queue);
        }
        for (const Message& m : taken) m_c.OnReplayMessage(m.msg, m.w, m.l);
        return {taken.begin(), taken.end()};
    }
    // Applies messages until `done` holds for one of them (60 s at most: the
    // replay thread runs below normal priority on a loaded machine).
    bool ApplyUntil(const std::function<bool(const Message&)>& done, std::vector<Message>* seen = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            // Apply has applied the whole batch, but messages after the one that satisfies done
            // are not added to seen.
            for (const Message& m : Apply()) {
                if (seen) seen->push_back(m);
                if (done(m)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // False after 60 s without a match.
        return false;
    }

    static constexpr int kGroups = 30;
    std::mutex m_lock;
    std::deque<Message> m_queue;
};

TEST_F(ReplayControllerThreadTest, SliderFollowsPlayToTheEndAndPlayStartsAgain) {
    ASSERT_TRUE(m_c.PlayPause());
    std::vector<Message> seen;
    // Play from idle at 10 ms per group runs to the end, where the thread posts
    // WM_REPLAY_SHOW_START.
    ASSERT_TRUE(ApplyUntil([](const Message& m) { return m.msg == WM_REPLAY_SHOW_START; }, &seen));
    std::vector<std::uintptr_t> shown;
    for (const Message& m : seen)
        if (m.msg == WM_REPLAY_SHOWN) shown.push_back(m.w);
    std::vector<std::uintptr_t> every(kGroups);
    for (int i = 0; i < kGroups; ++i) every[i] = i;
    // Every group was shown once and in order: w carries the shown index, 0 to 29.
    EXPECT_EQ(every, shown);
    EXPECT_EQ(kReplayAtEnd, g_replayControl.PlayState());
    EXPECT_EQ(kGroups - 1, m_c.View().sliderPosition);
    EXPECT_FALSE(m_c.View().playShowsPause);
    EXPECT_FALSE(m_c.View().nextEnabled);

    // Play after the end: from the first group again.
    ASSERT_TRUE(m_c.PlayPause());
    ASSERT_TRUE(ApplyUntil([](const Message& m) { return m.msg == WM_REPLAY_SHOWN; }, &seen));
    // seen.back() is the matching message, since ApplyUntil records a message before testing it.
    EXPECT_EQ(0u, seen.back().w);
    EXPECT_EQ(0, m_c.View().sliderPosition);

    // A slider release while paused seeks there and shows that one group.
    ASSERT_TRUE(m_c.PlayPause());
    ASSERT_EQ(kReplayPaused, g_replayControl.PlayState());
    // Drains messages posted before the pause so they cannot move the slider after the seek.
    Apply();
    m_c.SliderHeld();
    m_c.SliderReleased(17);
    ASSERT_TRUE(ApplyUntil([](const Message& m) { return m.msg == WM_REPLAY_SHOWN && m.w == 17; }));
    EXPECT_EQ(kReplayPaused, g_replayControl.PlayState());
    EXPECT_EQ(17, m_c.View().sliderPosition);
    EXPECT_EQ(17, g_devState.GetReplayPos());
}

TEST_F(ReplayControllerThreadTest, ButtonsPressedWhileTheThreadPlaysEndInAStoppedBar) {
    // Presses go on until the thread has shown enough records in between.
    std::mt19937 random(24);
    int shownCount = 0;
    int presses = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // At least 200 presses and 40 shown groups, within 60 s.
    for (; presses < 200 || shownCount < 40; ++presses) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << presses << " presses, " << shownCount << " shown";
        // 0 and 1 play or pause, twice as often as the other single buttons; 6 and 7 hold the
        // slider 0 to 4 ms before releasing it on a random group.
        switch (random() % 8) {
        case 0: case 1: m_c.PlayPause(); break;
        case 2: m_c.Previous(); break;
        case 3: m_c.Next(); break;
        case 4: m_c.Stop(); break;
        case 5: random() % 2 ? m_c.Faster() : m_c.Slower(); break;
        default:
            m_c.SliderHeld();
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
            m_c.SliderReleased(static_cast<int32_t>(random() % kGroups));
            break;
        }
        // After each press the bar takes what the thread posted, then its invariants must hold:
        // slider within the groups, speed text matching the interval, index from 0 to the count.
        for (const Message& m : Apply()) shownCount += m.msg == WM_REPLAY_SHOWN;
        const ReplayBarView& v = m_c.View();
        ASSERT_GE(v.sliderPosition, 0);
        ASSERT_LE(v.sliderPosition, kGroups - 1);
        ASSERT_EQ(CReplayController::SpeedText(g_devState.GetReplayIntervalMs()), v.speedText);
        const int32_t pos = g_devState.GetReplayPos();
        ASSERT_TRUE(pos >= 0 && pos <= kGroups) << pos;
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 8));
    }

    // Earlier stops may still be queued: wait for the bar to show this one.
    m_c.Stop();
    const auto stopped = [this] {
        return g_replayControl.PlayState() == kReplayIdle && m_c.View() == StoppedView(kGroups);
    };
    // The predicate is tested only when a message arrives; if the bar was already stopped and
    // nothing more comes, the wait times out and the check after || decides.
    ASSERT_TRUE(ApplyUntil([&](const Message&) { return stopped(); }) || stopped());
    EXPECT_EQ(0, g_devState.GetReplayPos());
    EXPECT_EQ(StoppedView(kGroups), m_c.View());
}

TEST_F(ReplayControllerThreadTest, PressesWhileARecordIsShownAreCarriedOut) {
    // Each group holds a position record, whose view message holds the replay
    // thread inside the group it shows for as long as this test wants.
    Bytes file = FileHeader("0105", "KX310A");
    for (int i = 0; i < kGroups; ++i) {
        Append(file, Record(REC_GNSS, kGnssRecordBytes));
        Append(file, Record(REC_MULTIBEAM, 200));
    }
    const std::string path = (m_dir / "positions.vrk").string();
    WriteFile(path, file);
    std::atomic<bool> cancel{false};
    const ScanResult scan = ScanRecordFile(path, cancel, {});
    ASSERT_EQ(ScanError::None, scan.error);
    InstallReplayIndex(scan);
    // The controller takes the new file with the same group count; the thread started in SetUp
    // reads it through the installed index.
    ASSERT_TRUE(m_c.TakeLoadedFile(path, kGroups));

    // Holds the replay thread in the view message of the next group it shows.
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool hold = false;
        bool held = false;
        void HoldNext() {
            std::lock_guard<std::mutex> guard(lock);
            hold = true;
        }
        bool WaitHeld() {
            std::unique_lock<std::mutex> guard(lock);
            return changed.wait_for(guard, std::chrono::seconds(60), [this] { return held; });
        }
        void Release() {
            {
                std::lock_guard<std::mutex> guard(lock);
                hold = false;
            }
            changed.notify_all();
        }
        void Pass() {
            std::unique_lock<std::mutex> guard(lock);
            if (!hold) return;
            held = true;
            changed.notify_all();
            changed.wait(guard, [this] { return !hold; });
            held = false;
        }
        // Releases before unregistering so the thread is never left parked when the test ends, and
        // the target, which refers to gate, goes before gate does.
        ~Gate() {
            Release();
            platform::UnregisterWindowTarget(kViewWnd);
        }
    } gate;
    platform::RegisterWindowTarget(kViewWnd, [&gate](unsigned msg, std::uintptr_t, std::intptr_t) {
        if (msg == WM_GNSS_UPDATE) gate.Pass();
    });
    // Releases the thread, then waits for the shown message of the given group.
    const auto shownAfterRelease = [&](std::uintptr_t index) {
        gate.Release();
        return ApplyUntil([&](const Message& m) { return m.msg == WM_REPLAY_SHOWN && m.w == index; });
    };

    // A second next while the first one's group is read.
    gate.HoldNext();
    // From index 0 the step goes to group 1, and the thread parks while reading it.
    m_c.Next();
    ASSERT_TRUE(gate.WaitHeld());
    // Pressed while group 1 is read, the second step must still be carried out: group 2 is shown
    // and the bar ends paused.
    m_c.Next();
    EXPECT_TRUE(shownAfterRelease(2));
    EXPECT_EQ(kReplayPaused, g_replayControl.PlayState());
    EXPECT_EQ(2, g_devState.GetReplayPos());

    // A slider released while a step's group is read.
    gate.HoldNext();
    // The step to group 3 is parked when the slider is released on 20; once the thread goes on,
    // group 20 must be shown.
    m_c.Next();
    ASSERT_TRUE(gate.WaitHeld());
    m_c.SliderHeld();
    m_c.SliderReleased(20);
    EXPECT_TRUE(shownAfterRelease(20));
    EXPECT_EQ(20, m_c.View().sliderPosition);

    // Previous while playing never moves beyond the record on screen.
    gate.HoldNext();
    // Play from 20 parks in the next group; Previous pressed then must end the play paused at no
    // index above 20.
    ASSERT_TRUE(m_c.PlayPause());
    ASSERT_TRUE(gate.WaitHeld());
    m_c.Previous();
    gate.Release();
    std::vector<Message> seen;
    // The state is tested only on arriving messages; the check after || covers a pause reached
    // with nothing more posted.
    ASSERT_TRUE(ApplyUntil([](const Message&) { return g_replayControl.PlayState() == kReplayPaused; }, &seen) ||
                g_replayControl.PlayState() == kReplayPaused);
    // Collects what arrived after the last test, so every shown index is checked.
    for (const Message& m : Apply()) seen.push_back(m);
    for (const Message& m : seen)
        if (m.msg == WM_REPLAY_SHOWN) {
            EXPECT_LE(m.w, 20u);
        }
    EXPECT_LE(g_devState.GetReplayPos(), 20);
}

}  // namespace
