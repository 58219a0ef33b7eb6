// What the sensor information dialog shows, as plain data: the value texts of
// the newest position and attitude (the main view formats heading and sound
// speed), the sensors each
// peripheral port carries, which ports the trace shows, and one pass of the
// trace over the chunks the sensor dispatch queued. Texts in the interface
// language, UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/config/ParamRecords.h"
#include "core/sensors/AuxDispatch.h"

namespace ui {

// The seven value texts.
struct AuxValueTexts {
    std::string heading;
    std::string heave;
    std::string latitude;
    std::string longitude;
    std::string pitch;
    std::string roll;
    std::string soundSpeed;
    bool operator==(const AuxValueTexts&) const = default;
};

// The labels the value texts start with before any value arrives.
AuxValueTexts BareValueTexts(bool english);

// An angle in degrees as degrees, minutes and seconds: the whole degrees and
// minutes truncated toward zero, so a negative angle has negative parts. Four
// decimals of seconds that would read 60.0000 carry into the minutes (and 60
// minutes into the degrees).
struct DegMinSec {
    int32_t degrees = 0;
    int32_t minutes = 0;
    double seconds = 0;
};
DegMinSec SplitDegrees(double angle);

// "Lat: %3d°%02d′%07.4f″" / "纬度 : ..." and "Lon: ..." / "经度 : ...".
std::string LatitudeText(double latitude, bool english);
std::string LongitudeText(double longitude, bool english);
// "Roll: %0.2f°", "Pitch: %0.2f°", "Heave: %0.2fm" and their Chinese forms.
std::string RollText(float roll, bool english);
std::string PitchText(float pitch, bool english);
std::string HeaveText(float heave, bool english);

// The eight ports the dialog lists, in its order, with their input codes.
inline constexpr std::size_t kAuxPorts = 8;
inline constexpr std::array<uint32_t, kAuxPorts> kAuxPortCodes = {10, 11, 1, 2, 3, 4, 5, 6};

// What each port carries by the port settings: time sync and position on
// COM10 or COM1-6, attitude and heading (with their protocols) on COM11 or
// COM1-6, sound speed on COM1-6; a sensor elsewhere, or with an unknown
// protocol, is left out.
std::array<std::string, kAuxPorts> PortSourceTexts(const PortPara& ports, bool english);

// The trace's port switches: all on at first.
struct AuxPortSwitches {
    bool selectAll = true;
    std::array<bool, kAuxPorts> ports{true, true, true, true, true, true, true, true};  // kAuxPortCodes order
    bool ppsi = true;
    bool ppso = true;
    bool operator==(const AuxPortSwitches&) const = default;
};

// Whether a chunk from an input shows in the trace; codes the dialog does not
// list never show.
bool IsPortSelected(const AuxPortSwitches& switches, uint32_t input);
// "Select all" on or off sets or clears every port and both pulse inputs.
void SelectAllPorts(AuxPortSwitches& switches);

// The trace's bounds: pending text at this length is discarded, an edit with
// this many lines is emptied before the next text; the pass runs this often.
inline constexpr std::size_t kTracePendingMax = 30000;
inline constexpr std::size_t kTraceEditLinesMax = 5000;
inline constexpr int kTraceTimerMs = 100;

// What one pass does to the trace edit.
struct AuxTraceStep {
    bool write = false;      // running: the edit is written this pass
    bool clearEdit = false;  // empty the edit before appending
    std::string append;      // appended at the end of the edit
    bool operator==(const AuxTraceStep&) const = default;
};

// One pass over the chunks taken from the queue: while running, the chunks
// of selected ports are collected (everything collected is discarded
// whenever it reaches kTracePendingMax) and appended, after emptying an edit
// of kTraceEditLinesMax lines or more; while paused the chunks are dropped.
AuxTraceStep PumpAuxTrace(const std::vector<AuxInfoEntry>& entries, const AuxPortSwitches& switches, bool paused,
                          std::size_t editLines);

}  // namespace ui
