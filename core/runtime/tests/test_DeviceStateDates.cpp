// The device state's buffers, defaults and smoothing, and the calendar helpers.

#include "core/runtime/DateUtil.h"
#include "core/runtime/DeviceState.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// A freshly built state already has its defaults and its two record buffers sized (4096 and 256
// bytes), while the rings and single buffers get their storage only from Init.
TEST(DeviceState, StartsWithTheDefaultsAndInitSizesEveryBuffer) {
    CDeviceState state;
    EXPECT_EQ(state.GetDataSource(), DS_DEVICE);
    EXPECT_EQ(state.GetDeviceModel(), MODEL_KX310A);
    EXPECT_EQ(state.GetCurrentDepth(), 0.0f);
    EXPECT_EQ(state.GetSmoothedDepth(), 0.0f);
    EXPECT_EQ(state.GetReplayPos(), 0);
    EXPECT_EQ(state.GetReplayCount(), 0);
    EXPECT_EQ(state.GetReplayIntervalMs(), 200);
    EXPECT_EQ(state.GetReplayIndexSize(), 0);
    EXPECT_EQ(state.m_textRecBuf.size(), 4096u);
    EXPECT_EQ(state.m_attRecBuf.size(), 256u);

    // No storage before Init: nothing can be queued yet.
    EXPECT_EQ(state.m_sonarRing.RingCapacity(), 0u);

    // Init must succeed before the capacities mean anything; each reports the bytes it was given,
    // e.g. 33554432 = 32 × 1048576 for the sonar ring and 104857600 = 100 × 1048576 for the
    // algorithm ring.
    ASSERT_TRUE(state.Init());
    EXPECT_EQ(state.m_sonarRing.RingCapacity(), 33554432u);
    EXPECT_EQ(state.m_algoRing.RingCapacity(), 104857600u);
    EXPECT_EQ(state.m_imageRing.RingCapacity(), 16777216u);
    EXPECT_EQ(state.m_infoLineRing.RingCapacity(), 1048576u);
    EXPECT_EQ(state.m_frameBuf.SingleCapacity(), 16777216u);
    EXPECT_EQ(state.m_attBuf.SingleCapacity(), 64u);
    EXPECT_EQ(state.m_headingBuf.SingleCapacity(), 64u);
    EXPECT_EQ(state.m_gnssBuf.SingleCapacity(), 128u);
    EXPECT_EQ(state.m_soundSpeedBuf.SingleCapacity(), 64u);
}

// The globals are compared by address with the members of g_devState, so a block put through
// either name is seen through the other.
TEST(DeviceState, GlobalNamesAreTheBuffersOfTheOneDeviceState) {
    EXPECT_EQ(&g_sonarRing, &g_devState.m_sonarRing);
    EXPECT_EQ(&g_algoRing, &g_devState.m_algoRing);
    EXPECT_EQ(&g_imageRing, &g_devState.m_imageRing);
    EXPECT_EQ(&g_infoLineRing, &g_devState.m_infoLineRing);
    EXPECT_EQ(&g_frameBuf, &g_devState.m_frameBuf);
    EXPECT_EQ(&g_attBuf, &g_devState.m_attBuf);
    EXPECT_EQ(&g_headingBuf, &g_devState.m_headingBuf);
    EXPECT_EQ(&g_gnssBuf, &g_devState.m_gnssBuf);
    EXPECT_EQ(&g_soundSpeedBuf, &g_devState.m_soundSpeedBuf);
    // g_extCmdBuf is not a member checked above; the test sizes it itself with kExtCmdBufSize and
    // expects 1048576 bytes back.
    ASSERT_TRUE(g_extCmdBuf.InitSingle(kExtCmdBufSize));
    EXPECT_EQ(g_extCmdBuf.SingleCapacity(), 1048576u);
}

