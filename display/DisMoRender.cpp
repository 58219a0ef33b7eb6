// The fan image: the pixel map (which range bin and beam each fan pixel
// shows), built once per geometry, and the per-ping rendering of the ping's
// samples through it in the colour map.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "display/DisMoPro.h"
#include "platform/FloatConv.h"

namespace display {

// A 256-entry ascending table indexed by one sample byte; the linear and power mappers read every
// ping sample through it, while the decibel mapper uses the raw byte.
const uint16_t kSampleDecode[256] = {
    16,    17,    17,    18,    18,    19,    19,    20,    21,    21,    22,    23,    24,    24,    25,    26,
    27,    28,    29,    30,    31,    32,    33,    34,    35,    36,    37,    39,    40,    41,    43,    44,
    45,    47,    49,    50,    52,    53,    55,    57,    59,    61,    63,    65,    67,    69,    72,    74,
    77,    79,    82,    84,    87,    90,    93,    96,    99,    103,   106,   110,   113,   117,   121,   125,
    129,   133,   138,   142,   147,   152,   157,   162,   168,   173,   179,   185,   191,   197,   204,   210,
    217,   225,   232,   240,   248,   256,   264,   273,   282,   292,   301,   311,   322,   332,   343,   355,
    366,   379,   391,   404,   418,   431,   446,   460,   476,   492,   508,   525,   542,   560,   579,   598,
    618,   638,   659,   681,   704,   727,   751,   776,   802,   828,   856,   884,   914,   944,   975,   1007,
    1041,  1075,  1111,  1148,  1186,  1225,  1266,  1308,  1351,  1396,  1442,  1490,  1539,  1591,  1643,  1698,
    1754,  1812,  1872,  1934,  1998,  2065,  2133,  2204,  2277,  2353,  2431,  2511,  2594,  2680,  2769,  2861,
    2956,  3054,  3155,  3260,  3368,  3480,  3595,  3714,  3837,  3965,  4096,  4232,  4372,  4517,  4667,  4822,
    4981,  5147,  5317,  5494,  5676,  5864,  6058,  6259,  6467,  6681,  6903,  7131,  7368,  7612,  7865,  8125,
    8395,  8673,  8961,  9258,  9565,  9882,  10210, 10548, 10898, 11259, 11632, 12018, 12417, 12828, 13254, 13693,
    14147, 14616, 15101, 15601, 16119, 16653, 17205, 17776, 18365, 18974, 19603, 20253, 20925, 21619, 22335, 23076,
    23841, 24631, 25448, 26292, 27164, 28064, 28995, 29956, 30949, 31976, 33036, 34131, 35263, 36432, 37640, 38888,
    40177, 41510, 42886, 44308, 45777, 47295, 48863, 50483, 52157, 53886, 55673, 57519, 59426, 61396, 63432, 65535,
};

namespace {

constexpr double kPi = std::numbers::pi;
// Multiplying radians by kDeg gives degrees. With the ×100 in LookupBeam and in the builders'
// base, angles become hundredths of a degree, which is how the angle lookup table is indexed.
constexpr double kDeg = 180.0 / kPi;

// Every pixel coordinate, bin, span and colour-bar label in this file is converted to an integer
// through this one helper.
int32_t Trunc(double v) { return platform::SaturatingCast<int32_t>(v); }

// A colour index truncated and clamped to 0..1023; NaN gives 0.
inline uint32_t ColourIndex(float v) {
    // The negated test also catches NaN, since every comparison with NaN is false. Examples: -3.2
    // gives 0, 512.9 gives 512, 1500 gives 1023.
    if (!(v >= 0.0f)) return 0;
    if (v >= 1023.0f) return 1023;
    return static_cast<uint32_t>(v);
}
// Used by the power mapper, whose product is formed in double, so the value is clamped before any
// narrowing to an integer.
inline uint32_t ColourIndex(double v) {
    if (!(v >= 0.0)) return 0;
    if (v >= 1023.0) return 1023;
    return static_cast<uint32_t>(v);
}

// The TVG factor of each code up to 500: 10^(code / 100).
const std::array<float, 501> kTvgFactor = [] {
    std::array<float, 501> t{};
    // Each factor is computed in double and then stored as float. Code 0 gives 1, code 100 gives
    // 10 and code 500 gives 1e5.
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(std::pow(10.0, static_cast<double>(i) / 100.0));
    return t;
}();

// S = 0.9 S + 0.1 p in double precision, kept as float.
void Smooth(float& state, float p) { state = static_cast<float>(0.9 * state + 0.1 * p); }

}  // namespace

// Appends one pixel record to the four parallel vectors mapX, mapY, mapBin and mapSample, which
// are always pushed together and so stay the same length. The bin is trunc(dist·k), where k is
// range bins per pixel of radius. The sample index is bin·beamCount + beam, so samples are read
// bin-major with beamCount samples per bin. Example: beamCount 256, bin 10 and beam 5 give sample
// 2565.
void CDisMoPro::AppendMapEntry(int32_t x, int32_t y, double dist, double k, uint32_t beam) {
    // Pixels outside the fan image, and entries beyond its size, are left out,
    // so the map never writes outside the image whatever the geometry.
    if (x < 0 || y < 0 || x >= fanRect.Width() || y >= fanRect.Height()) return;
    // The cap counts entries, not distinct pixels: BuildPixelMapLookupC appends the apex pixel
    // twice, so a map can hold more entries than the image has pixels.
    if (mapX.size() >= static_cast<size_t>(fanRect.Width()) * fanRect.Height() + fanRect.Width() + 1) return;
    // A negative product, or NaN, truncates to 0 at most, so the bin is never negative.
    const int32_t bin = std::max(Trunc(dist * k), 0);
    // Beams past the last one are clamped to beamCount - 1. With beamCount 0 every entry gets beam
    // 0, and therefore sample 0.
    const uint32_t b = beamCount > 0 ? std::min(beam, beamCount - 1) : 0;
    mapX.push_back(static_cast<int16_t>(x));
    mapY.push_back(static_cast<int16_t>(y));
    mapBin.push_back(bin);
    // The product is formed in 64 bits so it cannot wrap. It saturates to INT32_MAX, which
    // MapEntries then treats as past the ping's samples whenever the ping holds fewer samples than
    // that.
    const int64_t sample = static_cast<int64_t>(bin) * beamCount + b;
    mapSample.push_back(sample > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sample));
}

