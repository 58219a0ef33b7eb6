/*
 * Defines the six link-up flags and the six connections, each tied to its own flag. It implements
 * the socket swap, wait and close steps. Every install or close sets the changed event, which
 * wakes a receive thread paused in WaitForData.
 */
#include "core/link/DeviceLinks.h"

#include "platform/Clock.h"

std::atomic<bool> g_bSonarLinkUp{false};
std::atomic<bool> g_bAuxLinkUp{false};
std::atomic<bool> g_bCmdLinkUp{false};
std::atomic<bool> g_bSimSonarLinkUp{false};
std::atomic<bool> g_bSimAuxLinkUp{false};
std::atomic<bool> g_bSimCmdLinkUp{false};

SonarConnection g_sockConn_SONAR{g_bSonarLinkUp};
SonarConnection g_sockConn_AUX{g_bAuxLinkUp};
SonarConnection g_sockConn_CONTROL{g_bCmdLinkUp};
SonarConnection g_sockSimConn_SONAR{g_bSimSonarLinkUp};
SonarConnection g_sockSimConn_AUX{g_bSimAuxLinkUp};
SonarConnection g_sockSimConn_CONTROL{g_bSimCmdLinkUp};

void SonarConnection::Install(platform::Socket s) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::swap(m_socket, s);
    }
    // Set only after the swap, so a woken waiter finds the new socket in place.
    m_changed.Set();
    // `s` now holds the previous socket.
    if (s.IsValid()) s.ShutdownAndClose();
}

bool SonarConnection::WaitReadable(int timeoutMs) {
    platform::Socket watch;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The wait uses this duplicate outside the lock, so Install or Close can swap the socket
        // meanwhile.
        watch = platform::Duplicate(m_socket);
    }
    if (!watch.IsValid()) {
        // With no socket the full timeout still passes, so a caller's loop does not spin.
        platform::SleepMs(static_cast<uint32_t>(timeoutMs));
        return false;
    }
    return platform::WaitReadable(watch, timeoutMs);
}

void SonarConnection::WaitForData(platform::Event& stop, uint32_t timeoutMs, bool socketToo) {
    int fd = -1;
    if (socketToo) {
        std::lock_guard<std::mutex> lock(m_lock);
        fd = m_socket.Native();
    }
    // The descriptor may be replaced and closed meanwhile: the replacement sets
    // m_changed, which ends the wait whether it came before or during it.
    platform::WaitAnyOrReadable({&stop, &m_changed}, fd, timeoutMs);
}

void SonarConnection::Close() {
    // Cleared before the socket is removed, so readers see the link down first.
    m_linkUp.store(false);
    platform::Socket old;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::swap(m_socket, old);
    }
    m_changed.Set();
    if (old.IsValid()) old.ShutdownAndClose();
}