// The capacities are compared with the named size constants, so the test follows any change of
// those sizes; the push, pop, put and take below then show that the storage is usable.
TEST(DeviceState, TheProgramsBuffersAreSizedBeforeAnyCodeRuns) {
    // Nothing in this program sized them: the receive threads, the processing threads
    // and the main view all find their buffers ready.
    EXPECT_EQ(g_sonarRing.RingCapacity(), kSonarRingSize);
    EXPECT_EQ(g_algoRing.RingCapacity(), kAlgoRingSize);
    EXPECT_EQ(g_imageRing.RingCapacity(), kImageRingSize);
    EXPECT_EQ(g_infoLineRing.RingCapacity(), kInfoLineRingSize);
    EXPECT_EQ(g_frameBuf.SingleCapacity(), kFrameBufSize);
    EXPECT_EQ(g_attBuf.SingleCapacity(), kAttBufSize);
    EXPECT_EQ(g_headingBuf.SingleCapacity(), kHeadingBufSize);
    EXPECT_EQ(g_gnssBuf.SingleCapacity(), kGnssBufSize);
    EXPECT_EQ(g_soundSpeedBuf.SingleCapacity(), kSoundSpeedBufSize);

    uint8_t ping[64] = {1, 2, 3};
    uint32_t size = sizeof ping;
    EXPECT_TRUE(PushBlock(g_sonarRing, ping, size));
    EXPECT_EQ(g_sonarRing.Count(), 1u);
    // Popping the one block leaves the shared sonar ring empty again, with Count back at 0.
    g_sonarRing.PopFront();
    uint32_t frameSize = sizeof ping;
    EXPECT_TRUE(g_frameBuf.PutSingle(ping, frameSize));
    uint8_t out[64] = {};
    // TakeSingle returns the byte count of the stored block, 64 here, because the 64-byte
    // destination is large enough.
    EXPECT_EQ(g_frameBuf.TakeSingle(out, sizeof out), sizeof ping);
}

TEST(DeviceState, SmoothingTakesTheFirstValueThenNineTenthsOfTheState) {
    CDeviceState state;
    // The first update has no earlier value to blend with, so it returns 0.04 unchanged; blending
    // with the initial 0.0 would give 0.004.
    EXPECT_EQ(state.UpdateSmoothedDepth(0.04f), 0.04f);
    EXPECT_EQ(state.GetSmoothedDepth(), 0.04f);
    // The expected values are computed in double and rounded to float, so EXPECT_EQ can compare
    // exactly: 0.9 × 0.04 + 0.1 × 0.02 is about 0.038, and the next step with 0 gives about
    // 0.0342.
    const float second = static_cast<float>(0.9 * static_cast<double>(0.04f) + 0.1 * static_cast<double>(0.02f));
    EXPECT_EQ(state.UpdateSmoothedDepth(0.02f), second);
    const float third = static_cast<float>(0.9 * static_cast<double>(second) + 0.1 * 0.0);
    EXPECT_EQ(state.UpdateSmoothedDepth(0.0f), third);
    EXPECT_EQ(state.GetSmoothedDepth(), third);
    // The current value is a separate field.
    state.SetCurrentDepth(0.5f);
    EXPECT_EQ(state.GetCurrentDepth(), 0.5f);
    EXPECT_EQ(state.GetSmoothedDepth(), third);
}

TEST(DeviceState, ReplayIndexHandsOutCopiesAndRefusesIndicesOutsideIt) {
    CDeviceState state;
    // Entries keep the order in which they were appended, so index 1 is the second one, with
    // offset 5296 and size 800.
    state.AppendReplayEntry({4096, 1200});
    state.AppendReplayEntry({5296, 800});
    state.SetReplayCount(2);
    ReplayIndexEntry entry;
    ASSERT_TRUE(state.GetReplayEntry(1, entry));
    EXPECT_EQ(entry.offset, 5296u);
    EXPECT_EQ(entry.size, 800u);
    // 2 is one past the last entry and -1 lies below the first; GetReplayEntry refuses both and
    // returns false.
    EXPECT_FALSE(state.GetReplayEntry(2, entry));
    EXPECT_FALSE(state.GetReplayEntry(-1, entry));
    EXPECT_EQ(state.GetReplayIndexSize(), 2);
    // After clearing, index 0 is refused too, because the bounds follow the entries and not the
    // replay count.
    state.ClearReplayIndex();
    EXPECT_FALSE(state.GetReplayEntry(0, entry));
    EXPECT_EQ(state.GetReplayCount(), 2);  // the count is set by its own call only
}

