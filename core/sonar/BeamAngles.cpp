#include "core/sonar/BeamAngles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/config/ParamTables.h"
#include "platform/FloatConv.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kLastBeam = kBeamAngleCount - 1;  // 639
constexpr int kCentreBeam = 319;

// Edge angles (degrees) of the two symmetric families by opening-angle index.
constexpr double kEquidistantEdges[kOpenArcTables] = {17.32, 31.94, 51.35, 62.11, 68.69,
                                                       75.02, 78.72, 80.76, 81.97, 83.59};
constexpr double kEquiangularEdges[kOpenArcTables] = {17.51, 33.14, 56.27, 70.65, 80.03,
                                                       89.41, 95.04, 98.16, 100.04, 102.54};

// The tilted-to-port tables by their first beam, beam 319 and last beam.
struct TiltPoints {
    double first;
    double centre;
    double last;
};
constexpr TiltPoints kPortTilt[kTiltTables] = {
    {-102.53, -83.72, 71.20},
    {-102.47, -85.35, 75.03},
    {-102.43, -86.31, 77.58},
};

struct Tables {
    BeamAngleTable equidistant[kOpenArcTables];
    BeamAngleTable equiangular[kOpenArcTables];
    BeamAngleTable port[kTiltTables];
    BeamAngleTable starboard[kTiltTables];
};

// Angles are kept with two decimals.
float TwoDecimals(double deg) { return static_cast<float>(platform::RoundHalfAway(deg * 100.0) / 100.0); }

// Position of beam i across the fan, -1 at beam 0 to +1 at beam 639.
double AcrossFan(uint32_t i) { return (2.0 * i - kLastBeam) / kLastBeam; }

// The share of the fan's span below u (0..1) of the growth curve with rate s.
double Growth(double u, double s) { return std::expm1(s * u) / std::expm1(s); }

// The tilted fans are given only by three points: their first beam, beam 319
// and their last beam. They are built as one exponential growth curve from
// the first to the last beam:
//     angle(i) = first + (last - first) * (e^(s*u) - 1) / (e^s - 1),  u = i / 639,
// with the rate s > 0 chosen so that beam 319 lands on its given angle. The
// curve is smooth and strictly increasing, its beams are densest at the
// first beam (at least 0.012 degrees apart, so the two-decimal values stay
// strictly ascending) and it passes through all three points exactly.
BeamAngleTable BuildTilted(const TiltPoints& p) {
    const double uc = kCentreBeam / kLastBeam;
    const double target = (p.centre - p.first) / (p.last - p.first);
    // Growth(uc, s) falls from uc towards 0 as s grows.
    double lo = 1e-6, hi = 60.0;
    for (int step = 0; step < 200; ++step) {
        const double mid = 0.5 * (lo + hi);
        (Growth(uc, mid) > target ? lo : hi) = mid;
    }
    const double s = 0.5 * (lo + hi);
    BeamAngleTable t{};
    for (uint32_t i = 0; i < kBeamAngleCount; ++i)
        t[i] = TwoDecimals(p.first + (p.last - p.first) * Growth(i / kLastBeam, s));
    return t;
}

Tables BuildTables() {
    Tables t{};
    for (int k = 0; k < kOpenArcTables; ++k) {
        const double tanEdge = std::tan(kEquidistantEdges[k] * kDegToRad);
        for (uint32_t i = 0; i < kBeamAngleCount; ++i) {
            t.equidistant[k][i] = TwoDecimals(std::atan(tanEdge * AcrossFan(i)) / kDegToRad);
            t.equiangular[k][i] = TwoDecimals(kEquiangularEdges[k] * AcrossFan(i));
        }
    }
    for (int k = 0; k < kTiltTables; ++k) {
        t.port[k] = BuildTilted(kPortTilt[k]);
        for (uint32_t i = 0; i < kBeamAngleCount; ++i) t.starboard[k][i] = -t.port[k][kBeamAngleCount - 1 - i];
    }
    return t;
}

const Tables& AllTables() {
    static const Tables tables = BuildTables();
    return tables;
}

int ClampIndex(int index, int count) { return (index >= 0 && index < count) ? index : 0; }

