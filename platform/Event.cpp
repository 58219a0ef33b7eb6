#include "platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

using SteadyTime = std::chrono::steady_clock;

// One lock for the state of every event: WaitAny then sees all of its events at one
// instant, and Set never has to take two locks. The sections it guards are a few
// instructions long.
// Never destroyed, so threads stopped by static destructors can still use events.
std::mutex& EventsMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// The eventfd through which Set wakes this thread out of a poll(); made on first use
// and closed when the thread ends. -1 when the system gave none.
class ThreadWakeFd {
public:
    ThreadWakeFd() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~ThreadWakeFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ThreadWakeFd(const ThreadWakeFd&) = delete;
    ThreadWakeFd& operator=(const ThreadWakeFd&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

int ThisThreadWakeFd() {
    thread_local ThreadWakeFd wake;
    return wake.Fd();
}

// Milliseconds left until `deadline`, rounded up so a wait never ends early; -1
// (poll's "forever") for an infinite wait.
int PollTimeoutUntil(SteadyTime::time_point deadline, bool infinite) {
    if (infinite) return -1;
    const auto left = deadline - SteadyTime::now();
    if (left <= SteadyTime::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

// A thread blocked in a wait; every event of its list points at it while it waits.
// A thread in WaitAny sleeps on the condition variable; one in WaitAnyOrReadable
// sleeps in poll() and is woken through its eventfd.
struct Event::Waiter {
    std::condition_variable cv;
    int wakeFd = -1;
};

Event::Event(ResetMode mode, bool initiallySignalled)
    : m_manual(mode == ResetMode::Manual), m_signalled(initiallySignalled) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lock(EventsMutex());
    m_signalled = true;
    for (Waiter* waiter : m_waiters) {
        if (waiter->wakeFd >= 0) {
            const uint64_t one = 1;
            (void)!::write(waiter->wakeFd, &one, sizeof one);
        } else {
            waiter->cv.notify_one();
        }
    }
}

void Event::Reset() {
    std::lock_guard lock(EventsMutex());
    m_signalled = false;
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

bool Event::IsSignalled() const {
    std::lock_guard lock(EventsMutex());
    return m_signalled;
}

int Event::TakeLowestSignalled(std::span<Event* const> events) {
    for (size_t i = 0; i < events.size(); ++i) {
        Event* event = events[i];
        if (event->m_signalled) {
            if (!event->m_manual) {
                event->m_signalled = false;
            }
            return static_cast<int>(i);
        }
    }
    return kWaitTimeout;
}

void Event::AddWaiter(std::span<Event* const> events, Waiter* waiter) {
    for (Event* event : events) {
        event->m_waiters.push_back(waiter);
    }
}

void Event::RemoveWaiter(std::span<Event* const> events, Waiter* waiter) {
    for (Event* event : events) {
        auto& list = event->m_waiters;
        list.erase(std::find(list.begin(), list.end(), waiter));
    }
}

int WaitAny(std::span<Event* const> events, uint32_t timeoutMs) {
    if (events.empty() || std::find(events.begin(), events.end(), nullptr) != events.end()) {
        return kWaitFailed;
    }
    const auto deadline = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(EventsMutex());

    int result = Event::TakeLowestSignalled(events);
    if (result != kWaitTimeout || timeoutMs == 0) {
        return result;
    }

    Event::Waiter waiter;
    Event::AddWaiter(events, &waiter);
    for (;;) {
        if (timeoutMs == kInfinite) {
            waiter.cv.wait(lock);
        } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            result = Event::TakeLowestSignalled(events);
            break;
        }
        result = Event::TakeLowestSignalled(events);
        if (result != kWaitTimeout) {
            break;
        }
    }
    Event::RemoveWaiter(events, &waiter);
    return result;
}

int WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}

int WaitAnyOrReadable(std::span<Event* const> events, int fd, uint32_t timeoutMs) {
    if (std::find(events.begin(), events.end(), nullptr) != events.end()) {
        return kWaitFailed;
    }
    const bool infinite = timeoutMs == kInfinite;
    const auto deadline = SteadyTime::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    std::unique_lock lock(EventsMutex());
    int result = Event::TakeLowestSignalled(events);
    if (result != kWaitTimeout) {
        return result;
    }

    Event::Waiter waiter;
    waiter.wakeFd = ThisThreadWakeFd();
    Event::AddWaiter(events, &waiter);
    lock.unlock();
    for (;;) {
        int sliceMs = PollTimeoutUntil(deadline, infinite);
        // Without an eventfd a Set cannot interrupt the poll: look again every millisecond.
        if (waiter.wakeFd < 0 && (sliceMs < 0 || sliceMs > 1)) sliceMs = 1;
        pollfd fds[2] = {{fd, POLLIN, 0}, {waiter.wakeFd, POLLIN, 0}};  // negative fds are skipped
        const int ready = ::poll(fds, 2, sliceMs);
        if (waiter.wakeFd >= 0 && (fds[1].revents & POLLIN)) {
            uint64_t count;
            (void)!::read(waiter.wakeFd, &count, sizeof count);
        }
        lock.lock();
        result = Event::TakeLowestSignalled(events);
        if (result == kWaitTimeout && ready > 0 && fds[0].revents != 0) {
            result = kWaitReadable;
        }
        if (result != kWaitTimeout || PollTimeoutUntil(deadline, infinite) == 0) {
            break;
        }
        lock.unlock();
    }
    Event::RemoveWaiter(events, &waiter);
    return result;
}

int WaitAnyOrReadable(std::initializer_list<Event*> events, int fd, uint32_t timeoutMs) {
    return WaitAnyOrReadable(std::span<Event* const>(events.begin(), events.size()), fd, timeoutMs);
}

}  // namespace platform
