// Where the fan lies in the fan rectangle and everything placed on it: the
// sector case and layout, the colour bar, the transducer glyph, the range
// scale, the detection pixels and limit curves, the gate lines, and the
// cursor transforms.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/DisMoPro.h"
#include "platform/FloatConv.h"

namespace display {

// Refilled by every BuildRangeScale call with the range, mark rows and depths, step and first
// tick, so the latest scale can be read without a CDisMoPro instance.
RangeScaleShare g_rangeScaleShare;

namespace {

constexpr double kPi = std::numbers::pi;
// An angle must clear a band boundary by at least this much to count as inside, so an angle
// exactly on a boundary lands in neither band.
constexpr double kEps = 1e-16;

int32_t Trunc(double v) { return platform::SaturatingCast<int32_t>(v); }

// Integer rounding up (or down) that counts a value within 1e-10 of an
// integer as that integer.
double CeilNear(double v) {
    const double r = std::round(v);
    // Example: 2.00000000001 is within 1e-10 of 2 and returns 2, where ceil would give 3; 2.3
    // returns 3.
    return std::fabs(v - r) < 1e-10 ? r : std::ceil(v);
}
double FloorNear(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 1e-10 ? r : std::floor(v);
}

}  // namespace

CDisMoPro::CDisMoPro() {
    gateSegment1.clear();
    gateSegment2.clear();
    autoGateSegment1.clear();
    autoGateSegment2.clear();
    UpdateColourPixels();
}

void CDisMoPro::UpdateColourPixels() {
    // Setting the top byte makes each entry an opaque ARGB pixel; this must rerun whenever
    // colourMap changes.
    for (uint32_t i = 0; i < kColourCount; ++i) colourPixels[i] = colourMap[i] | 0xFF000000u;
}

// Sorts the fan into one of twelve cases by which quarter-turn band holds the shifted first angle
// and which holds the shifted last one. With no angles it returns at once; a pair matching no case
// leaves sectorCase unchanged.
void CDisMoPro::ClassifySector() {
    if (beamAngles == nullptr || angleCount == 0) return;
    // Angles are from the vertical, so the shift puts a straight-down beam at 3π/2, where cos
    // gives x to the right and -sin gives y downward.
    firstAngleShifted = static_cast<float>(beamAngles[0] + 3.0 * kPi / 2.0);
    lastAngleShifted = static_cast<float>(beamAngles[angleCount - 1] + 3.0 * kPi / 2.0);
    const double a = firstAngleShifted, b = lastAngleShifted;
    const auto in = [](double v, double lo, double hi, bool loStrict, bool hiStrict) {
        const bool aboveLo = loStrict ? v - lo > kEps : v - lo >= kEps;
        const bool belowHi = hiStrict ? hi - v > kEps : hi - v >= kEps;
        return aboveLo && belowHi;
    };
    const double h = kPi / 2, p = kPi, t = 3 * kPi / 2, f = 2 * kPi, g = 5 * kPi / 2;
    // Example: beams from -π/4 to π/4 shift to a ≈ 3.93 in (π, 3π/2) and b ≈ 5.50 in (3π/2, 2π),
    // so this branch gives case 5.
    if (in(a, h, p, false, true)) {
        if (b - a > kEps && p - b >= kEps) sectorCase = 0;
        else if (in(b, p, t, true, false)) sectorCase = 1;
        else if (in(b, t, f, true, false)) sectorCase = 2;
        else if (in(b, f, g, true, false)) sectorCase = 3;
    } else if (in(a, p, t, false, true)) {
        if (b - a > kEps && t - b >= kEps) sectorCase = 4;
        else if (in(b, t, f, true, false)) sectorCase = 5;
        else if (in(b, f, g, true, false)) sectorCase = 6;
        else if (in(b, h, p, false, false)) sectorCase = 7;
    } else if (in(a, t, f, false, true)) {
        if (b - a > kEps && f - b >= kEps) sectorCase = 8;
        else if (in(b, f, g, true, false)) sectorCase = 9;
        else if (in(b, h, p, false, false)) sectorCase = 10;
        else if (in(b, p, t, true, false)) sectorCase = 11;
    }
}

// Gives the fan's bounding box [left, top, right, bottom] at unit radius, with the apex at the
// origin and y down; for case 5 above it is about {-0.707, 0, 0.707, 1}. Other cases return and
// keep the previous layout.
void CDisMoPro::ComputeSectorBounds() {
    const double a = firstAngleShifted, b = lastAngleShifted;
    float box[4];
    switch (sectorCase) {
        case 2: box[0] = -1; box[1] = static_cast<float>(-std::sin(a)); box[2] = static_cast<float>(std::cos(b)); box[3] = 1; break;
        case 4: box[0] = -1; box[1] = 0; box[2] = 0; box[3] = 1; break;
        case 5: box[0] = static_cast<float>(std::cos(a)); box[1] = 0; box[2] = static_cast<float>(std::cos(b)); box[3] = 1; break;
        case 6: box[0] = static_cast<float>(std::cos(a)); box[1] = static_cast<float>(-std::sin(b)); box[2] = 1; box[3] = 1; break;
        case 8: box[0] = 0; box[1] = 0; box[2] = 1; box[3] = 1; break;
        case 9: box[0] = 0; box[1] = static_cast<float>(-std::sin(b)); box[2] = 1; box[3] = 1; break;
        default: return;
    }
    LayoutSector(box);
}

void CDisMoPro::LayoutSector(const float unitBox[4]) {
    const double r = 1.0, cx = 0.0, cy = 0.0;
    const double a = firstAngleShifted, b = lastAngleShifted;
    const double mx = (unitBox[0] + unitBox[2]) * 0.5, my = (unitBox[1] + unitBox[3]) * 0.5;
    double box[4] = {unitBox[0] - mx, unitBox[1] - my, unitBox[2] - mx, unitBox[3] - my};
    double centre[2] = {cx - mx, cy - my};
    double first[2] = {std::cos(a) * r + cx - mx, cy - std::sin(a) * r - my};
    double last[2] = {std::cos(b) * r + cx - mx, cy - std::sin(b) * r - my};
    const double W = fanRect.Width(), H = fanRect.Height();
    const double bw = box[2] - box[0], bh = box[3] - box[1];
    if (bw <= 0.0 || bh <= 0.0 || H <= 0.0) return;
    // The tighter side decides. Example: the case 5 box, 1.414 × 1, in a 760 × 560 rect gives
    // 1.357 - 1.414 < 0, so s = 760 / 1.414 ≈ 537.4; with my = 0.5 the apex lands near (380, 11.3)
    // relative to fanRect.
    const double s = (W / H - bw / bh >= 1e-7) ? H / bh : W / bw;
    const auto place = [&](double (&pt)[2]) {
        pt[0] = pt[0] * s + W * 0.5;
        pt[1] = pt[1] * s + H * 0.5;
    };
    place(first);
    place(last);
    place(centre);
    for (int i = 0; i < 4; ++i) box[i] = box[i] * s + ((i % 2 == 0) ? W : H) * 0.5;
    for (int i = 0; i < 4; ++i) unitBounds[i] = static_cast<float>(box[i]);
    boxCentre[0] = static_cast<float>(centre[0]);
    boxCentre[1] = static_cast<float>(centre[1]);
    apexF[0] = boxCentre[0];
    apexF[1] = boxCentre[1];
    apexX = Trunc(centre[0]);
    apexY = Trunc(centre[1]);
    // Two pixels under the scaled unit radius, keeping the arc just inside the box edge.
    radiusF = static_cast<float>(r * s - 2.0);
    radius = Trunc(radiusF);
    firstEdgeEndF[0] = static_cast<float>(first[0]);
    firstEdgeEndF[1] = static_cast<float>(first[1]);
    lastEdgeEndF[0] = static_cast<float>(last[0]);
    lastEdgeEndF[1] = static_cast<float>(last[1]);
    firstEdgeEnd = {Trunc(first[0]), Trunc(first[1])};
    lastEdgeEnd = {Trunc(last[0]), Trunc(last[1])};
    sectorBoxF[0] = static_cast<float>(centre[0] - radiusF);
    sectorBoxF[1] = static_cast<float>(centre[1] - radiusF);
    sectorBoxF[2] = static_cast<float>(centre[0] + radiusF);
    sectorBoxF[3] = static_cast<float>(centre[1] + radiusF);
    for (int i = 0; i < 4; ++i) sectorBox[i] = Trunc(sectorBoxF[i]);
    firstAngle = static_cast<float>(a - 3.0 * kPi / 2.0);
    lastAngle = static_cast<float>(b - 3.0 * kPi / 2.0);
}

// Spreads 1024 colour indices over the bar height, one full-width row each, with the highest index
// at the top. Example: h = 512 gives k = 2, so row 0 takes colourPixels[1023] and row 511 takes
// colourPixels[1].
void CDisMoPro::BuildColourBarImage() {
    const int32_t w = colourBarRect.Width(), h = colourBarRect.Height();
    if (w < 0 || h <= 0) return;
    colourBarImage.assign(static_cast<size_t>(w) * h, 0);
    const float k = 1024.0f / static_cast<float>(h);
    for (int32_t i = 0; i < h; ++i) {
        const int32_t index = std::clamp(Trunc(static_cast<float>(i) * k), 0, 1023);
        std::fill_n(colourBarImage.begin() + static_cast<size_t>(i) * w, w, colourPixels[1023 - index]);
    }
}

// Places the transducer glyph in client pixels, turned by tiltAngle degrees: two 40-pixel bars,
// one through the apex and one 15 pixels off along the perpendicular (straight up at tilt 0). View
// mode 0 puts it one pixel above the apex; other modes put it 16 pixels below the fan's bottom.
void CDisMoPro::BuildProbeGlyph() {
    const int32_t x = apexX + fanRect.left;
    const int32_t y = viewMode == 0 ? fanRect.top - 1 + apexY : fanRect.top + 16 + radius + apexY;
    const double alpha = tiltAngle * kPi / 180.0, c = std::cos(alpha), s = std::sin(alpha);
    const Point bar1a{Trunc(x - 20 * c), Trunc(y - 20 * s)}, bar1b{Trunc(x + 20 * c), Trunc(y + 20 * s)};
    const Point bow{Trunc(x + 15 * s), Trunc(y - 15 * c)};
    const Point bar2a{Trunc(bow.x - 20 * c), Trunc(bow.y - 20 * s)}, bar2b{Trunc(bow.x + 20 * c), Trunc(bow.y + 20 * s)};
    const Point front{Trunc(x + 7 * s), Trunc(y - 7 * c)};
    // BuildRangeScale copies word 1, the glyph's y, so this step must run before it.
    const int32_t words[15] = {x,       y,       bar1a.x, bar1a.y, bar2a.x, bar2a.y, bar1b.x, bar1b.y,
                               bar2b.x, bar2b.y, bow.x,   bow.y,   front.x, front.y, 7};
    std::copy(std::begin(words), std::end(words), probeGlyph);
}

// Picks a step of 0.1, 0.2, 0.5 or 1 times a power of ten for about hint/100 intervals, at most
// 10. Example: hint 537 over 0 to 100 gives n = 5, raw 20, e = 2 and q = 0.2, so step 20, first 0,
// count 6. A hint under 100 or an empty span returns a default NiceTicks.
NiceTicks CDisMoPro::ComputeNiceTicks(int32_t hint, double min, double max) {
    NiceTicks out;
    const int32_t n = hint / 100 < 11 ? hint / 100 : 10;
    if (n < 1 || max - min < 1e-10) return out;
    const double raw = (max - min) / n;
    const double e = CeilNear(std::log10(raw));
    const double q = raw / std::pow(10.0, e);
    const double mantissa = q < 0.15 ? 0.1 : q < 0.35 ? 0.2 : q < 0.75 ? 0.5 : 1.0;
    out.step = std::pow(10.0, e) * mantissa;
    const double firstIndex = CeilNear(min / out.step);
    const double lastIndex = FloorNear(max / out.step);
    out.count = Trunc(lastIndex - firstIndex + 1);
    out.first = firstIndex * out.step;
    return out;
}

void CDisMoPro::BuildRangeScale() {
    RangeScaleShare& share = g_rangeScaleShare;
    share.range = range;
    std::fill(std::begin(share.markY), std::end(share.markY), 0);
    std::fill(std::begin(share.markDepth), std::end(share.markDepth), 0.0f);
    const NiceTicks ticks = ComputeNiceTicks(radius, 0.0, range);
    const double step = ticks.count > 0 ? ticks.step : 0.0, first = ticks.count > 0 ? ticks.first : 0.0;
    if (ticks.count >= 2 && ticks.count <= 49) {
        // The tick at first is skipped, and so is the last one when it reaches the range. Step 20
        // with count 6 gives tickCount 5; 5 × 20 meets range 100, which leaves marks at 20, 40, 60
        // and 80.
        tickCount = static_cast<uint32_t>(ticks.count - 1);
        if (range - (tickCount * step + first) < 1e-7) --tickCount;
        for (uint32_t m = 1; m <= tickCount; ++m) tickValue[m - 1] = static_cast<float>(m * step + first);
    } else {
        tickCount = 1;
        tickValue[0] = 0.0f;
    }
    const bool halfRange = !(ticks.count >= 2 && ticks.count <= 49);
    if (viewMode == 0) {
        scaleAxis[0] = {apexX, apexY};
        scaleAxis[1] = {apexX, apexY + radius};
        const double T = range * 2.0 / soundSpeed;
        for (uint32_t m = 0; m < tickCount; ++m) {
            const double depth = halfRange ? range * 0.5 : tickValue[m];
            // Time over T cancels to depth / range × radius: depth 40 of range 100 with radius 537
            // lands 214.8 rows below the apex, then is truncated.
            const int32_t y = Trunc((depth * 2.0 / soundSpeed) / T * radius + apexY);
            tickLeft[m] = {apexX - 35, y};
            tickRight[m] = {apexX + 35, y};
            share.markY[m] = y;
            share.markDepth[m] = tickValue[m];
        }
    } else {
        // Other modes centre the rings on the fan's bottom point, the same origin
        // PixelToRangeAngle uses; ringBox holds left, top, width and height.
        const double yb = apexY + radius;
        for (uint32_t m = 0; m < tickCount; ++m) {
            const double v = halfRange ? range * 0.5 : tickValue[m];
            const double r = range > 0.0f ? v / range * radius : 0.0;
            ringBox[m][0] = Trunc(apexX - r);
            ringBox[m][1] = Trunc(yb - r);
            ringBox[m][2] = Trunc(2 * r);
            ringBox[m][3] = Trunc(2 * r);
            ringFirstEnd[m] = {Trunc(std::sin(firstAngle) * r + apexX), Trunc(yb - std::cos(firstAngle) * r)};
            ringLastEnd[m] = {Trunc(std::sin(lastAngle) * r + apexX), Trunc(yb - std::cos(lastAngle) * r)};
        }
    }
    share.tickCount = static_cast<int32_t>(tickCount);
    share.apexBottomY = apexY + radius;
    share.glyphCentreY = probeGlyph[1];
    share.step = step;
    share.first = first;
}

void CDisMoPro::BuildDetectionPoints() {
    // This return comes before the limit counts are reset, so earlier limit curves remain.
    if (range < 1e-7f || soundSpeed == 0.0f) return;
    limitCount1 = limitCount2 = 0;
    if (detections == nullptr || beamAngles == nullptr || angleCount == 0) return;
    const float T = range * 2.0f / soundSpeed;
    const auto pixelOf = [&](double sn, double cs, float time) -> Point {
        if (time < T) {
            const double d = time / T * radius;
            return {Trunc(sn * d) + apexX, Trunc(cs * d) + apexY};
        }
        return {apexX, apexY - 500};
    };
    const uint32_t n = std::min({detectionCount, detectionTotal, static_cast<uint32_t>(kMaxDetectionBeams),
                                 static_cast<uint32_t>(detectionPixels.size())});
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t b = std::min(detections[i].beam, angleCount - 1);
        beamSin[i] = std::sin(beamAngles[b]);
        beamCos[i] = std::cos(beamAngles[b]);
        detectionPixels[i] = pixelOf(beamSin[i], beamCos[i], detections[i].time);
        detectionClass[i] = detections[i].quality;
        // A point is added only for a time inside the range and while the curve has room, so a
        // count can end below n.
        const auto limitPoint = [&](const float* times, std::vector<Point>& curve, uint32_t& count) {
            if (times == nullptr || count >= curve.size() || !(times[i] < T)) return;
            curve[count++] = {Trunc(beamSin[i] * times[i] / T * radius) + apexX,
                              Trunc(beamCos[i] * times[i] / T * radius) + apexY};
        };
        limitPoint(limitTimes1, limitCurve1, limitCount1);
        limitPoint(limitTimes2, limitCurve2, limitCount2);
    }
    if (setCount == 0 || n == 0) return;
    // Later records repeat the first set's beams in blocks of n and reuse their sine and cosine;
    // for example, n = 10 with 30 records gives two more sets. Classes and limit points come from
    // the first set only.
    const uint32_t sets = (detectionTotal - n) / n;
    for (uint32_t j = 1; j <= sets; ++j) {
        for (uint32_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(j) * n + i;
            if (k >= detectionPixels.size()) return;
            detectionPixels[k] = pixelOf(beamSin[i], beamCos[i], detections[k].time);
        }
    }
}

