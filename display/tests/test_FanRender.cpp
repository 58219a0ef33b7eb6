// The fan image: the pixel map, the three sample mappers with their smoothed
// full scales, the imaging flip, and a rendered fan against an independent
// computation of every pixel.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <numbers>
#include <vector>

#include "display/tests/FanTestSupport.h"

using namespace display;
using namespace display_test;

namespace {

// Degrees to radians. The mock beam angles and the independent fan check both work in radians.
constexpr double kDeg = std::numbers::pi / 180.0;

// Subclass used only to read the module's pixel map, the per-mapper full-scale state and the
// colour-bar labels. It adds no behaviour.
class Probe : public CDisMoKX150A {
public:
    // One entry per mapped fan pixel, indexed by e. The pixel's x and y come from MapX and MapY,
    // and its bin and flat sample index from MapBin and MapSample.
    int16_t MapX(size_t e) const { return mapX[e]; }
    int16_t MapY(size_t e) const { return mapY[e]; }
    int32_t MapBin(size_t e) const { return mapBin[e]; }
    int32_t MapSample(size_t e) const { return mapSample[e]; }
    // Index 0 is read after linear (dataKind 0) pings and index 1 after decibel (dataKind 1)
    // pings. Each index holds that mapper's smoothed full scale.
    float State(int use) const { return mapperState[use]; }
    int32_t Label(int i) const { return colourBarLabel[i]; }
};

// One synthetic ping with a water column: beams equally spaced from -60 to
// 60 degrees, sample code by bin and beam from `code`.
struct PingSetup {
    // Declared before m, so it outlives the module that Init receives its address in.
    FixedMetrics metrics;
    Probe m;
    // beams must be at least 2, because the angle spacing divides by beams - 1.
    uint32_t beams, bins;
    std::vector<float> angles;
    std::vector<uint8_t> samples, gainCodes;
    std::vector<uint16_t> tvg;
    std::vector<float> gainFactors;
    PingGeometry g;
    PingDisplayHeader h;
    ImageAdjust adjust = TestAdjust();
    // A 1024-entry grey colour table handed to the module. Tests compare rendered pixels against
    // its entries.
    uint32_t map[1024];

