// SystemCfg.ini, DebugCfg.ini, the model ini files, the start-up defaults and
// the project set-up on a temporary working folder.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "ConfigTestSupport.h"
#include "core/app/MainLog.h"
#include "core/recorders/Recorder.h"
#include "core/status/SonarStatus.h"
#include "core/status/StatusBoard.h"
#include "platform/Ini.h"
#include "platform/Socket.h"

using namespace config_test;

namespace {

// Narrows each int to uint8_t and packs the four octets through platform::Ipv4FromOctets, so
// expected addresses are built the same way the code under test stores them.
uint32_t Ip(int a, int b, int c, int d) {
    return platform::Ipv4FromOctets(static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                                    static_cast<uint8_t>(d));
}

// Four parent_path calls drop the file name and then the tests, config and core folders, leaving
// the folder that holds both core and res.
fs::path RepoRoot() { return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path(); }

using SystemConfigTest = ConfigLocaleTest;

}  // namespace

// No SystemCfg.ini is written, so every value comes from the built-in defaults; like every TEST_P
// here, it runs once per locale from INSTANTIATE_CONFIG_LOCALES, so the float defaults must not
// depend on the locale.
TEST_P(SystemConfigTest, MissingSystemCfgGivesTheBuiltInDefaults) {
    g_app.LoadSystemCfg();
    const NetSettings& n = g_netSettings;
    const SystemCfg& s = g_systemCfg;
    EXPECT_EQ(0, g_app.m_nRunMode);
    EXPECT_EQ("", g_app.m_strDataPath);
    EXPECT_EQ(Ip(192, 168, 1, 31), n.DeviceListenIp);
    EXPECT_EQ(5001, n.DeviceListenPort);
    EXPECT_EQ(Ip(192, 168, 1, 2), n.SonarDataIp);
    EXPECT_EQ(5100, n.SonarDataPortMin);
    EXPECT_EQ(5199, n.SonarDataPortMax);
    EXPECT_EQ(Ip(192, 168, 1, 2), n.CmdDataIp);
    EXPECT_EQ(5000, n.CmdDataPortMin);
    EXPECT_EQ(5099, n.CmdDataPortMax);
    EXPECT_EQ(Ip(127, 0, 0, 1), n.ExternalCallListenIp);
    EXPECT_EQ(6001, n.ExternalCallListenPort);
    EXPECT_EQ(Ip(127, 0, 0, 1), n.ExternalCallIp);
    EXPECT_EQ(Ip(192, 168, 1, 2), n.PeripheralIp);
    EXPECT_EQ(5200, n.PeripheralPortMin);
    EXPECT_EQ(5299, n.PeripheralPortMax);
    EXPECT_EQ(Ip(192, 168, 1, 14), n.AuxDataIp);
    EXPECT_EQ(5001, n.AuxDataPortMin);
    EXPECT_EQ(5099, n.AuxDataPortMax);
    EXPECT_EQ(Ip(192, 168, 1, 14), n.AttCfgIp);
    EXPECT_EQ(5100, n.AttCfgPortMin);
    EXPECT_EQ(Ip(192, 168, 1, 14), n.GnssCfgIp);
    EXPECT_EQ(5299, n.GnssCfgPortMax);
    EXPECT_EQ(Ip(192, 168, 1, 14), n.NetRtkIp);
    EXPECT_EQ(5300, n.NetRtkPortMin);
    EXPECT_EQ(5399, n.NetRtkPortMax);
    EXPECT_EQ(Ip(127, 0, 0, 1), n.RemoteCtrlLocalIp);
    EXPECT_EQ(Ip(192, 168, 11, 50), n.RemoteCtrlDstIp);
    EXPECT_EQ(16130, n.RemoteCtrlLocalPort);
    EXPECT_EQ(16130, n.RemoteCtrlDstPort);
    EXPECT_EQ(0, s.TvgOffsetMode);
    EXPECT_EQ(100, s.TvgOffsetFixValue);
    // Floats are compared exactly, so the defaults must produce the same float values as these
    // literals.
    EXPECT_EQ(1.1f, s.TvgOffsetScale);
    EXPECT_EQ(0.0f, s.SnrMin);
    EXPECT_EQ(200.0f, s.SnrMax);
    EXPECT_EQ(10.0f, s.IntensityMin);
    EXPECT_EQ(60.0f, s.IntensityMax);
    EXPECT_EQ(0.0f, s.AmplitudeMin);
    EXPECT_EQ(100.0f, s.AmplitudeMax);
    EXPECT_EQ(0.0326f, s.ConstFactory);
    EXPECT_EQ(2.7726f, s.ConstOffset);
    // g_imagePara receives the same two constants as g_systemCfg.
    EXPECT_EQ(0.0326f, g_imagePara.ConstFactory);
    EXPECT_EQ(2.7726f, g_imagePara.ConstOffset);
    EXPECT_EQ(0.0f, s.ImagesonarDelayTime_K);
    EXPECT_EQ(8.0f, s.AMDataMaxTrans);
    EXPECT_EQ("2+00+0000331", s.ReserveCmdVal);
    EXPECT_EQ(30000, s.OtMaxThreshold);
    EXPECT_EQ(15000, s.OtMaxThreshold2);
    EXPECT_EQ(0.3f, s.OtMaxProportionThreshold);
    EXPECT_EQ(0.6f, s.OtMaxProportionThreshold2);
    EXPECT_EQ(65535, s.OtMax_Max);
    EXPECT_EQ(1, s.RepalyDisMode);
    EXPECT_EQ(0, s.OtMaxState);
}

