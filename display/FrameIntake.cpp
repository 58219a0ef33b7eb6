/*
 * Takes the newest display frame from the core's single-block buffer, validates it and applies the
 * drop rules, and publishes a peak-amplitude series and saturation statistic from it. Two buffers
 * alternate: Take always fills the one that is not shown, so the frame on screen stays intact
 * while a new one is parsed, and m_work moves to the new buffer only once the frame is accepted.
 * Until the first acceptance, and again after UseCoreFrame, Frame and View return the core's work
 * frame instead. PublishPeakAmplitude reads the series from the view's third water-column array
 * and a count and two ping-header fields from the frame.
 */
#include "display/FrameIntake.h"

#include <algorithm>

#include "platform/ByteOrder.h"

namespace display {

void PublishPeakAmplitude(const uint8_t* frame, const DisplayFrameView& v, const SaturationLimits& limits,
                          OtMaxCurve& curve, SaturationStat& stat) {
    const uint8_t* series = v.wcArrays[2];
    const uint32_t n = platform::ReadU32LE(frame + v.offsets[3] + 24);
    if (n == 0) {
        curve.count = 0;
    } else {
        // The curve holds at most kOtMaxCurveCapacity values; fresh is set only when values were
        // copied, so an empty series clears the count without waking the curve view.
        curve.count = std::min(n, kOtMaxCurveCapacity);
        for (uint32_t i = 0; i < curve.count; ++i) curve.values[i] = platform::ReadU16LE(series + 2 * i);
        curve.fresh = 1;
    }
    const uint8_t* H = v.pingHeader;
    const double start = 4.0 * platform::ReadF32LE(H + 192) / platform::ReadF32LE(H + 40);
    stat = SaturationStat{};
    // A zero sound speed makes the start no number: the statistic stays zero.
    if (!(start >= 0.0) || !(static_cast<double>(n) > start)) return;
    const uint32_t s = static_cast<uint32_t>(start);
    for (uint32_t i = s; i < n; ++i) {
        const uint16_t value = platform::ReadU16LE(series + 2 * i);
        stat.countAbove += value > limits.above;
        stat.countBelow += value < limits.below;
        stat.peak = std::max<uint32_t>(stat.peak, value);
    }
    stat.window = static_cast<int32_t>(n - s);
    if (stat.window > 0) {
        stat.ratioAbove = static_cast<float>(static_cast<double>(stat.countAbove) / stat.window);
        stat.ratioBelow = static_cast<float>(static_cast<double>(stat.countBelow) / stat.window);
    }
    // Limiting wins when both ratios pass: ratioAbove 0.35 against 0.3 gives state 1 whatever
    // ratioBelow is.
    stat.state = stat.ratioAbove > limits.ratioAbove ? 1 : stat.ratioBelow > limits.ratioBelow ? 2 : 0;
}

CFrameIntake::CFrameIntake(const platform::Clock* clock) : m_stopwatch(clock) { m_stopwatch.Start(); }

CFrameIntake::Outcome CFrameIntake::Take(CBlockRing& frameBuf, int32_t dataSource, uint32_t minIntervalMs) {
    // The buffer not shown; with m_work at -1 it is buffer 0.
    const int next = m_work == 0 ? 1 : 0;
    platform::LargeBuffer& buffer = m_buffers[next];
    // Each buffer is allocated on first use; a failed allocation reports NoFrame.
    if (buffer.Data() == nullptr && !buffer.Allocate(kDisplayFrameCapacity)) return Outcome::NoFrame;
    // TakeSingle empties the buffer whatever it held; a block beyond the
    // capacity gives 0 and is gone.
    const uint32_t size = frameBuf.TakeSingle(buffer.Data(), kDisplayFrameCapacity);
    if (size == 0) return Outcome::NoFrame;
    DisplayFrameView view;
    if (!ParseDisplayFrame(buffer.Data(), size, view)) return Outcome::Dropped;
    if (dataSource != 1 && view.wcArrays[0] == nullptr) return Outcome::Dropped;
    // The stopwatch restarts only on acceptance, so dropped frames do not push the next accepted
    // one later.
    if (static_cast<double>(minIntervalMs) > m_stopwatch.Elapsed(1000.0)) return Outcome::Dropped;
    m_stopwatch.Start();
    // The view is stored before m_work switches, so Frame and View always name the same buffer.
    m_views[next] = view;
    m_work = next;
    return Outcome::Accepted;
}

const uint8_t* CFrameIntake::Frame() const {
    return m_work < 0 ? g_viewWorkFrame.buffer.Data() : m_buffers[m_work].Data();
}

const DisplayFrameView& CFrameIntake::View() const { return m_work < 0 ? g_viewWorkFrame.view : m_views[m_work]; }

}  // namespace display
