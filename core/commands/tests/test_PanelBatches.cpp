// The work panel's command texts as the fake sonar head and peripheral unit
// receive them over loopback.
#include <gtest/gtest.h>

#include "core/app/RunFlags.h"
#include "core/commands/AcqParams.h"
#include "core/commands/PanelBatches.h"
#include "core/commands/tests/FakeDevices.h"
#include "core/runtime/DeviceState.h"
#include "core/sonar/SonarRecv.h"
#include "core/status/StatusBoard.h"
#include "core/sensors/SampleFilter.h"

#include <clocale>
#include <mutex>
#include "platform/Ini.h"

using fake_devices::FakePeer;
using fake_devices::WaitUntil;

namespace {

// Closing line of every bracketed batch. ReadThrough(kEnd) reads up to and including it, so each
// expectation covers one whole batch opened by parasync,0.
const std::string kEnd = "$cmd,set,parasync,1*ff\r\n";

class PanelBatchTest : public fake_devices::DeviceServerTest {
protected:
    void SetUp() override {
        DeviceServerTest::SetUp();
        // With these values the signal line carries frequency 405 (cFreq1), and the frequency line
        // carries 405 + Para1 30 = 435 with Para2 7.
        config_test::WriteText(Path("KX310A.ini"), "[FREQ]\ncFreq1=405\ncFreq2=395\nPara1=30\nPara2=7\n");
        LoadModelIni();
        g_systemCfg.AMDataMaxTrans = 8.0f;
        g_workParams.Update([](WorkParams& w) {
            w.RangeLevel = 6;
            w.MaxPing = 20;
            w.pulseWidth = 18;
            w.power = 180;
            w.powerMin = 174;
            w.sigParaCode = 5;
            w.begainGain = 12;
            w.openArc = 4;
            w.HeadTileAngle = 3;
            w.Absorption = 60;
            w.Spreading = 20;
            w.ROLLSTABILIZEEN = 1;
            w.PITCHSTABILIZEEN = 1;
            w.RollStabilizeType = 1;
            w.ROLLINSTALLANGLE = 1.5f;
            w.PITCHINSTALLANGLE = -0.25f;
        });
        // Must run after the work parameters are set, because the acquisition block (tvgDepth,
        // pulse in microseconds and the rest) is derived from them.
        BuildAcqParamBlock();
        // With the run flag at 0, the full batch closes without a sysrun line and leaves the flag
        // at 0.
        g_sonarRunning.store(0);
        g_pingResumePending.store(0);
        g_devState.SetDataSource(DS_DEVICE);
    }
    void TearDown() override {
        // Stops the receiver that a data-link peer may have started, then puts the data source
        // back to its default for the next case.
        StopSonarRecv();
        g_devState.SetDataSource(DS_DEVICE);
        DeviceServerTest::TearDown();
    }
};

// The tvg line is built from the depth read before sending because that depth is derived, not
// fixed. Absorption 60 and spreading 20 are printed with six decimals. The attitude line's flags
// 11 come from roll type 1 with both stabilisations on (see AttCompFlags), and installangle 3 is
// HeadTileAngle.
TEST_F(PanelBatchTest, FullParameterBatchWithoutStart) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    const uint32_t tvg = g_acqParams.Get().tvgDepth;
    SendAllParams();
    EXPECT_EQ("$cmd,set,parasync,0*ff\r\n"
              "$cmd,set,workmode,0*ff\r\n"
              "$cmd,set,powsavelevel,0*ff\r\n"
              "$cmd,set,emitbeamwidth,0000000000000002*ff\r\n"
              "$cmd,set,debug,0*ff\r\n"
              "$cmd,set,uploadpara,0,1*ff\r\n"
              "$cmd,set,arraysel,0*ff\r\n"
              "$cmd,set,agcpara,0,4500,0,0,0,4096*ff\r\n"
              "$cmd,set,gainrange,12,120*ff\r\n"
              "$cmd,set,beamformpara,0,4*ff\r\n"
              "$cmd,set,tvgpara," + std::to_string(tvg) + ",100,60.000000,20.000000*ff\r\n"
              "$cmd,set,installangle,3*ff\r\n"
              "$cmd,set,reserve,2+00+0000331*ff\r\n"
              "$cmd,set,attcomp,11,0,1.500000,-0.250000,0.000000*ff\r\n"
              "$cmd,set,svspara,1,1500.000000*ff\r\n"
              "$cmd,set,signalpara,1,405,5,30,180*ff\r\n"
              "$cmd,set,freqpara,435,7*ff\r\n"
              "$cmd,set,surveypara,0,50987,3936,3000*ff\r\n"
              "$cmd,set,desamplepara,1,10,2*ff\r\n"
              "$cmd,set,desamplepara,2,2,1*ff\r\n"
              "$cmd,set,pctransch,1xxxxxxx*ff\r\n"
              "$cmd,set,parasync,1*ff\r\n",
              sonar.ReadThrough(kEnd));
    EXPECT_EQ(0, g_sonarRunning.load());
}

