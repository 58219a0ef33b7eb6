// The remote-text channel: the sentence parser and the sender check over
// loopback, with 127.0.0.2 as the foreign host.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/app/App.h"
#include "core/app/WindowTargets.h"
#include "core/config/SystemConfig.h"
#include "core/control/RemoteCtrl.h"
#include "platform/Socket.h"
#include "platform/WindowMessage.h"

namespace {

// Counts WM_REMOTE_QUIT messages that reach the main window target. It is atomic because the
// loopback test reads it while the channel is running.
std::atomic<int> g_quits{0};

class RemoteCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_quits = 0;
        // Every test starts with no pending text, so leftovers cannot complete a sentence.
        g_remotePendingText.clear();
        platform::RegisterWindowTarget(kMainWnd, [](unsigned msg, std::uintptr_t, std::intptr_t) {
            if (msg == WM_REMOTE_QUIT)
                ++g_quits;
        });
    }
    void TearDown() override
    {
        StopRemoteCtrl();
        platform::UnregisterWindowTarget(kMainWnd);
        g_remotePendingText.clear();
    }
};

TEST_F(RemoteCtrlTest, SentenceTable)
{
    struct Case {
        const char* text;
        int quits;
        const char* left;  // pending text afterwards
    };
    const std::string longJunk(65, 'x');
    const std::string longStart = "$cmd," + std::string(64, 'y');
    // Only the exact command "quit" counts, and both "*ff" and "*00" endings are accepted. An
    // unfinished sentence stays pending. Unmatched text of 16 characters is kept, but 65
    // characters of junk, or a 69-character unfinished sentence, is discarded.
    const Case cases[] = {
        {"$cmd,quit*ff\r\n", 1, ""},
        {"$cmd,quit,now*ff\r\n", 0, ""},
        {"$cmd,set,range*ff\r\n$cmd,quit*00\r\n", 1, ""},
        {"junk$cmd,stop*ff\r\n$cmd,qu", 0, "$cmd,qu"},
        {"$cmd,quit\r\n", 0, ""},                 // no "*": empty command
        {"$cmd,x $cmd,quit*ff\r\n", 1, ""},        // from the last "$"
        {"no sentence here", 0, "no sentence here"},
        {longJunk.c_str(), 0, ""},
        {longStart.c_str(), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_quits = 0;
        g_remotePendingText = c.text;
        ParseRemoteCmd();
        EXPECT_EQ(c.quits, g_quits.load());
        EXPECT_EQ(c.left, g_remotePendingText);
    }
}

TEST_F(RemoteCtrlTest, OnlyTheConfiguredLoopbackSenderIsHeard)
{
    uint32_t loopback = 0;
    ASSERT_TRUE(platform::ParseIpv4("127.0.0.1", loopback));
    // A free port for the channel.
    platform::Socket probe = platform::Socket::Open(platform::Socket::Kind::Udp);
    // Port 0 lets the system choose a free port. It is read back and the probe closed, so the
    // channel can bind that port.
    ASSERT_TRUE(platform::Bind(probe, {loopback, 0}).Ok());
    platform::Ipv4Endpoint ep;
    ASSERT_TRUE(platform::LocalEndpoint(probe, ep));
    probe.ShutdownAndClose();
    g_netSettings.RemoteCtrlLocalIp = loopback;
    g_netSettings.RemoteCtrlLocalPort = ep.port;
    StartRemoteCtrl();

    const std::string quit = "$cmd,quit*ff\r\n";
    const auto sendFrom = [&](const char* ip) {
        uint32_t addr = 0;
        ASSERT_TRUE(platform::ParseIpv4(ip, addr));
        platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Udp);
        ASSERT_TRUE(platform::Bind(s, {addr, 0}).Ok());
        ASSERT_TRUE(platform::SendTo(s, quit.data(), quit.size(), {loopback, ep.port}).Ok());
    };
    // Polls every 2 ms for up to 5 seconds, then checks once more.
    const auto waitQuits = [](int n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (g_quits.load() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return g_quits.load() >= n;
    };
    // The foreign host first: ignored, while the channel keeps answering.
    for (int i = 0; i < 3; ++i)
        sendFrom("127.0.0.2");
    sendFrom("127.0.0.1");
    ASSERT_TRUE(waitQuits(1));
    // The channel is stopped before counting. Exactly one quit shows that the three foreign
    // datagrams caused none.
    StopRemoteCtrl();
    EXPECT_EQ(1, g_quits.load());
}

}  // namespace
