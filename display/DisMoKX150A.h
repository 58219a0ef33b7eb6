// The display module of the main view: the one implementation of the public
// operations.
#pragma once

#include "display/DisMoInterface.h"

namespace display {

// The mouse event OnMouse acts on (a move).
inline constexpr int32_t kMouseMove = 2;

// Paint, defined with the overlay layers, draws a frame from state the setters leave behind. In
// view mode 0 it also stamps detections into the fan image before drawing it.
class CDisMoKX150A : public CDisMoInterface {
public:
    void Init(const TextMetrics* metrics) override;
    // The drawing code branches on the mode. Mode 0 adds detections, gate lines and the depth
    // text. Mode 1 draws the fan outline half its height lower, draws dotted range rings instead
    // of ticks, and adds the emit line to the work panel.
    void SetViewMode(int32_t mode) override;
    void Paint(QPainter& p) override;
    void RebuildLayers() override;
    LayoutMetrics GetLayoutMetrics(int32_t screenWidth, int32_t screenHeight) const override;
    void SetFontFace(const std::string& face) override;
    void SetClientSize(int32_t width, int32_t height) override;

    void SetPingGeometry(const PingGeometry& g) override;
    void SetPingHeader(const PingDisplayHeader& h) override;
    void SetResultItems(uint32_t count, const uint32_t* colours) override;
    void SetDepthTime(float seconds) override;
    void SetWorkInfo(const WorkInfo& info) override;
    void SetImageAdjust(const ImageAdjust& a) override;
    void SetRange(float metres) override;
    void SetTiltAngle(int32_t degrees) override;
    // Type 0 marks primary detections in the single result colour. Type 1 marks them in per-class
    // colours and adds the quality legend. The drawing code marks no primary detections for any
    // other type.
    void SetResultDisplayType(uint32_t type) override;

    void SetWorkInfoStyle(uint32_t colour, int32_t size) override;
    void ShowWorkInfo(uint32_t on) override;
    void SetAttitudeValues(const uint32_t values[12]) override;
    void SetAttitudeStyle(uint32_t colour, int32_t size) override;
    void ShowAttitude(uint32_t on) override;
    void SetDepthTextStyle(uint32_t colour, int32_t size) override;
    void ShowDepthText(uint32_t on) override;
    void SetImageAdjustStyle(uint32_t colour, int32_t size) override;
    void ShowImageAdjust(uint32_t on) override;
    void SetColourMap(const uint32_t* colours, uint32_t count) override;
    void ShowColourBarScale(uint32_t on) override;
    void SetGridStyle(uint32_t colour, int32_t size) override;
    void ShowGrid(uint32_t on) override;
    void ShowRuler(uint32_t on) override;
    // The logo appears only if SetResourceFolder loaded a logo image. It is scaled into a fixed
    // 153 by 50 box at (10, 10), whatever its own size.
    void ShowLogo(uint32_t on) override;
    void ShowDetections(uint32_t on) override;
    void ShowProbeGlyph(uint32_t on) override;
    void ShowGates(uint32_t on) override;
    // This and EnablePingSampleRate each add one decimation line to the work information panel.
    void EnableAmSampleRate(uint32_t on) override;
    void EnablePingSampleRate(uint32_t on) override;
    void EnableColourBar(uint32_t on) override;
    void SetResultColour(uint32_t colour) override;
    void SetGateColour(uint32_t colour) override;
    void SetGateMode(uint32_t mode) override;
    void MarkGatesDirty(uint32_t on) override;
    void SetAutoGateColour(uint32_t colour) override;
    void SetGateCurveStyle(uint32_t on) override;
    void SetAutoGates(uint32_t count, float depth1, float depth2, uint32_t show1, uint32_t show2) override;
    // The drawing code shows an auto gate only when its show flag is exactly 1.
    void SetAutoGateVisible(uint32_t show1, uint32_t show2) override;

    void OnMouse(int32_t event, int32_t x, int32_t y) override;
    void GetCursorMetres(float& across, float& depth) const override;
    void GetCursorRangeAngle(float& rangeM, float& angleDeg) const override;
    void GetScaleFactorsPublic(float& metresPerPixel, float& pixelsPerMetre) const override;
    void GetAutoGateLine1(float& slope, float& intercept) const override;
    void GetAutoGateLine2(float& slope, float& intercept) const override;
    void AppendAutoGateSegment1(std::vector<GateSegment>& out) const override;
    void AppendAutoGateSegment2(std::vector<GateSegment>& out) const override;
    void GetSectorLayout(SectorLayout& out) const override;
    float GetRange() const override;

private:
    void SetFlags(std::initializer_list<int> flags);
    void LayoutClient(int32_t width, int32_t height);
};

}  // namespace display