// Each source line carries port and protocol, and is followed by a serialuart line with port, baud
// and flow control from the same entry. For example, Att {11, 3, 0, 1, 0, 19200} gives
// attsource,11,3 and serialuart,11,19200,1. An all-zero entry such as Rtk is still sent. This
// batch has no parasync brackets and ends at the headingip line.
TEST_F(PanelBatchTest, PortBatchAndAmplitudeSwitch) {
    FakePeer unit;
    ConnectPeripheralUnit(unit);
    g_portPara.Update([](PortPara& p) {
        p.ppsSrc = 1;
        p.ppsSignalPolarity = 0;
        p.SyncTime = PortEntry{10, 1, 0, 0, 0, 9600};
        p.Gnss = PortEntry{10, 2, 0, 0, 0, 9600};
        p.Rtk = PortEntry{0, 0, 0, 0, 0, 0};
        p.Att = PortEntry{11, 3, 0, 1, 0, 19200};
        p.Gyro = PortEntry{11, 4, 0, 1, 0, 19200};
        p.Svs = PortEntry{2, 5, 0, 0, 0, 4800};
    });
    SendAuxPortBatch();
    const std::string headingIp = "$cmd,set,headingip,192,168,1,31,5003*ff\r\n";
    EXPECT_EQ("$cmd,set,syncmode,0,0*ff\r\n"
              "$cmd,set,ppsmode,1,0*ff\r\n"
              "$cmd,set,timesource,10,1*ff\r\n$cmd,set,serialuart,10,9600,0*ff\r\n"
              "$cmd,set,possource,10,2*ff\r\n$cmd,set,serialuart,10,9600,0*ff\r\n"
              "$cmd,set,rtksource,0,0*ff\r\n$cmd,set,serialuart,0,0,0*ff\r\n"
              "$cmd,set,attsource,11,3*ff\r\n$cmd,set,serialuart,11,19200,1*ff\r\n"
              "$cmd,set,headsource,11,4*ff\r\n$cmd,set,serialuart,11,19200,1*ff\r\n"
              "$cmd,set,svssource,2,5*ff\r\n$cmd,set,serialuart,2,4800,0*ff\r\n" + headingIp,
              unit.ReadThrough(headingIp));

    FakePeer data;
    ASSERT_TRUE(data.Connect("127.0.0.2", 25150, m_port));
    ASSERT_TRUE(WaitUntil([] { return g_bSonarLinkUp.load(); }));
    SendAmDataEnable();
    EXPECT_EQ("$cmd,set,amdataen,1*ff\r\n", data.ReadThrough("\n"));
}

// Only the command link is connected. The heartbeat is 16 zero bytes on it; that link's flag and
// status become up (2). The sonar data status is set to 2 beforehand and still drops to 1 because
// its link is absent.
TEST_F(PanelBatchTest, HeartbeatKeepsLiveLinksUpAndReportsTheOthers) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    g_statusBoard.Item(SE_SONAR_NET).SetState(2);
    SendLinkHeartbeat();
    EXPECT_EQ(std::string(16, '\0'), sonar.ReadUntil([](const std::string& s) { return s.size() >= 16; }));
    EXPECT_TRUE(g_bCmdLinkUp.load());
    EXPECT_EQ(2, g_statusBoard.Item(SE_CMD_NET).GetState());
    EXPECT_FALSE(g_bSonarLinkUp.load());
    EXPECT_EQ(1, g_statusBoard.Item(SE_SONAR_NET).GetState());
    EXPECT_EQ(1, g_statusBoard.Item(SE_AUX_NET).GetState());
}

