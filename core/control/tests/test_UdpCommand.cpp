#include "core/control/UdpCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/link/DeviceServer.h"
#include "core/runtime/DeviceState.h"
#include "platform/ByteOrder.h"
#include "platform/Socket.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

using namespace platform;

namespace {

std::vector<uint8_t> Command(std::vector<uint32_t> words, uint16_t flags = 0)
{
    const auto total = static_cast<uint32_t>(kRecordMinBytes + 4 * words.size());
    std::vector<uint8_t> r(total);
    uint32_t room = total;
    BuildPacketHeader(r.data(), room, total, REC_EXT_COMMAND);
    WriteU16LE(&r[kPhOffFlags], flags);
    for (std::size_t i = 0; i < words.size(); ++i)
        WriteU32LE(&r[kPacketHeaderBytes + 4 * i], words[i]);
    WriteRecordTrailer(r.data(), total);
    return r;
}

template <typename Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 400 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
}

// Whether the simulation server's port takes connections.
bool SimServerListens()
{
    Socket s = Socket::Open(Socket::Kind::Tcp);
    return ConnectWithTimeout(s, {Ipv4Loopback(), kSimServerPort}, 500).Ok();
}

class UdpCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartUdpCmd(0));
        dst = {Ipv4Loopback(), UdpCmdPort()};
        ASSERT_NE(dst.port, 0);
    }
    void TearDown() override
    {
        SwitchDataSource(false);
        StopDeviceServer();
        StopUdpCmd();
    }
    void SendDatagram(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(SendTo(sender, bytes.data(), bytes.size(), dst).bytes, bytes.size());
    }
    Socket sender = Socket::Open(Socket::Kind::Udp);
    Ipv4Endpoint dst;
};

}  // namespace

TEST_F(UdpCommandTest, SwitchesTheDataSourceAndTheSimulationServerWithIt)
{
    SendDatagram(Command({2, 1}));
    ASSERT_TRUE(WaitFor([] { return g_devState.GetDataSource() == DS_SIMULATION; }));
    EXPECT_TRUE(WaitFor(SimServerListens)) << "the simulation server listens while it is the source";

    SendDatagram(Command({2, 0}));
    ASSERT_TRUE(WaitFor([] { return g_devState.GetDataSource() == DS_DEVICE; }));
    EXPECT_TRUE(WaitFor([] { return !SimServerListens(); })) << "and only then";
}

TEST_F(UdpCommandTest, DamagedShortAndFlaggedRecordsDoNothingAndTheNextOneStillWorks)
{
    std::vector<uint8_t> badTrailer = Command({2, 1});
    badTrailer.back() ^= 1;
    std::vector<uint8_t> zeroLength = Command({2, 1});
    WriteU32LE(&zeroLength[kPhOffTotalLength], 0);
    std::vector<uint8_t> huge = Command({2, 1});
    WriteU32LE(&huge[kPhOffTotalLength], 0xFFFFFFF0u);
    const std::vector<std::vector<uint8_t>> ignored = {
        badTrailer, zeroLength, huge, Command({2}), Command({2, 1}, kPacketFlagDrop), Command({2, 1}, kPacketFlagSkip),
        {'g', 'a', 'r', 'b', 'a', 'g', 'e'},
    };
    for (const auto& d : ignored)
        SendDatagram(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(g_devState.GetDataSource(), DS_DEVICE);

    // Garbage in front of a good record in the same datagram.
    std::vector<uint8_t> mixed = {'R', 'V', 'N', 0, 1, 2, 3};
    const std::vector<uint8_t> good = Command({2, 1});
    mixed.insert(mixed.end(), good.begin(), good.end());
    SendDatagram(mixed);
    EXPECT_TRUE(WaitFor([] { return g_devState.GetDataSource() == DS_SIMULATION; }));
}

TEST(UdpCommand, ListensOnLoopbackOnly)
{
    ASSERT_TRUE(StartUdpCmd(0));
    Socket probe = Socket::Open(Socket::Kind::Udp);
    // A datagram to another local address of the machine does not reach the listener.
    const uint32_t other = Ipv4FromOctets(127, 0, 0, 2);
    const std::vector<uint8_t> r = Command({2, 1});
    SendTo(probe, r.data(), r.size(), {other, UdpCmdPort()});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(g_devState.GetDataSource(), DS_DEVICE);
    StopUdpCmd();
    EXPECT_EQ(UdpCmdPort(), 0);
}
