// The algorithm thread: turns each AlgoBlock of g_algoRing into the products
// of one processed ping.
//
// Per ping it converts the water-column stream into per-sample arrays and a
// TVG curve, computes the per-beam search gates, calls MultiBeamSondrek of the
// detection library of the device model, and builds:
//   - the display frame (DisplayFrame.h), handed to the main view in g_frameBuf;
//   - the automatic parameter advice, appended to g_autoParaQueue;
//   - REC_BATHYMETRY, handed to the network output;
//   - REC_MULTIBEAM with its sub-records, pushed into g_procRecorder.
//
// Geometry that the sonar supplies is checked once per ping against the
// stream lengths and the working arrays: a water column whose beam count, row
// or trailer position, sample count or length does not fit is left out of
// every product (one main-log line per run of such pings), the rest of the
// ping goes on. A detection library that was not found means no detection;
// that is logged once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/AutoParaAdvice.h"

class ThreadCtrl;

// The advice waiting for the work-parameter panel. The algorithm thread
// appends; the panel's timer takes all.
class CAutoParaQueue {
public:
    static constexpr std::size_t kLimit = 600;
    // Appends one advice; a queue that holds kLimit or more is emptied first.
    void Append(const AutoParaAdvice& advice);
    std::vector<AutoParaAdvice> TakeAll();
    std::size_t Size();

private:
    std::mutex m_lock;
    std::vector<AutoParaAdvice> m_items;
};
extern CAutoParaQueue g_autoParaQueue;

// Counts since process start, for diagnostics and tests.
struct AlgoCounters {
    std::atomic<uint64_t> pings{0};               // blocks processed
    std::atomic<uint64_t> badBlocks{0};           // blocks whose lengths did not fit
    std::atomic<uint64_t> waterColumnDropped{0};  // water columns left out for their geometry
    std::atomic<uint64_t> detections{0};          // library calls
    std::atomic<uint64_t> framesTooLarge{0};      // frames over the display buffer
    std::atomic<uint64_t> recordsLost{0};         // containers refused by a full recorder ring
};
extern AlgoCounters g_algoCounters;

// The working state of the thread: every array and record buffer, sized once
// for the largest ping, and what carries over from ping to ping.
class CAlgoProcessor {
public:
    CAlgoProcessor();
    ~CAlgoProcessor();
    CAlgoProcessor(const CAlgoProcessor&) = delete;
    CAlgoProcessor& operator=(const CAlgoProcessor&) = delete;

    // False when the working memory could not be had.
    bool Ready() const;
    // Processes one AlgoBlock.
    void ProcessBlock(const uint8_t* block, uint32_t size);

private:
    struct State;
    std::unique_ptr<State> m;
};

void AlgoThreadProc(ThreadCtrl& ctrl);
// Starts the thread when it is not running.
void StartAlgo();
// Stops it (shutdown).
void StopAlgo();
