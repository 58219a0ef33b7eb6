#pragma once
// A stopwatch on the monotonic clock (platform::CurrentClock unless one is given).

#include "platform/Clock.h"

#include <cstdint>

class CPerfTimer {
public:
    // `clock` null reads the process clock at every call.
    explicit CPerfTimer(const platform::Clock* clock = nullptr) : m_clock(clock) {}

    // Takes the start time and clears the last result.
    void Start() {
        m_start = Now();
        m_elapsed = 0.0;
    }

    // Time since Start times `scale`: 1 gives seconds, 1000 milliseconds.
    double Elapsed(double scale = 1.0) {
        m_now = Now();
        m_delta = m_now - m_start;
        m_elapsed = static_cast<double>(m_delta) * scale / static_cast<double>(m_freq);
        return m_elapsed;
    }

private:
    int64_t Now() const { return (m_clock ? *m_clock : platform::CurrentClock()).NowNs(); }

    const platform::Clock* m_clock;
    const int64_t m_freq = 1000000000;  // the clock counts nanoseconds
    int64_t m_start = 0;
    int64_t m_now = 0;
    int64_t m_delta = 0;
    double m_elapsed = 0.0;
};
