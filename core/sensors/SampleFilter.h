// SampleFilter: a sliding-window median of the accepted surface sound speeds.
//
// Its one instance, g_svsFilter, is fed by the sensor dispatch with every
// sound speed that passed the range check; the work-start command empties it
// and the senders of the surface-sound-speed parameter read the filtered
// value. Every use from outside holds g_svsFilterLock first; the filter's own
// lock is taken inside it.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class SampleFilter {
public:
    static constexpr uint32_t kWindowSize = 17;

    // Appends a sample (dropping the oldest of a full window), marks the
    // filter valid and takes the median of the window: the middle element of
    // the sorted window, the upper of the two middle ones for an even count.
    void Push(float sample);
    // Empties the window and clears valid; the result keeps its value.
    void Reset();
    // The current result, and whether a sample was pushed since the last
    // reset (the result is meant to be used only then).
    bool Read(float& result) const;

private:
    mutable std::mutex m_lock;
    std::deque<float> m_window;
    std::vector<float> m_sorted;
    float m_result = 0.0f;
    bool m_valid = false;
};

extern std::mutex g_svsFilterLock;
extern SampleFilter g_svsFilter;
