/*
 * Moves six sections of the parameter file (work, port, real-time, output, display and alarm
 * settings) between an ini document and the program's global records. kSections maps each section
 * name to a read and a write handler; the public functions look the name up, load or update the
 * file once, and run the handlers. The locked records are changed through Update, so a read
 * replaces only the fields of its own section. Reading the port or alarm section also feeds the
 * status board's alarm levels. ApplyWorkMode forwards the current mode and g_imagePara to the
 * display module and panel through the seams, then notifies the view window.
 */
#include "core/config/ParamRecords.h"

#include <array>

#include "core/commands/AcqParams.h"
#include "core/config/ConfigSeams.h"
#include "core/runtime/DeviceState.h"
#include "core/config/DisplaySettings.h"
#include "core/config/IniSection.h"
#include "core/status/StatusBoard.h"
#include "core/config/SystemConfig.h"
#include "core/app/WindowTargets.h"
#include "platform/Socket.h"

LockedRecord<WorkParams> g_workParams;
LockedRecord<PortPara> g_portPara;
LockedRecord<AlertConfig> g_alertConfig;
OutputConfig g_outputConfig;
// Holds "KX310A" until ReadSetedPara sets it from the model read from the file.
LockedRecord<std::string> g_deviceType{std::string("KX310A")};

