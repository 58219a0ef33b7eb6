// The replay bar's logic without Qt: which of the bar's controls are enabled,
// the play/pause picture, the speed ladder and the slider, over the play
// state, slider bytes and open file that the bar shares with the replay
// thread (g_replayControl). The bar forwards its buttons, its slider and the
// replay thread's messages here and shows View().
//
// Everything here runs on the user-interface thread. The replay thread never
// calls in: it reads and changes the shared state itself and posts what the
// bar must show (WM_REPLAY_SHOWN, WM_REPLAY_SHOW_START, WM_REPLAY_STOPPED),
// which the bar hands to OnReplayMessage in posting order. The play state is
// changed by compare-and-set on both sides, so a button pressed while the
// thread moves the state is decided on the state the thread left.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The replay interval between two record groups, slowest first; its text is
// "×1" .. "×5".
inline constexpr std::array<int32_t, 5> kReplaySpeedLadder = {200, 100, 60, 30, 10};

// What the bar shows.
struct ReplayBarView {
    bool playShowsPause = false;  // the play/pause button's pause picture (else its start picture)
    bool playEnabled = false;
    bool stopEnabled = false;
    bool loadEnabled = true;
    bool sliderEnabled = false;  // also the speed text
    bool prevEnabled = false;
    bool nextEnabled = false;
    bool slowerEnabled = false;
    bool fasterEnabled = false;
    std::string speedText;  // "×1" .. "×5"
    int32_t sliderMax = 0;
    int32_t sliderPosition = 0;
    bool operator==(const ReplayBarView&) const = default;
};

class CReplayController {
public:
    CReplayController();

    // The empty state: nothing loaded, interval 200 ms, current index 0, only
    // the load button enabled.
    void Reset();
    // Takes a recording that the load dialog indexed into `count` record
    // groups: controls for a loaded file, then opens it for the replay thread
    // in place of the file open before. A file that cannot be opened returns
    // the bar to its empty state and false.
    bool TakeLoadedFile(const std::string& path, int32_t count);

    // The buttons. PlayPause returns false (state unchanged) while a stop is
    // pending: the user is asked to stop first.
    bool PlayPause();
    void Stop();
    void Previous();
    void Next();
    void Faster();
    void Slower();
    // The slider: pressed (or keyed) and released at `position`; the release
    // asks the replay thread to seek there.
    void SliderHeld();
    void SliderReleased(int32_t position);

    // A message of the replay thread to the bar (other messages change nothing).
    void OnReplayMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

    // Enables the speed buttons from the replay interval, the step buttons
    // from the current index and the record count.
    void UpdateSpeedButtons();
    void UpdateStepButtons();

    const ReplayBarView& View() const { return m_view; }
    // The speed text of an interval on the ladder ("" off it).
    static std::string SpeedText(int32_t intervalMs);

private:
    void StepButtonsAt(int32_t index);
    // A single step asked of the replay thread from `previousState`.
    void SingleStepAsked(uint32_t previousState);

    ReplayBarView m_view;
};
