// The external-control channel: its record splitter fed piece by piece, the
// controller-address check over loopback, and parameter blocks from the
// controller reaching a fake sonar head and peripheral unit.
#include "core/control/ExtCall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands/ExtParamBlocks.h"
#include "core/commands/tests/FakeDevices.h"
#include "core/config/ParamRecords.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "platform/Socket.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

using namespace platform;
using Bytes = std::vector<uint8_t>;
using fake_devices::FakePeer;
using fake_devices::WaitUntil;

namespace {

// A work-parameter record whose range field is `rangeM`, total length `size`.
Bytes WorkRecord(uint32_t rangeM, uint32_t size = kWorkParaBlockBytes, uint16_t flags = 0)
{
    // Builds the header for `size` bytes and the record type, then overwrites the flags field.
    // Fields are written only where the record is long enough, so a 120-byte record still carries
    // range, rate and the float at 116.
    Bytes r(size);
    uint32_t room = size;
    BuildPacketHeader(r.data(), room, size, REC_EXT_WORKPARA);
    WriteU16LE(&r[kPhOffFlags], flags);
    if (size >= 76) {
        WriteU32LE(&r[72], rangeM);
        WriteU32LE(&r[76], 20);  // maximum ping rate
    }
    if (size >= 120)
        WriteF32LE(&r[116], 1500.0f);
    // The trailer is written last, over the finished bytes; the bad-trailer case shows the
    // splitter rejects a record whose last byte is changed.
    WriteRecordTrailer(r.data(), size);
    return r;
}

Bytes PortRecord(uint32_t gnssBps)
{
    // Always the full port-block length; only the Gnss port and its rate are set, the rest stay
    // zero.
    Bytes r(kPortParaBlockBytes);
    uint32_t room = kPortParaBlockBytes;
    BuildPacketHeader(r.data(), room, kPortParaBlockBytes, REC_EXT_PORTPARA);
    WriteU32LE(&r[48], 3);         // Gnss com port
    WriteU32LE(&r[48 + 12], gnssBps);
    WriteRecordTrailer(r.data(), kPortParaBlockBytes);
    return r;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes WithTotalLength(Bytes r, uint32_t total)
{
    // Changes only the header's length field and leaves the trailer as built for the real size,
    // giving a header whose length is 0, too small or far too large.
    WriteU32LE(&r[kPhOffTotalLength], total);
    return r;
}

Bytes Garbage(std::size_t n)
{
    // A repeatable filler: byte i is (i*37+11) mod 256, so it starts 11, 48, 85.
    Bytes g(n);
    for (std::size_t i = 0; i < n; ++i)
        g[i] = static_cast<uint8_t>(i * 37 + 11);
    return g;
}

class ExtCallTest : public fake_devices::DeviceServerTest {
protected:
    void SetUp() override
    {
        DeviceServerTest::SetUp();
        // The device server reads the configuration: it stops while it changes.
        StopDeviceServer();
        // The listener gets a free loopback port, and the controller address is set to 127.0.0.1.
        m_extPort = fake_devices::FreeLoopbackPort();
        config_test::WriteText(Path("SystemCfg.ini"), fake_devices::LoopbackPeers(m_port) +
                                                          "[ExternalCallLISTEN]\nIP=127.0.0.1\nPORT=" +
                                                          std::to_string(m_extPort) +
                                                          "\n[ExternalCall]\nExternalCallIP=127.0.0.1\n");
        g_app.LoadSystemCfg();
        StartDeviceServer();
        // Each test starts from an empty work block.
        g_workParaBlock.Set(WorkParaBlock{});
    }
    void TearDown() override
    {
        // The listener is stopped before the reader, then the base class shuts down the rest.
        StopExtCallListen();
        StopExtCallRecv();
        DeviceServerTest::TearDown();
    }

    uint16_t m_extPort = 0;
};

}  // namespace

TEST_F(ExtCallTest, SplitterAppliesEveryCompleteBlockOnceAndResyncsAfterDamage)
{
    const Bytes good = WorkRecord(30);
    Bytes badTrailer = WorkRecord(40);
    badTrailer.back() ^= 0xFF;
    Bytes badVersion = WorkRecord(40);
    WriteU16LE(&badVersion[kPhOffVersion], 0x0101);
    struct Case {
        const char* name;
        std::vector<Bytes> pieces;
        int applied;
        uint32_t rangeM;  // of the stored block afterwards (0: none applied)
    };
    // Each case gets a fresh reader and a reset work block; applied sums ParseExtFrames over all
    // pieces, and rangeM is that of the last work block applied.
    const std::vector<Case> cases = {
        {"whole record", {good}, 1, 30},
        {"split in three", {Bytes(good.begin(), good.begin() + 10), Bytes(good.begin() + 10, good.begin() + 200),
                            Bytes(good.begin() + 200, good.end())}, 1, 30},
        {"split inside the magic", {Bytes(good.begin(), good.begin() + 2), Bytes(good.begin() + 2, good.end())}, 1,
         30},
        {"garbage in front", {Garbage(5000), good}, 1, 30},
        {"two in one piece, in order", {Cat({WorkRecord(40), good})}, 2, 30},
        {"bad trailer, then a good one", {badTrailer, good}, 1, 30},
        {"bad version is no header", {badVersion, good}, 1, 30},
        {"skip flag", {WorkRecord(40, kWorkParaBlockBytes, kPacketFlagSkip), good}, 1, 30},
        {"drop flag", {WorkRecord(40, kWorkParaBlockBytes, kPacketFlagDrop), good}, 1, 30},
        {"length 0", {WithTotalLength(WorkRecord(40), 0), good}, 1, 30},
        {"length 27", {WithTotalLength(WorkRecord(40), 27), good}, 1, 30},
        {"length huge", {WithTotalLength(WorkRecord(40), 0xFFFFFFF0u), good}, 1, 30},
        {"shorter than its block", {WorkRecord(40, 120), good}, 1, 30},
        {"incomplete", {Bytes(good.begin(), good.end() - 1)}, 0, 0},
        {"port block", {PortRecord(115200)}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_workParaBlock.Set(WorkParaBlock{});
        CFramedReader reader(ExtCallReaderConfig());
        int applied = 0;
        for (const Bytes& piece : c.pieces) {
            // Append must accept every piece; the largest input, 5000 garbage bytes then a record,
            // stays within the reader's 65,536 bytes.
            ASSERT_TRUE(reader.Append(piece.data(), piece.size()));
            applied += ParseExtFrames(reader);
        }
        EXPECT_EQ(c.applied, applied);
        // The port-block case applies one block without touching the work block, so rangeM stays 0
        // there.
        EXPECT_EQ(c.rangeM, g_workParaBlock.Get().rangeM);
    }
    // The last case's port block reaches the stored port parameters through ParseExtFrames alone,
    // with no connection.
    EXPECT_EQ(115200, g_portPara.Get().Gnss.comBps);
}

TEST_F(ExtCallTest, OnlyTheControllerAddressIsServedAndOthersAreClosedAtOnce)
{
    // The flag is global, so it is cleared first; an earlier test may have left it set.
    g_bExtCallLinkUp.store(false);
    StartExtCallListen();

    // The stranger is closed by the program, unread.
    FakePeer stranger;
    ASSERT_TRUE(stranger.Connect("127.0.0.2", 0, m_extPort));
    EXPECT_TRUE(stranger.ClosedByPeer());
    EXPECT_FALSE(g_bExtCallLinkUp.load());
    // Only InstallController starts the reader thread, so it must still be off.
    EXPECT_FALSE(ExtCallRecvRunning());

    FakePeer controller;
    ASSERT_TRUE(controller.Connect("127.0.0.1", 0, m_extPort));
    EXPECT_TRUE(WaitUntil([] { return g_bExtCallLinkUp.load() && ExtCallRecvRunning(); }));
    // 2 is the state LogExtCallNetNormal leaves; after the close, LogExtCallNetAbnormal leaves 1.
    EXPECT_EQ(2, g_statusBoard.Item(SE_EXT_CALL_NET).GetState());

    controller.Close();
    // Only the ConnectionLost path clears the flag, so this shows the close is seen as a loss.
    EXPECT_TRUE(WaitUntil([] { return !g_bExtCallLinkUp.load(); }));
    EXPECT_EQ(1, g_statusBoard.Item(SE_EXT_CALL_NET).GetState());
}

TEST_F(ExtCallTest, ControllerBlocksChangeTheParametersAndGoToTheDevicesAtOnce)
{
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    FakePeer unit;
    ConnectPeripheralUnit(unit);
    StartExtCallListen();
    FakePeer controller;
    ASSERT_TRUE(controller.Connect("127.0.0.1", 0, m_extPort));
    ASSERT_TRUE(WaitUntil([] { return g_bExtCallLinkUp.load(); }));

    // The work block arrives in two reads, with junk in front of it.
    const Bytes work = Cat({Garbage(100), WorkRecord(30)});
    // The split falls 50 bytes into the record, after the 100 garbage bytes, so the reader must
    // skip the junk and hold the first part.
    controller.Send(std::string(work.begin(), work.begin() + 150));
    controller.Send(std::string(work.begin() + 150, work.end()));
    // Reads up to parasync 1; the batch must begin with parasync 0, and sysrun shows the whole
    // sonar batch went out.
    const std::string batch = sonar.ReadThrough("$cmd,set,parasync,1*ff\r\n");
    EXPECT_EQ(0u, batch.find("$cmd,set,parasync,0*ff\r\n")) << batch;
    EXPECT_NE(std::string::npos, batch.find("$cmd,sysrun,1*ff\r\n")) << batch;
    EXPECT_EQ(30u, g_workParaBlock.Get().rangeM);
    // The range reaches both the stored block and the acquisition parameters.
    EXPECT_EQ(30u, g_acqParams.Get().rangeM);

    const Bytes port = PortRecord(57600);
    controller.Send(std::string(port.begin(), port.end()));
    // Any bytes at the unit show the port batch was sent.
    EXPECT_FALSE(unit.ReadUntil([](const std::string& s) { return !s.empty(); }).empty());
    EXPECT_EQ(57600, g_portPara.Get().Gnss.comBps);
    EXPECT_TRUE(sonar.ReadFor(100).empty()) << "the port block is not sent to the sonar";
}