// Gate line y = slope·x + intercept in a y-up frame with the apex at the origin, slope tan(-tilt)
// and intercept -depth. Exactly ±90° has no finite slope, so the function returns false.
bool CDisMoPro::LineFromTilt(int32_t tiltDeg, float depth, float line[2]) {
    line[1] = -depth;
    if (-tiltDeg == 90 || -tiltDeg == -90) {
        line[0] = 0.0f;
        return false;
    }
    line[0] = static_cast<float>(std::tan(-tiltDeg * kPi / 180.0));
    return true;
}

// Each edge is the line through the apex with slope tan(θ + 90°) in the y-up frame, and hits come
// back with y pointing down. Example: θ = -45° gives slope 1, which meets a level line at depth 60
// at x = -60, y = 60.
void CDisMoPro::IntersectLineWithEdges(bool valid, const float line[2], Hit& first, Hit& last) const {
    const auto edge = [&](float angle, Hit& hit) {
        hit = Hit{};
        if (!valid) return;
        const double phi = angle * 180.0 / kPi + 90.0;
        for (double vertical : {-270.0, -90.0, 90.0, 270.0}) {
            if (std::fabs(phi - vertical) < 1e-7) {
                hit = {true, 0.0f, -line[1]};
                return;
            }
        }
        const double m = std::tan(phi * kPi / 180.0);
        if (std::fabs(m - line[0]) < 1e-7) return;
        const double x = line[1] / (m - line[0]);
        hit = {true, static_cast<float>(x), static_cast<float>(-(m * x))};
    };
    edge(firstAngle, first);
    edge(lastAngle, last);
}

