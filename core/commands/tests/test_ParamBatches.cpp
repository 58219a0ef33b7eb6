// The parameter, port and stop batches as a fake sonar head and peripheral
// unit receive them over loopback, and the application of an outside
// controller's blocks.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstring>

#include "core/app/MainLog.h"
#include "core/app/RunFlags.h"
#include "core/commands/CommandSeams.h"
#include "core/commands/ParamBatches.h"
#include "core/commands/tests/FakeDevices.h"
#include "core/config/ParamTables.h"
#include "core/runtime/DeviceState.h"
#include "core/sensors/SampleFilter.h"
#include "platform/ByteOrder.h"

using fake_devices::FakePeer;

namespace {

// Closing line of every bracketed batch; reads stop after it.
const std::string kEnd = "$cmd,set,parasync,1*ff\r\n";

// The controller block of the worked example: bathymetry, 30 m, 1500 m/s,
// CW 30 us, power 180, 20 Hz, sound speed from the block.
WorkParaBlock ExampleBlock() {
    WorkParaBlock b;
    b.deviceModel = 10;
    b.workMode = 0;
    b.headTiltAngle = 3;
    b.beamMode = 0;
    b.rollInstallAngle = 1.5f;
    b.pitchInstallAngle = -0.25f;
    b.rangeM = 30;
    b.maxPingRate = 20;
    b.openAngleDeg = 128;
    b.signalShape = 0;
    b.centreFreq = 300000;
    b.power = 180;
    b.pulseWidthUs = 30;
    b.absorption = 60;
    b.spreading = 20;
    b.gain = 12;
    b.svsSource = 0;
    b.surfaceSoundSpeed = 1500.0f;
    return b;
}

class BatchTest : public fake_devices::DeviceServerTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        m_savedLocale = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        DeviceServerTest::SetUp();
        // The model file: its frequencies and frequency parameters go out.
        config_test::WriteText(Path("KX310A.ini"), "[FREQ]\ncFreq1=405\ncFreq2=395\nPara1=30\nPara2=7\n");
        LoadModelIni();
        g_systemCfg.AMDataMaxTrans = 8.0f;
        // Zeroes the delay factor so the timing numbers in the expected survey line do not depend
        // on it.
        g_systemCfg.ImagesonarDelayTime_K = 0.0f;
        g_workParams.Update([](WorkParams& w) {
            w.RangeLevel = 6;
            w.MaxPing = 20;
            w.pulseWidth = 18;
            w.power = 180;
            w.powerMin = 174;
            w.sigParaCode = 5;
            w.ROLLSTABILIZEEN = 1;
            w.PITCHSTABILIZEEN = 1;
            w.RollStabilizeType = 1;
            // Sets the emission mask: bathymetry sends ...0002 and imaging sends ...0003.
            w.emitBeamAngle = 2;
        });
        BuildAcqParamBlock();
        g_workParaBlock.Set(ExampleBlock());
        g_sonarRunning.store(0);
        // Clears any hooks a previous case installed, here and again in TearDown, so each case
        // runs the real senders.
        g_commandSeams = CommandSeams{};
    }
    void TearDown() override {
        g_commandSeams = CommandSeams{};
        DeviceServerTest::TearDown();
        std::setlocale(LC_ALL, m_savedLocale.c_str());
    }

    // The sonar batch's lines of the example block.
    static std::string ExampleBatch(uint32_t tvgDepth, const std::string& workMode, const std::string& mask,
                                    const std::string& attcomp) {
        return "$cmd,set,parasync,0*ff\r\n"
               "$cmd,set,workmode," + workMode + "*ff\r\n"
               "$cmd,set,powsavelevel,0*ff\r\n"
               "$cmd,set,emitbeamwidth," + mask + "*ff\r\n"
               "$cmd,set,debug,0*ff\r\n"
               "$cmd,set,uploadpara,0,1*ff\r\n"
               "$cmd,set,arraysel,0*ff\r\n"
               "$cmd,set,agcpara,0,4500,0,0,0,4096*ff\r\n"
               "$cmd,set,gainrange,12,120*ff\r\n"
               "$cmd,set,beamformpara,0,4*ff\r\n"
               "$cmd,set,tvgpara," + std::to_string(tvgDepth) + ",100,60.000000,20.000000*ff\r\n"
               "$cmd,set,installangle,3*ff\r\n"
               "$cmd,set,reserve,2+00+0000331*ff\r\n" + attcomp +
               "$cmd,set,svspara,0,1500.000000*ff\r\n"
               "$cmd,set,signalpara,1,405,5,30,180*ff\r\n"
               "$cmd,set,freqpara,435,7*ff\r\n"
               "$cmd,set,surveypara,0,50987,3936,3000*ff\r\n"
               "$cmd,set,desamplepara,1,10,2*ff\r\n"
               "$cmd,set,desamplepara,2,2,1*ff\r\n"
               "$cmd,set,pctransch,1xxxxxxx*ff\r\n"
               "$cmd,sysrun,1*ff\r\n"
               "$cmd,set,parasync,1*ff\r\n";
    }

    std::string m_savedLocale;
};

