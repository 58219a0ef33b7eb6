// The page models of the device settings sheet, the display settings and the
// storage options, without widgets; configuration-set files are real files.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config/SystemConfig.h"
#include "platform/Ini.h"
#include "ui/dialogs/DisplaySettingModel.h"
#include "ui/dialogs/PortSettingModel.h"
#include "ui/dialogs/SaveOptionModel.h"
#include "ui/dialogs/SysParaModel.h"
#include "ui/tests/UiTestSupport.h"

using namespace ui;
namespace fs = std::filesystem;

namespace {

// The tilt angle 12 and roll offset 1.5 are the same for every case, so the expectations show
// exactly which of them the model clears.
WorkParams Record(int deviceMode, int install, int beam, int roll, int sync, int edge) {
    WorkParams r;
    r.DeviceMode = deviceMode;
    r.HeadInstallMode = install;
    r.HeadTileAngle = 12;
    r.BEAMMODE = beam;
    r.ROLLSTABILIZEEN = roll;
    r.ROLLINSTALLANGLE = 1.5f;
    r.BOOLSYSNOUT = sync;
    r.OUTSYSNEDGE = edge;
    return r;
}

}  // namespace

TEST(SysParaModel, InitialisationTable) {
    struct Case {
        const char* name;
        WorkParams record;
        SysParaValues expected;  // only the fields checked below
        SysParaEnables enables;
        std::vector<std::string> beamNames;
    };
    const std::vector<std::string> horizontal = {"等距模式", "等角模式"};
    const std::vector<std::string> tilted = {"倾斜15倍覆盖", "倾斜20倍覆盖", "倾斜25倍覆盖", "倾斜等角模式"};
    // The lambdas fill the structs with comma expressions, and pitchRow is false in every case.
    auto values = [](int work, int install, int tilt, int beam, int roll, float offset, int sync, int edge, int emitAngle) {
        SysParaValues v;
        v.workMode = work, v.installMode = install, v.tiltAngle = tilt, v.beamMode = beam, v.rollStab = roll;
        v.rollOffset = offset, v.syncMode = sync, v.polarity = edge, v.emitBeamAngle = emitAngle;
        return v;
    };
    auto enables = [](bool install, bool tilt, bool emitOn, bool beam, bool rollCheck, bool rollRow, bool polarity) {
        SysParaEnables e;
        e.installRadios = install, e.tiltRow = tilt, e.emitRadios = emitOn, e.beamList = beam, e.rollCheck = rollCheck;
        e.rollRow = rollRow, e.pitchRow = false, e.polarityList = polarity;
        return e;
    };
    // Init alone does not clear the tilt angle or the roll offset: 12 and 1.5 survive even with a
    // horizontal head or roll off. A horizontal beam mode 3 lies past the two-entry list and
    // becomes 0. In the last case every out-of-range value falls back to the first choice, and
    // emitBeamAngle is 1 because the work mode fell to 0.
    const Case cases[] = {
        {"imaging forces horizontal, beam 1, roll off", Record(1, 1, 3, 1, 1, 1),
         values(1, 0, 12, 1, 0, 1.5f, 1, 1, 0), enables(false, false, true, false, false, false, true), horizontal},
        {"bathymetry tilted", Record(0, 1, 3, 1, 1, 1), values(0, 1, 12, 3, 1, 1.5f, 1, 1, 1),
         enables(true, true, false, true, true, true, true), tilted},
        {"internal sync clears the polarity", Record(0, 0, 1, 0, 0, 1), values(0, 0, 12, 1, 0, 1.5f, 0, 0, 1),
         enables(true, false, false, true, true, false, false), horizontal},
        {"beam mode beyond the horizontal list", Record(0, 0, 3, 0, 1, 0), values(0, 0, 12, 0, 0, 1.5f, 1, 0, 1),
         enables(true, false, false, true, true, false, true), horizontal},
        {"values outside every group", Record(5, -1, 9, 7, 3, 2), values(0, 0, 12, 0, 0, 1.5f, 0, 0, 1),
         enables(true, false, false, true, true, false, false), horizontal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSysParaModel m;
        m.Load(c.record);
        // Init(false) fills the Chinese list names, and Init(true) below fills the English ones.
        m.Init(false);
        EXPECT_EQ(m.Values(), c.expected);
        EXPECT_EQ(m.Enables(), c.enables);
        EXPECT_EQ(m.BeamModeNames(), c.beamNames);
    }
}

TEST(SysParaModel, HandlerTransitions) {
    // Imaging to bathymetry: beam 0 of the horizontal list, install horizontal.
    CSysParaModel m;
    m.Load(Record(1, 0, 1, 0, 1, 1));
    m.Init(true);
    EXPECT_EQ(m.BeamModeNames(), (std::vector<std::string>{"Equi-Distant", "Equi-Angle"}));
    // Leaving imaging selects beam 0 of the horizontal list and sets emitBeamAngle to 1.
    m.SetWorkMode(0);
    EXPECT_EQ(m.Values().beamMode, 0);
    EXPECT_EQ(m.Values().installMode, 0);
    EXPECT_EQ(m.Values().emitBeamAngle, 1);
    EXPECT_TRUE(m.Enables().beamList && m.Enables().rollCheck && m.Enables().installRadios);

    // Tilted and back: the list follows the install mode through one refill,
    // horizontal clears the tilt angle.
    m.SetInstallMode(1);
    EXPECT_EQ(m.ListInstallMode(), 1);
    EXPECT_EQ(m.BeamModeNames().size(), 4u);
    m.Values().beamMode = 2;
    m.SetInstallMode(1);  // the same mode again keeps the choice
    EXPECT_EQ(m.Values().beamMode, 2);
    EXPECT_EQ(m.Values().tiltAngle, 12);
    // Going back to horizontal clears the tilt angle and resets the beam mode to 0.
    m.SetInstallMode(0);
    EXPECT_EQ(m.Values().tiltAngle, 0);
    EXPECT_EQ(m.Values().beamMode, 0);
    EXPECT_EQ(m.ListInstallMode(), 0);

    // A tilted head switched to imaging shows the horizontal list with "Equi-Angle".
    m.SetInstallMode(1);
    // Imaging forces the horizontal list even for a tilted head. The beam mode then points at the
    // Equi-Angle entry, which is index 1 of that list.
    m.SetWorkMode(1);
    EXPECT_EQ(m.ListInstallMode(), 0);
    EXPECT_EQ(m.BeamModeNames()[m.Values().beamMode], "Equi-Angle");
    EXPECT_EQ(m.Values().emitBeamAngle, 0);
    EXPECT_FALSE(m.Enables().installRadios);

    // Roll off clears the offset; internal sync clears the polarity.
    m.SetWorkMode(0);
    m.SetRollStab(true);
    EXPECT_TRUE(m.Enables().rollRow);
    m.SetRollStab(false);
    EXPECT_EQ(m.Values().rollOffset, 0.0f);
    EXPECT_FALSE(m.Enables().rollRow);
    m.SetSyncMode(1);
    m.Values().polarity = 1;
    m.SetSyncMode(0);
    EXPECT_EQ(m.Values().polarity, 0);
    EXPECT_FALSE(m.Enables().polarityList);

    // Store writes only this page's fields. AmSave 7 stays, while the tilt angle, roll offset and
    // edge hold the cleared values.
    WorkParams out;
    out.AmSave = 7;
    m.Store(out);
    EXPECT_EQ(out.HeadTileAngle, 0);
    EXPECT_EQ(out.ROLLINSTALLANGLE, 0.0f);
    EXPECT_EQ(out.OUTSYSNEDGE, 0);
    EXPECT_EQ(out.AmSave, 7);  // fields of other pages stay
}

namespace {

PortPara Positions(const PortValues& v) {
    PortPara p;
    PortValuesToRecord(v, p);
    return p;
}

// All values are 1 except those set below. The array order is not the file's key order: v[3], the
// time port, is written as auxSyncTimecomPort, and v[2] is the PPS polarity.
PortValues Custom() {
    PortValues v{};
    for (int i = 0; i < kPortValueCount; ++i) v[i] = 1;
    v[0] = 2;   // Custom
    v[3] = 6;   // time port COM6
    v[4] = 0;   // the one time protocol
    v[10] = 5;  // position baud 115200
    v[11] = 7;  // differential COM101
    v[12] = 9;  // differential protocol, carried
    v[16] = 4;  // attitude IXSEA TAH
    return v;
}

}  // namespace

TEST(PortSettingModel, PresetsAndCustom) {
    const PortValues custom = Custom();
    for (int set : {0, 1}) {
        SCOPED_TRACE(set);
        PortValues stored = custom;
        stored[0] = set;
        CPortSettingModel m;
        m.Load(Positions(stored));
        // Init replaces whatever was loaded with the preset's values and locks the lists and
        // buttons. For example, GNSS port 1 is stored only for preset 1.
        m.Init(false);
        EXPECT_EQ(m.Values(), CPortSettingModel::PresetValues(set));
        EXPECT_FALSE(m.ControlsEnabled());
        EXPECT_FALSE(m.PolarityEnabled());
        EXPECT_FALSE(m.ButtonsShown());
        PortPara out;
        m.Store(out);
        EXPECT_EQ(out.configSet, set);
        EXPECT_EQ(out.Gnss.comPort, set == 1 ? 1 : 0);
        EXPECT_EQ(out.Svs.comPort, 2);
        EXPECT_EQ(out.SyncTime.comPort + out.Att.comPort + out.Gyro.comPort + out.Rtk.comPort + out.Rtk.protocol, 0);

        // Custom keeps the preset's values and enables the lists.
        m.SelectConfigSet(2);
        PortValues expected = CPortSettingModel::PresetValues(set);
        expected[0] = 2;
        EXPECT_EQ(m.Values(), expected);
        EXPECT_TRUE(m.ControlsEnabled());
        EXPECT_TRUE(m.ButtonsShown());
        EXPECT_EQ(m.Description(), "请根据您的需要配置，配置集支持存储与导入");
    }
    // The internal PPS source forces the positive pulse.
    CPortSettingModel m;
    m.Load(Positions(custom));
    // A custom set is kept exactly as loaded, and Init(true) gives the English description.
    m.Init(true);
    EXPECT_EQ(m.Values(), custom);
    EXPECT_TRUE(m.PolarityEnabled());
    m.SetPpsSrc(0);
    EXPECT_EQ(m.Values()[2], 0);
    EXPECT_FALSE(m.PolarityEnabled());
    EXPECT_EQ(m.Description(), "Please config. The config set supports storage and import");
}

// Without Init, Store hands back the loaded values unchanged, even for a preset set that Init
// would overwrite.
TEST(PortSettingModel, NeverInitialisedPageReturnsItsValues) {
    PortValues stored = Custom();
    stored[0] = 0;  // a preset would change them
    CPortSettingModel m;
    m.Load(Positions(stored));
    PortPara out;
    m.Store(out);
    EXPECT_EQ(PortValuesFromRecord(out), stored);
}

TEST(PortSettingModel, ConfigSetFileRoundTripAndKeyOrder) {
    const fs::path dir = ui_test::MakeTempFolder("cfs");
    const fs::path folder = ConfigSetFolder(dir);
    ASSERT_TRUE(fs::is_directory(dir / "AuxConfig"));
    const fs::path file = folder / "ship.cfs";
    ui_test::WriteText(file, "; kept\r\n[Other]\r\nx=1\r\n");
    ASSERT_TRUE(WriteConfigSetFile(file, Custom()));

    PortValues back{};
    ASSERT_TRUE(ReadConfigSetFile(file, back));
    EXPECT_EQ(back, Custom());

    const std::string text = ui_test::ReadText(file);
    EXPECT_EQ(text.rfind("; kept\r\n[Other]\r\nx=1\r\n", 0), 0u);
    // 27 keys: configSet, four for each of the six devices, then the two PPS keys.
    const char* order[] = {"configSet", "auxSyncTimecomPort", "auxSyncTimecomBps", "auxSyncTimeflowCtrl",
                           "auxSyncTimeprotocol", "auxGnsscomPort", "auxGnsscomBps", "auxGnssflowCtrl",
                           "auxGnssprotocol", "auxRtkcomPort", "auxRtkcomBps", "auxRtkflowCtrl", "auxRtkprotocol",
                           "auxAttcomPort", "auxAttcomBps", "auxAttflowCtrl", "auxAttprotocol", "auxGyrocomPort",
                           "auxGyrocomBps", "auxGyroflowCtrl", "auxGyroprotocol", "auxSvscomPort", "auxSvscomBps",
                           "auxSvsflowCtrl", "auxSvsprotocol", "ppsSrc", "ppsSignalPolarity"};
    // The first getline skips the [PortPara] header. Each following line must begin with the next
    // key, checked as the text before '='.
    std::istringstream lines(text.substr(text.find("[PortPara]")));
    std::string line;
    std::getline(lines, line);
    for (const char* key : order) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.substr(0, line.find('=')), key);
    }
    EXPECT_NE(text.find("auxSyncTimecomPort=6\r\n"), std::string::npos);

    // Import: Custom description and enabled lists whatever set the file names.
    PortValues preset = CPortSettingModel::PresetValues(1);
    ASSERT_TRUE(WriteConfigSetFile(folder / "preset.cfs", preset));
    CPortSettingModel m;
    m.Load(Positions(Custom()));
    m.Init(false);
    // An import takes the file's values exactly and unlocks the lists, even though the file holds
    // a preset's set number.
    m.Import(folder / "preset.cfs");
    EXPECT_EQ(m.Values(), preset);
    EXPECT_TRUE(m.ControlsEnabled());
    fs::remove_all(dir);
}

