#pragma once
// The control block of a worker thread and its start/stop convention.
//
// A worker waits on {run, quit}: while run is signalled every wait gives one pass of
// work; once a stop resets run and sets quit, the wait reports quit and the worker
// releases what it owns (sockets and similar) and returns. A stop returns only after
// the worker's procedure has returned and its thread has been joined; on the GUI
// thread the wait keeps GUI events flowing through the pump hook meanwhile.
//
// Start and Stop of one block may be called from any thread, also at the same time:
// a start that finds a stop in progress waits for it to finish and then starts a
// fresh thread; two stops both return once the thread has ended. A worker that
// returns on its own counts as not running and can be started again.
//
// Typical worker:
//     void SonarRecvThreadProc(ThreadCtrl& ctrl) {
//         while (ctrl.WaitForWork()) { ...one pass... }
//         ...close the sockets the thread owns...
//     }
//     void StartSonarRecv() { g_sonarRecvCtrl.Start(SonarRecvThreadProc); }
//     void StopSonarRecv() { g_sonarRecvCtrl.Stop(); }

#include "platform/Event.h"
#include "platform/Thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// When the run event becomes signalled.
enum class RunEventStart {
    // Created signalled and set again before the thread begins (main program,
    // data-sending tool).
    SignalledAtCreation,
    // Created non-signalled and set once the thread has begun (firmware update tool).
    SetAfterBegin,
};

class ThreadCtrl {
public:
    using Proc = std::function<void(ThreadCtrl&)>;

    explicit ThreadCtrl(RunEventStart runStart = RunEventStart::SignalledAtCreation);
    ~ThreadCtrl();  // stops the thread
    ThreadCtrl(const ThreadCtrl&) = delete;
    ThreadCtrl& operator=(const ThreadCtrl&) = delete;

    // Starts `proc` on a new thread at below-normal priority. Does nothing and returns
    // false while a thread started here is still running its procedure; also false
    // when the system could not create a thread.
    bool Start(Proc proc);
    // Asks the thread to leave and waits until it has ended and been joined. Does
    // nothing when no thread runs. Called on the worker's own thread it only asks;
    // the next Start or Stop from another thread completes it.
    void Stop();
    // From a start until the procedure has returned.
    bool IsRunning() const { return m_running.load(); }

    // For the procedure: waits for {run, quit}; true means do one pass, false means a
    // stop was asked for: release the thread's resources and return.
    bool WaitForWork();
    // True once a stop was asked for, for long passes that should look at it.
    bool StopRequested() const { return m_stopRequested.load(); }
    // Signalled from the moment a stop is asked for until the next start: a pass
    // that waits for its data (a socket, a ring) waits on this event too, so a
    // stop never waits for the data or for the end of a pause.
    platform::Event& StopEvent() { return m_stopEvent; }

private:
    enum class State { Stopped, Running, Stopping };

    // Joins the thread whose end `exited` signals when it is still the current one.
    void FinishLocked(const std::shared_ptr<platform::Event>& exited);

    const RunEventStart m_runStart;
    platform::Event m_runEvent;
    platform::Event m_quitEvent;
    platform::Event m_stopEvent{platform::ResetMode::Manual, false};
    std::mutex m_mutex;  // guards the fields below
    State m_state = State::Stopped;
    platform::Thread m_thread;
    // Set when the current thread's procedure has returned; a fresh one per start, so
    // a restart never hides the end of an earlier thread from a waiting stop.
    std::shared_ptr<platform::Event> m_exited;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
};

// Waits until `event` is signalled (consuming it when it is auto-reset). On the thread
// that installed the GUI pump hook, the GUI events are pumped every millisecond while
// waiting; elsewhere it is a plain wait. It never gives up: a thread stop built on it
// never reports a thread stopped that is still running.
void WaitThreadPumping(platform::Event& event);