// After a bathymetry batch, the run flag, the block's running word and both centre frequencies are
// updated. An imaging batch then drops the attitude line, changes the mask and copies work mode 1
// into the acquisition block.
TEST_P(BatchTest, SonarBatchInBothWorkModesIsByteExact) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    const uint32_t tvg = g_acqParams.Get().tvgDepth;

    SendSonarParamBatch();
    EXPECT_EQ(ExampleBatch(tvg, "0", "0000000000000002",
                           "$cmd,set,attcomp,11,0,1.500000,-0.250000,0.000000*ff\r\n"),
              sonar.ReadThrough(kEnd));
    EXPECT_EQ(1, g_sonarRunning.load());
    const WorkParaBlock b = g_workParaBlock.Get();
    EXPECT_EQ(1u, b.running);
    EXPECT_EQ(405u, b.centreFreq);
    EXPECT_EQ(405u, g_acqParams.Get().centreFreq);

    // Imaging: no attitude compensation, the mask of emitBeamAngle 2.
    g_workParaBlock.Update([](WorkParaBlock& blk) { blk.workMode = 1; });
    SendSonarParamBatch();
    EXPECT_EQ(ExampleBatch(tvg, "1", "0000000000000003", ""), sonar.ReadThrough(kEnd));
    EXPECT_EQ(1u, g_acqParams.Get().workMode);
    // Nothing follows the closing line, so each batch is sent exactly once.
    EXPECT_EQ("", sonar.ReadFor(50));
}

INSTANTIATE_CONFIG_LOCALES(BatchTest);

class BatchRulesTest : public BatchTest {};

// A sound speed from the velocimeter: the filter's value when it has one,
// else the block's last speed; both go into the block and drive the timing.
TEST_P(BatchRulesTest, SoundSpeedSource) {
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    g_workParaBlock.Update([](WorkParaBlock& b) {
        b.svsSource = 1;
        b.surfaceSoundSpeed = 1234.0f;
    });
    std::string batch;
    {
        std::lock_guard<std::mutex> lock(g_svsFilterLock);
        g_svsFilter.Reset();
    }

    SendSonarParamBatch();  // the filter holds no value
    batch = sonar.ReadThrough(kEnd);
    EXPECT_NE(std::string::npos, batch.find("$cmd,set,svspara,1,1500.000000*ff\r\n"));
    EXPECT_EQ(1500.0f, g_workParaBlock.Get().surfaceSoundSpeed);

    {
        std::lock_guard<std::mutex> lock(g_svsFilterLock);
        g_svsFilter.Push(1480.5f);
    }
    SendSonarParamBatch();
    batch = sonar.ReadThrough(kEnd);
    EXPECT_NE(std::string::npos, batch.find("$cmd,set,svspara,1,1480.500000*ff\r\n"));
    EXPECT_EQ(1480.5f, g_workParaBlock.Get().surfaceSoundSpeed);
    EXPECT_EQ(1480.5f, g_acqParams.Get().surfaceSoundSpeed);
    EXPECT_EQ(1480.5f, g_acqParams.Get().timingSoundSpeed);

    {
        std::lock_guard<std::mutex> lock(g_svsFilterLock);
        g_svsFilter.Reset();  // not valid: the last value sent stays
    }
    SendSonarParamBatch();
    batch = sonar.ReadThrough(kEnd);
    EXPECT_NE(std::string::npos, batch.find("$cmd,set,svspara,1,1480.500000*ff\r\n"));
}

