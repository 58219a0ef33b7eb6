// The replay bar's logic without Qt: the play state that the replay thread
// follows, the two slider flags, the speed ladder and which of the bar's
// controls are enabled. The bar forwards its buttons and slider here and
// shows View(); the replay thread reads and moves the play state and the
// slider flags from its own thread.
//
// Play state: 0 idle, 1 playing, 2 paused, 3 stop pending, 4 step back
// pending, 5 step forward or seek pending, 7 end of file reached.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

enum PlayState : uint32_t {
    kPlayIdle = 0,
    kPlayPlaying = 1,
    kPlayPaused = 2,
    kPlayStopPending = 3,
    kPlayStepBack = 4,
    kPlayStepForward = 5,
    kPlayEnd = 7,
};

// The replay interval between two record groups, slowest first, and its text.
inline constexpr std::array<int32_t, 5> kReplaySpeedLadder = {200, 100, 60, 30, 10};

// What the bar shows.
struct ReplayBarView {
    bool playShowsPause = false;  // the play/pause button's pause image (else its start image)
    bool playEnabled = false;
    bool stopEnabled = false;
    bool loadEnabled = true;
    bool sliderEnabled = false;  // also the speed text
    bool prevEnabled = false;
    bool nextEnabled = false;
    bool slowerEnabled = false;
    bool fasterEnabled = false;
    std::string speedText;       // "×1" .. "×5"
    int32_t sliderMax = 0;
};

class CReplayController {
public:
    CReplayController();

    // The empty state: nothing loaded, interval 200 ms, current index 0, only
    // the load button enabled.
    void Reset();
    // A file with `count` record groups was loaded.
    void Loaded(int32_t count);

    // The buttons. PlayPause returns false (state unchanged) while a stop is
    // pending: the user is asked to stop first.
    bool PlayPause();
    void Stop();
    void Previous();
    void Next();
    void Faster();
    void Slower();
    // The slider: pressed (or keyed) and released.
    void SliderHeld();
    // Released at `position`: the replay thread seeks there (seek flag).
    void SliderReleased(int32_t position);

    // Enables the speed buttons from the replay interval, the step buttons
    // from the current index and the record count.
    void UpdateSpeedButtons();
    void UpdateStepButtons();

    // ---- for the replay thread ----
    uint32_t GetPlayState() const;
    void SetPlayState(uint32_t state);
    bool SliderHeldFlag() const { return m_sliderHeld.load(); }
    // Takes the seek flag: true when the user released the slider since.
    bool TakeSeekFlag() { return m_seek.exchange(false); }
    bool SeekPending() const { return m_seek.load(); }
    // Where the user left the slider.
    int32_t SliderPosition() const { return m_sliderPosition.load(); }
    // The stop sequence after state 3: start image, controls back, index 0, state 0.
    void StopDone();
    // End of the file reached in play: state 7 and the start image.
    void EndReached();

    // The open recording: opened by the bar after a load, read by the replay
    // thread, each under the file lock. Open closes a file open before.
    bool OpenFile(const std::string& path);
    void CloseFile();
    bool FileOpen() const;
    // Reads up to n bytes at `offset`; the number read (0 without a file).
    std::size_t ReadAt(uint64_t offset, void* into, std::size_t n);

    ReplayBarView View() const;
    // The speed text of an interval on the ladder ("" off it).
    static std::string SpeedText(int32_t intervalMs);

private:
    void EnterSingleStep();

    mutable std::mutex m_lock;  // the play state and the view
    uint32_t m_playState = kPlayIdle;
    ReplayBarView m_view;
    std::atomic<bool> m_sliderHeld{false};
    std::atomic<bool> m_seek{false};
    std::atomic<int32_t> m_sliderPosition{0};
    mutable std::mutex m_fileLock;
    std::ifstream m_file;
};
