// Loopback peers of the network output for tests: a datagram receiver, a TCP
// client of the output server, and the wait until the server has installed
// that client.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/output/DataOutput.h"
#include "core/output/tests/OutputTestRecords.h"
#include "platform/Clock.h"
#include "platform/Socket.h"

namespace output_test {

inline constexpr int kWaitMs = 3000;

inline uint16_t FreeLoopbackPort() {
    platform::Socket probe;
    EXPECT_EQ(platform::TcpListen(probe, {platform::Ipv4Loopback(), 0}), platform::ListenFailure::None);
    platform::Ipv4Endpoint local;
    EXPECT_TRUE(platform::LocalEndpoint(probe, local));
    return local.port;
}

// A datagram socket on 127.0.0.1 that collects what the output sends it.
class UdpReceiver {
public:
    UdpReceiver() {
        m_socket = platform::Socket::Open(platform::Socket::Kind::Udp);
        EXPECT_TRUE(platform::Bind(m_socket, {platform::Ipv4Loopback(), 0}).Ok());
        platform::Ipv4Endpoint local;
        EXPECT_TRUE(platform::LocalEndpoint(m_socket, local));
        m_port = local.port;
    }
    uint16_t Port() const { return m_port; }
    // The next datagram, or empty when none came within timeoutMs.
    Bytes Next(int timeoutMs = kWaitMs) {
        if (!platform::WaitReadable(m_socket, timeoutMs)) return {};
        Bytes b(70000);
        const platform::DatagramResult r = platform::RecvFrom(m_socket, b.data(), b.size());
        b.resize(r.Ok() ? r.bytes : 0);
        return b;
    }
    // Everything that arrives until nothing more comes for quietMs.
    std::vector<Bytes> All(int quietMs = 200) {
        std::vector<Bytes> all;
        for (Bytes b = Next(quietMs); !b.empty(); b = Next(quietMs)) all.push_back(std::move(b));
        return all;
    }

private:
    platform::Socket m_socket;
    uint16_t m_port = 0;
};

// A TCP client of the output server.
class TcpClient {
public:
    // Connects to 127.0.0.1:port, optionally with a small receive buffer set
    // before the connection (so the window it offers stays small).
    explicit TcpClient(uint16_t port, int receiveBuffer = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            m_socket = platform::Socket::Open(platform::Socket::Kind::Tcp);
            if (receiveBuffer > 0) platform::SetRecvBufferSize(m_socket, receiveBuffer);
            if (platform::ConnectWithTimeout(m_socket, {platform::Ipv4Loopback(), port}, 500).Ok()) return;
            platform::SleepMs(20);  // the server may not listen yet
        }
        ADD_FAILURE() << "cannot connect to the output server on port " << port;
    }
    // Up to `n` bytes, waiting up to timeoutMs for each read; fewer when the
    // stream ends or stalls.
    Bytes Read(std::size_t n, int timeoutMs = kWaitMs) {
        Bytes got;
        uint8_t buf[65536];
        while (got.size() < n && platform::WaitReadable(m_socket, timeoutMs)) {
            const platform::IoResult r = platform::Recv(m_socket, buf, std::min(sizeof buf, n - got.size()));
            if (!r.Ok() || r.bytes == 0) break;
            got.insert(got.end(), buf, buf + r.bytes);
        }
        return got;
    }
    // True when the server closed this connection (end of stream or reset).
    bool ClosedByServer(int timeoutMs = kWaitMs) {
        uint8_t buf[256];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!platform::WaitReadable(m_socket, 50)) continue;
            const platform::IoResult r = platform::Recv(m_socket, buf, sizeof buf);
            if (!r.Ok() && r.error != platform::SockErr::WouldBlock) return true;
        }
        return false;
    }
    void Close() { m_socket.Close(); }

private:
    platform::Socket m_socket;
};

// A small device-id style record with a marker, for the client-only path.
inline Bytes MarkerRecord(uint32_t marker) {
    Bytes r = FramedRecord(44, REC_DEVICE_ID);
    platform::WriteU32LE(r.data() + 24, marker);
    return r;
}

// Waits until the server has installed `client`: markers are sent until the
// latest one arrives there (markers sent before it was installed went to an
// earlier client or nowhere; those that reach it are consumed here).
inline bool WaitInstalled(CDataOutput& out, TcpClient& client) {
    static uint32_t marker = 1000;
    Bytes got;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Bytes m = MarkerRecord(++marker);
        out.SendDeviceIdToClient(m.data());
        const Bytes more = client.Read(44 * 100, 50);
        got.insert(got.end(), more.begin(), more.end());
        if (got.size() >= 44 && Bytes(got.end() - 44, got.end()) == m) return true;
    }
    return false;
}

// The whole records the output server's client received, read until nothing
// more comes for quietMs; a partial record at the end waits for the next call.
class RecordStream {
public:
    explicit RecordStream(TcpClient& client) : m_client(client) {}
    std::vector<Bytes> Records(int quietMs = 200) {
        for (Bytes more = m_client.Read(1 << 20, quietMs); !more.empty(); more = m_client.Read(1 << 20, quietMs))
            m_stream.insert(m_stream.end(), more.begin(), more.end());
        std::vector<Bytes> records;
        std::size_t at = 0;
        while (m_stream.size() - at >= kPacketHeaderBytes) {
            const uint32_t total = platform::ReadU32LE(m_stream.data() + at + kPhOffTotalLength);
            if (total < kRecordMinBytes || m_stream.size() - at < total) break;
            records.emplace_back(m_stream.begin() + static_cast<std::ptrdiff_t>(at),
                                 m_stream.begin() + static_cast<std::ptrdiff_t>(at + total));
            at += total;
        }
        m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(at));
        return records;
    }

private:
    TcpClient& m_client;
    Bytes m_stream;
};

}  // namespace output_test
