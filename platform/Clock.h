#pragma once
// Monotonic time for the code that measures intervals (stopwatches, pacing, watchdogs).
//
// Code reads time through CurrentClock(), which is the steady clock unless a test
// installs a ManualClock. Waits and sleeps always use real time: a clock that a test
// holds still must never make a thread sleep forever.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds since an arbitrary fixed origin; never decreases.
    virtual int64_t NowNs() const = 0;
};

class SteadyClock final : public Clock {
public:
    int64_t NowNs() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// A clock that moves only when told to; for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t startNs = 0) : m_now(startNs) {}
    int64_t NowNs() const override { return m_now.load(); }
    void AdvanceNs(int64_t ns) { m_now.fetch_add(ns); }
    void AdvanceMs(int64_t ms) { m_now.fetch_add(ms * 1000000); }

private:
    std::atomic<int64_t> m_now;
};

namespace clock_detail {
inline std::atomic<Clock*> g_installed{nullptr};
inline SteadyClock g_steady;
}  // namespace clock_detail

// The clock the program reads time from.
inline Clock& CurrentClock() {
    Clock* installed = clock_detail::g_installed.load();
    return installed ? *installed : clock_detail::g_steady;
}

// Makes `clock` the process-wide clock; nullptr returns to the steady clock. The
// caller keeps the clock alive while it is installed.
inline void InstallClock(Clock* clock) { clock_detail::g_installed.store(clock); }

inline int64_t NowMs() { return CurrentClock().NowNs() / 1000000; }

// Pauses the calling thread for at least `ms` milliseconds of real time.
inline void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Pauses the calling thread for at least `us` microseconds of real time.
inline void SleepUs(uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

}  // namespace platform
