// The real Tamsen program, offscreen, driven from outside as the data-sending
// tool and a remote controller drive it: the tool's source-switch datagram on
// UDP 15699 opens the simulation server on 127.0.0.1:10721 and closes it
// again, and the remote-text "$cmd,quit" sentence ends the program through
// its ordered close, from the configured sender address only.

#include <gtest/gtest.h>

#include <string>

#include "core/link/DeviceServer.h"
#include "platform/Ini.h"
#include "platform/InstanceLock.h"
#include "platform/Socket.h"
#include "sender/engine/SimulationLinks.h"
#include "ui/tests/TamsenChild.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui_test;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kUdpCommandPort = 15699;

template <typename Condition>
bool WaitFor(Condition done, int timeoutMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

bool Listens(uint32_t address, uint16_t port) {
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Tcp);
    return platform::ConnectWithTimeout(s, {address, port}, 200).Ok();
}

bool SimServerListens() { return Listens(platform::Ipv4Loopback(), kSimServerPort); }

// One datagram from a socket bound to `from` (port chosen by the system).
void SendDatagram(uint32_t from, const void* bytes, std::size_t n, platform::Ipv4Endpoint to) {
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Udp);
    ASSERT_TRUE(platform::Bind(s, {from, 0}).Ok());
    ASSERT_EQ(platform::SendTo(s, static_cast<const uint8_t*>(bytes), n, to).bytes, n);
}

void SendSourceSwitch(uint32_t argument) {
    const auto record = pingcaster::BuildControlRecord(argument);
    SendDatagram(platform::Ipv4Loopback(), record.data(), record.size(), {platform::Ipv4Loopback(), kUdpCommandPort});
}

TEST(TamsenProgramControl, TheToolsSourceSwitchOpensAndClosesTheSimulationServerOnLoopback) {
    WorkingFolder w = WorkingFolder::Make();
    TamsenChild tamsen(w);
    ASSERT_TRUE(tamsen.WaitUntilServing(w.devicePort)) << Diagnostics(w);
    ASSERT_FALSE(SimServerListens()) << "the device is the source at start";

    SendSourceSwitch(pingcaster::kSourceSimulation);
    ASSERT_TRUE(WaitFor(SimServerListens)) << Diagnostics(w);
    // On the loopback address only: another local address of the machine
    // finds no listener.
    EXPECT_FALSE(Listens(platform::Ipv4FromOctets(127, 0, 0, 2), kSimServerPort));
    // The device server was stopped first.
    EXPECT_FALSE(CanConnect(w.devicePort));
    EXPECT_TRUE(tamsen.Running());

    SendSourceSwitch(pingcaster::kSourceDevice);
    EXPECT_TRUE(WaitFor([] { return !SimServerListens(); })) << Diagnostics(w);
    // The device server listens again.
    EXPECT_TRUE(WaitFor([&] { return CanConnect(w.devicePort); })) << Diagnostics(w);

    // A second switch to the simulation, then the close: the server goes with
    // the program.
    SendSourceSwitch(pingcaster::kSourceSimulation);
    ASSERT_TRUE(WaitFor(SimServerListens)) << Diagnostics(w);
    ASSERT_TRUE(tamsen.SignalAndWait(SIGTERM, 5000)) << Diagnostics(w);
    EXPECT_TRUE(tamsen.ExitedCleanly()) << Diagnostics(w);
    EXPECT_FALSE(SimServerListens());

    const std::string log = ReadText(w.dir / "Tamsen.vpj");
    const auto toSimulation = log.find("Data source: simulation input");
    const auto toDevice = log.find("Data source: device connections");
    ASSERT_NE(toSimulation, std::string::npos) << log;
    ASSERT_NE(toDevice, std::string::npos) << log;
    EXPECT_LT(toSimulation, toDevice);
}

TEST(TamsenProgramControl, RemoteQuitFromTheConfiguredSenderClosesTheProgramInOrder) {
    WorkingFolder w = WorkingFolder::Make();
    const auto remotePort = static_cast<uint16_t>(platform::IniGetInt(w.dir / "SystemCfg.ini", "REMOTECTRL", "LOCALPORT", 0));
    ASSERT_NE(remotePort, 0);
    TamsenChild tamsen(w);
    ASSERT_TRUE(tamsen.WaitUntilServing(w.devicePort)) << Diagnostics(w);
    const platform::Ipv4Endpoint remote{platform::Ipv4Loopback(), remotePort};
    const std::string quit = "$cmd,quit*ff\r\n";

    // From another address of the machine, and a longer command from the
    // right one: both are ignored.
    SendDatagram(platform::Ipv4FromOctets(127, 0, 0, 2), quit.data(), quit.size(), remote);
    const std::string longer = "$cmd,quitnow*ff\r\n";
    SendDatagram(platform::Ipv4Loopback(), longer.data(), longer.size(), remote);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(tamsen.Running()) << Diagnostics(w);

    // The quit split over two datagrams, from the configured sender.
    SendDatagram(platform::Ipv4Loopback(), quit.data(), 7, remote);
    SendDatagram(platform::Ipv4Loopback(), quit.data() + 7, quit.size() - 7, remote);
    ASSERT_TRUE(tamsen.WaitForExit(10000)) << "still running after the quit\n" << Diagnostics(w);
    EXPECT_EQ(tamsen.ExitCode(), 0) << Diagnostics(w);

    // The ordered close: the status log closed after it ran, the parameters
    // saved, the device port and the single-instance lock given back.
    const std::string status = ReadText(w.dir / "QMV.vpj");
    const auto run = status.find("INFO:RUN!");
    const auto close = status.find("INFO:CLOSE!");
    ASSERT_NE(run, std::string::npos) << status;
    ASSERT_NE(close, std::string::npos) << status;
    EXPECT_LT(run, close);
    EXPECT_EQ(close, status.rfind("INFO:CLOSE!"));
    const std::string params = ReadText(w.dir / "sonarConfigPara.ini");
    for (const char* section : {"RealTimePara", "SetedPara", "DisplayPara"})
        EXPECT_NE(params.find(std::string("[") + section + "]"), std::string::npos) << section;
    EXPECT_FALSE(CanConnect(w.devicePort));
    platform::InstanceLock lock;
    EXPECT_EQ(lock.Acquire(w.runtime, "Tamsen"), platform::InstanceLockResult::Acquired);
}

}  // namespace
