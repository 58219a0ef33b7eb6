// The user's working settings and the parameter file that keeps them,
// "sonarConfigPara.ini" in the working folder, with its six sections:
//   SetedPara     device set-up          -> g_workParams
//   PortPara      auxiliary ports        -> g_portPara
//   RealTimePara  real-time parameters   -> g_workParams
//   OutputCfg     network data output    -> g_outputConfig
//   DisplayPara   display settings       -> g_displayPara (DisplaySettings.h)
//   AlertSetPara  alarm settings         -> g_alertConfig
// ReadConfigSection reads one section into its record (with the corrections
// and side effects listed in ParamRecords.cpp); WriteConfigSection writes one
// record back. Both use the ini module, so numbers never depend on the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/Ini.h"

#include "core/runtime/LockedRecord.h"
#include "shared/AlertConfig.h"
#include "shared/OutputConfig.h"

// The work parameters. Field names are the ini keys that fill them (the
// SetedPara and RealTimePara sections); all are 32-bit integers unless typed
// otherwise.
struct WorkParams {
    uint16_t BATHYHEADS = 0;         // number of sonar heads; always 1 after reading
    int32_t BEAMMODE = 0;            // beam-mode code
    int32_t SAVS = 0;                // surface sound-speed source switch
    int32_t ACVELOCITY = 0;          // surface sound speed, 0.1 m/s
    int32_t BOOLAMDATA = 0;          // amplitude-data switch
    int32_t AmSave = 0;              // water-column recording switch
    int32_t ZorvikImage = 0;         // side-scan image recording switch
    int32_t NetOri = 0;              // raw network data (".ndf") recording switch
    int32_t AuxOri = 0;              // raw auxiliary data recording switch
    int32_t BOOLSYSNOUT = 0;         // sync-output switch
    int32_t OUTSYSNEDGE = 0;         // sync-output edge
    int32_t ROLLSTABILIZEEN = 0;     // roll stabilisation switch
    int32_t RollStabilizeType = 0;   // from SystemCfg.ini [RUNMODE]
    int32_t PITCHSTABILIZEEN = 0;    // pitch stabilisation switch
    float ROLLINSTALLANGLE = 0.0f;   // roll mounting angle, degrees
    float PITCHINSTALLANGLE = 0.0f;  // pitch mounting angle, degrees
    int32_t HeadInstallMode = 0;     // head mounting mode
    int32_t HeadTileAngle = 0;       // head tilt angle
    int32_t pulseWidth = 0;          // CW pulse level (signalShape 0) or chirp pulse code (1)
    int32_t signalShape = 0;         // 0 CW, 1 Chirp
    int32_t CenterFreq = 0;          // frequency index (g_mapFreqIdx2Hz)
    int32_t sigParaCode = 0;         // signal parameter code 1..9 (no ini key)
    int32_t begainGain = 0;          // gain, within GainMin..GainMax
    int32_t openArc = 0;             // opening-angle index
    int32_t maxRange = 0;            // range level; replaced by RangeLevel's level when parameters are applied
    int32_t rangeScrollPos = 0;      // main view's range scroll position (no ini key)
    float deepMenxian = 0.0f;        // deep limit of the depth gate
    float lowMenxian = 0.0f;         // shallow limit of the depth gate
    float MinRangeGate = 0.0f;       // lower range gate
    float MaxRangeGate = 0.0f;       // upper range gate (written, never read back)
    int32_t Spreading = 0;           // TVG spreading coefficient
    int32_t Absorption = 0;          // TVG absorption coefficient
    int32_t powerMin = 0;            // lowest power of the panel's scale (no ini key)
    int32_t power = 0;               // transmit power
    int32_t AgcMode = 0;             // automatic gain control mode
    int32_t DepthGateAngle = 0;      // depth-gate angle
    int32_t RangeLevel = 0;          // range level 0..22 (g_mapRangeLevel2Range)
    int32_t MaxPing = 0;             // ping-rate level
    int32_t DeviceMode = 0;          // work mode: 0 bathymetry, 1 imaging
    int32_t PowSaveMode = 0;         // power-save level
    int32_t emitBeamAngle = 0;       // transmit beam-width choice of the imaging mode
    int32_t autoRangEnable = 0;      // automatic range control switch
    int32_t autoGateEnable = 0;      // automatic gate control switch
    int32_t fiterRange = 0;          // filter range
    int32_t autoWorkParaEnable = 0;  // automatic work-parameter control switch
};

