// The values of the display settings dialog: layer switches, colours, colour
// map, result display type, display form and the time zone of shown times.
// Qt-free; the dialog shows it, and only Store writes the record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/config/DisplaySettings.h"

namespace ui {

inline constexpr int kTimeZoneCount = 38;
inline constexpr int kDefaultTimeZone = 27;  // "UTC+08:00"

// The time-zone list: "UTC-12:00" ... "UTC" (14) ... "UTC+14:00".
const std::array<const char*, kTimeZoneCount>& TimeZoneNames();

// The hour and minute offsets of a time-zone text: "UTC+05:45" gives 5 and 45,
// "UTC-03:30" -3 and -30; a text without ':' ("UTC") 0 and 0.
struct TimeZoneOffset {
    int16_t hour = 0;
    int16_t minute = 0;
};
TimeZoneOffset TimeZoneOffsetOf(const std::string& name);

// The colour-map, display-form and result-type lists.
inline constexpr std::array<const char*, 9> kColourMapNames = {"copper", "gray", "hot", "spring", "bone",
                                                               "cool",   "jet",  "parula", "pink"};
inline constexpr int kDisplayFormCount = 3;
inline constexpr int kResultTypeCount = 2;

struct DisplaySettingValues {
    uint32_t paraWordColor = 0;
    uint32_t resultColor = 0;
    uint32_t gateColor = 0;
    uint32_t autoGateColor = 0;
    int colourMap = 0;
    int resultDisplayType = 0;
    int displayForm = 0;
    int timeZone = kDefaultTimeZone;
    // The switches, 0 or 1.
    int disAm = 1, disGrid = 1, disLogo = 1, disPara = 1, disRuler = 1, disDepth = 1, disGate = 1,
        disProbeView = 1, disResult = 1, disWorkInfo = 1, disAll = 1;

    bool operator==(const DisplaySettingValues&) const = default;
};

class CDisplaySettingModel {
public:
    // Takes the record; a list index outside its list selects the first entry,
    // a time zone outside the list "UTC+08:00"; a switch that is not 0 is on.
    void Load(const DisplayPara& record);
    // "恢复默认".
    void RestoreDefaults();
    // "全部显示开关": every layer switch follows it (the display form stays).
    void SetShowAll(bool on);
    // OK: writes the dialog's fields, the time-zone offsets of the chosen zone
    // and the ruler switch equal to the grid switch.
    void Store(DisplayPara& record) const;

    DisplaySettingValues& Values() { return m_values; }
    const DisplaySettingValues& Values() const { return m_values; }

private:
    DisplaySettingValues m_values;
};

}  // namespace ui
