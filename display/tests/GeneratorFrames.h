// Display frames made from the synthetic survey generator's pings, written and
// parsed by the core's own display-frame code, for the display tests.
//
// The generator models the seabed for bottom detection; the water column is
// drawn here from the same model: a quiet background, a strong echo from the
// seabed's two-way time on and a weaker tail after it.
#pragma once

#include <cmath>
#include <numbers>
#include <cstdint>
#include <vector>

#include "core/processing/DisplayFrame.h"
#include "core/sonar/PingProc.h"
#include "tools/survey_gen/SeabedPings.h"

namespace display_test {

struct FrameOptions {
    double rangeM = 0.0;             // shown range; 0: the outer beams' slant range and 15 % more
    uint32_t wcBeams = 256;
    float wcSampleRate = 2000.0f;    // water-column samples per second
    uint8_t backgroundCode = 40, echoCode = 235, tailCode = 140;
    uint16_t tvgCode = 0;
    uint8_t gainExponent = 0;
    uint16_t gainMantissa = 1;
    bool withBathymetry = true;
    bool withWaterColumn = true;
    uint8_t quality = 3;
};

// A frame and its parsed view (the view points into `bytes`).
struct GeneratorFrame {
    std::vector<uint8_t> bytes;
    DisplayFrameView view;
    std::vector<float> trueTimes;  // per frame beam, s (0: the beam misses the seabed)
    double rangeM = 0.0;
};

inline double AutoRange(const survey_gen::SeabedModel& m) {
    const double edge = m.edgeAngleDeg * std::numbers::pi / 180.0;
    return std::ceil(1.15 * m.depthM / std::cos(edge) / 10.0) * 10.0;
}

inline GeneratorFrame MakeGeneratorFrame(const survey_gen::SeabedModel& model, uint32_t pingIndex,
                                         const FrameOptions& o = {}) {
    const survey_gen::Ping ping = survey_gen::SeabedPingGenerator(model).MakePing(pingIndex);
    GeneratorFrame out;
    out.rangeM = o.rangeM > 0.0 ? o.rangeM : AutoRange(model);

    PingParamHeader h{};
    SettingsToProcParams(h, ping.firstBlock.data());
    DeviceStatusToHeader(h, ping.firstBlock.data());
    h.beamModeIdx = 0;
    h.soundSpeed = static_cast<float>(model.soundSpeed);
    h.rangeM = static_cast<float>(out.rangeM);
    const uint32_t samples = static_cast<uint32_t>(out.rangeM * 2.0 / model.soundSpeed * o.wcSampleRate) + 1;
    h.sampleRateWc = o.wcSampleRate;
    h.samplesWc = samples;
    h.decimWc = 16;
    h.pingRate = static_cast<float>(model.pingRateHz);
    uint8_t header[kPingParamHeaderSize];
    StorePingParamHeader(h, header);

    const uint32_t nB = o.wcBeams;
    std::vector<float> wcAngles(nB);
    for (uint32_t j = 0; j < nB; ++j)
        wcAngles[j] = ping.beamAngle[static_cast<size_t>(std::lround(j * (survey_gen::kBeams - 1.0) / (nB - 1)))];
    std::vector<uint8_t> rows(static_cast<size_t>(nB) * samples, o.backgroundCode);
    for (uint32_t j = 0; j < nB; ++j) {
        const double t = survey_gen::SeabedTwoWayTime(model, wcAngles[j]);
        if (t <= 0.0) continue;
        const uint32_t bin = static_cast<uint32_t>(t * o.wcSampleRate);
        for (uint32_t b = bin; b < samples; ++b)
            rows[static_cast<size_t>(b) * nB + j] = b < bin + 3 ? o.echoCode : o.tailCode;
    }
    std::vector<uint16_t> peak(samples, 3000), tvg(samples, o.tvgCode), mantissa(samples, o.gainMantissa);
    std::vector<uint8_t> passThrough(samples, 0), exponent(samples, o.gainExponent);

    std::vector<float> angles(ping.beamAngle.begin(), ping.beamAngle.end());
    const uint32_t n = static_cast<uint32_t>(angles.size());
    std::vector<float> times(n), low(n), high(n);
    std::vector<uint8_t> quality(n, o.quality);
    for (uint32_t i = 0; i < n; ++i) {
        times[i] = static_cast<float>(ping.trueTime[i]);
        low[i] = ping.gateStart[i];
        high[i] = ping.gateEnd[i];
    }
    out.trueTimes = times;

    DisplayFrameParts parts;
    parts.angles = angles.data();
    parts.angleCount = n;
    parts.gates[0] = 1.0f;
    parts.gates[1] = static_cast<float>(out.rangeM * 0.95);
    if (o.withWaterColumn) {
        parts.wcBeams = nB;
        parts.wcSamples = samples;
        parts.halfAngles = wcAngles.data();
        parts.rows = rows.data();
        parts.trailerWord = peak.data();
        parts.trailerByteA = passThrough.data();
        parts.trailerByteB = exponent.data();
        parts.trailerFlag = mantissa.data();
        parts.tvg = tvg.data();
    }
    if (o.withBathymetry) {
        parts.pointCount = n;
        parts.pointA = times.data();
        parts.pointB = low.data();
        parts.pointC = high.data();
        parts.pointD = times.data();
        parts.pointE = quality.data();
    }
    parts.pingHeader = header;
    out.bytes.resize(DisplayFrameSizesOf(parts).total);
    const uint32_t size = WriteDisplayFrame(out.bytes.data(), parts);
    ParseDisplayFrame(out.bytes.data(), size, out.view);
    return out;
}

}  // namespace display_test
