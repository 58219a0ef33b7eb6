// The sound-speed median and the attitude/heading time alignment: the
// median's window, the time-stamp conversion, heading interpolation across
// the wrap, the alignment pass's scenarios and limits, and passes racing a
// reset on other threads.

#include "core/sensors/AuxTimeAlign.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <cmath>
#include <thread>
#include <vector>

#include "core/output/DataOutput.h"
#include "core/output/tests/OutputTestSockets.h"
#include "core/sensors/SampleFilter.h"
#include "core/sensors/SentenceFields.h"

namespace {

// ---- median ----

TEST(SampleFilter, MedianOfTheWindowAndReset) {
    // A fresh filter has no samples: Read fails but still writes v, turning -1 into 0.
    SampleFilter f;
    float v = -1.0f;
    EXPECT_FALSE(f.Read(v));
    EXPECT_EQ(v, 0.0f);

    // After one push the median is 1500; of 1500 and 1510 the upper one, 1510, is taken; of 1490,
    // 1500 and 1510 the middle, 1500.
    const float pushes[] = {1500.0f, 1510.0f, 1490.0f};
    const float medians[] = {1500.0f, 1510.0f, 1500.0f};  // an even count takes the upper middle
    for (int i = 0; i < 3; ++i) {
        f.Push(pushes[i]);
        ASSERT_TRUE(f.Read(v));
        EXPECT_EQ(v, medians[i]) << i;
    }

    // Reset empties the window, so Read fails again while v keeps 1500; a single push afterward is
    // its own median.
    f.Reset();
    EXPECT_FALSE(f.Read(v));
    EXPECT_EQ(v, 1500.0f);  // the result keeps its value
    f.Push(1333.0f);
    ASSERT_TRUE(f.Read(v));
    EXPECT_EQ(v, 1333.0f);
}

TEST(SampleFilter, WindowHoldsTheLatestSeventeen) {
    SampleFilter f;
    for (int i = 0; i < 3; ++i) f.Push(1800.0f);
    // The 17 values 1300 to 1316 have the ninth, 1308, as their median; had the three 1800 values
    // stayed, 20 samples would give the upper middle, 1310.
    for (int i = 0; i < 17; ++i) f.Push(1300.0f + static_cast<float>(i));
    float v = 0;
    ASSERT_TRUE(f.Read(v));
    EXPECT_EQ(v, 1308.0f);  // the three early values have left the window
}

// ---- time stamps ----

AuxTimeStamp Stamp(int year, int month, int day, int hour, int minute, int second, uint32_t us) {
    AuxTimeStamp t;
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint8_t>(month);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    t.minute = static_cast<uint8_t>(minute);
    t.second = static_cast<uint8_t>(second);
    t.microseconds = us;
    return t;
}

// Invalid stamps, meaning day 29 of February in a year divisible by 100 but not 400, month 0 or
// 13, day 31 of a 30-day month, or any time before 1970, all convert to 0; valid ones give seconds
// since 1970 with the microseconds as a fraction, so one day plus 1.5 s is 86401.5.
TEST(AuxStampToSeconds, Table) {
    const struct {
        AuxTimeStamp t;
        double seconds;
    } kCases[] = {
        {Stamp(1970, 1, 1, 0, 0, 0, 0), 0.0},
        {Stamp(1970, 1, 2, 0, 0, 1, 500000), 86400.0 + 1.5},
        {Stamp(2100, 2, 29, 0, 0, 0, 0), 0.0},  // 2100 is not a leap year
        {Stamp(2000, 2, 29, 0, 0, 0, 0), 951782400.0},
        {Stamp(2026, 13, 1, 0, 0, 0, 0), 0.0},
        {Stamp(2026, 0, 1, 0, 0, 0, 0), 0.0},
        {Stamp(2026, 4, 31, 0, 0, 0, 0), 0.0},
        {Stamp(1969, 12, 31, 23, 59, 59, 0), 0.0},
        {Stamp(2026, 3, 1, 12, 34, 56, 789000), 1772368496.789},
    };
    for (const auto& c : kCases) EXPECT_NEAR(AuxStampToSeconds(c.t), c.seconds, 1e-6) << c.seconds;
}

// Across north the larger heading drops by 360 before the linear blend: 350 becomes -10, and
// halfway to 10 gives 0; from 10 to -10 at three quarters gives -5, plus 360 = 355; headings
// outside -180 to 360 give -361, and times only 0.5 µs apart give the plain mean.
TEST(AuxTimeAlign, HeadingInterpolationTable) {
    const struct {
        double h0, t0, h1, t1, t;
        float heading;
    } kCases[] = {
        {350, 10.0, 10, 11.0, 10.5, 0.0f},          // across north: h0 becomes -10
        {10, 10.0, 350, 11.0, 10.25, 5.0f},         // the other way: h1 becomes -10
        {10, 10.0, 350, 11.0, 10.75, 355.0f},       // a negative result gets 360 added
        {100, 10.0, 120, 10.0000005, 10.0000002, 110.0f},  // nearly equal times: the mean
        {100, 10.0, 120, 12.0, 11.0, 110.0f},
        {400, 10.0, 10, 11.0, 10.5, -361.0f},       // out of range
        {10, 10.0, -180.5, 11.0, 10.5, -361.0f},
        {-180, 10.0, 360, 11.0, 10.5, 270.0f},      // the bounds themselves are valid (360 wraps to 0)
    };
    for (const auto& c : kCases)
        EXPECT_NEAR(InterpolateHeading(c.h0, c.t0, c.h1, c.t1, c.t), c.heading, 1e-3) << c.h0 << " " << c.h1 << " " << c.t;
}

// ---- alignment pass ----

// A time stamp `s` seconds after 2026-03-01 00:00:00.
AuxTimeStamp At(double s) {
    // Splits s into whole seconds and rounded microseconds on one fixed day: 3725.25 gives 1:02:05
    // and 250000.
    const auto whole = static_cast<int>(s);
    const auto us = static_cast<uint32_t>(std::lround((s - whole) * 1e6));
    return Stamp(2026, 3, 1, whole / 3600, whole / 60 % 60, whole % 60, us);
}

class AlignTest : public ::testing::Test {
protected:
    // Attitude samples get pitch 2 and heave 0.5, so outputs can show that these values pass
    // through unchanged.
    void Heading(double t, float h) { m_align.PushHeading({At(t), h}); }
    void Attitude(double t, float roll = 1.0f) { m_align.PushAttitude({At(t), roll, 2.0f, 0.5f}); }
    std::vector<AttHeadingStamp> Pass() {
        // Align runs one pass; PopAligned then returns the queue length before each pop and 0 once
        // the queue is empty, so the loop collects every result.
        m_align.Align();
        std::vector<AttHeadingStamp> out;
        AttHeadingStamp a;
        while (m_align.PopAligned(a) != 0) out.push_back(a);
        return out;
    }
    // Converts an output's time to seconds after At(0), so it can be compared with the values
    // pushed.
    static double Seconds(const AttHeadingStamp& a) { return AuxStampToSeconds(a.time) - AuxStampToSeconds(At(0)); }

