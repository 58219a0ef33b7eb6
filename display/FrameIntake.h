// The main view's intake of display frames: takes the newest frame the core
// left in its single-block buffer, validates it, applies the drop rules, and
// publishes the frame's peak-amplitude series and saturation statistic.
// Plain C++, run on the user-interface thread.
#pragma once

#include <cstdint>

#include "core/processing/DisplayFrame.h"
#include "core/runtime/BlockRing.h"
#include "display/PeakAmplitude.h"
#include "platform/Clock.h"
#include "platform/LargeBuffer.h"
#include "shared/PerfTimer.h"

namespace display {

struct SaturationLimits {
    int32_t above = 30000;       // OtMaxThreshold
    int32_t below = 15000;       // OtMaxThreshold2
    float ratioAbove = 0.3f;     // OtMaxProportionThreshold
    float ratioBelow = 0.6f;     // OtMaxProportionThreshold2
};

// Copies the frame's peak series into `curve` and computes `stat` over the
// samples after the first 2 m of range.
void PublishPeakAmplitude(const uint8_t* frame, const DisplayFrameView& view, const SaturationLimits& limits,
                          OtMaxCurve& curve, SaturationStat& stat);

class CFrameIntake {
public:
    enum class Outcome { NoFrame, Dropped, Accepted };

    // `clock` null: the process clock.
    explicit CFrameIntake(const platform::Clock* clock = nullptr);

    // Takes the waiting frame, if any. Accepted: the frame is the new work
    // frame. A frame that is too large, malformed, without water column from a
    // live source, or earlier than `minIntervalMs` after the last accepted one
    // is dropped and gone.
    Outcome Take(CBlockRing& frameBuf, int32_t dataSource, uint32_t minIntervalMs);

    // The frame shown: the last accepted one, or the core's work frame until
    // the first arrives and again after UseCoreFrame.
    const uint8_t* Frame() const;
    const DisplayFrameView& View() const;
    void UseCoreFrame() { m_work = -1; }

private:
    platform::LargeBuffer m_buffers[2];
    DisplayFrameView m_views[2];
    int m_work = -1;  // index of the shown buffer; -1 the core's work frame
    CPerfTimer m_stopwatch;
};

}  // namespace display
