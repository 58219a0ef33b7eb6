/*
 * Keeps the last 17 sound speeds in a deque and recomputes the median on each push by sorting a
 * copy, all under the filter's own lock.
 */
#include "core/sensors/SampleFilter.h"

#include <algorithm>

std::mutex g_svsFilterLock;
SampleFilter g_svsFilter;

void SampleFilter::Push(float sample) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_window.size() >= kWindowSize) m_window.pop_front();
    m_window.push_back(sample);
    m_valid = true;
    m_sorted.assign(m_window.begin(), m_window.end());
    std::sort(m_sorted.begin(), m_sorted.end());
    // Example: 1300, 1800, 1500 sort to 1300, 1500, 1800, and index 3 / 2 = 1 gives 1500.
    m_result = m_sorted[m_sorted.size() / 2];
}

void SampleFilter::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_window.clear();
    m_valid = false;
}

bool SampleFilter::Read(float& result) const {
    std::lock_guard<std::mutex> lock(m_lock);
    result = m_result;
    return m_valid;
}
