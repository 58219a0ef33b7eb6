// The parameter file: every section written into an empty file, read-write-read
// round trips, and the corrections and side effects of reading.
#include <cstring>

#include "ConfigTestSupport.h"
#include "core/status/StatusBoard.h"
#include "platform/NumFormat.h"
#include "platform/Socket.h"

using namespace config_test;

namespace {

// The sections are read and written in this order, and the golden file expects them in the same
// order.
const char* const kAllSections[] = {"SetedPara", "PortPara", "RealTimePara", "OutputCfg", "DisplayPara", "AlertSetPara"};

// The golden folder sits beside this source file, so __FILE__ must name a path that exists when
// the test runs.
fs::path GoldenDir() { return fs::path(__FILE__).parent_path() / "golden"; }

// The file as lines without their line ending; every line must end in CRLF.
std::vector<std::string> CrlfLines(const std::string& text) {
    // An empty text gives no lines. A trailing part without CRLF fails the test and is dropped, so
    // comparing with the LF golden file also checks every line ending.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eol = text.find("\r\n", pos);
        if (eol == std::string::npos) {
            ADD_FAILURE() << "line without CRLF: " << text.substr(pos);
            break;
        }
        lines.push_back(text.substr(pos, eol - pos));
        pos = eol + 2;
    }
    return lines;
}

std::vector<std::string> LfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline splits only at '\n', so a '\r' in the golden file would stay in its line and fail
    // the comparison.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void ReadAll(const std::string& file) {
    for (const char* s : kAllSections) ReadConfigSection(s, file);
}

bool WriteAll(const std::string& file) {
    bool ok = true;
    // The write comes before && so every section is still attempted after an earlier one fails; ok
    // ends false if any write failed.
    for (const char* s : kAllSections) ok = WriteConfigSection(s, file) && ok;
    return ok;
}

// Everything the six sections fill, as one comparable snapshot.
struct Snapshot {
    WorkParams work;
    PortPara port;
    AlertConfig alert;
    OutputConfig output;
    DisplayPara display;
    // The model is taken from the device state, which reading SetedPara sets from EQUIPMENT.
    int32_t model;

    static Snapshot Take() {
        return {g_workParams.Get(), g_portPara.Get(), g_alertConfig.Get(), g_outputConfig, g_displayPara,
                g_devState.GetDeviceModel()};
    }
};

template <typename T>
bool SameBytes(const T& a, const T& b) {
    // This is a byte comparison, so floats must match to the bit and padding bytes count as well.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class ParamFileTest : public ConfigLocaleTest {
protected:
    void SetUp() override {
        ConfigLocaleTest::SetUp();
        // GTEST_SKIP in the base SetUp only returns from that function. This check stops the model
        // read when the locale is not installed.
        if (IsSkipped()) return;
        // The clamps in the readers use these limits: CW pulse 15..72, chirp pulse 1000..1003,
        // gain 10..50.
        LoadModelIni();  // no model file: the built-in limits
    }
};

}  // namespace

// Reading an empty file gives the reader defaults; writing all six sections
// from them (with a few values that show the formats) into an empty file gives
// exactly the keys, order and texts of the golden file.
TEST_P(ParamFileTest, WritingEverySectionIntoAnEmptyFileMatchesTheGoldenFile) {
    // In an empty file every key is missing, so each reader falls back to its default.
    WriteText(Path("empty.ini"), "");
    ReadAll(File("empty.ini"));

    // The default pulse width of 100 is above the CW maximum of 72 from the limits loaded in
    // SetUp. The default gain reads 10, the gain minimum.
    EXPECT_EQ(72, g_workParams.Get().pulseWidth);  // 100 clamped to the CW limits
    EXPECT_EQ(10, g_workParams.Get().begainGain);
    EXPECT_EQ(15000, g_workParams.Get().ACVELOCITY);

    g_workParams.Update([](WorkParams& w) {
        w.ROLLINSTALLANGLE = 1.256f;   // two decimals
        w.PITCHINSTALLANGLE = -0.5f;
        w.MaxRangeGate = 750.0f;       // written although never read back
    });
    // On a little-endian host, the network-order bytes C0 A8 01 C8 read as 0xC801A8C0. Its top bit
    // set makes the signed decimal negative.
    g_outputConfig.Bathymeter.uIp = platform::Ipv4FromOctets(192, 168, 1, 200);  // a negative signed decimal
    g_displayPara.TimeZoneHour = -5;
    g_displayPara.TimeZoneMinute = -30;

    // The sections are written into a new file, so no earlier text sits between them.
    ASSERT_TRUE(WriteAll(File("written.ini")));
    const std::vector<std::string> written = CrlfLines(ReadText(Path("written.ini")));
    const std::vector<std::string> golden = LfLines(ReadText(GoldenDir() / "sonarConfigPara_written.ini"));
    ASSERT_FALSE(golden.empty());
    // This checks keys, order and values at once, so any key added, renamed or reformatted in a
    // writer shows up here.
    EXPECT_EQ(golden, written);
}