    // code(bin, beam) gives each sample's code. With the defaults, the ping is decibel data
    // (dataKind 1) with uniformly spaced angles.
    PingSetup(uint32_t nBeams, uint32_t nBins, int width, int height, uint8_t (*code)(uint32_t bin, uint32_t beam),
              uint32_t dataKind = 1, uint8_t uniformAngle = 1)
        : beams(nBeams), bins(nBins) {
        angles.resize(beams);
        // With 101 beams the step is 120 / 100 = 1.2 degrees, so beam 50 lies at 0 degrees. With
        // 61 beams the step is 2 degrees.
        for (uint32_t i = 0; i < beams; ++i) angles[i] = static_cast<float>((-60.0 + 120.0 * i / (beams - 1)) * kDeg);
        samples.resize(static_cast<size_t>(beams) * bins);
        for (uint32_t b = 0; b < bins; ++b)
            for (uint32_t j = 0; j < beams; ++j) samples[static_cast<size_t>(b) * beams + j] = code(b, j);
        // Zero gain and TVG codes and unit gain factors make a sample's colour depend on its code
        // alone. Some tests overwrite these arrays.
        gainCodes.assign(bins, 0);
        tvg.assign(bins, 0);
        gainFactors.assign(bins, 1.0f);
        GreyRamp(map);
        m.Init(&metrics);
        m.SetColourMap(map, 1024);
        m.SetClientSize(width, height);
        g.beamCount = beams;
        g.samples = samples.data();
        g.gainCodes = gainCodes.data();
        g.gainFactors = gainFactors.data();
        g.tvgCodes = tvg.data();
        // The same angle array serves as both the search angles and the beam angles.
        g.searchAngleCount = beams;
        g.searchAngles = angles.data();
        g.angleCount = beams;
        g.beamAngles = angles.data();
        h.soundSpeed = 1500.0f;
        h.sampleRate = 1000.0f;  // 30 m: 40 bins
        // Equal to bins, so data covers the whole range. The short-ping test lowers it to 20.
        h.samplesPerBeam = bins;
        h.uniformAngle = uniformAngle;
        h.dataKind = dataKind;
        h.dataPresent = 1;
    }
    // Each call is one ping. Repeated calls step the mappers' smoothed full scale, which is why
    // several tests ping many times before reading colours or labels.
    void Ping() {
        m.SetPingGeometry(g);
        m.SetPingHeader(h);
        m.SetImageAdjust(adjust);
        m.RebuildLayers();
    }
};

// With ByBeam, a pixel's code is its beam index. ByBin gives 4 x bin, so 40 bins span codes 0 to
// 156.
uint8_t ByBeam(uint32_t, uint32_t beam) { return static_cast<uint8_t>(beam); }
uint8_t ByBin(uint32_t bin, uint32_t) { return static_cast<uint8_t>(bin * 4); }

TEST(FanRender, UniformMapReachesBothEdgesAndTheCentre) {
    for (uint8_t uniform : {uint8_t{1}, uint8_t{0}}) {
        PingSetup s(101, 40, 1040, 542, ByBeam, 1, uniform);
        s.Ping();
        ASSERT_GT(s.m.PixelCount(), 100000u);
        int minBeam = 1000, maxBeam = -1;
        int32_t centreBeam = -1, apexBeam = -1;
        for (size_t e = 0; e < s.m.PixelCount(); ++e) {
            // Inverts the layout sample = bin * 101 + beam. For example, sample 1090 in bin 10 is
            // beam 80.
            const int beam = s.m.MapSample(e) - s.m.MapBin(e) * 101;
            minBeam = std::min(minBeam, beam), maxBeam = std::max(maxBeam, beam);
            // The pixel 300 rows straight below the apex lies on the vertical axis, so it must map
            // to the 0-degree beam, 50.
            if (s.m.MapX(e) == s.m.ApexX() && s.m.MapY(e) == s.m.ApexY() + 300) centreBeam = beam;
            // The test expects the first map entry to sit on the centre beam, for uniform and
            // non-uniform angles alike.
            if (e == 0) apexBeam = beam;
        }
        EXPECT_EQ(0, minBeam) << int(uniform);
        EXPECT_EQ(100, maxBeam) << int(uniform);
        EXPECT_EQ(50, centreBeam) << int(uniform);
        EXPECT_EQ(50, apexBeam) << int(uniform);
    }
}

TEST(FanRender, ShortPingLeavesTheOuterFanBlank) {
    PingSetup s(101, 40, 1040, 542, ByBin);
    // Only the first 20 of the 40 bins hold data, so samples reach 15 m of the 30 m range.
    s.h.samplesPerBeam = 20;  // half of the 40 bins of the range
    for (int k = 0; k < 60; ++k) s.Ping();
    const auto& img = s.m.FanImage();
    const int W = s.m.FanRect().Width();
    // The alpha byte is masked off, so only RGB is compared.
    const auto at = [&](int x, int y) { return img[static_cast<size_t>(y) * W + x] & 0xFFFFFFu; };
    // 200 rows below the apex must be lit and 300 rows must be black, which places the end of the
    // short ping between those two radii.
    EXPECT_NE(0u, at(s.m.ApexX(), s.m.ApexY() + 200));
    EXPECT_EQ(0u, at(s.m.ApexX(), s.m.ApexY() + 300));
}

TEST(FanRender, DataKindChoosesTheMapperAndUnknownKindsStayBlank) {
    // dataKind 3 matches none of the three mappers. Every pixel must stay opaque black.
    PingSetup s(101, 40, 1040, 542, ByBin, 3);
    s.Ping();
    for (uint32_t px : s.m.FanImage()) ASSERT_EQ(0xFF000000u, px);
}

TEST(FanRender, MappersSmoothTheirFullScaleAndSetTheLabels) {
    // Linear: S(k) = p + (100 - p) 0.9^k with p = SnrMax.
    PingSetup s(101, 40, 400, 300, ByBin, 0);
    // v[3] supplies p = 200. From the start value 100, k = 1 gives 110 and k = 2 gives 119, each
    // ping closing a tenth of the gap.
    s.adjust.v[3] = 200.0f;
    for (int k = 1; k <= 5; ++k) {
        s.Ping();
        EXPECT_NEAR(200.0 + (100.0 - 200.0) * std::pow(0.9, k), s.m.State(0), 1e-3) << k;
    }
    EXPECT_EQ(100, s.m.Label(1));
    EXPECT_EQ(static_cast<int>(s.m.State(0)), s.m.Label(3));
    // Only the linear mapper ran, so the decibel mapper's state is still at its start value of
    // 100.
    EXPECT_FLOAT_EQ(100.0f, s.m.State(1)) << "each mapper keeps its own state";

    // Decibel, one ping from the start state: S = 90 + 0.1 p.
    PingSetup d(101, 40, 400, 300, ByBin, 1);
    // From the start value 100: 0.9 x 100 + 0.1 x 50 = 95.
    d.g.decibelMeanGain = 50.0f;
    d.Ping();
    EXPECT_FLOAT_EQ(95.0f, d.m.State(1));
    EXPECT_EQ(85, d.m.Label(2));       // lo = S - IntensityMin
    EXPECT_EQ(85 + 70, d.m.Label(3));  // hi = lo + (IntensityMax + IntensityMin) x brightness
}

TEST(FanRender, DecibelIndexOfOneSample) {
    // Code 200 in every sample, gain code 2, TVG code 50, lo = 0 (mean 0 dB
    // after enough pings), window 70: value 0.25 x 200 + 12.0412 + 10 = 72.04
    // above the window: 1023; code 40 gives 10 + 12.04 + 10 = 32.04 -> 468.
    struct Case {
        uint8_t code;
        uint32_t index;
    };
    for (const Case c : {Case{200, 1023}, Case{40, 468}}) {
        // Static, so the captureless lambda below can read it. A capturing lambda would not
        // convert to PingSetup's function-pointer parameter.
        static uint8_t fixed;
        fixed = c.code;
        PingSetup s(101, 40, 400, 300, [](uint32_t, uint32_t) { return fixed; }, 1);
        s.gainCodes.assign(40, 2);
        s.tvg.assign(40, 50);
        // Sixty pings bring label 2 (lo) to 0, as the assertion below checks before any colour is
        // compared.
        for (int k = 0; k < 60; ++k) s.Ping();
        ASSERT_EQ(0, s.m.Label(2));
        // Index steps per decibel across the 70 dB window.
        const float K = 1024.0f / 70.0f;
        // Follows the renderer's float arithmetic term by term: 0.25 dB per code, 6.0206 dB per
        // gain code and 0.2 dB per TVG code, each scaled by K and then truncated.
        const uint32_t expected = static_cast<uint32_t>(c.code * (0.25f * K) + 2 * (6.0206f * K) + (0.0f - 0.0f) * K + 50 * (0.2f * K));
        EXPECT_EQ(std::min(expected, 1023u), c.index);
        const int W = s.m.FanRect().Width();
        // The pixel 100 rows below the apex on the centre line must show the colour-table entry at
        // the expected index.
        EXPECT_EQ(s.map[c.index], s.m.FanImage()[static_cast<size_t>(s.m.ApexY() + 100) * W + s.m.ApexX()] & 0xFFFFFFu);
    }
}

TEST(FanRender, PowerMapperHandlesEveryGainCode) {
    // decode(s) x 2^g for g = 47, 63 (beyond a 64-bit product) and 64 (taken as 0).
    struct Case {
        uint8_t gain;
        bool bright;
    };
    for (const Case c : {Case{47, true}, Case{63, true}, Case{64, false}}) {
        // Code 255 is the largest code. The decode-table check below pins it to 65535.
        PingSetup s(101, 40, 400, 300, [](uint32_t, uint32_t) { return uint8_t{255}; }, 2);
        s.gainCodes.assign(40, c.gain);
        s.Ping();
        const int W = s.m.FanRect().Width();
        const uint32_t px = s.m.FanImage()[static_cast<size_t>(s.m.ApexY() + 100) * W + s.m.ApexX()] & 0xFFFFFFu;
        EXPECT_EQ(c.bright ? s.map[1023] : s.map[0], px) << int(c.gain);
    }
}

TEST(FanRender, BrightnessZeroSaturatesInsteadOfDividingByZero) {
    PingSetup s(101, 40, 400, 300, ByBin, 1);
    s.adjust.v[0] = 0.0f;  // slider at 51
    s.Ping();
    EXPECT_EQ(0, s.m.Label(1));
    PingSetup l(101, 40, 400, 300, ByBin, 0);
    l.adjust.v[0] = 0.0f;
    l.Ping();
    EXPECT_EQ(0, l.m.Label(3));
}

TEST(FanRender, DecodeTableSpotChecks) {
    EXPECT_EQ(16, kSampleDecode[0]);
    EXPECT_EQ(129, kSampleDecode[64]);
    EXPECT_EQ(1041, kSampleDecode[128]);
    EXPECT_EQ(4096, kSampleDecode[170]);
    EXPECT_EQ(65535, kSampleDecode[255]);
    // The decode table must never decrease, so a higher code never decodes to a smaller amplitude.
    for (int i = 1; i < 256; ++i) ASSERT_GE(kSampleDecode[i], kSampleDecode[i - 1]);
}

TEST(FanRender, ImagingFlipsTheFanUpsideDown) {
    PingSetup bathy(101, 40, 600, 400, ByBin);
    bathy.Ping();
    PingSetup imaging(101, 40, 600, 400, ByBin);
    // The view mode is set before the ping, so the layers are built for imaging from the start.
    imaging.m.SetViewMode(1);
    imaging.Ping();
    const int W = bathy.m.FanRect().Width(), H = bathy.m.FanRect().Height();
    // A sparse grid, every 7th row and 5th column. Row y of bathymetry must equal row H - 1 - y of
    // imaging.
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 5)
            ASSERT_EQ(bathy.m.FanImage()[static_cast<size_t>(y) * W + x],
                      imaging.m.FanImage()[static_cast<size_t>(H - 1 - y) * W + x])
                << x << "," << y;
}

