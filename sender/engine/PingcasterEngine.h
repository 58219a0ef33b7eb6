// The data-sending tool's replay engine: plays a recorded raw file into the main
// program's simulation server, one 64 KB chunk per interval, routing the
// payload of every raw record to the connection it was recorded from.
//
// The engine holds what the tool's dialog shows (which buttons are usable, the
// slider, the file index, the link label) and tells its owner when that
// changed; the dialog only draws it and forwards the user's commands. Commands
// run on the owner's thread; the sender thread runs from construction to Close.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "sender/engine/RecordFiles.h"
#include "sender/engine/SimulationLinks.h"
#include "shared/FramedReader.h"
#include "shared/ThreadCtrl.h"

namespace pingcaster {

// What the dialog shows.
struct PingcasterControls {
    bool connect = true;
    bool reset = false;
    bool browse = false;
    bool apply = false;
    bool interval = false;
    bool slider = false;
    bool start = false;
    bool pause = false;
    bool previous = false;
    bool next = false;
    bool linked = false;     // sonar and auxiliary links up
    int sliderPos = 0;       // 0..100
    std::string path;        // the current file
    std::string indexText;   // "%d/%d"
    int intervalMs = 10;
};

enum class EngineNotice {
    ControlsChanged,  // re-read Controls()
    Progress,         // the position moved (the slider follows unless it is held)
};

struct EngineCallbacks {
    // Called from the sender thread too: the owner must hand it to its own thread.
    std::function<void(EngineNotice)> notify;
    // A message for the user, called on the thread of the command that raised it.
    std::function<void(const std::string& text)> message;
};

inline constexpr std::size_t kFrameBufferBytes = 4194304;

// The frame reader both the sender and the splitter use: 4 MB of held bytes,
// records up to 4,128,768 bytes with the current header version.
FramedReaderConfig RawFileReaderConfig();

class CPingcasterEngine {
public:
    explicit CPingcasterEngine(EngineCallbacks callbacks, SimulationEndpoints endpoints = {});
    ~CPingcasterEngine();  // Close()
    CPingcasterEngine(const CPingcasterEngine&) = delete;
    CPingcasterEngine& operator=(const CPingcasterEngine&) = delete;

    PingcasterControls Controls() const;

    // "Connect": switches the main program to its simulation input and opens
    // the three connections; reopens the current file when all came up.
    bool ConnectSimulation();
    // "Reset": switches the main program back to its devices; stops playing.
    void ResetSimulation();

    // "..." with the chosen path; lists its folder and opens it.
    void BrowseFile(const std::string& path);
    void Previous();
    void Next();
    void Start();
    void Pause();
    // "Apply": the interval edited in the dialog.
    void ApplyInterval(int intervalMs);
    // The slider: held while the user drags it; released at a position 0..100 seeks.
    void HoldSlider();
    void ReleaseSlider(int position);
    // The slider position for the current file position (the progress message).
    int ProgressPercent();

    // Stops the sender thread and closes the file. Idempotent.
    void Close();

    bool Sending() const { return m_sending.load(); }
    bool DeviceInfoFound() const { return m_lineFound; }
    std::string DeviceInfoLine() const;
    CSimulationLinks& Links() { return m_links; }
    // Bytes of raw payloads handed to the connections, for the tool's tests.
    uint64_t SentPayloadBytes() const { return m_sentBytes.load(); }

private:
    void OpenRecordFile();
    void ScanDeviceInfo();
    void SendDeviceInfoLine(std::size_t bytes);
    void SendThreadProc(ThreadCtrl& ctrl);
    void SendOneChunk();
    void SendFrames();
    void ShowFileEntry();
    void UpdateControls(const std::function<void(PingcasterControls&)>& change);
    void Notify(EngineNotice notice);
    void Message(const std::string& text);

    const EngineCallbacks m_callbacks;
    CSimulationLinks m_links;

    mutable std::mutex m_controlsLock;
    PingcasterControls m_controls;

    // The open file with its size and the position of the next chunk; one lock
    // for all three, so a seek and a read never interleave.
    std::mutex m_fileLock;
    std::FILE* m_file = nullptr;
    uint64_t m_fileSize = 0;
    uint64_t m_position = 0;

    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_sliderHeld{false};
    std::atomic<int> m_intervalMs{10};
    int m_lastSliderPos = 0;

    // The folder being played (owner's thread only).
    std::string m_path;
    std::string m_folder;
    std::vector<std::string> m_files;
    int m_index = -1;
    bool m_fileChosen = false;

    // The device-information line (zeros until found), sent when playing starts.
    mutable std::mutex m_infoLock;
    uint8_t m_deviceInfo[kDeviceInfoBytes] = {};
    bool m_lineFound = false;
    bool m_scanFinished = false;

    // The sender's held bytes; they survive a seek or a change of file (the next
    // record is found by its magic).
    CFramedReader m_frames;
    std::atomic<uint64_t> m_sentBytes{0};

    ThreadCtrl m_sendCtrl;
    platform::Event m_wake{platform::ResetMode::Auto};
    std::atomic<bool> m_closed{false};
};

}  // namespace pingcaster
