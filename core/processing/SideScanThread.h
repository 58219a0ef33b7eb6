// The side-scan thread: takes each ImageBlock of g_imageRing, unpacks the
// side-scan stream into port and starboard samples, calls Flankora of the
// side-scan library, turns the index bytes of the results into beam angle
// codes and builds REC_SIDESCAN, which it records in g_procRecorder and hands
// to the network output's image channel.
//
// The sample count is bounded by the stream (8 bytes per sample) and by the
// library's capacity per side; a library that was not found means no side
// scan, logged once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class ThreadCtrl;

// The most samples per side the library takes.
inline constexpr uint32_t kSideScanMaxSamples = 86400;
// The unit of the angle codes, pi / 32767 radians.
inline constexpr double kSideScanAngleUnit = 9.5876726845745e-05;

// Counts since process start, for diagnostics and tests.
struct SideScanCounters {
    std::atomic<uint64_t> pings{0};          // blocks processed
    std::atomic<uint64_t> badBlocks{0};      // blocks whose lengths did not fit
    std::atomic<uint64_t> samplesCut{0};     // pings whose sample count was cut to the stream or the library
    std::atomic<uint64_t> recordsLost{0};    // records refused by a full recorder ring
};
extern SideScanCounters g_sideScanCounters;

class CSideScanProcessor {
public:
    CSideScanProcessor();
    ~CSideScanProcessor();
    CSideScanProcessor(const CSideScanProcessor&) = delete;
    CSideScanProcessor& operator=(const CSideScanProcessor&) = delete;

    // Processes one ImageBlock.
    void ProcessBlock(const uint8_t* block, uint32_t size);

private:
    struct State;
    std::unique_ptr<State> m;
};

void SideScanThreadProc(ThreadCtrl& ctrl);
// Starts the thread when it is not running.
void StartSideScan();
// Stops it (shutdown).
void StopSideScan();