TEST_P(BatchRulesTest, AttitudeFlagsAndCentreFrequencyChoice) {
    struct Case {
        int32_t type;
        uint32_t roll, pitch;
        int flags;
    };
    // In these cases roll adds 1, pitch adds 2, and type 1 adds 8, while type 2 gives 0 whatever
    // the switches. For example, type 1 with roll only gives 8 + 1 = 9.
    for (const Case& c : {Case{1, 1, 1, 11}, Case{0, 1, 1, 3}, Case{2, 1, 1, 0}, Case{1, 1, 0, 9}, Case{0, 0, 1, 2}})
        EXPECT_EQ(c.flags, AttCompFlags(c.type, c.roll, c.pitch)) << c.type << c.roll << c.pitch;

    // A pulse above 100 us takes cFreq2.
    FakePeer sonar;
    ConnectSonarCommand(sonar);
    g_acqParams.Update([](AcqParamBlock& a) { a.pulseWidthUs = 200; });
    g_workParaBlock.Update([](WorkParaBlock& b) { b.pulseWidthUs = 200; });
    SendSonarParamBatch();
    const std::string batch = sonar.ReadThrough(kEnd);
    // 200 microseconds is above 100, so cFreq2 395 is used, and the frequency line carries 395 +
    // 30 = 425. The block keeps 395.
    EXPECT_NE(std::string::npos, batch.find("$cmd,set,signalpara,1,395,5,200,180*ff\r\n$cmd,set,freqpara,425,7*ff\r\n"));
    EXPECT_EQ(395u, g_workParaBlock.Get().centreFreq);
}

TEST_P(BatchRulesTest, PortBatchOnThePeripheralUnit) {
    FakePeer unit;
    ConnectPeripheralUnit(unit);
    g_workParaBlock.Update([](WorkParaBlock& b) {
        b.syncOutEnable = 1;
        b.syncOutEdge = 0;
    });
    PortParaBlock p;
    p.ppsSrc = 2;
    p.ppsSignalPolarity = 1;
    // Entry i gets port i + 1, protocol 10 + i and flow control i % 2. Each line pair in the
    // expectation can be traced back to its entry, e.g. entry 1 gives possource,2,11 and
    // serialuart,2,9600,1.
    for (std::size_t i = 0; i < kPortBlockEntries; ++i)
        p.ports[i] = PortEntry{static_cast<int32_t>(i + 1), static_cast<uint16_t>(10 + i), 0,
                               static_cast<uint16_t>(i % 2), 0, 9600};
    g_portParaBlock.Set(p);

    SendExtPortParaBatch();
    // Unlike the panel's port batch, this one is bracketed. It also takes syncmode from the
    // block's sync-out fields and ends with a run command, which sets both running flags.
    EXPECT_EQ("$cmd,set,parasync,0*ff\r\n"
              "$cmd,set,syncmode,1,0*ff\r\n"
              "$cmd,set,ppsmode,2,1*ff\r\n"
              "$cmd,set,timesource,1,10*ff\r\n$cmd,set,serialuart,1,9600,0*ff\r\n"
              "$cmd,set,possource,2,11*ff\r\n$cmd,set,serialuart,2,9600,1*ff\r\n"
              "$cmd,set,rtksource,3,12*ff\r\n$cmd,set,serialuart,3,9600,0*ff\r\n"
              "$cmd,set,attsource,4,13*ff\r\n$cmd,set,serialuart,4,9600,1*ff\r\n"
              "$cmd,set,headsource,5,14*ff\r\n$cmd,set,serialuart,5,9600,0*ff\r\n"
              "$cmd,set,svssource,6,15*ff\r\n$cmd,set,serialuart,6,9600,1*ff\r\n"
              "$cmd,set,headingip,192,168,1,31,5003*ff\r\n"
              "$cmd,sysrun,1*ff\r\n"
              "$cmd,set,parasync,1*ff\r\n",
              unit.ReadThrough(kEnd));
    EXPECT_EQ(1, g_sonarRunning.load());
    EXPECT_EQ(1u, g_workParaBlock.Get().running);
}