TEST_P(SystemConfigTest, SystemCfgValuesAndConversions) {
    // The CRLF lines mix valid, out-of-range, non-numeric, over-long and differently-cased
    // entries, one per conversion being checked.
    WriteText(Path("SystemCfg.ini"),
              "[RUNMODE]\r\nRunMode=1\r\nRollStabilizeType=2\r\n"
              "[TVGPARA]\r\nTvgOffsetScale=2.25\r\n"
              "[PRJPARA]\r\nPRJPATH=/data/survey//\r\n"
              "[DEVICELISTEN]\r\nIP=127.0.0.1\r\nPORT=15001\r\n"
              "[SONARDATA]\r\nIP=127.0.0.2\r\nPORTMIN=70000\r\n"
              "[CMDDATA]\r\nIP=sonar.local\r\n"
              "[AUXDATA]\r\nIP=127.1\r\n"
              "[SONARDATAVAL]\r\nSnrMax=150.5\r\nOtMaxThreshold=abc\r\nOtMax_Max=65537\r\n"
              "[ReserveCmd]\r\nval=1234567890123456789012345678901234567890XYZ\r\n"
              "[repalymode]\r\nrepalydismode=3\r\n"
              "[OtMaxView]\r\nOtMaxState=2\r\n");
    g_app.LoadSystemCfg();
    EXPECT_EQ(1, g_app.m_nRunMode);
    // RollStabilizeType, read from the RUNMODE section, lands in the work parameters rather than
    // in g_systemCfg.
    EXPECT_EQ(2, g_workParams.Get().RollStabilizeType);
    EXPECT_EQ(2.25f, g_systemCfg.TvgOffsetScale);
    EXPECT_EQ("/data/survey", g_app.m_strDataPath);  // trailing separators removed
    EXPECT_EQ(Ip(127, 0, 0, 1), g_netSettings.DeviceListenIp);
    EXPECT_EQ(15001, g_netSettings.DeviceListenPort);
    EXPECT_EQ(Ip(127, 0, 0, 2), g_netSettings.SonarDataIp);
    // 70000 − 65536 = 4464 is what the 16-bit port keeps.
    EXPECT_EQ(static_cast<uint16_t>(70000), g_netSettings.SonarDataPortMin);  // cut to 16 bits
    EXPECT_EQ(0xFFFFFFFFu, g_netSettings.CmdDataIp);                          // not a dotted address
    EXPECT_EQ(Ip(127, 0, 0, 1), g_netSettings.AuxDataIp);                     // inet_addr short form
    EXPECT_EQ(150.5f, g_systemCfg.SnrMax);
    // The non-numeric text "abc" reads as 0.
    EXPECT_EQ(0, g_systemCfg.OtMaxThreshold);
    // 65537 is also cut to 16 bits: 65537 − 65536 = 1.
    EXPECT_EQ(1, g_systemCfg.OtMax_Max);
    // The value in the file has 43 characters, of which only the first 39 survive.
    EXPECT_EQ("123456789012345678901234567890123456789", g_systemCfg.ReserveCmdVal);  // 39 characters kept
    EXPECT_EQ(3, g_systemCfg.RepalyDisMode);  // names compare case-insensitively
    // The stored 2 reads back as 1.
    EXPECT_EQ(1, g_systemCfg.OtMaxState);
}

