// The acquisition block and its timing: the pulse and tail rules, the worked
// timing example, a table of timing cases and the build from the work
// parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/app/MainLog.h"
#include "core/app/RunFlags.h"
#include "core/commands/AcqParams.h"
#include "core/config/tests/ConfigTestSupport.h"
#include "core/runtime/DeviceState.h"

namespace {

TEST(PulseWidthFromLevel, LevelsAndShapes) {
    struct Case {
        int shape, level, us;
    };
    const Case cases[] = {
        {0, 12, 0},      {0, 13, 5},       {0, 32, 100},     {0, 33, 110},     {0, 72, 500},
        {0, 73, 15},     {1, 1000, 1000},  {1, 1002, 4000},  {1, 1004, 16000}, {1, 999, 0},
        {2, 40, 15},     {3, 1002, 15},    {-1, 20, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.us, PulseWidthFromLevel(c.shape, c.level)) << c.shape << "/" << c.level;
}

// The expected tail is rebuilt here in the same float steps as the function: 0.016 / c, plus half
// the pulse for the half-pulse cases, plus a per-case filter delay, then 0.00025 and 0.0002. For
// shape 0 at 30 us that is 0.00038021 + 0.0000106667 + 0.000015 + 0.00025 + 0.0002 ≈ 0.00085588 s.
TEST(ReceiveTailSeconds, FilterDelayBandsAndSoundSpeedFloor) {
    const float c = 1500.0f;
    const float base = static_cast<float>(0.016 / c);
    struct Case {
        int shape;
        float pulseUs;
        float filterDelay;
        bool halfPulse;
    };
    // The filter delay depends on the shape and the pulse width. Chirp widths outside the listed
    // bands (990 and 16000 us) get no delay. Shape 2 gets neither a delay nor the half pulse.
    const Case cases[] = {
        {0, 30.0f, 0.00038021f, true},    {1, 1000.0f, 0.00106771f, true}, {1, 990.0f, 0.0f, true},
        {1, 2000.0f, 0.00156771f, true},  {1, 4000.0f, 0.00256771f, true}, {1, 8000.0f, 0.00507771f, true},
        {1, 16000.0f, 0.0f, true},        {2, 1000.0f, 0.0f, false},
    };
    for (const Case& k : cases) {
        const float t = k.halfPulse ? static_cast<float>(base + k.pulseUs * 0.5 / 1000000.0) : base;
        // The casts keep each partial sum in float so that EXPECT_EQ can compare exactly with the
        // function's result.
        const float expected = static_cast<float>(static_cast<float>((k.filterDelay + t) + 0.00025) + 0.0002);
        EXPECT_EQ(expected, ReceiveTailSeconds(k.shape, k.pulseUs, c)) << k.shape << "/" << k.pulseUs;
    }
    // A sound speed below 1e-7 is taken as 1500 m/s.
    EXPECT_EQ(ReceiveTailSeconds(0, 30.0f, 1500.0f), ReceiveTailSeconds(0, 30.0f, 0.0f));
}

// The fixture sets AMDataMaxTrans and the delay constant to known values and opens the main log in
// the test directory. The sound-speed fallback test reads its log line from there.
class AcqTimingTest : public config_test::ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        g_systemCfg.AMDataMaxTrans = 8.0f;
        g_systemCfg.ImagesonarDelayTime_K = 0.0f;
        g_mainLog.SetPath(File("Tamsen.vpj"));
        g_mainLog.Open();
    }
    void TearDown() override {
        g_mainLog.Close();
        // Clearing the path keeps later tests from writing to this test's log file.
        g_mainLog.SetPath("");
        ConfigTest::TearDown();
    }

    // The worked example's inputs: 30 m at 1500 m/s, CW 30 us, power 180, 20 Hz.
    static AcqTimingInputs Example() {
        AcqTimingInputs in;
        in.soundSpeed = 1500.0f;
        in.rangeM = 30;
        in.shape = 0;
        in.pulseUs = 30;
        in.power = 180;
        in.maxPingRate = 20;
        in.sampleRateHz = 96029.0f;
        in.powSaveMode = 0;
        return in;
    }
};

