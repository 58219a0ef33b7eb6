// The computations of the display module: the dirty flags, the fan's place
// in the fan rectangle, the range scale, detections and gate lines, the
// pixel map and the fan image rendering, and the cursor transforms. Plain
// C++: nothing here draws.
#pragma once

#include <cstdint>
#include <vector>

#include "display/DisMoDisplay.h"

namespace display {

// The dirty flags, one per computation.
enum DirtyFlag : int {
    kDirtyClassify = 0,       // ClassifySector
    kDirtyBounds = 1,         // ComputeSectorBounds
    kDirtyRangeScale = 2,     // BuildRangeScale
    kDirtyPixelMap = 3,       // BuildPixelMap
    kDirtyGates = 4,          // BuildGateLines
    kDirtyAutoGates = 5,      // BuildAutoGateLines
    kDirtyUnused = 6,
    kDirtyDetections = 7,     // BuildDetectionPoints
    kDirtyFanImage = 8,       // RenderFanImage
    kDirtyProbeGlyph = 9,     // BuildProbeGlyph
    kDirtyColourBar = 10,     // BuildColourBarImage
    kDirtyFlagCount = 11,
};

// What the range scale publishes for the signal-amplitude curve view.
struct RangeScaleShare {
    float range = 50.0f;
    int32_t tickCount = 5;
    double step = 10.0;
    double first = 0.0;
    int32_t apexBottomY = 531;  // apex y + radius, fan-image pixels
    int32_t glyphCentreY = 19;  // client pixels
    int32_t markY[kMaxTicks] = {};
    float markDepth[kMaxTicks] = {};
};
extern RangeScaleShare g_rangeScaleShare;

struct NiceTicks {
    int32_t count = 0;
    double first = 0.0;
    double step = 0.0;
};

// The linear amplitude of each sample code.
extern const uint16_t kSampleDecode[256];

class CDisMoPro : public CDisMoDisplay {
public:
    CDisMoPro();

    // Computations run by RebuildLayers (virtual so a test can watch the order).
    virtual void BuildColourBarImage();
    virtual void ClassifySector();
    virtual void ComputeSectorBounds();
    virtual void BuildProbeGlyph();
    virtual void BuildPixelMap();
    virtual void BuildDetectionPoints();
    virtual void BuildGateLines();
    virtual void BuildAutoGateLines();
    virtual void BuildRangeScale();
    virtual void RenderFanImage();

    // Helpers of the geometry.
    void LayoutSector(const float unitBox[4]);
    // Nearest entry of an ascending table, a tie giving the lower index; -1
    // without a table or when lo > hi.
    static int32_t FindNearestIndex(const float* table, int32_t lo, int32_t hi, float v);
    // Nice tick step for the range scale: about one mark per 100 pixels of
    // `hint`, at most ten intervals.
    static NiceTicks ComputeNiceTicks(int32_t hint, double min, double max);
    // Gate line y' = slope x + intercept (y' up) through depth d, turned by the
    // tilt; false (slope 0) for a vertical tilt.
    static bool LineFromTilt(int32_t tiltDeg, float depth, float line[2]);
    struct Hit {
        bool found = false;
        float x = 0.0f, y = 0.0f;
    };
    void IntersectLineWithEdges(bool valid, const float line[2], Hit& first, Hit& last) const;
    static void IntersectLineWithArc(const float line[2], float rho, Hit& a, Hit& b);
    void PixelToMetres(int32_t x, int32_t y);
    void PixelToRangeAngle(int32_t x, int32_t y);
    void GetScaleFactors(float& metresPerPixel, float& pixelsPerMetre) const;