TEST(NormalizeDate, Table) {
    struct Case {
        int y, m, d;
        int ey, em, ed;
    };
    // Each case gives a date and the date NormalizeDate must leave in its three references; e.g.
    // {2019, 1, 63}: 63 − 31 = 32 moves to February, 32 − 31 = 1 moves to March, giving March 1
    // rather than March 4.
    const Case cases[] = {
        {2020, 3, 0, 2020, 2, 29},    // into a leap February
        {2019, 3, 0, 2019, 2, 28},
        {2019, 1, 0, 2018, 12, 31},   // January goes back to December of the year before
        {2019, 12, 32, 2020, 1, 1},   // December goes on to January of the next year
        {2020, 2, 30, 2020, 3, 1},
        {2019, 2, 29, 2019, 3, 1},
        {2020, 2, 29, 2020, 2, 29},   // in range: unchanged
        {2019, 4, 31, 2019, 5, 1},
        {2019, 5, 1, 2019, 5, 1},
        {2019, 1, 63, 2019, 3, 1},    // every step subtracts the starting month's 31
        {2000, 3, 0, 2000, 2, 29},    // divisible by 400: leap
        {2100, 3, 0, 2100, 2, 28},    // divisible by 100 only: not leap
        {2019, 5, 0, 2019, 4, 30},
        {2019, 0, 0, 2019, 0, 0},     // a month outside 1..12 is left alone in every rule
        {2019, 13, 0, 2019, 13, 0},
        {2019, 13, 40, 2019, 13, 40},
        {2019, -1, 5, 2019, -1, 5},
    };
    // Each field is checked on its own with the input date printed, so a failing case names
    // itself.
    for (const Case& c : cases) {
        int y = c.y, m = c.m, d = c.d;
        NormalizeDate(y, m, d);
        EXPECT_EQ(y, c.ey) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(m, c.em) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(d, c.ed) << c.y << "-" << c.m << "-" << c.d;
    }
}

// Seconds since 1970 start plus the given seconds of the day; the leap day of 2000 is accepted and
// lies 11016 days in: 10957 days for 1970 to 1999, plus 31 + 28, and 11016 × 86400 = 951782400.
TEST(DateToUnixSeconds, KnownValuesAndRefusedDates) {
    EXPECT_EQ(DateToUnixSeconds(1970, 1, 1, 0.0), 0.0);
    EXPECT_EQ(DateToUnixSeconds(1970, 1, 2, 0.0), 86400.0);
    EXPECT_EQ(DateToUnixSeconds(1970, 1, 1, 3661.25), 3661.25);
    EXPECT_NE(DateToUnixSeconds(2000, 2, 29, 0.0), 0.0);
    EXPECT_EQ(DateToUnixSeconds(2000, 2, 29, 0.0), 951782400.0);
    const struct {
        uint32_t y, m, d;
    } refused[] = {
        {2100, 2, 29}, {2019, 2, 29}, {1969, 12, 31}, {0, 1, 1}, {2020, 0, 1}, {2020, 13, 1},
        {2020, 1, 0},  {2020, 1, 32}, {2020, 4, 31},  {2020, 6, 31},
    };
    // A refused date gives 0.0, and 12 seconds of the day are passed so that any accepted date
    // among these would return a nonzero value instead.
    for (const auto& r : refused) {
        EXPECT_EQ(DateToUnixSeconds(r.y, r.m, r.d, 12.0), 0.0) << r.y << "-" << r.m << "-" << r.d;
    }
}

// timegm reads the struct tm as UTC, so both sides count seconds from the same epoch over every
// year from 1970 to 2400.
TEST(DateToUnixSeconds, AgreesWithTimegmOverManyDates) {
    int checked = 0;
    for (int year = 1970; year <= 2400; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // Years divisible by 7 test every day and the others days 1, 10, 19 and 28, with hour,
            // minute and second derived from the date, so the inputs vary without a random source
            // and a failure repeats.
            for (int day = 1; day <= DaysInMonth(year, month); day += (year % 7 == 0 ? 1 : 9)) {
                std::tm tm{};
                tm.tm_year = year - 1900;
                tm.tm_mon = month - 1;
                tm.tm_mday = day;
                tm.tm_hour = (day * 7) % 24;
                tm.tm_min = (month * 13) % 60;
                tm.tm_sec = year % 60;
                const double secondsOfDay = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
                const double expected = static_cast<double>(timegm(&tm));
                // ASSERT stops at the first mismatch, so one wrong calendar rule does not flood
                // the output.
                ASSERT_EQ(DateToUnixSeconds(year, month, day, secondsOfDay), expected)
                    << year << "-" << month << "-" << day;
                ++checked;
            }
        }
    }
    // About 37000 dates are checked (61 years of every day plus 310 years × 48 days), so this only
    // fails if the loops barely ran.
    EXPECT_GT(checked, 20000);
}

}  // namespace
