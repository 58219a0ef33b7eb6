// Test support: the device server on loopback, and a fake sonar head
// (127.0.0.2) and peripheral unit (127.0.0.14) that connect to it from source
// ports in their configured ranges, send what a test gives them and collect
// what the program sends back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/commands/TextRecv.h"
#include "core/config/tests/ConfigTestSupport.h"
#include "core/link/DeviceLinks.h"
#include "core/link/DeviceServer.h"
#include "core/config/SystemConfig.h"
#include "platform/Clock.h"
#include "platform/Socket.h"

namespace fake_devices {

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform::SleepMs(1);
    }
    return true;
}

inline uint16_t FreeLoopbackPort() {
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Tcp);
    EXPECT_TRUE(platform::Bind(s, {platform::Ipv4Loopback(), 0}).Ok());
    platform::Ipv4Endpoint ep;
    EXPECT_TRUE(platform::LocalEndpoint(s, ep));
    return ep.port;
}

// The SystemCfg.ini text that puts the sonar head at 127.0.0.2 (data ports
// 25100-25199, command ports 25000-25099) and the peripheral unit at
// 127.0.0.14 (ports 25001-25099), the device server on 127.0.0.1:listenPort.
inline std::string LoopbackPeers(uint16_t listenPort) {
    return "[DEVICELISTEN]\nIP=127.0.0.1\nPORT=" + std::to_string(listenPort) +
           "\n[SONARDATA]\nIP=127.0.0.2\nPORTMIN=25100\nPORTMAX=25199\n"
           "[CMDDATA]\nIP=127.0.0.2\nPORTMIN=25000\nPORTMAX=25099\n"
           "[AUXDATA]\nIP=127.0.0.14\nPORTMIN=25001\nPORTMAX=25099\n";
}

// One peer of the device server.
class FakePeer {
public:
    // Connects from ip:port; a refused attempt is repeated while the server
    // is not listening yet.
    bool Connect(const char* ip, uint16_t port, uint16_t serverPort) {
        uint32_t addr = 0;
        if (!platform::ParseIpv4(ip, addr)) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            m_socket = platform::Socket::Open(platform::Socket::Kind::Tcp);
            if (!platform::Bind(m_socket, {addr, port}).Ok()) return false;
            if (platform::ConnectWithTimeout(m_socket, {platform::Ipv4Loopback(), serverPort}, 3000).Ok()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            platform::SleepMs(5);
        }
    }

    void Send(const std::string& bytes) {
        ASSERT_TRUE(platform::SendAll(m_socket, bytes.data(), bytes.size(), 2000).Ok());
    }

    // Everything that arrives until `done` holds for it, or the time is up.
    std::string ReadUntil(const std::function<bool(const std::string&)>& done, int timeoutMs = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done(m_received) && std::chrono::steady_clock::now() < end) {
            if (!platform::WaitReadable(m_socket, 20)) continue;
            char buf[8192];
            const platform::IoResult r = platform::Recv(m_socket, buf, sizeof buf);
            if (!r.Ok()) break;
            m_received.append(buf, r.bytes);
        }
        return Take();
    }
    // What arrives within `ms` milliseconds (to show that nothing does).
    std::string ReadFor(int ms) {
        return ReadUntil([](const std::string&) { return false; }, ms);
    }
    // Everything up to and including the first `end`.
    std::string ReadThrough(const std::string& end) {
        return ReadUntil([&end](const std::string& s) { return s.find(end) != std::string::npos; });
    }

    void Close() { m_socket.ShutdownAndClose(); }

    // Whether the other side closes the connection within `timeoutMs`.
    bool ClosedByPeer(int timeoutMs = 3000) {
        if (!platform::WaitReadable(m_socket, timeoutMs)) return false;
        char c = 0;
        const platform::IoResult r = platform::Recv(m_socket, &c, 1);
        return r.error == platform::SockErr::ConnectionLost ||
               (r.Ok() && r.bytes == 0);
    }

private:
    std::string Take() {
        std::string out;
        out.swap(m_received);
        return out;
    }

    platform::Socket m_socket;
    std::string m_received;
};

// A ConfigTest with the device server running on loopback.
class DeviceServerTest : public config_test::ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        m_port = FreeLoopbackPort();
        config_test::WriteText(Path("SystemCfg.ini"), LoopbackPeers(m_port));
        g_app.LoadSystemCfg();
        for (std::atomic<bool>* f : {&g_bSonarLinkUp, &g_bAuxLinkUp, &g_bCmdLinkUp}) f->store(false);
        StartDeviceServer();
    }
    void TearDown() override {
        StopDeviceServer();
        StopAuxRecv();
        StopCmdRecv();
        for (SonarConnection* c : {&g_sockConn_SONAR, &g_sockConn_AUX, &g_sockConn_CONTROL}) c->Close();
        ConfigTest::TearDown();
    }

    // The sonar's command link and the peripheral unit, connected and
    // installed.
    void ConnectSonarCommand(FakePeer& peer, uint16_t port = 25050) {
        ASSERT_TRUE(peer.Connect("127.0.0.2", port, m_port));
        ASSERT_TRUE(WaitUntil([] { return g_bCmdLinkUp.load() && g_sockConn_CONTROL.IsInstalled(); }));
    }
    void ConnectPeripheralUnit(FakePeer& peer, uint16_t port = 25050) {
        ASSERT_TRUE(peer.Connect("127.0.0.14", port, m_port));
        ASSERT_TRUE(WaitUntil([] { return g_bAuxLinkUp.load() && g_sockConn_AUX.IsInstalled(); }));
    }

    uint16_t m_port = 0;
};

}  // namespace fake_devices
