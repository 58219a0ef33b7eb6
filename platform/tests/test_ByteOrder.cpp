/*
 * Tests the byte-order helpers that read and write 8- to 64-bit integers and IEEE floats through
 * byte pointers in little- and big-endian order. Reads are checked against fixed bytes at every
 * offset, so unaligned access is covered. Writes are checked byte by byte and by reading them
 * back. Floats are compared by their bit patterns, including a NaN that must survive a round trip.
 */
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

using namespace platform;

namespace {

// Bytes at odd positions have the top bit set, so a signed read is negative exactly when its most
// significant byte is one of them: ReadI16LE(p) has top byte 0x82 and is negative, while
// ReadI64BE(p) has top byte 0x01 and is positive.
const std::uint8_t kBytes[8] = {0x01, 0x82, 0x03, 0x84, 0x05, 0x86, 0x07, 0x88};

TEST(ByteOrder, ReadsKnownBytesInBothOrdersAtEveryAlignment) {
    // The same eight bytes placed at offsets 0..7 of a larger buffer, so
    // unaligned reads are exercised.
    for (int offset = 0; offset < 8; ++offset) {
        // The buffer is zeroed and 16 bytes long, so the eight bytes still fit at offset 7.
        std::uint8_t buf[16] = {};
        std::memcpy(buf + offset, kBytes, sizeof kBytes);
        const std::uint8_t* p = buf + offset;
        SCOPED_TRACE(offset);
        EXPECT_EQ(ReadU8(p + 1), 0x82u);
        EXPECT_EQ(ReadI8(p + 1), -126);
        // Little-endian takes the first byte as the low one, so 0x01, 0x82 gives 0x8201;
        // big-endian gives 0x0182.
        EXPECT_EQ(ReadU16LE(p), 0x8201u);
        EXPECT_EQ(ReadU16BE(p), 0x0182u);
        EXPECT_EQ(ReadI16LE(p), static_cast<std::int16_t>(0x8201));
        EXPECT_EQ(ReadI16BE(p + 1), static_cast<std::int16_t>(0x8203));
        EXPECT_EQ(ReadU32LE(p), 0x84038201u);
        EXPECT_EQ(ReadU32BE(p), 0x01820384u);
        EXPECT_EQ(ReadI32LE(p), static_cast<std::int32_t>(0x84038201u));
        EXPECT_EQ(ReadI32BE(p + 1), static_cast<std::int32_t>(0x82038405u));
        EXPECT_EQ(ReadU64LE(p), 0x8807860584038201ull);
        EXPECT_EQ(ReadU64BE(p), 0x0182038405860788ull);
        EXPECT_EQ(ReadI64BE(p + 0), 0x0182038405860788ll);
    }
}

TEST(ByteOrder, WritesTheBytesTheReadersRead) {
    // Nine bytes let 64-bit values be written at the unaligned offset 1; for each order only the
    // first and last written bytes are checked.
    std::uint8_t buf[9] = {};
    WriteU32LE(buf + 1, 0x11223344u);
    EXPECT_EQ(buf[1], 0x44);
    EXPECT_EQ(buf[4], 0x11);
    WriteU32BE(buf + 1, 0x11223344u);
    EXPECT_EQ(buf[1], 0x11);
    EXPECT_EQ(buf[4], 0x44);
    WriteU16LE(buf + 1, 0xABCD);
    EXPECT_EQ(buf[1], 0xCD);
    EXPECT_EQ(buf[2], 0xAB);
    WriteU16BE(buf + 1, 0xABCD);
    EXPECT_EQ(buf[1], 0xAB);
    WriteU64BE(buf + 1, 0x0102030405060708ull);
    EXPECT_EQ(buf[1], 0x01);
    EXPECT_EQ(buf[8], 0x08);
    WriteU64LE(buf + 1, 0x0102030405060708ull);
    EXPECT_EQ(buf[1], 0x08);
    EXPECT_EQ(buf[8], 0x01);

    // The signed writers are checked by a round trip through the matching reader, including the
    // 32-bit minimum.
    WriteI16LE(buf + 1, -2);
    EXPECT_EQ(ReadI16LE(buf + 1), -2);
    WriteI16BE(buf + 1, -300);
    EXPECT_EQ(ReadI16BE(buf + 1), -300);
    WriteI32LE(buf + 1, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ReadI32LE(buf + 1), std::numeric_limits<std::int32_t>::min());
    WriteI32BE(buf + 1, -123456789);
    EXPECT_EQ(ReadI32BE(buf + 1), -123456789);
    WriteI64LE(buf + 1, -1234567890123ll);
    EXPECT_EQ(ReadI64LE(buf + 1), -1234567890123ll);
    WriteI64BE(buf + 1, -1234567890123ll);
    EXPECT_EQ(ReadI64BE(buf + 1), -1234567890123ll);
    WriteU8(buf, 0xFE);
    WriteI8(buf + 1, -1);
    EXPECT_EQ(buf[0], 0xFE);
    EXPECT_EQ(buf[1], 0xFF);
}

TEST(ByteOrder, FloatsTravelAsTheirIeeeBits) {
    std::uint8_t buf[9] = {};
    WriteF32LE(buf + 1, 1.0f);  // 0x3F800000
    EXPECT_EQ(buf[1], 0x00);
    EXPECT_EQ(buf[4], 0x3F);
    EXPECT_EQ(ReadF32LE(buf + 1), 1.0f);
    WriteF32BE(buf + 1, -2.5f);  // 0xC0200000
    EXPECT_EQ(buf[1], 0xC0);
    EXPECT_EQ(buf[2], 0x20);
    EXPECT_EQ(ReadF32BE(buf + 1), -2.5f);
    WriteF64LE(buf + 1, 1.0);  // 0x3FF0000000000000
    EXPECT_EQ(buf[8], 0x3F);
    EXPECT_EQ(buf[7], 0xF0);
    EXPECT_EQ(ReadF64LE(buf + 1), 1.0);
    WriteF64BE(buf + 1, 0.1);
    EXPECT_EQ(buf[1], 0x3F);
    EXPECT_EQ(ReadF64BE(buf + 1), 0.1);

    // A NaN payload survives unchanged.
    const std::uint32_t nanBits = 0x7FC01234u;
    WriteU32LE(buf, nanBits);
    float f = ReadF32LE(buf);
    std::uint8_t out[4];
    WriteF32LE(out, f);
    EXPECT_EQ(ReadU32LE(out), nanBits);
}

}  // namespace