// The index is the angle in hundredths of a degree, offset by base. Example: with base 6000, -60°
// gives entry 0, 0° gives entry 6000, and 75° gives 13500, which is clamped to the table's last
// entry if the table is shorter.
uint32_t CDisMoPro::LookupBeam(double angleDeg, int32_t base) const {
    int32_t index = Trunc(angleDeg * 100.0) + base;
    if (index < 0) index = 0;
    // An empty table maps every angle to beam 0.
    if (angleLookupCount == 0) return 0;
    if (static_cast<uint32_t>(index) >= angleLookupCount) index = static_cast<int32_t>(angleLookupCount - 1);
    return angleLookup[index];
}

// Only sectorCase 2, 5 and 6 rebuild the map; any other value leaves the previous map and
// pixelCount in place. The guard matters because every builder divides by soundSpeed and by radius
// when it forms k. Each builder clears the map only after passing its own checks, so a failed
// check also keeps the old map.
void CDisMoPro::BuildPixelMap() {
    if (radius <= 0 || soundSpeed == 0.0f) return;
    switch (sectorCase) {
        case 2: BuildPixelMapLookupA(); break;
        case 5: BuildPixelMapUniform(); break;
        case 6: BuildPixelMapLookupC(); break;
        default: break;
    }
}

// Fills a fan that lies wholly below the apex. First the apex entry is added. Then rows dy =
// 1..E-1 are added, bounded by straight edges whose half-width grows linearly from 0 to
// R·sin(lastAngle) at dy = E. Finally rows E..R are added, bounded by the arc of radius R.
void CDisMoPro::BuildPixelMapUniform() {
    if (lastAngle < 1e-7f) return;
    mapX.clear(), mapY.clear(), mapBin.clear(), mapSample.clear();
    const int32_t R = radius, ax = apexX, ay = apexY;
    // Bins per pixel: 2·range/soundSpeed is the two-way time to full range, times sampleRate gives
    // the bins to full range, and dividing by R gives bins per pixel. Example: 100 m, 1500 m/s and
    // 10 kHz give 1333.3 bins; with R = 400 that is k ≈ 3.33, so a pixel 120 px from the apex
    // reads bin 400.
    const float kf = (range * 2.0f / soundSpeed) * sampleRate / static_cast<float>(R);
    const double k = kf;
    const double t1 = firstAngle, t2 = lastAngle;
    const double N = beamCount;
    const int32_t E = Trunc(std::cos(t1) * R);
    const double w = R * std::sin(t2);
    // Maps the angular span onto N - 1 beam steps. A zero span gives a factor of 0, so
    // uniform-angle pixels all get beam 0.
    const double angleFactor = std::fabs(t2 - t1) <= 1e-7 ? 0.0 : (N - 1) / (t2 - t1);
    const auto beamOf = [&](int32_t dx, int32_t dy, double h) -> uint32_t {
        // Adding 0.5 before truncation rounds to the nearest beam. In uniform-angle mode the beam
        // follows the pixel's angle, so with t1 = -1, t2 = 1 and N = 257, a pixel straight below
        // (dx = 0) gives 128.5 and so beam 128. Otherwise the beam follows the pixel's position
        // across the row: dx = -h gives 0, dx = h gives N - 1, and h ≤ 0 gives the centre beam.
        const double v = uniformAngle ? (std::atan(static_cast<double>(dx) / dy) - t1) * angleFactor + 0.5
                                      : (h > 0.0 ? (dx + h) * (N - 1) / (2 * h) + 0.5 : (N - 1) * 0.5 + 0.5);
        return static_cast<uint32_t>(std::max(Trunc(v), 0));
    };
    // The apex is added on its own because both row loops start at dy = 1, which keeps dx/dy free
    // of a division by zero.
    AppendMapEntry(ax, ay, 0.0, k, beamCount / 2);
    for (int32_t dy = 1; dy <= E - 1; ++dy) {
        const double h = dy * w / E;
        const int32_t span = Trunc(h);
        for (int32_t dx = -span; dx <= span; ++dx)
            AppendMapEntry(ax + dx, ay + dy, std::sqrt(double(dx) * dx + double(dy) * dy), k, beamOf(dx, dy, h));
    }
    // This loop starts where the straight-edge rows stopped. When E ≤ 1 the first loop adds
    // nothing and this one starts at row 1.
    for (int32_t dy = std::max(E, 1); dy <= R; ++dy) {
        const double h = std::tan(t2) * dy;
        const int32_t span = Trunc(std::sqrt(double(R) * R - double(dy) * dy));
        for (int32_t dx = -span; dx <= span; ++dx)
            AppendMapEntry(ax + dx, ay + dy, std::sqrt(double(dx) * dx + double(dy) * dy), k, beamOf(dx, dy, h));
    }
    // MapEntries reads at most pixelCount entries, so pixelCount must be set after every rebuild.
    pixelCount = static_cast<uint32_t>(mapX.size());
}

