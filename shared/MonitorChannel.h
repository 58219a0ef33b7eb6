// The loopback monitor channel of the two processing libraries.
//
// Each library owns one channel: a UDP socket bound to 127.0.0.1 and the
// library's local monitor port, sending its text reports (GBK) to 127.0.0.1
// and its report port. An outside debug tool on the same machine receives the
// reports and may send commands back. A poll takes at most one datagram
// without waiting; a datagram from 127.0.0.1 is printed to standard output,
// echoed to its sender as a whole 1024-byte buffer and parsed for the two
// commands:
//   "$" + 4 unchecked bytes + "sysmode,"   -> byte 13 is the system-mode character
//   "$" + 4 unchecked bytes + "debugmode," -> bytes 15.. set the 15-bit curve mask:
//       bit 3k+j (k = 0..4, j = 0..2) is the low bit of byte 15 + 4k + j, so
//       "$abcddebugmode,111 000 101 000 111" gives 0x7147.
// What a library reports and what it does with a command is its own business.
//
// The channel is used from one thread at a time (each library's calling
// thread); it takes no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Socket.h"

// Local (bound) and report (destination) ports on 127.0.0.1.
struct MonitorPorts {
    std::uint16_t local;
    std::uint16_t report;
};
inline constexpr MonitorPorts kDetectMonitorPorts{5679, 5678};
inline constexpr MonitorPorts kSideScanMonitorPorts{5681, 5680};

// Size of the receive buffer; a datagram is received into a zeroed buffer of
// this size and the whole buffer is echoed.
inline constexpr std::size_t kMonitorDatagramSize = 1024;

enum class MonitorCommandKind {
    None,       // not a command (only echoed)
    SysMode,    // "sysmode,": sysModeChar holds byte 13
    DebugMode,  // "debugmode,": debugMask holds the new 15-bit mask
};

struct MonitorCommand {
    MonitorCommandKind kind = MonitorCommandKind::None;
    char sysModeChar = 0;
    std::uint32_t debugMask = 0;
};

// Parses a received datagram; bytes at or beyond `len` read as zero (the
// datagram sits in a zeroed buffer). Never reads past data[len - 1].
MonitorCommand ParseMonitorCommand(const std::uint8_t* data, std::size_t len);

// Only the local debug tool may talk to the channel: the sender must be 127.0.0.1.
bool IsMonitorSender(const platform::Ipv4Endpoint& from);

// What one poll found.
struct MonitorPollResult {
    bool received = false;          // a datagram from 127.0.0.1 was handled
    platform::Ipv4Endpoint from;
    std::size_t length = 0;         // its length in bytes (at most 1024)
    MonitorCommand command;
};

class DebugMonitorChannel {
public:
    DebugMonitorChannel() = default;
    DebugMonitorChannel(const DebugMonitorChannel&) = delete;
    DebugMonitorChannel& operator=(const DebugMonitorChannel&) = delete;

    // Creates the socket and binds it to 127.0.0.1:ports.local (non-blocking);
    // reports go to 127.0.0.1:ports.report. When that port is taken the
    // channel logs the failed bind once (standard error) and works from a free
    // loopback port instead. A socket that cannot be created leaves the
    // channel closed. Reopening closes first.
    bool Open(MonitorPorts ports);
    bool IsOpen() const { return m_socket.IsValid(); }
    void Close() { m_socket.Close(); }

    // Sends `utf8Text` converted to GBK as one datagram (no terminating zero)
    // to the report port. False when closed or not sent.
    bool SendReport(std::string_view utf8Text);

    // Handles at most one waiting datagram without waiting. A datagram from
    // another sender, or one longer than 1024 bytes, is dropped unanswered;
    // any receive failure ends the poll silently. A handled datagram is
    // printed as "Received datagram from <address>--<text>\n" (text up to its
    // first zero byte, at most its length), echoed and parsed.
    MonitorPollResult Poll();

    // Port actually bound (0 when closed); for tests and diagnostics.
    std::uint16_t LocalPort() const;

private:
    platform::Socket m_socket;
    platform::Ipv4Endpoint m_report;
};

// Paces a periodic report: the first one is always due, a later one once
// more than the interval has passed since the last one taken. Times in ns
// from the caller's clock (platform::CurrentClock() in the libraries).
class ReportIntervalGate {
public:
    explicit ReportIntervalGate(std::int64_t intervalNs) : m_intervalNs(intervalNs) {}
    // True (and records nowNs as the last report) when a report is due.
    bool TakeIfDue(std::int64_t nowNs);

private:
    std::int64_t m_intervalNs;
    bool m_taken = false;
    std::int64_t m_lastNs = 0;
};
