// One ping's fan image at 1920 x 1080 from 256 beams of 4000 samples: the
// pixel map is built once (the geometry does not change), each iteration
// renders the image and paints the frame with its overlays.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <vector>

#include "display/tests/FanTestSupport.h"

namespace {

// Holds the module and every buffer that g points into, filled once in the constructor. The
// pointers in g therefore stay valid for the whole benchmark.
struct Ping {
    display_test::FixedMetrics metrics;
    display::CDisMoKX150A m;
    std::vector<float> angles;
    std::vector<uint8_t> samples, gainCodes;
    std::vector<uint16_t> tvg;
    std::vector<float> gainFactors;
    display::PingGeometry g;
    display::PingDisplayHeader h;

    Ping() : angles(256), samples(256 * 4000), gainCodes(4000, 1), tvg(4000, 100), gainFactors(4000, 1.0f) {
        // 256 beams evenly spaced from -65 to +65 degrees, stored in radians. The same array
        // serves as both search angles and beam angles.
        for (int i = 0; i < 256; ++i) angles[i] = static_cast<float>((-65.0 + 130.0 * i / 255) * 3.14159265 / 180);
        // Bits 24 to 31 of a fixed multiple of i give a varied byte per sample, so the rendered
        // fan is not a flat image.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        uint32_t map[1024];
        display_test::GreyRamp(map);
        // Init with the text metrics comes before the colour map and client size are set.
        m.Init(&metrics);
        m.SetColourMap(map, 1024);
        m.SetClientSize(1920, 1080);
        g.beamCount = 256, g.samples = samples.data(), g.gainCodes = gainCodes.data();
        g.gainFactors = gainFactors.data(), g.tvgCodes = tvg.data();
        g.searchAngleCount = 256, g.searchAngles = angles.data(), g.angleCount = 256, g.beamAngles = angles.data();
        // 4000 samples at 100 kHz span 0.04 s per beam.
        h.soundSpeed = 1500.0f, h.sampleRate = 100000.0f, h.samplesPerBeam = 4000, h.uniformAngle = 1;
        h.dataKind = 1, h.dataPresent = 1;
        m.SetPingGeometry(g);
        m.SetPingHeader(h);
        // This rebuild runs before timing starts, so the loops measure only what a new header
        // marks.
        m.RebuildLayers();
    }
};

void BM_RenderFan(benchmark::State& state) {
    Ping p;
    for (auto _ : state) {
        // Setting even an identical header marks detections and the fan image again, so each
        // RebuildLayers renders anew.
        p.m.SetPingHeader(p.h);
        p.m.RebuildLayers();
        benchmark::DoNotOptimize(p.m.FanImage().data());
    }
}
BENCHMARK(BM_RenderFan)->Unit(benchmark::kMillisecond);

void BM_RenderAndPaint(benchmark::State& state) {
    Ping p;
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        p.m.SetPingHeader(p.h);
        p.m.RebuildLayers();
        // The painter is created and destroyed inside each iteration, so ending the paint is timed
        // too.
        QPainter painter(&target);
        p.m.Paint(painter);
    }
}
BENCHMARK(BM_RenderAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The Qt application object is created before any module or QImage and lives through every
    // benchmark.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
