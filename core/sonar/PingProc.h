// Ping processing: the thread between sonar reception and the two processing
// threads.
//
// For every complete ping in g_sonarRing it decodes the first block into the
// 400-byte PingParamHeader, works out the system delay, sorts the middle-block
// payloads into their streams (the checks of SplitPingStreams; each stream is
// copied once, straight into the block reserved for it) and writes
//   an AlgoBlock into g_algoRing for the algorithm thread, and,
//   when the ping carries side-scan data, an ImageBlock into g_imageRing.
//
// AlgoBlock (little-endian; wcLen, detLen: stream lengths):
//   0    u32  total length 940 + wcLen + detLen
//   4    u32  28, offset of the PingParamHeader
//   8    u32  428, offset of the first block
//   12   u32  940, offset of the water-column stream
//   16   u32  940 + wcLen, offset of the bottom-detection stream
//   20   u32  wcLen
//   24   u32  detLen
//   28   400  PingParamHeader
//   428  512  the ping's first block, unchanged
//   940  ...  water-column stream, then bottom-detection stream
//
// ImageBlock (sssLen: side-scan stream length, never 0):
//   0    u32  total length 932 + sssLen
//   4    u32  20, offset of the PingParamHeader
//   8    u32  420, offset of the first block
//   12   u32  932, offset of the side-scan stream
//   16   u32  sssLen
//   20   400  PingParamHeader
//   420  512  first block
//   932  ...  side-scan stream
//
// Readers find the parts through the offsets (ParseAlgoBlock, ParseImageBlock).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "shared/PingParamHeader.h"

class ThreadCtrl;

inline constexpr uint32_t kAlgoBlockHeaderOffset = 28;
inline constexpr uint32_t kAlgoBlockFirstBlockOffset = 428;
inline constexpr uint32_t kAlgoBlockStreamsOffset = 940;
inline constexpr uint32_t kImageBlockHeaderOffset = 20;
inline constexpr uint32_t kImageBlockFirstBlockOffset = 420;
inline constexpr uint32_t kImageBlockStreamOffset = 932;

// ---- the per-ping header ----

// Fills the processing part (bytes 0..251) from a ping's first block (512
// bytes) and the current work parameters; every byte no rule fills is 0,
// among them autoGate and the three system-delay fields, which the caller
// sets.
void SettingsToProcParams(PingParamHeader& out, const uint8_t* firstBlock);

// Fills the status part (bytes 252..399) from a ping's first block; every
// byte no rule fills is 0, among them timeSec and pingRate, which the caller
// sets (PingTimeSec, PingRateFromPeriod).
void DeviceStatusToHeader(PingParamHeader& out, const uint8_t* firstBlock);

// Seconds since 1970-01-01 of the header's date, time and microseconds; 0 for
// a date that does not exist.
double PingTimeSec(const PingParamHeader& header);

// Pings per second of a ping period in microseconds; -1 for a period of 0.
float PingRateFromPeriod(uint32_t periodUs);

// The system delay of a ping: the time from transmission to the first sample
// the sonar delivers, in seconds and in samples of the water-column and the
// side-scan streams.
struct SystemDelay {
    float seconds = 0.0f;
    int32_t samplesWc = 0;
    int32_t samplesSss = 0;
};
SystemDelay ComputeSystemDelay(const PingParamHeader& header);

// The whole header as the ping-processing thread builds it: both parts,
// timeSec, pingRate, autoGate and the system delay.
void BuildPingParamHeader(PingParamHeader& out, const uint8_t* firstBlock);

// ---- the blocks ----

// Write the part of a block before its streams (lengths, offsets, header and
// first block) into `dst`, which holds the block's total length; returns that
// length. The streams go behind it (GatherPingStreams).
uint32_t WriteAlgoBlockHead(uint8_t* dst, const PingParamHeader& header, const uint8_t* firstBlock, uint32_t wcLen,
                            uint32_t detLen);
uint32_t WriteImageBlockHead(uint8_t* dst, const PingParamHeader& header, const uint8_t* firstBlock, uint32_t sssLen);

struct AlgoBlockView {
    const uint8_t* header = nullptr;      // 400 bytes
    const uint8_t* firstBlock = nullptr;  // 512 bytes
    const uint8_t* waterColumn = nullptr;
    uint32_t wcLen = 0;
    const uint8_t* detection = nullptr;
    uint32_t detLen = 0;
};
struct ImageBlockView {
    const uint8_t* header = nullptr;
    const uint8_t* firstBlock = nullptr;
    const uint8_t* sideScan = nullptr;
    uint32_t sssLen = 0;
};
// False when the block's length or an offset does not fit its size.
bool ParseAlgoBlock(const uint8_t* block, uint32_t size, AlgoBlockView& out);
bool ParseImageBlock(const uint8_t* block, uint32_t size, ImageBlockView& out);

// ---- the thread ----

// Calls into parts that sit beside the thread; empty means absent.
struct PingProcSeams {
    // The two gate values of the outside controller's last work-parameter
    // block. Absent (or before a block arrived): 0 and 0.
    std::function<std::pair<float, float>()> externalGates;
};
extern PingProcSeams g_pingProcSeams;

// Counts since process start, for diagnostics and tests.
struct PingProcCounters {
    std::atomic<uint64_t> accepted{0};        // pings that gave an AlgoBlock
    std::atomic<uint64_t> rejected{0};        // pings the stream checks refused
    std::atomic<uint64_t> algoLost{0};        // AlgoBlocks lost to a full g_algoRing
    std::atomic<uint64_t> imageLost{0};       // ImageBlocks lost to a full g_imageRing
    std::atomic<uint64_t> backlogDropped{0};  // pings dropped unread after g_sonarRing overflowed
};
extern PingProcCounters g_pingProcCounters;

void PingProcThreadProc(ThreadCtrl& ctrl);
// Starts the thread when it is not running.
void StartPingProc();
// Stops it (shutdown).
void StopPingProc();