TEST_P(ParamFileTest, LoopbackAddressIsWrittenAsItsSignedNetworkOrderValue) {
    g_outputConfig.Gnss.uIp = platform::Ipv4Loopback();
    ASSERT_TRUE(WriteConfigSection("OutputCfg", File("p.ini")));
    EXPECT_NE(std::string::npos, ReadText(Path("p.ini")).find("Gnss.uIp=16777343\r\n"));
}

// A file with a non-default value in every key survives read-write-read.
TEST_P(ParamFileTest, ReadWriteReadKeepsEveryValue) {
    // Every value differs from the reader default and lies inside the limits, so no clamp changes
    // it between reads. For example, pulseWidth 1002 with signalShape 1 sits inside the chirp
    // range 1000..1003.
    std::string text =
        "[SetedPara]\nEQUIPMENT=16\nBATHYHEADS=1\nBEAMMODE=2\nSAVS=0\nACVELOCITY=14875\nBOOLAMDATA=0\n"
        "BOOLSYSNOUT=1\nOUTSYSNEDGE=1\nROLLSTABILIZEEN=1\nPITCHSTABILIZEEN=1\nROLLINSTALLANGLE=-1.25\n"
        "PITCHINSTALLANGLE=0.37\nHeadInstallMode=1\nHeadTileAngle=30\nDeviceMode=1\nPowSaveMode=1\nemitBeamAngle=2\n"
        "[PortPara]\nconfigSet=3\nppsSrc=1\nppsSignalPolarity=1\n";
    int n = 1;
    // Element n, counting from 1, gets comPort n, comBps 9600 * n, flowCtrl n % 2 and protocol n +
    // 2. auxAtt is n = 4, so it gets 4, 38400, 0 and 6.
    for (const char* e : {"SyncTime", "Gnss", "Rtk", "Att", "Gyro", "Svs"}) {
        const std::string p = std::string("aux") + e;
        text += p + "comPort=" + std::to_string(n) + "\n" + p + "comBps=" + std::to_string(9600 * n) + "\n" + p +
                "flowCtrl=" + std::to_string(n % 2) + "\n" + p + "protocol=" + std::to_string(n + 2) + "\n";
        ++n;
    }
    text +=
        "[RealTimePara]\npower=200\nsignalShape=1\npulseWidth=1002\nCenterFreq=7\nbegainGain=33\nopenArc=8\n"
        "maxRange=11\ndeepMenxian=123.5\nlowMenxian=2.25\nMinRangeGate=0.5\nAgcMode=1\nZorvikImage=0\nAmSave=0\n"
        "NetOri=1\nAuxOri=1\nSpreading=30\nAbsorption=45\nDepthGateAngle=60\nRangeLevel=12\nMaxPing=20\n"
        "autoRangEnable=1\nautoGateEnable=1\nfiterRange=75\nautoWorkParaEnable=1\n"
        "[OutputCfg]\nDataOutSwitch=0\nCfgType=4\n";
    n = 0;
    for (const char* c : {"Sync", "Gnss", "Gyro", "Att", "Bathymeter", "ZorvikImage", "WaterColumn"}) {
        const std::string p = std::string(c) + ".";
        text += p + "bOn=" + std::to_string(n % 2) + "\n" + p + "uPort=" + std::to_string(9000 + n) + "\n" + p +
                "uIp=" + std::to_string(static_cast<int32_t>(platform::Ipv4FromOctets(127, 0, 0, 200 + n))) + "\n" +
                p + "eNetProtocol=" + std::to_string((n + 1) % 2) + "\n" + p + "eOutputProtocol=" +
                std::to_string(n + 1) + "\n";
        ++n;
    }
    text +=
        "[DisplayPara]\nDisAm=0\nDisGrid=0\nDisRuler=0\nDisLogo=0\nDisPara=0\nDisDepth=0\nDisGate=0\n"
        "DisProbeView=0\nDisResult=0\nDisWorkInfo=0\nDisAll=0\nTimeZone=3\nTimeZoneHour=-5\nTimeZoneMinute=-30\n"
        "ambkcolor=6\nautoGateColor=65280\ngateColor=16711680\nparaWordColor=-1\nresultColor=4660\n"
        "resultDisplayType=1\nDisplayForm=2\nBrightNess=-50\nContrast=50\nGamma=-10\n"
        "[AlertSetPara]\nDepthLimit=12.75\nDepthOn=0\nAtt=1\nGnss=3\nGyro=0\nPPS=0\nUTC=0\nSvs=0\n";
    WriteText(Path("first.ini"), text);

    ReadAll(File("first.ini"));
    const Snapshot first = Snapshot::Take();
    EXPECT_EQ(16, first.model);
    EXPECT_FLOAT_EQ(-1.25f, first.work.ROLLINSTALLANGLE);
    EXPECT_FLOAT_EQ(0.37f, first.work.PITCHINSTALLANGLE);
    // paraWordColor=-1 in the file reads as the unsigned value 0xFFFFFFFF.
    EXPECT_EQ(0xFFFFFFFFu, first.display.paraWordColor);
    EXPECT_EQ(platform::Ipv4FromOctets(127, 0, 0, 204), first.output.Bathymeter.uIp);

    ASSERT_TRUE(WriteAll(File("second.ini")));
    // ResetRecords zeroes g_modelLimits and sets device model 10, so LoadModelIni must run again
    // before reading. Otherwise the clamps would read all-zero limits.
    ResetRecords();
    LoadModelIni();
    ReadAll(File("second.ini"));
    const Snapshot second = Snapshot::Take();

    EXPECT_TRUE(SameBytes(first.work, second.work));
    EXPECT_TRUE(SameBytes(first.port, second.port));
    EXPECT_TRUE(SameBytes(first.alert, second.alert));
    EXPECT_TRUE(SameBytes(first.output, second.output));
    EXPECT_TRUE(SameBytes(first.display, second.display));
    EXPECT_EQ(first.model, second.model);

    // Writing the records read back gives the same file again.
    ASSERT_TRUE(WriteAll(File("third.ini")));
    // A second write from the records read back must repeat the first one byte for byte, which
    // shows the written form is stable.
    EXPECT_EQ(ReadText(Path("second.ini")), ReadText(Path("third.ini")));
}

