#pragma once
// A joinable thread over std::thread that reports failure to start instead of
// throwing, can run its body at a lower scheduling priority, and joins (never
// detaches) when destroyed.

#include <functional>
#include <thread>

namespace platform {

enum class ThreadPriority {
    Normal,
    BelowNormal,  // one step nicer than the process, for background work
};

class Thread {
public:
    Thread() = default;
    ~Thread();  // joins a thread that was started and not joined
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` on a new thread. False when a thread is already held (join it
    // first) or the system could not create one.
    bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
    // Waits for the thread to end; nothing when none is held.
    void Join();
    // A thread was started and not yet joined (it may have finished its body).
    bool Joinable() const { return m_thread.joinable(); }
    // True when called on this object's thread.
    bool IsCurrentThread() const { return m_thread.get_id() == std::this_thread::get_id(); }

private:
    std::thread m_thread;
};

}  // namespace platform
