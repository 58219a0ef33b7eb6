// The main view and the curve view as real widgets on the offscreen platform:
// generator frames through the core's frame buffer into the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/app/AppLanguage.h"
#include "core/app/WindowTargets.h"
#include "core/commands/AcqParams.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "core/config/ConfigSeams.h"
#include "core/config/DisplaySettings.h"
#include "core/config/SystemConfig.h"
#include "core/processing/DisplayFrame.h"
#include "core/runtime/DeviceState.h"
#include "core/status/SonarStatus.h"
#include "core/status/StatusBoard.h"
#include "display/OtMaxView.h"
#include "display/TamsenView.h"
#include "display/ViewInfoSinks.h"
#include "display/ZorvikToolBar.h"
#include "platform/ByteOrder.h"
#include "platform/NumFormat.h"
#include "display/tests/FanTestSupport.h"

using namespace display;
using namespace display_test;

namespace {

// Saves only when TAMSEN_SHOT_DIR is set, so ordinary runs write no files.
void SaveShot(const QImage& img, const char* name) {
    if (const char* dir = std::getenv("TAMSEN_SHOT_DIR")) img.save(QString("%1/%2.png").arg(dir, name));
}

class MainView : public ::testing::Test {
protected:
    // The views read these globals, so each test starts from the same system limits, display
    // defaults, a time zone of 0 and the live data source.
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
    // Each slope builds a new view, so its configuration seams are installed and removed within
    // the loop.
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
            // Called directly, one frame per call, instead of waiting on the view's timer.
            view.OnFrameTimer();
        }
        const QImage img = view.grab().toImage();
        SaveShot(img, slope == 0.0 ? "view_flat" : "view_sloped");
        CDisMoKX150A& m = view.Module();
        ASSERT_EQ(5, m.SectorCase());
        // The water column fills the fan; outside it the background stays.
        const int ax = m.FanRect().left + m.ApexX(), ay = m.FanRect().top + m.ApexY();
        // A point 30 px right of and 100 px below the apex lies in the water column. The
        // bottom-left corner lies outside the fan.
        EXPECT_NE(qRgb(0, 0, 0), img.pixel(ax + 30, ay + 100));
        EXPECT_EQ(qRgb(0, 0, 0), img.pixel(30, 690));
        // The nadir detection is red, at the seabed's depth.
        const double k = m.Radius() / f.rangeM;
        // 750 m/s is half the sound speed, turning two-way time into slant metres. k then turns
        // metres into pixels.
        const int y = ay + static_cast<int>(survey_gen::SeabedTwoWayTime(survey_gen::SeabedModel{}, 0.0) * 750.0 * k);
        bool red = false;
        // Allows 2 rows of slack either way, 4 px right of the vertical centre line.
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
    // The division count steps from 2 to 5 at 288 and from 5 to 10 at 478.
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
    // The first 300 samples rise from 5000 by 50 each, to 19950. The rest sit at 65535.
    for (uint32_t i = 0; i < 600; ++i) g_otMaxCurve.values[i] = static_cast<uint16_t>(i < 300 ? 5000 + i * 50 : 65535);
    g_otMaxCurve.fresh = 1;
    g_saturationStat = SaturationStat{1, 65535, 300, 100, 598, 0.5f, 0.17f};
    CZorvikOtMaxView curve;
    curve.resize(400, 600);
    curve.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&curve));
    curve.Start();
    EXPECT_TRUE(curve.TimerOn());
    // Once the curve view has taken the series its fresh flag reads 0, so the grab below shows it.
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(g_otMaxCurve.fresh), 0, 5000);
    curve.Stop();
    EXPECT_FALSE(curve.TimerOn());
    const QImage img = curve.grab().toImage();
    SaveShot(img, "curve_view");
    // The limit line stands at 30000 / 65535 of the amplitude axis.
    const int plotLeft = 55, plotRight = 400 - 20;
    // The plot spans from 55 px to 20 px short of the right edge. 30000 / 65535 x 325 truncates to
    // 148, giving x = 203.
    const int x = plotLeft + static_cast<int>(30000.0 / 65535.0 * (plotRight - plotLeft));
    const QRgb limit = img.pixel(x, 300);
    EXPECT_GT(qRed(limit), 200);
    EXPECT_LT(qGreen(limit), 60);
    // Samples above the full scale are drawn at 100 %.
    const QRgb top = img.pixel(plotRight, g_rangeScaleShare.glyphCentreY + 400);
    EXPECT_GT(qGreen(top), 200);
}