// The corrections and clamps applied while reading, one section text per case.
TEST_P(ParamFileTest, CorrectionsAndClampsOnRead) {
    struct Case {
        const char* name;
        const char* text;
        int32_t signalShape, pulseWidth, begainGain;
    };
    // Model limits: CW 15..72, chirp 1000..1003, gain 10..50 (built-in defaults).
    const Case cases[] = {
        {"shape 7 becomes CW, pulse clamped to CW max", "[RealTimePara]\nsignalShape=7\npulseWidth=100\n", 0, 72, 10},
        {"shape -1 becomes CW", "[RealTimePara]\nsignalShape=-1\npulseWidth=20\n", 0, 20, 10},
        {"CW pulse below min", "[RealTimePara]\nsignalShape=0\npulseWidth=3\n", 0, 15, 10},
        {"chirp pulse below min", "[RealTimePara]\nsignalShape=1\npulseWidth=72\n", 1, 1000, 10},
        {"chirp pulse above max", "[RealTimePara]\nsignalShape=1\npulseWidth=1004\n", 1, 1003, 10},
        {"chirp pulse inside", "[RealTimePara]\nsignalShape=1\npulseWidth=1001\n", 1, 1001, 10},
        {"gain below min", "[RealTimePara]\nbegainGain=2\n", 0, 72, 10},
        {"gain above max", "[RealTimePara]\nbegainGain=51\n", 0, 72, 50},
        {"gain inside", "[RealTimePara]\nbegainGain=37\n", 0, 72, 37},
        {"text that is no number reads 0", "[RealTimePara]\nsignalShape=CW\npulseWidth=abc\nbegainGain=30dB\n", 0, 15,
         30},
    };
    // The records are not reset between cases, yet a key missing from a case reads its default
    // rather than the previous case's value. For example, 'gain below min' has no pulseWidth and
    // gets 72 (the default 100, clamped) although the case before left 1001. Non-numeric text
    // reads 0, so 'abc' is clamped to the CW minimum 15, while '30dB' reads 30 from its leading
    // digits.
    for (const Case& c : cases) {
        WriteText(Path("p.ini"), c.text);
        ReadConfigSection("RealTimePara", File("p.ini"));
        const WorkParams w = g_workParams.Get();
        EXPECT_EQ(c.signalShape, w.signalShape) << c.name;
        EXPECT_EQ(c.pulseWidth, w.pulseWidth) << c.name;
        EXPECT_EQ(c.begainGain, w.begainGain) << c.name;
    }

    // The writer corrects a shape that was set out of range meanwhile.
    g_workParams.Update([](WorkParams& w) { w.signalShape = 5; });
    // Shape 5 is neither 0 nor 1, so writing replaces it with 0 in the record as well as in the
    // file.
    ASSERT_TRUE(WriteConfigSection("RealTimePara", File("w.ini")));
    EXPECT_EQ(0, g_workParams.Get().signalShape);
    EXPECT_NE(std::string::npos, ReadText(Path("w.ini")).find("signalShape=0\r\n"));
}

