// The main view's input and per-ping rules without a window: toolbar
// commands, gate-line hover and drag, measurement, the range step with the
// gate fitted into a new range, the imaging target line and the sensor texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/config/ParamTables.h"
#include "core/runtime/BlockRing.h"
#include "display/ViewInfoSinks.h"
#include "display/ViewInteraction.h"
#include "display/ViewPingSteps.h"

using namespace display;

namespace {

// Exercises pure functions from the display headers through table-driven cases: each case sets up
// a plain input such as a DisplayPara, gate limits, segments or an InfoLineInput, calls one
// function and compares every output field, streaming the case's key values into the failure
// message. Each loop iteration builds fresh objects, so a case cannot leak into the next. Only the
// last target-line test uses a CBlockRing, initialised before any write. The rows encode the
// view's limits, such as ±50 brightness, a 0.5 m gap between gate lines and a 95 % cap of the work
// range, so changing a rule means changing its row here.
TEST(ViewToolBar, CommandsStepAndClampTheAdjustment) {
    struct Case {
        int id;
        int32_t b, c, g;     // before
        int32_t eb, ec, eg;  // after
    };
    // Each row pairs a command with values before and after: brightness and contrast stop at ±50
    // (49 goes to 50, 50 stays), gamma stops at ±10, contrast and gamma otherwise step by one (7
    // to 8, 3 to 2), and the default command sets all three to 0.
    const Case cases[] = {
        {kCmdBrightnessUp, 49, 0, 0, 50, 0, 0},     {kCmdBrightnessUp, 50, 0, 0, 50, 0, 0},
        {kCmdBrightnessDown, -49, 0, 0, -50, 0, 0}, {kCmdBrightnessDown, -50, 0, 0, -50, 0, 0},
        {kCmdContrastUp, 0, 50, 0, 0, 50, 0},       {kCmdContrastDown, 0, -50, 0, 0, -50, 0},
        {kCmdContrastUp, 0, 7, 0, 0, 8, 0},         {kCmdGammaUp, 0, 0, 10, 0, 0, 10},
        {kCmdGammaDown, 0, 0, -10, 0, 0, -10},      {kCmdGammaDown, 0, 0, 3, 0, 0, 2},
        {kCmdAdjustDefault, 10, -3, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayPara d;
        d.BrightNess = c.b, d.Contrast = c.c, d.Gamma = c.g;
        // Every listed command is reported as handled, even when clamping leaves the value
        // unchanged.
        EXPECT_TRUE(ApplyAdjustCommand(c.id, d)) << c.id;
        EXPECT_EQ(c.eb, d.BrightNess) << c.id << " from " << c.b;
        EXPECT_EQ(c.ec, d.Contrast) << c.id << " from " << c.c;
        EXPECT_EQ(c.eg, d.Gamma) << c.id << " from " << c.g;
    }
    // Ids that are not adjustment commands return false; 0 and one unrelated id are tried.
    DisplayPara d;
    EXPECT_FALSE(ApplyAdjustCommand(32851, d));
    EXPECT_FALSE(ApplyAdjustCommand(0, d));
}

TEST(ViewToolBar, BrightnessButtonsFollowTheLimitsAndTheOthersAreGreyed) {
    const struct {
        int32_t brightness;
        bool up, down;
    } cases[] = {{50, false, true}, {49, true, true}, {0, true, true}, {-49, true, true}, {-50, true, false}};
    for (const auto& c : cases) {
        DisplayPara d;
        d.BrightNess = c.brightness;
        EXPECT_EQ(c.up, AdjustCommandEnabled(kCmdBrightnessUp, d)) << c.brightness;
        EXPECT_EQ(c.down, AdjustCommandEnabled(kCmdBrightnessDown, d)) << c.brightness;
        // Contrast and gamma buttons stay disabled at every brightness tried, while the default
        // button stays enabled.
        for (int id : {kCmdContrastUp, kCmdContrastDown, kCmdGammaUp, kCmdGammaDown})
            EXPECT_FALSE(AdjustCommandEnabled(id, d)) << id;
        EXPECT_TRUE(AdjustCommandEnabled(kCmdAdjustDefault, d));
    }
}

TEST(ViewToolBar, ToolTipsByItemIndexInBothLanguages) {
    // Indexes 2, 5, 8, 10 and 11 give empty texts in both languages, the gamma tips are the same
    // in each, and false selects the Chinese text, true the English.
    const struct {
        int index;
        const char* chinese;
        const char* english;
    } cases[] = {{0, "亮度+", "Brightness+"}, {1, "亮度-", "Brightness-"}, {2, "", ""},
                 {3, "对比度+", "Contrast+"}, {4, "对比度-", "Contrast-"},   {5, "", ""},
                 {6, "Gamma+", "Gamma+"},     {7, "Gamma-", "Gamma-"},       {8, "", ""},
                 {9, "默认", "Default"},      {10, "", ""},                  {11, "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.chinese, AdjustToolTip(c.index, false)) << c.index;
        EXPECT_EQ(c.english, AdjustToolTip(c.index, true)) << c.index;
    }
}

TEST(GateDrag, TheDraggedLimitsStayInsideTheirBounds) {
    // Shallow: the deep limit at 20 m.
    const struct {
        float from, delta, expected;
    } shallow[] = {
        {5.0f, 2.0f, 7.0f},     // free move
        {5.0f, 30.0f, 19.5f},   // past the deep line: 0.5 m above it
        {5.0f, -10.0f, 0.1f},   // above the surface: 0.1 m
        {19.4f, 0.5f, 19.5f},
    };
    // The arguments are the start, the deep limit (20 m here) and the delta; 19.4 + 0.5 would be
    // 19.9, which the 19.5 ceiling cuts back.
    for (const auto& c : shallow) EXPECT_FLOAT_EQ(c.expected, DragShallowGate(c.from, 20.0f, c.delta)) << c.from;

    // Deep: shallow limit 5 m, module range 50 m, work range 30 m.
    const struct {
        float from, delta, moduleRange;
        int32_t rangeMetres;
        float expected;
    } deep[] = {
        {20.0f, 3.0f, 50.0f, 30, 23.0f},   // free move
        {20.0f, 50.0f, 50.0f, 30, 28.5f},  // down: 95 % of the work range
        {20.0f, 50.0f, 25.0f, 30, 25.0f},  // never beyond the module's range
        {20.0f, -30.0f, 50.0f, 30, 5.5f},  // up past the shallow line: 0.5 m below it
    };
    // The deep cap is the smaller of 0.95 x rangeMetres and the module range: 0.95 x 30 = 28.5
    // wins against 50, but 25 wins when the module reaches only 25 m; the floor is the shallow
    // limit 5 plus 0.5.
    for (const auto& c : deep)
        EXPECT_FLOAT_EQ(c.expected, DragDeepGate(5.0f, c.from, c.delta, c.moduleRange, c.rangeMetres)) << c.from;
}

TEST(GateDrag, HoverTestAgainstBothLines) {
    const std::vector<GateSegment> shallow{GateSegment{0, 100, 50, 300, 50}};
    const std::vector<GateSegment> deep{GateSegment{0, 120, 200, 280, 200}};
    const std::vector<GateSegment> none;
    // A point within 3 rows of a line's row and inside its segment hits that line; on the row but
    // outside the segment it is NearRow, elsewhere Away; row 0 and the arc widen the match, and an
    // empty segment list never matches.
    const struct {
        int32_t xa, ya, row1, row2;
        const std::vector<GateSegment>* s;
        const std::vector<GateSegment>* d;
        int32_t radius;
        GateHit expected;
    } cases[] = {
        {200, 50, 50, 200, &shallow, &deep, 400, GateHit::Shallow},
        {200, 53, 50, 200, &shallow, &deep, 400, GateHit::Shallow},   // 3 rows off
        {200, 54, 50, 200, &shallow, &deep, 400, GateHit::Away},      // 4 rows off
        {99, 50, 50, 200, &shallow, &deep, 400, GateHit::NearRow},    // beside the segment
        {97, 0, 0, 200, &shallow, &deep, 400, GateHit::Shallow},      // row 0: widened by 3
        {96, 0, 0, 200, &shallow, &deep, 400, GateHit::NearRow},
        {200, 198, 50, 200, &shallow, &deep, 400, GateHit::Deep},
        {118, 200, 50, 200, &shallow, &deep, 400, GateHit::NearRow},
        {117, 200, 50, 200, &shallow, &deep, 200, GateHit::Deep},     // on the arc: widened
        {200, 50, 50, 200, &none, &deep, 400, GateHit::NearRow},      // no segment never matches
        {200, 120, 50, 200, &shallow, &deep, 400, GateHit::Away},
    };
    for (const auto& c : cases) {
        // The input is built in the order xa, ya, row1, row2, shallow segments, deep segments,
        // radius; the enum is compared as int so a failure prints a number.
        const GateHit hit = HitTestGateLines({c.xa, c.ya, c.row1, c.row2, c.s, c.d, c.radius});
        EXPECT_EQ(static_cast<int>(c.expected), static_cast<int>(hit)) << c.xa << "," << c.ya;
    }
}

TEST(GateDrag, HoverSetsTheFlagsOnlyWithTheAutomaticGateOff) {
    // One GateDragState is carried through every call, so each expectation depends on the flags
    // the previous hover left.
    GateDragState s;
    EXPECT_EQ(CursorShape::SizeNS, ApplyGateHover(GateHit::Shallow, false, s));
    EXPECT_TRUE(s.hoverShallow);
    EXPECT_EQ(CursorShape::Keep, ApplyGateHover(GateHit::NearRow, false, s));
    EXPECT_TRUE(s.hoverShallow) << "beside the line the hover stays";
    EXPECT_EQ(CursorShape::Arrow, ApplyGateHover(GateHit::Away, false, s));
    EXPECT_FALSE(s.hoverShallow);

    // With the automatic gate on (second argument true) a hit neither sets the hover flag nor
    // changes the cursor.
    EXPECT_EQ(CursorShape::Keep, ApplyGateHover(GateHit::Deep, true, s));
    EXPECT_FALSE(s.hoverDeep) << "automatic gate: the line is not taken";
    EXPECT_EQ(CursorShape::SizeNS, ApplyGateHover(GateHit::Deep, false, s));
    EXPECT_TRUE(s.hoverDeep);

    // While dragging, moving away still clears the hover flag, but the cursor comes back as Keep.
    s.dragging = true;
    EXPECT_EQ(CursorShape::Keep, ApplyGateHover(GateHit::Away, false, s)) << "a drag keeps its cursor";
    EXPECT_FALSE(s.hoverDeep);
}

TEST(Measurement, DistanceAndText) {
    // A pixel distance of 500 (dx 300, dy 400) times 0.05 m per pixel gives 25 m; the text keeps
    // three decimals with a " m" suffix, and negative deltas measure like positive ones (sqrt 2
    // gives 1.414).
    const float d = MeasureDistance({100, 100}, {400, 500}, 0.05f);
    EXPECT_FLOAT_EQ(25.0f, d);
    EXPECT_EQ("25.000 m", MeasureText(d));
    EXPECT_EQ("0.000 m", MeasureText(MeasureDistance({7, 7}, {7, 7}, 0.05f)));
    EXPECT_EQ("1.414 m", MeasureText(MeasureDistance({0, 0}, {-1, -1}, 1.0f)));
}

TEST(RangeStep, OnlyAChangedRangeIsFollowed) {
    // last holds the previously seen range and is updated in place only when a step is returned;
    // an unchanged 30 yields nothing.
    float last = 30.0f;
    EXPECT_FALSE(BathymetryRangeStep(30.0f, last, 0, 30));
    // From the device the work parameters' range is shown.
    std::optional<RangeStep> s = BathymetryRangeStep(50.0f, last, 0, 30);
    ASSERT_TRUE(s);
    EXPECT_EQ(50.0f, last);
    // With source 0 the step carries the work range 30, not the ping's 50, and its level comes
    // from the same g_mapRange2RangeLevel lookup.
    EXPECT_EQ(30u, s->rangeWord);
    EXPECT_EQ(g_mapRange2RangeLevel.Lookup(30), s->rangeLevel);
    EXPECT_FALSE(BathymetryRangeStep(50.0f, last, 0, 30));
    // From a replay or the simulation the ping's own range, truncated.
    for (int32_t source : {1, 2}) {
        s = BathymetryRangeStep(source == 1 ? 100.7f : 50.2f, last, source, 30);
        ASSERT_TRUE(s);
        // 100.7 truncates to 100 and 50.2 to 50; each differs from last, so a step is produced.
        EXPECT_EQ(source == 1 ? 100u : 50u, s->rangeWord);
        EXPECT_EQ(g_mapRange2RangeLevel.Lookup(static_cast<int32_t>(s->rangeWord)), s->rangeLevel);
    }
}

TEST(RangeStep, TheGateIsFittedIntoTheNewRange) {
    // Each row gives shallow and deep limits and the new range R; the deep limit is capped at 0.95
    // x R (28.5 for 30), a shallow limit past the cap restarts at 1, 28.2 just below it becomes
    // 28.0, and changed and the two post flags are checked separately.
    const struct {
        float min, max, R;
        GateFit expected;
    } cases[] = {
        {1.0f, 47.5f, 30.0f, {1.0f, 28.5f, true, false, true}},   // deep limit pulled in
        {40.0f, 47.5f, 30.0f, {1.0f, 28.5f, true, true, true}},   // shallow beyond: restart
        {28.2f, 47.5f, 30.0f, {28.0f, 28.5f, true, true, true}},  // shallow taken along
        {2.0f, 20.0f, 30.0f, {2.0f, 20.0f, false, false, false}}, // inside: unchanged
        {30.0f, 47.5f, 30.0f, {30.0f, 47.5f, false, false, false}},  // R not above the shallow limit
        {5.0f, 20.0f, 0.0f, {5.0f, 20.0f, false, false, false}},     // no range known yet
    };
    for (const auto& c : cases) {
        const GateFit f = FitGateToRange(c.min, c.max, c.R);
        EXPECT_FLOAT_EQ(c.expected.min, f.min) << c.min << "-" << c.max;
        EXPECT_FLOAT_EQ(c.expected.max, f.max) << c.min << "-" << c.max;
        EXPECT_EQ(c.expected.changed, f.changed) << c.min << "-" << c.max;
        EXPECT_EQ(c.expected.postShallow, f.postShallow) << c.min << "-" << c.max;
        EXPECT_EQ(c.expected.postDeep, f.postDeep) << c.min << "-" << c.max;
    }
}

// A fixed ping on a 1280 x 720 screen with the apex right of and below the centre (640, 360); each
// test copies it and changes one field.
InfoLineInput SampleLine() {
    InfoLineInput in;
    in.pingNumber = 1234;
    in.year = 2026, in.month = 12, in.day = 31, in.hour = 20, in.minute = 30, in.second = 5;
    in.microseconds = 250000;
    in.range = 60.9f;
    in.emitWord = 2;
    in.screenWidth = 1280, in.screenHeight = 720;
    in.apexScreen = {700, 600};
    in.radius = 400;
    return in;
}

TEST(TargetLine, TextChecksumAndScreenUnits) {
    const std::optional<std::string> line = BuildInfoLine(SampleLine());
    ASSERT_TRUE(line);
    // Scale 1920 / 1280 = 1.5: X = (700 - 640) x 1.5, Y = (360 - 600) x 1.5, R = 600.
    const std::string body = "$info,1234,2026,12,31,20,30,5,250000,60,2,90,-360,600";
    uint8_t sum = 0;
    // The checksum XORs every character after the leading '$' and is appended as '*', two
    // upper-case hex digits and CR LF; the range 60.9 appears truncated to 60.
    for (size_t i = 1; i < body.size(); ++i) sum ^= static_cast<uint8_t>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    EXPECT_EQ(body + tail, *line);

    // Emit words other than 1..3 go out as mode 0.
    for (uint32_t emit : {0u, 4u, 7u}) {
        InfoLineInput in = SampleLine();
        in.emitWord = emit;
        // Searching for the ",60,<mode>,90," fragment checks the mode field between the range and
        // the X value.
        EXPECT_NE(std::string::npos, BuildInfoLine(in)->find(",60,0,90,")) << emit;
    }
}

TEST(TargetLine, OnlyOnA16To9Screen) {
    const struct {
        int32_t w, h;
        bool line;
    } cases[] = {{1920, 1080, true}, {1280, 720, true}, {1920, 1200, false}, {800, 600, false}, {0, 0, false}};
    for (const auto& c : cases) {
        InfoLineInput in = SampleLine();
        in.screenWidth = c.w, in.screenHeight = c.h;
        EXPECT_EQ(c.line, BuildInfoLine(in).has_value()) << c.w << "x" << c.h;
    }
}

TEST(TargetLine, WrittenAsOneBlockAndDroppedWhenTheRingIsFull) {
    CBlockRing ring;
    // The ring must be initialised before any write; the test relies on one line fitting in it and
    // a doubled line not fitting.
    ASSERT_TRUE(ring.InitRing(128));
    const std::string line = *BuildInfoLine(SampleLine());
    ASSERT_TRUE(WriteInfoLine(ring, line));
    uint8_t* block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(ring.PeekFront(block, size));
    EXPECT_EQ(line, std::string(reinterpret_cast<char*>(block), size)) << "no terminating zero";
    EXPECT_FALSE(WriteInfoLine(ring, line + line)) << "no room: dropped";
    // The failed write leaves the first block in place, so the count stays 1.
    EXPECT_EQ(1u, ring.Count());
}

TEST(SensorTexts, HeadingAndSoundSpeedInBothLanguages) {
    // Values are rounded to two decimals (123.456 gives 123.46); the English texts use "Name: ",
    // the Chinese ones put a space before the colon, and the units are a degree sign and m/s.
    EXPECT_EQ("Heading: 123.46°", HeadingText(123.456f, true));
    EXPECT_EQ("艏向 : 0.50°", HeadingText(0.5f, false));
    EXPECT_EQ("SoundSpeed: 1500.25m/s", SoundSpeedText(1500.25f, true));
    EXPECT_EQ("声速 : 1482.00m/s", SoundSpeedText(1482.0f, false));
}

}  // namespace
