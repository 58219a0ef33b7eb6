/*
 * Tests the UDP command listener end to end over loopback. Records are built in the shared packet
 * layout (header, little-endian payload, trailer) and sent to the port that UdpCmdPort reports.
 * Sub-command 2 switches the data source; the tests watch this through g_devState and by probing
 * the simulation server's port. The sonar fixture connects a fake sonar head to the device server,
 * and sub-commands 0 and 1 are checked by the exact bytes it receives. Where nothing should
 * happen, the tests wait a fixed 200 or 300 ms before checking.
 */
#include "core/control/UdpCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/app/AppThreads.h"
#include "core/commands/AcqParams.h"
#include "core/commands/tests/FakeDevices.h"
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
    // Four bytes per word on top of the minimum record: two words give kRecordMinBytes + 8.
    const auto total = static_cast<uint32_t>(kRecordMinBytes + 4 * words.size());
    std::vector<uint8_t> r(total);
    uint32_t room = total;
    BuildPacketHeader(r.data(), room, total, REC_EXT_COMMAND);
    WriteU16LE(&r[kPhOffFlags], flags);
    for (std::size_t i = 0; i < words.size(); ++i)
        WriteU32LE(&r[kPacketHeaderBytes + 4 * i], words[i]);
    // The trailer is written last and is given the whole finished record, flags and words
    // included.
    WriteRecordTrailer(r.data(), total);
    return r;
}

template <typename Pred>
bool WaitFor(Pred pred)
{
    // About two seconds of 5 ms checks, plus a final check after the loop.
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
        // The switch starts its servers through the program's registry.
        PlugAcquisitionThreads(g_appThreads);
        // Port 0 lets the listener take a free port, which UdpCmdPort then reports.
        ASSERT_TRUE(StartUdpCmd(0));
        dst = {Ipv4Loopback(), UdpCmdPort()};
        ASSERT_NE(dst.port, 0);
    }
    void TearDown() override
    {
        // Returning to the device source stops the simulation server. It also leaves DS_DEVICE,
        // which the next test's "nothing changed" checks rely on.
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
    // Sub-command 2 with value 1 selects the simulation source; value 0 selects the device.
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
    // Flipping the last byte's low bit damages only the trailer.
    badTrailer.back() ^= 1;
    std::vector<uint8_t> zeroLength = Command({2, 1});
    WriteU32LE(&zeroLength[kPhOffTotalLength], 0);
    std::vector<uint8_t> huge = Command({2, 1});
    WriteU32LE(&huge[kPhOffTotalLength], 0xFFFFFFF0u);
    // {2} lacks its value word, two records carry the Drop or Skip flag, and seven text bytes form
    // no record at all.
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

namespace {

// Sub-commands 0 and 1 reach the sonar's command connection: a fake sonar
// head connected to the device server on loopback.
class UdpCommandToSonarTest : public fake_devices::DeviceServerTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the fake sonar connects to the device server it
        // starts.
        DeviceServerTest::SetUp();
        PlugAcquisitionThreads(g_appThreads);
        ASSERT_TRUE(StartUdpCmd(0));
        m_dst = {Ipv4Loopback(), UdpCmdPort()};
        ConnectSonarCommand(m_sonar);
    }
    void TearDown() override
    {
        StopUdpCmd();
        DeviceServerTest::TearDown();
    }
    void SendDatagram(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(SendTo(m_sender, bytes.data(), bytes.size(), m_dst).bytes, bytes.size());
    }
    Socket m_sender = Socket::Open(Socket::Kind::Udp);
    Ipv4Endpoint m_dst;
    fake_devices::FakePeer m_sonar;
};

// An outside-command record with the payload bytes as given.
std::vector<uint8_t> CommandWithPayload(const std::vector<uint8_t>& payload)
{
    // Same layout as Command, but the payload is copied byte for byte and the flags are left as
    // built.
    const auto total = static_cast<uint32_t>(kRecordMinBytes + payload.size());
    std::vector<uint8_t> r(total);
    uint32_t room = total;
    BuildPacketHeader(r.data(), room, total, REC_EXT_COMMAND);
    std::copy(payload.begin(), payload.end(), r.begin() + kPacketHeaderBytes);
    WriteRecordTrailer(r.data(), total);
    return r;
}