// 3936 samples are a multiple of 32, and at 96029 Hz they take 40987.6 us. The range period adds
// 10000 us to that. The minimum period is 1e6 / 20 Hz = 50000 us. The ping period takes the range
// period because it is the longer of the two.
TEST_F(AcqTimingTest, WorkedExample) {
    AcqParamBlock a;
    RunAcqTiming(Example(), a);
    EXPECT_EQ(3936.0f, a.samplesPerPing);
    EXPECT_NEAR(40987.6, a.recordTimeUs, 0.1);
    EXPECT_NEAR(50987.6, a.rangePeriodUs, 0.1);
    EXPECT_FLOAT_EQ(50000.0f, a.minPeriodUs);
    EXPECT_EQ(a.rangePeriodUs, a.pingPeriodUs);
    // The value sent is truncated, so 50987.6 goes out as 50987.
    EXPECT_EQ(50987, TimingValueToInt(a.pingPeriodUs));
    EXPECT_EQ(1000000.0f, a.dutyFactor);
    EXPECT_EQ(2u, a.desampleB);
    EXPECT_EQ(10u, a.desampleA);
    EXPECT_EQ(2u, a.desampleC);
    EXPECT_EQ(1u, a.desampleD);
    EXPECT_EQ(1500.0f, a.timingSoundSpeed);
}

// The power sets the duty factor in tiers: up to 202 gives 1000000, then 512000 from 203, 256000
// from 208, 128000 from 209, 64000 from 214 and 32000 from 217. 218 and above, 0 and 169 all give
// 16000. Only a chirp changes the granularity (desampleC), to 4 or 8.
TEST_F(AcqTimingTest, TimingCases) {
    struct Case {
        const char* name;
        void (*change)(AcqTimingInputs&);
        float duty;
        uint32_t divider;  // 0: not checked
        uint32_t decimation;
        uint32_t granularity;
        int32_t periodSent;  // -1: not checked
    };
    const Case cases[] = {
        {"rate 0: infinite period sent as 0", [](AcqTimingInputs& in) { in.maxPingRate = 0; }, 1000000.0f, 1, 2, 2, 0},
        {"power 202 top of the first tier", [](AcqTimingInputs& in) { in.power = 202; }, 1000000.0f, 2, 10, 2, 50987},
        {"power 203", [](AcqTimingInputs& in) { in.power = 203; }, 512000.0f, 0, 0, 2, -1},
        {"power 208", [](AcqTimingInputs& in) { in.power = 208; }, 256000.0f, 0, 0, 2, -1},
        {"power 209", [](AcqTimingInputs& in) { in.power = 209; }, 128000.0f, 0, 0, 2, -1},
        {"power 214", [](AcqTimingInputs& in) { in.power = 214; }, 64000.0f, 0, 0, 2, -1},
        {"power 217", [](AcqTimingInputs& in) { in.power = 217; }, 32000.0f, 0, 0, 2, -1},
        {"power 218", [](AcqTimingInputs& in) { in.power = 218; }, 16000.0f, 0, 0, 2, -1},
        {"power 220", [](AcqTimingInputs& in) { in.power = 220; }, 16000.0f, 0, 0, 2, -1},
        {"power 0 transmit off", [](AcqTimingInputs& in) { in.power = 0; }, 16000.0f, 0, 0, 2, -1},
        {"power 169", [](AcqTimingInputs& in) { in.power = 169; }, 16000.0f, 0, 0, 2, -1},
        {"chirp 4000 us: granularity 4",
         [](AcqTimingInputs& in) {
             in.shape = 1;
             in.pulseUs = 4000;
         },
         1000000.0f, 0, 0, 4, -1},
        {"chirp 8000 us: granularity 8",
         [](AcqTimingInputs& in) {
             in.shape = 1;
             in.pulseUs = 8000;
         },
         1000000.0f, 0, 0, 8, -1},
        {"power-save mode 2 adds no delay", [](AcqTimingInputs& in) { in.powSaveMode = 2; }, 1000000.0f, 0, 0, 2, 50000},
    };
    // Each case starts from the worked example and changes only what its lambda sets, so any
    // difference from the example comes from that one input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcqTimingInputs in = Example();
        c.change(in);
        AcqParamBlock a;
        RunAcqTiming(in, a);
        EXPECT_EQ(c.duty, a.dutyFactor);
        if (c.divider) EXPECT_EQ(c.divider, a.desampleB);
        if (c.decimation) EXPECT_EQ(c.decimation, a.desampleA);
        EXPECT_EQ(c.granularity, a.desampleC);
        // The decimation (desampleA) must be a whole multiple of the granularity (desampleC), as
        // 10 and 2 are in the worked example.
        EXPECT_EQ(0u, a.desampleA % a.desampleC);
        if (c.periodSent >= 0) EXPECT_EQ(c.periodSent, TimingValueToInt(a.pingPeriodUs));
        // The pulse never takes more than the duty factor's share of the period.
        if (std::isfinite(a.pingPeriodUs))
            EXPECT_GE(static_cast<double>(a.dutyFactor) * a.pingPeriodUs * (1 + 1e-6), in.pulseUs * 1e6);
        // Every case rounds the sample count to a multiple of 32.
        EXPECT_EQ(0.0f, std::fmod(a.samplesPerPing, 32.0f));
    }
}

