// The base of the display module: what it shows and where. It holds the
// layout rectangles, the layer switches, styles and texts, the tables the
// geometry fills for the overlay layers, the fan and colour-bar images, and
// the drawing operation of every layer.
//
// The layer operations draw with Qt (DisMoLayers.cpp); everything else of the
// module is plain C++.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/DisMoTypes.h"

class QPainter;

namespace display {

inline constexpr int kMaxTicks = 50;
inline constexpr int kMaxSetColours = 20;
inline constexpr int kMaxDetectionBeams = 4096;
inline constexpr uint32_t kColourCount = 1024;

class CDisMoDisplay {
public:
    CDisMoDisplay();
    virtual ~CDisMoDisplay();
    CDisMoDisplay(const CDisMoDisplay&) = delete;
    CDisMoDisplay& operator=(const CDisMoDisplay&) = delete;

    // Layers, in their drawing order's terms (Paint decides the order).
    virtual void SetResourceFolder(const std::string& folder);
    virtual void DrawFanImage(QPainter& p);
    virtual void DrawColourBar(QPainter& p);
    virtual void DrawColourBarLabels(QPainter& p);
    virtual void DrawQualityLegend(QPainter& p);
    virtual void DrawFanOutline(QPainter& p);
    virtual void DrawRangeScale(QPainter& p);
    virtual void DrawProbeGlyph(QPainter& p);
    virtual void DrawGateLines(QPainter& p);
    virtual void DrawDetections();  // writes the marks into fanImage
    virtual void DrawAutoGateLines(QPainter& p);
    virtual void DrawLogo(QPainter& p);
    virtual void DrawDepthText(QPainter& p);
    virtual void DrawWorkInfoPanel(QPainter& p);

    // Read access for the view and for tests.
    const Rect& ClientRect() const { return clientRect; }
    const Rect& FanRect() const { return fanRect; }
    const Rect& ColourBarRect() const { return colourBarRect; }
    const Rect& WorkInfoRect() const { return workInfoRect; }
    const Rect& DepthTextRect() const { return depthTextRect; }
    const std::vector<uint32_t>& FanImage() const { return fanImage; }
    const std::vector<Point>& DetectionPixels() const { return detectionPixels; }
    int32_t ViewMode() const { return viewMode; }
    int32_t ApexX() const { return apexX; }
    int32_t ApexY() const { return apexY; }
    int32_t Radius() const { return radius; }

protected:
    // Measures a text in the module's font face (zero without metrics).
    TextExtent MeasureText(int pointSize, const std::string& text) const;
    // Sizes fanImage to the fan rectangle (and nothing else): called by the
    // layout whenever the rectangle changes.
    void SizeImagesToLayout();

    const TextMetrics* textMetrics = nullptr;

    int32_t viewMode = 0;
    std::string resourceFolder;
    int32_t clientWidth = 800, clientHeight = 600;
    uint32_t backColour = 0;
    uint32_t setCount = 0;
    uint32_t dataKind = 1;
    uint8_t noDataFlag = 0;
    int32_t lineGap = 3;
    uint32_t sizeChanged = 0;
    Rect clientRect{0, 0, 800, 600};
    Rect fanRect{0, 0, 800, 600};
    Rect depthTextRect;
    Rect workInfoRect{0, 0, 800, 600};
    Rect adjustPanelRect{0, 0, 800, 600};
    Point modelTextPos;
    Rect colourBarRect;
    Rect legendBox[4];
    std::string qualityLabel[4];
    uint8_t showLogo = 1;
    // The logo as opaque pixels (0xAARRGGBB), empty when it could not be loaded.
    std::vector<uint32_t> logoPixels;
    int32_t logoWidth = 0, logoHeight = 0;
    uint8_t showDetections = 1, showProbeGlyph = 1, showGates = 1;
    uint8_t showParameters = 1;
    uint8_t amSampleRateOn = 0, pingSampleRateOn = 0, colourBarOn = 0;
    int32_t sectorBox[4] = {};
    int32_t apexX = 0, apexY = 0;
    Point firstEdgeEnd, lastEdgeEnd;
    int32_t radius = 0;
    float firstAngle = 0.0f, lastAngle = 0.0f;
    int32_t probeGlyph[15] = {};
    std::string fontFace;
    int32_t workInfoFontPt = 10, workInfoSize = 100;
    uint32_t workInfoColour = 0xCDCDCD, showWorkInfo = 1;
    std::string modelName;
    WorkInfo workInfo;
    int32_t amSampleDecimation = 0;
    uint32_t amPingDecimation = 0;
    int32_t adjustFontPt = 10, adjustSize = 100;
    uint32_t adjustColour = 0xCDCDCD, showAdjust = 1;
    float adjustCopy[11] = {1.0f, 1.0f, 1.0f};
    int32_t depthFontPt = 20, depthSize = 200;
    uint32_t depthColour = 0xCDCDCD, showDepth = 1;
    float depthValue = 0.0f;
    int32_t attitudeFontPt = 10, attitudeSize = 100;
    uint32_t attitudeColour = 0xCDCDCD, showAttitude = 0;
    uint32_t attitudeValues[12] = {};
    uint32_t tickCount = 0;
    Point scaleAxis[2];
    Point tickLeft[kMaxTicks], tickRight[kMaxTicks];
    float tickValue[kMaxTicks] = {};
    int32_t ringBox[kMaxTicks][4] = {};
    Point ringFirstEnd[kMaxTicks], ringLastEnd[kMaxTicks];
    int32_t gridFontPt = 10, gridSize = 100;
    uint32_t gridColour = 0xCDCDCD, showGrid = 1;
    uint32_t showRuler = 1;
    uint32_t resultDisplayType = 1;
    uint32_t detectionCount = 0;
    uint32_t resultColour = 255;
    uint32_t resultArgb = ColorRefToArgb(255);
    uint32_t classColour[4] = {0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF00};
    uint32_t classArgb[4] = {0xFFFF0000, 0xFFFF8000, 0xFFFFFF00, 0xFF00FF00};
    std::vector<Point> detectionPixels;
    std::vector<uint8_t> detectionClass;
    std::vector<uint32_t> setColours;
    std::vector<GateSegment> gateSegment1, gateSegment2;
    uint32_t gateColour = 255;
    uint32_t gateMode = 1;
    std::vector<float> curveBufferA, curveBufferB;
    std::vector<GateSegment> autoGateSegment1, autoGateSegment2;
    float autoGateLine1[2] = {}, autoGateLine2[2] = {};
    uint32_t autoGateLineColour = 0x0080FF;
    uint32_t showAutoGate1 = 0, showAutoGate2 = 0;
    std::vector<float> autoGateBufferA, autoGateBufferB;
    uint32_t autoGateColour = 0xCDCDCD;
    uint32_t showLimitCurves = 1;
    std::vector<Point> limitCurve1, limitCurve2;
    uint32_t limitCount1 = 0, limitCount2 = 0;
    // Fan pixels, rows of the fan rectangle's width, top row first.
    std::vector<uint32_t> fanImage;
    // Colour-bar pixels, rows of the colour-bar rectangle's width.
    std::vector<uint32_t> colourBarImage;
    int32_t colourBarLabel[4] = {0, 50, 10, 100};
    uint32_t colourMap[kColourCount] = {};
};

}  // namespace display