TEST_P(SystemConfigTest, DebugSwitches) {
    LoadDebugCfg();  // no file: SA6GD and DTVGON on, everything else off
    const DebugCfg missing = g_debugCfg;
    EXPECT_EQ(0, missing.AmSampleRate);
    EXPECT_EQ(0, missing.PingSampleRate);
    EXPECT_EQ(0, missing.ColorBarFunc);
    EXPECT_EQ(0, missing.SANDF);
    EXPECT_EQ(0, missing.SAPRED);
    EXPECT_EQ(1, missing.SA6GD);
    EXPECT_EQ(1, missing.DTVGON);
    EXPECT_EQ(0, missing.WindowControlType);
    EXPECT_EQ(0, missing.AutoRangControlON);
    EXPECT_EQ(0, missing.AutoGateControlON);
    EXPECT_EQ(0, missing.AutoWorkParaControlON);

    WriteText(Path("DebugCfg.ini"),
              "[Display]\nAmSampleRate=2\nPingSampleRate=1\nColorBarFunc=-1\n[SA]\nSANDF=1\nSAPRED=1\nSA6GD=0\n"
              "[TVG]\nDTVGON=0\n[STW]\nWindowControlType=1\nAutoRangControlON=1\nAutoWorkParaControlON=0\n"
              "AutoGateControlON=7\n");
    LoadDebugCfg();
    const DebugCfg d = g_debugCfg;
    // AmSampleRate=2, ColorBarFunc=-1 and AutoGateControlON=7 all read back as 1, so each of these
    // non-zero values becomes 1.
    EXPECT_EQ(1, d.AmSampleRate);
    EXPECT_EQ(1, d.PingSampleRate);
    EXPECT_EQ(1, d.ColorBarFunc);
    EXPECT_EQ(1, d.SANDF);
    EXPECT_EQ(1, d.SAPRED);
    EXPECT_EQ(0, d.SA6GD);
    EXPECT_EQ(0, d.DTVGON);
    EXPECT_EQ(1, d.WindowControlType);
    EXPECT_EQ(1, d.AutoRangControlON);
    EXPECT_EQ(1, d.AutoGateControlON);
    EXPECT_EQ(0, d.AutoWorkParaControlON);
}

// Models 10, 11 and 0 read KX310A.ini, 12 reads KX7700.ini and 16 reads KX310B.ini, as shown by
// each file's distinct GainMax.
TEST_P(SystemConfigTest, ModelIniChosenByDeviceModel) {
    WriteText(Path("KX310A.ini"), "[GAIN]\nGainMax=41\n");
    WriteText(Path("KX7700.ini"), "[GAIN]\nGainMax=42\n[RANGE]\nRangeLevelMax=18\n");
    WriteText(Path("KX310B.ini"), "[GAIN]\nGainMax=46\n");
    const std::pair<int32_t, int32_t> cases[] = {{10, 41}, {11, 41}, {12, 42}, {16, 46}, {0, 41}};
    for (auto [model, gainMax] : cases) {
        g_devState.SetDeviceModel(model);
        LoadModelIni();
        EXPECT_EQ(gainMax, g_modelLimits.Get().GainMax) << model;
    }
    // A model change leaves nothing of the old model's limits behind.
    g_devState.SetDeviceModel(12);
    LoadModelIni();
    // KX310B.ini has no RANGE section, yet RangeLevelMax returns to 22 after the KX7700 value of
    // 18, so each load starts from the built-in limits rather than from the previous model's.
    EXPECT_EQ(18, g_modelLimits.Get().RangeLevelMax);
    g_devState.SetDeviceModel(16);
    LoadModelIni();
    const ModelLimits m = g_modelLimits.Get();
    // The values checked from here on are the built-in limits for every key that KX310B.ini leaves
    // out.
    EXPECT_EQ(22, m.RangeLevelMax);
    EXPECT_EQ(0, m.RangeLevelMin);
    EXPECT_EQ(0, m.PingLevelMin);
    EXPECT_EQ(80, m.PingLevelMax);
    EXPECT_EQ(0, m.OpenAngleMin);
    EXPECT_EQ(9, m.OpenAngleMax);
    EXPECT_EQ(10, m.GainMin);
    EXPECT_EQ(15, m.PulseWidthCWMin);
    EXPECT_EQ(72, m.PulseWidthCWMax);
    EXPECT_EQ(1000, m.PulseWidthChirpMin);
    EXPECT_EQ(1003, m.PulseWidthChirpMax);
    EXPECT_EQ(410, m.cFreq1);
    EXPECT_EQ(400, m.cFreq2);
    EXPECT_EQ(24, m.Para1);
    EXPECT_EQ(0, m.Para2);
    // Model 11 shares the KX310A file name with model 10.
    EXPECT_STREQ("KX310A.ini", ModelIniFileName(11));
}

