// The installation settings of the main program, kept in ini files of the
// working folder:
//   SystemCfg.ini  network peers, run mode, data folder, data value ranges,
//                  imaging constants, amplitude limits, a few remembered choices
//   DebugCfg.ini   eleven switches for features that are off normally
//   KX310A.ini / KX7700.ini / KX310B.ini
//                  the work-parameter limits of each sonar model
// and the project set-up that fixes the data folder and loads the parameter
// file (ParamRecords.h).
//
// A missing file or key gives the default; nothing is range-checked here.
// Numbers are read and written without regard to the process locale.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/runtime/LockedRecord.h"

// The working folder with one trailing '/'; every file of the program is named
// relative to it. Set once at start-up, before anything here runs.
extern std::string g_appFolder;

// The work-parameter limits of the current sonar model (all from its model ini
// file). Rewritten when the model changes, possibly on a worker thread, so it
// is read as a whole copy.
struct ModelLimits {
    int32_t RangeLevelMin = 0;
    int32_t RangeLevelMax = 0;
    int32_t PingLevelMin = 0;
    int32_t PingLevelMax = 0;
    int32_t OpenAngleMin = 0;
    int32_t OpenAngleMax = 0;
    int32_t GainMin = 0;
    int32_t GainMax = 0;
    int32_t PulseWidthCWMin = 0;
    int32_t PulseWidthCWMax = 0;
    int32_t PulseWidthChirpMin = 0;
    int32_t PulseWidthChirpMax = 0;
    int32_t cFreq1 = 0;
    int32_t cFreq2 = 0;
    int32_t Para1 = 0;
    int32_t Para2 = 0;
};

// The network peers and local addresses (addresses in network byte order).
// Written only by LoadSystemCfg, before the threads that read it start.
struct NetSettings {
    uint32_t DeviceListenIp = 0;
    int32_t DeviceListenPort = 0;
    uint32_t ExternalCallListenIp = 0;
    int32_t ExternalCallListenPort = 0;
    uint32_t SonarDataIp = 0;
    uint16_t SonarDataPortMin = 0;
    uint16_t SonarDataPortMax = 0;
    uint32_t CmdDataIp = 0;
    uint16_t CmdDataPortMin = 0;
    uint16_t CmdDataPortMax = 0;
    uint32_t ExternalCallIp = 0;
    uint32_t AuxDataIp = 0;
    uint16_t AuxDataPortMin = 0;
    uint16_t AuxDataPortMax = 0;
    uint32_t GnssCfgIp = 0;
    uint16_t GnssCfgPortMin = 0;
    uint16_t GnssCfgPortMax = 0;
    uint32_t AttCfgIp = 0;
    uint16_t AttCfgPortMin = 0;
    uint16_t AttCfgPortMax = 0;
    uint32_t NetRtkIp = 0;
    uint16_t NetRtkPortMin = 0;
    uint16_t NetRtkPortMax = 0;
    uint32_t PeripheralIp = 0;
    uint16_t PeripheralPortMin = 0;
    uint16_t PeripheralPortMax = 0;
    uint32_t RemoteCtrlLocalIp = 0;
    uint32_t RemoteCtrlDstIp = 0;
    uint16_t RemoteCtrlLocalPort = 0;
    uint16_t RemoteCtrlDstPort = 0;
};

// The DebugCfg.ini switches, each 1 when its value is a non-zero integer.
struct DebugCfg {
    uint8_t AmSampleRate = 0;           // info panel shows the amplitude sample decimation
    uint8_t PingSampleRate = 0;         // info panel shows the amplitude ping decimation
    uint8_t ColorBarFunc = 0;           // the display draws its colour bar
    uint8_t SANDF = 0;                  // read, used by nothing
    uint8_t SAPRED = 0;                 // processed pings carry the raw ping sub-record
    uint8_t SA6GD = 0;                  // bathymetry pings carry the beam-series sub-record
    uint8_t DTVGON = 0;                 // the algorithm thread applies its digital TVG
    uint8_t WindowControlType = 0;      // the work panel shows the reserve-value selector
    uint8_t AutoRangControlON = 0;      // the work panel shows its automatic-range switch
    uint8_t AutoGateControlON = 0;      // ... its automatic-gate switch
    uint8_t AutoWorkParaControlON = 0;  // ... its automatic work-parameter switch
};

