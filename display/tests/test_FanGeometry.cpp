// Where the fan lies and what is placed on it: sector cases, layout, range
// scale ticks, detections, gate lines and cursor transforms.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <numbers>
#include <vector>

#include "display/tests/FanTestSupport.h"

using namespace display;
using namespace display_test;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Exposes protected members of the module for the checks below: tick arrays, gate segments,
// radius, the cursor readout and CDisMoPro's line helpers.
class Probe : public CDisMoKX150A {
public:
    using CDisMoPro::IntersectLineWithArc;
    using CDisMoPro::LineFromTilt;
    uint32_t Ticks() const { return tickCount; }
    float Tick(int i) const { return tickValue[i]; }
    Point TickRight(int i) const { return tickRight[i]; }
    const std::vector<GateSegment>& Gate1() const { return gateSegment1; }
    void SetRadius(int32_t r) { radius = r; }
    void Cursor(float& a, float& b) const { a = cursorRangeAngle[0], b = cursorRangeAngle[1]; }
    // Builds the line for a tilt and depth, intersects it with both fan edges, and returns the hit
    // on the first edge or the second. An invalid line is passed on as such.
    Hit EdgeHit(int32_t tilt, float depth, bool first) const {
        float line[2];
        const bool valid = LineFromTilt(tilt, depth, line);
        Hit a, b;
        IntersectLineWithEdges(valid, line, a, b);
        return first ? a : b;
    }
};

// A module with a fan from `first` to `last` degrees (n beams equally spaced).
struct FanSetup {
    FixedMetrics metrics;
    Probe m;
    std::vector<float> angles;
    std::vector<DetectionPoint> detections;
    PingGeometry g;

    // The default 1040 x 540 client leaves a 1000 x 500 fan rectangle after the 20 px margins.
    // Each beam gets one detection at time 0 with quality 3.
    FanSetup(double first, double last, int width = 1040, int height = 540, int n = 101) {
        angles.resize(n);
        // With 101 beams from -60 to 60 degrees, beam 50 is at 0 and each step is 1.2 degrees.
        for (int i = 0; i < n; ++i) angles[i] = static_cast<float>((first + (last - first) * i / (n - 1)) * kDeg);
        detections.resize(n);
        for (int i = 0; i < n; ++i) detections[i] = {static_cast<uint32_t>(i), 0.0f, 3};
        m.Init(&metrics);
        m.SetClientSize(width, height);
        g.angleCount = n;
        g.beamAngles = angles.data();
        g.detectionCount = n;
        g.detectionTotal = n;
        g.detections = detections.data();
        g.curveLength = n;
        Apply();
    }
    void Apply() {
        m.SetPingGeometry(g);
        PingDisplayHeader h;
        h.soundSpeed = 1500.0f;
        h.baseSampleRate = 96029.0f;
        h.headerValue1 = 16800;
        h.headerByte9 = 143;
        // The header's beam count word follows the angle count.
        h.headerWord10 = static_cast<uint16_t>(angles.size());
        h.dataKind = 1;
        m.SetPingHeader(h);
        // Setting 31 first makes the move to 30 a real change. A value equal to the current range
        // within tolerance marks nothing.
        m.SetRange(30.0f + 1.0f);
        m.SetRange(30.0f);
        m.RebuildLayers();
    }
};

TEST(FanGeometry, SectorCaseByFirstAndLastBeam) {
    struct Case {
        double first, last;
        int32_t sectorCase;
    };
    const Case cases[] = {{-60, 60, 5}, {-100, 60, 2}, {-60, 100, 6}, {-80, -10, 4},
                          {10, 80, 8},  {10, 100, 9},  {-1, 1, 5}};
    for (const Case& c : cases) {
        FanSetup s(c.first, c.last);
        EXPECT_EQ(c.sectorCase, s.m.SectorCase()) << c.first << " .. " << c.last;
    }
}

TEST(FanGeometry, SymmetricFanFillsTheHeightOfAWideRectangle) {
    FanSetup s(-60, 60);  // fan rectangle 1000 x 500
    SectorLayout l;
    s.m.GetSectorLayout(l);
    // In the 1000 x 500 rectangle the apex sits at the top centre, and the height limits the
    // radius. 500 less 2 gives 498, so the circle's bounds run from 2 to 998 across and up to
    // -498.
    EXPECT_EQ(500, l.apexX);
    EXPECT_EQ(0, l.apexY);
    EXPECT_EQ(498, l.radius);
    EXPECT_NEAR(500 - 500 * std::sin(60 * kDeg), l.firstEdgeX, 1);
    EXPECT_NEAR(500 * std::cos(60 * kDeg), l.firstEdgeY, 1.5);
    EXPECT_EQ(2, l.left);
    EXPECT_EQ(-498, l.top);
    EXPECT_EQ(998, l.right);
    // In a tall rectangle the width decides: 2 sin 60 x s = 500.
    FanSetup tall(-60, 60, 540, 1040);
    // A 540 x 1040 client gives a 500 x 1000 rectangle. 500 / (2 sin 60) is 288.68, truncated to
    // 288, and less 2 that is 286.
    EXPECT_EQ(static_cast<int>(500 / (2 * std::sin(60 * kDeg))) - 2, tall.m.Radius());
}

