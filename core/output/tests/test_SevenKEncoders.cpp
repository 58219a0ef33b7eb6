// The 7k messages byte for byte: each encoder's output from a fixture record
// against the message built here from the format's offset tables, with the
// checksum as an independent byte sum.

#include <gtest/gtest.h>

#include <numeric>

#include "core/output/SevenKEncoders.h"
#include "core/output/tests/OutputTestRecords.h"
#include "core/status/Packers.h"

namespace {

using namespace output_test;

// π/180. The encoders are expected to store every angle in radians.
constexpr double kDegToRad = 0.0174532925199433;

// The transmission identifier the encoder gave the message.
uint16_t IdOf(const Bytes& m) { return platform::ReadU16LE(m.data() + 10); }

// Network frame and record header of a message with `dataBytes` of record
// data, for the fixture time.
Expected Frames(uint32_t dataBytes, uint32_t type, uint16_t id) {
    // A 64-byte record header, the data and a 4-byte checksum make up the record frame, and a
    // 36-byte network frame goes in front. Position: 64 + 37 + 4 = 105, plus 36 gives the 141
    // bytes checked below.
    const uint32_t frame = 64 + dataBytes + 4;
    Expected e(36 + frame);
    // Network frame: the value at offset 2 equals the frame's own 36-byte length, the identifier
    // sits at 10, and the total and record-frame sizes sit at 12 and 16.
    e.u16le(0, 5).u16le(2, 36).u32le(4, 1).u16le(8, 1).u16le(10, id).u32le(12, 36 + frame).u32le(16, frame);
    const std::size_t h = 36;
    // The record header starts at 36 and repeats the record-frame size at +8.
    e.u16le(h + 0, 5).u16le(h + 2, 60).u32le(h + 4, 0x0000FFFF).u32le(h + 8, frame);
    // The time fields carry year, day of year, float seconds, hour and minute. Day 61 is what
    // Make7kTime gives for 2024-03-01 in the day-of-year test.
    e.u16le(h + 20, 2024).u16le(h + 22, 61).f32le(h + 24, 56.25f).u8(h + 28, 12).u8(h + 29, 34).u16le(h + 30, 1);
    e.u32le(h + 32, type).u32le(h + 36, 7125).u16le(h + 48, 1);
    return e;
}

// The expected message with its checksum: the sum of the record frame's bytes
// before it.
Bytes WithChecksum(Expected e) {
    // The sum covers the record frame only: from offset 36 up to, but not including, the last 4
    // bytes that hold it. The network frame is not summed.
    const Bytes& b = e.Get();
    const uint32_t sum = std::accumulate(b.begin() + 36, b.end() - 4, 0u,
                                         [](uint32_t s, uint8_t v) { return s + v; });
    e.u32le(b.size() - 4, sum);
    return e.Get();
}

using Encoder = bool (*)(const uint8_t*, uint8_t*, uint32_t, uint32_t&);

// Runs an encoder into a buffer of `size` bytes; the message, or empty.
Bytes Encode(Encoder encode, const Bytes& record, uint32_t size = 65536) {
    // The 0xEE fill makes any byte the encoder did not write stand out in a byte-for-byte
    // comparison.
    Bytes out(size, 0xEE);
    uint32_t len = 0;
    if (!encode(record.data(), out.data(), size, len)) return {};
    out.resize(len);
    return out;
}

Bytes GnssRecord(int32_t quality) {
    GnssFix fix;
    fix.time = FixtureTime();
    fix.latitude = 22.5;
    fix.longitude = -113.25;
    fix.height = 12.5;
    fix.geoidSeparation = -3.25;
    fix.quality = quality;
    fix.satellites = 14;
    fix.dop = 0.9;
    Bytes r(kGnssRecordBytes);
    uint32_t room = kGnssRecordBytes;
    // PackGnss must return 0; otherwise the test fails here, before an encoder sees a half-built
    // record.
    EXPECT_EQ(0, PackGnss(r.data(), room, fix));
    return r;
}

Bytes AttRecord() {
    AttSample s;
    s.time = FixtureTime();
    s.roll = -1.5f;
    s.pitch = 2.25f;
    s.heave = 0.1f;
    Bytes r(kAttRecordBytes);
    uint32_t room = kAttRecordBytes;
    EXPECT_EQ(0, PackAtt(r.data(), room, s));
    return r;
}

const std::vector<FixtureBeam> kThreeBeams = {
    {10, 4, 30, 200, 1000, 0x12},   // 5 s, 50 degrees
    {20, 6, 40, 0, 2000, 0x03},     // exactly 10 s: not above
    {21, 8, 50, -40, 3000, 0x0F},   // 10.5 s, -10 degrees
};

TEST(SevenKEncoders, PositionMessageFromAGnssRecord) {
    const Bytes m = Encode(Encode7kPosition, GnssRecord(4));
    ASSERT_EQ(m.size(), 141u);
    Expected e = Frames(37, 1003, IdOf(m));
    const std::size_t d = 100;
    // Data starts at 100 (36 + 64). Latitude and longitude are doubles in radians. The height is
    // the fix height plus the geoid separation: 12.5 + -3.25 = 9.25.
    e.f64le(d + 8, 22.5 * kDegToRad).f64le(d + 16, -113.25 * kDegToRad).f64le(d + 24, 12.5 + -3.25);
    // The positioning method at +35 (15 for quality 4) and the satellite count at +36.
    e.u8(d + 35, 15).u8(d + 36, 14);
    EXPECT_SAME_BYTES(WithChecksum(e), m);
}

TEST(SevenKEncoders, PositioningMethodFollowsTheFixQuality) {
    // Qualities 2 and 9 map to method 1, 4 to 15 and 5 to 16. The rest shown (0, 1, 3, 6) map to
    // 0.
    const std::pair<int32_t, uint8_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 15},
                                                 {5, 16}, {6, 0}, {9, 1}};
    for (const auto& [quality, method] : cases) {
        const Bytes m = Encode(Encode7kPosition, GnssRecord(quality));
        ASSERT_EQ(m.size(), 141u);
        EXPECT_EQ(m[100 + 35], method) << "quality " << quality;
    }
}