// The remaining SystemCfg.ini values, as read at start-up. Written only by
// LoadSystemCfg, before the worker threads start.
struct SystemCfg {
    int32_t TvgOffsetMode = 0;            // 0: TVG offset from the smoothed depth; else the fixed value
    int32_t TvgOffsetFixValue = 0;
    float TvgOffsetScale = 0.0f;
    float SnrMin = 0.0f;                  // display value ranges
    float SnrMax = 0.0f;
    float IntensityMin = 0.0f;
    float IntensityMax = 0.0f;
    float AmplitudeMin = 0.0f;
    float AmplitudeMax = 0.0f;
    float ConstFactory = 0.0f;            // image constants
    float ConstOffset = 0.0f;
    float ImagesonarDelayTime_K = 0.0f;   // imaging term of the acquisition timing
    float AMDataMaxTrans = 0.0f;          // amplitude-data transfer limit of the timing
    std::string ReserveCmdVal;            // value of the "reserve" sonar command
    int32_t OtMaxThreshold = 0;           // saturation thresholds of the amplitude displays
    int32_t OtMaxThreshold2 = 0;
    float OtMaxProportionThreshold = 0.0f;
    float OtMaxProportionThreshold2 = 0.0f;
    uint16_t OtMax_Max = 0;               // full scale of the amplitude curve
    int32_t RepalyDisMode = 0;            // display mode of replay
    uint8_t OtMaxState = 0;               // the amplitude-curve column is shown
};

extern LockedRecord<ModelLimits> g_modelLimits;
extern NetSettings g_netSettings;
extern DebugCfg g_debugCfg;
extern SystemCfg g_systemCfg;

// The acquisition core's part of the application object: the fields that the
// configuration readers and the project set-up fill, and those routines.
class CTamsenAppCore {
public:
    std::string m_strDataPath;        // project data folder
    std::string m_strParamFile;       // "sonarConfigPara.ini" once project set-up has read it (or found none)
    int32_t m_nRunMode = 0;           // SystemCfg.ini [RUNMODE] RunMode
    std::atomic<uint8_t> m_bProjectReady{0};  // 1 once the parameter file was read
    std::atomic<bool> m_bSystemCfgLoaded{false};  // true once LoadSystemCfg has read SystemCfg.ini
    std::atomic<bool> m_bNormalMode{true};    // false in the hidden, externally controlled mode
    std::atomic<int32_t> m_nDeviceModel{10};  // device model as last read from the parameter file
    LockedRecord<std::string> m_strFirmwareVersion;  // firmware version of the device reply
    LockedRecord<std::string> m_strDeviceId;         // device type text of the device reply
    std::string m_strTitlePath;       // data folder as last shown in the main frame's title
    bool m_bTitlePathShown = false;   // whether it was shown

    // Reads SystemCfg.ini into m_nRunMode, m_strDataPath, g_workParams'
    // RollStabilizeType, g_netSettings, g_systemCfg and g_imagePara's two
    // image constants.
    void LoadSystemCfg();

    // The start-up defaults of the work parameters, the port record and the
    // alarm configuration, then the parameter application, output targets and
    // alarm levels.
    void DefaultWorkParams();

    // Fixes the data folder and, when the parameter file exists, reads it and
    // applies it.
    void SetupProject();
};

extern CTamsenAppCore g_app;

// Reads DebugCfg.ini into g_debugCfg.
void LoadDebugCfg();

// Reads the model ini file of the current device model into g_modelLimits:
// "KX7700.ini" for model 12, "KX310B.ini" for 16, "KX310A.ini" for any other.
void LoadModelIni();

// The model ini file name of a device model code.
const char* ModelIniFileName(int32_t deviceModel);

// Empties the 40 device status texts.
void ClearDeviceInfo();

// The parameter application shared by project set-up and the start-up
// defaults: builds the acquisition block, sets the display range and the range
// level, asks the main view to update its range scroll bar, sets the upper
// range gate and the status entries of stabilisation and recording.
void ApplyWorkParameters();

// Creates a folder and every missing parent, one level at a time. True when
// the folder exists afterwards; false for an empty path, or when a level cannot
// be created or exists as something other than a folder.
bool MakeDirTree(const std::string& path);

// The data folder used when the configured one is unusable: the working folder
// + "TamsenData".
std::string DefaultDataFolder();

// The three keys the program writes back into SystemCfg.ini (each returns
// false when the write failed).
bool WriteSystemCfgDataPath(const std::string& folder);  // [PRJPARA] PRJPATH
bool WriteSystemCfgOtMaxState(bool shown);               // [OtMaxView] OtMaxState, "%d"
bool WriteSystemCfgReserveVal(const std::string& value); // [ReserveCmd] val
