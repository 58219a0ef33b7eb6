// The records that cross the display module's interface, the small geometry
// types its layout uses and the text measuring it lays its panels out with.
// Colours named COLORREF are Windows RGB values 0x00BBGGRR; pixels and colour
// maps are 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <string>

namespace display {

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// One detection handed in per beam and set.
struct DetectionPoint {
    uint32_t beam = 0;       // index into the beam-angle table
    float time = 0.0f;       // two-way travel time, seconds
    uint8_t quality = 0;     // quality class 0..3
};

// A gate line in fan-image pixels: kind 0 a straight segment; kinds 1 and 2 a
// pie of the circle box between the two angles (degrees).
struct GateSegment {
    uint32_t kind = 0;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float startAngle = 0.0f, endAngle = 0.0f;
    int32_t boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
};

struct SectorLayout {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // circle box of the fan
    int32_t apexX = 0, apexY = 0;
    int32_t firstEdgeX = 0, firstEdgeY = 0;  // outer end of the first-beam edge
    int32_t lastEdgeX = 0, lastEdgeY = 0;    // outer end of the last-beam edge
    int32_t radius = 0;
    float firstAngle = 0.0f, lastAngle = 0.0f;  // radians from the vertical, port negative
};

// The eleven image-adjustment values: brightness, contrast and gamma factors,
// SnrMax, IntensityMax, AmplitudeMax, SnrMin, IntensityMin, AmplitudeMin,
// ConstFactory, ConstOffset.
struct ImageAdjust {
    float v[11] = {1.0f, 1.0f, 1.0f};
};

struct PingDisplayHeader {
    uint32_t setCount = 0;         // non-zero: further detection sets follow the first
    uint32_t headerValue1 = 0;
    uint32_t samplesPerBeam = 0;
    float baseSampleRate = 0.0f;   // Hz
    float sampleRate = 0.0f;       // Hz, after decimation
    float soundSpeed = 0.0f;       // m/s
    float decimation = 0.0f;       // amplitude sample decimation
    uint32_t headerValue7 = 0;     // amplitude ping decimation
    uint8_t uniformAngle = 0;      // 1: beams equally spaced in angle
    uint8_t headerByte9 = 0;
    uint16_t headerWord10 = 0;
    int32_t tiltAngle = 0;         // degrees
    uint32_t dataKind = 0;         // 0 linear amplitude, 1 decibel, 2 power
    uint8_t dataPresent = 0;       // the ping carries water-column samples
};

// The values of the work-information panel.
struct WorkInfo {
    std::string modelName;
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint32_t microseconds = 0;
    int32_t pingNumber = 0;
    float pingRate = 0.0f;
    int32_t frequencyKHz = 0;
    int32_t power = 0;             // dB
    float gain = 0.0f;             // dB
    float pulseLengthMs = 0.0f;
    float openingAngle = 0.0f;
    int16_t absorption = 0;        // dB/km
    int16_t spreading = 0;         // dB
    float soundSpeed = 0.0f;
    uint32_t signalKind = 0;       // 0 CW, 1 chirp
    uint32_t emitMode = 0;         // 1 big, 2 small, 3 alternating
    float range = 0.0f;            // m
    uint32_t ignored16 = 0, ignored17 = 0;
    uint32_t beamMode = 0;         // 0 equidistant, 1 equiangle, 2 tilted
};

// A COLORREF (0x00BBGGRR) as an opaque 32-bit pixel 0xFFRRGGBB.
constexpr uint32_t ColorRefToArgb(uint32_t c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

struct TextExtent {
    int32_t width = 0, height = 0;
};

// Measures text for the panel layout; the view supplies one backed by the
// screen's fonts, tests a fixed one.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // The face of the default interface font.
    virtual std::string DefaultFace() const = 0;
    virtual TextExtent Measure(const std::string& face, int pointSize, const std::string& text) const = 0;
};

}  // namespace display
