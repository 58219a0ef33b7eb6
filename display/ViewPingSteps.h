// The per-ping steps of the main view that act beyond the display module, as
// plain functions: following a changed range (range word, range level and the
// depth gate fitted into the new range) and the imaging target line that the
// view writes into the core's text ring.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/runtime/BlockRing.h"
#include "display/DisMoTypes.h"

namespace display {

// What the view stores when a bathymetry ping brings a new range.
struct RangeStep {
    uint32_t rangeWord = 0;  // the shown range in metres (DisplayPara DepthScaleRange)
    int32_t rangeLevel = 0;  // its range level
};

// The range step of a bathymetry ping whose header gives `pingRange`; none
// when the range equals `lastRange`, which otherwise takes the new range. From
// the device the shown range is the work parameters' `rangeMetres`, from a
// replay or the simulation the ping's own.
std::optional<RangeStep> BathymetryRangeStep(float pingRange, float& lastRange, int32_t dataSource,
                                             int32_t rangeMetres);

// The depth gate fitted into the range R: a shallow limit beyond R restarts
// the gate at 1 m to 95 % of R; a deep limit beyond R is pulled to 95 % of R,
// taking the shallow limit along to stay 0.5 m above it. `postShallow` and
// `postDeep` say which limits the work-parameter panel must take again. A
// range of 0 (none known yet) leaves the gate.
struct GateFit {
    float min = 0.0f, max = 0.0f;
    bool changed = false;
    bool postShallow = false, postDeep = false;
};
GateFit FitGateToRange(float min, float max, float R);

// The ping's values that the imaging target line carries.
struct InfoLineInput {
    uint32_t pingNumber = 0;
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;  // UTC, as the ping has it
    uint32_t microseconds = 0;
    float range = 0.0f;     // metres
    uint32_t emitWord = 0;  // ping header word at byte 76
    int32_t screenWidth = 0, screenHeight = 0;
    Point apexScreen;       // the fan's lower centre in screen pixels
    int32_t radius = 0;     // fan radius, pixels
};

// "$info,..." with its checksum and line end, in screen units of a 1920-pixel
// wide screen; none unless the screen is 16:9.
std::optional<std::string> BuildInfoLine(const InfoLineInput& in);

// Appends the line's characters as one block of the ring; false (the line is
// dropped) when the ring has no room.
bool WriteInfoLine(CBlockRing& ring, const std::string& line);

}  // namespace display
