// The display settings of the main program: which overlay layers are shown,
// their colours, the colour map, the time zone of the shown ping time, the
// kind of samples the fan image shows and the image adjustment; the image
// adjustment record handed to the display module; and the colour maps loaded
// from ".clr" files in the working folder.
//
// All of it is used on the user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Ini.h"

// Display settings. Colours are Windows RGB values (0x00BBGGRR).
struct DisplayPara {
    uint32_t paraWordColor = 0;     // text panels and grid
    uint32_t resultColor = 0;       // detection marks
    uint32_t gateColor = 0;         // depth-gate lines
    uint32_t autoGateColor = 0;     // automatic-gate curves
    uint32_t ambkcolor = 0;         // colour-map index (ColourMapFileName)
    uint32_t resultDisplayType = 0; // 0 detections in resultColor, 1 coloured by quality class
    uint32_t DisAm = 0;             // layer switches ...
    uint32_t DisPara = 0;
    uint32_t DisGrid = 0;
    uint32_t DisRuler = 0;
    uint32_t DisLogo = 0;
    uint32_t DisDepth = 0;
    uint32_t DisGate = 0;
    uint32_t DisProbeView = 0;
    uint32_t DisResult = 0;
    uint32_t DisWorkInfo = 0;
    uint32_t DisAll = 0;            // the settings dialog's all-layers switch; stored only
    uint32_t DepthScaleRange = 0;   // shown range in metres; not in the ini file
    uint32_t TimeZone = 0;          // time-zone entry of the settings dialog
    int16_t TimeZoneHour = 0;       // hours added to the UTC ping time
    int16_t TimeZoneMinute = 0;     // minutes added to the UTC ping time
    uint32_t DisplayForm = 0;       // 0 linear amplitude, 1 decibel, 2 power
    int32_t BrightNess = 0;         // -50 .. 50
    int32_t Contrast = 0;           // -50 .. 50
    int32_t Gamma = 0;              // -10 .. 10
};

static_assert(sizeof(DisplayPara) == 96);
static_assert(offsetof(DisplayPara, TimeZoneHour) == 76);
static_assert(offsetof(DisplayPara, DisplayForm) == 80);

// The image adjustment handed to the display module: eleven floats.
struct ImagePara {
    float BrightnessFactor = 0.0f;  // (51 - BrightNess) / 101
    float ContrastFactor = 0.0f;    // (51 - Contrast) / 101
    float Gamma = 0.0f;             // DisplayPara Gamma
    float SnrMax = 0.0f;            // value ranges of the three sample layers
    float IntensityMax = 0.0f;
    float AmplitudeMax = 0.0f;
    float SnrMin = 0.0f;
    float IntensityMin = 0.0f;
    float AmplitudeMin = 0.0f;
    float ConstFactory = 0.0f;      // image constants from SystemCfg.ini [IMAGESONAR]
    float ConstOffset = 0.0f;
};

static_assert(sizeof(ImagePara) == 44);

inline constexpr std::size_t kColourMapEntries = 1024;
inline constexpr std::size_t kColourMapFileBytes = kColourMapEntries * 4;

extern DisplayPara g_displayPara;
extern ImagePara g_imagePara;
// The current colour map, 0x00RRGGBB, index 0 for the weakest sample.
extern uint32_t g_colourMap[kColourMapEntries];

// The settings every field has before the parameter file is read (all but
// DepthScaleRange, which the parameter application sets).
DisplayPara DefaultDisplayPara();

// Start-up: default settings, colour map 0, and the image adjustment from them
// and from the SystemCfg.ini value ranges.
void InitDisplayDefaults();

// Recomputes the first nine words of g_imagePara: the three adjustment factors
// from g_displayPara and the six value limits from SystemCfg.ini. The two image
// constants stay as the SystemCfg.ini reader set them.
void UpdateImageAdjust();

// The file of a colour-map index: 1 "gray.clr", 2 "hot.clr", 3 "spring.clr",
// 4 "bone.clr", 5 "cool.clr", 6 "jet.clr", 7 "parula.clr", 8 "pink.clr", any
// other value "copper.clr".
const char* ColourMapFileName(uint32_t index);

// Fills g_colourMap from the working folder's file of that index, which must be
// exactly 4096 bytes (1024 little-endian colours). Any other file, or none,
// gives one message box naming the file and the fallback ramp. Returns true
// when the file was used.
bool LoadColourMap(uint32_t index);

// The ini section "DisplayPara" of the parameter file. Reading takes every key
// (missing keys give the defaults) and then pushes the settings into the
// display module when one exists; writing writes all 24 keys. Called by
// ReadConfigSection / WriteConfigSection.
void ReadDisplayParaSection(const platform::IniDocument& doc);
bool WriteDisplayParaSection(platform::IniDocument& doc);