// Posts the view sends to the work-parameter panel.
class PanelPosts {
public:
    PanelPosts() {
        // Posts may arrive away from the test's thread, so each one is recorded under the lock.
        platform::RegisterWindowTarget(kWorkParaWnd, [this](unsigned msg, uintptr_t w, intptr_t) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_posts.push_back({msg, w});
        });
    }
    // Unregistered on destruction, so no later post reaches a destroyed object.
    ~PanelPosts() { platform::UnregisterWindowTarget(kWorkParaWnd); }
    std::vector<std::pair<unsigned, uintptr_t>> Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        // Returns what has built up and leaves the list empty, so each Take reports only the posts
        // since the previous one.
        return std::exchange(m_posts, {});
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<unsigned, uintptr_t>> m_posts;
};

using Posts = std::vector<std::pair<unsigned, uintptr_t>>;

// A shown view with bathymetry pings of a flat seabed, a 30 m work range
// and the gate at 5 to 20 m.
class ViewInput : public MainView {
protected:
    // The base setup runs first, then measurement off, a 5 to 20 m gate and a 30 m range level,
    // before the view is built.
    void SetUp() override {
        MainView::SetUp();
        g_measureMode = 0;
        SetAcq(0, 5.0f, 20.0f, 0);
        g_workParams.Update([](WorkParams& w) { w.maxRange = g_mapRange2RangeLevel.Lookup(30); });
        m_view = std::make_unique<CTamsenView>();
        m_view->resize(1000, 700);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        // The picture's level follows the pings' mean gain: some pings settle it.
        for (uint32_t ping = 0; ping < 20; ++ping) Feed(40.0, ping);
        QCoreApplication::processEvents();
        // Discards the posts from setup, so tests see only their own.
        m_panel.Take();
    }
    void TearDown() override {
        // The view is destroyed first, so its seams go, and then the shared globals are restored
        // for the next test.
        m_view.reset();
        g_measureMode = 0;
        g_devState.SetDataSource(0);
        SetAcq(0, 5.0f, 20.0f, 0);
    }
    static void SetAcq(uint32_t workMode, float low, float deep, uint32_t autoGate) {
        g_acqParams.Update([=](AcqParamBlock& a) {
            a.workMode = workMode;
            a.rangeM = 30;
            a.lowThreshold = a.lowThreshold2 = low;
            a.deepThreshold = a.deepThreshold2 = deep;
            a.autoGateEnable = autoGate;
            a.depthGateAngle = 0;
            // Interval 0, as in the intake tests, where Take with 0 shows every frame.
            a.viewIntervalMs = 0;
        });
    }
    void Feed(double rangeM, uint32_t ping = 0) {
        survey_gen::SeabedModel model;
        FrameOptions o;
        o.tvgCode = 100;
        o.rangeM = rangeM;
        GeneratorFrame f = MakeGeneratorFrame(model, ping, o);
        uint32_t size = static_cast<uint32_t>(f.bytes.size());
        ASSERT_TRUE(g_frameBuf.PutSingle(f.bytes.data(), size));
        m_view->OnFrameTimer();
    }
    void Mouse(QEvent::Type type, QPoint at) {
        // A move carries no button. Press reports the left button down. Other events report it
        // held only while m_held is set, which is updated after each send.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || !m_held ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(m_view->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : held, Qt::NoModifier);
        QApplication::sendEvent(m_view.get(), &e);
        if (type == QEvent::MouseButtonPress) m_held = true;
        if (type == QEvent::MouseButtonRelease) m_held = false;
    }
    // A client point on a gate line (1 shallow, 2 deep), a quarter of its
    // length in from its first end.
    QPoint OnGateLine(int which) {
        std::vector<GateSegment> list;
        if (which == 1) m_view->Module().AppendAutoGateSegment1(list);
        else m_view->Module().AppendAutoGateSegment2(list);
        EXPECT_FALSE(list.empty());
        if (list.empty()) return {};
        const GateSegment& g = list.front();
        // Gate segments are in module coordinates. Adding 20 on each axis gives the widget point
        // this test aims at.
        return {20 + g.x1 + (g.x2 - g.x1) / 4, 20 + g.y1 + (g.y2 - g.y1) / 4};
    }
    float MetresPerPixel() {
        float m = 0, p = 0;
        // Only the first factor, metres per pixel, is used.
        m_view->Module().GetScaleFactorsPublic(m, p);
        return m;
    }
    std::unique_ptr<CTamsenView> m_view;
    PanelPosts m_panel;
    bool m_held = false;
};