TEST_F(PanelBatchTest, MaximumPingRateStopsAndResumesPinging) {
    FakePeer sonar, unit;
    ConnectSonarCommand(sonar);
    ConnectPeripheralUnit(unit);
    const std::string off = "$cmd,sysrun,0*ff\r\n";
    const std::string on = "$cmd,sysrun,1*ff\r\n";

    // A rate of 0 means pinging off. While not running, only the off flag is raised: nothing is
    // sent and no resume is pending.
    SetMaxPingRate(0);  // not running: only the flag
    EXPECT_EQ(1, g_maxRateOff.load());
    EXPECT_EQ(0, g_pingResumePending.load());

    g_sonarRunning.store(1);
    // While running, the off command goes to both the sonar head and the peripheral unit, and a
    // resume is marked pending.
    SetMaxPingRate(0);
    EXPECT_EQ(off, sonar.ReadThrough("\n"));
    EXPECT_EQ(off, unit.ReadThrough("\n"));
    EXPECT_EQ(1, g_pingResumePending.load());

    // A non-zero rate clears the off flag and sends the run command to both links.
    SetMaxPingRate(10);
    EXPECT_EQ(0, g_maxRateOff.load());
    EXPECT_EQ(on, sonar.ReadThrough("\n"));
    EXPECT_EQ(on, unit.ReadThrough("\n"));
}

TEST_F(PanelBatchTest, TvgUpdateAndReserveSelection) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    // Offset mode 1 makes the fixed value 777 the tvg depth sent, and it is stored back into the
    // acquisition block.
    g_systemCfg.TvgOffsetMode = 1;
    g_systemCfg.TvgOffsetFixValue = 777;
    SendTvgUpdate();
    EXPECT_EQ("$cmd,set,parasync,0*ff\r\n$cmd,set,tvgpara,777,100,60.000000,20.000000*ff\r\n" + kEnd,
              sonar.ReadThrough(kEnd));
    EXPECT_EQ(777u, g_acqParams.Get().tvgDepth);
    // In replay the update sends nothing; the next read starting directly with the reserve batch
    // proves it.
    g_devState.SetDataSource(DS_REPLAY);
    SendTvgUpdate();
    g_devState.SetDataSource(DS_DEVICE);

    // The reserve batch between the brackets; nothing from the replay's update
    // came before it.
    const std::string begin = "$cmd,set,parasync,0*ff\r\n";
    // The entry replaces the second character of the reserve value as a hex digit: entry 10 turns
    // "2+00+0000331" into "2A00+0000331". The new value is sent as its own bracketed batch and
    // saved to SystemCfg.ini under ReserveCmd.
    ApplyReserveSelection(10);
    EXPECT_EQ(begin + "$cmd,set,reserve,2A00+0000331*ff\r\n" + kEnd, sonar.ReadThrough(kEnd));
    EXPECT_EQ("2A00+0000331", platform::IniGetString(File("SystemCfg.ini"), "ReserveCmd", "val", "", 64));
    ApplyReserveSelection(3);
    EXPECT_EQ(begin + "$cmd,set,reserve,2300+0000331*ff\r\n" + kEnd, sonar.ReadThrough(kEnd));
    ApplyReserveSelection(0);
    EXPECT_EQ(begin + "$cmd,set,reserve,2000+0000331*ff\r\n" + kEnd, sonar.ReadThrough(kEnd));

    // A value shorter than two characters stays and nothing is sent.
    g_acqParams.Update([](AcqParamBlock& a) { a.reserveValue = "2"; });
    ApplyReserveSelection(11);
    EXPECT_EQ("", sonar.ReadFor(100));
    EXPECT_EQ("2", g_acqParams.Get().reserveValue);
}