// Solves the line against x² + y² = rho², with a as the left root and y pointing down. Example: a
// level line at depth 60 with rho 100 gives D = 25600 and hits at x = ±80, y = 60.
void CDisMoPro::IntersectLineWithArc(const float line[2], float rho, Hit& a, Hit& b) {
    a = b = Hit{};
    const double slope = line[0], icpt = line[1];
    const double A = slope * slope + 1, B = 2 * slope * icpt;
    const double D = B * B - 4 * A * (icpt * icpt - static_cast<double>(rho) * rho);
    if (D <= 1e-16 || std::fabs(A) < 1e-16) return;
    double x1 = (-B + std::sqrt(D)) / (2 * A), x2 = (-B - std::sqrt(D)) / (2 * A);
    if (x2 < x1) std::swap(x1, x2);
    a = {true, static_cast<float>(x1), static_cast<float>(-(slope * x1 + icpt))};
    b = {true, static_cast<float>(x2), static_cast<float>(-(slope * x2 + icpt))};
}

// Each end uses the edge hit when it lies between that edge's far end and the apex column, and the
// arc hit otherwise. Example with beams at ±45° and range 100: at depth 60 the edge hit -60 lies
// in (-70.7, 0); at depth 90 the edge hit -90 does not, so the arc point x ≈ -43.6 is used.
void CDisMoPro::BuildGateSegment(float depth, std::vector<GateSegment>& out, float line[2]) {
    const bool valid = LineFromTilt(Trunc(gateTilt), depth, line);
    Hit e1, e2, a1, a2;
    IntersectLineWithEdges(valid, line, e1, e2);
    IntersectLineWithArc(line, range, a1, a2);
    const float sinFirst = std::sin(firstAngle) * range, sinLast = std::sin(lastAngle) * range;
    const Hit& left = (e1.found && sinFirst < e1.x && e1.x < 0.0f) ? e1 : a1;
    const Hit& right = (e2.found && 0.0f < e2.x && e2.x < sinLast) ? e2 : a2;
    const double k = static_cast<double>(radius) / range;
    GateSegment seg;
    seg.kind = 0;
    seg.x1 = Trunc(left.x * k + apexX);
    seg.y1 = Trunc(left.y * k + apexY);
    seg.x2 = Trunc(right.x * k + apexX);
    seg.y2 = Trunc(right.y * k + apexY);
    out.clear();
    out.push_back(seg);
}

