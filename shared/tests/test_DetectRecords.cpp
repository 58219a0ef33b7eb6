// The advice bytes and the per-ping parameter header: every field at its byte offset, little-endian.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/ByteOrder.h"
#include "shared/AutoParaAdvice.h"
#include "shared/PingParamHeader.h"

TEST(AutoParaAdvice, FieldsSitAtTheirOffsets)
{
    AutoParaAdvice a;
    a.SetRangeCm(0x11223344);
    a.SetSignalShape(2);
    a.SetPulseWidthUs(0x5566);
    a.SetPower(0x7788);
    a.SetSpreading(1.5f);
    a.SetAbsorption(-2.25f);
    a.SetGain(0x99AA);
    a.SetShallowGateM(3.5f);
    a.SetDeepGateM(400.0f);
    a.SetGateAngleDeg(45);
    // The flag loop below passes only if these two calls set bytes 3 and 6 of the first 16, and
    // every other byte there stays zero.
    a.SetFlag(autopara::kPower, 1);
    a.SetFlag(autopara::kGain, 1);

    const auto& b = a.bytes;
    EXPECT_EQ(platform::ReadU32LE(&b[0x10]), 0x11223344u);
    // Checks the byte order directly: the least significant byte, 0x44, must be the first one in
    // memory.
    EXPECT_EQ(b[0x10], 0x44);  // little-endian
    EXPECT_EQ(platform::ReadU32LE(&b[0x14]), 2u);
    EXPECT_EQ(platform::ReadU16LE(&b[0x18]), 0x5566);
    EXPECT_EQ(platform::ReadU16LE(&b[0x1A]), 0x7788);
    EXPECT_EQ(platform::ReadF32LE(&b[0x1C]), 1.5f);
    EXPECT_EQ(platform::ReadF32LE(&b[0x20]), -2.25f);
    EXPECT_EQ(platform::ReadU16LE(&b[0x24]), 0x99AA);
    EXPECT_EQ(platform::ReadF32LE(&b[0x28]), 3.5f);
    EXPECT_EQ(platform::ReadF32LE(&b[0x2C]), 400.0f);
    EXPECT_EQ(platform::ReadU32LE(&b[0x30]), 45u);
    for (std::size_t i = 0; i < 0x10; ++i) EXPECT_EQ(b[i], (i == 3 || i == 6) ? 1 : 0) << i;
    // The bytes after the gate angle must stay zero, so no setter may write past 0x33.
    for (std::size_t i = 0x34; i < 0x40; ++i) EXPECT_EQ(b[i], 0) << i;

    // The getters must return the stored 16-bit values, not a sign-extended or truncated form of
    // them.
    EXPECT_EQ(a.Power(), 0x7788);
    EXPECT_EQ(a.Gain(), 0x99AA);
    EXPECT_TRUE(a.Flag(autopara::kPower));
    EXPECT_FALSE(a.Flag(autopara::kRange));
}

TEST(PingParamHeader, BytesRoundTripAtTheirOffsets)
{
    PingParamHeader h{};
    h.soundSpeed = 1500.25f;
    h.sampleRate = 96029.0f;
    h.beamCount = 640;
    h.delaySec = 0.0123f;
    h.year = 2024;
    h.timeSec = 1.7e9 + 0.5;
    h.pingNumber = 0xA1B2C3D4;
    std::memcpy(h.modelTag, "KX310A", 6);

    std::array<std::uint8_t, 401> bytes{};
    // Starting one byte into the buffer puts the multi-byte fields at odd addresses, so the store
    // must not depend on alignment. That start leaves 400 bytes of room.
    StorePingParamHeader(h, bytes.data() + 1);  // any alignment
    const std::uint8_t* p = bytes.data() + 1;
    EXPECT_EQ(platform::ReadF32LE(p + 40), 1500.25f);
    EXPECT_EQ(platform::ReadF32LE(p + 48), 96029.0f);
    EXPECT_EQ(platform::ReadU32LE(p + 244), 640u);
    // The comparison is exact because the same float bits are written and read back, with no
    // arithmetic in between.
    EXPECT_EQ(platform::ReadF32LE(p + 188), 0.0123f);
    EXPECT_EQ(platform::ReadU16LE(p + 252), 2024);
    // The time is read as a 64-bit double at offset 264. The value 1.7e9 + 0.5 can be represented
    // exactly in a double, so an exact comparison is valid here.
    EXPECT_EQ(platform::ReadF64LE(p + 264), 1.7e9 + 0.5);
    EXPECT_EQ(platform::ReadU32LE(p + 320), 0xA1B2C3D4u);
    EXPECT_EQ(std::memcmp(p + 392, "KX310A", 6), 0);

    const PingParamHeader back = LoadPingParamHeader(p);
    // The round trip must rebuild every byte of the original struct, the six model-tag bytes
    // included.
    EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);
}
