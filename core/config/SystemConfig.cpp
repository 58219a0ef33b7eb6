/*
 * Loads the program-wide settings and prepares the project. LoadSystemCfg reads SystemCfg.ini once
 * and copies its values into g_netSettings, g_systemCfg, g_imagePara, g_acqParams and the
 * RollStabilizeType of g_workParams; LoadDebugCfg and LoadModelIni do the same for DebugCfg.ini
 * and the current model's limits file. DefaultWorkParams resets the work, port and alarm records,
 * clamping gain and pulse to the limits in g_modelLimits, so its defaults follow whichever limits
 * were loaded last. SetupProject settles the data folder, reads the six parameter sections only
 * when the parameter file exists, then applies the parameters and starts the display frame and
 * recorders.
 */
#include "core/config/SystemConfig.h"

#include <filesystem>
#include <system_error>

#include "core/commands/AcqParams.h"
#include "core/config/ConfigSeams.h"
#include "core/runtime/DeviceState.h"
#include "core/config/DisplaySettings.h"
#include "core/config/IniSection.h"
#include "core/app/MainLog.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "core/processing/DisplayFrame.h"
#include "core/recorders/RecordFiles.h"
#include "core/status/SonarStatus.h"
#include "core/status/StatusBoard.h"
#include "core/app/WindowTargets.h"
#include "platform/FileSystem.h"
#include "platform/Ini.h"
#include "platform/MessageBox.h"
#include "platform/NumFormat.h"

// Every ini path is built by plain concatenation (g_appFolder + "SystemCfg.ini"), so this must end
// in a separator for the files to lie inside the folder.
std::string g_appFolder;
// Replaced as a whole by LoadModelIni and read as a copy by DefaultWorkParams.
LockedRecord<ModelLimits> g_modelLimits;
NetSettings g_netSettings;
DebugCfg g_debugCfg;
SystemCfg g_systemCfg;
CTamsenAppCore g_app;
// Emptied as a whole by ClearDeviceInfo.
LockedRecord<SonarStatusStrings> g_sonarStatus;

namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemCfgFile = "SystemCfg.ini";
constexpr const char* kDebugCfgFile = "DebugCfg.ini";
// The buffer size handed to the reader for the PRJPATH text.
constexpr std::size_t kDataPathBufSize = 510;

std::string SystemCfgPath() { return g_appFolder + kSystemCfgFile; }

// Removes every trailing '/', e.g. "/data//" becomes "/data"; "/" becomes empty, which IsFolder
// then rejects.
std::string WithoutTrailingSeparators(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// The error_code overload makes a failing check give false instead of throwing; an empty path is
// never a folder.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

void ReportDefaultFolderCreated(const std::string& path) {
    ShowMessageLang("数据存储目录不存在！\n\n数据默认存储在:\n" + path + "\n如果有需要请在“存储选项”中更改",
                    "The File Storage Path does not exist!\n\nThe File is stored by default in:\n" + path +
                        "\nChange it in 'storage Options Dialog' if necessary",
                    platform::MB_OK);
}

void ReportDefaultFolderFailed(const std::string& path) {
    g_mainLog.WriteLine("Data folder could not be created: " + path);
    ShowMessageLang("数据存储目录创建失败：\n" + path + "\n数据无法存储，请在“存储选项”中更改",
                    "The File Storage Path could not be created:\n" + path +
                        "\nNo data can be stored until it is changed in 'storage Options Dialog'",
                    platform::MB_OK | platform::MB_ICONWARNING);
}

// Reads the IP, PORTMIN and PORTMAX keys of one section into the given outputs, each with its own
// default text.
void ReadNetPeer(const IniSectionReader& ini, uint32_t& ip, uint16_t& portMin, uint16_t& portMax,
                 const char* defIp, const char* defMin, const char* defMax) {
    ip = ini.Ipv4("IP", defIp);
    portMin = ini.U16("PORTMIN", defMin);
    portMax = ini.U16("PORTMAX", defMax);
}

}  // namespace

// ---- SystemCfg.ini ----