void CDisMoPro::BuildGateLines() {
    if (range < 1e-7f) return;
    float line[2];
    BuildGateSegment(gateDepth1, gateSegment1, line);
    BuildGateSegment(gateDepth2, gateSegment2, line);
}

void CDisMoPro::BuildAutoGateLines() {
    if (range < 1e-7f) return;
    BuildGateSegment(autoGateDepth1, autoGateSegment1, autoGateLine1);
    BuildGateSegment(autoGateDepth2, autoGateSegment2, autoGateLine2);
}

// Binary search of ascending t over [lo, hi] for the entry nearest v, with ties going to lo: t =
// {0, 1, 2, 3} and v = 1.4 narrow to 1 and 2 and return 1. A value outside the span returns the
// near end.
int32_t CDisMoPro::FindNearestIndex(const float* t, int32_t lo, int32_t hi, float v) {
    if (t == nullptr || lo > hi) return -1;
    if (v < t[lo]) return lo;
    if (v > t[hi]) return hi;
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        if (t[mid] < v) lo = mid;
        else hi = mid;
    }
    return std::fabs(v - t[lo]) > std::fabs(t[hi] - v) ? hi : lo;
}

// Gives metres across and down from the apex; fanRect's offset is removed because layout
// coordinates are relative to it. A zero radius keeps the previous values.
void CDisMoPro::PixelToMetres(int32_t x, int32_t y) {
    if (radius == 0) return;
    const float k = range / static_cast<float>(radius);
    cursorMetres[0] = static_cast<float>(x - apexX - fanRect.left) * k;
    cursorMetres[1] = static_cast<float>(y - apexY - fanRect.top) * k;
}

