// A data-source switch that arrives once the program's close has begun starts
// no server again: the close has stopped them, or is about to, and nothing
// would stop them afterwards. (The close cannot be undone in a process, so
// this is a test program of its own.)
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/app/AppThreads.h"
#include "core/config/SystemConfig.h"
#include "core/control/UdpCommand.h"
#include "core/link/DeviceServer.h"
#include "core/runtime/DeviceState.h"
#include "platform/Socket.h"

namespace {

bool Listens(uint16_t port)
{
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Tcp);
    return platform::ConnectWithTimeout(s, {platform::Ipv4Loopback(), port}, 500).Ok();
}

uint16_t FreePort()
{
    platform::Socket s;
    EXPECT_EQ(platform::TcpListen(s, {platform::Ipv4Loopback(), 0}), platform::ListenFailure::None);
    platform::Ipv4Endpoint local;
    EXPECT_TRUE(platform::LocalEndpoint(s, local));
    return local.port;
}

template <typename Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 400 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
}

TEST(SourceSwitchAtClose, StartsNoServerOnceTheCloseHasBegun)
{
    const uint16_t devicePort = FreePort();
    g_netSettings.DeviceListenIp = platform::Ipv4Loopback();
    g_netSettings.DeviceListenPort = devicePort;
    PlugAcquisitionThreads(g_appThreads);

    // Before the close each switch opens the server of its source.
    SwitchDataSource(true);
    ASSERT_TRUE(WaitFor([] { return Listens(kSimServerPort); }));
    SwitchDataSource(false);
    ASSERT_TRUE(WaitFor([&] { return Listens(devicePort); }));
    EXPECT_FALSE(Listens(kSimServerPort));

    // The close stops the device server; switches that come after it change
    // the source but bring no server back.
    ASSERT_TRUE(g_appThreads.BeginShutdown());
    StopDeviceServer();
    ASSERT_FALSE(Listens(devicePort));
    SwitchDataSource(true);
    EXPECT_EQ(g_devState.GetDataSource(), DS_SIMULATION);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Listens(kSimServerPort));
    SwitchDataSource(false);
    EXPECT_EQ(g_devState.GetDataSource(), DS_DEVICE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Listens(devicePort));
    StopSimServer();
    StopDeviceServer();
}

}  // namespace