TEST_F(ViewInput, ToolBarAtTheRightEdgeAdjustsTheImage) {
    CZorvikToolBar& bar = m_view->ToolBar();
    // The toolbar takes the right kViewToolBarWidth pixels at full height, and the module's client
    // area ends at its left edge.
    EXPECT_EQ(QRect(1000 - kViewToolBarWidth, 0, kViewToolBarWidth, 700), bar.geometry());
    EXPECT_EQ(1000 - kViewToolBarWidth, m_view->Module().ClientRect().right);
    ASSERT_NE(nullptr, m_view->RangeScroll());
    EXPECT_EQ(bar.RangeScrollBar(), m_view->RangeScroll());
    EXPECT_EQ("亮度+", m_view->Action(kCmdBrightnessUp)->toolTip().toStdString());

    g_displayPara.BrightNess = 49;
    // 49 + 1 reaches the top of the range, so brightness-up is disabled afterwards.
    m_view->Action(kCmdBrightnessUp)->trigger();
    EXPECT_EQ(50, g_displayPara.BrightNess);
    EXPECT_FALSE(m_view->Action(kCmdBrightnessUp)->isEnabled());
    EXPECT_TRUE(m_view->Action(kCmdBrightnessDown)->isEnabled());
    EXPECT_FALSE(m_view->Action(kCmdContrastUp)->isEnabled());
    EXPECT_FALSE(m_view->Action(kCmdGammaDown)->isEnabled());
    // The command asks the view (by message) for the new adjustment.
    QTRY_COMPARE_WITH_TIMEOUT(g_imagePara.BrightnessFactor, static_cast<float>((51.0 - 50) / 101), 5000);

    g_displayPara.BrightNess = 10, g_displayPara.Contrast = -3, g_displayPara.Gamma = 2;
    m_view->OnAdjustCommand(kCmdAdjustDefault);
    EXPECT_EQ(0, g_displayPara.BrightNess + g_displayPara.Contrast + g_displayPara.Gamma);
    QTRY_COMPARE_WITH_TIMEOUT(g_imagePara.BrightnessFactor, static_cast<float>(51.0 / 101), 5000);
    EXPECT_FLOAT_EQ(static_cast<float>(51.0 / 101), g_imagePara.ContrastFactor);
    EXPECT_FLOAT_EQ(0.0f, g_imagePara.Gamma);
}

TEST_F(ViewInput, DraggingTheShallowLineCommitsItOnRelease) {
    const QPoint at = OnGateLine(1);
    Mouse(QEvent::MouseMove, at);
    EXPECT_TRUE(m_view->GateDrag().hoverShallow);
    EXPECT_EQ(Qt::SizeVerCursor, m_view->cursor().shape());
    Mouse(QEvent::MouseButtonPress, at);
    EXPECT_TRUE(m_view->GateDrag().dragging);
    Mouse(QEvent::MouseMove, at + QPoint(0, 40));
    // The shallow line starts at 5 m and moves 40 px down.
    const float dragged = 5.0f + 40 * MetresPerPixel();
    EXPECT_NEAR(dragged, m_view->DragMin(), 1e-4);
    EXPECT_FLOAT_EQ(5.0f, g_acqParams.Get().lowThreshold) << "nothing committed during the drag";
    // The line follows the drag.
    EXPECT_NEAR(OnGateLine(1).y(), at.y() + 40, 2);
    Mouse(QEvent::MouseButtonRelease, at + QPoint(0, 40));
    EXPECT_FALSE(m_view->GateDrag().dragging);
    EXPECT_FLOAT_EQ(m_view->DragMin(), g_acqParams.Get().lowThreshold);
    // One post, with 1 for the shallow line, sent on release.
    EXPECT_EQ((Posts{{WM_DEPTHSCALE_UPDATE, 1}}), m_panel.Take());
}

