// The main view's per-ping conversion: reads one display frame and feeds the
// display module with the ping's geometry, samples, detections, header, work
// information and range. Plain C++; everything the conversion needs from the
// rest of the program comes in through ConversionContext, so it runs and is
// tested without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/processing/DisplayFrame.h"
#include "display/DisMoInterface.h"

namespace display {

// 20 x log10(v) for every 16-bit value (0 for 0).
extern const std::vector<float>& LevelDb();

struct ConversionContext {
    uint32_t displayForm = 1;       // DisplayPara DisplayForm: 0 linear, 1 decibel, 2 power
    uint32_t showWaterColumn = 1;   // DisplayPara DisAm
    int16_t timeZoneHour = 0, timeZoneMinute = 0;
    uint32_t detectSetCount = 0;
    float gateDepthMin = 0.0f, gateDepthMax = 0.0f;
    float gateTilt = 0.0f;
    uint32_t autoGateOn = 0;
    int32_t workMode = 0;           // 0 bathymetry, 1 imaging
    int32_t dataSource = 0;         // 0 device, 1 replay, 2 simulation
    int32_t deviceModel = 10;
    std::string deviceModelName;
    bool english = false;
    uint8_t amSampleRate = 0, pingSampleRate = 0, colourBarFunc = 0;
};

// What the conversion found that the view acts on.
struct ConversionResult {
    float nadirTime = 0.0f;   // median detection time around nadir, s
    float soundSpeed = 1500.0f;
    float pingRange = 0.0f;   // the ping header's range, m
    bool simulation = false;  // the ping came from the simulation source
};

class CFrameConversion {
public:
    // Converts the frame at `frame`, parsed (and so bounds-checked) into
    // `view`, and feeds `module`; the range, the gates and RebuildLayers are
    // left to the view.
    ConversionResult Convert(const uint8_t* frame, const DisplayFrameView& view, const ConversionContext& ctx,
                             CDisMoInterface& module);

    const std::vector<uint16_t>& AngleLookup() const { return m_angleLookup; }
    const WorkInfo& LastWorkInfo() const { return m_workInfo; }
    const PingDisplayHeader& LastHeader() const { return m_header; }

    // The shifted ping time for the work-information panel.
    static void ShiftTime(int16_t tzHour, int16_t tzMinute, WorkInfo& info);
    // The beam nearest the vertical in ascending angles (radians).
    static uint32_t NadirBeam(const float* angles, uint32_t count);

private:
    void ConvertWaterColumn(const uint8_t* frame, const DisplayFrameView& view);
    void RebuildAngleLookup();

    std::vector<uint8_t> m_gainCodes, m_passThrough;
    std::vector<uint16_t> m_tvgCodes;
    std::vector<float> m_gainFactors;
    std::vector<float> m_searchAngles;
    std::vector<uint16_t> m_angleLookup;
    std::vector<float> m_beamAngles;
    std::vector<DetectionPoint> m_detections;
    std::vector<float> m_limitTimes1, m_limitTimes2;
    float m_linearMeanGain = 0.0f, m_decibelMeanGain = 0.0f;
    const uint8_t* m_samples = nullptr;
    uint32_t m_wcBeams = 0;
    uint32_t m_samplesPerBeam = 0;
    float m_sampleRate = 0.0f, m_decimation = 0.0f;
    uint32_t m_headerValue7 = 0;
    uint32_t m_geometryKey[4] = {};
    bool m_angleLookupStale = true;
    PingDisplayHeader m_header;
    WorkInfo m_workInfo;
};

}  // namespace display