void CTamsenAppCore::LoadSystemCfg() {
    // The file is read once and every section below reads from this document; each key falls back
    // to the default text given beside it.
    const platform::IniDocument doc = platform::IniReadFile(SystemCfgPath());
    NetSettings& n = g_netSettings;
    SystemCfg& s = g_systemCfg;

    {
        const IniSectionReader ini(doc, "RUNMODE");
        // Only RollStabilizeType is touched inside the lock, so the other work parameters, which
        // may be changed by other threads, keep their values.
        m_nRunMode = ini.Int("RunMode", "0");
        const int32_t rollType = ini.Int("RollStabilizeType", "0");
        g_workParams.Update([rollType](WorkParams& w) { w.RollStabilizeType = rollType; });
    }
    {
        const IniSectionReader ini(doc, "TVGPARA");
        s.TvgOffsetMode = ini.Int("TvgOffsetMode", "0");
        s.TvgOffsetFixValue = ini.Int("TvgOffsetFixValue", "100");
        s.TvgOffsetScale = ini.Float("TvgOffsetScale", "1.1");
    }
    // An absent key gives an empty path, which SetupProject replaces with the default data folder.
    m_strDataPath = WithoutTrailingSeparators(IniSectionReader(doc, "PRJPARA").Text("PRJPATH", "", kDataPathBufSize));
    {
        const IniSectionReader ini(doc, "DEVICELISTEN");
        n.DeviceListenIp = ini.Ipv4("IP", "192.168.1.31");
        n.DeviceListenPort = ini.Int("PORT", "5001");
    }
    ReadNetPeer(IniSectionReader(doc, "SONARDATA"), n.SonarDataIp, n.SonarDataPortMin, n.SonarDataPortMax,
                "192.168.1.2", "5100", "5199");
    ReadNetPeer(IniSectionReader(doc, "CMDDATA"), n.CmdDataIp, n.CmdDataPortMin, n.CmdDataPortMax, "192.168.1.2",
                "5000", "5099");
    {
        const IniSectionReader ini(doc, "ExternalCallLISTEN");
        n.ExternalCallListenIp = ini.Ipv4("IP", "127.0.0.1");
        n.ExternalCallListenPort = ini.Int("PORT", "6001");
    }
    n.ExternalCallIp = IniSectionReader(doc, "ExternalCall").Ipv4("ExternalCallIP", "127.0.0.1");
    ReadNetPeer(IniSectionReader(doc, "PERIPHERAL"), n.PeripheralIp, n.PeripheralPortMin, n.PeripheralPortMax,
                "192.168.1.2", "5200", "5299");
    ReadNetPeer(IniSectionReader(doc, "AUXDATA"), n.AuxDataIp, n.AuxDataPortMin, n.AuxDataPortMax, "192.168.1.14",
                "5001", "5099");
    ReadNetPeer(IniSectionReader(doc, "ATTCFG"), n.AttCfgIp, n.AttCfgPortMin, n.AttCfgPortMax, "192.168.1.14",
                "5100", "5199");
    ReadNetPeer(IniSectionReader(doc, "GNSSCFG"), n.GnssCfgIp, n.GnssCfgPortMin, n.GnssCfgPortMax, "192.168.1.14",
                "5200", "5299");
    ReadNetPeer(IniSectionReader(doc, "NETRTK"), n.NetRtkIp, n.NetRtkPortMin, n.NetRtkPortMax, "192.168.1.14",
                "5300", "5399");
    {
        const IniSectionReader ini(doc, "REMOTECTRL");
        n.RemoteCtrlLocalIp = ini.Ipv4("LOCALIP", "127.0.0.1");
        n.RemoteCtrlDstIp = ini.Ipv4("DSTIP", "192.168.11.50");
        n.RemoteCtrlLocalPort = ini.U16("LOCALPORT", "16130");
        n.RemoteCtrlDstPort = ini.U16("DSTPORT", "16130");
    }
    {
        const IniSectionReader ini(doc, "SONARDATAVAL");
        s.SnrMin = ini.Float("SnrMin", "0");
        s.SnrMax = ini.Float("SnrMax", "200");
        s.IntensityMin = ini.Float("IntensityMin", "10");
        s.IntensityMax = ini.Float("IntensityMax", "60");
        s.AmplitudeMin = ini.Float("AmplitudeMin", "0");
        s.AmplitudeMax = ini.Float("AmplitudeMax", "100");
    }
    {
        const IniSectionReader ini(doc, "IMAGESONAR");
        s.ConstFactory = ini.Float("ConstFactory", "0.0326");
        s.ConstOffset = ini.Float("ConstOffset", "2.7726");
        // The image constants are copied into g_imagePara as well, so it holds the same values as
        // g_systemCfg.
        g_imagePara.ConstFactory = s.ConstFactory;
        g_imagePara.ConstOffset = s.ConstOffset;
        s.ImagesonarDelayTime_K = ini.Float("ImagesonarDelayTime_K", "0.0");
        s.AMDataMaxTrans = ini.Float("AMDataMaxTrans", "8.0");
    }
    s.ReserveCmdVal = IniSectionReader(doc, "ReserveCmd").Text("val", "2+00+0000331");
    // Runs after ReserveCmd has been read so that reserveValue takes this load's value rather than
    // an older one.
    g_acqParams.Update([&s](AcqParamBlock& a) {
        a.snrMax = s.SnrMax;
        a.snrMin = s.SnrMin;
        a.intensityMax = s.IntensityMax;
        a.intensityMin = s.IntensityMin;
        a.amplitudeMax = s.AmplitudeMax;
        a.amplitudeMin = s.AmplitudeMin;
        a.reserveValue = s.ReserveCmdVal;
    });
    {
        // The same section is read a second time from the same document, for the threshold keys
        // only.
        const IniSectionReader ini(doc, "SONARDATAVAL");
        s.OtMaxThreshold = ini.Int("OtMaxThreshold", "30000");
        s.OtMaxThreshold2 = ini.Int("OtMaxThreshold2", "15000");
        s.OtMaxProportionThreshold = ini.Float("OtMaxProportionThreshold", "0.3");
        s.OtMaxProportionThreshold2 = ini.Float("OtMaxProportionThreshold2", "0.6");
        s.OtMax_Max = ini.U16("OtMax_Max", "65535");
    }
    s.RepalyDisMode = IniSectionReader(doc, "RepalyMode").Int("RepalyDisMode", "1");
    s.OtMaxState = IniSectionReader(doc, "OtMaxView").Flag("OtMaxState", "0");
    // Set last, once every value of the file has been stored.
    m_bSystemCfgLoaded = true;
}

