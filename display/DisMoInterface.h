// The public operations of the display module. The view creates one
// CDisMoKX150A and drives it only through these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/DisMoPro.h"

namespace display {

// What one ping hands to the module: pointers into the view's own per-frame
// arrays, valid until the next ping replaces them.
struct PingGeometry {
    uint32_t beamCount = 0;              // beams of the sample matrix
    const uint8_t* samples = nullptr;    // samplesPerBeam rows of beamCount codes
    const uint8_t* gainCodes = nullptr;  // per range bin
    const float* gainFactors = nullptr;
    const uint16_t* tvgCodes = nullptr;
    float linearMeanGain = 0.0f;
    float decibelMeanGain = 0.0f;
    // A zero count makes SetPingGeometry store searchAngles as null.
    uint32_t searchAngleCount = 0;
    const float* searchAngles = nullptr;  // radians, ascending
    const uint16_t* angleLookup = nullptr;
    // Taken as zero when angleLookup is null.
    uint32_t angleLookupCount = 0;
    // Number of entries in beamAngles; ClassifySector uses the first and the last, and detection
    // beam indices are clamped to this count.
    uint32_t angleCount = 0;
    const float* beamAngles = nullptr;   // radians from the vertical
    // Detection records come as consecutive sets of this many, and later sets reuse the first
    // set's beam angles.
    uint32_t detectionCount = 0;         // beams per detection set
    // Forced to zero when detections is null; sets the size of the detection pixel and class
    // buffers.
    uint32_t detectionTotal = 0;         // records in all sets
    const DetectionPoint* detections = nullptr;
    // Sets the size of both limit curves, so each curve keeps at most this many points.
    uint32_t curveLength = 0;
    // Two-way times per first-set beam, compared with range × 2 / soundSpeed; a null array skips
    // that curve.
    const float* limitTimes1 = nullptr;
    const float* limitTimes2 = nullptr;
    // Given in the unit of the range; each depth becomes one gate line clipped to the fan.
    float gateDepth1 = 0.0f, gateDepth2 = 0.0f;
    // Truncated to whole degrees; exactly ±90 gives no edge hits, so both gate ends come from the
    // range arc.
    float gateTilt = 0.0f;               // degrees
};

// GetLayoutMetrics echoes the screen size and adds the apex column, the fan's bottom row (apexY +
// radius) and the radius.
struct LayoutMetrics {
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t apexX = 0, apexBottomY = 0, radius = 0;
};

// Pure interface over the CDisMoPro geometry; CDisMoKX150A implements it.
class CDisMoInterface : public CDisMoPro {
public:
    // Life cycle and painting.
    virtual void Init(const TextMetrics* metrics) = 0;
    virtual void SetViewMode(int32_t mode) = 0;
    virtual void Paint(QPainter& p) = 0;
    // Runs only the build steps whose dirty flags are set, in a fixed order, and clears each flag
    // as its step runs.
    virtual void RebuildLayers() = 0;
    virtual LayoutMetrics GetLayoutMetrics(int32_t screenWidth, int32_t screenHeight) const = 0;
    virtual void SetFontFace(const std::string& face) = 0;
    virtual void SetClientSize(int32_t width, int32_t height) = 0;

    // Per-ping data.
    virtual void SetPingGeometry(const PingGeometry& g) = 0;
    virtual void SetPingHeader(const PingDisplayHeader& h) = 0;
    virtual void SetResultItems(uint32_t count, const uint32_t* colours) = 0;
    virtual void SetDepthTime(float seconds) = 0;
    virtual void SetWorkInfo(const WorkInfo& info) = 0;
    virtual void SetImageAdjust(const ImageAdjust& a) = 0;
    // A change of 1e-7 or less is ignored; any larger change sets dirty flags 0 to 9.
    virtual void SetRange(float metres) = 0;
    virtual void SetTiltAngle(int32_t degrees) = 0;
    virtual void SetResultDisplayType(uint32_t type) = 0;

    // Styles and switches.
    virtual void SetWorkInfoStyle(uint32_t colour, int32_t size) = 0;
    virtual void ShowWorkInfo(uint32_t on) = 0;
    virtual void SetAttitudeValues(const uint32_t values[12]) = 0;
    virtual void SetAttitudeStyle(uint32_t colour, int32_t size) = 0;
    virtual void ShowAttitude(uint32_t on) = 0;
    virtual void SetDepthTextStyle(uint32_t colour, int32_t size) = 0;
    virtual void ShowDepthText(uint32_t on) = 0;
    virtual void SetImageAdjustStyle(uint32_t colour, int32_t size) = 0;
    virtual void ShowImageAdjust(uint32_t on) = 0;
    virtual void SetColourMap(const uint32_t* colours, uint32_t count) = 0;
    virtual void ShowColourBarScale(uint32_t on) = 0;
    virtual void SetGridStyle(uint32_t colour, int32_t size) = 0;
    virtual void ShowGrid(uint32_t on) = 0;
    virtual void ShowRuler(uint32_t on) = 0;
    virtual void ShowLogo(uint32_t on) = 0;
    virtual void ShowDetections(uint32_t on) = 0;
    virtual void ShowProbeGlyph(uint32_t on) = 0;
    virtual void ShowGates(uint32_t on) = 0;
    virtual void EnableAmSampleRate(uint32_t on) = 0;
    virtual void EnablePingSampleRate(uint32_t on) = 0;
    virtual void EnableColourBar(uint32_t on) = 0;
    virtual void SetResultColour(uint32_t colour) = 0;
    virtual void SetGateColour(uint32_t colour) = 0;
    virtual void SetGateMode(uint32_t mode) = 0;
    // Sets or clears the gate flag directly.
    virtual void MarkGatesDirty(uint32_t on) = 0;
    virtual void SetAutoGateColour(uint32_t colour) = 0;
    virtual void SetGateCurveStyle(uint32_t on) = 0;
    // Resizes the auto-gate buffers to count; the auto gates are marked for rebuild only when one
    // of them is shown.
    virtual void SetAutoGates(uint32_t count, float depth1, float depth2, uint32_t show1, uint32_t show2) = 0;
    virtual void SetAutoGateVisible(uint32_t show1, uint32_t show2) = 0;

    // Queries.
    virtual void OnMouse(int32_t event, int32_t x, int32_t y) = 0;
    virtual void GetCursorMetres(float& across, float& depth) const = 0;
    virtual void GetCursorRangeAngle(float& rangeM, float& angleDeg) const = 0;
    virtual void GetScaleFactorsPublic(float& metresPerPixel, float& pixelsPerMetre) const = 0;
    virtual void GetAutoGateLine1(float& slope, float& intercept) const = 0;
    virtual void GetAutoGateLine2(float& slope, float& intercept) const = 0;
    virtual void AppendAutoGateSegment1(std::vector<GateSegment>& out) const = 0;
    virtual void AppendAutoGateSegment2(std::vector<GateSegment>& out) const = 0;
    virtual void GetSectorLayout(SectorLayout& out) const = 0;
    virtual float GetRange() const = 0;
};

}  // namespace display
