/*
 * Builds the sensor information dialog's texts and trace decisions from plain values, with no
 * window involved. An angle is split into degree, minute and second parts by SplitDegrees and then
 * formatted by AngleText. Port codes are mapped to the dialog's list order by PortPlace.
 * PortSourceTexts, IsPortSelected and PumpAuxTrace all use that mapping, so a code missing from
 * kAuxPortCodes is left out by each of them.
 */
#include "ui/info/AuxInfoTexts.h"

#include <cmath>

#include "platform/NumFormat.h"

namespace ui {

namespace {

// Codes 10 and 11 are not counted here; callers that accept them test for them separately.
bool IsSerialPort(int32_t code) { return code >= 1 && code <= 6; }

// The dialog's place of a port code, or kAuxPorts.
std::size_t PortPlace(int32_t code) {
    // Linear search: 10 gives place 0, 11 gives place 1, and 1 to 6 give places 2 to 7. The
    // kAuxPorts result is one past the last place, so callers compare with it before indexing.
    for (std::size_t i = 0; i < kAuxPorts; ++i)
        if (static_cast<int32_t>(kAuxPortCodes[i]) == code) return i;
    return kAuxPorts;
}

// %3d right-aligns the degrees in at least three columns, so 0 prints as two spaces and a 0;
// %07.4f pads the seconds to two whole digits, so 2.28 prints as 02.2800.
std::string AngleText(const char* label, double angle) {
    const DegMinSec p = SplitDegrees(angle);
    return label + platform::FormatC("%3d°%02d′%07.4f″", p.degrees, p.minutes, p.seconds);
}

constexpr const char* kAttLabels[2][5] = {
    {"姿态(TSS1);  ", "姿态(TSS2);  ", "姿态(HEAPP);  ", "姿态(PASHR);  ", "姿态(IXSEA TAH); "},
    {"ATT(TSS1); ", "ATT(TSS2); ", "ATT(HEAPP); ", "ATT(PASHR); ", "ATT(IXSEA TAH); "},
};
constexpr const char* kGyroLabels[2][5] = {
    {"罗经(HDT);  ", "罗经(TSS2);  ", "罗经(HEAPP);  ", "罗经(PASHR);  ", "罗经(IXSEA TAH); "},
    {"Heading(HDT); ", "Heading(TSS2); ", "Heading(HEAPP); ", "Heading(PASHR); ", "Heading(IXSEA TAH); "},
};

}  // namespace

AuxValueTexts BareValueTexts(bool english) {
    if (english) return {"Heading: ", "Heave: ", "Lat: ", "Lon: ", "Pitch: ", "Roll: ", "SoundSpeed: "};
    return {"艏向 : ", "升沉 : ", "纬度 : ", "经度 : ", "纵摇 : ", "横摇 : ", "声速 : "};
}

DegMinSec SplitDegrees(double angle) {
    DegMinSec p;
    // The casts truncate toward zero. For 30.999 this gives 30 degrees, then 0.999*60 = 59.94
    // gives 59 minutes, and (0.999 - 59/60)*3600 gives 56.4 seconds.
    p.degrees = static_cast<int32_t>(angle);
    p.minutes = static_cast<int32_t>((angle - p.degrees) * 60.0);
    p.seconds = (angle - p.degrees - p.minutes / 60.0) * 3600.0;
    // Seconds a hair under a whole minute would be printed as 60.0000: they
    // carry into the minutes as printf would round them. The seconds keep
    // the sign of the angle, so a rounding residue never shows as "-0.0000".
    const double shown = platform::ParseAtof(platform::FormatC("%.4f", p.seconds));
    // For 30.99999999 the parts are 30, 59 and about 59.99996 seconds, which would show as
    // 60.0000. The seconds become about -0.00004 and the minutes become 60, which is carried next.
    if (shown >= 60.0) {
        p.seconds -= 60.0;
        ++p.minutes;
    } else if (shown <= -60.0) {
        p.seconds += 60.0;
        --p.minutes;
    }
    // One carry is enough: truncation keeps the minutes within -59..59, and the seconds carry
    // moves them by at most one.
    if (p.minutes >= 60) {
        p.minutes -= 60;
        ++p.degrees;
    } else if (p.minutes <= -60) {
        p.minutes += 60;
        --p.degrees;
    }
    if (angle >= 0.0 ? p.seconds < 0.0 : p.seconds > 0.0) p.seconds = 0.0;
    return p;
}

std::string LatitudeText(double latitude, bool english) { return AngleText(english ? "Lat: " : "纬度 : ", latitude); }
std::string LongitudeText(double longitude, bool english) {
    return AngleText(english ? "Lon: " : "经度 : ", longitude);
}

std::string RollText(float roll, bool english) {
    return platform::FormatC(english ? "Roll: %0.2f°" : "横摇 : %0.2f°", static_cast<double>(roll));
}
std::string PitchText(float pitch, bool english) {
    return platform::FormatC(english ? "Pitch: %0.2f°" : "纵摇 : %0.2f°", static_cast<double>(pitch));
}
std::string HeaveText(float heave, bool english) {
    return platform::FormatC(english ? "Heave: %0.2fm" : "升沉 : %0.2fm", static_cast<double>(heave));
}
// Labels are appended in a fixed order (time sync, position, attitude, heading, sound speed), so
// several sensors on one port share a single text.
std::array<std::string, kAuxPorts> PortSourceTexts(const PortPara& ports, bool english) {
    std::array<std::string, kAuxPorts> texts;
    const int lang = english ? 1 : 0;
    auto add = [&texts](int32_t code, const char* label) {
        if (const std::size_t place = PortPlace(code); place < kAuxPorts) texts[place] += label;
    };
    // Time sync and position also accept code 10, while attitude and heading accept 11; sound
    // speed below accepts only COM1-6.
    auto onSerialOr = [](int32_t code, int32_t internal) { return code == internal || IsSerialPort(code); };
    if (onSerialOr(ports.SyncTime.comPort, 10)) add(ports.SyncTime.comPort, english ? "TimeSYNC; " : "时间同步;  ");
    if (onSerialOr(ports.Gnss.comPort, 10)) add(ports.Gnss.comPort, english ? "Position; " : "位置;  ");
    // The protocol bound keeps the label table index in range, so protocol 5 or 7 adds nothing.
    if (onSerialOr(ports.Att.comPort, 11) && ports.Att.protocol < 5)
        add(ports.Att.comPort, kAttLabels[lang][ports.Att.protocol]);
    if (onSerialOr(ports.Gyro.comPort, 11) && ports.Gyro.protocol < 5)
        add(ports.Gyro.comPort, kGyroLabels[lang][ports.Gyro.protocol]);
    if (IsSerialPort(ports.Svs.comPort)) add(ports.Svs.comPort, english ? "SoundSpeed; " : "表面声速;  ");
    return texts;
}

bool IsPortSelected(const AuxPortSwitches& switches, uint32_t input) {
    // Pulse inputs are tested before the port lookup because their codes are not in kAuxPortCodes.
    if (input == AUX_IN_PPSI) return switches.ppsi;
    if (input == AUX_IN_PPSO) return switches.ppso;
    const std::size_t place = PortPlace(static_cast<int32_t>(input));
    return place < kAuxPorts && switches.ports[place];
}

void SelectAllPorts(AuxPortSwitches& switches) {
    // Copies selectAll into every switch, so the caller must set selectAll before calling.
    switches.ports.fill(switches.selectAll);
    switches.ppsi = switches.ppso = switches.selectAll;
}

AuxTraceStep PumpAuxTrace(const std::vector<AuxInfoEntry>& entries, const AuxPortSwitches& switches, bool paused,
                          std::size_t editLines) {
    AuxTraceStep step;
    if (paused) return step;
    for (const AuxInfoEntry& e : entries) {
        if (IsPortSelected(switches, e.input)) step.append += e.chunk;
        // The bound is checked after every entry, but only a selected chunk grows the text. With
        // 10000-character chunks, the third selected chunk reaches 30000 and everything collected
        // is cleared, while later chunks are still collected.
        if (step.append.size() >= kTracePendingMax) step.append.clear();
    }
    step.write = true;
    // editLines is the edit's line count before this pass: 5000 or more empties the edit, while
    // 4999 does not.
    step.clearEdit = editLines >= kTraceEditLinesMax;
    return step;
}

}  // namespace ui
