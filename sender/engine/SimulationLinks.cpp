/*
 * Builds the datagram that switches the main program's data source and manages the three TCP links
 * to its simulation server. ConnectSimulation recreates the UDP control socket, sends the switch
 * and waits. It then opens the links in sonar, auxiliary, command order, each bound to the next
 * port of its own range. SendPayload and PollLinkStates touch a link's socket only under its
 * connection lock, while callers read the atomic linkUp flag without that lock.
 */
#include "sender/engine/SimulationLinks.h"

#include <chrono>
#include <thread>

#include "platform/ByteOrder.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace pingcaster {

namespace {

// How long one connect may take: three waits of half a second.
constexpr int kConnectTimeoutMs = 1500;
// Buffer sizes of an established stream connection and of the control socket.
constexpr int kStreamBufferBytes = 16 * 1024 * 1024;
// A full socket is waited on this long before the rest of a payload is dropped.
constexpr int kSendDeadlineMs = 5000;

// Source ports of the three links: sonar 10800-10899, auxiliary 10900-10999,
// command 11000-11099.
CSourcePortCounter& PortCounter(Link which)
{
    // Static, so every CSimulationLinks in the process shares these counters and they keep
    // advancing across reconnects; indexed by the Link value, sonar first.
    static CSourcePortCounter counters[3] = {{10800, 100}, {10900, 100}, {11000, 100}};
    return counters[static_cast<int>(which)];
}

void SleepMs(int ms)
{
    // Zero or negative waits return at once, which the tests use to skip the delays.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

std::array<uint8_t, kControlRecordBytes> BuildControlRecord(uint32_t argument)
{
    std::array<uint8_t, kControlRecordBytes> record{};
    uint32_t room = static_cast<uint32_t>(record.size());
    BuildPacketHeader(record.data(), room, kControlRecordBytes, REC_EXT_COMMAND);
    // The subcommand and its argument are written little-endian right after the packet header; the
    // trailer closes the 36 bytes.
    platform::WriteU32LE(&record[kPacketHeaderBytes], kSubcmdDataSource);
    platform::WriteU32LE(&record[kPacketHeaderBytes + 4], argument);
    WriteRecordTrailer(record.data(), kControlRecordBytes);
    return record;
}

uint16_t CSourcePortCounter::Take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    const uint16_t port = m_next;
    m_next = static_cast<uint16_t>(m_next + 1);
    // Compared as int: with first 10800 and span 100, the value after 10899 wraps to 10800.
    if (m_next == m_first + m_span)
        m_next = m_first;
    return port;
}

void SimulationConnection::CloseLocked()
{
    if (client.IsValid())
        platform::ShutdownBoth(client);
    client.Close();
    local = {};
    linkUp = false;
}

CSimulationLinks::CSimulationLinks(SimulationEndpoints endpoints, LinkErrorSink onError)
    : m_endpoints(endpoints), m_onError(std::move(onError))
{
}

CSimulationLinks::~CSimulationLinks()
{
    // Command, auxiliary, sonar: the order the dialog closes them in.
    for (Link which : {Link::Cmd, Link::Aux, Link::Sonar}) {
        SimulationConnection& c = Conn(which);
        std::lock_guard<std::mutex> guard(c.lock);
        c.CloseLocked();
    }
}

void CSimulationLinks::Report(const std::string& text) const
{
    if (m_onError)
        m_onError(text);
}

void CSimulationLinks::SendControlRecord(uint32_t argument)
{
    const auto record = BuildControlRecord(argument);
    std::lock_guard<std::mutex> guard(m_controlLock);
    // Without a control socket, the switch is not sent and nothing is reported.
    if (!m_control.IsValid())
        return;
    platform::SendTo(m_control, record.data(), record.size(), {m_endpoints.host, m_endpoints.controlPort});
}

bool CSimulationLinks::OpenLink(Link which)
{
    SimulationConnection& c = Conn(which);
    std::lock_guard<std::mutex> guard(c.lock);
    // Any previous connection of this link is closed first, so a reconnect replaces it.
    c.CloseLocked();
    c.peer = {m_endpoints.host, m_endpoints.serverPort};
    c.client = platform::Socket::Open(platform::Socket::Kind::Tcp);
    if (!c.client.IsValid()) {
        Report("Socket Error");
        return false;
    }
    // The port is taken before binding, so a failed bind or connect still moves the range on and
    // the next attempt uses the next port.
    const platform::Ipv4Endpoint local{m_endpoints.host, PortCounter(which).Take()};
    if (!platform::Bind(c.client, local).Ok()) {
        Report("Bind Error");
        c.CloseLocked();
        return false;
    }
    c.local = local;
    // A failed buffer-size call is treated like a failed connect; linkUp is set only after all
    // three calls succeed.
    if (!platform::ConnectWithTimeout(c.client, c.peer, kConnectTimeoutMs).Ok() ||
        !platform::SetRecvBufferSize(c.client, kStreamBufferBytes) ||
        !platform::SetSendBufferSize(c.client, kStreamBufferBytes)) {
        c.CloseLocked();
        return false;
    }
    c.linkUp = true;
    return true;
}

bool CSimulationLinks::ConnectSimulation()
{
    {
        std::lock_guard<std::mutex> guard(m_controlLock);
        m_control = platform::Socket::Open(platform::Socket::Kind::Udp);
        // A socket that cannot be created is reported, but the connect goes on; the switch
        // datagram is then not sent and only the links are tried.
        if (!m_control.IsValid())
            Report("Creat Error");
        else if (platform::SetNonBlocking(m_control) && platform::SetRecvBufferSize(m_control, 65536))
            platform::SetSendBufferSize(m_control, 65536);
    }
    SendControlRecord(kSourceSimulation);
    SleepMs(m_endpoints.switchWaitMs);
    for (Link which : {Link::Sonar, Link::Aux, Link::Cmd}) {
        OpenLink(which);  // one failed link does not stop the others
        SleepMs(m_endpoints.betweenLinksMs);
    }
    return AllLinksUp();
}

void CSimulationLinks::ResetSimulation()
{
    SendControlRecord(kSourceDevice);
}

bool CSimulationLinks::AllLinksUp() const
{
    return LinkUp(Link::Sonar) && LinkUp(Link::Aux) && LinkUp(Link::Cmd);
}

std::size_t CSimulationLinks::SendPayload(Link which, const uint8_t* data, std::size_t len)
{
    SimulationConnection& c = Conn(which);
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.linkUp || !c.client.IsValid())
        return 0;
    // The connection lock stays held for the whole send, up to the 5 s deadline, so a poll or
    // close of this link waits; fewer bytes than len come back when the send fails.
    return platform::SendAll(c.client, data, len, kSendDeadlineMs).bytes;
}

void CSimulationLinks::PollLinkStates()
{
    uint8_t scratch[1024];
    for (Link which : {Link::Sonar, Link::Aux, Link::Cmd}) {
        SimulationConnection& c = Conn(which);
        std::lock_guard<std::mutex> guard(c.lock);
        if (!c.client.IsValid())
            continue;
        const platform::IoResult r = platform::Recv(c.client, scratch, sizeof scratch);
        // Data read marks the link up and zero bytes (the peer closed) marks it down; errors other
        // than a lost connection leave the flag as it was.
        if (r.Ok())
            c.linkUp = r.bytes > 0;
        else if (r.error == platform::SockErr::ConnectionLost)
            c.linkUp = false;
    }
}

void CSimulationLinks::CloseSonarAndAux()
{
    for (Link which : {Link::Sonar, Link::Aux}) {
        SimulationConnection& c = Conn(which);
        std::lock_guard<std::mutex> guard(c.lock);
        c.CloseLocked();
    }
}

uint16_t CSimulationLinks::LocalPort(Link which)
{
    SimulationConnection& c = Conn(which);
    std::lock_guard<std::mutex> guard(c.lock);
    return c.local.port;
}

}  // namespace pingcaster