// Entries 0 to 9 map to digits and 10 to 15 to 'A' to 'F'; anything outside 0 to 15 gives '0'.
// Reading back parses the second character as a hex digit. A non-hex character such as '+', or a
// value too short to have one, gives entry 0.
TEST(ReserveSelection, EntriesAndCharacters) {
    const struct {
        int32_t entry;
        char c;
    } cases[] = {{0, '0'}, {1, '1'}, {9, '9'}, {10, 'A'}, {15, 'F'}, {16, '0'}, {-1, '0'}};
    for (const auto& c : cases) EXPECT_EQ(c.c, ReserveSelectionChar(c.entry)) << c.entry;
    EXPECT_EQ(11, ReserveSelectionEntry("2B00+0000331"));
    EXPECT_EQ(7, ReserveSelectionEntry("27"));
    EXPECT_EQ(0, ReserveSelectionEntry("2+00+0000331"));  // '+' is no entry
    EXPECT_EQ(0, ReserveSelectionEntry("2"));
}

// The shared head of the signal-related senders: survey and decimation lines come before the
// signal and frequency lines, an order different from the full batch.
const std::string kTimedLines =
    "$cmd,set,parasync,0*ff\r\n"
    "$cmd,set,surveypara,0,50987,3936,3000*ff\r\n"
    "$cmd,set,desamplepara,1,10,2*ff\r\n"
    "$cmd,set,desamplepara,2,2,1*ff\r\n"
    "$cmd,set,signalpara,1,405,5,30,180*ff\r\n"
    "$cmd,set,freqpara,435,7*ff\r\n";

// Every sender of the panel, as the fake sonar receives it, under the C and a
// comma-decimal locale.
class PanelSenderTest : public PanelBatchTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The locale is switched before the fixture's SetUp, so the model file is read and every
    // number is printed under it. The expectations use dot decimals such as 60.000000, so
    // formatting must not follow a comma-decimal locale. A locale that is not installed skips the
    // case, and TearDown restores the saved one.
    void SetUp() override {
        m_savedLocale = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        PanelBatchTest::SetUp();
    }
    void TearDown() override {
        PanelBatchTest::TearDown();
        std::setlocale(LC_ALL, m_savedLocale.c_str());
    }
    std::string m_savedLocale;
};

TEST_P(PanelSenderTest, GoldenBatches) {
    FakePeer sonar, unit;
    ConnectSonarCommand(sonar);
    ConnectPeripheralUnit(unit);
    g_devState.SetDeviceModel(10);
    const std::string begin = "$cmd,set,parasync,0*ff\r\n";
    const uint32_t tvg = g_acqParams.Get().tvgDepth;
    const struct {
        const char* name;
        void (*send)();
        std::string expected;
    } cases[] = {
        {"gain", SendGainRange, begin + "$cmd,set,gainrange,12,120*ff\r\n" + kEnd},
        {"beam forming", SendBeamFormPara, begin + "$cmd,set,beamformpara,0,4*ff\r\n" + kEnd},
        {"tvg", SendTvgPara,
         begin + "$cmd,set,tvgpara," + std::to_string(tvg) + ",100,60.000000,20.000000*ff\r\n" + kEnd},
        {"emit beam", SendEmitBeamWidth, begin + "$cmd,set,emitbeamwidth,0000000000000002*ff\r\n" + kEnd},
        {"reserve", SendReserveCmd, begin + "$cmd,set,reserve,2+00+0000331*ff\r\n" + kEnd},
        {"signal", SendSignalParams, kTimedLines + "$cmd,set,pctransch,1xxxxxxx*ff\r\n" + kEnd},
        {"survey again", SendSurveyResendBatch,
         kTimedLines + "$cmd,set,pctransch,1xxxxxxx*ff\r\n$cmd,set,gainrange,12,120*ff\r\n"
                       "$cmd,set,emitbeamwidth,0000000000000002*ff\r\n" + kEnd},
    };
    // The sends run in table order on one link, and each read stops at its batch's closing line,
    // so every case is checked against exactly its own lines.
    for (const auto& c : cases) {
        c.send();
        EXPECT_EQ(c.expected, sonar.ReadThrough(kEnd)) << c.name;
    }
    // The survey line went by itself to the peripheral unit with the signal
    // batch and with the survey batch, and nothing else did.
    const std::string survey = "$cmd,set,surveypara,0,50987,3936,3000*ff\r\n";
    // The peripheral unit gets the survey line alone, without brackets, once from the signal batch
    // and once from the survey batch. The empty read afterwards shows it got nothing from the
    // other senders.
    EXPECT_EQ(survey + survey, unit.ReadUntil([&](const std::string& s) { return s.size() >= 2 * survey.size(); }));
    EXPECT_EQ("", unit.ReadFor(100));
    // The centre frequency sent comes from cFreq1 in the model file and is stored in the
    // acquisition block.
    EXPECT_EQ(405u, g_acqParams.Get().centreFreq);
}

