// The update engine against a scripted device over loopback.
#include "updater/engine/UpdateEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shared/EventLog.h"
#include "updater/engine/tests/FakeDevice.h"

using namespace updater;
using namespace updater_test;

namespace {

// The job's code and model match what the fake device reports on the happy path, so every check
// passes unless a script changes it.
constexpr uint32_t kIdCode = 4242;
constexpr const char* kModel = "KX310A";

class UpdateEngineTest : public ::testing::Test {
protected:
    // Each test gets free loopback ports. The source range is a single port, so the fake device
    // must connect from exactly `portLow`.
    void SetUp() override {
        m_link.deviceIp = platform::Ipv4Loopback();
        m_link.listenPort = FreePort();
        m_link.portLow = FreePort();
        m_link.portHigh = m_link.portLow;
    }

    UpdateJob Job(std::size_t bytes) {
        UpdateJob job;
        job.data = ImageData(bytes);
        job.idCode = kIdCode;
        job.model = kModel;
        job.version = 0x00090E02;  // V2.14.9
        // Matches the "Device flash size required:16" line the happy path expects.
        job.flashUnits = 16;
        return job;
    }

    void Start(std::size_t bytes) {
        // The listener starts before the job, so a device created right after `Start` finds it
        // open.
        m_engine.StartUpdateListen(m_link);
        m_engine.StartUpdater(Job(bytes));
    }

    bool WaitEnded() {
        return WaitFor([&] { return !m_engine.IsUpdaterRunning(); });
    }