// With g_appFolder "/opt/app/" this gives "/opt/app/TamsenData"; the trailing separator is
// stripped first so no "//" appears.
std::string DefaultDataFolder() { return WithoutTrailingSeparators(g_appFolder) + "/TamsenData"; }

// Returns the ini module's write result; SetupProject ignores it.
bool WriteSystemCfgDataPath(const std::string& folder) {
    return platform::IniWriteString(SystemCfgPath(), "PRJPARA", "PRJPATH", folder);
}

bool WriteSystemCfgOtMaxState(bool shown) {
    // Stored as 1 or 0.
    return platform::IniWriteString(SystemCfgPath(), "OtMaxView", "OtMaxState", platform::FormatInt(shown ? 1 : 0));
}

bool WriteSystemCfgReserveVal(const std::string& value) {
    return platform::IniWriteString(SystemCfgPath(), "ReserveCmd", "val", value);
}

// ---- DebugCfg.ini ----

void LoadDebugCfg() {
    // Every key here is a flag, defaulting to 0 except SA6GD and DTVGON, which default to 1.
    const platform::IniDocument doc = platform::IniReadFile(g_appFolder + kDebugCfgFile);
    DebugCfg& d = g_debugCfg;
    const IniSectionReader display(doc, "Display");
    d.AmSampleRate = display.Flag("AmSampleRate", "0");
    d.PingSampleRate = display.Flag("PingSampleRate", "0");
    d.ColorBarFunc = display.Flag("ColorBarFunc", "0");
    const IniSectionReader sa(doc, "SA");
    d.SANDF = sa.Flag("SANDF", "0");
    d.SAPRED = sa.Flag("SAPRED", "0");
    d.SA6GD = sa.Flag("SA6GD", "1");
    d.DTVGON = IniSectionReader(doc, "TVG").Flag("DTVGON", "1");
    const IniSectionReader stw(doc, "STW");
    d.WindowControlType = stw.Flag("WindowControlType", "0");
    d.AutoRangControlON = stw.Flag("AutoRangControlON", "0");
    d.AutoWorkParaControlON = stw.Flag("AutoWorkParaControlON", "0");
    d.AutoGateControlON = stw.Flag("AutoGateControlON", "0");
}

