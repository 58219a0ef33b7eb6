/*
 * Holds the view's settings and each ping's data on the CDisMoPro base, and marks numbered dirty
 * flags when an input changes; RebuildLayers later runs the base build steps whose flags are set,
 * in a fixed order, clearing each one. Range, sample rates and sound speed count as changed only
 * when they differ by more than 1e-7, while style and visibility setters just store their value.
 * SetClientSize lays out the fan, colour bar, text panels and legend boxes, and empties the pixel
 * map for the new size. Init sets defaults and the quality labels for the current language, then
 * calls SizeImagesToLayout. The query methods read back cursor, scale, gate and layout results
 * computed by the base.
 */
#include "display/DisMoKX150A.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/app/AppLanguage.h"
#include "platform/FloatConv.h"
#include "shared/StringTable.h"

namespace display {

namespace {

// For values of 1 or more, neighbouring floats differ by more than 1e-7, so at those sizes only
// equal values count as unchanged.
bool Differs(float a, float b) { return std::fabs(a - b) > 1e-7f; }

}  // namespace

// Flags are cleared only by RebuildLayers, after the matching step runs.
void CDisMoKX150A::SetFlags(std::initializer_list<int> flags) {
    for (int f : flags) dirty[f] = 1;
}

void CDisMoKX150A::Init(const TextMetrics* metrics) {
    textMetrics = metrics;
    viewMode = 0;
    clientWidth = 800, clientHeight = 600;
    backColour = 0;
    sizeChanged = 0;
    // The client size starts at 800 × 600 with matching rectangles, so a first SetClientSize(800,
    // 600) returns early and LayoutClient does not run for that size.
    clientRect = fanRect = workInfoRect = adjustPanelRect = Rect{0, 0, 800, 600};
    for (Rect& r : legendBox) r = clientRect;
    showLogo = showDetections = showProbeGlyph = showGates = showParameters = 1;
    fontFace = metrics != nullptr ? metrics->DefaultFace() : std::string();
    workInfoSize = adjustSize = gridSize = attitudeSize = 100;
    depthSize = 200;
    workInfoColour = adjustColour = depthColour = attitudeColour = gridColour = 0xCDCDCD;
    showWorkInfo = showAdjust = showDepth = showGrid = 1;
    showAttitude = 0;
    workInfo = WorkInfo{};
    depthValue = 0.0f;
    std::fill(std::begin(attitudeValues), std::end(attitudeValues), 0u);
    resultDisplayType = 1;
    resultColour = 255;
    resultArgb = ColorRefToArgb(255);
    gateColour = 255;
    gateMode = 1;
    autoGateLineColour = 0x0080FF;
    showAutoGate1 = showAutoGate2 = 0;
    autoGateColour = 0xCDCDCD;
    showLimitCurves = 1;
    showColourBarScale = 1;
    std::fill(std::begin(adjust), std::end(adjust), 0.0f);
    adjust[0] = adjust[1] = adjust[2] = 1.0f;
    std::copy(std::begin(adjust), std::end(adjust), adjustCopy);
    cursorMetres[0] = cursorMetres[1] = 0.0f;
    cursorRangeAngle[0] = cursorRangeAngle[1] = 0.0f;
    static const char* const kEnglish[4] = {"Perfect", "Excellent", "Good", "Bad"};
    static const char* const kChinese[4] = {"优", "良", "中", "差"};
    // The labels follow the language in force at Init; after that, LayoutClient reads the language
    // again only to pick the text it measures.
    const bool english = g_bEnglish.load() != 0;
    for (int i = 0; i < 4; ++i) qualityLabel[i] = english ? kEnglish[i] : kChinese[i];
    SizeImagesToLayout();
}

void CDisMoKX150A::SetViewMode(int32_t mode) {
    viewMode = mode;
    // Sets flags 1 to 9; flags 0 and 10 stay as they were.
    SetFlags({1, 2, 3, 4, 5, 6, 7, 8, 9});
}

void CDisMoKX150A::RebuildLayers() {
    // The order carries data: classifying sets sectorCase for the bounds step, the bounds step
    // sets the apex and radius for every later step, and the glyph step writes probeGlyph[1]
    // before BuildRangeScale reads it.
    const auto run = [this](int flag, void (CDisMoPro::*step)()) {
        if (!dirty[flag]) return;
        (this->*step)();
        dirty[flag] = 0;
    };
    run(kDirtyColourBar, &CDisMoPro::BuildColourBarImage);
    run(kDirtyClassify, &CDisMoPro::ClassifySector);
    run(kDirtyBounds, &CDisMoPro::ComputeSectorBounds);
    run(kDirtyProbeGlyph, &CDisMoPro::BuildProbeGlyph);
    run(kDirtyRangeScale, &CDisMoPro::BuildRangeScale);
    // In other view modes these flags stay set, so their steps run at the next mode-0 rebuild; the
    // same holds below while no data is present.
    if (viewMode == 0) {
        run(kDirtyGates, &CDisMoPro::BuildGateLines);
        run(kDirtyAutoGates, &CDisMoPro::BuildAutoGateLines);
        run(kDirtyDetections, &CDisMoPro::BuildDetectionPoints);
    }
    if (dataPresent) {
        run(kDirtyPixelMap, &CDisMoPro::BuildPixelMap);
        run(kDirtyFanImage, &CDisMoPro::RenderFanImage);
    }
}

LayoutMetrics CDisMoKX150A::GetLayoutMetrics(int32_t screenWidth, int32_t screenHeight) const {
    return {screenWidth, screenHeight, apexX, apexY + radius, radius};
}

void CDisMoKX150A::SetFontFace(const std::string& face) { fontFace = face; }

void CDisMoKX150A::SetClientSize(int32_t width, int32_t height) {
    if (width == clientWidth && height == clientHeight) return;
    clientWidth = width;
    clientHeight = height;
    sizeChanged = 1;
    LayoutClient(width, height);
    SetFlags({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

void CDisMoKX150A::LayoutClient(int32_t width, int32_t height) {
    // A non-positive size falls back to a 160 × 90 client.
    clientRect = (width > 0 && height > 0) ? Rect{0, 0, width, height} : Rect{0, 0, 160, 90};
    const int32_t L = clientRect.left, T = clientRect.top, R = clientRect.right, B = clientRect.bottom;
    // Inset by 20 pixels, with right and bottom clamped so the rectangle never turns negative.
    fanRect = {L + 20, T + 20, std::max(R - 20, L + 20), std::max(B - 20, T + 20)};
    const int32_t legendTops[4] = {B - 105, B - 80, B - 55, B - 30};
    // Four 20 × 20 legend boxes, 25 pixels apart, with the lowest ending 10 pixels above the
    // bottom.
    for (int i = 0; i < 4; ++i) legendBox[i] = {L + 10, legendTops[i], L + 30, legendTops[i] + 20};
    modelTextPos = {L + 61, T + 70};
    const bool english = g_bEnglish.load() != 0;
    const std::string sample = english ? std::string(LoadStringText(157, true)) + "1500.00 m/s"
                                       : std::string(LoadStringText(165, false)) + "120 dB/km";
    const TextExtent info = MeasureText(workInfoFontPt, sample);
    // Right-aligned and as wide as the sample text, tall enough for 14 lines of text plus gap, and
    // ending 10 pixels above the bottom.
    workInfoRect = {R - info.width - 5, B - 14 * (lineGap + info.height) - 10, R, B - 10};
    // Laid out again only while the colour bar is enabled; otherwise the previous rectangle stays.
    if (colourBarOn) colourBarRect = {L + 10, T + 70 + info.height + 20, L + 30, B - 3 * (lineGap + info.height) - 80};
    const TextExtent d1 = MeasureText(depthFontPt, "%999.99 m"), d2 = MeasureText(depthFontPt, "500.0 m");
    // Uses d2's width plus 5 only when it beats d1's width by more than 5: with d1 at 80, a d2 of
    // 90 gives 95 and a d2 of 84 gives 85.
    const int32_t d = (d1.width + 5 < d2.width) ? d2.width + 5 : d1.width + 5;
    depthTextRect = {R - d, T + 10, R, T + 10 + (lineGap + d1.height) + (lineGap + d2.height)};
    adjustPanelRect = {L + 10, T, R, B - 10};
    // The pixel map belongs to the old rectangle: it is rebuilt for the new one.
    SizeImagesToLayout();
    mapX.clear(), mapY.clear(), mapBin.clear(), mapSample.clear();
    pixelCount = 0;
    const size_t capacity = fanImage.size() + static_cast<size_t>(std::max(fanRect.Width(), 0)) + 1;
    mapX.reserve(capacity), mapY.reserve(capacity), mapBin.reserve(capacity), mapSample.reserve(capacity);
}

void CDisMoKX150A::SetPingGeometry(const PingGeometry& g) {
    // Only pointers and counts are kept, and no dirty flag is set; the buffers below are resized
    // to the new counts.
    beamCount = g.beamCount;
    samples = g.samples;
    gainCodes = g.gainCodes;
    gainFactors = g.gainFactors;
    tvgCodes = g.tvgCodes;
    linearMeanGain = g.linearMeanGain;
    decibelMeanGain = g.decibelMeanGain;
    searchAngleCount = g.searchAngleCount;
    searchAngles = g.searchAngleCount > 0 ? g.searchAngles : nullptr;
    angleLookup = g.angleLookup;
    angleLookupCount = g.angleLookup != nullptr ? g.angleLookupCount : 0;
    angleCount = g.angleCount;
    beamAngles = g.beamAngles;
    detectionCount = g.detectionCount;
    detectionTotal = g.detections != nullptr ? g.detectionTotal : 0;
    detections = g.detections;
    curveLength = g.curveLength;
    limitTimes1 = g.limitTimes1;
    limitTimes2 = g.limitTimes2;
    gateDepth1 = g.gateDepth1;
    gateDepth2 = g.gateDepth2;
    gateTilt = g.gateTilt;
    detectionPixels.resize(detectionTotal);
    detectionClass.resize(detectionTotal);
    limitCurve1.resize(curveLength);
    limitCurve2.resize(curveLength);
    curveBufferA.resize(curveLength);
    curveBufferB.resize(curveLength);
}

void CDisMoKX150A::SetPingHeader(const PingDisplayHeader& h) {
    // Only a change of dataPresent reaches this block: losing data sets noDataFlag, and the
    // colour-bar scale follows dataPresent.
    if (h.dataPresent != dataPresent) {
        dataPresent = h.dataPresent;
        if (dataPresent == 0) noDataFlag = 1;
        showColourBarScale = dataPresent;
    }
    // Decimation and sample settings update only while data is present.
    if (dataPresent) {
        decimation = h.decimation;
        headerValue7 = h.headerValue7;
        amSampleDecimation = platform::SaturatingCast<int32_t>(h.decimation);
        amPingDecimation = h.headerValue7;
        if (Differs(h.sampleRate, sampleRate)) {
            sampleRate = h.sampleRate;
            SetFlags({1, 2, 3, 7, 8, 9});
        }
        if (h.dataKind != dataKindCopy) {
            dataKind = dataKindCopy = h.dataKind;
            SetFlags({8});
        }
        if (h.samplesPerBeam != samplesPerBeam) {
            samplesPerBeam = h.samplesPerBeam;
            SetFlags({1, 2, 3, 7, 8, 9});
        }
    }
    // A change of angle layout or tilt also marks flag 0, which sample-rate changes do not.
    if (h.uniformAngle != uniformAngle || h.headerByte9 != headerByte9 || h.tiltAngle != tiltAngle) {
        uniformAngle = h.uniformAngle;
        headerByte9 = h.headerByte9;
        tiltAngle = h.tiltAngle;
        SetFlags({0, 1, 2, 3, 7, 8, 9});
    }
    if (h.headerWord10 != headerWord10 || h.headerValue1 != headerValue1 || Differs(h.baseSampleRate, baseSampleRate) ||
        Differs(h.soundSpeed, soundSpeed)) {
        headerWord10 = h.headerWord10;
        headerValue1 = h.headerValue1;
        baseSampleRate = h.baseSampleRate;
        soundSpeed = h.soundSpeed;
        SetFlags({1, 2, 3, 7, 8, 9});
    }
    if (h.setCount != setCountCopy) {
        setCount = setCountCopy = h.setCount;
        SetFlags({7});
    }
    // Every header marks flags 6, 7 and 8, even when nothing else changed.
    SetFlags({6, 7, 8});
}

void CDisMoKX150A::SetResultItems(uint32_t count, const uint32_t* colours) {
    // A null array clears the list; colours beyond kMaxSetColours are cut off.
    const uint32_t n = colours != nullptr ? std::min<uint32_t>(count, kMaxSetColours) : 0;
    setColours.assign(colours, colours + n);
}

// Half the two-way distance: 1500 m/s for 0.08 s gives 60 m.
void CDisMoKX150A::SetDepthTime(float seconds) { depthValue = soundSpeed * seconds * 0.5f; }

void CDisMoKX150A::SetWorkInfo(const WorkInfo& info) {
    modelName = info.modelName;
    workInfo = info;
    // The stored copy always has these two fields zeroed.
    workInfo.ignored16 = workInfo.ignored17 = 0;
}

void CDisMoKX150A::SetImageAdjust(const ImageAdjust& a) {
    std::copy(std::begin(a.v), std::end(a.v), adjust);
    std::copy(std::begin(a.v), std::end(a.v), adjustCopy);
    SetFlags({8});
}

void CDisMoKX150A::SetRange(float metres) {
    if (!Differs(metres, range)) return;
    range = metres;
    SetFlags({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
}

void CDisMoKX150A::SetTiltAngle(int32_t degrees) {
    if (degrees == tiltAngle) return;
    tiltAngle = degrees;
    SetFlags({0, 1, 2, 3, 7, 8, 9});
}

void CDisMoKX150A::SetResultDisplayType(uint32_t type) { resultDisplayType = type; }

void CDisMoKX150A::SetWorkInfoStyle(uint32_t colour, int32_t size) { workInfoColour = colour, workInfoSize = size; }
void CDisMoKX150A::ShowWorkInfo(uint32_t on) { showWorkInfo = on; }
void CDisMoKX150A::SetAttitudeValues(const uint32_t values[12]) {
    // Entry 7 is never copied and keeps its previous value.
    for (int i = 0; i < 12; ++i)
        if (i != 7) attitudeValues[i] = values[i];
}
void CDisMoKX150A::SetAttitudeStyle(uint32_t colour, int32_t size) { attitudeColour = colour, attitudeSize = size; }
void CDisMoKX150A::ShowAttitude(uint32_t on) { showAttitude = on; }
void CDisMoKX150A::SetDepthTextStyle(uint32_t colour, int32_t size) { depthColour = colour, depthSize = size; }
void CDisMoKX150A::ShowDepthText(uint32_t on) { showDepth = on; }
void CDisMoKX150A::SetImageAdjustStyle(uint32_t colour, int32_t size) { adjustColour = colour, adjustSize = size; }
void CDisMoKX150A::ShowImageAdjust(uint32_t on) {
    showAdjust = on;
    // showParameters mirrors on as a plain true or false.
    showParameters = on != 0;
}

void CDisMoKX150A::SetColourMap(const uint32_t* colours, uint32_t count) {
    // The count is taken modulo 65536 and then capped at kColourCount, so a count of 65537 copies
    // one entry; entries past n keep their old colours.
    const uint32_t n = colours != nullptr ? std::min<uint32_t>(count % 65536u, kColourCount) : 0;
    std::copy_n(colours, n, colourMap);
    // colourPixels must be refreshed from the new map before any image is rebuilt from it.
    UpdateColourPixels();
    SetFlags({10});
}

void CDisMoKX150A::ShowColourBarScale(uint32_t on) { showColourBarScale = on; }
void CDisMoKX150A::SetGridStyle(uint32_t colour, int32_t size) { gridColour = colour, gridSize = size; }
void CDisMoKX150A::ShowGrid(uint32_t on) { showGrid = on; }
void CDisMoKX150A::ShowRuler(uint32_t on) { showRuler = on; }
void CDisMoKX150A::ShowLogo(uint32_t on) { showLogo = on != 0; }
void CDisMoKX150A::ShowDetections(uint32_t on) { showDetections = on != 0; }
void CDisMoKX150A::ShowProbeGlyph(uint32_t on) { showProbeGlyph = on != 0; }
void CDisMoKX150A::ShowGates(uint32_t on) { showGates = on != 0; }
void CDisMoKX150A::EnableAmSampleRate(uint32_t on) { amSampleRateOn = on != 0; }
void CDisMoKX150A::EnablePingSampleRate(uint32_t on) { pingSampleRateOn = on != 0; }
void CDisMoKX150A::EnableColourBar(uint32_t on) { colourBarOn = on != 0; }

void CDisMoKX150A::SetResultColour(uint32_t colour) {
    resultColour = colour;
    // resultArgb is recomputed here so that it stays in step with resultColour.
    resultArgb = ColorRefToArgb(colour);
}

void CDisMoKX150A::SetGateColour(uint32_t colour) { gateColour = colour; }
void CDisMoKX150A::SetGateMode(uint32_t mode) { gateMode = mode; }
void CDisMoKX150A::MarkGatesDirty(uint32_t on) { dirty[kDirtyGates] = on != 0; }
void CDisMoKX150A::SetAutoGateColour(uint32_t colour) { autoGateColour = colour; }
void CDisMoKX150A::SetGateCurveStyle(uint32_t on) { showLimitCurves = on; }

void CDisMoKX150A::SetAutoGates(uint32_t count, float depth1, float depth2, uint32_t show1, uint32_t show2) {
    autoGateCount = count;
    autoGateBufferA.resize(count);
    autoGateBufferB.resize(count);
    autoGateDepth1 = depth1;
    autoGateDepth2 = depth2;
    // The buffers resize on every call; flag 5 is set only when a gate is shown.
    if (show1 != 0 || show2 != 0) SetFlags({5});
    SetAutoGateVisible(show1, show2);
}

void CDisMoKX150A::SetAutoGateVisible(uint32_t show1, uint32_t show2) { showAutoGate1 = show1, showAutoGate2 = show2; }

void CDisMoKX150A::OnMouse(int32_t event, int32_t x, int32_t y) {
    if (event != kMouseMove) return;
    if (viewMode == 0) PixelToMetres(x, y);
    else if (viewMode == 1) PixelToRangeAngle(x, y);
}

void CDisMoKX150A::GetCursorMetres(float& across, float& depth) const { across = cursorMetres[0], depth = cursorMetres[1]; }
void CDisMoKX150A::GetCursorRangeAngle(float& rangeM, float& angleDeg) const {
    rangeM = cursorRangeAngle[0], angleDeg = cursorRangeAngle[1];
}
void CDisMoKX150A::GetScaleFactorsPublic(float& metresPerPixel, float& pixelsPerMetre) const {
    GetScaleFactors(metresPerPixel, pixelsPerMetre);
}
void CDisMoKX150A::GetAutoGateLine1(float& slope, float& intercept) const { slope = autoGateLine1[0], intercept = autoGateLine1[1]; }
void CDisMoKX150A::GetAutoGateLine2(float& slope, float& intercept) const { slope = autoGateLine2[0], intercept = autoGateLine2[1]; }
// Appends, leaving the caller's existing segments in place.
void CDisMoKX150A::AppendAutoGateSegment1(std::vector<GateSegment>& out) const {
    out.insert(out.end(), autoGateSegment1.begin(), autoGateSegment1.end());
}
void CDisMoKX150A::AppendAutoGateSegment2(std::vector<GateSegment>& out) const {
    out.insert(out.end(), autoGateSegment2.begin(), autoGateSegment2.end());
}

void CDisMoKX150A::GetSectorLayout(SectorLayout& out) const {
    // Integer copies of the layout, with the edge angles measured from the vertical in radians.
    out = {sectorBox[0],   sectorBox[1],   sectorBox[2], sectorBox[3], apexX,      apexY,    firstEdgeEnd.x,
           firstEdgeEnd.y, lastEdgeEnd.x, lastEdgeEnd.y, radius,       firstAngle, lastAngle};
}

float CDisMoKX150A::GetRange() const { return range; }

}  // namespace display