TEST(SevenKEncoders, AttitudeAndHeadingMessages) {
    const Bytes att = Encode(Encode7kAttitude, AttRecord());
    ASSERT_EQ(att.size(), 116u);
    Expected e = Frames(12, 1012, IdOf(att));
    // Roll and pitch are floats in radians; heave stays in metres as given.
    e.f32le(100, static_cast<float>(-1.5 * kDegToRad)).f32le(104, static_cast<float>(2.25 * kDegToRad)).f32le(108, 0.1f);
    EXPECT_SAME_BYTES(WithChecksum(e), att);

    const Bytes heading = Encode(Encode7kHeading, GyroRecord(FixtureTime(), 350.5f));
    ASSERT_EQ(heading.size(), 108u);
    Expected h = Frames(4, 1013, IdOf(heading));
    // The heading is 350.5 degrees stored as radians.
    h.f32le(100, static_cast<float>(350.5 * kDegToRad));
    EXPECT_SAME_BYTES(WithChecksum(h), heading);
}

TEST(SevenKEncoders, SonarSettingsMessageFromABathymetryRecord) {
    const Bytes m = Encode(Encode7kSonarSettings, BathymetryRecord(kThreeBeams));
    ASSERT_EQ(m.size(), 260u);
    Expected e = Frames(156, 7000, IdOf(m));
    const std::size_t d = 100;
    e.bytes(d + 0, kStatusWords, 8).u32le(d + 8, kPingNumber).f32le(d + 14, kFrequency).f32le(d + 18, kSampleRate);
    e.f32le(d + 26, 0.00025f).u32le(d + 30, kShape).f32le(d + 46, 60.0f).f32le(d + 50, kPingPeriod);
    e.f32le(d + 54, kRange).f32le(d + 58, kPower).f32le(d + 62, kGain);
    // 0.0174532924f is one degree in radians as a float.
    e.f32le(d + 82, 0.0174532924f).f32le(d + 86, 3.1241393f).f32le(d + 90, 10000000.0f);
    e.f32le(d + 122, 0.0174532924f).f32le(d + 142, 60.0f).f32le(d + 146, kSoundSpeed).f32le(d + 150, 30.0f);
    EXPECT_SAME_BYTES(WithChecksum(e), m);
}

