#include "shared/ThreadCtrl.h"

#include "platform/Pump.h"

namespace {

constexpr uint32_t kPumpSliceMs = 1;

}  // namespace

void WaitThreadPumping(platform::Event& event) {
    if (!platform::IsPumpThread()) {
        event.Wait(platform::kInfinite);
        return;
    }
    while (!event.Wait(kPumpSliceMs)) {
        platform::PumpOnce();
    }
}

ThreadCtrl::ThreadCtrl(RunEventStart runStart)
    : m_runStart(runStart),
      m_runEvent(platform::ResetMode::Manual, runStart == RunEventStart::SignalledAtCreation),
      m_quitEvent(platform::ResetMode::Auto, false) {}

ThreadCtrl::~ThreadCtrl() { Stop(); }

bool ThreadCtrl::Start(Proc proc) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_state == State::Stopped) {
            break;
        }
        if (m_state == State::Running && !m_exited->IsSignalled()) {
            return false;
        }
        // The procedure returned on its own, or another caller is stopping the thread:
        // wait for its end and join it before starting a new one.
        const std::shared_ptr<platform::Event> exited = m_exited;
        lock.unlock();
        WaitThreadPumping(*exited);
        lock.lock();
        FinishLocked(exited);
    }

    // A quit left over from an earlier thread must not end the new one at once.
    m_quitEvent.Reset();
    m_stopRequested = false;
    m_stopEvent.Reset();
    if (m_runStart == RunEventStart::SignalledAtCreation) {
        m_runEvent.Set();
    }
    auto exited = std::make_shared<platform::Event>(platform::ResetMode::Manual, false);
    m_running = true;  // before the thread exists, so a procedure that ends at once still clears it
    const bool started = m_thread.Start(
        [this, proc = std::move(proc), exited]() {
            proc(*this);
            m_running = false;
            exited->Set();
        },
        platform::ThreadPriority::BelowNormal);
    if (!started) {
        m_running = false;
        return false;
    }
    m_exited = exited;
    m_state = State::Running;
    if (m_runStart == RunEventStart::SetAfterBegin) {
        m_runEvent.Set();
    }
    return true;
}

void ThreadCtrl::Stop() {
    std::unique_lock lock(m_mutex);
    if (m_state == State::Stopped) {
        return;
    }
    if (m_state == State::Running) {
        m_state = State::Stopping;
        m_stopRequested = true;
        // Run off and quit on before the stop event wakes the procedure, so a
        // pass ended by the stop finds the quit at once instead of starting
        // another pass (and seeing the stop again).
        m_runEvent.Reset();
        m_quitEvent.Set();
        m_stopEvent.Set();
    }
    if (m_thread.IsCurrentThread()) {
        return;  // a thread cannot join itself
    }
    const std::shared_ptr<platform::Event> exited = m_exited;
    lock.unlock();
    WaitThreadPumping(*exited);
    lock.lock();
    FinishLocked(exited);
}

void ThreadCtrl::FinishLocked(const std::shared_ptr<platform::Event>& exited) {
    // Another caller may have joined this thread, and perhaps started a new one,
    // while we waited without the lock.
    if (m_state == State::Stopped || m_exited != exited) {
        return;
    }
    m_thread.Join();  // quick: the procedure has returned
    m_state = State::Stopped;
    m_running = false;
}

bool ThreadCtrl::WaitForWork() {
    return platform::WaitAny({&m_runEvent, &m_quitEvent}, platform::kInfinite) == 0;
}