TEST_P(ParamFileTest, DeviceModelAndHeadsFromSetedPara) {
    struct Case {
        const char* equipment;
        int32_t model;
        const char* type;
    };
    // Each case reads BATHYHEADS=2 and must see 1. Models 10, 11 and 99, and an empty EQUIPMENT
    // (which reads 0), all give the type text KX310A.
    const Case cases[] = {{"10", 10, "KX310A"}, {"11", 11, "KX310A"}, {"12", 12, "KX7700"},
                          {"16", 16, "KX310B"}, {"99", 99, "KX310A"}, {"", 0, "KX310A"}};
    for (const Case& c : cases) {
        WriteText(Path("p.ini"), std::string("[SetedPara]\nBATHYHEADS=2\nEQUIPMENT=") + c.equipment + "\n");
        ReadConfigSection("SetedPara", File("p.ini"));
        EXPECT_EQ(c.model, g_devState.GetDeviceModel()) << c.equipment;
        EXPECT_EQ(c.model, g_app.m_nDeviceModel.load()) << c.equipment;
        EXPECT_EQ(c.type, g_deviceType.Get()) << c.equipment;
        EXPECT_EQ(1, g_workParams.Get().BATHYHEADS) << c.equipment;
    }
    // EQUIPMENT is written from the device state, BATHYHEADS as 1.
    g_devState.SetDeviceModel(12);
    ASSERT_TRUE(WriteConfigSection("SetedPara", File("w.ini")));
    const std::string w = ReadText(Path("w.ini"));
    // find returns 0 only when the section opens the new file. EQUIPMENT must come from device
    // model 12 rather than from the record read last.
    EXPECT_EQ(0u, w.find("[SetedPara]\r\nEQUIPMENT=12\r\nBATHYHEADS=1\r\n"));
}

// The sound-velocity port decides whether a sound-velocity alarm exists.
TEST_P(ParamFileTest, SoundVelocityPortDecidesTheSvsAlarm) {
    // Both flags are set first, so the test shows the port section clearing them rather than the
    // default record.
    g_alertConfig.Update([](AlertConfig& a) { a.Svs = 1; a.SvsPresent = 1; });
    WriteText(Path("p.ini"), "[PortPara]\nauxSvscomPort=0\n[AlertSetPara]\nSvs=1\n");

    ReadConfigSection("PortPara", File("p.ini"));
    EXPECT_EQ(0, g_alertConfig.Get().SvsPresent);
    EXPECT_EQ(0, g_alertConfig.Get().Svs);
    // Level 2 is the level a switched-off alarm gets, as the alarm-level test below shows for
    // every entry.
    EXPECT_EQ(2, g_statusBoard.Item(SE_SVS).GetAlarmLevel());
    EXPECT_EQ(0, g_portPara.Get().Svs.comPort);

    // The alarm section cannot switch it on while the port is 0.
    ReadConfigSection("AlertSetPara", File("p.ini"));
    EXPECT_EQ(0, g_alertConfig.Get().SvsPresent);
    EXPECT_EQ(0, g_alertConfig.Get().Svs);

    WriteText(Path("q.ini"), "[PortPara]\nauxSvscomPort=4\n[AlertSetPara]\nSvs=1\n");
    ReadConfigSection("PortPara", File("q.ini"));
    EXPECT_EQ(1, g_alertConfig.Get().SvsPresent);
    ReadConfigSection("AlertSetPara", File("q.ini"));
    EXPECT_EQ(1, g_alertConfig.Get().Svs);
    // Level 4 is the level a switched-on alarm gets.
    EXPECT_EQ(4, g_statusBoard.Item(SE_SVS).GetAlarmLevel());
}

