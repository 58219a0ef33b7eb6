/*
 * Turns one parsed display frame into the display module's per-ping inputs. Convert is the entry
 * point: when the frame carries water-column arrays it first runs ConvertWaterColumn, which fills
 * per-bin gain series, mean gains and search angles, and rebuilds the angle lookup only when the
 * geometry key changes. Convert then assembles detections from bathymetry and candidate curves and
 * passes geometry, header, work information and a nadir time to the module through
 * CDisMoInterface. PingGeometry carries raw pointers into this object's vectors and into the frame
 * itself, so later resizing of those vectors, or release of the frame, leaves them dangling.
 */
#include "display/FrameConversion.h"

#include <algorithm>
#include <cmath>

#include "core/runtime/DateUtil.h"
#include "platform/ByteOrder.h"
#include "platform/FloatConv.h"

namespace display {

namespace {

// π/180, for converting degrees to radians.
constexpr double kDegToRad = 0.0174532925199433;
constexpr uint32_t kAngleLookupCapacity = 36001;  // +-180 degrees in hundredths

// Little-endian reads at a byte offset. ArrayF32 reads element i of a float array at offset 4·i.
uint32_t U32(const uint8_t* p, uint32_t at) { return platform::ReadU32LE(p + at); }
float F32(const uint8_t* p, uint32_t at) { return platform::ReadF32LE(p + at); }
uint16_t U16(const uint8_t* p, uint32_t at) { return platform::ReadU16LE(p + at); }
float ArrayF32(const uint8_t* a, uint32_t i) { return F32(a, 4 * i); }

// The count word of water-column array k (A..G) of a parsed frame.
uint32_t WcCount(const DisplayFrameView& v, int k, const uint8_t* frameStart) {
    // The count words sit 8 bytes apart, starting 8 bytes into the water-column block. Example:
    // array k = 6 is read at offset 56.
    return U32(frameStart + v.offsets[3], 8 + 8 * k);
}

}  // namespace

// Holds 20·log10(v) for every 16-bit v; entry 0 stays 0 because the log of 0 is undefined.
// Example: v = 1000 gives 60. The function-local static is built once, on the first call.
const std::vector<float>& LevelDb() {
    static const std::vector<float> table = [] {
        std::vector<float> t(65536, 0.0f);
        for (uint32_t v = 1; v < 65536; ++v) t[v] = static_cast<float>(std::log10(static_cast<double>(v))) * 20.0f;
        return t;
    }();
    return table;
}

void CFrameConversion::ConvertWaterColumn(const uint8_t* frame, const DisplayFrameView& v) {
    const uint32_t n = WcCount(v, 5, frame);
    // Every per-sample series must hold the samples the mantissa count names.
    const uint32_t nE = WcCount(v, 4, frame), nD = WcCount(v, 3, frame), nG = WcCount(v, 6, frame);
    // Example: counts of 500, 500, 480 and 500 give 480, so no series is read past its end.
    const uint32_t count = std::min({n, nE, nD, nG});
    m_gainCodes.resize(count), m_passThrough.resize(count), m_tvgCodes.resize(count), m_gainFactors.resize(count);
    const std::vector<float>& levelDb = LevelDb();
    float linearMean = 0.0f, decibelMean = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t e = v.wcArrays[4][i];
        m_gainCodes[i] = e;
        m_passThrough[i] = v.wcArrays[3][i];
        m_tvgCodes[i] = U16(v.wcArrays[6], 2 * i);
        const uint16_t g = U16(v.wcArrays[5], 2 * i);
        // A zero mantissa gives factor 0 rather than a division by zero.
        m_gainFactors[i] = g == 0 ? 0.0f : static_cast<float>(1.0 / g);
        const float k = static_cast<float>(i + 1);
        const float linear = e >= 64 ? 0.0f : static_cast<float>(std::ldexp(static_cast<double>(g), e));
        // Running mean: m_k = m_{k-1} + (x - m_{k-1})/k, which avoids summing large values.
        // Example: inputs 4 then 8 give 4, then 4 + (8 - 4)/2 = 6.
        linearMean += (linear - linearMean) / k;
        // This equals 20·log10(g·2^e), because 6.0206 is 20·log10(2). For g = 0 the table
        // contributes 0.
        const float decibel = 6.020599842071533f * e + levelDb[g];
        decibelMean += (decibel - decibelMean) / k;
    }
    m_linearMeanGain = linearMean;
    m_decibelMeanGain = decibelMean;