TEST(FanGeometry, NiceTicks) {
    struct Case {
        int32_t hint;
        double max;
        int32_t count;
        double step;
    };
    // Hint 500 over 0..30 gives a step of 5 and 7 ticks, 0 to 30. Hint 99 gives no ticks, and so
    // does a zero span.
    const Case cases[] = {{500, 30, 7, 5.0}, {1000, 100, 11, 10.0}, {300, 7, 4, 2.0}, {250, 1, 3, 0.5},
                          {99, 30, 0, 0.0},  {500, 0, 0, 0.0}};
    for (const Case& c : cases) {
        const NiceTicks t = CDisMoPro::ComputeNiceTicks(c.hint, 0.0, c.max);
        EXPECT_EQ(c.count, t.count) << c.hint << " " << c.max;
        if (c.count > 0) EXPECT_DOUBLE_EQ(c.step, t.step) << c.hint << " " << c.max;
    }
}

TEST(FanGeometry, RangeScaleDropsTheOuterMarkAndFallsBackToOneMark) {
    // Height 542 leaves a 502 px fan height, which less 2 is a radius of 500.
    FanSetup s(-60, 60, 1040, 542);  // radius 500
    ASSERT_EQ(500, s.m.Radius());
    // The ticks are 5 to 25 m: the 30 m mark at the rim is dropped.
    ASSERT_EQ(5u, s.m.Ticks());
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(5.0f * (i + 1), s.m.Tick(i));
    // The first tick, 5 of 30 m, sits 500 / 6 = 83 px below the apex.
    EXPECT_EQ(s.m.ApexY() + 500 / 6, s.m.TickRight(0).y);
    EXPECT_EQ(s.m.ApexX() + 35, s.m.TickRight(0).x);
    // The tick count is also published in g_rangeScaleShare.
    EXPECT_EQ(5, g_rangeScaleShare.tickCount);

    // A radius below 100 px falls back to a single mark of 0, placed halfway down the radius.
    FanSetup small(-60, 60, 200, 130);  // radius below 100
    ASSERT_LT(small.m.Radius(), 100);
    EXPECT_EQ(1u, small.m.Ticks());
    EXPECT_FLOAT_EQ(0.0f, small.m.Tick(0));
    EXPECT_EQ(small.m.ApexY() + small.m.Radius() / 2, small.m.TickRight(0).y);
}

TEST(FanGeometry, DetectionsAtTheirRangeAndBeyondIt) {
    FanSetup s(-60, 60, 1040, 542);
    // Two-way time for the 30 m range at 1500 m/s: 0.04 s.
    const float T = 30.0f * 2 / 1500.0f;
    s.detections[50].time = T / 2;         // nadir, half the range
    s.detections[0].time = T;              // at the range: off the fan
    s.detections[100].time = T * 0.8f;
    s.Apply();
    const auto& px = s.m.DetectionPixels();
    // Half that time is 15 m, which is 250 px at 500 px per 30 m.
    EXPECT_EQ(s.m.ApexX(), px[50].x);
    EXPECT_NEAR(s.m.ApexY() + 250, px[50].y, 1.5);
    // A detection at the full range is not drawn on its -60 degree beam. Its pixel lands straight
    // above the apex, one radius away.
    EXPECT_EQ((Point{s.m.ApexX(), s.m.ApexY() - 500}), px[0]);
    // 80 % of 30 m is 24 m, which is 400 px along the +60 degree beam.
    EXPECT_NEAR(s.m.ApexX() + std::sin(60 * kDeg) * 400, px[100].x, 1);
    EXPECT_NEAR(s.m.ApexY() + std::cos(60 * kDeg) * 400, px[100].y, 1.5);
}

TEST(FanGeometry, DetectionBeamIndicesAreBounded) {
    FanSetup s(-60, 60);
    // Beam index 100000 lies far past the 101 angles. Only the pixel count is checked: one entry
    // per detection.
    s.detections[3] = {100000, 0.01f, 9};
    s.Apply();
    EXPECT_EQ(101u, s.m.DetectionPixels().size());
}