// ---- model ini files ----

const char* ModelIniFileName(int32_t deviceModel) {
    // The same model codes as OpenArcIdx2DegTable: 12 and 16 have their own file, every other code
    // uses KX310A.ini.
    if (deviceModel == 12) return "KX7700.ini";
    if (deviceModel == 16) return "KX310B.ini";
    return "KX310A.ini";
}

void LoadModelIni() {
    // The file follows the model current at the moment of the call, so a later model change needs
    // another call to take effect.
    const platform::IniDocument doc = platform::IniReadFile(g_appFolder + ModelIniFileName(g_devState.GetDeviceModel()));
    ModelLimits m;
    const IniSectionReader range(doc, "RANGE");
    m.RangeLevelMin = range.Int("RangeLevelMin", "0");
    m.RangeLevelMax = range.Int("RangeLevelMax", "22");
    const IniSectionReader ping(doc, "PING");
    m.PingLevelMin = ping.Int("PingLevelMin", "0");
    m.PingLevelMax = ping.Int("PingLevelMax", "80");
    const IniSectionReader angle(doc, "OPENANGLE");
    m.OpenAngleMin = angle.Int("OpenAngleMin", "0");
    m.OpenAngleMax = angle.Int("OpenAngleMax", "9");
    const IniSectionReader gain(doc, "GAIN");
    m.GainMin = gain.Int("GainMin", "10");
    m.GainMax = gain.Int("GainMax", "50");
    const IniSectionReader pulse(doc, "PULSEWIDTH");
    m.PulseWidthCWMin = pulse.Int("PulseWidthCWMin", "15");
    m.PulseWidthCWMax = pulse.Int("PulseWidthCWMax", "72");
    m.PulseWidthChirpMin = pulse.Int("PulseWidthChirpMin", "1000");
    m.PulseWidthChirpMax = pulse.Int("PulseWidthChirpMax", "1003");
    const IniSectionReader freq(doc, "FREQ");
    m.cFreq1 = freq.Int("cFreq1", "410");
    m.cFreq2 = freq.Int("cFreq2", "400");
    m.Para1 = freq.Int("Para1", "24");
    m.Para2 = freq.Int("Para2", "0");
    // Replaced as a whole: readers on other threads see the old or the new limits.
    g_modelLimits.Set(m);
}

// ---- device status texts ----

void ClearDeviceInfo() { g_sonarStatus.Set(SonarStatusStrings{}); }

// ---- start-up defaults and parameter application ----

