// A server's listening socket that is set up again while it fails, for the
// TCP servers of the acquisition core.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Socket.h"

// A server's listening socket, set up again about once a second while it fails.
// The first failure of a run of failures, and the recovery after one, are
// written to the main log.
class RetryListener {
public:
    // A port outside 1..65535 can never be listened on; it fails like a bind.
    RetryListener(const char* serverName, uint32_t addr, int32_t port)
        : m_name(serverName),
          m_local{addr, static_cast<uint16_t>(port)},
          m_portValid(port >= 1 && port <= 65535),
          m_portText(std::to_string(port)) {}

    // True when the socket is listening; otherwise one pass of the retry wait
    // (50 ms) has been spent or a setup attempt was made and failed.
    bool Ready();

    const platform::Socket& Socket() const { return m_socket; }
    void Close() {
        if (m_socket.IsValid()) m_socket.ShutdownAndClose();
    }

private:
    static constexpr uint32_t kPassMs = 50;
    static constexpr int kRetryPasses = 20;  // 20 x 50 ms between attempts

    std::string Where() const { return platform::FormatIpv4(m_local.addr) + ":" + m_portText; }

    const char* m_name;
    platform::Ipv4Endpoint m_local;
    bool m_portValid;
    std::string m_portText;
    platform::Socket m_socket;
    bool m_failing = false;
    int m_passesToWait = 0;
};