void CDisMoPro::PixelToRangeAngle(int32_t x, int32_t y) {
    if (radius == 0) return;
    const float k = range / static_cast<float>(radius);
    const int32_t ax = apexX + fanRect.left, ay = apexY + fanRect.top + radius;
    // Measures from the fan's bottom point, which is the ring centre in non-zero view modes; a
    // point on or below that row is ignored, which keeps dy negative.
    if (y >= ay) return;
    const double dy = y - ay, dx = x - ax;
    if (dx == 0) {
        cursorRangeAngle[1] = 0.0f;
        cursorRangeAngle[0] = static_cast<float>(std::fabs(dy) * k);
    } else {
        // Right of centre is positive: dx = 100 and dy = -100 give 45° and 141.4 pixels times
        // range / radius.
        cursorRangeAngle[1] = static_cast<float>(std::atan(-dx / dy) * 180.0 / kPi);
        cursorRangeAngle[0] = static_cast<float>(std::sqrt(dx * dx + dy * dy) * k);
    }
}

void CDisMoPro::GetScaleFactors(float& metresPerPixel, float& pixelsPerMetre) const {
    metresPerPixel = radius != 0 ? range / static_cast<float>(radius) : 0.0f;
    pixelsPerMetre = range != 0.0f ? static_cast<float>(radius) / range : 0.0f;
}

}  // namespace display
