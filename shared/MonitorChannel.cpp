/*
 * Parses, answers and paces the loopback monitor traffic. Open binds the UDP socket, and
 * SendReport converts text to GBK and sends it to the report port. Poll receives one datagram into
 * a zeroed 1024-byte buffer, prints it, echoes the whole buffer and passes it to
 * ParseMonitorCommand. That parser reads fixed offsets through ByteAt, so bytes past the datagram
 * count as zero. ReportIntervalGate decides when the next periodic report is due.
 */
#include "shared/MonitorChannel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Text.h"

using platform::Ipv4Endpoint;

namespace {

// The text after '$' and the four unchecked bytes starts at byte 5: "sysmode," fills bytes 5 to
// 12, so its character is byte 13, and "debugmode," fills bytes 5 to 14, so the flags start at
// byte 15.
constexpr std::size_t kCommandStart = 5;       // bytes 1..4 are not checked
constexpr std::size_t kSysModeCharAt = 13;
constexpr std::size_t kDebugFlagsAt = 15;
constexpr int kDebugGroups = 5;
constexpr int kDebugFlagsPerGroup = 3;
constexpr std::size_t kDebugGroupStride = 4;   // three flags and a separator

// Byte i of the datagram as it sits in its zeroed receive buffer.
std::uint8_t ByteAt(const std::uint8_t* data, std::size_t len, std::size_t i)
{
    return i < len ? data[i] : 0;
}

bool HasTextAt(const std::uint8_t* data, std::size_t len, std::size_t at, std::string_view text)
{
    // A datagram shorter than at + text.size() fails, because the bytes past it read as zero and
    // the command text holds no zero byte.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ByteAt(data, len, at + i) != static_cast<std::uint8_t>(text[i]))
            return false;
    }
    return true;
}

std::uint32_t ParseDebugMask(const std::uint8_t* data, std::size_t len)
{
    std::uint32_t mask = 0;
    for (int k = 0; k < kDebugGroups; ++k) {
        for (int j = 0; j < kDebugFlagsPerGroup; ++j) {
            const std::size_t at = kDebugFlagsAt + kDebugGroupStride * k + j;
            // Only the low bit counts, so '1' (0x31) sets a flag and '0' (0x30) does not; group k
            // = 1, flag j = 2 reads byte 15 + 4 + 2 = 21 into bit 5.
            if (ByteAt(data, len, at) & 1u)
                mask |= 1u << (kDebugFlagsPerGroup * k + j);
        }
    }
    return mask;
}

// "Received datagram from <address>--<text>\n", the text cut at its first zero byte.
void PrintDatagram(const Ipv4Endpoint& from, const std::uint8_t* data, std::size_t len)
{
    const void* zero = std::memchr(data, 0, len);
    const std::size_t textLen =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : len;
    std::string line = "Received datagram from " + platform::FormatIpv4(from.addr) + "--";
    line.append(reinterpret_cast<const char*>(data), textLen);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

MonitorCommand ParseMonitorCommand(const std::uint8_t* data, std::size_t len)
{
    MonitorCommand cmd;
    if (ByteAt(data, len, 0) != '$')
        return cmd;
    if (HasTextAt(data, len, kCommandStart, "sysmode,")) {
        cmd.kind = MonitorCommandKind::SysMode;
        cmd.sysModeChar = static_cast<char>(ByteAt(data, len, kSysModeCharAt));
    } else if (HasTextAt(data, len, kCommandStart, "debugmode,")) {
        cmd.kind = MonitorCommandKind::DebugMode;
        cmd.debugMask = ParseDebugMask(data, len);
    }
    return cmd;
}

bool IsMonitorSender(const Ipv4Endpoint& from)
{
    return from.addr == platform::Ipv4Loopback();
}

namespace {

// Binds the channel's socket to 127.0.0.1:port. When the port is taken the
// channel must still report, so the socket takes a free loopback port instead
// (what an unbound socket gets at its first send, kept off the other
// interfaces); the failed bind is logged once, here.
bool BindLoopback(const platform::Socket& s, std::uint16_t port)
{
    const platform::IoResult bound = platform::Bind(s, Ipv4Endpoint{platform::Ipv4Loopback(), port});
    if (bound.Ok())
        return true;
    std::fprintf(stderr, "Monitor channel: bind to 127.0.0.1:%u failed (%s); reports go out from another port\n",
                 static_cast<unsigned>(port), std::strerror(bound.sysErrno));
    // Port 0 lets the system choose a free port, still bound only to 127.0.0.1.
    return platform::Bind(s, Ipv4Endpoint{platform::Ipv4Loopback(), 0}).Ok();
}

}  // namespace

bool DebugMonitorChannel::Open(MonitorPorts ports)
{
    // The old socket is closed first, and the new one is stored only after bind and non-blocking
    // mode succeed, so a failed reopen leaves the channel closed.
    m_socket.Close();
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Udp);
    if (!s.IsValid())
        return false;
    if (!BindLoopback(s, ports.local))
        return false;
    if (!platform::SetNonBlocking(s))
        return false;
    m_socket = std::move(s);
    m_report = Ipv4Endpoint{platform::Ipv4Loopback(), ports.report};
    return true;
}

bool DebugMonitorChannel::SendReport(std::string_view utf8Text)
{
    if (!IsOpen())
        return false;
    const std::string gbk = platform::Utf8ToGbk(utf8Text);
    const platform::IoResult r = platform::SendTo(m_socket, gbk.data(), gbk.size(), m_report);
    // Success needs every converted byte sent; the GBK length, not the UTF-8 length, is what is
    // compared.
    return r.Ok() && r.bytes == gbk.size();
}

MonitorPollResult DebugMonitorChannel::Poll()
{
    MonitorPollResult result;
    if (!IsOpen())
        return result;
    // ParseMonitorCommand reads missing bytes as zero, and that depends on this buffer being
    // zeroed.
    std::uint8_t buf[kMonitorDatagramSize] = {};
    const platform::DatagramResult d = platform::RecvFrom(m_socket, buf, sizeof buf);
    if (!d.Ok() || d.Truncated() || !IsMonitorSender(d.from))
        return result;
    result.received = true;
    result.from = d.from;
    result.length = d.bytes;
    PrintDatagram(d.from, buf, d.bytes);
    // The echo sends all 1024 bytes whatever the datagram's length, and its result is not checked.
    platform::SendTo(m_socket, buf, sizeof buf, d.from);
    result.command = ParseMonitorCommand(buf, d.bytes);
    return result;
}

std::uint16_t DebugMonitorChannel::LocalPort() const
{
    Ipv4Endpoint local;
    return platform::LocalEndpoint(m_socket, local) ? local.port : 0;
}

bool ReportIntervalGate::TakeIfDue(std::int64_t nowNs)
{
    // The comparison is strict: with a 1,000,000,000 ns interval and the last report at 0, a call
    // at 1,000,000,000 is refused and one at 1,000,000,001 is due. Refused calls leave m_lastNs
    // unchanged.
    if (m_taken && nowNs - m_lastNs <= m_intervalNs)
        return false;
    m_taken = true;
    m_lastNs = nowNs;
    return true;
}
