// The command-reply and auxiliary receive threads with a fake sonar head and
// peripheral unit on loopback: what is parsed, identified, recorded, handed on
// and reported (into the real recorders, writing into temporary folders); and
// their simulated twins behind the simulation server.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/MainLog.h"
#include "core/commands/CommandSeams.h"
#include "core/commands/TextRecv.h"
#include "core/commands/tests/FakeDevices.h"
#include "core/recorders/tests/RecorderTap.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/AuxDispatch.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"
#include "shared/ThreadCtrl.h"

using namespace std::string_literals;
using fake_devices::FakePeer;
using fake_devices::WaitUntil;

namespace {

struct Record {
    uint32_t type;
    std::string payload;
};

class TextRecvTest : public fake_devices::DeviceServerTest {
protected:
    void SetUp() override {
        DeviceServerTest::SetUp();
        g_mainLog.SetPath(File("Tamsen.vpj"));
        g_mainLog.Open();
        g_cmdPendingText.clear();
        g_simCmdPendingText.clear();
        g_infoStatus = SonarStatusStrings{};
        g_simInfoStatus = SonarStatusStrings{};
        g_sonarStatus.Set(SonarStatusStrings{});
        {
            std::lock_guard<std::mutex> lock(g_auxPendingLock);
            g_auxPendingText.clear();
        }
        g_acqParams.Update([](AcqParamBlock& a) { a.netOriSave = 1; });
        g_commandSeams = CommandSeams{};
        m_rawTap = std::make_unique<record_test::RecorderTap>(g_rawRecorder, ".ndf");
        m_procTap = std::make_unique<record_test::RecorderTap>(g_procRecorder, ".vrk");
        TakeAuxInfoQueue();
        for (StatusEntry e : {SE_AUX_NET, SE_CMD_NET, SE_SIM_CMD_NET, SE_NDF_SAVE}) g_statusBoard.Item(e).SetState(0);
    }
    void TearDown() override {
        StopDeviceServer();
        m_simServer.Stop();
        for (auto stop : {StopAuxRecv, StopCmdRecv, StopSimAuxRecv, StopSimCmdRecv}) stop();
        for (SonarConnection* c : {&g_sockSimConn_AUX, &g_sockSimConn_CONTROL, &g_sockSimConn_SONAR}) c->Close();
        g_commandSeams = CommandSeams{};
        m_rawTap.reset();
        m_procTap.reset();
        g_mainLog.Close();
        g_mainLog.SetPath("");
        DeviceServerTest::TearDown();
    }

    // What reached the raw and the processed recorder's files.
    static std::vector<Record> RecordsOf(record_test::RecorderTap& tap) {
        std::vector<Record> out;
        for (const record_test::Bytes& r : tap.Records()) {
            const PacketHeader h = ReadPacketHeader(r.data());
            EXPECT_EQ(r.size(), h.totalLength);
            out.push_back({h.recordType, std::string(reinterpret_cast<const char*>(r.data() + 24), r.size() - 28)});
        }
        return out;
    }
    std::vector<Record> Raw() { return RecordsOf(*m_rawTap); }
    std::vector<Record> Proc() { return RecordsOf(*m_procTap); }
    // What reached the sensor dispatcher: the chunks it took, then the text
    // it left pending.
    std::string Dispatched() {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const AuxInfoEntry& e : TakeAuxInfoQueue()) m_dispatched += e.chunk;
        std::lock_guard<std::mutex> pending(g_auxPendingLock);
        return m_dispatched + g_auxPendingText;
    }
    std::size_t PostsOf(unsigned msg) {
        std::size_t n = 0;
        for (const auto& p : Posts()) n += p.msg == msg;
        return n;
    }
    void StartSim() {
        m_simPort = fake_devices::FreeLoopbackPort();
        m_simServer.Start([port = m_simPort](ThreadCtrl& ctrl) { SimServerThreadProc(ctrl, port); });
    }

    std::mutex m_lock;
    std::unique_ptr<record_test::RecorderTap> m_rawTap;
    std::unique_ptr<record_test::RecorderTap> m_procTap;
    std::string m_dispatched;
    ThreadCtrl m_simServer;
    uint16_t m_simPort = 0;
};