    LinkParams m_link;
    RecordingView m_view;
    CEventLog m_log;
    // Declared last, so it is built after `m_view` and `m_log`, which it is handed, and destroyed
    // before them.
    CUpdateEngine m_engine{m_view, m_log, true, FastTimings()};
};

TEST_F(UpdateEngineTest, HappyPathSendsTheImageAndReportsEveryStep) {
    Start(5000);
    // Created only after `Start`, so the engine is already listening when the device connects.
    FakeDevice device(m_link.listenPort, m_link.portLow, {});
    ASSERT_TRUE(WaitFor([&] { return m_view.Saw("Update succeeded, please restart the device!\r\n"); }));
    ASSERT_TRUE(WaitEnded());
    // A fresh `Job(5000)` is compared, which relies on `ImageData` giving the same bytes for the
    // same size.
    EXPECT_EQ(device.Data(), *Job(5000).data);
    // After a success the engine returns to waiting for a device, with the buttons enabled again.
    EXPECT_EQ(m_engine.State(), kWaitDevice);
    EXPECT_TRUE(m_view.m_buttons.load());
    EXPECT_EQ(m_view.m_transfer.load(), 100);
    EXPECT_EQ(m_view.m_update.load(), kUpdateBarRange);

    // Commands echo the job: the remote command carries the data length 5000 and the code 4242.
    const std::vector<std::string> want = {
        "Wait for the device to connect!\r\n",
        "Device connected!\r\n",
        "$cmd,get,version,4242*ff\r\n",
        "Current firmware version:V1.2.14.9\r\n",
        "New firmware version:V2.14.9\r\n",
        "$cmd,get,devicetype,4242*ff\r\n",
        "Current device model:KX310A\r\n",
        "New device model:KX310A\r\n",
        "The device model is correct!\r\n",
        "$cmd,get,flashsize,4242*ff\r\n",
        "Current device flash size:16\r\n",
        "Device flash size required:16\r\n",
        "The flash size is correct!\r\n",
        "$cmd,set,remote,5000,4242*ff\r\n",
        "Current device identification code:4242\r\n",
        "New device identification code:4242\r\n",
        "Device identification code is correct!\r\n",
        std::string(kTransferHandshake) + "\r\n",
        "ack,info,wait,transfer\r\n",
        "ack,info,transfer,50%\r\n",
        "ack,info,transfer,complete\r\n",
        "Update succeeded, please restart the device!\r\n",
    };
    // The whole list must match, so any added, missing or reordered message fails.
    EXPECT_EQ(m_view.Messages(), want);
    // The listener and the receiver stay for a new update.
    EXPECT_TRUE(m_engine.IsListening());
    // Both workers stay up after success, so a second device can be served without restarting
    // them.
    EXPECT_TRUE(m_engine.IsReceiving());
}

// In each case the last command the device saw must be the one whose reply failed, showing nothing
// is sent after a mismatch. A refused remote set is reported as a data length mismatch.
TEST_F(UpdateEngineTest, MismatchEndsTheUpdateAndSendsNothingMore) {
    const struct {
        const char* name;
        DeviceScript script;
        const char* message;
        const char* lastCommand;
    } cases[] = {
        {"model", {.model = "KX7700"}, "Device model mismatch!\r\n", "$cmd,get,devicetype,4242*ff"},
        {"flash", {.flash = "016M"}, "Flash size mismatch!\r\n", "$cmd,get,flashsize,4242*ff"},
        {"code", {.codeOffset = 1}, "Device identification code mismatch!\r\n", "$cmd,set,remote,100,4242*ff"},
        {"seiderr", {.refuseRemote = true}, "Firmware data length mismatch!\r\n", "$cmd,set,remote,100,4242*ff"},
        {"failed", {.result = "failed"}, "Update failed!\r\n", kTransferHandshake.data()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `StopAll` ends the previous case's workers before new ports are taken. On the first pass
        // it runs with nothing started.
        m_engine.StopAll();
        SetUp();  // fresh ports for a fresh device
        Start(100);
        FakeDevice device(m_link.listenPort, m_link.portLow, c.script);
        ASSERT_TRUE(WaitFor([&] { return m_view.Saw(c.message); }));
        ASSERT_TRUE(WaitEnded());
        // `back()` needs at least one command, which every script here gets.
        EXPECT_EQ(device.Commands().back(), c.lastCommand);
        EXPECT_EQ(m_engine.State(), kWaitDevice);
        EXPECT_TRUE(m_view.m_buttons.load());
    }
}

TEST_F(UpdateEngineTest, SilentDeviceGetsTheCommandAgainAfterEachTimeout) {
    Start(100);
    FakeDevice device(m_link.listenPort, m_link.portLow, {.silent = true});
    // Two time-outs plus the first send means at least three commands are expected.
    ASSERT_TRUE(WaitFor([&] { return m_view.Count("Get version number timeout!\r\n") >= 2; }));
    ASSERT_TRUE(WaitFor([&] { return device.Commands().size() >= 3; }));
    // Every command is the version request, so the engine never moves past its first step while
    // the device stays silent.
    for (const std::string& command : device.Commands()) EXPECT_EQ(command, "$cmd,get,version,4242*ff");
    // Each time-out is followed by the command again.
    const auto messages = m_view.Messages();
    const auto first = std::find(messages.begin(), messages.end(), "Get version number timeout!\r\n");
    ASSERT_NE(first, messages.end());
    ASSERT_NE(first + 1, messages.end());
    // The first time-out message must be followed directly by the resent command in the log.
    EXPECT_EQ(*(first + 1), "$cmd,get,version,4242*ff\r\n");
    m_engine.StopAll();
    // `StopAll` ends the waiting updater, so it is reported stopped as soon as the call returns.
    EXPECT_FALSE(m_engine.IsUpdaterRunning());
}

TEST_F(UpdateEngineTest, LinkDropRacingAReplyIsReported) {
    Start(100);
    FakeDevice device(m_link.listenPort, m_link.portLow, {.closeAfterVersion = true});
    ASSERT_TRUE(WaitFor([&] {
        return m_view.Saw("Abnormal network connection! Please restart the device and reopen the file!\r\n");
    }));
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(m_engine.State(), kWaitDevice);
    // After the drop the link is down, and the engine is back to waiting for a device.
    EXPECT_FALSE(m_engine.IsLinkUp());
}

TEST_F(UpdateEngineTest, StopDuringTheRemoteUpdateEndsAndJoins) {
    Start(3000);
    // With `answerResult` false the device never reports a result, so the engine stays in the
    // remote update until stopped.
    FakeDevice device(m_link.listenPort, m_link.portLow, {.answerResult = false});
    ASSERT_TRUE(WaitFor([&] { return m_engine.State() == kRemoteUpdate; }));
    // Stopping here must end and join the updater, listener and receiver while a transfer is in
    // progress.
    m_engine.StopAll();
    EXPECT_FALSE(m_engine.IsUpdaterRunning());
    EXPECT_FALSE(m_engine.IsListening());
    EXPECT_FALSE(m_engine.IsReceiving());
    EXPECT_EQ(m_engine.State(), kWaitDevice);
    EXPECT_TRUE(m_view.m_buttons.load());
}

TEST_F(UpdateEngineTest, OnlyTheDeviceAddressAndPortRangeAreServed) {
    // Range [P+1, P+2] around a base P: P and P+3 are refused, both ends taken.
    uint16_t base = 0;
    for (int tries = 0; tries < 50 && !base; ++tries) {
        const uint16_t p = FreePort();
        // Keeping `p` below 65530 lets `base + 3` fit in 16 bits.
        if (p < 65530) base = p;
    }
    ASSERT_NE(base, 0);
    m_link.portLow = base + 1;
    m_link.portHigh = base + 2;
    // The range is inclusive at both ends, and the address must match as well as the port.
    EXPECT_FALSE(IsDevicePeer(m_link, {platform::Ipv4Loopback(), static_cast<uint16_t>(base)}));
    EXPECT_TRUE(IsDevicePeer(m_link, {platform::Ipv4Loopback(), m_link.portLow}));
    EXPECT_TRUE(IsDevicePeer(m_link, {platform::Ipv4Loopback(), m_link.portHigh}));
    EXPECT_FALSE(IsDevicePeer(m_link, {platform::Ipv4Loopback(), static_cast<uint16_t>(base + 3)}));
    EXPECT_FALSE(IsDevicePeer(m_link, {platform::Ipv4FromOctets(127, 0, 0, 2), m_link.portLow}));

    m_engine.StartUpdateListen(m_link);
    for (uint16_t outside : {base, static_cast<uint16_t>(base + 3)}) {
        // `ConnectFrom` binds the given source port, so the engine sees the connection as coming
        // from that port.
        platform::Socket s = ConnectFrom(outside, m_link.listenPort);
        if (!s.IsValid()) continue;  // the port was taken meanwhile
        // 11 is the length of `"$ack,hello*"`.
        platform::SendAll(s, "$ack,hello*", 11, 1000);
        // A refused connection is closed by the tool.
        char byte;
        ASSERT_TRUE(WaitFor([&] {
            platform::WaitReadable(s, 50);
            const platform::IoResult r = platform::Recv(s, &byte, 1);
            // The refused connection is seen as closed by the peer, not merely as quiet.
            return r.error == platform::SockErr::ConnectionLost;
        }));
        EXPECT_FALSE(m_engine.IsLinkUp());
    }
    for (uint16_t inside : {m_link.portLow, m_link.portHigh}) {
        platform::Socket s = ConnectFrom(inside, m_link.listenPort);
        ASSERT_TRUE(s.IsValid());
        platform::SendAll(s, "$ack,hello*", 11, 1000);
        ASSERT_TRUE(WaitFor([&] { return m_engine.IsLinkUp(); }));
        // Closing this connection drops the link before the next port in the range is tried.
        s.ShutdownAndClose();  // the next one takes over
        ASSERT_TRUE(WaitFor([&] { return !m_engine.IsLinkUp(); }));
    }
}

TEST_F(UpdateEngineTest, AnImageOfNoBytesGoesStraightToTheTransferReports) {
    Start(0);
    FakeDevice device(m_link.listenPort, m_link.portLow, {});
    ASSERT_TRUE(WaitFor([&] { return m_view.Saw("Update succeeded, please restart the device!\r\n"); }));
    EXPECT_TRUE(device.Data().empty());
    // Index 3 follows the version, devicetype and flashsize requests. The remote set carries
    // length 0 and no data follows.
    EXPECT_EQ(device.Commands()[3], "$cmd,set,remote,0,4242*ff");
}

}  // namespace