// Every fan pixel against pixel -> angle and range -> sample -> colour done
// here from first principles (one pixel of slack at the fan's edges).
TEST(FanRender, RenderedFanMatchesAnIndependentComputation) {
    PingSetup s(61, 40, 440, 262, [](uint32_t bin, uint32_t beam) { return static_cast<uint8_t>((bin * 7 + beam * 3) % 256); }, 1);
    for (int k = 0; k < 60; ++k) s.Ping();  // lo settles at 0
    ASSERT_EQ(0, s.m.Label(2));
    const int W = s.m.FanRect().Width(), H = s.m.FanRect().Height();
    const double R = s.m.Radius(), ax = s.m.ApexX(), ay = s.m.ApexY();
    // 30 m of range is 60 / 1500 = 0.04 s two-way, or 40 samples at 1000 Hz, spread over R pixels.
    // For R = 200 that is 0.2 bins per pixel.
    const double binsPerPixel = (30.0 * 2 / 1500.0) * 1000.0 / R;
    int compared = 0, mismatched = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double dx = x - ax, dy = y - ay;
            const double r = std::sqrt(dx * dx + dy * dy);
            // atan2(dx, dy) measures from the downward vertical, positive to the right, matching
            // beam angles of -60 to +60 degrees.
            const double angle = std::atan2(dx, dy);
            const bool inside = dy > 0 && r <= R && std::fabs(angle) <= 60 * kDeg;
            // Skips pixels within 1.5 px of the arc or the side edges, or within 2 px of the apex,
            // where rasterisation may fall either way.
            const bool nearEdge = std::fabs(r - R) < 1.5 || std::fabs(std::fabs(angle) - 60 * kDeg) * r < 1.5 || r < 2;
            if (nearEdge) continue;
            const uint32_t px = s.m.FanImage()[static_cast<size_t>(y) * W + x] & 0xFFFFFFu;
            if (!inside) {
                // Any lit pixel outside the fan counts as a mismatch.
                mismatched += px != 0;
                continue;
            }
            const int bin = static_cast<int>(r * binsPerPixel);
            const int beam = static_cast<int>(std::lround((angle / kDeg + 60.0) / 2.0));
            const uint8_t code = static_cast<uint8_t>((bin * 7 + beam * 3) % 256);
            // With gain and TVG at zero and lo at 0, only the code term remains. For example, code
            // 140 is 35 dB, which gives index 512.
            const uint32_t index = std::min<uint32_t>(static_cast<uint32_t>(code * 0.25 * 1024 / 70.0), 1023);
            ++compared;
            // Beam boundaries may fall either side by rounding: accept the
            // neighbouring beam's colour.
            const auto colourOf = [&](int b) {
                const uint8_t cd = static_cast<uint8_t>((bin * 7 + b * 3) % 256);
                return s.map[std::min<uint32_t>(static_cast<uint32_t>(cd * 0.25 * 1024 / 70.0), 1023)];
            };
            if (px != s.map[index] && px != colourOf(beam - 1) && px != colourOf(beam + 1)) ++mismatched;
        }
    }
    EXPECT_GT(compared, 20000);
    // Fewer than 0.5 % of the compared pixels may disagree.
    EXPECT_LT(mismatched, compared / 200) << "of " << compared;
}

TEST(FanRender, LargeClientStaysInsideItsBuffers) {
    PingSetup s(256, 4000, 3840, 2100, ByBin);
    s.h.sampleRate = 133333.0f;  // 4000 bins over 30 m
    s.Ping();
    // The fan image is 40 px smaller than the client area in each direction.
    EXPECT_EQ(static_cast<size_t>(3800) * 2060, s.m.FanImage().size());
    EXPECT_GT(s.m.PixelCount(), 2000000u);
    QImage img = PaintModule(s.m, 3840, 2100);
    EXPECT_FALSE(img.isNull());
}

}  // namespace

int main(int argc, char** argv) {
    // Created before any test, because the module paints through Qt, which needs a GUI
    // application.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
