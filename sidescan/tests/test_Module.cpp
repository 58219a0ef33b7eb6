// The built module Flankora.so as the main program sees it: loaded by path,
// its five C exports and nothing else, the monitor channel it opens at load
// on 127.0.0.1:5681 reporting to 127.0.0.1:5680.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/Socket.h"
#include "shared/MonitorChannel.h"
#include "shared/SideScanRecords.h"
#include "shared/SonarFirstBlock.h"

namespace {

using platform::Ipv4Endpoint;
using platform::Socket;

TEST(FlankoraModule, ExportsTheFiveEntryPointsOnly) {
    // Both fixed ports must be free: the report port becomes ours before the
    // module opens its channel on the local one (a running Tamsen holds them).
    Socket reports = Socket::Open(Socket::Kind::Udp);
    Socket probe = Socket::Open(Socket::Kind::Udp);
    if (!platform::Bind(reports, Ipv4Endpoint{platform::Ipv4Loopback(), kSideScanMonitorPorts.report}).Ok() ||
        !platform::Bind(probe, Ipv4Endpoint{platform::Ipv4Loopback(), kSideScanMonitorPorts.local}).Ok()) {
        GTEST_SKIP() << "127.0.0.1:5680 or :5681 is in use by another program";
    }
    probe.Close();

    void* module = dlopen(FLANKORA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const char* name : {"Flankora", "depth_select_filter", "sss_display_repro_m", "sss_display_repro_m_initialize",
                             "sss_display_repro_m_terminate"}) {
        EXPECT_NE(dlsym(module, name), nullptr) << name;
    }
    // Internal code, the platform layer and the monitor channel stay hidden.
    for (const char* name : {"_ZN8flankora13OnLibraryLoadE12MonitorPorts", "_ZN8platform13RoundHalfAwayEd",
                             "_ZN19DebugMonitorChannel4PollEv", "_ZN8flankora12ScaleSamplesEPKtS1_jPj"}) {
        EXPECT_EQ(dlsym(module, name), nullptr) << name;
    }

    const auto flankora = reinterpret_cast<FlankoraProc>(dlsym(module, "Flankora"));
    ASSERT_NE(flankora, nullptr);
    const std::uint32_t n = 1000;
    std::vector<std::uint8_t> header(firstblock::kSize, 0);
    std::vector<std::uint16_t> shift(n, 0), port(n, 500), stbd(n, 700);
    std::vector<std::uint8_t> portIndex(n, 7), stbdIndex(n, 255);
    for (std::uint32_t i = 300; i < n; ++i) port[i] = stbd[i] = 20000;
    std::vector<SideScanItem> items(n);
    const SideScanInput in{header.data(), n, shift.data(), n, port.data(), stbd.data(), portIndex.data(),
                           stbdIndex.data()};
    SideScanOutput out{0, 1, 2, items.data()};

    // A tool on the loopback interface sends a datagram to the module's port.
    Socket tool = Socket::Open(Socket::Kind::Udp);
    ASSERT_TRUE(platform::Bind(tool, Ipv4Endpoint{platform::Ipv4Loopback(), 0}).Ok());
    const std::string hello = "hello";
    ASSERT_TRUE(platform::SendTo(tool, hello.data(), hello.size(),
                                 Ipv4Endpoint{platform::Ipv4Loopback(), kSideScanMonitorPorts.local})
                    .Ok());

    flankora(&in, &out);
    EXPECT_EQ(out.uItemCount, n);
    EXPECT_EQ(out.uReserved, 0u);
    EXPECT_EQ(out.uSpare, 2u);
    EXPECT_EQ(items[500].sPortIndex, 7);
    EXPECT_EQ(items[500].sStbdIndex, 255);
    EXPECT_GT(items[500].uPortValue, 0);

    // The report comes from 127.0.0.1:5681 to 127.0.0.1:5680.
    ASSERT_TRUE(platform::WaitReadable(reports, 2000));
    char buf[2048];
    const platform::DatagramResult report = platform::RecvFrom(reports, buf, sizeof buf);
    ASSERT_TRUE(report.Ok());
    EXPECT_EQ(report.from, (Ipv4Endpoint{platform::Ipv4Loopback(), kSideScanMonitorPorts.local}));
    EXPECT_EQ(std::string(buf, 9), "\xB5\xA5\xB4\xCE\xBA\xC4\xCA\xB1=");

    // And the tool got its datagram back as a whole 1024-byte buffer.
    ASSERT_TRUE(platform::WaitReadable(tool, 2000));
    const platform::DatagramResult echo = platform::RecvFrom(tool, buf, sizeof buf);
    ASSERT_TRUE(echo.Ok());
    EXPECT_EQ(echo.bytes, kMonitorDatagramSize);
    EXPECT_EQ(std::string(buf, 5), hello);
    // The module stays loaded, as it does in the main program.
}

}  // namespace
