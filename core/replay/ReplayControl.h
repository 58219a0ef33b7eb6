// What the replay control bar and the replay thread share: the play state,
// the open record file and the slider's position bytes. The bar writes them
// on the user-interface thread; the replay thread reads them and changes the
// play state only by compare-and-set, so a button pressed while it reads a
// record is never overwritten. The thread never touches a widget: what the
// bar's controls must show is posted to the bar's window (kReplayWnd) with
// the messages below.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

enum ReplayPlayState : uint32_t {
    kReplayIdle = 0,
    kReplayPlaying = 1,
    kReplayPaused = 2,
    kReplayStopPending = 3,
    kReplayShowPrevious = 4,  // show the record at the current index once
    kReplayShowNext = 5,      // the same, after next or a slider release
    kReplayAtEnd = 7,
};

// Messages to the replay control bar (both parameters 0 unless stated).
// The play button shows "ZorvikRes/ReplayBtn/Start.png" with tooltip string
// 112 (the end of the file was reached).
inline constexpr unsigned WM_REPLAY_SHOW_START = 0x4E0;
// A stop or the end of replay was carried out: the start image and tooltip
// 112 on play/pause, play/pause enabled, stop disabled, the slider, the text
// field and the load-file button enabled, speed and step buttons updated,
// slider at 0.
inline constexpr unsigned WM_REPLAY_STOPPED = 0x4E1;
// A record was shown: wParam the current index; lParam 1 when the slider is
// to move there (the user is not dragging it), else 0; then the step buttons
// are updated.
inline constexpr unsigned WM_REPLAY_SHOWN = 0x4E2;

class CReplayControl {
public:
    CReplayControl() = default;
    ~CReplayControl();
    CReplayControl(const CReplayControl&) = delete;
    CReplayControl& operator=(const CReplayControl&) = delete;

    uint32_t PlayState() const { return m_playState.load(); }
    // The bar's transitions.
    void SetPlayState(uint32_t state) { m_playState = state; }
    // The thread's transitions: only when the state is still `from`.
    bool ChangePlayState(uint32_t from, uint32_t to) { return m_playState.compare_exchange_strong(from, to); }

    // Opens `path` for reading in place of an open file; false when it
    // cannot be opened (no file is open then).
    bool OpenFile(const std::string& path);
    void CloseFile();
    bool FileOpen();
    // Reads up to n bytes at `offset` from the file's start under the file
    // lock; the bytes read (0 without a file or on an error).
    std::size_t ReadAt(uint64_t offset, uint8_t* dst, std::size_t n);

    // The slider: its position as the user left it, set when the user
    // released it (the thread seeks there and clears the flag), and whether
    // the user holds it (the thread then leaves it where it is).
    std::atomic<int32_t> m_sliderPosition{0};
    std::atomic<uint8_t> m_positionChosen{0};
    std::atomic<uint8_t> m_dragging{0};

private:
    std::atomic<uint32_t> m_playState{kReplayIdle};
    std::mutex m_fileLock;
    std::FILE* m_file = nullptr;
};

extern CReplayControl g_replayControl;
