#include "platform/Thread.h"

#include <cerrno>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

// Linux schedules every thread by its own nice value; raising it by one lowers this
// thread only. Raising nice needs no privilege. A failure leaves the thread as it is.
void LowerCurrentThreadPriority() {
    const id_t tid = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) {
        setpriority(PRIO_PROCESS, tid, nice + 1);
    }
}

}  // namespace

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body, ThreadPriority priority) {
    if (m_thread.joinable()) {
        return false;
    }
    try {
        m_thread = std::thread([body = std::move(body), priority]() {
            if (priority == ThreadPriority::BelowNormal) {
                LowerCurrentThreadPriority();
            }
            body();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace platform