TEST_P(ParamFileTest, UnknownSectionReadsAndWritesNothing) {
    const Snapshot before = Snapshot::Take();
    WriteText(Path("p.ini"), "[Other]\npower=1\n");
    // Section names must match exactly, so empty, unknown, lower-case and trailing-space names are
    // all refused.
    for (const char* name : {"", "Other", "setedpara", "SetedPara "}) {
        ReadConfigSection(name, File("p.ini"));
        EXPECT_FALSE(WriteConfigSection(name, File("none.ini"))) << name;
    }
    // A refused write must not create the file either.
    EXPECT_FALSE(fs::exists(Path("none.ini")));
    const Snapshot after = Snapshot::Take();
    EXPECT_TRUE(SameBytes(before.work, after.work));
    EXPECT_TRUE(SameBytes(before.output, after.output));
}

// Alarm settings to status-board alarm levels, and the depth limit.
TEST_F(ConfigTest, AlarmLevelsFromTheAlarmSettings) {
    // The lambda sets the alarm record, applies it, and reads the seven board entries in the order
    // of the table below.
    auto levelsFor = [](const AlertConfig& a) {
        g_alertConfig.Set(a);
        ApplyAlertLevels();
        return std::vector<int32_t>{g_statusBoard.Item(SE_GNSS).GetAlarmLevel(), g_statusBoard.Item(SE_ATT).GetAlarmLevel(),
                                    g_statusBoard.Item(SE_HEADING).GetAlarmLevel(), g_statusBoard.Item(SE_PPS).GetAlarmLevel(),
                                    g_statusBoard.Item(SE_UTC).GetAlarmLevel(), g_statusBoard.Item(SE_SVS).GetAlarmLevel(),
                                    g_statusBoard.Item(SE_DEPTH).GetAlarmLevel()};
    };
    auto cfg = [](int32_t gnss, int32_t att, int32_t onOff, int32_t depthOn) {
        AlertConfig a;
        a.Gnss = gnss;
        a.Att = att;
        a.Gyro = a.PPS = a.UTC = a.Svs = onOff;
        a.DepthOn = depthOn;
        // Every config uses the same limit, so the depth check at the end uses 3.5.
        a.DepthLimit = 3.5f;
        return a;
    };
    //                              GNSS ATT HDG PPS UTC SVS DEPTH
    EXPECT_EQ((std::vector<int32_t>{2, 2, 2, 2, 2, 2, 2}), levelsFor(cfg(0, 0, 0, 0)));
    // GNSS has five levels: 0 gives 2, 1 gives 4, 2 gives 7, 3 gives 9 and 4 gives 11. ATT gives 4
    // for both 1 and 2, the on/off entries give 2 or 4, and DepthOn 1 gives 1.
    EXPECT_EQ((std::vector<int32_t>{4, 4, 4, 4, 4, 4, 1}), levelsFor(cfg(1, 1, 1, 1)));
    EXPECT_EQ((std::vector<int32_t>{7, 4, 4, 4, 4, 4, 1}), levelsFor(cfg(2, 2, 1, 1)));
    EXPECT_EQ((std::vector<int32_t>{9, 4, 4, 4, 4, 4, 1}), levelsFor(cfg(3, 2, 1, 1)));
    EXPECT_EQ((std::vector<int32_t>{11, 4, 4, 4, 4, 4, 1}), levelsFor(cfg(4, 2, 1, 1)));
    // Settings without a level leave the entries as they were.
    EXPECT_EQ((std::vector<int32_t>{11, 4, 4, 4, 4, 4, 1}), levelsFor(cfg(5, 3, 2, -1)));

    // The depth limit reaches the board: a limit at or above the depth alarms.
    g_statusBoard.SetCurrentDepth(3.0f);
    // Depth 3.0 is below the limit of 3.5, so the depth entry reports state 1.
    EXPECT_EQ(1, g_statusBoard.Item(SE_DEPTH).GetState());
}

