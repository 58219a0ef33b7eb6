// The generator's sonar block stream: block format, streams and the first
// block's fields that describe them.

#include "tools/survey_gen/SonarStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/ByteOrder.h"

namespace {

using namespace survey_gen;
using Bytes = std::vector<std::uint8_t>;

TEST(SonarStream, BlocksCarryTheThreeStreamsInOrder) {
    SeabedModel model;
    model.depthM = 30.0;
    ImageryModel imagery;
    imagery.sideScanSamples = 777;
    const Ping ping = SeabedPingGenerator(model).MakePing(3);
    const SonarPing s = MakeSonarPing(model, imagery, ping);

    // The stream is made of whole fixed-size blocks, at least a first block and a final block.
    ASSERT_EQ(s.blocks.size() % kSonarBlockBytes, 0u);
    const std::size_t blocks = s.blocks.size() / kSonarBlockBytes;
    ASSERT_GE(blocks, 2u);
    EXPECT_EQ(0, std::memcmp(s.blocks.data(), s.firstBlock.data(), kSonarBlockBytes));
    const std::uint8_t* last = &s.blocks[(blocks - 1) * kSonarBlockBytes];
    // The last block carries its own tag and a fixed end word at offset 508.
    EXPECT_EQ(Bytes(last, last + 4), (Bytes{'Q', 'J', 'N', 'D'}));
    EXPECT_EQ(platform::ReadU32LE(last + 508), 0x55AAAA55u);

    // Indexed by block kind 1 to 3; index 0 stays unused.
    Bytes streams[4];
    // Starting at 1 and requiring non-decreasing kinds means every water-column block comes before
    // every side-scan block, and those before every detection block.
    int previousKind = 1;
    // Only the middle blocks carry stream data; the first and the last are skipped.
    for (std::size_t b = 1; b + 1 < blocks; ++b) {
        const std::uint8_t* p = &s.blocks[b * kSonarBlockBytes];
        ASSERT_EQ(p[0], 'Q');
        ASSERT_EQ(p[1], 'J');
        const int kind = platform::ReadU16LE(p + 2);
        // Each middle block has a 16-bit payload length at offset 8 and its payload from offset
        // 10.
        const std::uint16_t len = platform::ReadU16LE(p + 8);
        ASSERT_TRUE(kind >= 1 && kind <= 3);
        ASSERT_GE(kind, previousKind);
        ASSERT_LE(len, kSonarPayloadBytes);
        previousKind = kind;
        streams[kind].insert(streams[kind].end(), p + 10, p + 10 + len);
    }
    EXPECT_EQ(streams[1], s.waterColumn);
    EXPECT_EQ(streams[2], s.sideScan);
    EXPECT_EQ(streams[3], s.detection);

    const auto& fb = s.firstBlock;
    EXPECT_EQ(fb[0] + 0, 'Q');
    EXPECT_EQ(platform::ReadU32LE(&fb[8]), 512u);
    // Each of these field pairs, a count times a per-record size, must equal the stream's byte
    // length.
    EXPECT_EQ(platform::ReadU32LE(&fb[288]) * platform::ReadU16LE(&fb[286]), s.waterColumn.size());
    EXPECT_NE(platform::ReadU32LE(&fb[292]), 0u);
    EXPECT_EQ(platform::ReadU32LE(&fb[312]) * platform::ReadU16LE(&fb[310]), s.sideScan.size());
    EXPECT_EQ(platform::ReadU32LE(&fb[312]), 777u);
    EXPECT_NE(platform::ReadU32LE(&fb[316]), 0u);
    EXPECT_EQ(fb[0x5C], 3);  // 62.11-degree edge: opening angle 113 degrees
    // The detection stream is the packet's 16-bit words written out as bytes, two per word and
    // little-endian, so the second word starts at byte 2.
    EXPECT_EQ(s.detection.size(), ping.packet.size() * 2);
    EXPECT_EQ(platform::ReadU16LE(&s.detection[2]), ping.packet[1]);
}

TEST(SonarStream, WaterColumnRowsPeakAtTheSeabedAndSideScanFollowsTheNadirEcho) {
    SeabedModel model;
    model.depthM = 25.0;
    ImageryModel imagery;
    const Ping ping = SeabedPingGenerator(model).MakePing(0);
    const SonarPing s = MakeSonarPing(model, imagery, ping);

    // Water-column beam 128 looks along fan beam 320, next to nadir: its row
    // is brightest at the seabed record.
    const double recordRate = model.sampleRate / model.ampDecimation;
    // Rounding the nadir-side beam's true time times the record rate gives the record expected to
    // hold the seabed.
    const long seabedRecord = std::lround(ping.trueTime[320] * recordRate);
    long brightest = 0;
    for (std::size_t k = 0; k < s.waterColumn.size() / 264; ++k)
        if (s.waterColumn[k * 264 + 128] > s.waterColumn[brightest * 264 + 128]) brightest = static_cast<long>(k);
    EXPECT_LE(std::labs(brightest - seabedRecord), 1);
    EXPECT_GE(s.waterColumn[brightest * 264 + 128], (imagery.wcSeabed + imagery.wcBackground) / 2);
    // Halfway down to the seabed the column holds only the background level.
    EXPECT_EQ(s.waterColumn[(seabedRecord / 2) * 264 + 128], imagery.wcBackground);
    // The trailers keep the amplitude buffer's block maxima.
    for (std::size_t k = 0; k < s.waterColumn.size() / 264; ++k)
        ASSERT_EQ(platform::ReadU16LE(&s.waterColumn[k * 264 + 258]), platform::ReadU16LE(&ping.ampBuffer[k * 264 + 258]));

    const double rate = model.sampleRate / imagery.sideScanDecimation;
    const double nadir = SeabedTwoWayTime(model, 0.0);
    for (std::uint32_t k = 0; k < imagery.sideScanSamples; ++k) {
        const std::uint8_t* r = &s.sideScan[k * 8];
        // Sample k lies at time k/rate; every sample before the nadir echo must have a zero first
        // 16-bit word, and every later one a non-zero one.
        const bool beforeNadir = k / rate < nadir;
        EXPECT_EQ(platform::ReadU16LE(r) == 0, beforeNadir) << k;
        EXPECT_EQ(r[4], imagery.sideScanShift);
    }
    // After the nadir echo, later samples lie towards the outer beams: port
    // indices fall, starboard indices rise.
    const std::uint32_t first = static_cast<std::uint32_t>(std::ceil(nadir * rate));
    // Bytes 6 and 7 of each sample are the port and starboard indices checked for monotonic
    // movement.
    for (std::uint32_t k = first + 1; k < imagery.sideScanSamples; ++k) {
        ASSERT_LE(s.sideScan[k * 8 + 6], s.sideScan[(k - 1) * 8 + 6]) << k;
        ASSERT_GE(s.sideScan[k * 8 + 7], s.sideScan[(k - 1) * 8 + 7]) << k;
    }
    EXPECT_LT(s.sideScan[(imagery.sideScanSamples - 1) * 8 + 6], s.sideScan[first * 8 + 6]);
    EXPECT_GT(s.sideScan[(imagery.sideScanSamples - 1) * 8 + 7], s.sideScan[first * 8 + 7]);

    imagery.waterColumn = false;
    imagery.sideScanSamples = 0;
    const SonarPing bare = MakeSonarPing(model, imagery, ping);
    EXPECT_TRUE(bare.waterColumn.empty());
    EXPECT_TRUE(bare.sideScan.empty());
    // With both streams off, the two first-block fields at 292 and 316 are both zero.
    EXPECT_EQ(platform::ReadU32LE(&bare.firstBlock[292]) | platform::ReadU32LE(&bare.firstBlock[316]), 0u);
}

}  // namespace