// The stop goes out on both links, 66 bytes each; a link that is down gets
// nothing, is logged once for the episode, and the flags are cleared anyway.
TEST_P(BatchRulesTest, StopBatch) {
    g_mainLog.SetPath(File("Tamsen.vpj"));
    g_mainLog.Open();
    const std::string stop = "$cmd,set,parasync,0*ff\r\n$cmd,sysrun,0*ff\r\n$cmd,set,parasync,1*ff\r\n";
    // 24 + 18 + 24 bytes: the open bracket, the stop command and the close bracket.
    ASSERT_EQ(66u, stop.size());

    FakePeer unit;
    ConnectPeripheralUnit(unit);
    g_sonarRunning.store(1);
    g_workParaBlock.Update([](WorkParaBlock& b) { b.running = 1; });
    // The sonar command link is not connected yet. Two stops reach the unit, the flags are cleared
    // regardless, and the log holds the down-link line only once.
    SendStopBatch();
    SendStopBatch();
    EXPECT_EQ(stop + stop, unit.ReadUntil([&](const std::string& s) { return s.size() >= 2 * stop.size(); }));
    EXPECT_EQ(0, g_sonarRunning.load());
    EXPECT_EQ(0u, g_workParaBlock.Get().running);
    g_mainLog.Close();
    const std::string log = config_test::ReadText(Path("Tamsen.vpj"));
    const std::string line = "Command batch not sent: the sonar command link is down";
    EXPECT_NE(std::string::npos, log.find(line));
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once per episode";

    FakePeer sonar;
    ConnectSonarCommand(sonar);
    SendStopBatch();
    EXPECT_EQ(stop, sonar.ReadThrough(kEnd));
    // Clears the log path so later cases do not write to this file.
    g_mainLog.SetPath("");
}

INSTANTIATE_TEST_SUITE_P(Locales, BatchRulesTest, ::testing::Values("C"));

// ---- blocks from an outside controller ----

// A 256-byte record with the example's fields at their offsets.
std::vector<uint8_t> WorkRecord(const WorkParaBlock& b) {
    std::vector<uint8_t> r(kWorkParaBlockBytes, 0xEE);
    using platform::WriteU32LE;
    const std::pair<std::size_t, uint32_t> words[] = {
        {24, b.deviceModel}, {28, b.workMode}, {32, b.syncOutEnable}, {36, b.syncOutEdge}, {40, b.headInstallMode},
        {44, b.headTiltAngle}, {48, b.beamMode}, {52, b.pitchStabEnable}, {56, b.rollStabEnable},
        {60, std::bit_cast<uint32_t>(b.pitchInstallAngle)}, {64, std::bit_cast<uint32_t>(b.rollInstallAngle)},
        {68, b.running}, {72, b.rangeM}, {76, b.maxPingRate}, {80, b.openAngleDeg}, {84, b.signalShape},
        {88, b.centreFreq}, {92, b.power}, {96, b.pulseWidthUs}, {100, b.absorption}, {104, b.spreading},
        {108, b.gain}, {112, b.svsSource}, {116, std::bit_cast<uint32_t>(b.surfaceSoundSpeed)},
        {120, b.autoGate}, {124, std::bit_cast<uint32_t>(b.lowThreshold)},
        {128, std::bit_cast<uint32_t>(b.deepThreshold)}, {132, std::bit_cast<uint32_t>(b.minRangeGate)},
        {136, std::bit_cast<uint32_t>(b.maxRangeGate)}, {140, std::bit_cast<uint32_t>(b.detectParam1)},
        {144, std::bit_cast<uint32_t>(b.detectParam2)}, {148, b.depthGateAngle},
    };
    for (const auto& [offset, value] : words) WriteU32LE(r.data() + offset, value);
    return r;
}

