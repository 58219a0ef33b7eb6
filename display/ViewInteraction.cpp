/*
 * Implements the view's input rules as plain functions: image-adjust steps clamped to their
 * ranges, toolbar tool tips, the gate-line hit test and hover, the clamped drag of each gate limit
 * and the measured distance. The view passes in settings, geometry and mouse positions. Only
 * ApplyAdjustCommand and ApplyGateHover write, and only into what the caller passes.
 */
#include "display/ViewInteraction.h"

#include <algorithm>
#include <cmath>

#include "platform/FloatConv.h"
#include "platform/NumFormat.h"
#include "shared/StringTable.h"

namespace display {

bool ApplyAdjustCommand(int id, DisplayPara& d) {
    switch (id) {
        // Each step moves by one and saturates: brightness and contrast stay in -50..50 and gamma
        // in -10..10. For example, brightness 50 stays 50 on Up, and the call still returns true.
        case kCmdBrightnessUp: d.BrightNess = std::min(d.BrightNess + 1, 50); return true;
        case kCmdBrightnessDown: d.BrightNess = std::max(d.BrightNess - 1, -50); return true;
        case kCmdContrastUp: d.Contrast = std::min(d.Contrast + 1, 50); return true;
        case kCmdContrastDown: d.Contrast = std::max(d.Contrast - 1, -50); return true;
        case kCmdGammaUp: d.Gamma = std::min(d.Gamma + 1, 10); return true;
        case kCmdGammaDown: d.Gamma = std::max(d.Gamma - 1, -10); return true;
        case kCmdAdjustDefault: d.BrightNess = d.Contrast = d.Gamma = 0; return true;
        default: return false;
    }
}

// Only the two brightness buttons follow the settings: at 50 the Up button is off, and at -50 the
// Down button is off.
bool AdjustCommandEnabled(int id, const DisplayPara& d) {
    switch (id) {
        case kCmdBrightnessUp: return d.BrightNess >= -50 && d.BrightNess <= 49;
        case kCmdBrightnessDown: return d.BrightNess >= -49 && d.BrightNess <= 50;
        case kCmdAdjustDefault: return true;
        default: return false;
    }
}

// Indices follow kViewToolBarItems, so the separators (2, 5, 8, 10) and the range control (11)
// fall to the default and get no tip.
std::string AdjustToolTip(int index, bool english) {
    switch (index) {
        case 0: return std::string(LoadStringText(118, english));
        case 1: return std::string(LoadStringText(119, english));
        case 3: return std::string(LoadStringText(120, english));
        case 4: return std::string(LoadStringText(121, english));
        case 6: return "Gamma+";
        case 7: return "Gamma-";
        case 9: return std::string(LoadStringText(126, english));
        default: return {};
    }
}

// Depth grows downward from the apex, so the row is apexY minus the depth in pixels. For example,
// apex row 400 and depth 5 m at 20 px/m give row 300.
int32_t GateLineRow(int32_t apexY, float slope, float intercept, float across, float pixelsPerMetre) {
    const float depth = slope * across + intercept;
    return platform::X86FloatToInt32(static_cast<float>(apexY) - depth * pixelsPerMetre);
}

namespace {

// Whether xa lies over the first segment of a line, widened by 3 pixels on
// both sides where the line runs along the fan's edge.
bool OverSegment(const std::vector<GateSegment>* list, int32_t xa, bool widen) {
    // Only the front segment is tested; a null or empty list is never hit.
    if (list == nullptr || list->empty()) return false;
    const GateSegment& s = list->front();
    const int32_t pad = widen ? 3 : 0;
    return std::min(s.x1, s.x2) - pad <= xa && xa <= std::max(s.x1, s.x2) + pad;
}

}  // namespace

GateHit HitTestGateLines(const GateHitInput& in) {
    // A line is in reach within 3 rows. When both lines are, only the shallow one is tested.
    const bool near1 = std::abs(in.ya - in.row1) <= 3;
    const bool near2 = std::abs(in.ya - in.row2) <= 3;
    if (near1) {
        // A shallow row at or above the image top (row <= 0) widens the test by 3 pixels.
        if (OverSegment(in.shallow, in.xa, in.row1 <= 0)) return GateHit::Shallow;
    } else if (near2) {
        // The deep line widens once its row reaches the fan radius, that is, when radius minus
        // row2 is below 1e-6.
        if (OverSegment(in.deep, in.xa, static_cast<float>(in.radius - in.row2) < 1e-6f)) return GateHit::Deep;
    } else {
        return GateHit::Away;
    }
    // Near a row but beside its segment: NearRow leaves the hover flags as they were.
    return GateHit::NearRow;
}

// A hit sets only its own flag and both are cleared only on Away, so moving from one line straight
// to the other leaves both flags set.
CursorShape ApplyGateHover(GateHit hit, bool autoGateOn, GateDragState& s) {
    switch (hit) {
        case GateHit::Shallow:
            if (autoGateOn) return CursorShape::Keep;
            s.hoverShallow = true;
            return CursorShape::SizeNS;
        case GateHit::Deep:
            if (autoGateOn) return CursorShape::Keep;
            s.hoverDeep = true;
            return CursorShape::SizeNS;
        case GateHit::Away:
            s.hoverShallow = s.hoverDeep = false;
            // While a drag is on, leaving the lines keeps the current cursor.
            return s.dragging ? CursorShape::Keep : CursorShape::Arrow;
        case GateHit::NearRow:
        default:
            return CursorShape::Keep;
    }
}

float DragShallowGate(float dragMin, float dragMax, float delta) {
    // The upper clamp comes before the 0.1 m floor, so the floor wins. For example, dragMax 0.4
    // gives 0.1, not -0.1.
    double v = static_cast<double>(dragMin) + delta;
    v = std::min(v, static_cast<double>(dragMax) - 0.5);
    v = std::max(v, 0.1);
    return static_cast<float>(v);
}

float DragDeepGate(float dragMin, float dragMax, float delta, float moduleRange, int32_t rangeMetres) {
    // Clamp order settles conflicts: the 0.5 m gap beats the module range, but the 95 % cap comes
    // last and wins. For example, dragMin 10 with range 10 m gives 9.5.
    double v = static_cast<double>(dragMax) + delta;
    v = std::min(v, static_cast<double>(moduleRange));
    v = std::max(v, static_cast<double>(dragMin) + 0.5);
    v = std::min(v, rangeMetres * 0.95);
    return static_cast<float>(v);
}

float MeasureDistance(Point start, Point end, float metresPerPixel) {
    // The squares are formed in 64 bits. For example, offsets of 30 and 40 pixels at 0.1 m per
    // pixel give 5 m.
    const int64_t dx = end.x - start.x, dy = end.y - start.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) * metresPerPixel);
}

std::string MeasureText(float metres) { return platform::FormatC("%3.3f m", metres); }

}  // namespace display