TEST_F(ViewInput, DragsStopAtTheOtherLineAndAtTheRange) {
    // The shallow line dragged far down stops 0.5 m above the deep one.
    QPoint at = OnGateLine(1);
    Mouse(QEvent::MouseMove, at);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseMove, at + QPoint(0, 600));
    // 0.5 m above the 20 m deep line.
    EXPECT_FLOAT_EQ(19.5f, m_view->DragMin());
    Mouse(QEvent::MouseButtonRelease, at + QPoint(0, 600));
    EXPECT_FLOAT_EQ(19.5f, g_acqParams.Get().lowThreshold);

    // The deep line dragged down stops at 95 % of the 30 m work range.
    SetAcq(0, 5.0f, 20.0f, 0);
    // The gate is reset, the lines are redrawn at 5 and 20 m, and the pointer moves away to clear
    // the previous hover.
    m_view->UpdateGates(1, 0);
    Mouse(QEvent::MouseMove, QPoint(5, 5));
    at = OnGateLine(2);
    Mouse(QEvent::MouseMove, at);
    ASSERT_TRUE(m_view->GateDrag().hoverDeep);
    Mouse(QEvent::MouseButtonPress, at);
    for (int y = at.y() + 50; y <= 700; y += 50) Mouse(QEvent::MouseMove, QPoint(at.x(), y));
    // 95 % of 30 m.
    EXPECT_FLOAT_EQ(28.5f, m_view->DragMax());
    Mouse(QEvent::MouseButtonRelease, QPoint(at.x(), 690));
    EXPECT_FLOAT_EQ(28.5f, g_acqParams.Get().deepThreshold);
    // The shallow post is still pending, since Take was last called in setup. The deep post
    // follows it.
    EXPECT_EQ((Posts{{WM_DEPTHSCALE_UPDATE, 1}, {WM_DEPTHSCALE_UPDATE, 2}}), m_panel.Take());
}

TEST_F(ViewInput, NoDragWithTheAutomaticGateInReplayOrImaging) {
    const struct {
        uint32_t workMode, autoGate;
        int32_t source;
        const char* what;
    } cases[] = {{0, 1, 0, "automatic gate"}, {0, 0, 1, "replay"}, {1, 0, 0, "imaging"}};
    for (const auto& c : cases) {
        const QPoint at = OnGateLine(1);
        SetAcq(c.workMode, 5.0f, 20.0f, c.autoGate);
        g_devState.SetDataSource(c.source);
        // Moves away first, so no hover carries over from the previous case.
        Mouse(QEvent::MouseMove, QPoint(5, 5));
        Mouse(QEvent::MouseMove, at);
        EXPECT_FALSE(m_view->GateDrag().hoverShallow) << c.what;
        EXPECT_NE(Qt::SizeVerCursor, m_view->cursor().shape()) << c.what;
        Mouse(QEvent::MouseButtonPress, at);
        EXPECT_FALSE(m_view->GateDrag().dragging) << c.what;
        Mouse(QEvent::MouseMove, at + QPoint(0, 40));
        Mouse(QEvent::MouseButtonRelease, at + QPoint(0, 40));
        EXPECT_FLOAT_EQ(5.0f, g_acqParams.Get().lowThreshold) << c.what;
        SetAcq(0, 5.0f, 20.0f, 0);
        g_devState.SetDataSource(0);
    }
    // No case committed anything, so nothing was posted.
    EXPECT_TRUE(m_panel.Take().empty());
}