// Fills a fan whose port edge reaches above the apex. A = -sin(firstAngle + 90°)·R is the number
// of rows above the apex. Example: firstAngle = -120° gives phi = -30° and A = R/2. Each of those
// rows runs from the left arc to the first edge's line, and at m = A it ends at -0.866R, which is
// the edge's outer end.
void CDisMoPro::BuildPixelMapLookupA() {
    if (std::fabs(firstAngle) < 1e-7f || lastAngle < 1e-7f || searchAngles == nullptr || angleLookup == nullptr) return;
    mapX.clear(), mapY.clear(), mapBin.clear(), mapSample.clear();
    const int32_t R = radius, ax = apexX, ay = apexY;
    const double k = (range * 2.0f / soundSpeed) * sampleRate / static_cast<float>(R);
    // The offset the angle table was built with in RebuildAngleLookup, so that the first search
    // angle lands on entry 0.
    const int32_t base = Trunc(std::fabs(searchAngles[0] * kDeg * 100.0));
    const double phi = firstAngle + kPi / 2;
    const int32_t A = Trunc(-std::sin(phi) * R);
    const int32_t E = Trunc(std::cos(lastAngle) * R);
    const double Ediv = E < 1 ? 1.0 : E;
    for (int32_t m = A; m >= 1; --m) {
        const int32_t from = -Trunc(std::sqrt(double(R) * R - double(m) * m));
        const int32_t to = Trunc(-m * std::cos(phi) * R / A);
        for (int32_t dx = from; dx <= to; ++dx) {
            // dx is negative here, so atan(m/dx) lies in (-90°, 0°) and theta in (-180°, -90°).
            // Example: dx = -m gives -45° - 90° = -135°.
            const double theta = (std::atan(m / static_cast<double>(dx)) - kPi / 2) * kDeg;
            AppendMapEntry(ax + dx, ay - m, std::sqrt(double(dx) * dx + double(m) * m), k, LookupBeam(theta, base));
        }
    }
    // The apex row from the left rim to the apex itself, all on the -90° beam.
    for (int32_t dx = -R; dx <= 0; ++dx) AppendMapEntry(ax + dx, ay, std::abs(dx), k, LookupBeam(-90.0, base));
    // Rows below the apex run from the left arc to the last edge's line, which at dy = E reaches
    // R·sin(lastAngle). Ediv only keeps the division defined, because the loop is empty whenever E
    // < 1.
    for (int32_t dy = 1; dy <= E - 1; ++dy) {
        const int32_t from = -Trunc(std::sqrt(double(R) * R - double(dy) * dy));
        const int32_t to = Trunc(dy * std::sin(lastAngle) * R / Ediv);
        for (int32_t dx = from; dx <= to; ++dx)
            AppendMapEntry(ax + dx, ay + dy, std::sqrt(double(dx) * dx + double(dy) * dy), k,
                           LookupBeam(std::atan(static_cast<double>(dx) / dy) * kDeg, base));
    }
    // Rows E..R take the full circle width on both sides, with the angle measured from the
    // vertical, port negative.
    for (int32_t dy = std::max(E, 1); dy <= R; ++dy) {
        const int32_t span = Trunc(std::sqrt(double(R) * R - double(dy) * dy));
        for (int32_t dx = -span; dx <= span; ++dx)
            AppendMapEntry(ax + dx, ay + dy, std::sqrt(double(dx) * dx + double(dy) * dy), k,
                           LookupBeam(std::atan(static_cast<double>(dx) / dy) * kDeg, base));
    }
    pixelCount = static_cast<uint32_t>(mapX.size());
}