TEST(FanGeometry, GateLines) {
    FanSetup s(-60, 60, 1040, 542);
    // Gate depth 1 is set to 10 m. MarkGatesDirty followed by a rebuild builds its segment.
    s.g.gateDepth1 = 10.0f;
    s.Apply();
    s.m.MarkGatesDirty(1);
    s.m.RebuildLayers();
    ASSERT_EQ(1u, s.m.Gate1().size());
    const GateSegment seg = s.m.Gate1()[0];
    // Level line at 10 m between the two edges: x = +-10 tan 60.
    const double k = 500 / 30.0;
    EXPECT_NEAR(s.m.ApexX() - 10 * std::tan(60 * kDeg) * k, seg.x1, 1);
    EXPECT_NEAR(s.m.ApexX() + 10 * std::tan(60 * kDeg) * k, seg.x2, 1);
    EXPECT_NEAR(s.m.ApexY() + 10 * k, seg.y1, 1);
    EXPECT_EQ(seg.y1, seg.y2);

    // A line parallel to the first edge (tilt -30 against the -60 degree
    // edge) meets it nowhere; tilts of +-90 give no line.
    EXPECT_FALSE(s.m.EdgeHit(-30, 10.0f, true).found);
    EXPECT_TRUE(s.m.EdgeHit(-30, 10.0f, false).found);
    float line[2];
    EXPECT_FALSE(Probe::LineFromTilt(90, 5.0f, line));
    EXPECT_FALSE(Probe::LineFromTilt(-90, 5.0f, line));
    EXPECT_TRUE(Probe::LineFromTilt(0, 5.0f, line));
    // A level line at depth 5 has intercept -5.
    EXPECT_FLOAT_EQ(-5.0f, line[1]);
    // The arc: a level line at 10 m meets the 30 m circle at x = -+sqrt(800).
    CDisMoPro::Hit a, b;
    // This is the level line at 5 m from LineFromTilt(0, 5). 30 squared minus 5 squared is 875, so
    // the hits are at x = -29.58 and +29.58.
    Probe::IntersectLineWithArc(line, 30.0f, a, b);
    EXPECT_NEAR(-std::sqrt(875.0), a.x, 1e-4);
    EXPECT_NEAR(std::sqrt(875.0), b.x, 1e-4);
}

TEST(FanGeometry, NearestIndexTakesTheLowerOnATie) {
    const float t[] = {0.0f, 1.0f, 2.0f, 4.0f};
    struct Case {
        float v;
        int32_t index;
    };
    // In {0, 1, 2, 4}, 0.5 lies halfway between 0 and 1, and 3.0 halfway between 2 and 4; each
    // returns the lower index. Values outside the table clamp to its ends.
    const Case cases[] = {{-1.0f, 0}, {0.5f, 0}, {0.6f, 1}, {3.0f, 2}, {3.1f, 3}, {9.0f, 3}};
    for (const Case& c : cases) EXPECT_EQ(c.index, CDisMoPro::FindNearestIndex(t, 0, 3, c.v)) << c.v;
    // A null table gives -1, and so does a start past the end.
    EXPECT_EQ(-1, CDisMoPro::FindNearestIndex(nullptr, 0, 3, 1.0f));
    EXPECT_EQ(-1, CDisMoPro::FindNearestIndex(t, 2, 1, 1.0f));
}

TEST(FanGeometry, CursorTransforms) {
    FanSetup s(-60, 60, 1040, 542);
    // The mouse works in client coordinates, so the apex is offset by the fan rectangle's corner.
    const int ax = s.m.FanRect().left + s.m.ApexX(), ay = s.m.FanRect().top + s.m.ApexY();
    s.m.OnMouse(kMouseMove, ax + 50, ay + 100);
    float across = 0, depth = 0;
    // At 500 px per 30 m, 50 px right and 100 px down are 3 m across and 6 m deep.
    s.m.GetCursorMetres(across, depth);
    EXPECT_FLOAT_EQ(3.0f, across);
    EXPECT_FLOAT_EQ(6.0f, depth);

    s.m.SetViewMode(1);
    s.m.RebuildLayers();
    // In view mode 1 the apex sits one radius below ay, and ranges count upward from it: 100 px up
    // is 6 m at angle 0.
    const int bottom = ay + s.m.Radius();
    s.m.OnMouse(kMouseMove, ax, bottom - 100);
    float range = 0, angle = 99;
    s.m.GetCursorRangeAngle(range, angle);
    EXPECT_FLOAT_EQ(0.0f, angle);
    EXPECT_FLOAT_EQ(6.0f, range);
    // 100 px right and 100 px up are equal legs, which gives 45 degrees.
    s.m.OnMouse(kMouseMove, ax + 100, bottom - 100);
    s.m.GetCursorRangeAngle(range, angle);
    EXPECT_NEAR(45.0f, angle, 1e-4) << "starboard of the apex is a positive angle";
    s.m.OnMouse(kMouseMove, ax + 100, bottom + 10);  // below the apex: unchanged
    float r2 = 0, a2 = 0;
    s.m.GetCursorRangeAngle(r2, a2);
    EXPECT_EQ(angle, a2);

    // Radius 0: no division, the readout stays.
    s.m.SetRadius(0);
    s.m.OnMouse(kMouseMove, ax + 7, bottom - 7);
    s.m.GetCursorRangeAngle(r2, a2);
    EXPECT_EQ(angle, a2);
    float mpp = 1, ppm = 1;
    s.m.GetScaleFactorsPublic(mpp, ppm);
    EXPECT_EQ(0.0f, mpp);
}

}  // namespace

int main(int argc, char** argv) {
    // The module paints with QPainter, so a Qt GUI application is created before the tests run.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
