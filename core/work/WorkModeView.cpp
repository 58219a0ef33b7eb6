/*
 * Keeps the installed main frame and replay bar in atomic pointers that any thread may read. It
 * also builds each mode's pane title and first-button look, in Chinese unless english is set.
 */
#include "core/work/WorkModeView.h"

#include <atomic>

#include "core/work/WorkControl.h"

namespace {

std::atomic<IWorkModeFrame*> g_workModeFrame{nullptr};
std::atomic<IReplayControlView*> g_replayControlView{nullptr};

// Images of the first toolbar button.
constexpr int kRealTimeButtonImage = 0;
constexpr int kReplayButtonImage = 14;

}  // namespace

void SetWorkModeFrame(IWorkModeFrame* frame) { g_workModeFrame = frame; }
void SetReplayControlView(IReplayControlView* view) { g_replayControlView = view; }
IWorkModeFrame* WorkModeFrame() { return g_workModeFrame.load(); }
IReplayControlView* ReplayControlView() { return g_replayControlView.load(); }

WorkModeLook ReplayModeLook(bool english)
{
    // Both modes give the first button the same command and style 0, so only the texts and the
    // image index differ between them.
    return {true, english ? "Replay Ctrl" : "回放控制", english ? "Playback" : "回放模式", kWorkModeCommand, 0,
            kReplayButtonImage};
}

WorkModeLook RealTimeModeLook(bool english)
{
    return {false, english ? "Control Panel" : "工作参数", english ? "Realtime" : "测量模式", kWorkModeCommand, 0,
            kRealTimeButtonImage};
}