// The starboard mirror of BuildPixelMapLookupA. A = sin(lastAngle - 90°)·R rows lie above the
// apex, each running from the last edge's line to the right arc. Example: lastAngle = 120° gives A
// = R/2, and for a pixel with dx = m, theta = 45° + 90° = 135°.
void CDisMoPro::BuildPixelMapLookupC() {
    if (lastAngle < 1e-7f || searchAngles == nullptr || angleLookup == nullptr) return;
    mapX.clear(), mapY.clear(), mapBin.clear(), mapSample.clear();
    const int32_t R = radius, ax = apexX, ay = apexY;
    const double k = (range * 2.0f / soundSpeed) * sampleRate / static_cast<float>(R);
    const int32_t base = Trunc(std::fabs(searchAngles[0] * kDeg * 100.0));
    const double phi = lastAngle - kPi / 2;
    const int32_t A = Trunc(std::sin(phi) * R);
    const int32_t E = Trunc(std::cos(firstAngle) * R);
    const double Ediv = E < 1 ? 1.0 : E;
    for (int32_t m = A; m >= 1; --m) {
        const int32_t from = Trunc(m * std::cos(phi) * R / A);
        const int32_t to = Trunc(std::sqrt(double(R) * R - double(m) * m));
        for (int32_t dx = from; dx <= to; ++dx) {
            const double theta = (std::atan(m / static_cast<double>(dx)) + kPi / 2) * kDeg;
            AppendMapEntry(ax + dx, ay - m, std::sqrt(double(dx) * dx + double(m) * m), k, LookupBeam(theta, base));
        }
    }
    AppendMapEntry(ax, ay, 0.0, k, beamCount / 2);
    // dx = 0 appends the apex a second time. Because MapEntries writes entries in order, the apex
    // pixel shows the +90° beam rather than the centre beam added just above.
    for (int32_t dx = 0; dx <= R; ++dx) AppendMapEntry(ax + dx, ay, dx, k, LookupBeam(90.0, base));
    for (int32_t dy = 1; dy <= E - 1; ++dy) {
        // The left bound lies on the first edge's line, which is negative for a port-side first
        // angle.
        const int32_t from = Trunc(dy * std::sin(firstAngle) * R / Ediv);
        const int32_t to = Trunc(std::sqrt(double(R) * R - double(dy) * dy));
        for (int32_t dx = from; dx <= to; ++dx)
            AppendMapEntry(ax + dx, ay + dy, std::sqrt(double(dx) * dx + double(dy) * dy), k,
                           LookupBeam(std::atan(static_cast<double>(dx) / dy) * kDeg, base));
    }
    for (int32_t dy = std::max(E, 1); dy <= R; ++dy) {
        const int32_t span = Trunc(std::sqrt(double(R) * R - double(dy) * dy));
        for (int32_t dx = -span; dx <= span; ++dx)
            AppendMapEntry(ax + dx, ay + dy, std::sqrt(double(dx) * dx + double(dy) * dy), k,
                           LookupBeam(std::atan(static_cast<double>(dx) / dy) * kDeg, base));
    }
    pixelCount = static_cast<uint32_t>(mapX.size());
}