void FillBeamAnglesFor(const OpenArcTable& deg2Idx, const PingParamHeader& h, float* angles, uint32_t count) {
    const BeamAngleTable* table = nullptr;
    float shift = 0.0f;
    if (h.fanGroup == 0) {
        const int index = deg2Idx.Lookup(h.openArcDeg);
        if (h.beamModeIdx == 0) table = &EquidistantBeamTable(index);
        if (h.beamModeIdx == 1) table = &EquiangularBeamTable(index);
    } else if (h.fanGroup == 1) {
        if (h.beamModeIdx >= 4 && h.beamModeIdx <= 6) {
            const int k = static_cast<int>(h.beamModeIdx) - 4;
            table = h.tiltDeg > 0 ? &PortTiltBeamTable(k) : &StarboardTiltBeamTable(k);
        } else if (h.beamModeIdx == 7) {
            table = &EquiangularBeamTable(kFreeTiltBaseIndex);
            shift = static_cast<float>(h.tiltDeg);
        }
    }
    if (!table) return;
    const uint32_t n = std::min(count, kBeamAngleCount);
    for (uint32_t i = 0; i < n; ++i) angles[i] = (*table)[i] - shift;
}

}  // namespace

const BeamAngleTable& EquidistantBeamTable(int openArcIdx) {
    return AllTables().equidistant[ClampIndex(openArcIdx, kOpenArcTables)];
}
const BeamAngleTable& EquiangularBeamTable(int openArcIdx) {
    return AllTables().equiangular[ClampIndex(openArcIdx, kOpenArcTables)];
}
const BeamAngleTable& PortTiltBeamTable(int k) { return AllTables().port[ClampIndex(k, kTiltTables)]; }
const BeamAngleTable& StarboardTiltBeamTable(int k) { return AllTables().starboard[ClampIndex(k, kTiltTables)]; }

void FillBeamAngles_KX7700(const PingParamHeader& header, float* angles, uint32_t count) {
    FillBeamAnglesFor(g_mapOpenArcDeg2Idx_KX7700, header, angles, count);
}
void FillBeamAngles_KX310A(const PingParamHeader& header, float* angles, uint32_t count) {
    FillBeamAnglesFor(g_mapOpenArcDeg2Idx_KX310A, header, angles, count);
}
void FillBeamAngles_KX310B(const PingParamHeader& header, float* angles, uint32_t count) {
    FillBeamAnglesFor(g_mapOpenArcDeg2Idx_KX310B, header, angles, count);
}

float SoundSpeedOrDefault(float soundSpeed) { return soundSpeed < 1e-7f ? 1500.0f : soundSpeed; }

void ComputeBeamGeometry(const PingParamHeader& h, const float* angles, uint32_t count, float* gateMin,
                         float* gateMax) {
    constexpr float kDeg = 0.0174532925199433f;
    const float c = SoundSpeedOrDefault(h.soundSpeed);
    const float tMax = h.rangeM * 2.0f / c;
    const float tMinGate = h.minRangeGateM * 2.0f / c;
    const float tMaxGate = h.maxRangeGateM * 2.0f / c;
    const float k = std::cos(static_cast<float>(h.depthGateAngle) * kDeg);
    const float low = h.lowGateM * 2.0f / c * k;
    const float deep = h.deepGateM * 2.0f / c * k;

    // A beam along the gate line keeps the previous beam's gate times.
    float g1 = 0.0f, g2 = 0.0f;
    const uint32_t n = std::min(count, kBeamAngleCount);
    for (uint32_t i = 0; i < n; ++i) {
        const float a = std::cos((static_cast<float>(h.depthGateAngle) + angles[i]) * kDeg);
        if (std::fabs(a) > 1e-7f) {
            g1 = low / a;
            g2 = deep / a;
        }
        gateMin[i] = (g1 < 0.0f || g1 > tMax) ? tMax : std::max(g1, tMinGate);
        if (g2 < 0.0f) gateMax[i] = tMaxGate;
        else if (g2 <= tMax && g2 <= tMaxGate) gateMax[i] = g2;
        else if (g2 > tMax) gateMax[i] = tMax;
        else gateMax[i] = tMaxGate;
    }
}
