/*
 * Turns the bar's buttons, its slider and the replay thread's messages into changes of the shared
 * replay state and of m_view. Play-state changes use compare-and-set loops on g_replayControl that
 * reread the state after a lost race. The index and the interval are written to g_devState before
 * the state change that makes the replay thread act on them. OnReplayMessage reconciles m_view
 * with the state as it stands when the message is handled.
 */
#include "ui/replay/engine/ReplayController.h"

#include <algorithm>

#include "core/replay/ReplayControl.h"
#include "core/runtime/DeviceState.h"

namespace {

// The ladder index of an interval, or -1 off the ladder: 60 gives 2, so SpeedText shows "×3".
int LadderStep(int32_t intervalMs) {
    const auto* it = std::find(kReplaySpeedLadder.begin(), kReplaySpeedLadder.end(), intervalMs);
    return it == kReplaySpeedLadder.end() ? -1 : static_cast<int>(it - kReplaySpeedLadder.begin());
}

// Moves the play state to `to` from whatever it is; returns the state it left.
uint32_t MovePlayState(uint32_t to) {
    // Retries until the compare-and-set wins over any change the replay thread made in between.
    // The state returned tells Previous and Next whether the bar was idle.
    uint32_t from = g_replayControl.PlayState();
    while (!g_replayControl.ChangePlayState(from, to)) from = g_replayControl.PlayState();
    return from;
}

}  // namespace

CReplayController::CReplayController() { Reset(); }

std::string CReplayController::SpeedText(int32_t intervalMs) {
    const int step = LadderStep(intervalMs);
    return step < 0 ? std::string() : "×" + std::to_string(step + 1);
}

void CReplayController::Reset() {
    g_devState.SetReplayIntervalMs(kReplaySpeedLadder.front());
    g_devState.SetReplayPos(0);
    m_view = ReplayBarView{};
    m_view.speedText = SpeedText(kReplaySpeedLadder.front());
}

bool CReplayController::TakeLoadedFile(const std::string& path, int32_t count) {
    g_devState.SetReplayPos(0);
    // A count of 120 record groups gives a slider from 0 to 119; a count of 0 or less leaves its
    // maximum at 0.
    m_view.sliderMax = std::max(0, count - 1);
    m_view.sliderPosition = 0;
    m_view.playEnabled = true;
    m_view.sliderEnabled = true;
    m_view.loadEnabled = true;
    m_view.stopEnabled = false;
    UpdateSpeedButtons();
    UpdateStepButtons();
    // The controls are set before the open, so a failed open only has to fall back to Reset.
    if (g_replayControl.OpenFile(path)) return true;
    // Nothing is open to replay: back to the empty state.
    Reset();
    return false;
}

bool CReplayController::PlayPause() {
    for (;;) {
        const uint32_t state = g_replayControl.PlayState();
        switch (state) {
        case kReplayIdle:
            // A lost race means the replay thread moved the state; the loop rereads it and decides
            // again.
            if (!g_replayControl.ChangePlayState(state, kReplayPlaying)) continue;
            m_view.playShowsPause = true;
            m_view.stopEnabled = true;
            m_view.loadEnabled = false;
            return true;
        case kReplayPlaying:
            if (!g_replayControl.ChangePlayState(state, kReplayPaused)) continue;
            m_view.playShowsPause = false;
            return true;
        case kReplayAtEnd:
            // Play after the end starts again from the first record group; the
            // index is back before the thread sees the play state.
            g_devState.SetReplayPos(0);
            [[fallthrough]];
        case kReplayPaused:
        case kReplayShowPrevious:
        case kReplayShowNext:
            if (!g_replayControl.ChangePlayState(state, kReplayPlaying)) continue;
            m_view.playShowsPause = true;
            return true;
        // A pending stop, or any other state, leaves both the state and the view untouched.
        default:
            return false;
        }
    }
}

// The view is not changed here; the controls come back when the replay thread answers with
// WM_REPLAY_STOPPED.
void CReplayController::Stop() { MovePlayState(kReplayStopPending); }

void CReplayController::SingleStepAsked(uint32_t previousState) {
    m_view.playShowsPause = false;
    if (previousState == kReplayIdle) {
        m_view.stopEnabled = true;
        m_view.loadEnabled = false;
    }
}

void CReplayController::Previous() {
    // The index moves before the state change, so the replay thread finds it when it sees the
    // step. At index 0 it stays 0.
    g_devState.SetReplayPos(std::max(0, g_devState.GetReplayPos() - 1));
    UpdateStepButtons();
    SingleStepAsked(MovePlayState(kReplayShowPrevious));
}