TEST_F(ViewInput, MeasurementShowsTheDistanceUntilTheButtonIsReleased) {
    g_measureMode = 1;
    const QPoint start(300, 200);
    const QPoint gate = OnGateLine(1);
    // Hovers a gate line first. The press elsewhere must still start a measurement rather than a
    // drag.
    Mouse(QEvent::MouseMove, gate);
    Mouse(QEvent::MouseButtonPress, start);
    EXPECT_TRUE(m_view->Measuring());
    Mouse(QEvent::MouseMove, start + QPoint(300, 400));
    // A 300 by 400 px move is 500 px by 3-4-5, times metres per pixel.
    EXPECT_FLOAT_EQ(500 * MetresPerPixel(), m_view->MeasuredDistance());
    EXPECT_FALSE(m_view->GateDrag().dragging) << "measuring never drags a gate line";
    // Held inside the client area: a move beyond its edge measures to the edge.
    Mouse(QEvent::MouseMove, QPoint(300, 2000));
    // The end point is held at the client's last row, 699, which is 499 px below the start.
    EXPECT_FLOAT_EQ(499 * MetresPerPixel(), m_view->MeasuredDistance());
    Mouse(QEvent::MouseMove, start + QPoint(300, 400));

    const QImage img = m_view->grab().toImage();
    SaveShot(img, "view_measurement_toolbar");
    // The distance text: white on black above and left of the start.
    int white = 0;
    for (int y = start.y() - 20; y < start.y() - 6; ++y)
        for (int x = start.x() - 40; x < start.x() + 20; ++x) white += qGray(img.pixel(x, y)) > 200;
    EXPECT_GT(white, 30);
    EXPECT_EQ(qRgb(0, 0, 0), img.pixel(start.x() - 39, start.y() - 19)) << "on black";
    // The line inverts the picture it crosses.
    const QPoint mid = start + QPoint(150, 200);
    // Grabs the same scene with measurement off, then turns it back on.
    const QImage plain = [&] {
        g_measureMode = 0;
        QImage i = m_view->grab().toImage();
        g_measureMode = 1;
        return i;
    }();
    // XOR with 0xFFFFFF inverts RGB. OR sets the alpha of the other pixel before comparing.
    EXPECT_EQ(plain.pixel(mid) ^ 0x00FFFFFFu, img.pixel(mid) | 0xFF000000u);
    // The toolbar's buttons stand at the right edge.
    EXPECT_NE(img.pixel(1000 - 12, 12), img.pixel(500, 12));

    Mouse(QEvent::MouseButtonRelease, start + QPoint(300, 400));
    EXPECT_FALSE(m_view->Measuring());
    // Measuring left the shallow line where it was.
    EXPECT_FLOAT_EQ(5.0f, g_acqParams.Get().lowThreshold);
}

TEST_F(ViewInput, ARangeChangeFitsTheGateAndTellsThePanel) {
    struct Case {
        float low, deep;
        Posts posts;
    };
    // In both cases the deep 47.5 becomes 28.5, 95 % of 30 m, and the shallow line ends at 1.0.
    // Only lines that changed are posted: 2 alone, then 1 and 2.
    const Case cases[] = {{1.0f, 47.5f, {{WM_DEPTHSCALE_UPDATE, 2}}},
                          {40.0f, 47.5f, {{WM_DEPTHSCALE_UPDATE, 1}, {WM_DEPTHSCALE_UPDATE, 2}}}};
    double range = 50.0;
    for (const Case& c : cases) {
        SetAcq(0, c.low, c.deep, 0);
        // The fitting runs only when the range changes, as the repeat below shows, so the range
        // alternates.
        range = range == 50.0 ? 60.0 : 50.0;  // a new range each ping
        Feed(range);
        EXPECT_FLOAT_EQ(1.0f, g_acqParams.Get().lowThreshold);
        EXPECT_FLOAT_EQ(28.5f, g_acqParams.Get().deepThreshold);
        EXPECT_EQ(c.posts, m_panel.Take());
        // From the device the shown range is the work parameters'.
        EXPECT_EQ(30u, g_displayPara.DepthScaleRange);
        EXPECT_EQ(g_mapRange2RangeLevel.Lookup(30), g_workParams.Get().maxRange);
        EXPECT_FLOAT_EQ(static_cast<float>(range), m_view->Module().GetRange());
    }
    // The same range again changes nothing.
    SetAcq(0, 1.0f, 47.5f, 0);
    Feed(range);
    EXPECT_FLOAT_EQ(47.5f, g_acqParams.Get().deepThreshold);
    EXPECT_TRUE(m_panel.Take().empty());
    // Replayed and simulated pings bring their own range: it is shown, and
    // the gate is not fitted to the work parameters' range.
    for (int32_t source : {1, 2}) {
        // Replay is 1 and simulation is 2. The scale takes the ping's range, and neither the gate
        // nor the panel is touched.
        g_devState.SetDataSource(source);
        range = range == 50.0 ? 60.0 : 50.0;
        Feed(range);
        EXPECT_EQ(static_cast<uint32_t>(range), g_displayPara.DepthScaleRange) << source;
        EXPECT_FLOAT_EQ(47.5f, g_acqParams.Get().deepThreshold) << source;
        EXPECT_TRUE(m_panel.Take().empty()) << source;
    }
}