// The leading comment and the existing section stay in place, and each new section is appended in
// the order of its first write. The second OtMaxState write replaces the value in place, false
// giving 0, instead of adding a second entry.
TEST_P(SystemConfigTest, KeysWrittenBackIntoSystemCfg) {
    WriteText(Path("SystemCfg.ini"), "; installation settings\r\n[RUNMODE]\r\nRunMode=1\r\n");
    EXPECT_TRUE(WriteSystemCfgOtMaxState(true));
    EXPECT_TRUE(WriteSystemCfgReserveVal("2+A0+0000331"));
    EXPECT_TRUE(WriteSystemCfgDataPath("/data/survey"));
    EXPECT_TRUE(WriteSystemCfgOtMaxState(false));
    EXPECT_EQ(
        "; installation settings\r\n[RUNMODE]\r\nRunMode=1\r\n[OtMaxView]\r\nOtMaxState=0\r\n"
        "[ReserveCmd]\r\nval=2+A0+0000331\r\n[PRJPARA]\r\nPRJPATH=/data/survey\r\n",
        ReadText(Path("SystemCfg.ini")));
}

// The demo configuration that ships with the program names only loopback
// addresses, and every one of its values is read.
TEST_P(SystemConfigTest, ShippedDemoConfigurationUsesOnlyLoopbackAddresses) {
    // The ASSERT stops the test if the shipped file is absent, instead of letting it silently
    // check the defaults.
    const fs::path res = RepoRoot() / "res";
    ASSERT_TRUE(fs::exists(res / "SystemCfg.ini")) << res;
    fs::copy_file(res / "SystemCfg.ini", Path("SystemCfg.ini"));
    g_app.LoadSystemCfg();
    const NetSettings& n = g_netSettings;
    // The low byte of each stored address is taken as its first octet, so 127 means a 127.x.x.x
    // address.
    for (uint32_t addr : {n.DeviceListenIp, n.ExternalCallListenIp, n.SonarDataIp, n.CmdDataIp, n.ExternalCallIp,
                          n.AuxDataIp, n.GnssCfgIp, n.AttCfgIp, n.NetRtkIp, n.PeripheralIp, n.RemoteCtrlLocalIp,
                          n.RemoteCtrlDstIp})
        EXPECT_EQ(127, addr & 0xFF) << platform::FormatIpv4(addr);
    EXPECT_EQ(5001, n.DeviceListenPort);
    EXPECT_EQ("2+00+0000331", g_systemCfg.ReserveCmdVal);
}

// The debug and model files that ship with the program hold the built-in
// defaults, so installing them changes nothing.
TEST_P(SystemConfigTest, ShippedDebugAndModelFilesHoldTheBuiltInDefaults) {
    // The baseline comes from loads with no files present, that is, from the built-in values.
    LoadDebugCfg();
    const DebugCfg builtInDebug = g_debugCfg;
    LoadModelIni();
    const ModelLimits builtInLimits = g_modelLimits.Get();

    const fs::path res = RepoRoot() / "res";
    fs::copy_file(res / "DebugCfg.ini", Path("DebugCfg.ini"));
    LoadDebugCfg();
    // memcmp compares every byte of the structs, so the shipped file must reproduce each field
    // exactly.
    EXPECT_EQ(0, std::memcmp(&builtInDebug, &g_debugCfg, sizeof builtInDebug));
    for (int32_t model : {10, 12, 16}) {
        const char* name = ModelIniFileName(model);
        ASSERT_TRUE(fs::exists(res / name)) << name;
        fs::copy_file(res / name, Path(name));
        g_devState.SetDeviceModel(model);
        // Resetting the limits before each load means the compared values come from this load, not
        // from the previous model's pass.
        g_modelLimits.Set(ModelLimits{});
        LoadModelIni();
        const ModelLimits shipped = g_modelLimits.Get();
        EXPECT_EQ(0, std::memcmp(&builtInLimits, &shipped, sizeof shipped)) << name;
    }
}

