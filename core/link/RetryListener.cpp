/*
 * Implements RetryListener::Ready as one polled step: it returns true for a live socket, spends
 * one 50 ms wait pass, or makes a listen attempt. It writes to the main log only when the listener
 * moves between failing and working.
 */
#include "core/link/RetryListener.h"

#include "core/app/MainLog.h"
#include "platform/Clock.h"

namespace {

// What went wrong when a listening socket could not be set up.
const char* FailureText(platform::ListenFailure f) {
    switch (f) {
        case platform::ListenFailure::Create: return "creating the socket failed";
        case platform::ListenFailure::Bind: return "bind failed";
        default: return "listen failed";
    }
}

}  // namespace

// Meant to be called in a loop: after a failure, the next 20 calls each sleep 50 ms before the
// next attempt, so attempts come about once a second.
bool RetryListener::Ready() {
    if (m_socket.IsValid()) return true;
    if (m_passesToWait > 0) {
        --m_passesToWait;
        platform::SleepMs(kPassMs);
        return false;
    }
    const char* failure = "the port is not valid";
    if (m_portValid) {
        const platform::ListenFailure f = platform::TcpListen(m_socket, m_local, 10);
        if (f == platform::ListenFailure::None) {
            // Recovery is logged only after a logged failure, so a first-time success writes
            // nothing.
            if (m_failing) g_mainLog.WriteLine(std::string(m_name) + " listening on " + Where());
            m_failing = false;
            return true;
        }
        failure = FailureText(f);
    }
    // m_failing keeps a run of failures to a single log line.
    if (!m_failing)
        g_mainLog.WriteLine(std::string(m_name) + " cannot listen on " + Where() + ": " + failure +
                            "; trying again every second");
    m_failing = true;
    m_passesToWait = kRetryPasses;
    return false;
}