TEST_F(ConfigTest, NormalModeOutputTargets) {
    DefaultOutputTargets();
    const OutputConfig& o = g_outputConfig;
    EXPECT_EQ(1, o.DataOutSwitch);
    EXPECT_EQ(1, o.CfgType);
    // Each channel is reached through its member pointer, so a channel added to the list is
    // checked without changing this loop.
    for (auto member : kOutputChannelsInRecordOrder) {
        const OutputChannel& ch = o.*member;
        EXPECT_EQ(8000, ch.uPort);
        EXPECT_EQ(1, ch.eNetProtocol);
        EXPECT_EQ(0, ch.eOutputProtocol);
    }
    // Sync and ZorvikImage are the channels left off. Sync alone is aimed at another host, while
    // the others use loopback.
    EXPECT_EQ(0, o.Sync.bOn);
    EXPECT_EQ(platform::Ipv4FromOctets(192, 168, 1, 31), o.Sync.uIp);
    EXPECT_EQ(0, o.ZorvikImage.bOn);
    for (const OutputChannel* ch : {&o.Gnss, &o.Gyro, &o.Att, &o.Bathymeter, &o.WaterColumn}) EXPECT_EQ(1, ch->bOn);
    for (const OutputChannel* ch : {&o.Gnss, &o.Gyro, &o.Att, &o.Bathymeter, &o.WaterColumn, &o.ZorvikImage})
        EXPECT_EQ(platform::Ipv4Loopback(), ch->uIp);
}

TEST_F(ConfigTest, WorkModeReachesDisplayPanelAndView) {
    std::vector<std::string> calls;
    g_acqParams.Update([](AcqParamBlock& a) { a.workMode = 1; });
    // Each seam records its call, so the order of all the calls can be checked as a whole.
    g_configSeams.setDisplayWorkMode = [&calls](int32_t m) { calls.push_back("mode " + std::to_string(m)); };
    g_configSeams.setDisplayImagePara = [&calls](const ImagePara& p) {
        calls.push_back("image " + platform::FormatFixed(p.ConstOffset));
    };
    g_configSeams.redrawMarkedLayers = [&calls] { calls.push_back("redraw"); };
    g_configSeams.setupPanelForBathymetry = [&calls] { calls.push_back("bathymetry"); };
    g_configSeams.setupPanelForImaging = [&calls] { calls.push_back("imaging"); };
    g_imagePara.ConstOffset = 2.5f;

    ApplyWorkMode();
    // Mode 1 sets up the imaging panel, mode 0 the bathymetry panel and mode 2 neither. The first
    // three calls come in the same order for every mode.
    EXPECT_EQ((std::vector<std::string>{"mode 1", "image 2.500000", "redraw", "imaging"}), calls);
    calls.clear();
    g_acqParams.Update([](AcqParamBlock& a) { a.workMode = 0; });
    ApplyWorkMode();
    EXPECT_EQ((std::vector<std::string>{"mode 0", "image 2.500000", "redraw", "bathymetry"}), calls);
    calls.clear();
    g_acqParams.Update([](AcqParamBlock& a) { a.workMode = 2; });
    ApplyWorkMode();
    EXPECT_EQ((std::vector<std::string>{"mode 2", "image 2.500000", "redraw"}), calls);
    // Each of the three calls posts exactly one work-mode message to the view window and nothing
    // to the other recorded targets.
    EXPECT_EQ((std::vector<PostedMessage>{{kViewWnd, WM_WORKMODE_CHANGED},
                                          {kViewWnd, WM_WORKMODE_CHANGED},
                                          {kViewWnd, WM_WORKMODE_CHANGED}}),
              Posts());
}

INSTANTIATE_CONFIG_LOCALES(ParamFileTest);

TEST_F(ConfigTest, SavingCallersWriteIntoTheWorkingFolder) {
    // This names the file in the working folder, as project set-up does once it has found the
    // file.
    g_app.m_strParamFile = kParamFileName;
    g_displayPara = DefaultDisplayPara();
    EXPECT_TRUE(WriteParamFileSection("DisplayPara"));
    EXPECT_NE(std::string::npos, ReadText(Path("sonarConfigPara.ini")).find("[DisplayPara]\r\nDisAm=1\r\n"));

    const std::string folder = g_appFolder;
    // The write reports false for each of these working-folder values.
    for (const char* unknown : {"", "/", "//"}) {
        g_appFolder = unknown;
        EXPECT_FALSE(WriteParamFileSection("DisplayPara")) << unknown;
    }
    // g_appFolder is put back so it names the temporary folder again before the test ends.
    g_appFolder = folder;
}