TEST_F(ConfigTest, MakeDirTreeCreatesEachMissingLevel) {
    fs::create_directory(Path("a"));
    EXPECT_TRUE(MakeDirTree(File("a/b/c")));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    // A tree that already exists still counts as success.
    EXPECT_TRUE(MakeDirTree(File("a/b/c")));   // exists: nothing to do
    EXPECT_TRUE(MakeDirTree(File("a/b/d/")));  // a trailing separator adds nothing
    EXPECT_TRUE(fs::is_directory(Path("a/b/d")));
    // An empty path is refused.
    EXPECT_FALSE(MakeDirTree(""));

    WriteText(Path("a/file"), "x");
    EXPECT_FALSE(MakeDirTree(File("a/file")));        // a file is not a folder
    EXPECT_FALSE(MakeDirTree(File("a/file/below")));  // nor can it hold one

    if (::geteuid() != 0) {  // permissions do not stop the superuser
        fs::create_directory(Path("locked"));
        ::chmod(File("locked").c_str(), 0500);
        // Mode 0500 removes write permission from locked, so creating x inside it fails.
        EXPECT_FALSE(MakeDirTree(File("locked/x/y")));
        ::chmod(File("locked").c_str(), 0700);
    }
}

TEST_F(ConfigTest, ClearDeviceInfoEmptiesAllTexts) {
    g_sonarStatus.Update([](SonarStatusStrings& s) {
        for (auto& t : s.text) t = "x";
    });
    // Every string in the status texts is emptied, whatever it held before.
    ClearDeviceInfo();
    for (const auto& t : g_sonarStatus.Get().text) EXPECT_EQ("", t);
}

TEST_F(ConfigTest, StartUpDefaults) {
    // Model limits are loaded first because the start-up defaults are built against them.
    LoadModelIni();
    g_workParams.Update([](WorkParams& w) {
        w.RollStabilizeType = 3;
        w.emitBeamAngle = 2;
    });
    g_app.m_strTitlePath = "/old";
    g_app.m_bTitlePathShown = true;
    g_app.m_strFirmwareVersion.Set("V1.2.14.9");

    // DefaultWorkParams is called once per model. RollStabilizeType and emitBeamAngle, set above,
    // survive it, as the checks below show.
    for (int32_t model : {10, 11, 12, 16}) {
        g_devState.SetDeviceModel(model);
        g_app.DefaultWorkParams();
        // Only models 10 and 16 start at index 20, which FreqIdx2Hz gives as 400000 Hz; models 11
        // and 12 start at 0.
        EXPECT_EQ((model == 10 || model == 16) ? 20 : 0, g_workParams.Get().CenterFreq) << model;
    }
    const WorkParams w = g_workParams.Get();
    EXPECT_EQ(6, w.RangeLevel);
    EXPECT_EQ(6, w.maxRange);  // 7 from the defaults, then the level of RangeLevel
    EXPECT_EQ(7, w.rangeScrollPos);
    EXPECT_EQ(60, w.Absorption);
    EXPECT_EQ(1, w.ZorvikImage);
    EXPECT_EQ(1, w.NetOri);
    EXPECT_EQ(5, w.sigParaCode);
    EXPECT_EQ(30.0f, w.deepMenxian);
    EXPECT_EQ(750.0f, w.MaxRangeGate);
    EXPECT_EQ(10, w.begainGain);
    EXPECT_EQ(15, w.pulseWidth);
    EXPECT_EQ(220, w.power);
    EXPECT_EQ(174, w.powerMin);
    EXPECT_EQ(15000, w.ACVELOCITY);
    EXPECT_EQ(1, w.BATHYHEADS);
    EXPECT_EQ(5, w.openArc);
    EXPECT_EQ(3, w.RollStabilizeType);
    EXPECT_EQ(2, w.emitBeamAngle);
    // Level 6 is ladder[6] = 30 m, which also becomes the acquisition block's range.
    EXPECT_EQ(30u, g_displayPara.DepthScaleRange);
    // The block was built from the defaults, then its upper gate set to the range.
    const AcqParamBlock acq = g_acqParams.Get();
    EXPECT_EQ(30u, acq.rangeM);
    // The work parameters keep a 750 m gate, but the acquisition block's gate is lowered to the 30
    // m range.
    EXPECT_EQ(30.0f, acq.maxRangeGate);
    // The mask carries the emitBeamAngle of 2 that was set before the defaults were applied.
    EXPECT_EQ(2u, acq.emitBeamMask);

    const PortPara p = g_portPara.Get();
    EXPECT_EQ(10, p.SyncTime.comPort);
    EXPECT_EQ(10, p.Gnss.comPort);
    EXPECT_EQ(0, p.Rtk.comPort);
    EXPECT_EQ(11, p.Att.comPort);
    EXPECT_EQ(11, p.Gyro.comPort);
    EXPECT_EQ(2, p.Svs.comPort);
    const AlertConfig a = g_alertConfig.Get();
    EXPECT_EQ(2.0f, a.DepthLimit);
    EXPECT_EQ(1, a.DepthOn);
    EXPECT_EQ(2, a.Att);
    EXPECT_EQ(4, a.Gnss);
    EXPECT_EQ(1, a.SvsPresent);
    EXPECT_EQ(1, a.Svs);
    EXPECT_EQ(11, g_statusBoard.Item(SE_GNSS).GetAlarmLevel());
    EXPECT_EQ(1, g_outputConfig.DataOutSwitch);
    // The title path, its shown flag and the firmware version set before the loop are all cleared.
    EXPECT_EQ("", g_app.m_strTitlePath);
    EXPECT_FALSE(g_app.m_bTitlePathShown);
    EXPECT_EQ("", g_app.m_strFirmwareVersion.Get());

    // The status entries follow the recording and stabilisation switches.
    EXPECT_EQ(3, g_statusBoard.Item(SE_ROLL_STAB).GetState());
    EXPECT_EQ(2, g_statusBoard.Item(SE_WATER_COLUMN_SAVE).GetState());
    EXPECT_EQ(2, g_statusBoard.Item(SE_IMAGE_SAVE).GetState());
    EXPECT_EQ(2, g_statusBoard.Item(SE_NDF_SAVE).GetState());
    // Only the last message is checked, so earlier posts may come in any number.
    EXPECT_EQ(PostedMessage({kViewWnd, WM_RANGE_SCROLL_UPDATE}), Posts().back());
}

