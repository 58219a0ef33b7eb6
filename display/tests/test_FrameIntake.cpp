// The main view's frame intake and per-ping conversion: drop rules, damaged
// frames, the peak-amplitude statistic, the shown time, the angle lookup and
// the nadir median.
#include <gtest/gtest.h>

#include <vector>

#include "core/runtime/DeviceState.h"
#include "display/FrameIntake.h"
#include "display/tests/FanTestSupport.h"
#include "platform/ByteOrder.h"

using namespace display;
using namespace display_test;

namespace {

class FakeClock final : public platform::Clock {
public:
    int64_t NowNs() const override { return ns; }
    void AdvanceMs(int ms) { ns += int64_t{ms} * 1000000; }
    int64_t ns = 1;
};

// The ping number is a little-endian u32 at byte 320 of the ping header. Generator frames number
// pings from index + 1.
uint32_t PingNumberOf(const CFrameIntake& in) { return platform::ReadU32LE(in.View().pingHeader + 320); }

// An ASSERT inside a void helper only returns from the helper. The calling test carries on and is
// marked failed.
void Put(CBlockRing& ring, const std::vector<uint8_t>& bytes) {
    uint32_t size = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(ring.PutSingle(bytes.data(), size));
}

TEST(FrameIntake, ShowsOnlyTheNewestAndAppliesTheDropRules) {
    survey_gen::SeabedModel model;
    FakeClock clock;
    CFrameIntake intake(&clock);
    CBlockRing ring;
    ring.InitSingle(kDisplayFrameCapacity);

    Put(ring, MakeGeneratorFrame(model, 0).bytes);
    Put(ring, MakeGeneratorFrame(model, 1).bytes);
    // The second argument is 0 for live data and 1 for replay. The third is the display interval
    // in ms.
    EXPECT_EQ(CFrameIntake::Outcome::Accepted, intake.Take(ring, 0, 0));
    EXPECT_EQ(2u, PingNumberOf(intake)) << "two frames between ticks: the second";
    // Both frames were consumed by the previous Take, so the ring is empty.
    EXPECT_EQ(CFrameIntake::Outcome::NoFrame, intake.Take(ring, 0, 0));

    FrameOptions noWc;
    noWc.withWaterColumn = false;
    Put(ring, MakeGeneratorFrame(model, 2, noWc).bytes);
    EXPECT_EQ(CFrameIntake::Outcome::Dropped, intake.Take(ring, 0, 0)) << "live frame without water column";
    EXPECT_EQ(2u, PingNumberOf(intake));
    Put(ring, MakeGeneratorFrame(model, 3, noWc).bytes);
    EXPECT_EQ(CFrameIntake::Outcome::Accepted, intake.Take(ring, 1, 0)) << "the same in replay is shown";
    EXPECT_EQ(4u, PingNumberOf(intake));

    // 90 ms display interval, a frame every 50 ms: every other one is shown.
    std::vector<uint32_t> shown;
    for (uint32_t i = 10; i < 16; ++i) {
        // The expectations trace as follows, with the last frame shown near 0 ms: at 50 ms the
        // frame is too soon. At 100 ms ping 12 is shown. At 150 ms it is too soon again. At 200 ms
        // ping 14 is shown, at 250 ms it is too soon, and at 300 ms ping 16 is shown.
        clock.AdvanceMs(50);
        Put(ring, MakeGeneratorFrame(model, i).bytes);
        if (intake.Take(ring, 0, 90) == CFrameIntake::Outcome::Accepted) shown.push_back(PingNumberOf(intake));
    }
    EXPECT_EQ((std::vector<uint32_t>{12, 14, 16}), shown) << "ping numbers are index + 1";
}

TEST(FrameIntake, DamagedFramesAreDroppedBeforeAnyOffsetIsFollowed) {
    survey_gen::SeabedModel model;
    const std::vector<uint8_t> good = MakeGeneratorFrame(model, 0).bytes;
    struct Damage {
        const char* what;
        void (*apply)(std::vector<uint8_t>&);
    };
    const Damage cases[] = {
        {"total beyond the block", [](std::vector<uint8_t>& f) { platform::WriteU32LE(f.data(), 0x7FFFFFFF); }},
        {"sub-record offset beyond", [](std::vector<uint8_t>& f) { platform::WriteU32LE(f.data() + 16, 0xFFFFFF00); }},
        {"water-column count huge",
         [](std::vector<uint8_t>& f) {
             const uint32_t sr4 = platform::ReadU32LE(f.data() + 16);
             // The water-column count lies 16 bytes into sub-record 4.
             platform::WriteU32LE(f.data() + sr4 + 16, 0x40000000);
         }},
        {"short block", [](std::vector<uint8_t>& f) { f.resize(20); }},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> f = good;
        d.apply(f);
        // A fresh intake and ring for each case, so one damaged frame cannot affect the next.
        CFrameIntake intake;
        CBlockRing ring;
        ring.InitSingle(kDisplayFrameCapacity);
        Put(ring, f);
        EXPECT_EQ(CFrameIntake::Outcome::Dropped, intake.Take(ring, 0, 0)) << d.what;
    }
}

// A frame whose peak series holds `values` (sample rate 1000 Hz, 1500 m/s:
// the first 2 m are 2 samples).
GeneratorFrame SeriesFrame(const std::vector<uint16_t>& values) {
    GeneratorFrame f = MakeGeneratorFrame(survey_gen::SeabedModel{}, 0);
    std::vector<uint8_t> header(f.view.pingHeader, f.view.pingHeader + 400);
    // Byte 192 of the ping header holds the sample rate. At 1000 Hz and 1500 m/s one sample is
    // 0.75 m, so the first 2 m take 2 samples.
    platform::WriteF32LE(header.data() + 192, 1000.0f);
    const uint32_t n = static_cast<uint32_t>(values.size());
    std::vector<uint8_t> one(n, 0);
    std::vector<uint16_t> ones(n, 1);
    std::vector<float> angles(4, 0.0f);
    DisplayFrameParts p;
    // Four water-column beams of zero rows, with n samples each, so the trailer series are n long.
    p.wcBeams = 4, p.wcSamples = n;
    std::vector<uint8_t> rows(4 * n, 0);
    p.halfAngles = angles.data(), p.rows = rows.data(), p.trailerWord = values.data();
    p.trailerByteA = one.data(), p.trailerByteB = one.data(), p.trailerFlag = ones.data(), p.tvg = ones.data();
    p.pingHeader = header.data();
    // Sized from the parts first, then written and parsed, so the view's pointers point into
    // f.bytes.
    f.bytes.assign(DisplayFrameSizesOf(p).total, 0);
    ParseDisplayFrame(f.bytes.data(), WriteDisplayFrame(f.bytes.data(), p), f.view);
    return f;
}

TEST(FrameIntake, SaturationStatistic) {
    struct Case {
        const char* what;
        std::vector<uint16_t> values;
        uint32_t state;
    };
    std::vector<uint16_t> exact(12, 20000);  // window 10 after the first 2
    for (int i = 2; i < 5; ++i) exact[i] = 40000;  // 3 of 10 above: 0.3 is not above 0.3
    const Case cases[] = {
        {"all limiting", std::vector<uint16_t>(100, 40000), 1},
        {"all weak", std::vector<uint16_t>(100, 10000), 2},
        {"ratio exactly 0.3", exact, 0},
        {"shorter than 2 m", std::vector<uint16_t>(2, 40000), 0},
    };
    for (const Case& c : cases) {
        const GeneratorFrame f = SeriesFrame(c.values);
        OtMaxCurve curve;
        SaturationStat stat;
        PublishPeakAmplitude(f.bytes.data(), f.view, SaturationLimits{}, curve, stat);
        EXPECT_EQ(c.state, stat.state) << c.what;
        EXPECT_EQ(c.values.size(), curve.count) << c.what;
    }
    // 70000 samples is more than the curve holds.
    const GeneratorFrame big = SeriesFrame(std::vector<uint16_t>(70000, 40000));
    // On the heap, because the curve holds at least 65536 values.
    auto curve = std::make_unique<OtMaxCurve>();
    SaturationStat stat;
    PublishPeakAmplitude(big.bytes.data(), big.view, SaturationLimits{}, *curve, stat);
    EXPECT_EQ(65536u, curve->count);
    // 70000 samples minus the 2 inside the first 2 m.
    EXPECT_EQ(69998, stat.window) << "the statistic runs over the whole series";
    EXPECT_EQ(40000u, stat.peak);
}

TEST(FrameConversion, ShownTimeFollowsTheTimeZone) {
    struct Case {
        int16_t hour, minute;
        WorkInfo in, out;
    };
    auto at = [](int y, int mo, int d, int h, int mi) {
        WorkInfo w;
        w.year = static_cast<uint16_t>(y), w.month = static_cast<uint8_t>(mo), w.day = static_cast<uint8_t>(d);
        w.hour = static_cast<uint8_t>(h), w.minute = static_cast<uint8_t>(mi);
        return w;
    };
    // For example, 20:30 plus 8:00 crosses into the new year at 04:30. The -5:30 case crosses back
    // a year, +5:45 lands on the leap day 29 February 2024, and 0:00 changes nothing.
    const Case cases[] = {
        {8, 0, at(2024, 12, 31, 20, 30), at(2025, 1, 1, 4, 30)},
        {-5, -30, at(2024, 1, 1, 2, 10), at(2023, 12, 31, 20, 40)},
        {5, 45, at(2024, 2, 28, 23, 20), at(2024, 2, 29, 5, 5)},
        {0, 0, at(2024, 6, 1, 10, 0), at(2024, 6, 1, 10, 0)},
    };
    for (const Case& c : cases) {
        WorkInfo w = c.in;
        // Hour and minute carry the same sign. -5 and -30 mean five and a half hours west.
        CFrameConversion::ShiftTime(c.hour, c.minute, w);
        const auto text = [](const WorkInfo& x) {
            return std::to_string(x.year) + "-" + std::to_string(x.month) + "-" + std::to_string(x.day) + " " +
                   std::to_string(x.hour) + ":" + std::to_string(x.minute);
        };
        EXPECT_EQ(text(c.out), text(w));
    }
}

// Converts a frame into a module and returns the conversion.
struct Converted {
    // Declared before the module, whose Init receives its address.
    FixedMetrics metrics;
    CDisMoKX150A module;
    CFrameConversion conv;
    ConversionResult result;
    explicit Converted(const GeneratorFrame& f) {
        module.Init(&metrics);
        result = conv.Convert(f.bytes.data(), f.view, ConversionContext{}, module);
    }
};

TEST(FrameConversion, AngleLookupCoversTheFan) {
    // Water-column angles from -65.00 to +65.00 degrees.
    survey_gen::SeabedModel model;
    model.edgeAngleDeg = 65.0;
    FrameOptions o;
    o.wcBeams = 640;
    GeneratorFrame f = MakeGeneratorFrame(model, 0, o);
    const uint32_t sr4 = f.view.offsets[3];
    // Sub-record 4 stores, at its byte 12, the offset of its angle array relative to sr4.
    uint8_t* a = f.bytes.data() + sr4 + platform::ReadU32LE(f.bytes.data() + sr4 + 12);
    // The angles are rewritten to an exact 130 / 639-degree spacing, so the lookup's ends are
    // known.
    for (uint32_t i = 0; i < 640; ++i) platform::WriteF32LE(a + 4 * i, static_cast<float>(-65.0 + 130.0 * i / 639));
    // Parsed again so the view reflects the edited bytes.
    ParseDisplayFrame(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), f.view);
    Converted c(f);
    const auto& lookup = c.conv.AngleLookup();
    // 130 degrees at 0.01-degree steps, plus one entry.
    EXPECT_NEAR(13001u, lookup.size(), 1);
    EXPECT_EQ(0, lookup.front());
    EXPECT_EQ(639, lookup.back());
}