// The whole image is refilled with the background each ping, so pixels without a map entry, and
// entries whose bin the ping lacks, show the background. mapperState slots 0–2 serve the three
// data kinds in the normal view and slots 3–5 serve them when viewMode is 1, so each view smooths
// on its own. The map itself is built unflipped, and the flip is applied afterwards to the
// finished image.
void CDisMoPro::RenderFanImage() {
    if (radius <= 0) return;
    std::fill(fanImage.begin(), fanImage.end(), ColorRefToArgb(backColour));
    const int imaging = viewMode == 1 ? 3 : 0;
    switch (dataKind) {
        case 0: MapSamplesLinear(mapperState[imaging + 0]); break;
        case 1: MapSamplesDecibel(mapperState[imaging + 1]); break;
        case 2: MapSamplesPower(mapperState[imaging + 2]); break;
        default: break;
    }
    if (viewMode == 1) FlipFanImage();
}

// Runs `index(entry)` for every map entry whose bin the ping holds and stores
// the colour it gives; entries beyond the ping's samples keep the background.
template <typename IndexOf>
static void MapEntries(const std::vector<int16_t>& mapX, const std::vector<int16_t>& mapY,
                       const std::vector<int32_t>& mapBin, const std::vector<int32_t>& mapSample, uint32_t count,
                       uint32_t samplesPerBeam, uint64_t sampleTotal, int32_t width, std::vector<uint32_t>& image,
                       const uint32_t* colours, IndexOf index) {
    // The count is bounded by the map's size, so a pixelCount larger than the vectors cannot read
    // past them.
    const size_t n = std::min<size_t>(count, mapX.size());
    for (size_t e = 0; e < n; ++e) {
        const int32_t bin = mapBin[e];
        // A negative bin becomes a large unsigned value here and is skipped like any bin past the
        // ping's samples.
        if (static_cast<uint32_t>(bin) >= samplesPerBeam || static_cast<uint64_t>(mapSample[e]) >= sampleTotal) continue;
        const size_t pixel = static_cast<size_t>(mapY[e]) * width + mapX[e];
        // This guards against an image buffer smaller than the width·height the map was built for.
        if (pixel >= image.size()) continue;
        // ColourIndex never exceeds 1023, so colours must hold at least 1024 entries.
        image[pixel] = colours[index(mapSample[e], bin)];
    }
}

// The colour index is decode(sample)·gainFactor[bin]·1024/F, so a value equal to F reaches the top
// of the colour range. Example: F = 2000, decoded value 1000 and gain factor 1 give index 512. The
// labels are set before the null check, so the colour bar is updated even without samples. If F is
// 0, positive values give infinity (index 1023) and zero gives NaN (index 0).
void CDisMoPro::MapSamplesLinear(float& state) {
    Smooth(state, adjust[3]);
    const float F = adjust[0] * state;
    colourBarLabel[0] = 0;
    colourBarLabel[1] = Trunc(adjust[0] * 100.0f);
    colourBarLabel[2] = 0;
    colourBarLabel[3] = Trunc(F);
    if (samples == nullptr || gainFactors == nullptr) return;
    const uint64_t total = static_cast<uint64_t>(samplesPerBeam) * beamCount;
    MapEntries(mapX, mapY, mapBin, mapSample, pixelCount, samplesPerBeam, total, fanRect.Width(), fanImage, colourPixels,
               [&](int32_t s, int32_t bin) {
                   // gainFactors holds 1/g per bin, so a bin whose g was 0 contributes 0.
                   return ColourIndex(static_cast<float>(kSampleDecode[samples[s]]) * gainFactors[bin] * 1024.0f / F);
               });
}

