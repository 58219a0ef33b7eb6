/*
 * Pairs attitude samples with a heading interpolated between the two oldest heading samples, in
 * passes that step a small state machine over working deques. The push methods only append to
 * staging vectors. Align moves the staged samples in, trims the lists, steps until the machine
 * needs more input, and only then publishes the pass's results to the queue that PopAligned reads.
 * The machine looks for a first attitude at or after heading 0 and collects every later attitude
 * up to heading 1's time. It then emits the batch and drops heading 0, so each heading pair serves
 * one batch.
 */
#include "core/sensors/AuxTimeAlign.h"

#include <cmath>

#include "core/runtime/DateUtil.h"
#include "core/output/DataOutput.h"

AuxTimeAlign g_auxTimeAlign;

namespace {

// At present-day Unix seconds a double's spacing is about 2e-7 s, so the comparisons using this
// tolerance are in effect exact.
constexpr double kTimeEpsilon = 1e-16;
constexpr float kNoHeading = -361.0f;

double T(const AuxTimeStamp& t) { return AuxStampToSeconds(t); }

template <typename List>
bool SpanExceeded(const List& list) {
    if (list.empty()) return false;
    // This is the newest minus the oldest sample by list position. A negative span (the back older
    // than the front) also counts as exceeded, so a list whose order has broken is dropped whole.
    const double span = T(list.back().time) - T(list.front().time);
    return span >= AuxTimeAlign::kMaxSpanS || span < 0.0;
}

}  // namespace

double AuxStampToSeconds(const AuxTimeStamp& t) {
    // Example: 12:34:56.500000 gives (12·60 + 34)·60 + 56 + 0.5 = 45296.5 seconds of the day,
    // which is passed with the date to DateToUnixSeconds.
    const double secondsOfDay = (t.hour * 60.0 + t.minute) * 60.0 + t.second + t.microseconds * 1e-6;
    return DateToUnixSeconds(t.year, t.month, t.day, secondsOfDay);
}

float InterpolateHeading(double h0, double t0, double h1, double t1, double t) {
    if (h0 < -180.0 || h0 > 360.0 || h1 < -180.0 || h1 > 360.0) return kNoHeading;
    // A start in (270, 360] with an end below 90 moves the start down by 360. For example, 350 and
    // 10 become -10 and 10, so halfway gives 0 rather than 180.
    if (h0 > 270.0 && h1 < 90.0) {
        h0 -= 360.0;
    } else if (h0 < 90.0 && h1 > 270.0) {
        h1 -= 360.0;
    }
    // Samples less than a microsecond apart give their mean instead of dividing by a near-zero
    // span. Otherwise the blend is linear. Example: 350 at 0 s to 20 at 1 s, at t = 0.25, gives
    // -10 + 0.25·30 = -2.5.
    double h = std::fabs(t1 - t0) < 1e-6 ? (h0 + h1) * 0.5 : h0 + (t - t0) / (t1 - t0) * (h1 - h0);
    // A negative result from the wrap comes back into range, so -2.5 becomes 357.5. Results at or
    // above 360 are not reduced.
    if (h < 0.0) h += 360.0;
    return static_cast<float>(h);
}

void AuxTimeAlign::PushHeading(const HeadingStamp& sample) {
    std::lock_guard<std::mutex> lock(m_headingLock);
    m_headingStaging.push_back(sample);
}

void AuxTimeAlign::PushAttitude(const AttStamp& sample) {
    std::lock_guard<std::mutex> lock(m_attitudeLock);
    m_attitudeStaging.push_back(sample);
}

uint32_t AuxTimeAlign::PopAligned(AttHeadingStamp& out) {
    std::lock_guard<std::mutex> lock(m_resultLock);
    // The count is taken before the pop, so a caller taking the last result sees 1, and sees 0
    // only when nothing was taken.
    const auto queued = static_cast<uint32_t>(m_resultQueue.size());
    if (queued == 0) return 0;
    out = m_resultQueue.front();
    m_resultQueue.pop_front();
    return queued;
}

void AuxTimeAlign::Reset() {
    std::lock_guard<std::mutex> pass(m_passLock);
    {
        std::lock_guard<std::mutex> lock(m_headingLock);
        m_headingStaging.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_attitudeLock);
        m_attitudeStaging.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_resultLock);
        m_resultQueue.clear();
    }
    m_headings.clear();
    m_attitudes.clear();
    m_resultStaging.clear();
    RestartAlignment();
}

void AuxTimeAlign::Align() {
    std::lock_guard<std::mutex> pass(m_passLock);
    // Staged samples come in before the limits are checked, so a burst that overfills a list is
    // dropped in the same pass.
    TakeStaged();
    ApplyLimits();
    uint32_t steps = 0;
    // Step reads m_attitudes[0] and m_attitudes[m_index] unchecked, so this condition must hold
    // before every step. An empty attitude list ends the pass at once.
    while (m_index < m_attitudes.size()) {
        if (!Step()) break;
        // After 5000 steps both working lists go and the machine restarts. Results already emitted
        // in this pass are still published below.
        if (++steps > kMaxStepsPerPass) {
            m_attitudes.clear();
            m_headings.clear();
            RestartAlignment();
            break;
        }
    }
    // Results are handed over in one insert under the result lock, so PopAligned sees a pass's
    // results all at once.
    if (!m_resultStaging.empty()) {
        std::lock_guard<std::mutex> lock(m_resultLock);
        m_resultQueue.insert(m_resultQueue.end(), m_resultStaging.begin(), m_resultStaging.end());
    }
    m_resultStaging.clear();
}