TEST_F(ViewInput, EachPingSetsTheNadirTimesAndTheDepthAlarm) {
    const survey_gen::SeabedModel model;
    const double nadirTime = survey_gen::SeabedTwoWayTime(model, 0.0);
    // Depth is time x speed / 2.
    const double depth = nadirTime * model.soundSpeed * 0.5;
    // A shallow-water limit between the surface and the seabed: the alarm of
    // a depth of 0 clears with the ping's depth.
    g_statusBoard.SetCurrentDepth(0.0f);
    g_statusBoard.SetDepthLimit(static_cast<float>(depth / 2));
    std::string text;
    // Depth 0 against a limit of half the seabed depth raises the alarm.
    ASSERT_EQ(ICON_ALARM, g_statusBoard.GetDepthText(text));
    Feed(41.0);
    // The device state keeps the nadir two-way time, to within 2 ms.
    EXPECT_NEAR(nadirTime, g_devState.GetCurrentDepth(), 2e-3);
    EXPECT_EQ(ICON_OK, g_statusBoard.GetDepthText(text));
    // A limit deeper than the stored seabed depth brings the alarm back.
    g_statusBoard.SetDepthLimit(static_cast<float>(depth * 1.1));
    EXPECT_EQ(ICON_ALARM, g_statusBoard.GetDepthText(text)) << "the ping stored a depth below 1.1 x the seabed's";
    g_statusBoard.SetDepthLimit(0.0f);

    EXPECT_EQ(0, g_bShowingSimulation);
    g_devState.SetDataSource(2);
    Feed(43.0);
    // A simulated ping sets the simulation flag.
    EXPECT_EQ(1, g_bShowingSimulation);
}