    AuxTimeAlign m_align;
};

// The attitude at 10.5 lies between headings 350 and 10, which blend across north to 0.
TEST_F(AlignTest, AcrossNorthTheHeadingIsInterpolatedAtTheAttitudeTime) {
    Heading(10.0, 350.0f);
    Heading(11.0, 10.0f);
    Attitude(10.5, 3.0f);
    EXPECT_TRUE(Pass().empty());  // waits for an attitude sample after the second heading
    Attitude(11.5);
    const auto out = Pass();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(Seconds(out[0]), 10.5, 1e-6);
    EXPECT_FLOAT_EQ(out[0].heading, 0.0f);
    EXPECT_EQ(out[0].roll, 3.0f);
    EXPECT_EQ(out[0].pitch, 2.0f);
    EXPECT_EQ(out[0].heave, 0.5f);
}

// Headings 100 and 120 one second apart change by 20 per second: 10.2 gives 104, 10.4 gives 108,
// and 11.0 gives 120.
TEST_F(AlignTest, EveryCollectedSampleIsEmittedOnceALaterOneArrives) {
    Heading(10.0, 100.0f);
    Heading(11.0, 120.0f);
    Attitude(10.2);
    Attitude(10.4);
    Attitude(11.0);  // at the second heading: still collected
    EXPECT_TRUE(Pass().empty());
    Attitude(11.2);
    const auto out = Pass();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[0].heading, 104.0f, 1e-3);
    EXPECT_NEAR(out[1].heading, 108.0f, 1e-3);
    EXPECT_NEAR(out[2].heading, 120.0f, 1e-3);
    // The next pair starts from the second heading sample.
    Heading(12.0, 140.0f);
    // With heading 140 at 12.0, the sample at 11.2 held back last pass becomes 120 + 0.2 × 20 =
    // 124; the sample at 12.5 only releases it.
    Attitude(12.5);
    const auto next = Pass();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NEAR(Seconds(next[0]), 11.2, 1e-6);
    EXPECT_NEAR(next[0].heading, 124.0f, 1e-3);
}