// The duty limit stretches the period: 16000 us of chirp at the 16,000 ppm
// tier needs a full second.
TEST_F(AcqTimingTest, DutyFactorStretchesThePeriod) {
    AcqTimingInputs in = Example();
    in.shape = 1;
    in.pulseUs = 16000;
    // Power 0 selects the 16000 tier. A 16000 us pulse divided by 0.016 gives a 1000000 us period,
    // far above the 50987.6 us range period.
    in.power = 0;
    AcqParamBlock a;
    RunAcqTiming(in, a);
    EXPECT_FLOAT_EQ(1000000.0f, a.pingPeriodUs);
    EXPECT_EQ(1u, a.desampleB);
}

TEST_F(AcqTimingTest, UnusableSoundSpeedFallsBackTo1500AndIsLogged) {
    AcqParamBlock reference;
    RunAcqTiming(Example(), reference);
    // Zero, negative, infinite and NaN speeds must all give exactly the block built at 1500 m/s.
    for (float c : {0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(c);
        AcqTimingInputs in = Example();
        in.soundSpeed = c;
        AcqParamBlock a;
        RunAcqTiming(in, a);
        EXPECT_EQ(1500.0f, a.timingSoundSpeed);
        EXPECT_EQ(reference.samplesPerPing, a.samplesPerPing);
        EXPECT_EQ(reference.pingPeriodUs, a.pingPeriodUs);
    }
    // The fallback is also reported in the main log that the fixture opened.
    EXPECT_NE(std::string::npos, config_test::ReadText(Path("Tamsen.vpj")).find("1500 m/s is taken"));
}

// Infinities and NaN are sent as 0, including the infinite period of rate 0. Finite values
// truncate toward zero, and values beyond the int32 range saturate.
TEST(TimingValueToInt, NonFiniteIsZeroOthersTruncateAndSaturate) {
    EXPECT_EQ(0, TimingValueToInt(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(0, TimingValueToInt(-std::numeric_limits<float>::infinity()));
    EXPECT_EQ(0, TimingValueToInt(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(50987, TimingValueToInt(50987.6f));
    EXPECT_EQ(INT32_MAX, TimingValueToInt(1e20f));
}

class AcqBuildTest : public AcqTimingTest {
protected:
    static WorkParams Defaults() {
        WorkParams w;
        w.RangeLevel = 6;  // 30 m
        w.maxRange = 6;
        w.MaxPing = 20;
        w.signalShape = 0;
        w.pulseWidth = 18;  // 30 us
        w.power = 180;
        w.powerMin = 174;
        w.CenterFreq = 20;
        w.sigParaCode = 5;
        w.begainGain = 0x1000A;  // low 16 bits go out
        w.openArc = 5;
        w.ACVELOCITY = 15005;
        w.fiterRange = 90;
        w.Absorption = 60;
        w.Spreading = 20;
        return w;
    }
    // The builder reads g_workParams and writes g_acqParams, so a test sets one global, builds,
    // and copies the other back.
    static AcqParamBlock BuildFrom(const WorkParams& w) {
        g_workParams.Set(w);
        BuildAcqParamBlock();
        return g_acqParams.Get();
    }
};

TEST_F(AcqBuildTest, BuildsTheBlockAndItsTiming) {
    // These fields are set before the build to show that the builder leaves them as they were.
    g_acqParams.Update([](AcqParamBlock& a) {
        a.reserveValue = "kept";
        a.detectParam1 = 7.0f;
    });
    const AcqParamBlock a = BuildFrom(Defaults());
    EXPECT_EQ(30u, a.rangeM);
    EXPECT_EQ(30, a.pulseWidthUs);
    EXPECT_EQ(180, a.powerLevel);
    EXPECT_EQ(400000u, a.centreFreq);
    EXPECT_EQ(10000u, a.sigParaValue);
    // Only the low 16 bits of 0x1000A go out, which gives 10.
    EXPECT_EQ(10, a.gain);
    EXPECT_EQ(143, a.openAngleDeg);
    EXPECT_EQ(2u, a.emitBeamMask);
    // With SAVS 0 the speed is 1500 from the sensor. With SAVS 1 (the manual case below)
    // ACVELOCITY 15005 in 0.1 m/s gives 1500.5.
    EXPECT_EQ(1500.0f, a.soundSpeed);  // SAVS 0: from the sensor
    EXPECT_EQ(1, a.svsFromSensor);
    // A fiterRange of 90 becomes 0.9.
    EXPECT_FLOAT_EQ(0.9f, a.filterRange);
    EXPECT_EQ(3936.0f, a.samplesPerPing);
    EXPECT_EQ(50987, TimingValueToInt(a.pingPeriodUs));
    EXPECT_EQ("kept", a.reserveValue);  // not the builder's
    EXPECT_EQ(7.0f, a.detectParam1);
    EXPECT_EQ((std::array<uint8_t, 8>{'1', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}), a.pcTransCh);
    // The build also sets the display's depth scale from the 30 m range and clears the rate-off
    // flag for a nonzero ping rate.
    EXPECT_EQ(30u, g_displayPara.DepthScaleRange);
    EXPECT_EQ(0, g_maxRateOff.load());
}

TEST_F(AcqBuildTest, FieldRules) {
    struct Case {
        const char* name;
        void (*change)(WorkParams&);
        bool (*check)(const AcqParamBlock&, const WorkParams&);
    };
    const Case cases[] = {
        {"power at powerMin is transmit off", [](WorkParams& w) { w.power = 174; },
         [](const AcqParamBlock& a, const WorkParams&) { return a.powerLevel == 0; }},
        {"manual sound speed in 0.1 m/s", [](WorkParams& w) { w.SAVS = 1; },
         [](const AcqParamBlock& a, const WorkParams&) { return a.soundSpeed == 1500.5f && a.svsFromSensor == 0; }},
        {"dual head: 128 degrees, openArc 4", [](WorkParams& w) { w.HeadInstallMode = 1; },
         [](const AcqParamBlock& a, const WorkParams& w) { return a.openAngleDeg == 128 && w.openArc == 4; }},
        {"dual head beam mode index of code + 10",
         [](WorkParams& w) {
             w.HeadInstallMode = 1;
             w.BEAMMODE = 2;
         },
         [](const AcqParamBlock& a, const WorkParams&) { return a.beamModeIdx == 6; }},
        {"imaging, emitBeamAngle 2: mask 3",
         [](WorkParams& w) {
             w.DeviceMode = 1;
             w.emitBeamAngle = 2;
         },
         [](const AcqParamBlock& a, const WorkParams&) { return a.emitBeamMask == 3 && a.workMode == 1; }},
        {"imaging, emitBeamAngle 5 leaves the mask",
         [](WorkParams& w) {
             w.DeviceMode = 1;
             w.emitBeamAngle = 5;
         },
         [](const AcqParamBlock& a, const WorkParams&) { return a.emitBeamMask == 0x55; }},
        {"chirp code 1002", [](WorkParams& w) {
             w.signalShape = 1;
             w.pulseWidth = 1002;
         },
         [](const AcqParamBlock& a, const WorkParams&) { return a.signalShape == 1 && a.pulseWidthUs == 4000; }},
        {"rate 0 sets the rate-off flag", [](WorkParams& w) { w.MaxPing = 0; },
         [](const AcqParamBlock& a, const WorkParams&) {
             return g_maxRateOff.load() == 1 && TimingValueToInt(a.pingPeriodUs) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default block with emitBeamMask 0x55. The imaging cases can then
        // show whether the builder replaced the mask (3) or left it (0x55).
        g_acqParams.Set(AcqParamBlock{});
        g_acqParams.Update([](AcqParamBlock& a) { a.emitBeamMask = 0x55; });
        WorkParams w = Defaults();
        c.change(w);
        const AcqParamBlock a = BuildFrom(w);
        // The check reads the stored work parameters, not the local copy, because the build can
        // rewrite them: a dual head sets openArc to 4.
        EXPECT_TRUE(c.check(a, g_workParams.Get()));
    }
}

// The TVG depth comes from the smoothed depth x 1.1 x 1e6, held inside the
// unsigned 32-bit range.
TEST_F(AcqBuildTest, TvgDepthFromTheSmoothedDepthIsClamped) {
    CDeviceState& dev = g_devState;
    // On the first update the smoothed depth is 0.002, so the expected TVG depth is 0.002 × 1.1 ×
    // 1e6 ≈ 2200.
    dev.UpdateSmoothedDepth(0.002f);  // first value taken as it is
    const float smoothed = dev.GetSmoothedDepth();
    EXPECT_EQ(static_cast<uint32_t>(static_cast<double>(smoothed) * 1.1 * 1e6), BuildFrom(Defaults()).tvgDepth);
    // Four hundred updates of 1e9 push the smoothed depth so high that depth × 1.1e6 passes
    // UINT32_MAX and is clamped to it.
    for (int i = 0; i < 400; ++i) dev.UpdateSmoothedDepth(1e9f);
    EXPECT_EQ(UINT32_MAX, BuildFrom(Defaults()).tvgDepth);
    // A negative smoothed depth clamps to 0 rather than wrapping around.
    for (int i = 0; i < 400; ++i) dev.UpdateSmoothedDepth(-1e9f);
    EXPECT_EQ(0u, BuildFrom(Defaults()).tvgDepth);
}

}  // namespace
