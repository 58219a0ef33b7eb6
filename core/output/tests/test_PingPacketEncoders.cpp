// The "BTH0" and "TPX0" packets byte for byte against the packets built here
// from their offset tables, their ping time, and the packet sequences of
// side-scan records of several lengths.

#include <gtest/gtest.h>

#include "core/output/PingPacketEncoders.h"
#include "core/output/SevenKEncoders.h"
#include "core/output/tests/OutputTestRecords.h"

namespace {

using namespace output_test;

// π/180, for the expected start angle in radians.
constexpr double kDegToRad = 0.0174532925199433;

// Fields in FixtureBeam order; the angle is in quarter degrees, so 200 → 50°, 0 → 0° and −40 →
// −10°.
const std::vector<FixtureBeam> kThreeBeams = {
    {10, 4, 30, 200, 1000, 0x12},  // 50 degrees
    {20, 6, 40, 0, 2000, 0x03},    // 0 degrees
    {21, 8, 50, -40, 3000, 0x0F},  // -10 degrees
};

Bytes EncodeBth0Bytes(const Bytes& record) {
    // The buffer is 100 bytes larger than the packet and filled with 0xEE; on success it is cut to
    // len, and a failure returns an empty Bytes.
    Bytes out(kBth0Bytes + 100, 0xEE);
    uint32_t len = 0;
    if (!EncodeBth0(record.data(), out.data(), static_cast<uint32_t>(out.size()), len)) return {};
    out.resize(len);
    return out;
}

// The "H0" fields both packets share, for the fixture ping.
void ExpectedH0(Expected& e, uint16_t sectionBytes, float field92) {
    e.text(12, "H0").u16be(14, sectionBytes).text(16, "2024").text(28, "100017");
    // The nanoseconds value 250000000 is the fixture's 250000 microseconds × 1000, as in the first
    // PacketTime case.
    e.u32be(40, kFixtureUnixSeconds).u32be(44, 250000000).u32be(48, kPingNumber).f32be(52, kPingPeriod);
    e.f32be(56, kSoundSpeed).f32be(60, kFrequency).f32be(64, kPower).f32be(68, 0.00025f);
    // field92 is filled with kRoll for BTH0 and with 0 for TPX0, per the two callers.
    e.f32be(72, 1.0f).f32be(76, 1.0f).f32be(92, field92).f32be(96, kSampleRate).f32be(100, kRange).f32be(104, kGain);
}

// The A2 step of one beam: degrees x 21845 + 0.5, truncated toward zero, low 16 bits.
uint16_t Step(int32_t units) { return static_cast<uint16_t>(units); }

TEST(Bth0, PacketFromABathymetryRecordOfThreeBeams) {
    const Bytes m = EncodeBth0Bytes(BathymetryRecord(kThreeBeams));
    // Sections start at fixed offsets: R0 at 128, A2 at 1160, I1 at 2220, G0 at 3252 and Q0 at
    // 3268, for a total of 3528 bytes whatever the beam count.
    ASSERT_EQ(m.size(), 3528u);
    Expected e(3528);
    e.text(0, "BTH0").u32be(4, 3528);
    ExpectedH0(e, 116, kRoll);
    e.u16be(126, 512);
    e.text(128, "R0").u16be(130, 1032).f32be(132, kTimeScale).u16be(136, 10).u16be(138, 20).u16be(140, 21);
    // A2 starts with the first beam's angle in radians; each later beam's step is written at 1196
    // + 2·i.
    e.text(1160, "A2").u16be(1162, 1060).f32be(1164, static_cast<float>(50.0 * kDegToRad)).u32be(1168, 0x35567826);
    // −50° × 21845 + 0.5 = −1092249.5, which truncates to −1092249; −10° × 21845 + 0.5 =
    // −218449.5, which truncates to −218449.
    e.u16be(1196 + 2, Step(-1092249)).u16be(1196 + 4, Step(-218449));  // 50 -> 0 -> -10 degrees
    e.text(2220, "I1").u16be(2222, 1032).f32be(2224, kAmplitudeScale).u16be(2228, 1000).u16be(2230, 2000).u16be(2232, 3000);
    // The gates 6 and 40 come from beam 1, the centre of three beams.
    e.text(3252, "G0").u16be(3254, 16).f32be(3256, 6 * kTimeScale).f32be(3260, 40 * kTimeScale);
    e.text(3268, "Q0").u16be(3270, 260).u32be(3272, 0x23F00000);
    EXPECT_SAME_BYTES(e.Get(), m);
}

TEST(Bth0, AngleStepsAreSignedSixteenBitCounts) {
    const struct {
        int16_t first, second;  // quarter degrees
        uint16_t step;
    } cases[] = {
        {0, 4, 21845},              // +1 degree
        {4, 0, Step(-21844)},       // -1 degree: -21844.5 truncates toward zero
        {0, 1, 5461},               // +0.25 degree: 5461.75
        {0, 0, 0},
        {-240, 240, Step(2621400)}, // -60 -> +60 degrees: the low 16 bits of 2621400
    };
    for (const auto& c : cases) {
        // Two beams only, so offset 1198 holds the single step from beam 0 to beam 1.
        const Bytes m = EncodeBth0Bytes(BathymetryRecord({{1, 1, 1, c.first, 1, 1}, {1, 1, 1, c.second, 1, 1}}));
        ASSERT_EQ(m.size(), 3528u);
        EXPECT_EQ(platform::ReadU16BE(m.data() + 1198), c.step) << c.first << " -> " << c.second;
    }
}

// 600 beams: times and amplitudes stop at beam 511, while the gates use beam 300, the centre of
// all 600.
TEST(Bth0, SectionsHoldTheFirst512BeamsOfALargerRecord) {
    const std::vector<FixtureBeam> beams = SwathBeams(600);
    const Bytes m = EncodeBth0Bytes(BathymetryRecord(beams));
    ASSERT_EQ(m.size(), 3528u);
    EXPECT_EQ(platform::ReadU16BE(m.data() + 136 + 2 * 511), beams[511].time);
    EXPECT_EQ(platform::ReadU16BE(m.data() + 2228 + 2 * 511), beams[511].amplitude);
    // The gates are the record's centre beam's.
    EXPECT_EQ(platform::ReadF32BE(m.data() + 3256), beams[300].gateStart * kTimeScale);
    EXPECT_EQ(platform::ReadF32BE(m.data() + 3260), beams[300].gateEnd * kTimeScale);
    // The last Q0 word: beams 504..511, kinds i % 3.
    EXPECT_EQ(platform::ReadU32BE(m.data() + 3272 + 4 * 63), 0x01201201u);
}

TEST(Bth0, BeamCountIsClampedToWhatTheRecordHolds) {
    // The count claims 512 beams; the record's length holds 4.
    const std::vector<FixtureBeam> beams = SwathBeams(4);
    // The claimed count of 512 is clamped to the 4 beams that fit, so beams 4 to 511 stay zero and
    // the centre beam is beams[2] of the held four.
    const Bytes m = EncodeBth0Bytes(BathymetryRecord(beams, 512));
    ASSERT_EQ(m.size(), 3528u);
    EXPECT_EQ(platform::ReadU16BE(m.data() + 136 + 6), beams[3].time);
    for (uint32_t i = 4; i < 512; ++i) ASSERT_EQ(platform::ReadU16BE(m.data() + 136 + 2 * i), 0) << i;
    EXPECT_EQ(platform::ReadF32BE(m.data() + 3256), beams[2].gateStart * kTimeScale);
}

TEST(Bth0, NeedsTheWholePacketsRoom) {
    const Bytes record = BathymetryRecord(kThreeBeams);
    Bytes out(kBth0Bytes, 0xEE);
    uint32_t len = 0;
    EXPECT_FALSE(EncodeBth0(record.data(), out.data(), kBth0Bytes - 1, len));
    // A refused encode writes nothing: every 0xEE byte is left in place.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), static_cast<long>(kBth0Bytes));
    EXPECT_TRUE(EncodeBth0(record.data(), out.data(), kBth0Bytes, len));
    // A 147-byte record, one byte short of the 148-byte fixed part, is refused even with enough
    // room.
    EXPECT_FALSE(EncodeBth0(FramedRecord(147, REC_BATHYMETRY).data(), out.data(), kBth0Bytes, len));
}

TEST(PacketTime, SecondsSince1970AndNanoseconds) {
    const struct {
        uint16_t year;
        uint8_t month, day, hour, minute, second;
        uint32_t microseconds;
        uint32_t seconds, nanoseconds;
    } cases[] = {
        {2024, 3, 1, 12, 34, 56, 250000, kFixtureUnixSeconds, 250000000},
        {2000, 2, 29, 23, 59, 59, 500000, 951868799, 500000000},
        {2023, 12, 31, 0, 0, 0, 0, 1703980800, 0},
        {1970, 1, 1, 0, 0, 1, 0, 1, 0},
        {1969, 12, 31, 23, 59, 59, 0, 0, 0},  // before 1970
        {2023, 2, 29, 0, 0, 0, 0, 0, 0},      // not a leap year
        {1900, 2, 29, 0, 0, 0, 0, 0, 0},
        {2024, 4, 31, 0, 0, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0, 0, 0},
        {2024, 0, 1, 0, 0, 0, 0, 0, 0},
        {2024, 13, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        AuxTimeStamp t;
        t.year = c.year;
        t.month = c.month;
        t.day = c.day;
        t.hour = c.hour;
        t.minute = c.minute;
        t.second = c.second;
        t.microseconds = c.microseconds;
        const PacketTime p = MakePacketTime(t);
        EXPECT_EQ(p.seconds, c.seconds) << c.year << "-" << int(c.month) << "-" << int(c.day);
        EXPECT_EQ(p.nanoseconds, c.nanoseconds) << c.year << "-" << int(c.month) << "-" << int(c.day);
    }
}

TEST(Tpx0, HeaderPacketFromASideScanRecord) {
    const Bytes record = SideScanRecord(10);
    Bytes m(200, 0xEE);
    uint32_t len = 0;
    ASSERT_TRUE(EncodeTpx0Header(record.data(), m.data(), 200, len));
    m.resize(len);
    // The header's H0 section length is 140, the 152-byte packet minus its 12-byte start, and
    // field 92 is zero here.
    ASSERT_EQ(m.size(), 152u);
    Expected e(152);
    e.text(0, "TPX0").u32be(4, 152);
    ExpectedH0(e, 140, 0.0f);
    EXPECT_SAME_BYTES(e.Get(), m);
    EXPECT_FALSE(EncodeTpx0Header(record.data(), m.data(), 151, len));
}

// One data packet as the sequence test sees it.
struct DataPacket {
    // bytes is the returned length, first the sample index at offset 24, count the sample count at
    // 28, and more the flag after the call.
    uint32_t bytes;
    uint32_t first;
    uint32_t count;
    bool more;
    bool operator==(const DataPacket&) const = default;
};

// The data packets of one sequence, until the encoder fails or clears `more`.
std::vector<DataPacket> DataPackets(const Bytes& record, Tpx0Sequence& sequence, bool& endedByFailure) {
    std::vector<DataPacket> packets;
    Bytes out(65536);
    bool more = true;
    endedByFailure = false;
    while (more) {
        uint32_t len = 0;
        // A failure must also clear more, so the caller's loop cannot keep calling.
        if (!EncodeTpx0Data(record.data(), out.data(), 65536, len, more, sequence)) {
            EXPECT_FALSE(more);
            endedByFailure = true;
            break;
        }
        const uint8_t* p = out.data();
        // The packet length field must equal len, and the section length must equal len − 12.
        EXPECT_EQ(platform::ReadU32BE(p + 4), len);
        EXPECT_EQ(platform::ReadU16BE(p + 14), len - 12);
        packets.push_back({len, platform::ReadU32BE(p + 24), platform::ReadU16BE(p + 28), more});
    }
    return packets;
}

TEST(Tpx0, DataPacketSequencesBySampleCount) {
    const struct {
        uint32_t items;
        int64_t countField;
        uint32_t totalField;
        std::vector<DataPacket> packets;
        bool endedByFailure;
    } cases[] = {
        {0, -1, 0, {}, true},
        {140, -1, 140, {{1188, 0, 140, true}}, true},
        {280, -1, 280, {{1188, 0, 140, true}, {1188, 140, 140, true}}, true},
        {300, -1, 300, {{1188, 0, 140, true}, {1188, 140, 140, true}, {228, 280, 20, false}}, false},
        {1, -1, 1, {{76, 0, 1, false}}, false},
        // A sample count beyond the items the record holds.
        {150, 300, 150, {{1188, 0, 140, true}, {148, 140, 10, false}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.items << " items, count field " << c.countField);
        const Bytes record = SideScanRecord(c.items, c.countField);
        Tpx0Sequence sequence;
        // Twice: the sequence starts over after it ended.
        for (int round = 0; round < 2; ++round) {
            bool endedByFailure = false;
            EXPECT_EQ(DataPackets(record, sequence, endedByFailure), c.packets);
            EXPECT_EQ(endedByFailure, c.endedByFailure);
            EXPECT_EQ(sequence.packet, 0u);
        }
        Bytes out(1200);
        uint32_t len = 0;
        bool more = false;
        if (!c.packets.empty()) {
            ASSERT_TRUE(EncodeTpx0Data(record.data(), out.data(), 1200, len, more, sequence));
            // The total field at offset 20 holds the number of items in the record, not the count
            // field (150 rather than 300).
            EXPECT_EQ(platform::ReadU32BE(out.data() + 20), c.totalField);
        }
    }
}

TEST(Tpx0, DataPacketBytes) {
    const Bytes record = SideScanRecord(142);
    Tpx0Sequence sequence;
    // Packet index 1 of a 142-item record starts at sample 140 and holds the last 2 samples, so 68
    // + 2 × 8 = 84 bytes.
    sequence.packet = 1;  // the last packet: samples 140 and 141
    Bytes m(1200, 0xEE);
    uint32_t len = 0;
    bool more = true;
    ASSERT_TRUE(EncodeTpx0Data(record.data(), m.data(), 1200, len, more, sequence));
    EXPECT_FALSE(more);
    m.resize(len);
    ASSERT_EQ(m.size(), 84u);
    Expected e(84);
    e.text(0, "TPX0").u32be(4, 84).text(12, "D1").u16be(14, 72).u32be(16, kPingNumber).u32be(20, 142);
    e.u32be(24, 140).u16be(28, 2).f32be(64, kAngleUnit);
    for (uint32_t i = 0; i < 2; ++i) {
        const auto item = SideScanItem(140 + i);
        for (int f = 0; f < 4; ++f) e.i16be(68 + 8 * i + 2 * f, item[f]);
    }
    EXPECT_SAME_BYTES(e.Get(), m);
}

TEST(Tpx0, ADataPacketThatDoesNotFitEndsTheSequence) {
    const Bytes record = SideScanRecord(300);
    Tpx0Sequence sequence;
    Bytes out(1188);
    uint32_t len = 0;
    bool more = false;
    ASSERT_TRUE(EncodeTpx0Data(record.data(), out.data(), 1188, len, more, sequence));
    EXPECT_TRUE(more);
    // 1187 bytes is one short of a full packet, so the call fails, clears more and resets packet
    // to 0, ending the sequence.
    EXPECT_FALSE(EncodeTpx0Data(record.data(), out.data(), 1187, len, more, sequence));
    EXPECT_FALSE(more);
    EXPECT_EQ(sequence.packet, 0u);
}

}  // namespace

namespace {

// Bathymetry and side-scan records whose count fields say anything at all, of every length from the
// fixed part up: the encoders read only inside the record (checked by the
// sanitizer builds) and every message they report fits its buffer.
TEST(PingPacketEncoders, ArbitraryCountFieldsStayInsideTheRecord) {
    uint32_t seed = 12345;
    // A fixed seed and linear congruential steps make every run use the same records.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    Bytes out(65536);
    for (int trial = 0; trial < 2000; ++trial) {
        const uint32_t total = 148 + next() % 6000;
        // An exactly sized heap block, so a read past its end is caught.
        std::vector<uint8_t> record(total);
        for (uint8_t& b : record) b = static_cast<uint8_t>(next());
        // Only the length field at offset 8 is made true, so the record's size is known while
        // every count field stays random.
        platform::WriteU32LE(record.data() + 8, total);
        uint32_t len = 0;
        if (EncodeBth0(record.data(), out.data(), 65536, len)) ASSERT_EQ(len, kBth0Bytes);
        if (Encode7kDetections(record.data(), out.data(), 65536, len))
            ASSERT_LE(len - 203, (total - 148) / 11 * 34 + 34);
        if (EncodeTpx0Header(record.data(), out.data(), 65536, len)) ASSERT_EQ(len, kTpx0HeaderBytes);
        Tpx0Sequence sequence;
        bool more = true;
        uint32_t samples = 0;
        while (more && EncodeTpx0Data(record.data(), out.data(), 65536, len, more, sequence)) {
            samples += platform::ReadU16BE(out.data() + 28);
            ASSERT_LE(len, 65536u);
        }
        // At 8 bytes per item beyond the fixed part, no sequence can report more samples than the
        // record holds.
        EXPECT_LE(samples, (total - 148) / 8);
    }
}

}  // namespace