void ApplyWorkParameters() {
    // The acquisition block is built before the range gate below is set on it.
    BuildAcqParamBlock();

    // The range of RangeLevel in metres; maxRange becomes its level again, so
    // from here on it always holds the range level.
    int32_t rangeM = 0;
    // Update returns the lambda's copy, so w is a snapshot taken under the lock. Example:
    // RangeLevel 6 gives 30 m and maxRange 6; a level outside 0..22 gives 0 m, maxRange 0, a depth
    // scale of 0 and an upper gate of 0.
    const WorkParams w = g_workParams.Update([&rangeM](WorkParams& cur) {
        rangeM = g_mapRangeLevel2Range.Lookup(cur.RangeLevel);
        cur.maxRange = g_mapRange2RangeLevel.Lookup(rangeM);
        return cur;
    });
    g_displayPara.DepthScaleRange = static_cast<uint32_t>(rangeM);
    // Tells the main view to redraw its range scroll after the depth scale changed.
    platform::PostWindowMessage(kViewWnd, WM_RANGE_SCROLL_UPDATE, 0, 0);
    SetAcqUpperRangeGate(static_cast<float>(rangeM));

    // Roll stabilisation counts as on only when the switch is exactly 1; the recording switches
    // count as on for any non-zero value.
    g_statusBoard.SetSwitchStatus(w.ROLLSTABILIZEEN == 1, w.AmSave != 0, w.ZorvikImage != 0, w.NetOri != 0);
}

void CTamsenAppCore::DefaultWorkParams() {
    const int32_t model = g_devState.GetDeviceModel();
    const ModelLimits lim = g_modelLimits.Get();
    g_workParams.Update([model, &lim](WorkParams& w) {
        // Models 10 and 16 start at index 20 (400 kHz), every other model at index 0 (200 kHz).
        w.CenterFreq = (model == 10 || model == 16) ? 20 : 0;
        // Level 6 is 30 m; ApplyWorkParameters below then sets maxRange to 6, replacing the 7
        // given further down.
        w.RangeLevel = 6;
        w.ROLLINSTALLANGLE = 0.0f;
        w.PITCHINSTALLANGLE = 0.0f;
        w.Absorption = 60;
        w.ZorvikImage = w.AmSave = w.NetOri = w.AuxOri = w.BOOLAMDATA = 1;
        w.sigParaCode = 5;
        w.BEAMMODE = w.DeviceMode = w.PowSaveMode = 0;
        w.deepMenxian = 30.0f;
        w.lowMenxian = 1.0f;
        w.MinRangeGate = 0.1f;
        w.MaxRangeGate = 750.0f;
        w.autoRangEnable = 0;
        w.autoGateEnable = 0;
        w.fiterRange = 90;
        w.autoWorkParaEnable = 0;
        // With limits 10..50 the gain stays 10; with a GainMin of 20 it becomes 20.
        w.begainGain = ClampToLimits(10, lim.GainMin, lim.GainMax);
        w.DepthGateAngle = w.HeadInstallMode = w.HeadTileAngle = 0;
        w.MaxPing = 60;
        w.maxRange = 7;
        w.rangeScrollPos = 7;
        w.openArc = 5;
        w.OUTSYSNEDGE = w.PITCHSTABILIZEEN = w.ROLLSTABILIZEEN = w.BOOLSYSNOUT = w.SAVS = w.AgcMode = 0;
        w.signalShape = 0;
        w.power = 220;
        w.powerMin = 174;
        // The CW pulse level 15, kept within the model's CW limits as signalShape is 0 (CW).
        w.pulseWidth = ClampToLimits(15, lim.PulseWidthCWMin, lim.PulseWidthCWMax);
        w.ACVELOCITY = 15000;
        w.Spreading = 20;
        w.BATHYHEADS = 1;
        // RollStabilizeType (from SystemCfg.ini) and emitBeamAngle keep their values.
    });

    // Runs after the update so that maxRange, the depth scale and the gate follow the new
    // RangeLevel.
    ApplyWorkParameters();
    DefaultOutputTargets();

    g_portPara.Update([](PortPara& p) {
        // Resets the whole record first, so only the port numbers set below differ from zero.
        p = PortPara{};  // configSet, every comBps, flowCtrl, protocol, ppsSrc and polarity 0
        p.SyncTime.comPort = 10;
        p.Gnss.comPort = 10;
        p.Rtk.comPort = 0;
        p.Att.comPort = 11;
        p.Gyro.comPort = 11;
        p.Svs.comPort = 2;
    });
    g_alertConfig.Update([](AlertConfig& a) {
        a.SvsPresent = 1;
        a.DepthLimit = 2.0f;
        a.DepthOn = 1;
        a.Att = 2;
        a.Gnss = 4;
        a.Gyro = 1;
        a.PPS = 1;
        a.UTC = 1;
        a.Svs = 1;
    });

    m_strTitlePath.clear();
    m_bTitlePathShown = false;
    // Emptied through its own setter, since the firmware version is kept behind a lock.
    m_strFirmwareVersion.Set(std::string());
    // Pushes the alarm defaults just set into the status board.
    ApplyAlertLevels();
}

