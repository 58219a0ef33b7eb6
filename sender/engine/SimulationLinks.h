// The data-sending tool's links to the main program: the datagram that switches
// its data source (UDP 15699) and the three stream connections to its
// simulation server (10721), recognised there by their source-port ranges.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/Socket.h"
#include "sender/engine/RecordFiles.h"

namespace pingcaster {

// Subcommand 2 of an outside command record: switch the data source.
inline constexpr uint32_t kSubcmdDataSource = 2;
inline constexpr uint32_t kSourceSimulation = 1;
inline constexpr uint32_t kSourceDevice = 0;
inline constexpr std::size_t kControlRecordBytes = 36;

// The 36-byte command record: header (type 7001, total length 36), u32 2,
// u32 argument, trailer.
std::array<uint8_t, kControlRecordBytes> BuildControlRecord(uint32_t argument);

// A source-port counter: each attempt takes the current value and advances it;
// after `span` values it starts again at the first.
class CSourcePortCounter {
public:
    CSourcePortCounter(uint16_t first, uint16_t span) : m_first(first), m_span(span), m_next(first) {}
    uint16_t Take();

private:
    const uint16_t m_first;
    const uint16_t m_span;
    uint16_t m_next;
    std::mutex m_lock;
};

// One stream connection. Every use of the socket happens under `lock`.
struct SimulationConnection {
    std::mutex lock;
    platform::Socket client;
    platform::Ipv4Endpoint local;
    platform::Ipv4Endpoint peer;
    std::atomic<bool> linkUp{false};

    // Shuts the socket down, closes it and marks the link down (lock held).
    void CloseLocked();
};

// The links carry the three raw streams, one each.
using Link = RawStream;

// Where the links go. The defaults are the main program's own; tests may move
// the ports.
struct SimulationEndpoints {
    uint32_t host = platform::Ipv4Loopback();
    uint16_t controlPort = 15699;
    uint16_t serverPort = 10721;
    int switchWaitMs = 1000;   // after the switch datagram, before connecting
    int betweenLinksMs = 100;  // after each connection attempt
};

// Errors the set-up reports to the user (texts as the tool shows them).
using LinkErrorSink = std::function<void(const std::string& text)>;

class CSimulationLinks {
public:
    explicit CSimulationLinks(SimulationEndpoints endpoints = {}, LinkErrorSink onError = {});
    ~CSimulationLinks();
    CSimulationLinks(const CSimulationLinks&) = delete;
    CSimulationLinks& operator=(const CSimulationLinks&) = delete;

    // Switches the main program to its simulation input, waits, then (re)opens
    // the three connections from their source-port ranges. True when all three
    // are up. Blocks for at least the two waits.
    bool ConnectSimulation();
    // Switches the main program back to its device connections; the streams
    // stay as they are.
    void ResetSimulation();

    bool AllLinksUp() const;
    bool LinkUp(Link which) const { return Conn(which).linkUp.load(); }
    bool SonarAndAuxUp() const { return LinkUp(Link::Sonar) && LinkUp(Link::Aux); }

    // Sends a whole payload on a link that is up, waiting while the socket is
    // full; a failed send drops the rest. Returns the bytes sent.
    std::size_t SendPayload(Link which, const uint8_t* data, std::size_t len);
    // Reads and drops what the main program sent on each link and updates the
    // link flags (anything read: up; closed or broken: down).
    void PollLinkStates();
    // Closes the sonar and auxiliary connections (the sender's end).
    void CloseSonarAndAux();

    // Bound source port of a link (0 when not connected); for diagnostics and tests.
    uint16_t LocalPort(Link which);

private:
    SimulationConnection& Conn(Link which) { return m_conns[static_cast<int>(which)]; }
    const SimulationConnection& Conn(Link which) const { return m_conns[static_cast<int>(which)]; }
    void SendControlRecord(uint32_t argument);
    bool OpenLink(Link which);
    void Report(const std::string& text) const;

    const SimulationEndpoints m_endpoints;
    const LinkErrorSink m_onError;
    std::array<SimulationConnection, 3> m_conns;
    std::mutex m_controlLock;
    platform::Socket m_control;
};

}  // namespace pingcaster
