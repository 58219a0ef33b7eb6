// The display module's state: which operations mark which computations,
// the order RebuildLayers runs them in, and the panel layout.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <string>
#include <vector>

#include "display/tests/FanTestSupport.h"

using namespace display;
using namespace display_test;

namespace {

// The module with every computation recorded before it runs.
class RecordingModule : public CDisMoKX150A {
public:
    // Names of the overridden computations, in the order they ran. Each override records its name
    // and then calls the base, so the base behaviour is unchanged.
    std::vector<std::string> ran;
    void BuildColourBarImage() override { ran.push_back("colourbar"), CDisMoKX150A::BuildColourBarImage(); }
    void ClassifySector() override { ran.push_back("classify"), CDisMoKX150A::ClassifySector(); }
    void ComputeSectorBounds() override { ran.push_back("bounds"), CDisMoKX150A::ComputeSectorBounds(); }
    void BuildProbeGlyph() override { ran.push_back("glyph"), CDisMoKX150A::BuildProbeGlyph(); }
    void BuildRangeScale() override { ran.push_back("scale"), CDisMoKX150A::BuildRangeScale(); }
    void BuildGateLines() override { ran.push_back("gates"), CDisMoKX150A::BuildGateLines(); }
    void BuildAutoGateLines() override { ran.push_back("autogates"), CDisMoKX150A::BuildAutoGateLines(); }
    void BuildDetectionPoints() override { ran.push_back("detections"), CDisMoKX150A::BuildDetectionPoints(); }
    void BuildPixelMap() override { ran.push_back("pixelmap"), CDisMoKX150A::BuildPixelMap(); }
    void RenderFanImage() override { ran.push_back("render"), CDisMoKX150A::RenderFanImage(); }