// Project set-up on a temporary working folder: where the data folder ends
// up, what is written and announced, and which steps run.
class SetupProjectTest : public ConfigTest {
protected:
    // The bathymetry seam only records that it ran, and the main log is opened on a file in the
    // temporary folder so that tests can read its lines back.
    void SetUp() override {
        ConfigTest::SetUp();
        LoadModelIni();
        g_configSeams.setupPanelForBathymetry = [this] { m_calls.push_back("workmode"); };
        g_mainLog.SetPath(File("Tamsen.vpj"));
        g_mainLog.Open();
    }

    // Both recorders are stopped before the log is closed and its path emptied, so no writer
    // outlives the temporary folder.
    void TearDown() override {
        g_procRecorder.Stop();
        g_rawRecorder.Stop();
        g_mainLog.Close();
        g_mainLog.SetPath("");
        ConfigTest::TearDown();
    }

    // The fallback data folder sits directly in the temporary working folder.
    std::string DefaultFolder() const { return m_dir.string() + "/TamsenData"; }
    std::string WrittenDataPath() const {
        return IniSectionValue(File("SystemCfg.ini"), "PRJPARA", "PRJPATH");
    }
    static std::string IniSectionValue(const std::string& file, const char* section, const char* key) {
        return platform::IniGetString(file, section, key, "<none>", 512);
    }

    std::vector<std::string> m_calls;
};