TEST(PortSettingModel, DamagedConfigSetFiles) {
    const fs::path dir = ui_test::MakeTempFolder("cfs");
    struct Case {
        const char* name;
        const char* text;
        int place;
        int expected;
    };
    // A missing key gets its default: the SVS port becomes 2, and the time and attitude ports
    // become 0. Codes outside a list and negative numbers give 0, "3abc" reads as its leading 3, a
    // word reads as 0, and the differential protocol keeps 42.
    const Case cases[] = {
        {"missing svs port is COM2", "[PortPara]\r\n", 23, 2},
        {"missing time port is the internal one", "[PortPara]\r\n", 3, 0},
        {"missing attitude port is the internal one", "[PortPara]\r\n", 15, 0},
        {"port code 10 is outside the list", "[PortPara]\r\nauxGnsscomPort=10\r\n", 7, 0},
        {"negative baud", "[PortPara]\r\nauxAttcomBps=-3\r\n", 18, 0},
        {"leading integer", "[PortPara]\r\nauxGyroprotocol=3abc\r\n", 20, 3},
        {"garbage", "[PortPara]\r\nconfigSet=Custom\r\n", 0, 0},
        {"differential protocol carried", "[PortPara]\r\nauxRtkprotocol=42\r\n", 12, 42},
        {"overlong value cut at 39 characters", "[PortPara]\r\nauxSvsprotocol=0000000000000000000000000000000000000001\r\n", 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_test::WriteText(dir / "a.cfs", c.text);
        PortValues v{};
        // Every value starts at 5, so a key that is missing or damaged shows whichever value the
        // reader gave it instead.
        v.fill(5);
        ReadConfigSetFile(dir / "a.cfs", v);
        EXPECT_EQ(v[c.place], c.expected);
    }
    PortValues v{};
    v.fill(5);
    // A missing file reads as an empty one: the read succeeds and the defaults apply, for example
    // 2 at index 23 and 0 at index 0.
    EXPECT_TRUE(ReadConfigSetFile(dir / "missing.cfs", v));  // a missing file reads as empty
    EXPECT_EQ(v[23], 2);
    EXPECT_EQ(v[0], 0);
    fs::remove_all(dir);
}

TEST(PortSettingModel, ListEntriesByLanguage) {
    // true selects the English texts and false the Chinese ones. The Baud list has 6 entries and
    // the RtkPort list 8.
    EXPECT_EQ(PortListEntries(PortList::TimePort, true).front(), "COM10(In)");
    EXPECT_EQ(PortListEntries(PortList::AttPort, true).front(), "COM11(In)");
    EXPECT_EQ(PortListEntries(PortList::RtkPort, true).back(), "COM101(net)");
    EXPECT_EQ(PortListEntries(PortList::RtkPort, true).front(), "Off");
    EXPECT_EQ(PortListEntries(PortList::Flow, true), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(PortListEntries(PortList::Baud, true).front(), "Auto");
    EXPECT_EQ(PortListEntries(PortList::TimePort, false).front(), "COM10(内部)");
    EXPECT_EQ(PortListEntries(PortList::AttPort, false).front(), "COM11(内部)");
    EXPECT_EQ(PortListEntries(PortList::RtkPort, false).back(), "COM101(网)");
    EXPECT_EQ(PortListEntries(PortList::SvsPort, false).front(), "关");
    EXPECT_EQ(PortListEntries(PortList::Flow, false), (std::vector<std::string>{"关闭", "打开"}));
    EXPECT_EQ(PortListEntries(PortList::Baud, false).front(), "自适应");
    EXPECT_EQ(PortListEntries(PortList::Baud, false).size(), 6u);
    EXPECT_EQ(PortListEntries(PortList::RtkPort, false).size(), 8u);
}

TEST(DisplaySettingModel, EveryTimeZone) {
    const auto& names = TimeZoneNames();
    ASSERT_EQ(names.size(), 38u);
    EXPECT_STREQ(names[14], "UTC");
    EXPECT_STREQ(names[27], "UTC+08:00");
    int previous = -13 * 60;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string s = name;
        const TimeZoneOffset off = TimeZoneOffsetOf(s);
        // For "UTC-03:30", substr(3,3) is "-03", giving hours -3, and substr(7,2) is "30". The
        // minutes carry the sign of the hour, so the offset is -3 hours and -30 minutes.
        int hours = 0, minutes = 0;
        if (s != "UTC") {
            hours = std::stoi(s.substr(3, 3));
            minutes = std::stoi(s.substr(7, 2));
        }
        EXPECT_EQ(off.hour, hours);
        EXPECT_EQ(off.minute, hours < 0 ? -minutes : minutes);
        // previous starts at -780 minutes, below every entry, so the first entry is checked as
        // well. The totals must rise strictly through the list.
        const int total = off.hour * 60 + off.minute;
        EXPECT_GT(total, previous);  // the list runs west to east
        previous = total;
    }
    struct Case {
        const char* name;
        int hour, minute;
    } cases[] = {{"UTC+05:45", 5, 45}, {"UTC-03:30", -3, -30}, {"UTC-12:00", -12, 0}, {"UTC", 0, 0}};
    for (const Case& c : cases) {
        const TimeZoneOffset off = TimeZoneOffsetOf(c.name);
        EXPECT_EQ(off.hour, c.hour) << c.name;
        EXPECT_EQ(off.minute, c.minute) << c.name;
    }
}

TEST(DisplaySettingModel, LoadShowAllAndStore) {
    DisplayPara r = DefaultDisplayPara();
    r.TimeZone = 99;  // hand-edited
    r.ambkcolor = 12;
    r.DisplayForm = 2;
    r.DisRuler = 0;
    r.DisGrid = 1;
    r.BrightNess = 17;
    CDisplaySettingModel m;
    m.Load(r);
    // A time zone index of 99 is loaded as 27, UTC+08:00, and the unknown colour map 12 as 0.
    EXPECT_EQ(m.Values().timeZone, 27);
    EXPECT_EQ(m.Values().colourMap, 0);

    // Turning show-all off clears DisPara and every layer switch, the ruler included, but not
    // DisplayForm. The time zone is written with its hour 8 and minute 0.
    m.SetShowAll(false);
    DisplayPara out = r;
    m.Store(out);
    EXPECT_EQ(out.DisPara, 0u);
    EXPECT_EQ(out.DisRuler, 0u);
    EXPECT_EQ(out.DisAm + out.DisGrid + out.DisLogo + out.DisDepth + out.DisGate + out.DisProbeView + out.DisResult +
                  out.DisWorkInfo + out.DisAll,
              0u);
    EXPECT_EQ(out.DisplayForm, 2u);  // not a switch
    EXPECT_EQ(out.TimeZone, 27u);
    EXPECT_EQ(out.TimeZoneHour, 8);
    EXPECT_EQ(out.TimeZoneMinute, 0);
    EXPECT_EQ(out.BrightNess, 17);  // not the dialog's

    m.SetShowAll(true);
    m.Values().disRuler = 0;
    m.Store(out);
    // DisRuler is stored from the grid switch, so the 0 set just before is written as 1.
    EXPECT_EQ(out.DisRuler, 1u);  // follows the grid switch

    m.RestoreDefaults();
    const DisplaySettingValues& d = m.Values();
    EXPECT_EQ(d.paraWordColor, 0xCDCDCDu);
    EXPECT_EQ(d.resultColor, 0x0000FFu);
    EXPECT_EQ(d.gateColor, 0x0000FFu);
    EXPECT_EQ(d.autoGateColor, 0xCDCDCDu);
    EXPECT_EQ(d.displayForm, 1);
    EXPECT_EQ(d.timeZone, 27);
}

TEST(SaveOptionModel, FolderText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"/data/survey/", "/data/survey"}, {"/data/survey//", "/data/survey"}, {"/", "/"},
                 {"//", "/"},                       {"D:\\TamsenData\\", "D:\\TamsenData"}, {"C:\\", "C:\\"},
                 {"rel", "rel"}};
    for (const Case& c : cases) EXPECT_EQ(FolderWithoutTrailingSeparators(c.in), c.out) << c.in;

    const fs::path dir = ui_test::MakeTempFolder("saveopt");
    g_appFolder = dir.string() + "/";
    CSaveOptionModel m;
    // With no SystemCfg.ini present, the folder is the default data folder.
    m.LoadFolder(dir / "SystemCfg.ini");
    EXPECT_EQ(m.Folder(), DefaultDataFolder());
    // A 602-character PRJPATH is read in full, less its trailing separator. ApplyFolder then
    // returns false after this load alone.
    const std::string longFolder = "/" + std::string(600, 'x') + "/";
    ui_test::WriteText(dir / "SystemCfg.ini", "[PRJPARA]\r\nPRJPATH=" + longFolder + "\r\n");
    m.LoadFolder(dir / "SystemCfg.ini");
    EXPECT_EQ(m.Folder(), longFolder.substr(0, longFolder.size() - 1));
    EXPECT_FALSE(m.ApplyFolder());
    fs::remove_all(dir);
}
