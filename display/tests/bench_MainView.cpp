// The main view's work per displayed ping at 1920 x 1080: intake of the frame
// from the core's frame buffer, conversion, fan rendering and overlays
// (OnFrameTimer), then the paint that blits the picture and draws the
// measurement overlay. Frames of 256 beams x about 4000 samples from the
// survey generator, two pings alternating so every frame is new.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <vector>

#include "core/config/DisplaySettings.h"
#include "core/runtime/DeviceState.h"
#include "display/TamsenView.h"
#include "display/tests/GeneratorFrames.h"

namespace {

std::vector<display_test::GeneratorFrame> Frames() {
    survey_gen::SeabedModel model;
    display_test::FrameOptions o;
    o.rangeM = 75.0;
    o.wcSampleRate = 40000.0f;
    o.tvgCode = 100;
    std::vector<display_test::GeneratorFrame> frames;
    for (uint32_t ping : {0u, 1u}) frames.push_back(display_test::MakeGeneratorFrame(model, ping, o));
    return frames;
}

void BM_FramePerPing(benchmark::State& state) {
    InitDisplayDefaults();
    g_devState.SetDataSource(0);
    const std::vector<display_test::GeneratorFrame> frames = Frames();
    display::CTamsenView view;
    view.resize(1920 + display::kViewToolBarWidth, 1080);
    QImage target(view.size(), QImage::Format_RGB32);
    size_t i = 0;
    for (auto _ : state) {
        const display_test::GeneratorFrame& f = frames[i++ % frames.size()];
        uint32_t size = static_cast<uint32_t>(f.bytes.size());
        // The core's hand-over is the algorithm thread's cost, not the view's.
        state.PauseTiming();
        g_frameBuf.PutSingle(f.bytes.data(), size);
        state.ResumeTiming();
        view.OnFrameTimer();
        view.render(&target);
    }
}
BENCHMARK(BM_FramePerPing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