TEST(SevenKEncoders, DetectionsMessageFromABathymetryRecord) {
    const Bytes m = Encode(Encode7kDetections, BathymetryRecord(kThreeBeams));
    ASSERT_EQ(m.size(), 203u + 3 * 34);
    // 99 fixed data bytes plus 34 per beam: 3 beams give 201, and the message is 305 = 203 + 102.
    // The count goes at +14 and the per-beam size at +18.
    Expected e = Frames(99 + 3 * 34, 7027, IdOf(m));
    const std::size_t d = 100;
    e.bytes(d + 0, kStatusWords, 8).u32le(d + 8, kPingNumber).u32le(d + 14, 3).u32le(d + 18, 34);
    e.f32le(d + 27, kSampleRate);
    const struct {
        float point;
        float angleDeg;
        uint32_t quality;
    } beams[] = {{5.0f, 50.0f, 0}, {10.0f, 0.0f, 0}, {10.5f, -10.0f, 3}};
    for (uint32_t i = 0; i < 3; ++i) {
        const std::size_t b = d + 99 + 34 * i;
        // Each beam entry holds the index, the time, the angle in radians, the value 5 and a
        // quality. Only the third fixture beam gets quality 3; the second, at exactly 10 s, gets
        // 0.
        e.u16le(b, static_cast<uint16_t>(i)).f32le(b + 2, beams[i].point);
        e.f32le(b + 6, static_cast<float>(beams[i].angleDeg * kDegToRad)).u32le(b + 10, 5).u32le(b + 14, beams[i].quality);
    }
    EXPECT_SAME_BYTES(WithChecksum(e), m);
}

TEST(SevenKEncoders, DetectionsSizeFollowsTheBeamsTheRecordHolds) {
    // 512 beams: 203 + 34 × 512 = 17611. With no beams only the fixed 203 bytes remain.
    EXPECT_EQ(Encode(Encode7kDetections, BathymetryRecord(SwathBeams(512))).size(), 17611u);
    EXPECT_EQ(Encode(Encode7kDetections, BathymetryRecord({})).size(), 203u);
    // A count field that claims more beams than the record's length holds
    // (the record of 4 beams has no padding for a fifth).
    const Bytes lying = Encode(Encode7kDetections, BathymetryRecord(SwathBeams(4), 512));
    ASSERT_EQ(lying.size(), 203u + 4 * 34);
    // The encoder writes 4, the beams the record's length holds, not the 512 its count field
    // claims.
    EXPECT_EQ(platform::ReadU32LE(lying.data() + 100 + 14), 4u);
    // 1921 beams fit a 64 KiB channel buffer, 1922 do not.
    EXPECT_EQ(Encode(Encode7kDetections, BathymetryRecord(SwathBeams(1921))).size(), 203u + 34 * 1921);
    EXPECT_TRUE(Encode(Encode7kDetections, BathymetryRecord(SwathBeams(1922))).empty());
}

