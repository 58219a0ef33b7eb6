#pragma once
// Events in the manner of the Win32 kernel events the worker threads are built on.
//
// A manual-reset event stays signalled until Reset; an auto-reset event lets exactly
// one waiter through per Set and is unsignalled again as that waiter returns.
// WaitAny waits on several events at once and reports the lowest-numbered event that
// is signalled, consuming it when it is auto-reset; events that are not reported are
// left as they were. All events share one mutex, so WaitAny looks at every event of
// its list at the same instant: a lower-numbered event that is signalled always wins.
// WaitAnyOrReadable waits on events and a descriptor at once, so a thread that waits
// for data on a socket also wakes at once when it is told to stop.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace platform {

// Timeout value that never expires.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// WaitAny results besides an event index.
inline constexpr int kWaitTimeout = -1;  // no event became signalled in time
inline constexpr int kWaitFailed = -2;   // the list was empty or held a null entry
inline constexpr int kWaitReadable = -3; // WaitAnyOrReadable: the descriptor is readable

enum class ResetMode { Manual, Auto };

class Event {
public:
    explicit Event(ResetMode mode, bool initiallySignalled = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) signalled within the timeout; an
    // auto-reset event is consumed by a successful wait.
    bool Wait(uint32_t timeoutMs = kInfinite);
    // The state now, without consuming an auto-reset event.
    bool IsSignalled() const;

private:
    friend int WaitAny(std::span<Event* const> events, uint32_t timeoutMs);
    friend int WaitAnyOrReadable(std::span<Event* const> events, int fd, uint32_t timeoutMs);
    struct Waiter;
    // Index of the lowest signalled event, consumed when auto-reset; under the lock.
    static int TakeLowestSignalled(std::span<Event* const> events);
    static void AddWaiter(std::span<Event* const> events, Waiter* waiter);
    static void RemoveWaiter(std::span<Event* const> events, Waiter* waiter);
    const bool m_manual;
    bool m_signalled;
    std::vector<Waiter*> m_waiters;  // threads inside WaitAny with this event in their list
};

// Index of the lowest signalled event (consumed when auto-reset), kWaitTimeout when
// none became signalled within the timeout, kWaitFailed for an empty list or a null entry.
int WaitAny(std::span<Event* const> events, uint32_t timeoutMs);
int WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs);

// As WaitAny, but also returns kWaitReadable when the descriptor `fd` (a socket of
// this layer, Socket::Native()) becomes readable or reports an error or hang-up,
// whichever comes first; a signalled event wins over a readable descriptor. A
// negative fd is never readable, so the call waits on the events alone. An empty
// event list is allowed here.
int WaitAnyOrReadable(std::span<Event* const> events, int fd, uint32_t timeoutMs);
int WaitAnyOrReadable(std::initializer_list<Event*> events, int fd, uint32_t timeoutMs);

}  // namespace platform
