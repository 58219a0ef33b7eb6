// AuxTimeAlign: combines attitude samples (roll, pitch, heave) and heading
// samples that arrive from different sentences at different times into
// attitude samples that carry the heading interpolated at the attitude's own
// time.
//
// Producers (the sensor dispatch, replay) stage samples with PushAttitude and
// PushHeading; a pass (Align) moves them into its working lists, pairs every
// attitude sample that lies between two heading samples with the heading
// interpolated between them, and queues the results for PopAligned. Stale or
// inconsistent input is dropped by the pass's limits (2000 attitude and 100
// heading samples, a 10-second span per list, 5000 steps per pass).
//
// Locks: the attitude and heading staging lists and the result queue each
// have their own lock, and no operation holds two of them at once. Align and
// Reset hold the pass lock (outermost) for their whole run, so a pass never
// overlaps another pass or a reset, whichever threads run them.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "core/runtime/SensorSamples.h"

struct HeadingStamp {
    AuxTimeStamp time;
    float heading = 0.0f;  // degrees
};

struct AttStamp {
    AuxTimeStamp time;
    float roll = 0.0f;   // degrees
    float pitch = 0.0f;  // degrees
    float heave = 0.0f;  // metres
};

struct AttHeadingStamp {
    AuxTimeStamp time;
    float roll = 0.0f;
    float pitch = 0.0f;
    float heave = 0.0f;
    float heading = 0.0f;  // -361 when a bracketing heading was out of range
};

// Seconds since 1970-01-01 of a time stamp; 0.0 for an invalid date.
double AuxStampToSeconds(const AuxTimeStamp& t);

// The heading at time t between h0 (at t0) and h1 (at t1), across the 0/360
// wrap; -361 when either lies outside -180 .. 360 degrees.
float InterpolateHeading(double h0, double t0, double h1, double t1, double t);

class AuxTimeAlign {
public:
    static constexpr std::size_t kMaxAttitude = 2000;
    static constexpr std::size_t kMaxHeading = 100;
    static constexpr double kMaxSpanS = 10.0;
    static constexpr uint32_t kMaxStepsPerPass = 5000;

    void PushHeading(const HeadingStamp& sample);
    void PushAttitude(const AttStamp& sample);
    // One alignment pass.
    void Align();
    // Takes the oldest result into out; returns the number of results queued
    // before the call (0: nothing was taken).
    uint32_t PopAligned(AttHeadingStamp& out);
    // Empties every list and starts looking for a start again.
    void Reset();

private:
    enum State : uint32_t { kLookForStart = 0, kCollect = 1, kInterpolate = 2 };

    void TakeStaged();
    void ApplyLimits();
    void RestartAlignment();
    // One step of the state machine; false leaves the pass's loop.
    bool Step();
    void EmitCollected();

    std::mutex m_passLock;

    std::mutex m_headingLock;
    std::vector<HeadingStamp> m_headingStaging;
    std::mutex m_attitudeLock;
    std::vector<AttStamp> m_attitudeStaging;
    std::mutex m_resultLock;
    std::deque<AttHeadingStamp> m_resultQueue;

    // The pass's working state (under the pass lock).
    std::deque<HeadingStamp> m_headings;
    std::deque<AttStamp> m_attitudes;
    std::deque<double> m_pendingTimes;
    std::vector<AttHeadingStamp> m_resultStaging;
    uint32_t m_state = kLookForStart;
    uint32_t m_index = 0;
    double m_tAtt = 0.0;
    double m_t0 = 0.0;
    double m_t1 = 0.0;
};

extern AuxTimeAlign g_auxTimeAlign;

// One pass of g_auxTimeAlign, then every result handed to the attitude-text
// output as an AttSample (time stamp, roll, pitch, heave, heading).
void DrainAlignedAttitude();
