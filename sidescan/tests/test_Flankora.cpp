// The per-ping entry point: sample scaling, item packing and the lines at the
// edges of what the library holds.
#include <gtest/gtest.h>

#include "sidescan/SideScanLine.h"
#include "sidescan/tests/PingFixture.h"

namespace {

using namespace flankora_test;

// ScaleSamples shifts each sample left by the shift entry's low byte modulo 32: 33 gives a shift
// of 1, 0x0105 has low byte 5 so 1 becomes 0x20, and 0xFF00 has low byte 0 so 0xFFFF is unchanged.
TEST(FlankoraScaling, LowByteOfTheShiftEntryModulo32) {
    struct Case {
        std::uint16_t sample;
        std::uint16_t shift;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0x0001, 0, 0x00000001},      {0x0001, 1, 0x00000002},     {0x0001, 31, 0x80000000},
        {0x0003, 31, 0x80000000},  // bits shifted past bit 31 are lost
        {0x0001, 32, 0x00000001},     {0x0001, 33, 0x00000002},     {0x0001, 0x0105, 0x00000020},
        {0xFFFF, 16, 0xFFFF0000},     {0xFFFF, 0xFF00, 0x0000FFFF},
    };
    for (const Case& c : cases) {
        std::uint32_t out = 0;
        flankora::ScaleSamples(&c.sample, &c.shift, 1, &out);
        EXPECT_EQ(out, c.expected) << "sample " << c.sample << " shift " << c.shift;
    }
}

TEST(FlankoraItems, ValuesOfBothSidesAndTheIndexBytesUnchanged) {
    const std::uint32_t n = 4000;
    Ping ping(n);
    FillSide(ping.port, 900, 400, 1);
    FillSide(ping.stbd, 1100, 700, 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Shifts 0, 1 and 2 in turn, shared by both sides, so the reference comparison below also
        // covers the scaling.
        ping.shift[i] = static_cast<std::uint16_t>(i % 3);
        // Index byte 255 must arrive as 255 in the signed 16-bit item field, not as -1.
        ping.portIndex[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 255);
        ping.stbdIndex[i] = static_cast<std::uint8_t>(i % 256);
    }
    ping.Process();

    EXPECT_EQ(ping.output.uItemCount, n);
    // The library clears uReserved but leaves uSpare as the fixture set it.
    EXPECT_EQ(ping.output.uReserved, 0u);
    EXPECT_EQ(ping.output.uSpare, 0x5A5A5A5Au);
    for (std::uint32_t i = 0; i < n; ++i) {
        ASSERT_EQ(ping.items[i].sPortIndex, i % 2 == 0 ? 0 : 255) << i;
        ASSERT_EQ(ping.items[i].sStbdIndex, static_cast<std::int16_t>(i % 256)) << i;
    }
    // The header word is the previous call's (all headers here are zero), or
    // this is the first call: both sides restart, so each is the per-side
    // routine on its own scaled samples from a fresh state.
    std::vector<float> portState(n, 0.0f);
    std::vector<float> stbdState(n, 0.0f);
    EXPECT_EQ(PortValues(ping, n), ReferenceSide(Scaled(ping.port, ping.shift), 1, portState));
    EXPECT_EQ(StbdValues(ping, n), ReferenceSide(Scaled(ping.stbd, ping.shift), 1, stbdState));
    // The sides differ in bottom, level and seed, so equal values would mean one side's result was
    // written to both.
    EXPECT_NE(PortValues(ping, n), StbdValues(ping, n));
}

TEST(FlankoraItems, LineLongerThanTheWorkingArraysIsCutAndTheRestZeroed) {
    // 262144 samples exceed kMaxSamplesPerSide: only that many are processed per side, while the
    // item count still reports all n.
    const std::uint32_t n = 262144;
    Ping ping(n);
    FillSide(ping.port, 5000, 300, 3);
    FillSide(ping.stbd, 6000, 300, 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        ping.shift[i] = 2;
        ping.portIndex[i] = static_cast<std::uint8_t>(i);
        ping.stbdIndex[i] = static_cast<std::uint8_t>(255 - i % 256);
    }
    ping.Process();

    EXPECT_EQ(ping.output.uItemCount, n);
    const std::uint32_t kept = flankora::kMaxSamplesPerSide;
    bool anyValue = false;
    for (std::uint32_t i = 0; i < kept; ++i) anyValue = anyValue || ping.items[i].uPortValue != 0;
    EXPECT_TRUE(anyValue);
    // Beyond the kept range the values are zero, but the index bytes are still copied from the
    // input.
    for (std::uint32_t i = kept; i < n; ++i) {
        ASSERT_EQ(ping.items[i].uPortValue, 0) << i;
        ASSERT_EQ(ping.items[i].uStbdValue, 0) << i;
        ASSERT_EQ(ping.items[i].sPortIndex, static_cast<std::int16_t>(i % 256)) << i;
        ASSERT_EQ(ping.items[i].sStbdIndex, static_cast<std::int16_t>(255 - i % 256)) << i;
    }
}

TEST(FlankoraItems, ShortLinesGiveZeroValues) {
    for (std::uint32_t n = 17; n <= 40; ++n) {
        Ping ping(n);
        FillSide(ping.port, n / 2, 500, n);
        FillSide(ping.stbd, n / 3, 500, n + 1);
        ping.Process();
        EXPECT_EQ(ping.output.uItemCount, n);
        // The n < kMinLineSamples condition limits the zero check to lines of 17 .. 32 samples;
        // from 33 up only the item count is checked.
        for (std::uint32_t i = 0; i < n && n < flankora::kMinLineSamples; ++i) {
            EXPECT_EQ(ping.items[i].uPortValue, 0) << n;
            EXPECT_EQ(ping.items[i].uStbdValue, 0) << n;
        }
    }
    // An empty ping must still overwrite the 0xFFFFFFFF that the fixture puts in the count and
    // uReserved.
    Ping empty(0);
    empty.Process();
    EXPECT_EQ(empty.output.uItemCount, 0u);
    EXPECT_EQ(empty.output.uReserved, 0u);
}

TEST(FlankoraItems, AllZeroAndFlatLines) {
    const std::uint32_t n = 20000;
    Ping zero(n);
    zero.Process();
    for (std::uint32_t i = 0; i < n; ++i) {
        ASSERT_EQ(zero.items[i].uPortValue, 0) << i;
        ASSERT_EQ(zero.items[i].uStbdValue, 0) << i;
    }

    Ping flat(n);
    // With shift 16 the scaled levels are 0x00100000 on port and 0x00200000 on starboard, constant
    // along the whole line.
    std::fill(flat.port.begin(), flat.port.end(), 0x0010);
    std::fill(flat.stbd.begin(), flat.stbd.end(), 0x0020);
    std::fill(flat.shift.begin(), flat.shift.end(), 16);
    flat.Process();
    // A flat line has no level distribution to take a gain from; the range
    // gain curve alone lifts it evenly along the range.
    for (std::uint32_t i = 1; i + 1 < n; ++i) {
        ASSERT_GE(flat.items[i + 1].uStbdValue, flat.items[i].uStbdValue) << i;
        ASSERT_GE(flat.items[i].uStbdValue, flat.items[i].uPortValue) << i;
    }
    // The far end must exceed ten times the near end, a rise the constant input alone cannot give.
    EXPECT_GT(flat.items[n - 2].uPortValue, 10 * flat.items[1].uPortValue);
}

}  // namespace
