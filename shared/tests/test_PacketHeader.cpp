/*
 * Tests BuildPacketHeader, which writes a 24-byte little-endian header and, on each success, takes
 * the next number from a 16-bit sequence counter shared by all callers. It also checks
 * ReadPacketHeader and HasPacketMagic against that layout, and WriteRecordTrailer. Golden bytes
 * fix every field. Other tests check that a too small room writes nothing and takes no number,
 * that threads get distinct consecutive numbers, and that the counter wraps from 65535 to 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ByteOrder.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

// The sequence number is stored little-endian in bytes 14 and 15 of the header.
uint16_t SequenceOf(const uint8_t* header) { return platform::ReadU16LE(header + 14); }

uint16_t BuildOne() {
    uint8_t h[24];
    uint32_t room = sizeof h;
    // A total of 28 bytes is the smallest valid record, a header and a trailer with no payload.
    EXPECT_EQ(BuildPacketHeader(h, room, 28, REC_TEXT), 0);
    return SequenceOf(h);
}

TEST(PacketHeader, GoldenBytesAndSequenceOfConsecutiveRecords) {
    std::array<uint8_t, 24> a{}, b{};
    // room is an in-out value: 40 goes in, and on return it holds 24, the size of the header.
    uint32_t room = 40;
    ASSERT_EQ(BuildPacketHeader(a.data(), room, 40, REC_SYNC), 0);
    EXPECT_EQ(room, 24u);
    room = 24;
    ASSERT_EQ(BuildPacketHeader(b.data(), room, 0x00012345, REC_QMV_STATUS), 0);

    const uint16_t seq = SequenceOf(a.data());
    // The fields are little-endian, so the bytes 0x02 0x01 read as version 0x0102, and the last
    // four bytes hold the record type.
    const std::array<uint8_t, 24> goldenA = {
        'R', 'V', 'N', 0x00,                              // magic
        0x18, 0x00,                                       // header length 24
        0x02, 0x01,                                       // version 0x0102
        0x28, 0x00, 0x00, 0x00,                           // total 40
        0x00, 0x00,                                       // flags
        uint8_t(seq & 0xFF), uint8_t(seq >> 8),           // sequence
        0x01, 0x00, 0x01, 0x00,                           // 0x00010001
        0x88, 0x13, 0x00, 0x00};                          // 5000
    EXPECT_EQ(a, goldenA);

    // b is built right after a, so it takes the next number; the cast keeps 65535 plus 1 as 0.
    const uint16_t next = static_cast<uint16_t>(seq + 1);
    const std::array<uint8_t, 24> goldenB = {
        'R', 'V', 'N', 0x00, 0x18, 0x00, 0x02, 0x01,
        0x45, 0x23, 0x01, 0x00,                           // total 0x12345
        0x00, 0x00, uint8_t(next & 0xFF), uint8_t(next >> 8),
        0x01, 0x00, 0x01, 0x00,
        0x58, 0x1B, 0x00, 0x00};                          // 7000
    EXPECT_EQ(b, goldenB);

    const PacketHeader decoded = ReadPacketHeader(b.data());
    EXPECT_TRUE(HasPacketMagic(b.data()));
    EXPECT_EQ(decoded.headerLength, 24);
    EXPECT_EQ(decoded.version, 0x0102);
    EXPECT_EQ(decoded.totalLength, 0x12345u);
    EXPECT_EQ(decoded.flags, 0);
    EXPECT_EQ(decoded.sequence, next);
    EXPECT_EQ(decoded.constant, 0x00010001u);
    EXPECT_EQ(decoded.recordType, static_cast<uint32_t>(REC_QMV_STATUS));
}

TEST(PacketHeader, RoomBelowHeaderSizeWritesNothingAndTakesNoSequence) {
    std::array<uint8_t, 24> h;
    h.fill(0xAA);
    const uint16_t before = BuildOne();
    uint32_t room = 23;
    // With room 23, the build returns -1, sets room to the 24 bytes required and leaves the buffer
    // untouched; the next BuildOne getting before + 1 shows that no number was used.
    EXPECT_EQ(BuildPacketHeader(h.data(), room, 100, REC_GNSS), -1);
    EXPECT_EQ(room, 24u);
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](uint8_t v) { return v == 0xAA; }));
    EXPECT_EQ(BuildOne(), static_cast<uint16_t>(before + 1));

    room = 0;
    EXPECT_EQ(BuildPacketHeader(h.data(), room, 100, REC_GNSS), -1);
    EXPECT_EQ(room, 24u);
}

TEST(PacketHeader, TrailerGoesIntoTheLastFourBytes) {
    std::vector<uint8_t> rec(40, 0);
    WriteRecordTrailer(rec.data(), 40);
    // The trailer is written little-endian into the last four bytes, offset total minus 4, giving
    // bytes 77 EE EE 77.
    EXPECT_EQ(platform::ReadU32LE(rec.data() + 36), kRecordTrailer);
    EXPECT_EQ(rec[36], 0x77);
    EXPECT_EQ(rec[37], 0xEE);
    EXPECT_EQ(rec[38], 0xEE);
    EXPECT_EQ(rec[39], 0x77);
}

TEST(PacketHeader, ThreadsBuildingHeadersGetDistinctConsecutiveNumbers) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 4000;  // 32000 in all: no wrap-around duplicates possible
    // first is the number the next build will take, provided no other code builds a header in
    // between.
    const uint16_t first = static_cast<uint16_t>(BuildOne() + 1);

    std::vector<std::vector<uint16_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&taken, t] {
            taken[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i) taken[t].push_back(BuildOne());
        });
    }
    for (auto& th : threads) th.join();

    std::vector<int> offsets;  // distance of each number from the first one, modulo 2^16
    for (const auto& v : taken) {
        // Within one thread the numbers only increase.
        for (std::size_t i = 1; i < v.size(); ++i)
            EXPECT_LT(static_cast<uint16_t>(v[i - 1] - first), static_cast<uint16_t>(v[i] - first));
        for (uint16_t s : v) offsets.push_back(static_cast<uint16_t>(s - first));
    }
    std::sort(offsets.begin(), offsets.end());
    ASSERT_EQ(offsets.size(), static_cast<std::size_t>(kThreads * kPerThread));
    // After sorting, the offsets must be exactly 0 to 31999, so there are no gaps and no
    // duplicates.
    for (std::size_t i = 0; i < offsets.size(); ++i) ASSERT_EQ(offsets[i], static_cast<int>(i));
}

TEST(PacketHeader, SequenceWrapsFrom65535ToZero) {
    uint16_t seq = BuildOne();
    // At most 65536 builds reach 65535 from any starting number, so the loop always ends.
    for (int i = 0; i < 65536 && seq != 65535; ++i) seq = BuildOne();
    ASSERT_EQ(seq, 65535);
    EXPECT_EQ(BuildOne(), 0);
    EXPECT_EQ(BuildOne(), 1);
}

}  // namespace