TEST_F(AlignTest, EqualHeadingTimesGiveTheMean) {
    Heading(10.0, 100.0f);
    Heading(10.0, 120.0f);
    Attitude(10.0);
    // The attitude at 10.1 only releases the one at 10.0, which gets (100 + 120) / 2 because both
    // headings share a time.
    Attitude(10.1);
    const auto out = Pass();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].heading, 110.0f);
}

// Attitude samples before the first heading cannot be bracketed and never appear; 5.5, between 50
// and 60, gives 55.
TEST_F(AlignTest, AttitudeBeforeTheFirstHeadingIsDropped) {
    Attitude(1.0);
    Attitude(2.0);
    Attitude(3.0);
    Heading(5.0, 50.0f);
    Heading(6.0, 60.0f);
    Attitude(5.5);
    Attitude(6.5);
    const auto out = Pass();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(Seconds(out[0]), 5.5, 1e-6);
    EXPECT_NEAR(out[0].heading, 55.0f, 1e-3);
}

// With no second heading there is no interval, so repeated passes still emit nothing.
TEST_F(AlignTest, ASingleHeadingNeverProducesOutput) {
    Heading(5.0, 50.0f);
    for (double t = 5.0; t < 9.0; t += 0.5) Attitude(t);
    EXPECT_TRUE(Pass().empty());
    EXPECT_TRUE(Pass().empty());
}

// 400 lies outside the valid heading range, so every sample in its interval carries -361 instead
// of a blend.
TEST_F(AlignTest, AnOutOfRangeHeadingGivesMinus361) {
    Heading(10.0, 400.0f);
    Heading(11.0, 10.0f);
    Attitude(10.3);
    Attitude(10.6);
    Attitude(11.5);
    const auto out = Pass();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].heading, -361.0f);
    EXPECT_EQ(out[1].heading, -361.0f);
}

TEST_F(AlignTest, ReversedHeadingsDropTheFirstHeadingAndAttitudeTogether) {
    Heading(11.0, 20.0f);
    Heading(10.0, 10.0f);
    Heading(12.0, 30.0f);
    Attitude(10.5);  // dropped with the 11.0 heading
    Attitude(11.0);
    Attitude(12.5);
    const auto out = Pass();
    // 10.0 / 12.0 now bracket the sample at 11.0.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(Seconds(out[0]), 11.0, 1e-6);
    // Halfway between 10 at 10.0 and 30 at 12.0 gives 20.
    EXPECT_NEAR(out[0].heading, 20.0f, 1e-3);
}

TEST_F(AlignTest, ListsSpanningTenSecondsOrMoreAreEmptied) {
    Heading(10.0, 10.0f);
    Heading(11.0, 20.0f);
    Attitude(10.5);
    Attitude(20.5);  // the attitude list spans 10.0 s: emptied before the loop
    EXPECT_TRUE(Pass().empty());
    // The headings survive the emptying of the attitude list, so new samples bracketed by them
    // align again.
    Attitude(10.6);
    Attitude(11.5);
    const auto out = Pass();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(Seconds(out[0]), 10.6, 1e-6);

    // A heading list that runs backwards is emptied as well.
    AuxTimeAlign backwards;
    backwards.PushHeading({At(12.0), 1.0f});
    backwards.PushHeading({At(11.0), 1.0f});
    backwards.PushHeading({At(13.0), 1.0f});
    backwards.PushAttitude({At(12.5), 0, 0, 0});
    backwards.PushAttitude({At(13.5), 0, 0, 0});
    backwards.Align();
    AttHeadingStamp a;
    // The headings 12, 11 and 13 yield no output at all.
    EXPECT_EQ(backwards.PopAligned(a), 0u);
}

TEST_F(AlignTest, CountLimitsEmptyTheLists) {
    Heading(10.0, 10.0f);
    Heading(11.0, 20.0f);
    // 2000 samples 0.4 ms apart all lie in the first heading interval; with the trigger at 11.5
    // the list holds 2001 and is emptied instead of aligned.
    for (int i = 0; i < 2000; ++i) Attitude(10.0 + i * 0.0004);
    Attitude(11.5);
    EXPECT_TRUE(Pass().empty());  // 2001 attitude samples: emptied

    AuxTimeAlign headings;
    // One hundred headings spanning only 0.99 s are emptied as well, so this limit is not reached
    // through the ten-second span.
    for (int i = 0; i < 100; ++i) headings.PushHeading({At(10.0 + i * 0.01), 5.0f});
    headings.PushAttitude({At(10.005), 0, 0, 0});
    headings.PushAttitude({At(10.5), 0, 0, 0});
    headings.Align();
    AttHeadingStamp a;
    EXPECT_EQ(headings.PopAligned(a), 0u);
}

