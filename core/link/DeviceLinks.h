// The device connections: the sonar data, auxiliary-unit and sonar command
// links that the device server installs, and their twins on the simulation
// server.
//
// Each connection is one socket under its own lock and a one-byte link-up flag
// that is read and written without the lock. Every read, send, swap and close
// of the socket happens under the lock, so a receive thread's read never
// interleaves with the server replacing the socket. Closing follows one rule:
// clear the link-up flag, take the socket out under the lock (leaving the
// invalid handle), then shut it down and close it outside the lock.
//
// A receive thread waits for its connection with WaitForData instead of
// polling: it wakes when the socket has something to read (or fails), when the
// server installs or closes a socket, or when the thread is told to stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

#include "platform/Event.h"
#include "platform/Socket.h"

class SonarConnection {
public:
    explicit SonarConnection(std::atomic<bool>& linkUp) : m_linkUp(linkUp) {}
    SonarConnection(const SonarConnection&) = delete;
    SonarConnection& operator=(const SonarConnection&) = delete;

    // The connection's link-up flag (the g_b...LinkUp global).
    std::atomic<bool>& LinkUp() { return m_linkUp; }

    // One read of at most `cap` bytes under the lock. NotSocket while no socket
    // is installed.
    platform::IoResult Recv(void* buf, std::size_t cap) {
        std::lock_guard<std::mutex> lock(m_lock);
        return platform::Recv(m_socket, buf, cap);
    }

    // Waits up to timeoutMs until the installed socket has something to read
    // (or has hung up), without holding the lock meanwhile; with no socket
    // installed it just waits. True when there is something to read.
    bool WaitReadable(int timeoutMs);

    // Runs f(const platform::Socket&) under the lock and returns its result;
    // for sends and option changes. f must not take this lock again.
    template <typename F>
    decltype(auto) WithSocket(F&& f) {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::forward<F>(f)(static_cast<const platform::Socket&>(m_socket));
    }

    // The receive thread's pause: returns when the socket has data, an error or
    // a hang-up, when a socket is installed or closed, when `stop` is signalled,
    // or after `timeoutMs` (platform::kInfinite: no limit). With `socketToo`
    // false the socket itself is not watched (a dead connection that would wake
    // it at once): only the other reasons or the timeout end the pause.
    void WaitForData(platform::Event& stop, uint32_t timeoutMs, bool socketToo = true);

    // Makes `s` the connection's socket. The previous socket is shut down and
    // closed once the lock is released. The link-up flag is not touched.
    void Install(platform::Socket s);

    // Clears the link-up flag, takes the socket out under the lock, then shuts
    // it down and closes it. Nothing happens to the socket when none is installed.
    void Close();

    bool IsInstalled() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_socket.IsValid();
    }

private:
    std::mutex m_lock;
    platform::Socket m_socket;
    std::atomic<bool>& m_linkUp;
    platform::Event m_changed{platform::ResetMode::Auto};  // set by Install and Close
};

// Link-up flags: set when a connection is installed and on every successful
// read, cleared on connection loss and when the connection is closed.
extern std::atomic<bool> g_bSonarLinkUp;
extern std::atomic<bool> g_bAuxLinkUp;
extern std::atomic<bool> g_bCmdLinkUp;
extern std::atomic<bool> g_bSimSonarLinkUp;
extern std::atomic<bool> g_bSimAuxLinkUp;
extern std::atomic<bool> g_bSimCmdLinkUp;

// Device server connections.
extern SonarConnection g_sockConn_SONAR;    // sonar data
extern SonarConnection g_sockConn_AUX;      // auxiliary unit
extern SonarConnection g_sockConn_CONTROL;  // sonar command
// Simulation server connections.
extern SonarConnection g_sockSimConn_SONAR;
extern SonarConnection g_sockSimConn_AUX;
extern SonarConnection g_sockSimConn_CONTROL;