// A devinfo reply in two reads with a zero byte: parsed when its line ends,
// the model identified, every read recorded as it arrived, the status shown.
TEST_F(TextRecvTest, CommandRepliesAreParsedIdentifiedAndRecorded) {
    config_test::WriteText(Path("KX7700.ini"), "[GAIN]\nGainMax=33\n");
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    const std::string part1 = "$info,devinfo,KX77";
    const std::string part2 = "00,SN1,Run,V1.2.\0" "14.9*5C\r\n"s;

    sonar.Send(part1);
    ASSERT_TRUE(WaitUntil([&] { return m_rawTap->Handled() == 1; }));
    EXPECT_EQ("", g_sonarStatus.Get().text[0]);
    sonar.Send(part2);
    ASSERT_TRUE(WaitUntil([] { return g_sonarStatus.Get().text[3] == "V1.2.14.9"; }));

    const SonarStatusStrings shown = g_sonarStatus.Get();
    EXPECT_EQ("KX7700", shown.text[0]);
    EXPECT_EQ("SN1", shown.text[1]);
    EXPECT_EQ("KX7700", g_app.m_strDeviceId.Get());
    EXPECT_EQ("V1.2.14.9", g_app.m_strFirmwareVersion.Get());
    ASSERT_TRUE(WaitUntil([] { return g_devState.GetDeviceModel() == 12; }));
    EXPECT_EQ(33, g_modelLimits.Get().GainMax);

    const std::vector<Record> raw = Raw();
    ASSERT_EQ(2u, raw.size());
    EXPECT_EQ(static_cast<uint32_t>(REC_RAW_CMD), raw[0].type);
    EXPECT_EQ(part1, raw[0].payload);
    EXPECT_EQ(part2, raw[1].payload);  // the zero byte included
    EXPECT_EQ(2u, Proc().size());
    EXPECT_EQ(2, g_statusBoard.Item(SE_CMD_NET).GetState());
    EXPECT_EQ(2, g_statusBoard.Item(SE_NDF_SAVE).GetState());
    EXPECT_TRUE(WaitUntil([&] { return PostsOf(WM_CHECK_FIRMWARE) == 2 && PostsOf(WM_DEVINFO_REFRESH) == 2; }));

    // The peer goes away: the link is down and reported; the sonar can send
    // nothing any more until it connects again.
    sonar.Close();
    EXPECT_TRUE(WaitUntil([] { return !g_bCmdLinkUp.load(); }));
    EXPECT_EQ(1, g_statusBoard.Item(SE_CMD_NET).GetState());
}

TEST_F(TextRecvTest, RecordingSwitchAndPushFailures) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    g_acqParams.Update([](AcqParamBlock& a) { a.netOriSave = 0; });
    sonar.Send("$info,bufstate,1,2,3,4,5,6*00\r\n");
    ASSERT_TRUE(WaitUntil([&] { return m_procTap->Handled() == 1; }));
    EXPECT_EQ(1u, Proc().size());
    EXPECT_TRUE(Raw().empty());
    EXPECT_EQ(3, g_statusBoard.Item(SE_NDF_SAVE).GetState());

    g_acqParams.Update([](AcqParamBlock& a) { a.netOriSave = 1; });
    m_rawTap->Restart(16);  // a ring too small for the record: the push finds it full
    sonar.Send("x");
    ASSERT_TRUE(WaitUntil([&] { return m_rawTap->Handled() == 1; }));
    EXPECT_TRUE(Raw().empty());
    ASSERT_TRUE(WaitUntil([] { return g_statusBoard.Item(SE_NDF_SAVE).GetState() == 1; }));
    g_mainLog.Close();
    EXPECT_NE(std::string::npos, config_test::ReadText(Path("Tamsen.vpj")).find("Cmd Ori Data Save Err!"));
    EXPECT_TRUE(Boxes().empty());  // the receive thread never waits on a box
}