void AuxTimeAlign::TakeStaged() {
    {
        // The attitude lock is released before the heading lock is taken, so a pass holds no two
        // list locks together.
        std::lock_guard<std::mutex> lock(m_attitudeLock);
        m_attitudes.insert(m_attitudes.end(), m_attitudeStaging.begin(), m_attitudeStaging.end());
        m_attitudeStaging.clear();
    }
    std::lock_guard<std::mutex> lock(m_headingLock);
    m_headings.insert(m_headings.end(), m_headingStaging.begin(), m_headingStaging.end());
    m_headingStaging.clear();
}

void AuxTimeAlign::ApplyLimits() {
    if (m_attitudes.size() >= kMaxAttitude) {
        m_attitudes.clear();
        RestartAlignment();
    }
    if (m_headings.size() >= kMaxHeading) {
        m_headings.clear();
        RestartAlignment();
    }
    if (SpanExceeded(m_attitudes)) {
        m_attitudes.clear();
        RestartAlignment();
    }
    if (SpanExceeded(m_headings)) {
        m_headings.clear();
        RestartAlignment();
    }
}

void AuxTimeAlign::RestartAlignment() {
    // The lists are kept; only the pairing progress is dropped, because the index and collected
    // times may no longer match the lists.
    m_pendingTimes.clear();
    m_state = kLookForStart;
    m_index = 0;
}

bool AuxTimeAlign::Step() {
    switch (m_state) {
        case kLookForStart:
            // With fewer than two headings nothing can be bracketed yet, so the pass ends in this
            // state.
            if (m_headings.size() < 2) return false;
            m_tAtt = T(m_attitudes[0].time);
            m_t0 = T(m_headings[0].time);
            m_t1 = T(m_headings[1].time);
            // When heading 1 is older than heading 0, both the first attitude and the first
            // heading are dropped and the search repeats.
            if (m_t0 > m_t1) {
                // Heading samples out of order.
                m_attitudes.pop_front();
                m_headings.pop_front();
            } else if (m_tAtt - m_t0 < -kTimeEpsilon) {
                // Older than the first heading sample.
                m_attitudes.pop_front();
            } else {
                m_pendingTimes.push_back(m_tAtt);
                m_state = kCollect;
            }
            return true;
        case kCollect:
            // Without a further attitude the pass ends. The state, index and heading times carry
            // over to the next pass.
            if (m_headings.size() < 2 || m_index + 1 == m_attitudes.size()) return false;
            ++m_index;
            m_tAtt = T(m_attitudes[m_index].time);
            // An attitude up to heading 1's time joins the batch. The first one past it closes the
            // batch uncollected. Example: headings 10 at 12:00:00 and 20 at 12:00:01 with
            // attitudes at .5 and 1.5 give 15 for the first.
            if (m_tAtt - m_t1 <= kTimeEpsilon) {
                m_pendingTimes.push_back(m_tAtt);
            } else {
                m_state = kInterpolate;
            }
            return true;
        default:
            EmitCollected();
            return true;
    }
}

void AuxTimeAlign::EmitCollected() {
    const double h0 = m_headings[0].heading;
    const double h1 = m_headings[1].heading;
    // m_index equals the number of collected times, and pending time i belongs to attitude i.
    for (uint32_t i = 0; i < m_index; ++i) {
        const AttStamp& a = m_attitudes[i];
        m_resultStaging.push_back(
            {a.time, a.roll, a.pitch, a.heave, InterpolateHeading(h0, m_t0, h1, m_t1, m_pendingTimes[i])});
    }
    m_attitudes.erase(m_attitudes.begin(), m_attitudes.begin() + m_index);
    m_pendingTimes.erase(m_pendingTimes.begin(), m_pendingTimes.begin() + m_index);
    // Heading 1 becomes the next pair's start, and the attitude that closed the batch is now
    // attitudes[0].
    m_headings.pop_front();
    m_index = 0;
    m_state = kLookForStart;
}

void DrainAlignedAttitude() {
    g_auxTimeAlign.Align();
    AttHeadingStamp aligned;
    // The loop also sends results left queued by earlier passes, and ends when nothing was taken.
    while (g_auxTimeAlign.PopAligned(aligned) != 0) {
        AttSample sample;
        sample.time = aligned.time;
        sample.roll = aligned.roll;
        sample.pitch = aligned.pitch;
        sample.heave = aligned.heave;
        sample.heading = aligned.heading;
        g_dataOutput.SendAttitudeText(sample);
    }
}
