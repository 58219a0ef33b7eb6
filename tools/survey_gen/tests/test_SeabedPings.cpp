// The synthetic seabed pings: geometry, first block, packet framing, amplitude buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "platform/ByteOrder.h"
#include "shared/SonarFirstBlock.h"
#include "tools/survey_gen/SeabedPings.h"

using namespace survey_gen;

namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;
}

TEST(SeabedPings, GeometryOfThePlane)
{
    SeabedModel m;
    m.depthM = 40.0;
    m.soundSpeed = 1500.0;
    for (double a : {0.0, 20.0, -45.0, 60.0})
        EXPECT_NEAR(SeabedTwoWayTime(m, a), 2.0 * 40.0 / (1500.0 * std::cos(a * kDeg)), 1e-12) << a;

    // On a slope the echo point lies on the plane z = depth + x tan(slope).
    m.slopeDeg = 10.0;
    for (double a : {-60.0, -10.0, 0.0, 30.0, 55.0}) {
        const double r = SeabedTwoWayTime(m, a) * 1500.0 / 2.0;
        const double x = r * std::sin(a * kDeg), z = r * std::cos(a * kDeg);
        EXPECT_NEAR(z, 40.0 + x * std::tan(10.0 * kDeg), 1e-9) << a;
    }
    // The seabed rises towards port; a starboard beam that runs (nearly)
    // parallel to it never meets it.
    EXPECT_GT(SeabedTwoWayTime(m, -85.0), 0.0);
    EXPECT_EQ(SeabedTwoWayTime(m, 80.0), 0.0);
}

TEST(SeabedPings, FanIsAntisymmetricFromEdgeToEdge)
{
    const auto a = EquidistantBeamAngles(62.11);
    EXPECT_NEAR(a[0], -62.11f, 1e-4f);
    EXPECT_NEAR(a[639], 62.11f, 1e-4f);
    for (int i = 0; i < kBeams; ++i) EXPECT_FLOAT_EQ(a[i], -a[kBeams - 1 - i]);
    for (int i = 1; i < kBeams; ++i) EXPECT_GT(a[i], a[i - 1]);
}

TEST(SeabedPings, PingContents)
{
    SeabedModel m;
    m.depthM = 25.0;
    m.pingRateHz = 4.0;
    const SeabedPingGenerator gen(m);
    const Ping p = gen.MakePing(9);
    const auto& fb = p.firstBlock;
    EXPECT_EQ(fb[0], 'Q');
    EXPECT_EQ(fb[3], 'K');
    EXPECT_EQ(platform::ReadU32LE(&fb[firstblock::kBlockBytes]), 512u);
    EXPECT_EQ(platform::ReadU32LE(&fb[firstblock::kPingNumber]), 10u);
    EXPECT_EQ(platform::ReadU32LE(&fb[firstblock::kSoundSpeedX100]), 150000u);
    EXPECT_EQ(platform::ReadF32LE(&fb[firstblock::kSampleRate]), 96000.0f);
    EXPECT_EQ(platform::ReadU16LE(&fb[firstblock::kBeamCount]), 640u);
    EXPECT_EQ(platform::ReadU32LE(&fb[firstblock::kPingPeriodUs]), 250000u);
    // Ping 9 at 4 pings/s: 2.25 s after 10:00:00.
    EXPECT_EQ(fb[firstblock::kHour], 10);
    EXPECT_EQ(fb[firstblock::kSecond], 2);
    EXPECT_EQ(platform::ReadU32LE(&fb[firstblock::kMicroseconds]), 250000u);
    EXPECT_DOUBLE_EQ(p.packetSampleRate, 48000.0);
    // The detection decimation names the packet's sample rate, in every mode.
    for (const auto& [mode, pulse, decim] : {std::tuple{0, 300, 2}, {1, 2000, 2}, {2, 4000, 4}, {2, 6000, 8}}) {
        SeabedModel mm = m;
        mm.signalMode = static_cast<std::uint8_t>(mode);
        mm.pulseWidthUs = static_cast<std::uint16_t>(pulse);
        const Ping q = SeabedPingGenerator(mm).MakePing(0);
        EXPECT_EQ(q.firstBlock[0x170], decim) << mode << " " << pulse;
        EXPECT_DOUBLE_EQ(q.packetSampleRate * decim, 96000.0) << mode << " " << pulse;
    }

    // The packet ends in zeros the parser never reads as a record.
    ASSERT_GE(p.packet.size(), kMinPacketWords);
    for (std::size_t k = p.packet.size() - 12; k < p.packet.size(); ++k) EXPECT_EQ(p.packet[k], 0);
    EXPECT_EQ(p.packet[0], 0xFFFF);

    // Amplitude buffer: whole blocks, the seabed echo brighter than the water above it.
    ASSERT_EQ(p.ampBuffer.size() % kAmpBlockBytes, 0u);
    const std::size_t blocks = p.ampBuffer.size() / kAmpBlockBytes;
    EXPECT_EQ(platform::ReadU32LE(&fb[firstblock::kWcSampleCount]), blocks);
    EXPECT_EQ(platform::ReadU16LE(&p.ampBuffer[kAmpBlockMaxOffset]), m.backgroundBlockMax);
    const double blockRate = 96000.0 / m.ampDecimation;
    const std::size_t seabed = static_cast<std::size_t>(std::ceil(p.trueTime[320] * blockRate)) + 1;
    EXPECT_EQ(platform::ReadU16LE(&p.ampBuffer[seabed * kAmpBlockBytes + kAmpBlockMaxOffset]), m.seabedBlockMax);

    // Gates bracket the true time; pings are reproducible.
    for (int b = 0; b < kBeams; ++b) {
        EXPECT_LT(p.gateStart[b], p.trueTime[b]);
        EXPECT_GT(p.gateEnd[b], p.trueTime[b]);
    }
    EXPECT_EQ(gen.MakePing(9).packet, p.packet);
    EXPECT_NE(gen.MakePing(10).packet, p.packet);
}

TEST(SeabedPings, BeamsOutsideTheCountSeeNothing)
{
    SeabedModel m;
    m.beamCount = 512;
    const Ping p = SeabedPingGenerator(m).MakePing(0);
    EXPECT_EQ(p.trueTime[63], 0.0);
    EXPECT_GT(p.trueTime[64], 0.0);
    EXPECT_GT(p.trueTime[575], 0.0);
    EXPECT_EQ(p.trueTime[576], 0.0);
}
