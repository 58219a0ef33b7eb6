#include "ui/replay/ReplayController.h"

#include <algorithm>

#include "core/runtime/DeviceState.h"

namespace {

int LadderStep(int32_t intervalMs) {
    const auto* it = std::find(kReplaySpeedLadder.begin(), kReplaySpeedLadder.end(), intervalMs);
    return it == kReplaySpeedLadder.end() ? -1 : static_cast<int>(it - kReplaySpeedLadder.begin());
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
    std::lock_guard<std::mutex> lock(m_lock);
    m_view = ReplayBarView{};
    m_view.speedText = SpeedText(kReplaySpeedLadder.front());
}

void CReplayController::Loaded(int32_t count) {
    g_devState.SetReplayPos(0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_view.sliderMax = std::max(0, count - 1);
        m_view.playEnabled = true;
        m_view.sliderEnabled = true;
        m_view.loadEnabled = true;
        m_view.stopEnabled = false;
    }
    UpdateSpeedButtons();
    UpdateStepButtons();
}

bool CReplayController::PlayPause() {
    std::lock_guard<std::mutex> lock(m_lock);
    switch (m_playState) {
    case kPlayIdle:
        m_view.playShowsPause = true;
        m_view.stopEnabled = true;
        m_view.loadEnabled = false;
        m_playState = kPlayPlaying;
        return true;
    case kPlayPlaying:
        m_view.playShowsPause = false;
        m_playState = kPlayPaused;
        return true;
    case kPlayEnd:
        g_devState.SetReplayPos(0);
        [[fallthrough]];
    case kPlayPaused:
    case kPlayStepBack:
    case kPlayStepForward:
        m_view.playShowsPause = true;
        m_playState = kPlayPlaying;
        return true;
    default:
        return false;
    }
}

void CReplayController::Stop() { SetPlayState(kPlayStopPending); }

// A single step asked of the replay thread: the start image, and from idle
// the stop button on and the load button off.
void CReplayController::EnterSingleStep() {
    m_view.playShowsPause = false;
    if (m_playState == kPlayIdle) {
        m_view.stopEnabled = true;
        m_view.loadEnabled = false;
    }
}

void CReplayController::Previous() {
    g_devState.SetReplayPos(std::max(0, g_devState.GetReplayPos() - 1));
    UpdateStepButtons();
    std::lock_guard<std::mutex> lock(m_lock);
    EnterSingleStep();
    m_playState = kPlayStepBack;
}

void CReplayController::Next() {
    g_devState.SetReplayPos(std::min(g_devState.GetReplayIndexSize(), g_devState.GetReplayPos() + 1));
    UpdateStepButtons();
    std::lock_guard<std::mutex> lock(m_lock);
    EnterSingleStep();
    m_playState = kPlayStepForward;
}

void CReplayController::Faster() {
    const int step = LadderStep(g_devState.GetReplayIntervalMs());
    if (step >= 0 && step + 1 < static_cast<int>(kReplaySpeedLadder.size())) {
        g_devState.SetReplayIntervalMs(kReplaySpeedLadder[step + 1]);
        std::lock_guard<std::mutex> lock(m_lock);
        m_view.speedText = SpeedText(kReplaySpeedLadder[step + 1]);
    }
    UpdateSpeedButtons();
}

void CReplayController::Slower() {
    const int step = LadderStep(g_devState.GetReplayIntervalMs());
    if (step > 0) {
        g_devState.SetReplayIntervalMs(kReplaySpeedLadder[step - 1]);
        std::lock_guard<std::mutex> lock(m_lock);
        m_view.speedText = SpeedText(kReplaySpeedLadder[step - 1]);
    }
    UpdateSpeedButtons();
}

void CReplayController::SliderHeld() { m_sliderHeld = true; }

void CReplayController::SliderReleased(int32_t position) {
    m_sliderPosition = position;
    m_sliderHeld = false;
    m_seek = true;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_playState == kPlayIdle) {
        EnterSingleStep();
        m_playState = kPlayStepForward;
    } else if (m_playState == kPlayPaused || m_playState == kPlayEnd) {
        m_playState = kPlayStepForward;
    }
}

void CReplayController::UpdateSpeedButtons() {
    const int32_t interval = g_devState.GetReplayIntervalMs();
    std::lock_guard<std::mutex> lock(m_lock);
    m_view.slowerEnabled = interval != kReplaySpeedLadder.front();
    m_view.fasterEnabled = interval != kReplaySpeedLadder.back();
}

void CReplayController::UpdateStepButtons() {
    const int32_t index = g_devState.GetReplayPos();
    const int32_t count = g_devState.GetReplayCount();
    std::lock_guard<std::mutex> lock(m_lock);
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

uint32_t CReplayController::GetPlayState() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_playState;
}

void CReplayController::SetPlayState(uint32_t state) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_playState = state;
}

void CReplayController::StopDone() {
    g_devState.SetReplayPos(0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_view.playShowsPause = false;
        m_view.playEnabled = true;
        m_view.stopEnabled = false;
        m_view.sliderEnabled = true;
        m_view.loadEnabled = true;
    }
    UpdateSpeedButtons();
    UpdateStepButtons();
    SetPlayState(kPlayIdle);
}

void CReplayController::EndReached() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_view.playShowsPause = false;
    m_playState = kPlayEnd;
}

ReplayBarView CReplayController::View() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_view;
}

bool CReplayController::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_fileLock);
    if (m_file.is_open()) m_file.close();
    m_file.clear();
    m_file.open(path, std::ios::binary);
    return m_file.is_open();
}

void CReplayController::CloseFile() {
    std::lock_guard<std::mutex> lock(m_fileLock);
    if (m_file.is_open()) m_file.close();
}

bool CReplayController::FileOpen() const {
    std::lock_guard<std::mutex> lock(m_fileLock);
    return m_file.is_open();
}

std::size_t CReplayController::ReadAt(uint64_t offset, void* into, std::size_t n) {
    std::lock_guard<std::mutex> lock(m_fileLock);
    if (!m_file.is_open()) return 0;
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(offset));
    m_file.read(static_cast<char*>(into), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(std::max<std::streamsize>(0, m_file.gcount()));
}