INSTANTIATE_CONFIG_LOCALES(PanelSenderTest);

// The peripheral unit is not connected; the sonar still gets the whole batch, and the auxiliary
// link stays marked down.
TEST_F(PanelBatchTest, SignalBatchWithThePeripheralUnitDown) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    SendSignalParams();
    EXPECT_EQ(kTimedLines + "$cmd,set,pctransch,1xxxxxxx*ff\r\n" + kEnd, sonar.ReadThrough(kEnd));
    EXPECT_FALSE(g_bAuxLinkUp.load());
}

TEST_F(PanelBatchTest, SoundSpeedBatchOnlyWhenTheSpeedChanged) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    // Replaces the filter's contents with one sample, under the lock the sender also uses to read
    // the filter.
    auto feed = [](float v) {
        std::lock_guard<std::mutex> lock(g_svsFilterLock);
        g_svsFilter.Reset();
        g_svsFilter.Push(v);
    };
    g_acqParams.Update([](AcqParamBlock& a) { a.svsFromSensor = 1; });
    feed(1500.0f);
    // A batch goes out only when the filtered speed differs enough from the speed the timing last
    // used. 1500.005 does not differ enough from 1500, while 1500.02 does.
    EXPECT_FALSE(SendSoundSpeedParams());  // the timing ran with 1500 already
    feed(1500.005f);
    EXPECT_FALSE(SendSoundSpeedParams());
    EXPECT_EQ("", sonar.ReadFor(100));
    feed(1500.02f);
    ASSERT_TRUE(SendSoundSpeedParams());
    const std::string got = sonar.ReadThrough(kEnd);
    EXPECT_EQ(0u, got.find("$cmd,set,parasync,0*ff\r\n$cmd,set,surveypara,")) << got;
    // The speed line comes after the timing lines, and the float 1500.02 prints as 1500.020020.
    // The timing speed then becomes the new value, so an identical later sample sends nothing.
    EXPECT_NE(std::string::npos, got.find("$cmd,set,pctransch,1xxxxxxx*ff\r\n$cmd,set,svspara,0,1500.020020*ff\r\n" + kEnd))
        << got;
    EXPECT_FLOAT_EQ(1500.02f, g_acqParams.Get().timingSoundSpeed);

    // The filter empty: the last sensor speed stays; the manual speed when
    // the sensor is not used.
    {
        std::lock_guard<std::mutex> lock(g_svsFilterLock);
        g_svsFilter.Reset();
    }
    EXPECT_FALSE(SendSoundSpeedParams());
    // ACVELOCITY is in tenths: 14900 gives 1490.0. This manual speed is used once the sensor is
    // switched off.
    g_workParams.Update([](WorkParams& w) { w.ACVELOCITY = 14900; });
    g_acqParams.Update([](AcqParamBlock& a) { a.svsFromSensor = 0; });
    ASSERT_TRUE(SendSoundSpeedParams());
    EXPECT_NE(std::string::npos, sonar.ReadThrough(kEnd).find("$cmd,set,svspara,0,1490.000000*ff"));
}

}  // namespace
