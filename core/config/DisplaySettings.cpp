/*
 * Holds the display settings, the image-adjustment record and the current colour map as globals,
 * and moves them between defaults, the DisplayPara section of an already loaded ini document, and
 * colour-map files in g_appFolder. InitDisplayDefaults resets the settings, loads colour map 0 and
 * then derives g_imagePara, so the factors match the reset values. ReadDisplayParaSection fills
 * g_displayPara key by key and pushes it to the display module through a seam, and
 * WriteDisplayParaSection puts the same keys back. A colour-map file is used only at its exact
 * size; otherwise a computed grey ramp takes its place after a warning box.
 */
#include "core/config/DisplaySettings.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/config/ConfigSeams.h"
#include "core/config/IniSection.h"
#include "core/config/SystemConfig.h"
#include "platform/ByteOrder.h"
#include "platform/MessageBox.h"

// Filled by InitDisplayDefaults and ReadDisplayParaSection; the display module receives it only
// through the applyDisplayParaToModule seam.
DisplayPara g_displayPara;
ImagePara g_imagePara;
// Starts all zero until LoadColourMap runs; every path of LoadColourMap overwrites all 1024
// entries, from the file or from the ramp.
uint32_t g_colourMap[kColourMapEntries] = {};

namespace {

// Used for both reading and writing, so a read and a write always address the same section name.
constexpr const char* kDisplaySection = "DisplayPara";

// One adjustment factor: (51 - step) / 101, computed in double, kept as float.
float AdjustFactor(int32_t step) { return static_cast<float>((51.0 - step) / 101.0); }

// The ramp used when a colour-map file cannot be used: entry i holds
// v * 257 with v = trunc(i * 255 / 1023), v in the two lowest bytes.
void FillFallbackRamp() {
    // Worked values: i = 1023 gives v = 255 and 255 * 257 = 65535; i = 512 gives 512 * 255 / 1023
    // = 127.6, truncated to 127, and 127 * 257 = 32639.
    for (std::size_t i = 0; i < kColourMapEntries; ++i) {
        const uint32_t v = static_cast<uint32_t>(static_cast<double>(i) * 255.0 / 1023.0) & 0xFFu;
        g_colourMap[i] = v * 257u;
    }
}

// Reads the whole file when it is exactly kColourMapFileBytes long.
bool ReadColourMapFile(const std::string& path, std::vector<uint8_t>& bytes) {
    // A file that cannot be opened fails here without touching bytes, and the caller falls back to
    // the ramp.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // One byte more than a valid file, so a longer file is seen as such.
    bytes.assign(kColourMapFileBytes + 1, 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // With a 4097-byte request, gcount is 4096 only for a file of exactly that size: a longer file
    // yields 4097 and a shorter one less, so both fail. Hitting end of file sets the stream's fail
    // bit but does not change gcount.
    return in.gcount() == static_cast<std::streamsize>(kColourMapFileBytes);
}

}  // namespace

DisplayPara DefaultDisplayPara() {
    // Fields not set here, such as DepthScaleRange, keep the struct's zero initialisers.
    DisplayPara d;
    // 0xCDCDCD is the same value as the ini default text "13487565" used for paraWordColor and
    // autoGateColor when reading.
    d.paraWordColor = 0xCDCDCD;
    d.resultColor = 255;
    d.gateColor = 255;
    d.autoGateColor = 0xCDCDCD;
    d.ambkcolor = 0;
    d.resultDisplayType = 0;
    d.DisAm = d.DisPara = d.DisGrid = d.DisRuler = d.DisLogo = d.DisDepth = 1;
    d.DisGate = d.DisProbeView = d.DisResult = d.DisWorkInfo = d.DisAll = 1;
    d.TimeZone = 27;
    d.TimeZoneHour = 8;
    d.TimeZoneMinute = 0;
    d.DisplayForm = 1;
    d.BrightNess = 0;
    d.Contrast = 0;
    d.Gamma = 0;
    return d;
}

void InitDisplayDefaults() {
    // DepthScaleRange is not part of the defaults or the ini file, so it is saved across the reset
    // and put back.
    const uint32_t range = g_displayPara.DepthScaleRange;
    g_displayPara = DefaultDisplayPara();
    g_displayPara.DepthScaleRange = range;
    // Index 0 falls to the default case of ColourMapFileName, so start-up loads "copper.clr".
    LoadColourMap(0);
    // Must follow the reset: it reads BrightNess, Contrast and Gamma from g_displayPara, and the
    // value ranges from g_systemCfg as they stand at this call.
    UpdateImageAdjust();
}

void UpdateImageAdjust() {
    // Worked values: BrightNess 0 gives 51/101 ≈ 0.505, 50 gives 1/101 ≈ 0.0099, and -50 gives
    // 101/101 = 1.0. The setting is not clamped here, so 60 would give a negative factor.
    g_imagePara.BrightnessFactor = AdjustFactor(g_displayPara.BrightNess);
    g_imagePara.ContrastFactor = AdjustFactor(g_displayPara.Contrast);
    g_imagePara.Gamma = static_cast<float>(g_displayPara.Gamma);
    g_imagePara.SnrMax = g_systemCfg.SnrMax;
    g_imagePara.IntensityMax = g_systemCfg.IntensityMax;
    g_imagePara.AmplitudeMax = g_systemCfg.AmplitudeMax;
    g_imagePara.SnrMin = g_systemCfg.SnrMin;
    g_imagePara.IntensityMin = g_systemCfg.IntensityMin;
    g_imagePara.AmplitudeMin = g_systemCfg.AmplitudeMin;
}

const char* ColourMapFileName(uint32_t index) {
    switch (index) {
        case 1: return "gray.clr";
        case 2: return "hot.clr";
        case 3: return "spring.clr";
        case 4: return "bone.clr";
        case 5: return "cool.clr";
        case 6: return "jet.clr";
        case 7: return "parula.clr";
        case 8: return "pink.clr";
        default: return "copper.clr";
    }
}

bool LoadColourMap(uint32_t index) {
    const std::string name = ColourMapFileName(index);
    std::vector<uint8_t> bytes;
    // The file name is appended directly to g_appFolder with no separator added here.
    if (ReadColourMapFile(g_appFolder + name, bytes)) {
        // Each entry is four little-endian bytes at offset i * 4, so entry 1023 reads bytes
        // 4092..4095.
        for (std::size_t i = 0; i < kColourMapEntries; ++i) g_colourMap[i] = platform::ReadU32LE(&bytes[i * 4]);
        return true;
    }
    ShowMessageLang("颜色文件丢失或损坏：" + name, "Missing or corrupt color file: " + name,
                    platform::MB_OK | platform::MB_ICONWARNING);
    // Reached both for a missing file and for one of the wrong size; the box is shown before the
    // map is replaced.
    FillFallbackRamp();
    return false;
}

void ReadDisplayParaSection(const platform::IniDocument& doc) {
    const IniSectionReader ini(doc, kDisplaySection);
    DisplayPara& d = g_displayPara;
    // Each key is read as text with a default and converted like atoi. A negative number therefore
    // becomes a large unsigned value, which WriteDisplayParaSection writes back as the same
    // negative text.
    d.DisAm = static_cast<uint32_t>(ini.Int("DisAm", "1"));
    d.DisGrid = static_cast<uint32_t>(ini.Int("DisGrid", "1"));
    d.DisRuler = static_cast<uint32_t>(ini.Int("DisRuler", "1"));
    d.DisLogo = static_cast<uint32_t>(ini.Int("DisLogo", "1"));
    d.DisPara = static_cast<uint32_t>(ini.Int("DisPara", "1"));
    d.DisDepth = static_cast<uint32_t>(ini.Int("DisDepth", "1"));
    d.DisGate = static_cast<uint32_t>(ini.Int("DisGate", "1"));
    d.DisProbeView = static_cast<uint32_t>(ini.Int("DisProbeView", "1"));
    d.DisResult = static_cast<uint32_t>(ini.Int("DisResult", "1"));
    d.DisWorkInfo = static_cast<uint32_t>(ini.Int("DisWorkInfo", "1"));
    d.DisAll = static_cast<uint32_t>(ini.Int("DisAll", "1"));
    d.TimeZone = static_cast<uint32_t>(ini.Int("TimeZone", "27"));
    // The 32-bit atoi result is cut to 16 bits, so 40000 would be stored as -25536.
    d.TimeZoneHour = static_cast<int16_t>(ini.Int("TimeZoneHour", "8"));
    d.TimeZoneMinute = static_cast<int16_t>(ini.Int("TimeZoneMinute", "0"));
    d.ambkcolor = static_cast<uint32_t>(ini.Int("ambkcolor", "0"));
    d.autoGateColor = static_cast<uint32_t>(ini.Int("autoGateColor", "13487565"));
    d.gateColor = static_cast<uint32_t>(ini.Int("gateColor", "255"));
    d.paraWordColor = static_cast<uint32_t>(ini.Int("paraWordColor", "13487565"));
    d.resultColor = static_cast<uint32_t>(ini.Int("resultColor", "255"));
    d.resultDisplayType = static_cast<uint32_t>(ini.Int("resultDisplayType", "0"));
    d.DisplayForm = static_cast<uint32_t>(ini.Int("DisplayForm", "1"));
    // BrightNess, Contrast and Gamma stay signed and are not range-checked against -50..50 or
    // -10..10.
    d.BrightNess = ini.Int("BrightNess", "0");
    d.Contrast = ini.Int("Contrast", "0");
    d.Gamma = ini.Int("Gamma", "0");
    // Runs only after every field is read, so the module receives one consistent set; with no
    // module installed the seam does nothing.
    CallSeam(g_configSeams.applyDisplayParaToModule);
}

bool WriteDisplayParaSection(platform::IniDocument& doc) {
    IniSectionWriter ini(doc, kDisplaySection);
    const DisplayPara& d = g_displayPara;
    // Unsigned fields go out as the signed value of their 32 bits, as "%d" did.
    auto i32 = [](uint32_t v) { return static_cast<int32_t>(v); };
    // The keys go out in a different order from the read; each is found by name, so order does not
    // matter for reading back.
    ini.Int("DisAm", i32(d.DisAm));
    ini.Int("DisGrid", i32(d.DisGrid));
    ini.Int("DisRuler", i32(d.DisRuler));
    ini.Int("DisLogo", i32(d.DisLogo));
    ini.Int("DisPara", i32(d.DisPara));
    ini.Int("DisDepth", i32(d.DisDepth));
    ini.Int("DisGate", i32(d.DisGate));
    ini.Int("DisProbeView", i32(d.DisProbeView));
    ini.Int("DisResult", i32(d.DisResult));
    ini.Int("DisWorkInfo", i32(d.DisWorkInfo));
    ini.Int("DisAll", i32(d.DisAll));
    ini.Int("TimeZone", i32(d.TimeZone));
    // The int16 fields widen directly to the writer's long long, keeping their sign.
    ini.Int("TimeZoneHour", d.TimeZoneHour);
    ini.Int("TimeZoneMinute", d.TimeZoneMinute);
    ini.Int("ambkcolor", i32(d.ambkcolor));
    ini.Int("autoGateColor", i32(d.autoGateColor));
    ini.Int("gateColor", i32(d.gateColor));
    ini.Int("paraWordColor", i32(d.paraWordColor));
    ini.Int("resultColor", i32(d.resultColor));
    ini.Int("resultDisplayType", i32(d.resultDisplayType));
    ini.Int("DisplayForm", i32(d.DisplayForm));
    ini.Int("BrightNess", d.BrightNess);
    ini.Int("Contrast", d.Contrast);
    ini.Int("Gamma", d.Gamma);
    // False if any of the 24 key writes failed; the later keys were still attempted.
    return ini.Ok();
}
