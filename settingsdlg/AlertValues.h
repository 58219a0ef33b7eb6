// The values of the alarm-settings dialog and their conversions to and from
// the AlertConfig record (pure, tested without a window).
//
// Each level is the position of the selected radio button in its group; a
// level that no button has (-1, or one beyond the group) selects none, and a
// group without a selection reads back as -1. The depth is edited as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/AlertConfig.h"

namespace settingsdlg {

struct AlertDialogValues {
    int gnss = 0;
    int utc = 0;
    int pps = 0;
    int att = 0;
    int gyro = 0;
    int svs = 0;
    int svsPresent = 0;  // enables the sound-velocity group; never written back
    int depthOn = 0;
    std::string depthText;
};

// The number of radio buttons (levels) of each group.
inline constexpr int kGnssLevels = 5;
inline constexpr int kAttLevels = 3;
inline constexpr int kTwoLevels = 2;  // UTC, 1PPS, heading, sound velocity

// The record copied in; the depth formatted with "%g" from the float widened
// to double (whatever the process locale).
AlertDialogValues RecordToAlertValues(const AlertConfig& record);

// Writes DepthOn, DepthLimit (the leading decimal number of the text, 0 when
// there is none, narrowed to float), Att, Gnss, Gyro, PPS, UTC and Svs.
// SvsPresent is never written.
void AlertValuesToRecord(const AlertDialogValues& values, AlertConfig& record);

// "%g" of the depth, locale-free.
std::string FormatDepthText(float depth);
// The leading decimal number of the text as a float; 0 when there is none.
float ParseDepthText(std::string_view text);

}  // namespace settingsdlg
