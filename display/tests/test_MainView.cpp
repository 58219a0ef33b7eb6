// The main view and the curve view as real widgets on the offscreen platform:
// generator frames through the core's frame buffer into the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>

#include "core/app/WindowTargets.h"
#include "core/config/ConfigSeams.h"
#include "core/config/DisplaySettings.h"
#include "core/config/SystemConfig.h"
#include "core/processing/DisplayFrame.h"
#include "core/runtime/DeviceState.h"
#include "display/OtMaxView.h"
#include "display/TamsenView.h"
#include "display/tests/FanTestSupport.h"

using namespace display;
using namespace display_test;

namespace {

void SaveShot(const QImage& img, const char* name) {
    if (const char* dir = std::getenv("TAMSEN_SHOT_DIR")) img.save(QString("%1/%2.png").arg(dir, name));
}

class MainView : public ::testing::Test {
protected:
    void SetUp() override {
        g_appFolder = TAMSEN_RES_DIR "/";
        SystemCfg& s = g_systemCfg;
        s.SnrMax = 200, s.IntensityMax = 60, s.AmplitudeMax = 100, s.IntensityMin = 10;
        s.ConstFactory = 0.0326f, s.ConstOffset = 2.7726f;
        s.OtMaxThreshold = 30000, s.OtMaxThreshold2 = 15000, s.OtMax_Max = 65535;
        s.OtMaxProportionThreshold = 0.3f, s.OtMaxProportionThreshold2 = 0.6f;
        InitDisplayDefaults();
        g_imagePara.ConstFactory = s.ConstFactory, g_imagePara.ConstOffset = s.ConstOffset;
        g_displayPara.TimeZoneHour = 0;
        g_devState.SetDataSource(0);
        g_frameBuf.TakeSingle(nullptr, 0);
    }
    // A frame of the flat or sloped seabed, lifted into the decibel window of
    // the default image constants by its gain and TVG codes.
    static GeneratorFrame Frame(double slope, uint32_t ping) {
        survey_gen::SeabedModel model;
        model.slopeDeg = slope;
        FrameOptions o;
        o.tvgCode = 100;
        return MakeGeneratorFrame(model, ping, o);
    }
};

TEST_F(MainView, ShowsGeneratorPingsFromTheFrameBuffer) {
    for (double slope : {0.0, 10.0}) {
        CTamsenView view;
        view.resize(1000, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_TRUE(g_configSeams.applyDisplayParaToModule != nullptr);
        GeneratorFrame f;
        for (uint32_t ping = 0; ping < 40; ++ping) {
            f = Frame(slope, ping);
            uint32_t size = static_cast<uint32_t>(f.bytes.size());
            ASSERT_TRUE(g_frameBuf.PutSingle(f.bytes.data(), size));
            view.OnFrameTimer();
        }
        const QImage img = view.grab().toImage();
        SaveShot(img, slope == 0.0 ? "view_flat" : "view_sloped");
        CDisMoKX150A& m = view.Module();
        ASSERT_EQ(5, m.SectorCase());
        // The water column fills the fan; outside it the background stays.
        const int ax = m.FanRect().left + m.ApexX(), ay = m.FanRect().top + m.ApexY();
        EXPECT_NE(qRgb(0, 0, 0), img.pixel(ax + 30, ay + 100));
        EXPECT_EQ(qRgb(0, 0, 0), img.pixel(30, 690));
        // The nadir detection is red, at the seabed's depth.
        const double k = m.Radius() / f.rangeM;
        const int y = ay + static_cast<int>(survey_gen::SeabedTwoWayTime(survey_gen::SeabedModel{}, 0.0) * 750.0 * k);
        bool red = false;
        for (int dy = -2; dy <= 2; ++dy) {
            const QRgb px = img.pixel(ax + 4, y + dy);
            red = red || (qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60);
        }
        EXPECT_TRUE(red) << "slope " << slope;
        EXPECT_GT(g_otMaxCurve.count, 0u);
    }
    EXPECT_TRUE(g_configSeams.applyDisplayParaToModule == nullptr) << "the seams go with the view";
}

TEST_F(MainView, WindowMessagesReachTheView) {
    CTamsenView view;
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    InitDisplayFrame();  // the core's default frame, and its refresh messages
    g_displayPara.BrightNess = 30;
    UpdateImageAdjust();
    EXPECT_TRUE(platform::PostWindowMessage(kViewWnd, WM_VIEW_ADJUST, 3, 0));
    EXPECT_TRUE(platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 1, 0));
    // The default frame's 512 beams lay out the fan.
    QTRY_VERIFY_WITH_TIMEOUT(view.Module().Radius() > 100, 5000);
    SaveShot(view.grab().toImage(), "view_default_frame");
}

TEST_F(MainView, CurveViewDrawsTheSeriesAndTheLimits) {
    EXPECT_EQ(2, AmplitudeDivisions(287));
    EXPECT_EQ(5, AmplitudeDivisions(288));
    EXPECT_EQ(5, AmplitudeDivisions(477));
    EXPECT_EQ(10, AmplitudeDivisions(478));
    const struct {
        int32_t hint;
        double step;
        int32_t count;
    } ticks[] = {{2, 50.0, 3}, {5, 20.0, 6}, {10, 10.0, 11}};
    for (const auto& t : ticks) {
        const AxisTicks a = ComputeAxisTicks(0.0, 100.0, t.hint);
        EXPECT_DOUBLE_EQ(t.step, a.step);
        EXPECT_EQ(t.count, a.count);
    }

    g_otMaxCurve.count = 600;
    for (uint32_t i = 0; i < 600; ++i) g_otMaxCurve.values[i] = static_cast<uint16_t>(i < 300 ? 5000 + i * 50 : 65535);
    g_otMaxCurve.fresh = 1;
    g_saturationStat = SaturationStat{1, 65535, 300, 100, 598, 0.5f, 0.17f};
    CZorvikOtMaxView curve;
    curve.resize(400, 600);
    curve.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&curve));
    curve.Start();
    EXPECT_TRUE(curve.TimerOn());
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(g_otMaxCurve.fresh), 0, 5000);
    curve.Stop();
    EXPECT_FALSE(curve.TimerOn());
    const QImage img = curve.grab().toImage();
    SaveShot(img, "curve_view");
    // The limit line stands at 30000 / 65535 of the amplitude axis.
    const int plotLeft = 55, plotRight = 400 - 20;
    const int x = plotLeft + static_cast<int>(30000.0 / 65535.0 * (plotRight - plotLeft));
    const QRgb limit = img.pixel(x, 300);
    EXPECT_GT(qRed(limit), 200);
    EXPECT_LT(qGreen(limit), 60);
    // Samples above the full scale are drawn at 100 %.
    const QRgb top = img.pixel(plotRight, g_rangeScaleShare.glyphCentreY + 400);
    EXPECT_GT(qGreen(top), 200);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