    m_wcBeams = v.wcBeams;
    m_searchAngles.resize(m_wcBeams);
    for (uint32_t i = 0; i < m_wcBeams; ++i)
        m_searchAngles[i] = static_cast<float>(ArrayF32(v.wcArrays[0], i) * kDegToRad);
    // Not copied: the module reads samples straight out of the frame buffer.
    m_samples = v.wcArrays[1];

    const uint8_t* H = v.pingHeader;
    m_sampleRate = F32(H, 192);
    // The module reads samplesPerBeam rows of the image and of every per-bin
    // series: the header's count is bounded by what the frame carries.
    const uint32_t imageBytes = WcCount(v, 1, frame);
    const uint32_t rows = m_wcBeams > 0 ? imageBytes / m_wcBeams : 0;
    // Example: the header says 2000, 256000 image bytes over 256 beams give 1000 rows, and count
    // is 1200, so 1000 samples per beam are used.
    m_samplesPerBeam = std::min({U32(H, 196), rows, count});
    m_decimation = static_cast<float>(U32(H, 200));
    m_headerValue7 = U32(H, 204);

    const uint32_t key[4] = {U32(H, 4), U32(H, 8), U32(H, 136), H[34]};
    // The lookup is rebuilt only when one of the four header fields changes or the stale flag is
    // set. Otherwise the table from an earlier ping is reused.
    if (m_angleLookupStale || !std::equal(std::begin(key), std::end(key), m_geometryKey)) {
        std::copy(std::begin(key), std::end(key), m_geometryKey);
        m_angleLookupStale = false;
        RebuildAngleLookup();
    }
}

// Builds one entry per hundredth of a degree from the first search angle, each holding the beam
// nearest that angle. Between beams i-1 and i, the first half of the steps go to i-1 and the rest
// to i. Example: -1.00° and -0.96° give four steps, which become 0, 0, 0, 1. Angle pairs that do
// not increase add nothing. The final entry maps the last angle itself to the last beam.
void CFrameConversion::RebuildAngleLookup() {
    m_angleLookup.clear();
    const uint32_t count = static_cast<uint32_t>(m_searchAngles.size());
    if (count == 0) return;
    const auto hundredths = [](float rad) { return platform::SaturatingCast<int32_t>(100.0 * (rad / kDegToRad)); };
    const int32_t base = static_cast<uint16_t>(std::abs(hundredths(m_searchAngles[0])));
    for (uint32_t i = 1; i < count; ++i) {
        const int32_t a = base + hundredths(m_searchAngles[i - 1]);
        const int32_t b = base + hundredths(m_searchAngles[i]);
        for (int32_t k = 0; a < b && k < b - a; ++k) {
            // The loop stops one short of capacity to leave room for the final entry.
            if (m_angleLookup.size() >= kAngleLookupCapacity - 1) break;
            m_angleLookup.push_back(static_cast<uint16_t>(k > (b - a - k) ? i : i - 1));
        }
    }
    m_angleLookup.push_back(static_cast<uint16_t>(count - 1));
}

// Returns the beam whose angle is closest to zero, assuming the angles ascend. If all angles are
// positive it returns 0, and if all are negative it returns the last beam. The bisection keeps lo
// on the non-positive side and hi on the non-negative side. Example: -0.3, -0.1, 0.2, 0.4 end with
// lo = 1 and hi = 2, and since |-0.1| < |0.2| the result is 1.
uint32_t CFrameConversion::NadirBeam(const float* a, uint32_t nb) {
    if (nb == 0) return 0;
    if (a[0] > 0.0f) return 0;
    if (a[nb - 1] < 0.0f) return nb - 1;
    uint32_t lo = 0, hi = nb - 1;
    while (hi - lo > 1) {
        const uint32_t mid = (lo + hi) / 2;
        if (a[mid] < 0.0f) lo = mid;
        else hi = mid;
    }
    return std::fabs(a[lo]) > std::fabs(a[hi]) ? hi : lo;
}

// Each step applies a single carry, so the minute offset must keep the sum within -60..119.
// Example: 23:50 plus 0 h 30 gives minute 80, which becomes 20 with hour 24, which becomes 0 with
// day + 1. The day may be 0 or one past the month's end when it is handed to NormalizeDate.
void CFrameConversion::ShiftTime(int16_t tzHour, int16_t tzMinute, WorkInfo& w) {
    int minute = w.minute + tzMinute, hour = w.hour, day = w.day, month = w.month, year = w.year;
    if (minute < 0) minute += 60, --hour;
    else if (minute >= 60) minute -= 60, ++hour;
    hour += tzHour;
    if (hour < 0) hour += 24, --day;
    else if (hour >= 24) hour -= 24, ++day;
    NormalizeDate(year, month, day);
    w.year = static_cast<uint16_t>(year);
    w.month = static_cast<uint8_t>(month), w.day = static_cast<uint8_t>(day);
    w.hour = static_cast<uint8_t>(hour), w.minute = static_cast<uint8_t>(minute);
}