TEST_F(SetupProjectTest, DataFolderChoice) {
    struct Case {
        const char* name;
        const char* prjpath;  // nullptr: no key
        bool prepare;         // create the configured folder (or file)
        bool asFile;
        bool keep;
    };
    const Case cases[] = {
        {"existing folder is kept", "survey/", true, false, true},
        {"missing key", nullptr, false, false, false},
        {"empty", "", false, false, false},
        {"missing folder is not created", "missing/deeper", false, false, false},
        {"a file is not a data folder", "afile", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("TamsenData"));
        fs::remove(Path("SystemCfg.ini"));
        // A configured path is made absolute under the temporary folder, while a missing key
        // leaves it empty.
        const std::string configured = c.prjpath ? File(c.prjpath) : "";
        if (c.prepare) {
            if (c.asFile) WriteText(configured, "x");
            else fs::create_directories(configured);
        }
        // With no key at all, no SystemCfg.ini is written; an empty key writes "PRJPATH=" with
        // nothing after it.
        if (c.prjpath) WriteText(Path("SystemCfg.ini"), "[PRJPARA]\nPRJPATH=" + (*c.prjpath ? configured : "") + "\n");
        const std::string before = ReadText(Path("SystemCfg.ini"));
        const std::size_t boxesBefore = Boxes().size();

        g_app.LoadSystemCfg();
        g_app.SetupProject();

        EXPECT_EQ("sonarConfigPara.ini", g_app.m_strParamFile);
        if (c.keep) {
            // "survey/" was configured, but the kept path has no trailing separator.
            EXPECT_EQ(File("survey"), g_app.m_strDataPath);
            EXPECT_EQ(before, ReadText(Path("SystemCfg.ini")));  // nothing written
            EXPECT_EQ(boxesBefore, Boxes().size());
        } else {
            // Every other case falls back to the default folder, creates it, writes it as PRJPATH
            // and shows exactly one message naming it.
            EXPECT_EQ(DefaultFolder(), g_app.m_strDataPath);
            EXPECT_TRUE(fs::is_directory(DefaultFolder()));
            EXPECT_EQ(DefaultFolder(), WrittenDataPath());
            ASSERT_EQ(boxesBefore + 1, Boxes().size());
            EXPECT_EQ("数据存储目录不存在！\n\n数据默认存储在:\n" + DefaultFolder() + "\n如果有需要请在“存储选项”中更改",
                      Boxes().back());
            // The configured missing/deeper path is not created, not even its first level.
            EXPECT_FALSE(fs::exists(Path("missing")));
        }
        // In every case the title path follows the chosen data path.
        EXPECT_EQ(g_app.m_strDataPath, g_app.m_strTitlePath);
    }
}

// An existing default folder still has its path written into SystemCfg.ini, but no message is
// shown.
TEST_F(SetupProjectTest, ExistingDefaultFolderIsUsedWithoutAMessage) {
    fs::create_directory(Path("TamsenData"));
    g_app.SetupProject();
    EXPECT_EQ(DefaultFolder(), g_app.m_strDataPath);
    EXPECT_EQ(DefaultFolder(), WrittenDataPath());
    EXPECT_TRUE(Boxes().empty());
}

// A default folder that cannot be created is reported, on screen and in the
// main log; set-up goes on with it.
TEST_F(SetupProjectTest, DefaultFolderThatCannotBeCreatedIsReported) {
    WriteText(Path("TamsenData"), "a file where the folder should be");
    g_app.SetupProject();
    EXPECT_EQ(DefaultFolder(), g_app.m_strDataPath);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_NE(std::string::npos, Boxes()[0].find("数据存储目录创建失败"));
    EXPECT_NE(std::string::npos, Boxes()[0].find(DefaultFolder()));
    // The same failure is also written to the main log opened in SetUp, with the folder path.
    EXPECT_NE(std::string::npos, ReadText(Path("Tamsen.vpj")).find("INFO:Data folder could not be created: " + DefaultFolder()));
    EXPECT_EQ(DefaultFolder(), WrittenDataPath());
}

// Without sonarConfigPara.ini the project stays not ready: no seam runs, nothing is posted and
// neither recorder starts.
TEST_F(SetupProjectTest, WithoutParameterFileOnlyTheFolderIsSetUp) {
    fs::create_directory(Path("TamsenData"));
    g_app.SetupProject();
    EXPECT_EQ(0, g_app.m_bProjectReady.load());
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(Posts().empty());
    EXPECT_FALSE(g_procRecorder.WriterRunning());
    EXPECT_FALSE(g_rawRecorder.WriterRunning());
}