    // Read access for the view and for tests.
    int32_t SectorCase() const { return sectorCase; }
    uint32_t PixelCount() const { return pixelCount; }
    bool Dirty(int flag) const { return dirty[flag] != 0; }

protected:
    // The gate segment of one depth: BuildGateLines and BuildAutoGateLines.
    void BuildGateSegment(float depth, std::vector<GateSegment>& out, float line[2]);
    // The beam of a pixel's angle (degrees) through angleLookup.
    uint32_t LookupBeam(double angleDeg, int32_t base) const;
    void AppendMapEntry(int32_t x, int32_t y, double dist, double k, uint32_t beam);
    void BuildPixelMapUniform();
    void BuildPixelMapLookupA();
    void BuildPixelMapLookupC();
    // The three sample mappers; `state` is the mapper use's own smoothed full scale.
    void MapSamplesLinear(float& state);
    void MapSamplesDecibel(float& state);
    void MapSamplesPower(float& state);
    void FlipFanImage();
    uint32_t FanPixelOf(uint32_t index) const { return colourPixels[index]; }
    // Sets the colour map's pixel table after colourMap changed.
    void UpdateColourPixels();

    uint32_t showColourBarScale = 1;
    uint32_t pixelCount = 0;
    uint8_t dirty[kDirtyFlagCount] = {};
    float range = 30.0f;
    float sectorBoxF[4] = {};
    float unitBounds[4] = {};
    float boxCentre[2] = {};
    float apexF[2] = {};
    float firstEdgeEndF[2] = {}, lastEdgeEndF[2] = {};
    float radiusF = 0.0f;
    float firstAngleShifted = 0.0f, lastAngleShifted = 0.0f;
    int32_t sectorCase = 0;
    float adjust[11] = {1.0f, 1.0f, 1.0f};
    uint32_t setCountCopy = 0;
    uint32_t headerValue1 = 16800;
    uint32_t samplesPerBeam = 0;
    float baseSampleRate = 96029.0f;
    float sampleRate = 6001.8125f;
    float soundSpeed = 1500.0f;
    float decimation = 16.0f;
    uint32_t headerValue7 = 1;
    uint8_t uniformAngle = 0;
    uint8_t headerByte9 = 143;
    uint16_t headerWord10 = 512;
    int32_t tiltAngle = 0;
    uint32_t dataKindCopy = 1;
    uint8_t dataPresent = 0;
    uint32_t beamCount = 171;
    const uint8_t* samples = nullptr;
    const uint8_t* gainCodes = nullptr;
    const float* gainFactors = nullptr;
    const uint16_t* tvgCodes = nullptr;
    float linearMeanGain = 0.0f;
    float decibelMeanGain = 0.0f;
    uint32_t searchAngleCount = 171;
    const float* searchAngles = nullptr;
    const uint16_t* angleLookup = nullptr;
    uint32_t angleLookupCount = 0;  // entries of angleLookup
    uint32_t curveLength = 512;
    uint32_t detectionTotal = 512;
    const DetectionPoint* detections = nullptr;
    uint32_t angleCount = 512;
    const float* beamAngles = nullptr;
    const float* limitTimes1 = nullptr;
    const float* limitTimes2 = nullptr;
    float gateDepth1 = 0.0f, gateDepth2 = 0.0f;
    uint32_t autoGateCount = 0;
    float autoGateDepth1 = 0.0f, autoGateDepth2 = 0.0f;
    float gateTilt = 0.0f;
    uint32_t lookupMode = 0;
    std::vector<int16_t> mapX, mapY;
    std::vector<int32_t> mapBin, mapSample;
    float cursorMetres[2] = {};
    float cursorRangeAngle[2] = {};
    float beamSin[kMaxDetectionBeams] = {};
    float beamCos[kMaxDetectionBeams] = {};
    // The smoothed full scale of the six mapper uses: linear, decibel, power
    // in bathymetry mode, then the same in imaging mode.
    float mapperState[6] = {100.0f, 100.0f, 50000.0f, 100.0f, 100.0f, 50000.0f};
    // colourMap as opaque pixels, and the background as one.
    uint32_t colourPixels[kColourCount] = {};
    std::vector<uint32_t> scratchRow;
};

}  // namespace display