// One auxiliary port. Each 16-bit field is followed by two unused bytes, as in
// the external controller's port block.
struct PortEntry {
    int32_t comPort = 0;
    uint16_t protocol = 0;
    uint16_t pad1 = 0;
    uint16_t flowCtrl = 0;
    uint16_t pad2 = 0;
    int32_t comBps = 0;
};

// The auxiliary port settings, 108 bytes.
struct PortPara {
    int32_t configSet = 0;
    int32_t ppsSrc = 0;
    int32_t ppsSignalPolarity = 0;
    PortEntry SyncTime;
    PortEntry Gnss;
    PortEntry Rtk;
    PortEntry Att;
    PortEntry Gyro;
    PortEntry Svs;
};

static_assert(sizeof(PortEntry) == 16);
static_assert(offsetof(PortEntry, protocol) == 4);
static_assert(offsetof(PortEntry, flowCtrl) == 8);
static_assert(offsetof(PortEntry, comBps) == 12);
static_assert(sizeof(PortPara) == 108);
static_assert(offsetof(PortPara, SyncTime) == 12);
static_assert(offsetof(PortPara, Svs) == 92);

// The records. g_workParams, g_portPara and g_alertConfig are changed by
// worker threads too (external control, replay), so they sit behind locks and
// hand out copies. g_outputConfig is read and written on the user-interface
// thread only (the data output takes copies of it there).
extern LockedRecord<WorkParams> g_workParams;
extern LockedRecord<PortPara> g_portPara;
extern LockedRecord<AlertConfig> g_alertConfig;
extern OutputConfig g_outputConfig;

// The current device model's name: "KX310A" at start, "KX7700" for model 12,
// "KX310B" for model 16 (written into record-file headers).
extern LockedRecord<std::string> g_deviceType;

// The name the parameter file has once project set-up has run.
inline constexpr const char* kParamFileName = "sonarConfigPara.ini";

// Reads one section ("SetedPara", "PortPara", "RealTimePara", "OutputCfg",
// "DisplayPara", "AlertSetPara") of the parameter file into its record; any
// other name reads nothing. A missing key (or file) gives the key's default.
void ReadConfigSection(const std::string& section, const std::string& file);
// The same from a file loaded once, for a reader of several sections.
void ReadConfigSection(const std::string& section, const platform::IniDocument& doc);

// Writes every key of one section from its record, creating the file when it
// does not exist; any other name writes nothing. Returns false when the name is
// none of the six or a key could not be written (callers may ignore it: the
// program goes on either way).
bool WriteConfigSection(const std::string& section, const std::string& file);
// Several sections in one save of the file; false, with nothing written, when
// a name is none of the six.
bool WriteConfigSections(std::initializer_list<const char*> sections, const std::string& file);

// Writes one section into the parameter file of the working folder
// (g_appFolder + the application's parameter file name), as every saving
// caller does; false, with nothing written, when the working folder is not
// known or project set-up has not yet read the parameter file (it names the
// file only then).
bool WriteParamFileSection(const std::string& section);
bool WriteParamFileSections(std::initializer_list<const char*> sections);

// The normal-mode network output targets.
void DefaultOutputTargets();
// The output targets of the hidden, externally controlled mode, set in place
// of reading OutputCfg: every channel but ZorvikImage on, to a TCP server at
// 127.0.0.1:16129.
void DefaultOutputTargetsHidden();

// Pushes the alarm levels and the depth limit of g_alertConfig into the status
// board.
void ApplyAlertLevels();

// Applies the current work mode to the display module and the work panel and
// tells the main view.
void ApplyWorkMode();

// The clamp used for the work parameters: low when the value is below low,
// else high when it is above high, else the value.
constexpr int32_t ClampToLimits(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}