TEST_F(SetupProjectTest, ParameterFileIsReadAndApplied) {
    fs::create_directory(Path("TamsenData"));
    WriteText(Path("sonarConfigPara.ini"),
              "[SetedPara]\nEQUIPMENT=12\nROLLSTABILIZEEN=1\n[PortPara]\nauxSvscomPort=5\n"
              "[RealTimePara]\nRangeLevel=9\nmaxRange=3\nNetOri=1\nAmSave=0\n"
              "[OutputCfg]\nCfgType=5\n[DisplayPara]\nGamma=4\n[AlertSetPara]\nGnss=2\n");
    int applied = 0;
    // The seam counts how many times the display parameters are applied to the module.
    g_configSeams.applyDisplayParaToModule = [&applied] { ++applied; };

    g_app.SetupProject();

    EXPECT_EQ(1, g_app.m_bProjectReady.load());
    const WorkParams w = g_workParams.Get();
    EXPECT_EQ(9, w.RangeLevel);
    EXPECT_EQ(9, w.maxRange);  // the level of RangeLevel, whatever the file said
    // Level 9 is ladder[9] = 50 m, and the acquisition block below uses the same range.
    EXPECT_EQ(50u, g_displayPara.DepthScaleRange);
    EXPECT_EQ(12, g_devState.GetDeviceModel());
    EXPECT_EQ(5, g_portPara.Get().Svs.comPort);
    EXPECT_EQ(5, g_outputConfig.CfgType);
    EXPECT_EQ(4, g_displayPara.Gamma);
    EXPECT_EQ(1, applied);
    EXPECT_EQ(7, g_statusBoard.Item(SE_GNSS).GetAlarmLevel());
    // With ROLLSTABILIZEEN=1 the roll entry shows 2, and with AmSave=0 the water-column entry
    // shows 3, where the start-up defaults gave 3 and 2.
    EXPECT_EQ(2, g_statusBoard.Item(SE_ROLL_STAB).GetState());
    EXPECT_EQ(3, g_statusBoard.Item(SE_WATER_COLUMN_SAVE).GetState());
    EXPECT_EQ(2, g_statusBoard.Item(SE_NDF_SAVE).GetState());
    // The bathymetry panel seam runs exactly once.
    EXPECT_EQ((std::vector<std::string>{"workmode"}), m_calls);
    // Both recorders run (no file is open before the start of work).
    EXPECT_TRUE(g_procRecorder.WriterRunning());
    EXPECT_TRUE(g_rawRecorder.WriterRunning());
    EXPECT_FALSE(g_procRecorder.IsRecording());
    const AcqParamBlock a = g_acqParams.Get();
    EXPECT_EQ(50u, a.rangeM);  // built from the file's parameters
    EXPECT_EQ(50.0f, a.maxRangeGate);
    // The default display frame is announced before the reload.
    EXPECT_EQ((std::vector<PostedMessage>{{kViewWnd, WM_RANGE_SCROLL_UPDATE},
                                          {kViewWnd, WM_VIEW_REFRESH},
                                          {kViewWnd, WM_VIEW_ADJUST},
                                          {kWorkParaWnd, WM_PARAMS_RELOADED},
                                          {kViewWnd, WM_PARAMS_RELOADED},
                                          {kViewWnd, WM_WORKMODE_CHANGED}}),
              Posts());
}

TEST_F(SetupProjectTest, HiddenModeTakesTheHiddenOutputTargets) {
    fs::create_directory(Path("TamsenData"));
    WriteText(Path("sonarConfigPara.ini"), "[OutputCfg]\nCfgType=5\n");
    for (int32_t runMode : {0, 1}) {
        SCOPED_TRACE(runMode);
        m_calls.clear();
        // Resetting the output config each pass means CfgType 1 can only come from SetupProject.
        g_outputConfig = OutputConfig{};
        g_app.m_bNormalMode = false;
        g_app.m_nRunMode = runMode;
        const std::size_t postsBefore = Posts().size();

        g_app.SetupProject();

        // OutputCfg not read: the hidden targets instead.
        EXPECT_EQ(1, g_outputConfig.CfgType);
        // 16129 is the hidden bathymeter target port.
        EXPECT_EQ(16129, g_outputConfig.Bathymeter.uPort);
        const std::vector<PostedMessage> all = Posts();
        // Only the messages posted by this pass are kept, dropping those of the previous one.
        const std::vector<PostedMessage> posts(all.begin() + static_cast<std::ptrdiff_t>(postsBefore), all.end());
        const bool reloaded = std::count(posts.begin(), posts.end(), PostedMessage{kWorkParaWnd, WM_PARAMS_RELOADED});
        // The reload message is posted only when the run mode is 1.
        EXPECT_EQ(runMode == 1, reloaded);
    }
}

// Instantiates the locale-parameterised SystemConfigTest cases.
INSTANTIATE_CONFIG_LOCALES(SystemConfigTest);