class ApplyBlockTest : public config_test::ConfigTest {};

TEST_F(ApplyBlockTest, WorkRecordIsDecodedAndApplied) {
    // The file gives model 12 a gain limit of 77; seeing it in the limits proves that applying the
    // block loaded the model file.
    config_test::WriteText(Path("KX7700.ini"), "[GAIN]\nGainMax=77\n");
    WorkParaBlock src = ExampleBlock();
    src.deviceModel = 12;
    src.headInstallMode = 1;
    src.beamMode = 2;
    src.running = 5;
    src.rangeM = 50;
    src.openAngleDeg = 160;
    src.centreFreq = 250000;
    src.power = 0x10000;  // low 16 bits 0: the CW default power
    src.pulseWidthUs = 250;
    src.gain = 0x2000F;
    src.svsSource = 0x100;  // low byte 0: manual sound speed
    src.surfaceSoundSpeed = 1512.34f;
    src.autoGate = 1;
    src.depthGateAngle = 45;
    const std::vector<uint8_t> record = WorkRecord(src);
    WorkParaBlock decoded;
    // A record one byte short is rejected before any field is read.
    ASSERT_FALSE(WorkParaBlockFromRecord(record.data(), record.size() - 1, decoded));
    ASSERT_TRUE(WorkParaBlockFromRecord(record.data(), record.size(), decoded));
    EXPECT_EQ(160, decoded.openAngleDeg);
    EXPECT_EQ(1512.34f, decoded.surfaceSoundSpeed);
    g_workParaBlock.Set(decoded);

    ApplyWorkParaBlock();

    EXPECT_EQ(12, g_devState.GetDeviceModel());
    EXPECT_EQ(12, g_app.m_nDeviceModel.load());
    EXPECT_EQ(77, g_modelLimits.Get().GainMax);  // the model file was loaded
    const WorkParams w = g_workParams.Get();
    const AcqParamBlock a = g_acqParams.Get();
    EXPECT_EQ(1u, a.headInstallMode);
    EXPECT_EQ(6u, a.beamModeIdx);  // index of code 12
    EXPECT_EQ(1, g_sonarRunning.load());
    // The block's physical values are turned back into indices: 50 m gives RangeLevel 9, 160
    // degrees gives openArc 8, and 250000 Hz gives CenterFreq 5. A running word of 5 counts as
    // running.
    EXPECT_EQ(9, w.RangeLevel);
    EXPECT_EQ(9, w.maxRange);
    EXPECT_EQ(8, w.openArc);
    EXPECT_EQ(5, w.CenterFreq);
    // Only the low 16 bits of power are used; 0x10000 gives 0, so the CW default of 174 applies.
    // Gain likewise keeps its low bits: 0x2000F gives 15.
    EXPECT_EQ(174, w.power);
    EXPECT_EQ(47, w.pulseWidth);  // (250 - 100) / 10 + 32
    EXPECT_EQ(0, a.powerLevel);
    EXPECT_EQ(250, a.pulseWidthUs);
    EXPECT_EQ(15, w.begainGain);
    // The manual speed is stored in tenths, truncated: 1512.34 gives 15123. A low svsSource byte
    // of 0 selects manual speed.
    EXPECT_EQ(15123, w.ACVELOCITY);
    EXPECT_EQ(1, w.SAVS);
    EXPECT_EQ(0, a.svsFromSensor);
    EXPECT_EQ(1, w.autoGateEnable);
    EXPECT_EQ(45u, a.depthGateAngle);
    // Applying a block posts only the reload notices, without the limits notice that
    // identification sends.
    const std::vector<config_test::PostedMessage> expected = {{kWorkParaWnd, WM_PARAMS_RELOADED},
                                                              {kViewWnd, WM_PARAMS_RELOADED}};
    EXPECT_EQ(expected, Posts());
}

