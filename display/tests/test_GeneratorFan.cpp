// Fan images of the survey generator's pings: frames written and parsed by
// the core, converted as the main view converts them, rendered and painted by
// the display module.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "display/tests/FanTestSupport.h"
#include "platform/ByteOrder.h"

using namespace display;
using namespace display_test;

namespace {

struct FanCase {
    const char* name;
    double depthM;
    double slopeDeg;
    int32_t viewMode;
};

class GeneratorFan : public ::testing::TestWithParam<FanCase> {};

// Where the seabed of a beam at `angleRad` lies in client pixels for a module
// laid out like `m` (bathymetry: apex at the top).
QPointF SeabedPixel(const CDisMoKX150A& m, double rangeM, double angleRad, double slantM) {
    const double k = m.Radius() / rangeM;
    return {m.FanRect().left + m.ApexX() + std::sin(angleRad) * slantM * k,
            m.FanRect().top + m.ApexY() + std::cos(angleRad) * slantM * k};
}

TEST_P(GeneratorFan, ShowsTheFanAndTheSeabedAtItsDepth) {
    const FanCase c = GetParam();
    survey_gen::SeabedModel model;
    model.depthM = c.depthM;
    model.slopeDeg = c.slopeDeg;
    QtTextMetrics metrics;
    CDisMoKX150A module;
    module.Init(&metrics);
    uint32_t grey[1024];
    GreyRamp(grey);
    module.SetColourMap(grey, 1024);
    module.ShowLogo(0);
    module.SetResultDisplayType(0);
    module.SetResultColour(0x0000FF);  // red marks
    module.SetClientSize(1000, 700);
    module.SetViewMode(c.viewMode);
    CFrameConversion conv;
    ConversionContext ctx;
    ctx.workMode = c.viewMode;
    GeneratorFrame frame;
    for (uint32_t ping = 0; ping < 30; ++ping) {
        frame = MakeGeneratorFrame(model, ping);
        FeedFrame(conv, module, frame, ctx);
    }
    const QImage img = PaintModule(module, 1000, 700);
    if (const char* dir = std::getenv("TAMSEN_SHOT_DIR")) img.save(QString("%1/fan_%2.png").arg(dir, c.name));

    ASSERT_EQ(5, module.SectorCase());
    ASSERT_GT(module.Radius(), 300);
    const double range = frame.rangeM;
    const double slantOfTime = 1500.0 / 2.0;
    // In bathymetry the red detection marks lie on the seabed of their beams.
    if (c.viewMode == 0) {
        int redMarks = 0;
        for (int i = 0; i < 640; i += 20) {
            const double a = frame.view.angles ? platform::ReadF32LE(frame.view.angles + 4 * i) * std::numbers::pi / 180.0 : 0.0;
            const double t = frame.trueTimes[i];
            if (t <= 0.0 || t * slantOfTime >= range) continue;
            const QPointF p = SeabedPixel(module, range, a, t * slantOfTime);
            const QRgb px = img.pixel(static_cast<int>(p.x()), static_cast<int>(p.y()));
            if (qRed(px) > 200 && qGreen(px) < 60) ++redMarks;
        }
        EXPECT_GE(redMarks, 25);
        // Below the seabed of a beam 15 degrees to starboard (clear of the
        // scale axis) the echo is bright, above it the water is dark.
        const double slant = survey_gen::SeabedTwoWayTime(model, 15.0) * slantOfTime;
        const QPointF seabed = SeabedPixel(module, range, 15.0 * std::numbers::pi / 180.0, slant);
        EXPECT_GT(qGray(img.pixel(seabed.x(), seabed.y() + 6)), 100);
        EXPECT_LT(qGray(img.pixel(seabed.x(), seabed.y() - 20)), 60);
    } else {
        // Imaging: the fan opens upward from an apex at the bottom.
        const int ax = module.FanRect().left + module.ApexX();
        const int ay = module.FanRect().top + module.ApexY() + module.Radius();
        const double k = module.Radius() / range;
        const double slant = survey_gen::SeabedTwoWayTime(model, 0.0) * slantOfTime;
        const int seabedY = ay - static_cast<int>(slant * k);
        EXPECT_GT(qGray(img.pixel(ax + 3, seabedY - 4)), 100);
        EXPECT_LT(qGray(img.pixel(ax + 3, seabedY + 20)), 60);
    }
    // Outside the fan, at the top corners in bathymetry, nothing is drawn.
    EXPECT_EQ(qRgb(0, 0, 0), img.pixel(25, c.viewMode == 0 ? 690 : 25) & 0xFFFFFF | 0xFF000000);
}

INSTANTIATE_TEST_SUITE_P(Seabeds, GeneratorFan,
                         ::testing::Values(FanCase{"flat_bathymetry", 50.0, 0.0, 0},
                                           FanCase{"sloped_bathymetry", 50.0, 10.0, 0},
                                           FanCase{"flat_imaging", 40.0, 0.0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