TEST_F(ViewInput, MessagesForTheRangeControlAndTheWorkMode) {
    g_workParams.Update([](WorkParams& w) { w.maxRange = 7; });
    platform::PostWindowMessage(kViewWnd, WM_RANGE_SCROLL_UPDATE, 0, 0);
    // The scroll bar's maximum and position both follow the work parameters' level 7.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->RangeScroll()->maximum(), 7, 5000);
    EXPECT_EQ(7, m_view->RangeScroll()->value());

    // Parameters reloaded: the position follows and the range is applied.
    g_workParams.Update([](WorkParams& w) { w.maxRange = 5; });
    g_displayPara.DepthScaleRange = 25;
    platform::PostWindowMessage(kViewWnd, WM_PARAMS_RELOADED, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->Module().GetRange(), 25.0f, 5000);
    EXPECT_EQ(5, m_view->RangeScroll()->value());
    // A reload moves the position to 5 and leaves the maximum at 7.
    EXPECT_EQ(7, m_view->RangeScroll()->maximum());

    // The wheel over the range control changes the range level with the bar.
    QScrollBar* bar = m_view->RangeScroll();
    // One wheel notch of -120 over the bar. Its new value is copied into the work parameters.
    QWheelEvent wheel(QPointF(2, 2), QPointF(bar->mapToGlobal(QPoint(2, 2))), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    ASSERT_NE(5, bar->value());
    EXPECT_EQ(bar->value(), g_workParams.Get().maxRange);
    // Restores level 5 for the work-mode checks below.
    g_workParams.Update([](WorkParams& w) { w.maxRange = 5; });
    bar->setValue(5);

    SetAcq(1, 5.0f, 20.0f, 0);
    platform::PostWindowMessage(kViewWnd, WM_WORKMODE_CHANGED, 0, 0);
    // Imaging (work mode 1) disables the range control.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->RangeScroll()->isEnabled(), 5000);
    // In imaging the range is the work parameters'.
    platform::PostWindowMessage(kViewWnd, WM_VIEW_ADJUST, 2, 0);
    // Adjust message 2 applies the range. In imaging that range is the work parameters' 30 m.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->Module().GetRange(), 30.0f, 5000);
    SetAcq(0, 5.0f, 20.0f, 0);
    platform::PostWindowMessage(kViewWnd, WM_WORKMODE_CHANGED, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->RangeScroll()->isEnabled(), 5000);
}

TEST_F(ViewInput, ARefreshKeepsThePingUntilTheCoreWritesANewDefaultFrame) {
    const auto fanLit = [&] {
        const QImage img = m_view->grab().toImage();
        CDisMoKX150A& m = m_view->Module();
        return img.pixel(m.FanRect().left + m.ApexX() + 30, m.FanRect().top + m.ApexY() + 100) != qRgb(0, 0, 0);
    };
    ASSERT_TRUE(fanLit());
    // The panel's refresh after a gate change, and a reset.
    platform::PostWindowMessage(kViewWnd, WM_VIEW_REFRESH, 1, 0);
    platform::PostWindowMessage(kViewWnd, WM_VIEW_RESET, 0, 0);
    // Several passes, so both posted messages are delivered before checking.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(fanLit()) << "the shown ping stays";
    InitDisplayFrame();
    // Once the core has written the default frame, the lit pixel goes dark.
    QTRY_VERIFY_WITH_TIMEOUT(!fanLit(), 5000);
}

TEST_F(ViewInput, SensorAndDeviceMessagesReachTheDialogs) {
    std::vector<std::string> got;
    // Each sink records its text in arrival order.
    g_viewInfoSinks.position = [&](double lat, double lon) { got.push_back(platform::FormatC("%.3f %.3f", lat, lon)); };
    g_viewInfoSinks.attitude = [&](float r, float p, float h) { got.push_back(platform::FormatC("%.1f %.1f %.1f", r, p, h)); };
    g_viewInfoSinks.heading = [&](const std::string& t) { got.push_back(t); };
    g_viewInfoSinks.soundSpeed = [&](const std::string& t) { got.push_back(t); };
    g_viewInfoSinks.statusList = [&](const SonarStatusStrings& s) { got.push_back("status " + s.text[0]); };
    g_viewInfoSinks.adapterList = [&] { got.push_back("adapters"); };
    const auto put = [](CBlockRing& buf, uint32_t size, auto fill) {
        std::vector<uint8_t> rec(size, 0);
        fill(rec.data());
        ASSERT_TRUE(buf.PutSingle(rec.data(), size));
    };
    // The position record carries latitude and longitude as doubles at bytes 36 and 44.
    put(g_gnssBuf, 72, [](uint8_t* r) {
        platform::WriteF64LE(r + 36, 22.5);
        platform::WriteF64LE(r + 44, 113.25);
    });
    // The attitude record carries three floats at bytes 36, 40 and 44.
    put(g_attBuf, 56, [](uint8_t* r) {
        platform::WriteF32LE(r + 36, 1.5f);
        platform::WriteF32LE(r + 40, -2.0f);
        platform::WriteF32LE(r + 44, 0.3f);
    });
    put(g_headingBuf, 44, [](uint8_t* r) { platform::WriteF32LE(r + 36, 90.125f); });
    put(g_soundSpeedBuf, 20, [](uint8_t* r) { platform::WriteF32LE(r, 1500.0f); });  // short: ignored
    g_sonarStatus.Update([](SonarStatusStrings& s) { s.text[0] = "KX310A"; });
    for (unsigned msg : {WM_GNSS_UPDATE, WM_ATT_UPDATE, WM_HEADING_UPDATE, WM_SOUNDSPEED_UPDATE, WM_HEADING_UPDATE})
        platform::PostWindowMessage(kViewWnd, msg, 0, 0);
    // Three device-info refreshes yield two entries, the status text and the adapter list.
    for (uintptr_t w : {0u, 1u, 2u}) platform::PostWindowMessage(kViewWnd, WM_DEVINFO_REFRESH, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), std::size_t{5}, 5000);
    // After the five entries arrive, extra passes would catch any surplus entry.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const std::vector<std::string> expected{"22.500 113.250", "1.5 -2.0 0.3", HeadingText(90.125f, g_bEnglish.load() != 0),
                                            "status KX310A", "adapters"};
    EXPECT_EQ(expected, got) << "the second heading message finds the buffer empty";
    // Reset so the lambdas holding `got` cannot run after the test ends.
    g_viewInfoSinks = ViewInfoSinks{};
}

}  // namespace

int main(int argc, char** argv) {
    // A QApplication, because these tests show real widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