TEST(FrameConversion, NadirMedianAtBothEndsOfTheFan) {
    struct Case {
        double firstDeg;  // 256 beams a degree apart from here
        uint32_t nadir;
        float median;     // beam b's time is (b + 1) ms
    };
    // Nearest beam to 0 degrees in each case: beam 1 at 0 for -1, beam 255 at 0.2 for -254.8, and
    // beam 128 at 0.4 against beam 127 at -0.6 for -127.6. For 3.0 the nearest is beam 0 at 3
    // degrees. Nadirs 0 and 1 both give beam 2's time and nadir 255 gives beam 253's, so near the
    // fan's ends the median stays on beams inside the fan.
    const Case cases[] = {{-1.0, 1, 0.003f}, {-255.0 + 0.2, 255, 0.254f}, {-127.6, 128, 0.129f}, {3.0, 0, 0.003f}};
    for (const Case& c : cases) {
        std::vector<float> angles(256), times(256), zero(256, 0.0f);
        std::vector<uint8_t> q(256, 3);
        for (int i = 0; i < 256; ++i) angles[i] = static_cast<float>(c.firstDeg + i), times[i] = (i + 1) * 0.001f;
        std::vector<float> rad(256);
        // Degrees to radians. NadirBeam takes radians.
        for (int i = 0; i < 256; ++i) rad[i] = static_cast<float>(angles[i] * 0.0174532925199433);
        EXPECT_EQ(c.nadir, CFrameConversion::NadirBeam(rad.data(), 256)) << c.firstDeg;
        uint8_t header[400] = {};
        DisplayFrameParts p;
        p.angles = angles.data(), p.angleCount = 256;
        // pointA carries each beam's detection time, and every quality byte in pointE is 3.
        p.pointCount = 256, p.pointA = times.data(), p.pointB = zero.data(), p.pointC = zero.data();
        p.pointD = zero.data(), p.pointE = q.data(), p.pingHeader = header;
        GeneratorFrame f;
        f.bytes.assign(DisplayFrameSizesOf(p).total, 0);
        ParseDisplayFrame(f.bytes.data(), WriteDisplayFrame(f.bytes.data(), p), f.view);
        Converted conv(f);
        EXPECT_FLOAT_EQ(c.median, conv.result.nadirTime) << c.firstDeg;
    }
}

}  // namespace