TEST(SevenKEncoders, ABufferShorterThanTheMessageGetsNothing) {
    const Bytes bathy = BathymetryRecord(kThreeBeams);
    const struct {
        const char* name;
        Encoder encode;
        Bytes record;
        uint32_t size;
    } cases[] = {
        {"1003", Encode7kPosition, GnssRecord(1), 141},
        {"1012", Encode7kAttitude, AttRecord(), 116},
        {"1013", Encode7kHeading, GyroRecord(FixtureTime(), 1.0f), 108},
        {"7000", Encode7kSonarSettings, bathy, 260},
        {"7027", Encode7kDetections, bathy, 203 + 3 * 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte short: the encoder must fail, leave len untouched at 77 and write no byte.
        // Unlike the $PHOCT encoder, an exactly sized buffer then succeeds.
        Bytes out(c.size - 1, 0xEE);
        uint32_t len = 77;
        EXPECT_FALSE(c.encode(c.record.data(), out.data(), c.size - 1, len));
        EXPECT_EQ(len, 77u);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), static_cast<long>(c.size - 1));
        EXPECT_EQ(Encode(c.encode, c.record, c.size).size(), c.size);
    }
    // A bathymetry record too short for its fixed fields.
    Bytes stub = FramedRecord(100, REC_BATHYMETRY);
    EXPECT_TRUE(Encode(Encode7kSonarSettings, stub).empty());
    EXPECT_TRUE(Encode(Encode7kDetections, stub).empty());
}

TEST(SevenKEncoders, EveryMessageTakesTheNextTransmissionIdentifier) {
    const Bytes bathy = BathymetryRecord(kThreeBeams);
    const Bytes att = AttRecord();
    // The identifier counter is shared by all encoders: a heading message sets the start and
    // attitude and settings messages continue it.
    uint16_t previous = IdOf(Encode(Encode7kHeading, GyroRecord(FixtureTime(), 1.0f)));
    // Far enough to wrap from 65535 to 0 on the way.
    for (int i = 0; i < 70000; ++i) {
        // 300 bytes fits both the 116-byte and the 260-byte message, so every call succeeds and
        // takes an identifier.
        const Bytes m = Encode(i % 2 ? Encode7kSonarSettings : Encode7kAttitude, i % 2 ? bathy : att, 300);
        ASSERT_EQ(IdOf(m), static_cast<uint16_t>(previous + 1)) << "message " << i;
        previous = IdOf(m);
    }
}

// 2024 and 2000 are leap years, so March 1 is day 61. 1900 and 2023 are not, so it is day 60.
// February 30, 2023 is not clamped: 31 + 30 = 61. Months 0 and above 12 give 0.
TEST(SevenKEncoders, DayOfYearAndTimeFields) {
    const struct {
        uint16_t year;
        uint8_t month;
        uint8_t day;
        uint16_t dayOfYear;
    } cases[] = {
        {2024, 1, 1, 1},    {2024, 3, 1, 61},   {2023, 3, 1, 60},  {2024, 12, 31, 366},
        {2023, 12, 31, 365}, {2000, 3, 1, 61},  {1900, 3, 1, 60},  {2023, 2, 30, 61},  // a day beyond its month adds on
        {2024, 0, 5, 0},    {2024, 13, 5, 0},   {2024, 255, 1, 0},
    };
    for (const auto& c : cases) {
        AuxTimeStamp t;
        t.year = c.year;
        t.month = c.month;
        t.day = c.day;
        EXPECT_EQ(Make7kTime(t).dayOfYear, c.dayOfYear) << c.year << "-" << int(c.month) << "-" << int(c.day);
    }
    const Time7k t = Make7kTime(FixtureTime());
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.hours, 12);
    EXPECT_EQ(t.minutes, 34);
    EXPECT_EQ(t.seconds, 56.25f);
}

TEST(SevenKEncoders, ChecksumIsTheUnsigned32BitByteSum) {
    const Bytes some = {1, 2, 3, 250, 251};
    // 1 + 2 + 3 + 250 + 251 = 507, and an empty range sums to 0.
    EXPECT_EQ(Checksum7k(some.data(), 5), 507u);
    EXPECT_EQ(Checksum7k(some.data(), 0), 0u);
    // Enough 0xFF bytes to wrap past 2^32.
    const Bytes many(16843010, 0xFF);
    // 16843010 × 255 = 4294967550, which is 2^32 + 254, so the 32-bit sum must wrap to 254.
    EXPECT_EQ(Checksum7k(many.data(), static_cast<uint32_t>(many.size())),
              static_cast<uint32_t>(16843010ull * 255ull));
}

}  // namespace
