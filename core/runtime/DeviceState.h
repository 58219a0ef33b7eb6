#pragma once
// The device-wide state that several threads read: where live data comes from, the
// attached sonar model, the current and smoothed nadir value, the replay position,
// and the rings and single-block buffers that carry pings, frames and the newest
// sensor records between threads. Every value sits under its own lock and is handed
// out as a copy.

#include "core/runtime/BlockRing.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// Where live data comes from.
enum DataSource : int32_t {
    DS_DEVICE = 0,      // the device connections
    DS_REPLAY = 1,      // replay of a recorded file
    DS_SIMULATION = 2,  // the local simulation server
};

// Sonar model codes.
enum DeviceModel : int32_t {
    MODEL_KX310A = 10,  // the default
    MODEL_KX310C = 11,
    MODEL_KX7700 = 12,
    MODEL_KX310B = 16,
};

// Buffer capacities in bytes.
inline constexpr uint32_t kSonarRingSize = 33554432;   // 32 MiB
inline constexpr uint32_t kAlgoRingSize = 104857600;   // 100 MiB
inline constexpr uint32_t kImageRingSize = 16777216;   // 16 MiB
inline constexpr uint32_t kInfoLineRingSize = 1048576;
inline constexpr uint32_t kFrameBufSize = 16777216;
inline constexpr uint32_t kAttBufSize = 64;
inline constexpr uint32_t kHeadingBufSize = 64;
inline constexpr uint32_t kGnssBufSize = 128;
inline constexpr uint32_t kSoundSpeedBufSize = 64;
inline constexpr uint32_t kExtCmdBufSize = 1048576;

// One record of an opened file, as the replay reads it.
struct ReplayIndexEntry {
    uint64_t offset = 0;  // 64-bit: recordings may exceed 4 GB
    uint64_t size = 0;
};

class CDeviceState {
public:
    CDeviceState() = default;
    CDeviceState(const CDeviceState&) = delete;
    CDeviceState& operator=(const CDeviceState&) = delete;

    // Allocates the rings and single-block buffers at their capacities. g_devState is
    // sized this way as it is constructed, before main. False when some storage could
    // not be had.
    bool Init();

    void SetDataSource(int32_t source);
    int32_t GetDataSource();
    void SetDeviceModel(int32_t model);
    int32_t GetDeviceModel();

    // Nadir value of the newest displayed ping (two-way travel time in seconds).
    void SetCurrentDepth(float value);
    float GetCurrentDepth();
    // Feeds one new nadir value to the exponential smoother: the first value is taken
    // as it is, every later one as 0.9 x state + 0.1 x value (in double precision).
    // Returns the new smoothed value.
    float UpdateSmoothedDepth(float value);
    float GetSmoothedDepth();

    // The replay index: one entry per record group of the opened file.
    void ClearReplayIndex();
    void AppendReplayEntry(ReplayIndexEntry entry);
    // False when `index` is outside the index.
    bool GetReplayEntry(int32_t index, ReplayIndexEntry& entry);
    int32_t GetReplayIndexSize();
    // Index of the next record to replay.
    void SetReplayPos(int32_t pos);
    int32_t GetReplayPos();
    // Number of records in the replay index, as the file scan reported it.
    void SetReplayCount(int32_t count);
    int32_t GetReplayCount();
    // Pause between replayed records, in milliseconds.
    void SetReplayIntervalMs(int32_t ms);
    int32_t GetReplayIntervalMs();

    // Record buffers of the sensor dispatch; used only on the auxiliary receive thread,
    // under its pending-text lock.
    std::array<uint8_t, 4096> m_textRecBuf{};
    std::array<uint8_t, 256> m_timeRecBuf{};
    std::array<uint8_t, 256> m_posRecBuf{};
    std::array<uint8_t, 256> m_headingRecBuf{};
    std::array<uint8_t, 256> m_attRecBuf{};

    // Reached through the g_ names below.
    CBlockRing m_frameBuf;
    CBlockRing m_attBuf;
    CBlockRing m_headingBuf;
    CBlockRing m_gnssBuf;
    CBlockRing m_soundSpeedBuf;
    CBlockRing m_sonarRing;
    CBlockRing m_algoRing;
    CBlockRing m_imageRing;
    CBlockRing m_infoLineRing;

private:
    std::mutex m_depthLock;
    float m_fCurrentDepth = 0.0f;

    std::mutex m_smoothLock;
    bool m_bFirstDepth = true;
    float m_fSmoothedDepth = 0.0f;
    float m_fSmoothState = 0.0f;

    std::mutex m_sourceLock;
    int32_t m_nDataSource = DS_DEVICE;

    std::mutex m_modelLock;
    int32_t m_nModel = MODEL_KX310A;

    std::mutex m_replayIndexLock;
    std::vector<ReplayIndexEntry> m_replayIndex;

    std::mutex m_replayPosLock;
    int32_t m_nReplayPos = 0;

    std::mutex m_replayCountLock;
    int32_t m_nReplayCount = 0;

    std::mutex m_replayIntervalLock;
    int32_t m_nReplayIntervalMs = 200;
};

extern CDeviceState g_devState;

// The buffers of g_devState by their own names.
extern CBlockRing& g_sonarRing;     // sonar receive threads -> ping processing
extern CBlockRing& g_algoRing;      // ping processing -> algorithm thread
extern CBlockRing& g_imageRing;     // ping processing -> side-scan thread
extern CBlockRing& g_infoLineRing;  // main view's text lines (no reader)
extern CBlockRing& g_frameBuf;      // newest display frame (single block)
extern CBlockRing& g_attBuf;        // newest attitude record (single block)
extern CBlockRing& g_headingBuf;    // newest heading record (single block)
extern CBlockRing& g_gnssBuf;       // newest position record (single block)
extern CBlockRing& g_soundSpeedBuf; // newest sound-speed record (single block)

// The external command record waiting for execution (single block); start-up sizes
// it with InitSingle(kExtCmdBufSize).
extern CBlockRing g_extCmdBuf;
