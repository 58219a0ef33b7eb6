// What the main view does with the surveyor's input, as plain functions: the
// display toolbar's image-adjust commands, the hover test and the drag of the
// depth-gate lines, and the distance measurement. The view feeds them the
// module's geometry and the mouse positions and acts on what they return.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config/DisplaySettings.h"
#include "display/DisMoTypes.h"

namespace display {

// Commands of the display toolbar.
inline constexpr int kCmdBrightnessUp = 32844;
inline constexpr int kCmdBrightnessDown = 32845;
inline constexpr int kCmdContrastUp = 32846;
inline constexpr int kCmdContrastDown = 32847;
inline constexpr int kCmdGammaUp = 32848;
inline constexpr int kCmdGammaDown = 32849;
inline constexpr int kCmdAdjustDefault = 32850;

// The toolbar's items in order: a command id, 0 for a separator; the last
// item (32851) is the range scroll control.
inline constexpr int kViewToolBarItems[12] = {kCmdBrightnessUp, kCmdBrightnessDown, 0, kCmdContrastUp,
                                              kCmdContrastDown, 0, kCmdGammaUp, kCmdGammaDown, 0,
                                              kCmdAdjustDefault, 0, 32851};

// Applies one image-adjust command to the settings; false for any other id.
// The caller then asks the view to recompute the image adjustment.
bool ApplyAdjustCommand(int id, DisplayPara& d);
// Whether the command's button is enabled for these settings (contrast and
// gamma never are).
bool AdjustCommandEnabled(int id, const DisplayPara& d);
// The tool tip of the toolbar item at `index`; empty where an item has none.
std::string AdjustToolTip(int index, bool english);

// ---- depth-gate lines ----

// The image row of a gate line y = -(slope x across + intercept) metres at
// `across` metres from the apex.
int32_t GateLineRow(int32_t apexY, float slope, float intercept, float across, float pixelsPerMetre);

// Where the cursor (fan-image pixels) is against the two gate lines.
enum class GateHit {
    Shallow,  // on the shallow line
    Deep,     // on the deep line
    NearRow,  // within 3 rows of a line but beside its segment: the hover stays as it was
    Away,     // near neither line
};

struct GateHitInput {
    int32_t xa = 0, ya = 0;      // cursor in fan-image pixels
    int32_t row1 = 0, row2 = 0;  // rows of the shallow and the deep line at the cursor's column
    const std::vector<GateSegment>* shallow = nullptr;
    const std::vector<GateSegment>* deep = nullptr;
    int32_t radius = 0;          // fan radius, pixels
};
GateHit HitTestGateLines(const GateHitInput& in);

// The hover and drag state of the gate lines.
struct GateDragState {
    bool hoverShallow = false, hoverDeep = false;
    bool dragging = false;
};

enum class CursorShape { Keep, Arrow, SizeNS };

// Applies a hover result with the button up; returns the cursor to show.
// With the automatic gate on a line is never taken.
CursorShape ApplyGateHover(GateHit hit, bool autoGateOn, GateDragState& s);

// The dragged shallow limit: moved by delta metres, at least 0.5 m above the
// deep limit and at least 0.1 m deep.
float DragShallowGate(float dragMin, float dragMax, float delta);
// The dragged deep limit: moved by delta metres, within the module's range,
// at least 0.5 m below the shallow limit and at most 95 % of the range of the
// work parameters.
float DragDeepGate(float dragMin, float dragMax, float delta, float moduleRange, int32_t rangeMetres);

// ---- measurement ----

// The distance between two client points in metres.
float MeasureDistance(Point start, Point end, float metresPerPixel);
// The distance as the view shows it.
std::string MeasureText(float metres);

}  // namespace display