TEST_F(TextRecvTest, AuxiliaryTextIsRecordedAndDispatched) {
    FakePeer unit;
    ConnectPeripheralUnit(unit);
    const std::string read = "$GPZDA,1*00\r\n\0\0$MARKTIME,COM1,2026,3,1,12,0,0,0*00\r\n"s;
    unit.Send(read);
    ASSERT_TRUE(WaitUntil([&] { return Dispatched().size() == read.size() - 2; }));
    EXPECT_EQ("$GPZDA,1*00\r\n$MARKTIME,COM1,2026,3,1,12,0,0,0*00\r\n", Dispatched());
    const std::vector<Record> raw = Raw();
    ASSERT_EQ(1u, raw.size());
    EXPECT_EQ(static_cast<uint32_t>(REC_RAW_AUX), raw[0].type);
    EXPECT_EQ(read, raw[0].payload);
    EXPECT_EQ(2, g_statusBoard.Item(SE_AUX_NET).GetState());

    // Text that the dispatcher leaves pending is bounded.
    const std::string block(60000, 'z');
    for (int i = 0; i < 5; ++i) unit.Send(block);
    auto rawBytes = [this] {
        std::size_t n = 0;
        for (const Record& r : Raw()) n += r.payload.size();
        return n;
    };
    EXPECT_TRUE(WaitUntil([&] { return rawBytes() == read.size() + 5 * block.size(); }));
    {
        std::lock_guard<std::mutex> lock(g_auxPendingLock);
        EXPECT_LE(g_auxPendingText.size(), kAuxPendingMaxWithoutMark);
    }

    unit.Close();
    EXPECT_TRUE(WaitUntil([] { return !g_bAuxLinkUp.load(); }));
    EXPECT_EQ(1, g_statusBoard.Item(SE_AUX_NET).GetState());
}

// Once the device's peers have gone away their flags are down, so the
// simulation server serves the data-sending tool; its command twin identifies
// the model on the devinfo line itself and its auxiliary twin discards reads
// while the firmware warning is shown.
TEST_F(TextRecvTest, SimulatedTwinsAfterTheDeviceLinksWentDown) {
    {
        FakePeer unit;
        ConnectPeripheralUnit(unit);
        FakePeer sonar;
        ConnectSonarCommand(sonar);
    }
    ASSERT_TRUE(WaitUntil([] { return !g_bAuxLinkUp.load() && !g_bCmdLinkUp.load(); }));
    StartSim();

    FakePeer simCmd;
    ASSERT_TRUE(simCmd.Connect("127.0.0.1", 11050, m_simPort));
    ASSERT_TRUE(WaitUntil([] { return g_bSimCmdLinkUp.load(); }));
    simCmd.Send("$info,devinfo,KX310B,9,Sim,V2.0.0.0*00\r\n");
    ASSERT_TRUE(WaitUntil([] { return g_devState.GetDeviceModel() == 16; }));
    EXPECT_TRUE(WaitUntil([] { return g_sonarStatus.Get().text[0] == "KX310B"; }));
    EXPECT_TRUE(Raw().empty());  // the twins record nothing

    std::atomic<bool> warning{true};
    g_commandSeams.firmwareWarningShown = [&warning] { return warning.load(); };
    FakePeer simAux;
    ASSERT_TRUE(simAux.Connect("127.0.0.1", 10950, m_simPort));
    ASSERT_TRUE(WaitUntil([] { return g_bSimAuxLinkUp.load(); }));
    simAux.Send("$HEHDT,1.0,T*00\r\n");
    platform::SleepMs(200);
    EXPECT_EQ("", Dispatched());
    warning.store(false);
    simAux.Send("$HEHDT,2.0,T*00\r\n");
    EXPECT_TRUE(WaitUntil([&] { return Dispatched() == "$HEHDT,2.0,T*00\r\n"; }));

    simCmd.Close();
    EXPECT_TRUE(WaitUntil([] { return !g_bSimCmdLinkUp.load(); }));
    EXPECT_EQ(1, g_statusBoard.Item(SE_SIM_CMD_NET).GetState());
}

}  // namespace
