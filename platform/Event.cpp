#include "platform/Event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {

// One lock for the state of every event: WaitAny then sees all of its events at one
// instant, and Set never has to take two locks. The sections it guards are a few
// instructions long.
// Never destroyed, so threads stopped by static destructors can still use events.
std::mutex& EventsMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

}  // namespace

// A thread blocked in WaitAny; every event of its list points at it while it waits.
struct Event::Waiter {
    std::condition_variable cv;
};

Event::Event(ResetMode mode, bool initiallySignalled)
    : m_manual(mode == ResetMode::Manual), m_signalled(initiallySignalled) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lock(EventsMutex());
    m_signalled = true;
    for (Waiter* waiter : m_waiters) {
        waiter->cv.notify_one();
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

int WaitAny(std::span<Event* const> events, uint32_t timeoutMs) {
    if (events.empty() || std::find(events.begin(), events.end(), nullptr) != events.end()) {
        return kWaitFailed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(EventsMutex());

    auto takeLowestSignalled = [&]() -> int {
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
    };

    int result = takeLowestSignalled();
    if (result != kWaitTimeout || timeoutMs == 0) {
        return result;
    }

    Event::Waiter waiter;
    for (Event* event : events) {
        event->m_waiters.push_back(&waiter);
    }
    for (;;) {
        if (timeoutMs == kInfinite) {
            waiter.cv.wait(lock);
        } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            result = takeLowestSignalled();
            break;
        }
        result = takeLowestSignalled();
        if (result != kWaitTimeout) {
            break;
        }
    }
    for (Event* event : events) {
        auto& list = event->m_waiters;
        list.erase(std::find(list.begin(), list.end(), &waiter));
    }
    return result;
}

int WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}

}  // namespace platform