    // One character per dirty flag, index 0 first, with '1' where the flag is set. The expected
    // strings hold 11 flags. For example, "00000000001" means only the last flag, which a new
    // colour map sets.
    std::string Flags() const {
        std::string s;
        for (int f = 0; f < kDirtyFlagCount; ++f) s += Dirty(f) ? '1' : '0';
        return s;
    }
    // Zeroes the flag array directly, without running any computation, so a case sees only its own
    // marks.
    void ClearFlags() { std::fill(std::begin(dirty), std::end(dirty), 0); }
    const Rect& Legend(int i) const { return legendBox[i]; }
};

class ModuleState : public ::testing::Test {
protected:
    // This is the client size that the "same client size" case repeats, which is why that case
    // expects no marks.
    void SetUp() override {
        m.Init(&metrics);
        m.SetClientSize(1000, 700);
        m.ClearFlags();
    }
    FixedMetrics metrics;
    RecordingModule m;
};

// Flags 0..10, as a string of the operation's marks from a clean state.
struct MarkCase {
    const char* what;
    void (*apply)(RecordingModule&);
    const char* flags;
};

// All cases share one module and run in order. From "range" on the range is 50, and from "view
// mode" on the view mode is 1. Each later case is checked in that state.
TEST_F(ModuleState, EachOperationMarksItsComputations) {
    const MarkCase cases[] = {
        {"view mode", [](RecordingModule& x) { x.SetViewMode(1); }, "01111111110"},
        {"same client size", [](RecordingModule& x) { x.SetClientSize(1000, 700); }, "00000000000"},
        {"new client size", [](RecordingModule& x) { x.SetClientSize(1200, 800); }, "01111111111"},
        {"range within 1e-7", [](RecordingModule& x) { x.SetRange(30.00000001f); }, "00000000000"},
        {"range", [](RecordingModule& x) { x.SetRange(50.0f); }, "11111111110"},
        {"tilt", [](RecordingModule& x) { x.SetTiltAngle(5); }, "11110001110"},
        {"image adjust", [](RecordingModule& x) { x.SetImageAdjust(TestAdjust()); }, "00000000100"},
        {"colour map", [](RecordingModule& x) { uint32_t c[4] = {}; x.SetColourMap(c, 4); }, "00000000001"},
        {"gates dirty", [](RecordingModule& x) { x.MarkGatesDirty(1); }, "00001000000"},
        {"auto gates shown", [](RecordingModule& x) { x.SetAutoGates(4, 1.0f, 2.0f, 0, 1); }, "00000100000"},
        {"auto gates hidden", [](RecordingModule& x) { x.SetAutoGates(4, 1.0f, 2.0f, 0, 0); }, "00000000000"},
    };
    for (const MarkCase& c : cases) {
        // Only the flags are cleared between cases, not the state. The literal 30.00000001f is the
        // same float as 30.0f.
        m.ClearFlags();
        c.apply(m);
        EXPECT_EQ(c.flags, m.Flags()) << c.what;
    }
}

// Every header sets flags 6 to 8. Uniform angle and tilt also set flags 0 to 3. Sound speed and
// the beam count word set flags 1 to 3 but not 0.
TEST_F(ModuleState, HeaderChangesMarkGeometryAndEveryHeaderMarksThePing) {
    PingDisplayHeader h;
    h.soundSpeed = 1500.0f, h.baseSampleRate = 96029.0f, h.headerValue1 = 16800, h.headerByte9 = 143;
    h.headerWord10 = 512, h.dataKind = 1;
    // The first header sets the baseline that the identical second header is compared with.
    m.SetPingHeader(h);
    m.ClearFlags();
    m.SetPingHeader(h);
    EXPECT_EQ("00000011100", m.Flags()) << "an identical header still redraws detections and fan";
    struct HeaderCase {
        const char* what;
        void (*change)(PingDisplayHeader&);
        const char* flags;
    };
    const HeaderCase cases[] = {
        {"uniform angle", [](PingDisplayHeader& x) { x.uniformAngle = 1; }, "11110011110"},
        {"tilt", [](PingDisplayHeader& x) { x.tiltAngle = 3; }, "11110011110"},
        {"sound speed", [](PingDisplayHeader& x) { x.soundSpeed = 1480.0f; }, "01110011110"},
        {"beam count word", [](PingDisplayHeader& x) { x.headerWord10 = 256; }, "01110011110"},
        {"set count", [](PingDisplayHeader& x) { x.setCount = 2; }, "00000011100"},
        {"sample rate without data", [](PingDisplayHeader& x) { x.sampleRate = 5000.0f; }, "00000011100"},
    };
    for (const HeaderCase& c : cases) {
        PingDisplayHeader changed = h;
        c.change(changed);
        // The base header is applied again first, because the previous case left its changed
        // header in place.
        m.SetPingHeader(h);
        m.ClearFlags();
        m.SetPingHeader(changed);
        EXPECT_EQ(c.flags, m.Flags()) << c.what;
    }
}

// Range and a new client size mark every flag but the last. The first rebuild therefore runs all
// eight bathymetry steps in order. The pixel map and render need ping data, so they stay marked.
TEST_F(ModuleState, RebuildRunsInOrderAndKeepsWhatModeOrDataSkip) {
    m.SetRange(50.0f);
    m.SetClientSize(1100, 700);
    m.ran.clear();
    m.RebuildLayers();
    const std::vector<std::string> bathymetry = {"colourbar", "classify", "bounds", "glyph", "scale",
                                                 "gates",     "autogates", "detections"};
    EXPECT_EQ(bathymetry, m.ran);
    EXPECT_TRUE(m.Dirty(kDirtyPixelMap) && m.Dirty(kDirtyFanImage)) << "no data yet: pixel map and image wait";

    m.ClearFlags();
    // In imaging mode only bounds, glyph and scale run; the other marked steps keep their flags.
    m.SetViewMode(1);
    m.ran.clear();
    m.RebuildLayers();
    EXPECT_EQ((std::vector<std::string>{"bounds", "glyph", "scale"}), m.ran);
    EXPECT_EQ("00011111100", m.Flags()) << "imaging leaves gates and detections set, no data the pixel map and image";

    // SetViewMode marks neither the first nor the last flag, so back in mode 0 neither classify
    // nor colourbar runs again. The steps skipped in imaging mode now run.
    m.SetViewMode(0);
    m.ran.clear();
    m.RebuildLayers();
    EXPECT_EQ((std::vector<std::string>{"bounds", "glyph", "scale", "gates", "autogates", "detections"}), m.ran);
}

TEST_F(ModuleState, LayoutFollowsTheClientSize) {
    // 8 px per character, 12 px per line, line gap 3.
    m.SetClientSize(1000, 700);
    // The fan rectangle keeps 20 px from each edge: 1000 x 700 gives 20..980 across and 20..680
    // down.
    EXPECT_EQ((Rect{20, 20, 980, 680}), m.FanRect());
    const int sampleWidth = 8 * static_cast<int>(std::string("吸收损失: 120 dB/km").size());
    // The info box is as wide as its sample line, at 8 px per byte of the string, and ends 5 px
    // from the right. Its 14 lines of 15 px end 10 px above the bottom: 700 - 210 - 10 = 480.
    EXPECT_EQ((Rect{1000 - sampleWidth - 5, 700 - 14 * 15 - 10, 1000, 690}), m.WorkInfoRect());
    // "%999.99 m" is the wider depth sample: 9 characters.
    EXPECT_EQ((Rect{1000 - 77, 10, 1000, 10 + 15 + 15}), m.DepthTextRect());
    // Legend boxes are 20 px squares at x 10..30, spaced 25 px apart. Box 0 is at 595 and box 3 at
    // 595 + 75 = 670, whose bottom sits 10 px above the client bottom.
    EXPECT_EQ((Rect{10, 595, 30, 615}), m.Legend(0));
    EXPECT_EQ((Rect{10, 670, 30, 690}), m.Legend(3));

    // Zero and negative sizes fall back to a 160 x 90 client.
    m.SetClientSize(0, -5);
    EXPECT_EQ((Rect{0, 0, 160, 90}), m.ClientRect());
    // A 30 px client is narrower than twice the 20 px margin, so the rectangle collapses to the
    // point 20,20.
    m.SetClientSize(30, 30);
    EXPECT_EQ((Rect{20, 20, 20, 20}), m.FanRect()) << "the fan rectangle never turns inside out";
}

TEST_F(ModuleState, ColourBarIsLaidOutOnlyWhileSwitchedOn) {
    m.SetClientSize(900, 600);
    // The bar is off by default and has an empty rectangle. After EnableColourBar, only the next
    // layout places it, here triggered by a new client size. It lands at x 10..30, top 102, bottom
    // 700 - 45 - 80 = 575.
    EXPECT_EQ(Rect{}, m.ColourBarRect());
    m.EnableColourBar(1);
    m.SetClientSize(1000, 700);
    EXPECT_EQ((Rect{10, 70 + 12 + 20, 30, 700 - 3 * 15 - 80}), m.ColourBarRect());
}

TEST_F(ModuleState, ColourMapCountIsBoundedToTheMap) {
    // 70,000 colours: the count modulo 65,536 is 4,464, more than the map holds.
    std::vector<uint32_t> big(70000, 0x123456);
    m.EnableColourBar(1);
    // 1001 differs from the width set in SetUp, so the layout runs and places the enabled bar.
    m.SetClientSize(1001, 700);
    m.SetColourMap(big.data(), static_cast<uint32_t>(big.size()));
    m.RebuildLayers();
    QImage img = PaintModule(m, 1001, 700);
    // The pixel 5 px inside the bar must carry the map colour. The mask drops the alpha byte of
    // the RGB32 pixel.
    EXPECT_EQ(0x123456u, img.pixel(m.ColourBarRect().left + 5, m.ColourBarRect().top + 5) & 0xFFFFFFu);
}

}  // namespace

int main(int argc, char** argv) {
    // The module paints with QPainter, so a Qt GUI application is created before the tests run.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