TEST_F(UdpCommandToSonarTest, WorkParametersGoIntoTheBlockAndOutInOneBatch)
{
    // agcMode and gain are not in the payload. They appear as the first values of agcpara (1) and
    // gainrange (30).
    g_acqParams.Update([](AcqParamBlock& a) {
        a.agcMode = 1;
        a.gain = 30;
        a.reserveValue.clear();
    });
    std::vector<uint8_t> payload(96, 0);
    WriteU32LE(&payload[0], 0);
    payload[11] = 3;                       // view option
    payload[12] = 5;                       // upload value 2
    payload[13] = 4;                       // upload value 1
    WriteU16LE(&payload[14], 513);         // array selection
    // emitbeamwidth shows the high word first in lowercase hex, so 0x01234567 and 0x89ABCDEF
    // become 0123456789abcdef.
    WriteU32LE(&payload[56], 0x89ABCDEFu); // emit beam mask, low word first
    WriteU32LE(&payload[60], 0x01234567u);
    payload[72] = 2;                       // debug value
    payload[73] = 0xEE;                    // not used
    for (int i = 0; i < 5; ++i)
        WriteU16LE(&payload[74 + 2 * i], static_cast<uint16_t>(100 + i));
    WriteU16LE(&payload[84], 77);          // second gain-range value
    for (int i = 88; i < 96; ++i)
        payload[i] = 0xEE;                 // not used
    SendDatagram(CommandWithPayload(payload));

    // The batch is framed by parasync 0 and 1. uploadpara lists byte 13 (4) before byte 12 (5),
    // and no 0xEE byte appears.
    const std::string expected = "$cmd,set,parasync,0*ff\r\n"
                                 "$cmd,set,emitbeamwidth,0123456789abcdef*ff\r\n"
                                 "$cmd,set,uploadpara,4,5*ff\r\n"
                                 "$cmd,set,arraysel,513*ff\r\n"
                                 "$cmd,set,debug,2*ff\r\n"
                                 "$cmd,set,agcpara,1,100,101,102,103,104*ff\r\n"
                                 "$cmd,set,gainrange,30,77*ff\r\n"
                                 "$cmd,set,reserve,2+00+0000331*ff\r\n"
                                 "$cmd,set,parasync,1*ff\r\n";
    // Reads up to the closing parasync,1 sentence, so the whole batch is compared.
    EXPECT_EQ(m_sonar.ReadThrough("$cmd,set,parasync,1*ff\r\n"), expected);
    const AcqParamBlock a = g_acqParams.Get();
    EXPECT_EQ(a.viewOption, 3);
    EXPECT_EQ(a.uploadPara1, 4u);
    EXPECT_EQ(a.uploadPara2, 5u);
    EXPECT_EQ(a.arraySel, 513u);
    EXPECT_EQ(a.emitBeamMask, 0x0123456789ABCDEFull);
    EXPECT_EQ(a.debugValue, 2u);
    EXPECT_EQ(a.agcPara, (std::array<uint16_t, 5>{100, 101, 102, 103, 104}));
    EXPECT_EQ(a.gainRange2, 77);
    EXPECT_EQ(a.viewIntervalMs, 90u);

    // One byte short of the fields: nothing is taken or sent.
    payload.pop_back();
    // The value 9 marks the short record; viewOption still being 3 shows nothing was taken.
    payload[11] = 9;
    SendDatagram(CommandWithPayload(payload));
    EXPECT_EQ(m_sonar.ReadFor(300), "");
    EXPECT_EQ(g_acqParams.Get().viewOption, 3);
}

TEST_F(UdpCommandToSonarTest, RawTextGoesOutAsItStandsAndAnEmptyOneSendsNothing)
{
    // A NUL, 0x01 and 0xFF follow the sentence, and they must arrive unchanged rather than being
    // cut off at the NUL.
    const std::string text = std::string("$cmd,get,info*ff\r\n") + '\0' + "\x01\xFF";
    std::vector<uint8_t> payload = {1, 0, 0, 0};
    payload.insert(payload.end(), text.begin(), text.end());
    // An empty pass-through first, then the text, in one datagram.
    std::vector<uint8_t> both = CommandWithPayload({1, 0, 0, 0});
    const std::vector<uint8_t> withText = CommandWithPayload(payload);
    both.insert(both.end(), withText.begin(), withText.end());
    SendDatagram(both);
    // The empty record yields nothing, so exactly the text arrives.
    EXPECT_EQ(m_sonar.ReadUntil([&](const std::string& s) { return s.size() >= text.size(); }), text);
    SendDatagram(CommandWithPayload({1, 0, 0, 0}));
    EXPECT_EQ(m_sonar.ReadFor(300), "");
}

}  // namespace