ConversionResult CFrameConversion::Convert(const uint8_t* frame, const DisplayFrameView& v, const ConversionContext& ctx,
                                           CDisMoInterface& module) {
    ConversionResult out;
    const uint8_t* H = v.pingHeader;
    const bool waterColumn = v.wcArrays[0] != nullptr;
    m_header.dataPresent = waterColumn ? 1 : 0;
    if (waterColumn) ConvertWaterColumn(frame, v);
    // When water-column display is off, the arrays are still converted and passed in the geometry,
    // and only the header's flag says there is no data.
    if (ctx.showWaterColumn == 0) m_header.dataPresent = 0;

    float c = F32(H, 40);
    // A zero sound speed falls back to 1500 m/s.
    if (std::fabs(c) < 1e-7f) c = 1500.0f;
    out.soundSpeed = c;

    // Detection sets.
    uint32_t sets = 0, perSet = 0;
    const uint8_t* candidates = nullptr;
    if (v.colours != nullptr) {
        std::vector<uint32_t> colours(v.colourCount);
        for (uint32_t i = 0; i < v.colourCount; ++i) colours[i] = U32(v.colours, 4 * i);
        module.SetResultItems(v.colourCount, colours.data());
        sets = v.curveCount;
        perSet = v.curvePoints;
        candidates = v.curves;
    }

    // Beams and detections.
    const uint32_t nb = v.angles != nullptr ? v.angleCount : 0;
    const uint8_t* const* B = v.points;
    // Bathymetry is used only when the first point array exists and holds at least one point per
    // beam.
    const bool bathymetry = B[0] != nullptr && v.pointCount >= nb;
    m_beamAngles.resize(nb);
    // The first nb entries are the bathymetry set, followed by perSet entries for each candidate
    // set. The count is formed in 64 bits.
    const uint64_t total = nb + static_cast<uint64_t>(perSet) * sets;
    m_detections.assign(static_cast<size_t>(total), DetectionPoint{});
    m_limitTimes1.resize(nb), m_limitTimes2.resize(nb);
    for (uint32_t i = 0; i < nb; ++i) {
        m_beamAngles[i] = static_cast<float>(ArrayF32(v.angles, i) * kDegToRad);
        // Beam i takes its time from B[0] and its quality from the byte in B[4]. Without
        // bathymetry both are 0.
        m_detections[i] = {i, bathymetry ? ArrayF32(B[0], i) : 0.0f, bathymetry ? B[4][i] : uint8_t{0}};
        if (bathymetry) {
            m_limitTimes1[i] = ArrayF32(B[1], i);
            m_limitTimes2[i] = ArrayF32(B[2], i);
        }
    }
    // Candidate sets are used only when they are sets of the frame's beams.
    for (uint32_t k = 0; candidates != nullptr && perSet == nb && k < sets; ++k)
        for (uint32_t i = 0; i < perSet; ++i)
            m_detections[(k + 1) * static_cast<size_t>(perSet) + i] = {i, ArrayF32(candidates, k * perSet + i), 0};
    // When candidate sets do not match the beam count they are dropped, and only the first set
    // remains. Set k otherwise begins at (k + 1)·nb; for example, nb = 128, k = 1 and i = 5 give
    // entry 261.
    if (perSet != nb) m_detections.resize(nb);

    module.SetGateCurveStyle(ctx.autoGateOn);
    PingGeometry g;
    g.beamCount = m_wcBeams;
    g.samples = m_samples;
    g.gainCodes = m_gainCodes.data();
    g.gainFactors = m_gainFactors.data();
    g.tvgCodes = m_tvgCodes.data();
    g.linearMeanGain = m_linearMeanGain;
    g.decibelMeanGain = m_decibelMeanGain;
    g.searchAngleCount = static_cast<uint32_t>(m_searchAngles.size());
    g.searchAngles = m_searchAngles.data();
    g.angleLookup = m_angleLookup.data();
    g.angleLookupCount = static_cast<uint32_t>(m_angleLookup.size());
    g.angleCount = nb;
    g.beamAngles = m_beamAngles.data();
    g.detectionCount = nb;
    g.detectionTotal = static_cast<uint32_t>(m_detections.size());
    g.detections = m_detections.data();
    g.curveLength = nb;
    g.limitTimes1 = m_limitTimes1.data();
    g.limitTimes2 = m_limitTimes2.data();
    g.gateDepth1 = ArrayF32(v.gates, 0);
    g.gateDepth2 = ArrayF32(v.gates, 1);
    g.gateTilt = ctx.gateTilt;
    module.SetPingGeometry(g);

    // Header, work information, adjustment.
    m_header.setCount = ctx.detectSetCount;
    m_header.headerValue1 = U32(H, 84);
    m_header.samplesPerBeam = m_samplesPerBeam;
    m_header.baseSampleRate = F32(H, 232);
    m_header.sampleRate = m_sampleRate;
    m_header.soundSpeed = c;
    m_header.decimation = m_decimation;
    m_header.headerValue7 = m_headerValue7;
    m_header.uniformAngle = H[4];
    m_header.headerByte9 = H[34];
    m_header.headerWord10 = static_cast<uint16_t>(nb);
    m_header.tiltAngle = static_cast<int32_t>(U32(H, 136));
    m_header.dataKind = ctx.displayForm;

    WorkInfo& w = m_workInfo;
    if (ctx.deviceModel == 10) w.modelName = "KX310A";
    else if (ctx.deviceModel == 12 || ctx.deviceModel == 16) w.modelName = ctx.deviceModelName;
    else w.modelName = ctx.english ? "Multibeam" : "多波束";
    out.simulation = ctx.dataSource == 2;
    if (out.simulation) w.modelName = (ctx.english ? "Simulation-" : "模拟模式-") + w.modelName;
    w.microseconds = U32(H, 260);
    w.pingNumber = static_cast<int32_t>(U32(H, 320));
    w.pingRate = F32(H, 328);
    // Hz to whole kHz by integer division.
    w.frequencyKHz = static_cast<int32_t>(U32(H, 16) / 1000);
    w.power = U16(H, 28);
    w.gain = U16(H, 44);
    w.pulseLengthMs = static_cast<float>(U16(H, 24) / 1000.0);
    w.openingAngle = H[34];
    w.absorption = static_cast<int16_t>(platform::SaturatingCast<int32_t>(F32(H, 68)));
    w.spreading = static_cast<int16_t>(platform::SaturatingCast<int32_t>(F32(H, 72)));
    w.soundSpeed = F32(H, 40);
    w.signalKind = U32(H, 0);
    // Only the low two bits form the emit mode.
    w.emitMode = U32(H, 76) & 3;
    w.range = F32(H, 152);
    w.beamMode = U32(H, 4);
    w.year = U16(H, 252);
    w.month = H[254], w.day = H[255], w.hour = H[256], w.minute = H[257], w.second = H[258];
    // The shift is applied after every date field has been read, so month and year rollovers see
    // the whole date.
    ShiftTime(ctx.timeZoneHour, ctx.timeZoneMinute, w);
    module.SetWorkInfo(w);
    module.SetPingHeader(m_header);

    module.EnableAmSampleRate(ctx.amSampleRate);
    module.EnablePingSampleRate(ctx.pingSampleRate);
    module.EnableColourBar(ctx.colourBarFunc);

    // Nadir time: the median of five detection times around the nadir beam.
    if (nb > 0 && bathymetry) {
        const uint32_t nadir = NadirBeam(m_beamAngles.data(), nb);
        if (nb >= 5) {
            uint32_t from = nadir < 2 ? 0 : nadir - 2;
            if (from + 5 > nb) from = nb - 5;
            float t[5];
            for (int i = 0; i < 5; ++i) t[i] = m_detections[from + i].time;
            std::sort(t, t + 5);
            out.nadirTime = t[2];
        } else {
            // Fewer than five beams: the median of those there are.
            std::vector<float> t(nb);
            for (uint32_t i = 0; i < nb; ++i) t[i] = m_detections[i].time;
            std::sort(t.begin(), t.end());
            // For an even count this takes the upper of the two middle values; for example, nb = 4
            // takes t[2].
            out.nadirTime = t[nb / 2];
        }
    }
    // Without bathymetry, nadirTime keeps its initial value.
    module.SetDepthTime(out.nadirTime);
    // The same header float as the work-information range.
    out.pingRange = F32(H, 152);
    return out;
}

}  // namespace display