// The pixel level in dB is adjust[9]·sample + 6.0206·gainCode + 0.2·tvgCode + adjust[10], and it
// is mapped linearly from lo..hi onto 0..1024. 6.0206 is 20·log10(2), so gain code g adds the dB
// of 2^g. 0.2·t dB matches kTvgFactor's 10^(t/100), because 20·log10(10^(t/100)) = t/5.
void CDisMoPro::MapSamplesDecibel(float& state) {
    Smooth(state, decibelMeanGain);
    float lo = state - adjust[7];
    if (lo < 1e-7f) lo = 0.0f;
    const float hi = (adjust[4] + adjust[7]) * adjust[0] + lo;
    colourBarLabel[0] = 0;
    colourBarLabel[1] = Trunc(adjust[0] * 100.0f);
    colourBarLabel[2] = Trunc(lo);
    colourBarLabel[3] = Trunc(hi);
    if (samples == nullptr || gainCodes == nullptr || tvgCodes == nullptr) return;
    const float K = 1024.0f / (hi - lo);
    // Each term is premultiplied by K so that each pixel costs four multiply-adds. Example: lo =
    // 20 and hi = 80 give K ≈ 17.07, so a 50 dB pixel maps to 512.
    const float sampleK = adjust[9] * K, gainK = 6.0206f * K, offsetK = (adjust[10] - lo) * K, tvgK = 0.2f * K;
    const uint64_t total = static_cast<uint64_t>(samplesPerBeam) * beamCount;
    MapEntries(mapX, mapY, mapBin, mapSample, pixelCount, samplesPerBeam, total, fanRect.Width(), fanImage, colourPixels,
               [&](int32_t s, int32_t bin) {
                   return ColourIndex(samples[s] * sampleK + gainCodes[bin] * gainK + offsetK + tvgCodes[bin] * tvgK);
               });
}

// The amplitude is decode·2^g·10^(t/100), and full scale F maps to 1024. Example: decode 100, g =
// 3 and t = 100 give 8000, which is index 512 when F = 16000. Codes above 500 use factor 1, and g
// ≥ 64 gives 0.
void CDisMoPro::MapSamplesPower(float& state) {
    Smooth(state, adjust[5] * linearMeanGain);
    const float F = adjust[0] * state;
    colourBarLabel[0] = 0;
    colourBarLabel[1] = Trunc(adjust[0] * 100.0f);
    colourBarLabel[2] = 0;
    colourBarLabel[3] = Trunc(F);
    if (samples == nullptr || gainCodes == nullptr || tvgCodes == nullptr) return;
    const uint64_t total = static_cast<uint64_t>(samplesPerBeam) * beamCount;
    const double scale = 1024.0 / F;
    MapEntries(mapX, mapY, mapBin, mapSample, pixelCount, samplesPerBeam, total, fanRect.Width(), fanImage, colourPixels,
               [&](int32_t s, int32_t bin) {
                   const uint8_t g = gainCodes[bin];
                   const uint16_t t = tvgCodes[bin];
                   // decode x 2^g is exact in a double for every g below 64.
                   const double amplitude = g >= 64 ? 0.0 : std::ldexp(static_cast<double>(kSampleDecode[samples[s]]), g);
                   const double tvg = t <= 500 ? kTvgFactor[t] : 1.0;
                   return ColourIndex(amplitude * tvg * scale);
               });
}

// Swaps row i with row H-1-i through scratchRow. For an odd H the middle row stays in place.
// Nothing is done for an empty image, for a single row, or when the buffer is shorter than W·H.
void CDisMoPro::FlipFanImage() {
    const int32_t W = fanRect.Width(), H = fanRect.Height();
    if (W <= 0 || H <= 1 || fanImage.size() < static_cast<size_t>(W) * H) return;
    scratchRow.resize(static_cast<size_t>(W));
    for (int32_t i = 0; i < H / 2; ++i) {
        uint32_t* top = fanImage.data() + static_cast<size_t>(i) * W;
        uint32_t* bottom = fanImage.data() + static_cast<size_t>(H - 1 - i) * W;
        std::copy_n(top, W, scratchRow.data());
        std::copy_n(bottom, W, top);
        std::copy_n(scratchRow.data(), W, bottom);
    }
}

}  // namespace display