void CReplayController::Next() {
    // Clamped to the index size, so repeated Next presses at the end leave the index there.
    g_devState.SetReplayPos(std::min(g_devState.GetReplayIndexSize(), g_devState.GetReplayPos() + 1));
    UpdateStepButtons();
    SingleStepAsked(MovePlayState(kReplayShowNext));
}

void CReplayController::Faster() {
    const int step = LadderStep(g_devState.GetReplayIntervalMs());
    // From 100 ms (step 1) the interval becomes 60 and the text "×3". At 10 ms, or with an
    // interval off the ladder, nothing changes.
    if (step >= 0 && step + 1 < static_cast<int>(kReplaySpeedLadder.size())) {
        g_devState.SetReplayIntervalMs(kReplaySpeedLadder[step + 1]);
        m_view.speedText = SpeedText(kReplaySpeedLadder[step + 1]);
    }
    UpdateSpeedButtons();
}

void CReplayController::Slower() {
    const int step = LadderStep(g_devState.GetReplayIntervalMs());
    if (step > 0) {
        g_devState.SetReplayIntervalMs(kReplaySpeedLadder[step - 1]);
        m_view.speedText = SpeedText(kReplaySpeedLadder[step - 1]);
    }
    UpdateSpeedButtons();
}

// While this is set, WM_REPLAY_SHOWN and WM_REPLAY_STOPPED leave the slider position alone.
void CReplayController::SliderHeld() { g_replayControl.m_dragging = 1; }

void CReplayController::SliderReleased(int32_t position) {
    m_view.sliderPosition = position;
    g_replayControl.m_sliderPosition = position;
    g_replayControl.m_dragging = 0;
    // The position and the flags are written before the state change below, so the replay thread
    // sees the chosen position once it sees the step.
    g_replayControl.m_positionChosen = 1;
    for (;;) {
        const uint32_t state = g_replayControl.PlayState();
        // Playing, a pending stop or a step already asked keep their state; only the fields set
        // above change.
        if (state != kReplayIdle && state != kReplayPaused && state != kReplayAtEnd) return;
        if (g_replayControl.ChangePlayState(state, kReplayShowNext)) {
            if (state == kReplayIdle) SingleStepAsked(state);
            return;
        }
    }
}

void CReplayController::OnReplayMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    // The messages were posted a moment ago; what the user did since wins.
    const uint32_t state = g_replayControl.PlayState();
    const bool dragging = g_replayControl.m_dragging.load() != 0;
    switch (msg) {
    case WM_REPLAY_SHOW_START:
        // The end of the file; play pressed since keeps its pause picture.
        if (state != kReplayPlaying) m_view.playShowsPause = false;
        break;
    case WM_REPLAY_STOPPED:
        // A play or step pressed since the stop keeps its controls.
        if (state == kReplayIdle || state == kReplayStopPending) {
            m_view.playShowsPause = false;
            m_view.playEnabled = true;
            m_view.stopEnabled = false;
            m_view.sliderEnabled = true;
            m_view.loadEnabled = true;
        }
        UpdateSpeedButtons();
        StepButtonsAt(0);
        if (!dragging) m_view.sliderPosition = 0;
        break;
    case WM_REPLAY_SHOWN: {
        // wParam is clamped to INT32_MAX before narrowing, and the slider to sliderMax: an index
        // of 130 with a maximum of 119 puts the slider at 119.
        const int32_t index = static_cast<int32_t>(std::min<std::uintptr_t>(wParam, INT32_MAX));
        // Neither while the user holds the slider nor before the thread has
        // sought to where the user left it.
        if (lParam != 0 && !dragging && g_replayControl.m_positionChosen.load() == 0)
            m_view.sliderPosition = std::min(index, m_view.sliderMax);
        StepButtonsAt(index);
        break;
    }
    default:
        break;
    }
}

void CReplayController::UpdateSpeedButtons() {
    const int32_t interval = g_devState.GetReplayIntervalMs();
    // At 200 ms Slower is off, and at 10 ms Faster is off; an interval off the ladder enables
    // both.
    m_view.slowerEnabled = interval != kReplaySpeedLadder.front();
    m_view.fasterEnabled = interval != kReplaySpeedLadder.back();
}

void CReplayController::UpdateStepButtons() { StepButtonsAt(g_devState.GetReplayPos()); }

void CReplayController::StepButtonsAt(int32_t index) {
    const int32_t count = g_devState.GetReplayCount();
    // Index 0 is tested first, so with a count of 1 Next stays enabled and Previous stays off.
    // With 120 groups, index 119 turns Next off.
    if (index == 0) {
        m_view.nextEnabled = true;
        m_view.prevEnabled = false;
    } else if (index == count - 1) {
        m_view.nextEnabled = false;
        m_view.prevEnabled = true;
    } else {
        m_view.nextEnabled = true;
        m_view.prevEnabled = true;
    }
}