TEST_F(ApplyBlockTest, PulseRulesByShape) {
    struct Case {
        uint32_t shape, pulse, power;
        int32_t level, powerOut;
    };
    // A CW pulse converts only within a range: 30 gives 18 and 100 gives 32, while 25 and 501
    // leave the level as it was. A power of 0 takes the shape's default: 174 for CW and 199 for
    // chirp. Shape 2 changes neither the pulse nor the power.
    const Case cases[] = {
        {0, 30, 0, 18, 174},  {0, 100, 190, 32, 190}, {0, 25, 190, 99, 190},
        {0, 501, 190, 99, 190}, {1, 4000, 0, 1002, 199}, {1, 3000, 210, 0, 210}, {2, 30, 0, 99, 7},
    };
    for (const Case& c : cases) {
        // Encodes shape and pulse in one number, e.g. 14000 for chirp 4000, to name the failing
        // case.
        SCOPED_TRACE(c.shape * 10000 + c.pulse);
        // Sets sentinels (pulse 99, power 7) before each case, so a value left unchanged is told
        // apart from one that was written.
        g_workParams.Update([](WorkParams& w) {
            w.pulseWidth = 99;
            w.power = 7;
        });
        WorkParaBlock b = ExampleBlock();
        b.signalShape = c.shape;
        b.pulseWidthUs = c.pulse;
        b.power = c.power;
        g_workParaBlock.Set(b);
        ApplyWorkParaBlock();
        EXPECT_EQ(c.level, g_workParams.Get().pulseWidth);
        EXPECT_EQ(c.powerOut, g_workParams.Get().power);
    }
}

TEST_F(ApplyBlockTest, PortBlockIsSavedOnlyIntoAnExistingFile) {
    std::vector<uint8_t> record(kPortParaBlockBytes, 0);
    platform::WriteU32LE(record.data() + 24, 3);
    platform::WriteU32LE(record.data() + 28, 1);
    // The Svs entry starts at 112: port as a word, protocol and flow control as 16-bit fields at
    // 116 and 120, and baud as a word at 124.
    platform::WriteU32LE(record.data() + 112, 7);           // Svs comPort
    platform::WriteU16LE(record.data() + 116, 4);           // protocol
    platform::WriteU16LE(record.data() + 120, 1);           // flowCtrl
    platform::WriteU32LE(record.data() + 124, 38400);       // comBps
    PortParaBlock block;
    ASSERT_TRUE(PortParaBlockFromRecord(record.data(), record.size(), block));
    g_portParaBlock.Set(block);
    // configSet is not in the block, so its value 9 must survive the save.
    g_portPara.Update([](PortPara& p) { p.configSet = 9; });
    g_app.m_strParamFile = kParamFileName;

    // With no parameter file, the in-memory port settings are still updated, but no file is
    // created.
    SavePortParaFromBlock();
    EXPECT_FALSE(std::filesystem::exists(Path(kParamFileName)));  // not created
    const PortPara p = g_portPara.Get();
    EXPECT_EQ(9, p.configSet);
    EXPECT_EQ(3, p.ppsSrc);
    EXPECT_EQ(7, p.Svs.comPort);
    EXPECT_EQ(38400, p.Svs.comBps);
    EXPECT_EQ(1, p.Svs.flowCtrl);
    EXPECT_EQ(4, p.Svs.protocol);

    config_test::WriteText(Path(kParamFileName), "[Other]\nx=1\n");
    // With the file present, a [PortPara] section is written and the file's other sections stay.
    SavePortParaFromBlock();
    const std::string text = config_test::ReadText(Path(kParamFileName));
    EXPECT_NE(std::string::npos, text.find("[PortPara]"));
    EXPECT_NE(std::string::npos, text.find("x=1"));
}

}  // namespace