TEST_F(AlignTest, ResetForgetsEverythingAndPopReportsTheQueueLength) {
    Heading(10.0, 10.0f);
    Heading(11.0, 20.0f);
    Attitude(10.2);
    Attitude(10.4);
    Attitude(11.5);
    m_align.Align();
    AttHeadingStamp a;
    EXPECT_EQ(m_align.PopAligned(a), 2u);
    EXPECT_EQ(m_align.PopAligned(a), 1u);
    EXPECT_EQ(m_align.PopAligned(a), 0u);

    Heading(12.0, 30.0f);
    Attitude(11.7);
    // Reset drops every stored heading and attitude, so the attitude at 12.5 has no heading to
    // pair with.
    m_align.Reset();
    Attitude(12.5);
    EXPECT_TRUE(Pass().empty());  // the headings are gone
}

// Feeds the global aligner and lets DrainAlignedAttitude send each result to a UDP receiver on
// loopback; the attitude at 10.5 blends headings 10 and 20 to 15.
TEST(DrainAlignedAttitude, HandsEveryResultToTheAttitudeTextOutput) {
    output_test::UdpReceiver receiver;
    OutputConfig c;
    c.DataOutSwitch = 1;
    c.Att.bOn = 1;
    c.Att.uIp = platform::Ipv4Loopback();
    c.Att.uPort = receiver.Port();
    c.Att.eOutputProtocol = 6;  // "$PHOCT" sentences
    g_dataOutput.ApplyConfig(c);
    g_auxTimeAlign.Reset();
    g_auxTimeAlign.PushHeading({At(10.0), 10.0f});
    g_auxTimeAlign.PushHeading({At(11.0), 20.0f});
    g_auxTimeAlign.PushAttitude({At(10.5), 1.5f, -2.5f, 0.25f});
    g_auxTimeAlign.PushAttitude({At(11.5), 0, 0, 0});
    DrainAlignedAttitude();
    const std::vector<output_test::Bytes> sent = receiver.All(100);
    // Global output and aligner state are reset before the ASSERT, because a failing ASSERT
    // returns at once and would leave them set for later tests.
    g_dataOutput.ApplyConfig(OutputConfig{});
    g_auxTimeAlign.Reset();
    ASSERT_EQ(sent.size(), 1u);
    const std::string phoct(sent[0].begin(), sent[0].end());
    const CSentenceFields f(phoct);
    EXPECT_EQ(f[0], "$PHOCT");
    // Field 2 is the time of day as hhmmss with three decimals: 10.5 s after midnight prints as
    // 000010.500.
    EXPECT_TRUE(f[2].starts_with("000010.500")) << phoct;
    EXPECT_NEAR(std::stod(std::string(f[5])), 15.0, 1e-3) << phoct;  // heading
    EXPECT_NEAR(std::stod(std::string(f[7])), 1.5, 1e-3) << phoct;   // roll
}

// Two threads run passes (the live and the replay feed) while a third resets
// (the user interface); the pass lock keeps the working lists consistent. The
// thread-sanitizer build checks that no access races.
TEST(AuxTimeAlignThreads, TwoAligningThreadsAndAReset) {
    AuxTimeAlign align;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> results{0};
    // Each feeder pushes one heading every 0.5 s and five attitudes 0.1 s apart from that time,
    // then runs a pass and drains it; the 0.25 s offset interleaves the two feeds, and t wraps
    // back after 3000 s.
    auto feeder = [&](double offset) {
        double t = 100.0 + offset;
        while (!stop.load()) {
            align.PushHeading({At(t), static_cast<float>(std::fmod(t * 10.0, 360.0))});
            for (int i = 0; i < 5; ++i) align.PushAttitude({At(t + i * 0.1), 1, 2, 3});
            align.Align();
            AttHeadingStamp a;
            while (align.PopAligned(a) != 0) results.fetch_add(1);
            t += 0.5;
            if (t > 3000.0) t = 100.0 + offset;
        }
    };
    std::thread a(feeder, 0.0), b(feeder, 0.25);
    // The main thread resets 2000 times and yields after each reset so that passes run between
    // them.
    for (int i = 0; i < 2000; ++i) {
        align.Reset();
        std::this_thread::yield();
    }
    stop.store(true);
    a.join();
    b.join();
    // Once both feeders have joined, a final Reset must leave the result queue empty.
    align.Reset();
    AttHeadingStamp out;
    EXPECT_EQ(align.PopAligned(out), 0u);
}

}  // namespace