// ---- project set-up ----

void CTamsenAppCore::SetupProject() {
    // A configured data folder is kept when it is an existing folder (an
    // existing file of that name is not a folder to record into).
    if (!IsFolder(m_strDataPath)) {
        // A configured path that is empty, missing or a file is replaced by the TamsenData folder
        // beside the program.
        m_strDataPath = DefaultDataFolder();
        if (!IsFolder(m_strDataPath)) {
            // The user is told either that the default folder was made or that it could not be
            // made; recording into it is not possible in the second case.
            if (MakeDirTree(m_strDataPath)) ReportDefaultFolderCreated(m_strDataPath);
            else ReportDefaultFolderFailed(m_strDataPath);
        }
        // The default path is written back even when creating it failed, so the next start reads
        // this path instead of the old one.
        WriteSystemCfgDataPath(m_strDataPath);
    }
    m_strTitlePath = m_strDataPath;

    // The parameter file gets its name (and so may be written) only once it
    // has been read, or found missing with nothing in it to lose: a close
    // while the data-folder box is open saves nothing over it.
    const std::string paramFile = g_appFolder + kParamFileName;
    std::error_code ec;
    // When the file is missing, the records keep their defaults, nothing is applied here and
    // m_bProjectReady stays unset; the file is still named so later saves can create it.
    if (!fs::is_regular_file(paramFile, ec)) {
        m_strParamFile = kParamFileName;
        return;
    }

    ReadConfigSection("SetedPara", paramFile);
    ReadConfigSection("PortPara", paramFile);
    ReadConfigSection("RealTimePara", paramFile);
    // The hidden, externally controlled mode takes its fixed output targets instead of the stored
    // OutputCfg section.
    if (m_bNormalMode) ReadConfigSection("OutputCfg", paramFile);
    else DefaultOutputTargetsHidden();
    ReadConfigSection("DisplayPara", paramFile);
    ReadConfigSection("AlertSetPara", paramFile);
    // The name is set only after all six sections have been read, so no save can overwrite the
    // file with defaults before it.
    m_strParamFile = kParamFileName;
    m_bProjectReady = 1;

    // Applied after reading so that maxRange, the depth scale and the range gate follow the
    // RangeLevel just read.
    ApplyWorkParameters();
    InitDisplayFrame();
    SetupRecorders();
    // The panels are told to reload only in normal mode or in run mode 1.
    if (m_bNormalMode || m_nRunMode == 1) {
        platform::PostWindowMessage(kWorkParaWnd, WM_PARAMS_RELOADED, 0, 0);
        platform::PostWindowMessage(kViewWnd, WM_PARAMS_RELOADED, 0, 0);
    }
    ApplyWorkMode();
}

// ---- folders ----

bool MakeDirTree(const std::string& path) {
    // An empty path is refused rather than treated as the current folder.
    if (path.empty()) return false;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    fs::path level;
    // Builds the path one component at a time, e.g. "/a/b/c" gives "/", "/a", "/a/b", "/a/b/c";
    // the root and the empty part left by a trailing '/' are skipped.
    for (const fs::path& part : fs::path(path)) {
        level /= part;
        if (part.empty() || level == level.root_path()) continue;
        if (fs::is_directory(level, ec)) continue;
        if (fs::exists(level, ec)) return false;  // a file stands where a folder should be
        // A folder that appeared meanwhile (another process) is as good as one we made.
        if (!platform::CreateOneDirectory(level) && !fs::is_directory(level, ec)) return false;
    }
    // The final check confirms that the whole path ends as a folder, whatever the loop met on the
    // way.
    return fs::is_directory(path, ec);
}
