/*
 * Tests the float-to-integer conversions that reproduce x86 truncation, round halves away from
 * zero, and saturate. In the X86 cases an out-of-range or NaN input gives the 32-bit minimum. The
 * 16- and 8-bit results are the low bits of the 32-bit truncation, so every out-of-range input is
 * zero in the narrow types. Unsigned 32-bit conversion instead keeps the low half of a 64-bit
 * truncation. The saturating casts clamp to the target range and turn NaN into 0.
 */
#include "platform/FloatConv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace platform;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

TEST(FloatConv, TruncationReproducesTheX86Instruction) {
    struct Case {
        double in;
        std::int32_t i32;
        std::int16_t i16;
        std::uint16_t u16;
        std::uint8_t u8;
    };
    // Narrow results are the low bits of the 32-bit truncation. 70000 minus 65536 is 4464, and
    // 70000 mod 256 is 112 (0x70). For -70000 the low 16 bits are 61072 (-4464 signed) and the low
    // byte is 0x90. -2147483648.9 truncates to -2^31, which is in range, and its low bits are zero
    // as well.
    const Case cases[] = {
        {0.0, 0, 0, 0, 0},
        {-0.0, 0, 0, 0, 0},
        {1.9, 1, 1, 1, 1},
        {-1.9, -1, -1, 0xFFFF, 0xFF},
        {255.99, 255, 255, 255, 255},
        {256.0, 256, 256, 256, 0},
        {32767.5, 32767, 32767, 32767, 0xFF},
        {32768.0, 32768, -32768, 32768, 0},
        {65535.9, 65535, -1, 65535, 0xFF},
        {65536.0, 65536, 0, 0, 0},      // beyond 16 bits: low bits only
        {70000.7, 70000, 4464, 4464, 0x70},
        {-70000.7, -70000, -4464, 61072, 0x90},
        {2147483647.0, 2147483647, -1, 0xFFFF, 0xFF},
        {2147483647.9, 2147483647, -1, 0xFFFF, 0xFF},
        {2147483648.0, kMin32, 0, 0, 0},  // 2^31 is out of range
        {-2147483648.0, kMin32, 0, 0, 0},
        {-2147483648.9, kMin32, 0, 0, 0},  // truncates to -2^31, in range
        {-2147483649.0, kMin32, 0, 0, 0},
        {1e10, kMin32, 0, 0, 0},
        {-1e300, kMin32, 0, 0, 0},
        {kInf, kMin32, 0, 0, 0},
        {-kInf, kMin32, 0, 0, 0},
        {kNaN, kMin32, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(X86FloatToInt32(c.in), c.i32);
        EXPECT_EQ(X86FloatToInt16(c.in), c.i16);
        EXPECT_EQ(X86FloatToUInt16(c.in), c.u16);
        EXPECT_EQ(X86FloatToUInt8(c.in), c.u8);
        EXPECT_EQ(X86FloatToInt8(c.in), static_cast<std::int8_t>(c.u8));
    }
}

TEST(FloatConv, UnsignedThirtyTwoBitGoesThroughSixtyFourBits) {
    struct Case {
        double in;
        std::uint32_t out;
    };
    // The input is truncated to 64 bits and the low 32 bits are kept: 4294967297 gives 1, and -1.5
    // gives -1, which is 0xFFFFFFFF. 1e19, the infinities and NaN do not fit in 64 bits, and the
    // 64-bit minimum they produce has zero low 32 bits.
    const Case cases[] = {
        {0.0, 0u},          {3000000000.7, 3000000000u}, {4294967295.0, 4294967295u},
        {4294967296.0, 0u}, {4294967297.0, 1u},          {-1.5, 0xFFFFFFFFu},
        {-2.0, 0xFFFFFFFEu}, {1e19, 0u},                 {kInf, 0u},
        {-kInf, 0u},        {kNaN, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(X86FloatToUInt32(c.in), c.out);
    }
}

TEST(FloatConv, RoundsHalvesAwayFromZero) {
    struct Case {
        double in;
        double out;
    };
    // For 0.49999999999999994 and 2^52+1 (4503599627370497), adding 0.5 in double rounds the sum
    // upward, so floor(x + 0.5) would give 1.0 and 2^52+2; these cases expect 0.0 and the
    // unchanged input.
    const Case cases[] = {
        {0.5, 1.0},   {1.5, 2.0},   {2.5, 3.0},    {-0.5, -1.0},          {-2.5, -3.0},
        {0.49999999999999994, 0.0}, {2.4999, 2.0}, {-2.4999, -2.0},       {1e300, 1e300},
        {4503599627370497.0, 4503599627370497.0},  {8388607.5, 8388608.0}, {-8388606.5, -8388607.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RoundHalfAway(c.in), c.out);
    }
    EXPECT_TRUE(std::isnan(RoundHalfAway(kNaN)));
    EXPECT_EQ(RoundHalfAway(-kInf), -kInf);
    EXPECT_EQ(RoundToInt32(2.5), 3);
    EXPECT_EQ(RoundToInt32(-2.5), -3);
    EXPECT_EQ(RoundToInt32(2147483647.4), 2147483647);
    // 2147483647.5 rounds away from zero to 2^31, one past the 32-bit maximum, so the x86
    // out-of-range value comes back.
    EXPECT_EQ(RoundToInt32(2147483647.5), kMin32);  // rounds to 2^31: out of range
    EXPECT_EQ(RoundToInt32(kNaN), kMin32);
}

TEST(FloatConv, SaturatingConversionsClampAndMapNaNToZero) {
    // SaturatingCast truncates toward zero (-12.9 gives -12) and then clamps; SaturatingRound
    // rounds halves away from zero before it clamps.
    EXPECT_EQ(SaturatingCast<std::int16_t>(40000.0), 32767);
    EXPECT_EQ(SaturatingCast<std::int16_t>(-40000.0), -32768);
    EXPECT_EQ(SaturatingCast<std::int16_t>(-12.9), -12);
    EXPECT_EQ(SaturatingCast<std::uint16_t>(-1.0), 0);
    EXPECT_EQ(SaturatingCast<std::uint16_t>(65535.9), 65535);
    EXPECT_EQ(SaturatingCast<std::uint8_t>(300.0), 255);
    EXPECT_EQ(SaturatingCast<std::int32_t>(kInf), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SaturatingCast<std::int32_t>(-kInf), kMin32);
    EXPECT_EQ(SaturatingCast<std::int32_t>(kNaN), 0);
    EXPECT_EQ(SaturatingCast<std::uint32_t>(5e9), 4294967295u);
    EXPECT_EQ(SaturatingCast<std::uint32_t>(4294967294.5), 4294967294u);
    EXPECT_EQ(SaturatingRound<std::int16_t>(2.5), 3);
    EXPECT_EQ(SaturatingRound<std::int16_t>(32767.5), 32767);
    EXPECT_EQ(SaturatingRound<std::uint8_t>(-0.5), 0);
}

}  // namespace