namespace {

// ---- names ----

const char* DeviceTypeOfModel(int32_t model) {
    // The file default "10", like any model other than 12 or 16, maps to "KX310A".
    if (model == 12) return "KX7700";
    if (model == 16) return "KX310B";
    return "KX310A";
}

// A member pointer per entry lets one loop read and write all six ports, with keys such as
// "auxGnsscomPort".
struct PortEntryName {
    const char* name;
    PortEntry PortPara::*entry;
    const char* defaultComPort;
};

// The order of this table is the order in which the port keys are written.
constexpr std::array<PortEntryName, 6> kPortEntries = {{
    {"SyncTime", &PortPara::SyncTime, "10"},
    {"Gnss", &PortPara::Gnss, "10"},
    {"Rtk", &PortPara::Rtk, "0"},
    {"Att", &PortPara::Att, "11"},
    {"Gyro", &PortPara::Gyro, "11"},
    {"Svs", &PortPara::Svs, "2"},
}};

std::string PortKey(const PortEntryName& e, const char* field) { return std::string("aux") + e.name + field; }

// The channels in the key order of the OutputCfg section, with their defaults.
struct OutputChannelKeys {
    const char* name;
    OutputChannel OutputConfig::*channel;
    // Per-channel default texts for the three keys that differ between channels; uPort and uIp
    // share one default for all channels.
    const char* bOn;
    const char* eNetProtocol;
    const char* eOutputProtocol;
};

// One entry per output channel; an initializer list longer than kOutputChannelCount would not
// compile.
constexpr std::array<OutputChannelKeys, kOutputChannelCount> kOutputChannelKeys = {{
    {"Sync", &OutputConfig::Sync, "0", "1", "0"},
    {"Gnss", &OutputConfig::Gnss, "1", "1", "0"},
    {"Gyro", &OutputConfig::Gyro, "1", "1", "0"},
    {"Att", &OutputConfig::Att, "1", "0", "2"},
    {"Bathymeter", &OutputConfig::Bathymeter, "1", "1", "0"},
    {"ZorvikImage", &OutputConfig::ZorvikImage, "0", "1", "0"},
    {"WaterColumn", &OutputConfig::WaterColumn, "1", "1", "0"},
}};

// Gives keys such as "Gnss.bOn" and "Att.eOutputProtocol".
std::string ChannelKey(const OutputChannelKeys& c, const char* field) { return std::string(c.name) + "." + field; }

// ---- alarm rules ----

// SvsPresent follows the sound-velocity port: a port of 0 means no sensor,
// and its alarm is then switched off as well.
void ApplySvsPortRule(int32_t svsComPort) {
    // With a non-zero port only SvsPresent is set; the Svs alarm setting keeps whatever value it
    // had.
    g_alertConfig.Update([svsComPort](AlertConfig& a) {
        if (svsComPort == 0) {
            a.SvsPresent = 0;
            a.Svs = 0;
        } else {
            a.SvsPresent = 1;
        }
    });
}

// The alarm level of an entry for an alarm setting; -1 when the setting has
// none (the entry then keeps its level).
template <std::size_t N>
int32_t LevelFor(int32_t setting, const std::array<int32_t, N>& levels) {
    // For example, a Gnss setting of 2 gives kGnss[2] = 7, while a setting of 5 or of -1 gives -1.
    if (setting < 0 || setting >= static_cast<int32_t>(N)) return -1;
    return levels[static_cast<std::size_t>(setting)];
}

void SetAlarmLevel(StatusEntry e, int32_t level) {
    // A negative level is skipped, so an out-of-range setting leaves the status entry's alarm
    // level unchanged.
    if (level >= 0) g_statusBoard.Item(e).SetAlarmLevel(level);
}

// ---- SetedPara ----

void ReadSetedPara(const platform::IniDocument& doc) {
    const IniSectionReader ini(doc, "SetedPara");
    WorkParams w;
    w.BATHYHEADS = ini.U16("BATHYHEADS", "1");
    const int32_t model = ini.Int("EQUIPMENT", "10");
    // The model is handed to three places (g_app, the device state, the device type name) before
    // the work record is updated.
    g_app.m_nDeviceModel = model;
    g_devState.SetDeviceModel(model);
    g_deviceType.Set(DeviceTypeOfModel(model));
    w.BATHYHEADS = 1;  // one head, whatever the file says
    w.BEAMMODE = ini.Int("BEAMMODE", "0");
    w.SAVS = ini.Int("SAVS", "1");
    w.ACVELOCITY = ini.Int("ACVELOCITY", "15000");
    w.BOOLAMDATA = ini.Int("BOOLAMDATA", "1");
    w.BOOLSYSNOUT = ini.Int("BOOLSYSNOUT", "0");
    w.OUTSYSNEDGE = ini.Int("OUTSYSNEDGE", "0");
    w.ROLLSTABILIZEEN = ini.Int("ROLLSTABILIZEEN", "0");
    w.PITCHSTABILIZEEN = ini.Int("PITCHSTABILIZEEN", "0");
    w.ROLLINSTALLANGLE = ini.Float("ROLLINSTALLANGLE", "0.0");
    w.PITCHINSTALLANGLE = ini.Float("PITCHINSTALLANGLE", "0.0");
    w.HeadInstallMode = ini.Int("HeadInstallMode", "0");
    w.HeadTileAngle = ini.Int("HeadTileAngle", "0");
    w.DeviceMode = ini.Int("DeviceMode", "0");
    w.PowSaveMode = ini.Int("PowSaveMode", "0");
    // The values are collected in a local record first, so the lock is held only for the copy
    // below.
    w.emitBeamAngle = ini.Int("emitBeamAngle", "1");
    // Only the fields of this section are replaced; others may have changed meanwhile.
    g_workParams.Update([&w](WorkParams& cur) {
        cur.BATHYHEADS = w.BATHYHEADS;
        cur.BEAMMODE = w.BEAMMODE;
        cur.SAVS = w.SAVS;
        cur.ACVELOCITY = w.ACVELOCITY;
        cur.BOOLAMDATA = w.BOOLAMDATA;
        cur.BOOLSYSNOUT = w.BOOLSYSNOUT;
        cur.OUTSYSNEDGE = w.OUTSYSNEDGE;
        cur.ROLLSTABILIZEEN = w.ROLLSTABILIZEEN;
        cur.PITCHSTABILIZEEN = w.PITCHSTABILIZEEN;
        cur.ROLLINSTALLANGLE = w.ROLLINSTALLANGLE;
        cur.PITCHINSTALLANGLE = w.PITCHINSTALLANGLE;
        cur.HeadInstallMode = w.HeadInstallMode;
        cur.HeadTileAngle = w.HeadTileAngle;
        cur.DeviceMode = w.DeviceMode;
        cur.PowSaveMode = w.PowSaveMode;
        cur.emitBeamAngle = w.emitBeamAngle;
    });
}

bool WriteSetedPara(platform::IniDocument& doc) {
    // Written from one copy of the record, so all keys reflect the same moment.
    const WorkParams w = g_workParams.Get();
    IniSectionWriter ini(doc, "SetedPara");
    // EQUIPMENT is taken from the device state, not from WorkParams.
    ini.Int("EQUIPMENT", g_devState.GetDeviceModel());
    ini.Int("BATHYHEADS", w.BATHYHEADS);
    ini.Int("BEAMMODE", w.BEAMMODE);
    ini.Int("SAVS", w.SAVS);
    ini.Int("ACVELOCITY", w.ACVELOCITY);
    ini.Int("BOOLAMDATA", w.BOOLAMDATA);
    ini.Int("BOOLSYSNOUT", w.BOOLSYSNOUT);
    ini.Int("OUTSYSNEDGE", w.OUTSYSNEDGE);
    ini.Int("ROLLSTABILIZEEN", w.ROLLSTABILIZEEN);
    ini.Int("PITCHSTABILIZEEN", w.PITCHSTABILIZEEN);
    // The angles keep two decimals, so 1.256 is written as "1.26".
    ini.Fixed("ROLLINSTALLANGLE", w.ROLLINSTALLANGLE, 2);
    ini.Fixed("PITCHINSTALLANGLE", w.PITCHINSTALLANGLE, 2);
    ini.Int("HeadInstallMode", w.HeadInstallMode);
    ini.Int("HeadTileAngle", w.HeadTileAngle);
    ini.Int("DeviceMode", w.DeviceMode);
    ini.Int("PowSaveMode", w.PowSaveMode);
    ini.Int("emitBeamAngle", w.emitBeamAngle);
    return ini.Ok();
}

// ---- PortPara ----

void ReadPortPara(const platform::IniDocument& doc) {
    const IniSectionReader ini(doc, "PortPara");
    // Built from the struct's defaults and filled completely, then stored whole with Set, so no
    // earlier port value survives.
    PortPara p;
    p.configSet = ini.Int("configSet", "0");
    for (const auto& e : kPortEntries) {
        PortEntry& entry = p.*(e.entry);
        entry.comPort = ini.Int(PortKey(e, "comPort"), e.defaultComPort);
        entry.comBps = ini.Int(PortKey(e, "comBps"), "0");
        entry.flowCtrl = ini.U16(PortKey(e, "flowCtrl"), "0");
        entry.protocol = ini.U16(PortKey(e, "protocol"), "0");
    }
    p.ppsSrc = ini.Int("ppsSrc", "0");
    p.ppsSignalPolarity = ini.Int("ppsSignalPolarity", "0");
    // The Svs rule takes the new port as an argument, so it can run before the record is stored.
    // ApplyAlertLevels then reads the alarm record just updated by the rule.
    ApplySvsPortRule(p.Svs.comPort);
    ApplyAlertLevels();
    g_portPara.Set(p);
}

bool WritePortPara(platform::IniDocument& doc) {
    const PortPara p = g_portPara.Get();
    IniSectionWriter ini(doc, "PortPara");
    ini.Int("configSet", p.configSet);
    for (const auto& e : kPortEntries) {
        const PortEntry& entry = p.*(e.entry);
        ini.Int(PortKey(e, "comPort"), entry.comPort);
        ini.Int(PortKey(e, "comBps"), entry.comBps);
        ini.Int(PortKey(e, "flowCtrl"), entry.flowCtrl);
        ini.Int(PortKey(e, "protocol"), entry.protocol);
    }
    ini.Int("ppsSrc", p.ppsSrc);
    ini.Int("ppsSignalPolarity", p.ppsSignalPolarity);
    return ini.Ok();
}

// ---- RealTimePara ----

void ReadRealTimePara(const platform::IniDocument& doc) {
    const IniSectionReader ini(doc, "RealTimePara");
    // The pulse width and gain limits come from the current model limits, read once for this
    // section.
    const ModelLimits lim = g_modelLimits.Get();
    WorkParams r;
    r.power = ini.Int("power", "220");
    r.signalShape = ini.Int("signalShape", "0");
    // An out-of-range shape is reset first so the right limits are chosen: a file value of 3
    // becomes 0 and the pulse width is clamped to the CW range.
    if (r.signalShape < 0 || r.signalShape > 1) r.signalShape = 0;
    r.pulseWidth = ini.Int("pulseWidth", "100");
    r.pulseWidth = r.signalShape == 0 ? ClampToLimits(r.pulseWidth, lim.PulseWidthCWMin, lim.PulseWidthCWMax)
                                      : ClampToLimits(r.pulseWidth, lim.PulseWidthChirpMin, lim.PulseWidthChirpMax);
    r.CenterFreq = ini.Int("CenterFreq", "20");
    // The gain is clamped to the model's range; the other integers are taken as read.
    r.begainGain = ClampToLimits(ini.Int("begainGain", "10"), lim.GainMin, lim.GainMax);
    r.openArc = ini.Int("openArc", "4");
    r.maxRange = ini.Int("maxRange", "15");
    r.deepMenxian = ini.Float("deepMenxian", "50.0");
    r.lowMenxian = ini.Float("lowMenxian", "1");
    r.MinRangeGate = ini.Float("MinRangeGate", "0.1");
    // MaxRangeGate is in the file but not taken back: the field keeps its value.
    r.AgcMode = ini.Int("AgcMode", "0");
    r.ZorvikImage = ini.Int("ZorvikImage", "1");
    r.AmSave = ini.Int("AmSave", "1");
    r.NetOri = ini.Int("NetOri", "0");
    r.AuxOri = ini.Int("AuxOri", "0");
    r.Spreading = ini.Int("Spreading", "20");
    r.Absorption = ini.Int("Absorption", "0");
    r.DepthGateAngle = ini.Int("DepthGateAngle", "0");
    r.RangeLevel = ini.Int("RangeLevel", "6");
    r.MaxPing = ini.Int("MaxPing", "60");
    r.autoRangEnable = ini.Int("autoRangEnable", "0");
    r.autoGateEnable = ini.Int("autoGateEnable", "0");
    r.fiterRange = ini.Int("fiterRange", "90");
    r.autoWorkParaEnable = ini.Int("autoWorkParaEnable", "0");
    // Only these 24 fields are replaced; MaxRangeGate and the SetedPara fields keep their values.
    g_workParams.Update([&r](WorkParams& cur) {
        cur.power = r.power;
        cur.signalShape = r.signalShape;
        cur.pulseWidth = r.pulseWidth;
        cur.CenterFreq = r.CenterFreq;
        cur.begainGain = r.begainGain;
        cur.openArc = r.openArc;
        cur.maxRange = r.maxRange;
        cur.deepMenxian = r.deepMenxian;
        cur.lowMenxian = r.lowMenxian;
        cur.MinRangeGate = r.MinRangeGate;
        cur.AgcMode = r.AgcMode;
        cur.ZorvikImage = r.ZorvikImage;
        cur.AmSave = r.AmSave;
        cur.NetOri = r.NetOri;
        cur.AuxOri = r.AuxOri;
        cur.Spreading = r.Spreading;
        cur.Absorption = r.Absorption;
        cur.DepthGateAngle = r.DepthGateAngle;
        cur.RangeLevel = r.RangeLevel;
        cur.MaxPing = r.MaxPing;
        cur.autoRangEnable = r.autoRangEnable;
        cur.autoGateEnable = r.autoGateEnable;
        cur.fiterRange = r.fiterRange;
        cur.autoWorkParaEnable = r.autoWorkParaEnable;
    });
}

bool WriteRealTimePara(platform::IniDocument& doc) {
    // A signal shape outside 0..1 is corrected in the record before it is saved.
    const WorkParams w = g_workParams.Update([](WorkParams& cur) {
        if (cur.signalShape < 0 || cur.signalShape > 1) cur.signalShape = 0;
        return cur;
    });
    IniSectionWriter ini(doc, "RealTimePara");
    ini.Int("power", w.power);
    ini.Int("pulseWidth", w.pulseWidth);
    ini.Int("signalShape", w.signalShape);
    ini.Int("CenterFreq", w.CenterFreq);
    ini.Int("begainGain", w.begainGain);
    ini.Int("openArc", w.openArc);
    ini.Int("maxRange", w.maxRange);
    // The three thresholds and MaxRangeGate use six decimals, so 50 is written as "50.000000".
    ini.Fixed("deepMenxian", w.deepMenxian);
    ini.Fixed("lowMenxian", w.lowMenxian);
    ini.Fixed("MinRangeGate", w.MinRangeGate);
    ini.Fixed("MaxRangeGate", w.MaxRangeGate);
    ini.Int("AgcMode", w.AgcMode);
    ini.Int("ZorvikImage", w.ZorvikImage);
    ini.Int("AmSave", w.AmSave);
    ini.Int("NetOri", w.NetOri);
    ini.Int("AuxOri", w.AuxOri);
    ini.Int("Spreading", w.Spreading);
    ini.Int("Absorption", w.Absorption);
    ini.Int("DepthGateAngle", w.DepthGateAngle);
    ini.Int("RangeLevel", w.RangeLevel);
    ini.Int("MaxPing", w.MaxPing);
    ini.Int("autoRangEnable", w.autoRangEnable);
    ini.Int("autoGateEnable", w.autoGateEnable);
    ini.Int("fiterRange", w.fiterRange);
    ini.Int("autoWorkParaEnable", w.autoWorkParaEnable);
    return ini.Ok();
}

// ---- OutputCfg ----

void ReadOutputCfg(const platform::IniDocument& doc) {
    const IniSectionReader ini(doc, "OutputCfg");
    // g_outputConfig is a plain record, not a LockedRecord, and is changed in place key by key.
    OutputConfig& o = g_outputConfig;
    o.DataOutSwitch = ini.Flag("DataOutSwitch", "1");
    o.CfgType = ini.Int("CfgType", "1");
    for (const auto& c : kOutputChannelKeys) {
        OutputChannel& ch = o.*(c.channel);
        ch.bOn = ini.Flag(ChannelKey(c, "bOn"), c.bOn);
        // Every channel defaults to port 8000; a port above 65535 keeps only its low 16 bits.
        ch.uPort = ini.U16(ChannelKey(c, "uPort"), "8000");
        // The network-order address is stored as the signed decimal of its 32 bits.
        ch.uIp = static_cast<uint32_t>(ini.Int(ChannelKey(c, "uIp"), "16777343"));
        ch.eNetProtocol = ini.Int(ChannelKey(c, "eNetProtocol"), c.eNetProtocol);
        ch.eOutputProtocol = ini.Int(ChannelKey(c, "eOutputProtocol"), c.eOutputProtocol);
    }
}

bool WriteOutputCfg(platform::IniDocument& doc) {
    const OutputConfig& o = g_outputConfig;
    IniSectionWriter ini(doc, "OutputCfg");
    // Flags are written as 0 or 1 whatever non-zero value they hold, the same way Flag reads them.
    ini.Int("DataOutSwitch", o.DataOutSwitch != 0 ? 1 : 0);
    ini.Int("CfgType", o.CfgType);
    for (const auto& c : kOutputChannelKeys) {
        const OutputChannel& ch = o.*(c.channel);
        ini.Int(ChannelKey(c, "bOn"), ch.bOn != 0 ? 1 : 0);
        ini.Int(ChannelKey(c, "uPort"), ch.uPort);
        // Written as the signed decimal of the 32 bits, which the Int read above turns back into
        // the same bits.
        ini.Int(ChannelKey(c, "uIp"), static_cast<int32_t>(ch.uIp));
        ini.Int(ChannelKey(c, "eNetProtocol"), ch.eNetProtocol);
        ini.Int(ChannelKey(c, "eOutputProtocol"), ch.eOutputProtocol);
    }
    return ini.Ok();
}

// ---- AlertSetPara ----

void ReadAlertSetPara(const platform::IniDocument& doc) {
    const IniSectionReader ini(doc, "AlertSetPara");
    // Starts from the current record, so fields that are not in this section keep their values.
    AlertConfig a = g_alertConfig.Get();
    a.DepthLimit = ini.Float("DepthLimit", "2");
    a.DepthOn = ini.Int("DepthOn", "1");
    a.Att = ini.Int("Att", "2");
    a.Gnss = ini.Int("Gnss", "4");
    a.Gyro = ini.Int("Gyro", "1");
    a.PPS = ini.Int("PPS", "1");
    a.UTC = ini.Int("UTC", "1");
    a.Svs = ini.Int("Svs", "1");
    g_alertConfig.Update([&a](AlertConfig& cur) {
        // SvsPresent is taken from the record under the lock, so a value set meanwhile by the port
        // rule is not lost to the copy made above.
        const int32_t svsPresent = cur.SvsPresent;
        cur = a;
        cur.SvsPresent = svsPresent;
    });
    // Runs after the file's values are stored: with an Svs port of 0 it forces the Svs alarm off
    // whatever the file said, and only then are the levels pushed to the status board.
    ApplySvsPortRule(g_portPara.Get().Svs.comPort);
    ApplyAlertLevels();
}

bool WriteAlertSetPara(platform::IniDocument& doc) {
    const AlertConfig a = g_alertConfig.Get();
    IniSectionWriter ini(doc, "AlertSetPara");
    // DepthLimit is written with six decimals.
    ini.Fixed("DepthLimit", a.DepthLimit);
    ini.Int("DepthOn", a.DepthOn);
    ini.Int("Att", a.Att);
    ini.Int("Gnss", a.Gnss);
    ini.Int("Gyro", a.Gyro);
    ini.Int("PPS", a.PPS);
    ini.Int("UTC", a.UTC);
    ini.Int("Svs", a.Svs);
    return ini.Ok();
}

// One row per section: its name plus the read and write functions used for it.
struct SectionHandlers {
    const char* name;
    void (*read)(const platform::IniDocument& doc);
    bool (*write)(platform::IniDocument& doc);
};

constexpr std::array<SectionHandlers, 6> kSections = {{
    {"SetedPara", ReadSetedPara, WriteSetedPara},
    {"PortPara", ReadPortPara, WritePortPara},
    {"RealTimePara", ReadRealTimePara, WriteRealTimePara},
    {"OutputCfg", ReadOutputCfg, WriteOutputCfg},
    {"DisplayPara", ReadDisplayParaSection, WriteDisplayParaSection},
    {"AlertSetPara", ReadAlertSetPara, WriteAlertSetPara},
}};

// Exact, case-sensitive match against the six names; an unknown name gives nullptr.
const SectionHandlers* FindSection(const std::string& name) {
    for (const auto& s : kSections)
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

void ReadConfigSection(const std::string& section, const platform::IniDocument& doc) {
    // An unknown section name is ignored without any effect.
    if (const SectionHandlers* s = FindSection(section)) s->read(doc);
}

void ReadConfigSection(const std::string& section, const std::string& file) {
    // The file is loaded only for a known section name, so an unknown name never touches the file.
    if (FindSection(section)) ReadConfigSection(section, platform::IniReadFile(file));
}

bool WriteConfigSections(std::initializer_list<const char*> sections, const std::string& file) {
    // All names are resolved before the file is touched: one unknown name returns false and
    // nothing is written.
    std::vector<const SectionHandlers*> handlers;
    for (const char* name : sections) {
        const SectionHandlers* s = FindSection(name);
        if (!s) return false;
        handlers.push_back(s);
    }
    // A key that cannot be written leaves the others to be saved, and the
    // result false.
    bool allWritten = true;
    const bool saved = platform::IniUpdateFile(file, [&](platform::IniDocument& doc) {
        // The write comes first in the && so every handler runs even after an earlier one has
        // failed.
        for (const SectionHandlers* s : handlers) allWritten = s->write(doc) && allWritten;
        return true;
    });
    return saved && allWritten;
}

bool WriteConfigSection(const std::string& section, const std::string& file) {
    return WriteConfigSections({section.c_str()}, file);
}

bool WriteParamFileSections(std::initializer_list<const char*> sections) {
    // Fails when g_appFolder is empty or made only of slashes, such as "/", or when no parameter
    // file is named.
    if (g_appFolder.find_first_not_of('/') == std::string::npos || g_app.m_strParamFile.empty()) return false;
    std::string folder = g_appFolder;
    // A single slash is added only when missing: "/opt/app" and "/opt/app/" both give "/opt/app/"
    // plus the file name.
    if (folder.back() != '/') folder += '/';
    return WriteConfigSections(sections, folder + g_app.m_strParamFile);
}

// The c_str pointer stays valid for the whole call, because section outlives it.
bool WriteParamFileSection(const std::string& section) { return WriteParamFileSections({section.c_str()}); }

void DefaultOutputTargets() {
    OutputConfig& o = g_outputConfig;
    // Fetched once here and shared by every channel.
    const uint32_t loopback = platform::Ipv4Loopback();
    o.DataOutSwitch = 1;
    o.CfgType = 1;
    // Walks the channels in record order, not in the key order of kOutputChannelKeys.
    for (auto member : kOutputChannelsInRecordOrder) {
        OutputChannel& ch = o.*member;
        ch.bOn = 1;
        ch.uIp = loopback;
        ch.uPort = 8000;
        ch.eNetProtocol = 1;
        ch.eOutputProtocol = 0;
    }
    // Applied after the loop: ZorvikImage and Sync are switched off, and Sync alone gets a fixed
    // address.
    o.ZorvikImage.bOn = 0;
    o.Sync.bOn = 0;
    o.Sync.uIp = platform::Ipv4FromOctets(192, 168, 1, 31);
}

// Same shape as DefaultOutputTargets, but with port 16129 and Sync left switched on at the
// loopback address.
void DefaultOutputTargetsHidden() {
    OutputConfig& o = g_outputConfig;
    o.DataOutSwitch = 1;
    o.CfgType = 1;
    for (auto member : kOutputChannelsInRecordOrder) {
        OutputChannel& ch = o.*member;
        ch.bOn = 1;
        ch.uIp = platform::Ipv4Loopback();
        ch.uPort = 16129;
        ch.eNetProtocol = 1;
        ch.eOutputProtocol = 0;
    }
    o.ZorvikImage.bOn = 0;
}

void ApplyAlertLevels() {
    const AlertConfig a = g_alertConfig.Get();
    // The index is the alarm setting. For attitude, settings 1 and 2 both give level 4.
    static constexpr std::array<int32_t, 5> kGnss = {2, 4, 7, 9, 11};
    static constexpr std::array<int32_t, 3> kAtt = {2, 4, 4};
    static constexpr std::array<int32_t, 2> kOnOff = {2, 4};
    // DepthOn 0 gives level 2 and DepthOn 1 gives level 1.
    static constexpr std::array<int32_t, 2> kDepth = {2, 1};
    SetAlarmLevel(SE_GNSS, LevelFor(a.Gnss, kGnss));
    SetAlarmLevel(SE_ATT, LevelFor(a.Att, kAtt));
    SetAlarmLevel(SE_HEADING, LevelFor(a.Gyro, kOnOff));
    SetAlarmLevel(SE_PPS, LevelFor(a.PPS, kOnOff));
    SetAlarmLevel(SE_UTC, LevelFor(a.UTC, kOnOff));
    SetAlarmLevel(SE_SVS, LevelFor(a.Svs, kOnOff));
    SetAlarmLevel(SE_DEPTH, LevelFor(a.DepthOn, kDepth));
    // The depth limit is always pushed, even when the depth setting is out of range and its level
    // is skipped.
    g_statusBoard.SetDepthLimit(a.DepthLimit);
}

void ApplyWorkMode() {
    const int32_t mode = CurrentWorkMode();
    // Each call does nothing when its seam is not installed, so these calls are harmless without a
    // display module.
    CallSeam(g_configSeams.setDisplayWorkMode, mode);
    CallSeam(g_configSeams.setDisplayImagePara, g_imagePara);
    CallSeam(g_configSeams.redrawMarkedLayers);
    // A mode other than 0 or 1 sets up no panel but still posts the notification below.
    if (mode == 0) CallSeam(g_configSeams.setupPanelForBathymetry);
    else if (mode == 1) CallSeam(g_configSeams.setupPanelForImaging);
    // Posted after the module has the new mode and image settings, and whether or not any seam was
    // installed.
    platform::PostWindowMessage(kViewWnd, WM_WORKMODE_CHANGED, 0, 0);
}
