/*
 * Checks the record packers byte for byte: each packer writes a 24-byte header, its payload and a
 * 4-byte trailer into a buffer, taking the room in bytes and leaving in it the length the record
 * needs. Golden tests compare whole records with byte vectors built from ExpectedHeader,
 * kTimeBytes and kTrailer. The room tests require -1 and an untouched buffer whenever the room is
 * short. The QMV status tests drive a CStatusBoard through silent SetState writes and read back
 * its packed status word. The bathymetry and side-scan tests use the buffer each packer object
 * owns, and one test relies on the depth estimate a bathymetry packer keeps between calls.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/status/Packers.h"
#include "core/status/StatusBoard.h"
#include "platform/ByteOrder.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::ReadF32LE;
using platform::ReadI16LE;
using platform::ReadU16LE;
using platform::ReadU32LE;

// The header bytes a packer must produce, with the sequence it took.
Bytes ExpectedHeader(uint32_t total, uint32_t type, const uint8_t* record) {
    // Bytes 4-5 hold 24 as a little-endian 16-bit value, the length of this header itself; the
    // fixed bytes 6-7 and 16-19 are compared exactly as they stand.
    Bytes h = {'R', 'V', 'N', 0, 24, 0, 0x02, 0x01};
    // Total record length, little-endian at bytes 8-11; a total of 40 gives 28 00 00 00.
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(total >> (8 * i)));
    h.push_back(0);
    h.push_back(0);
    // Bytes 14-15 are taken from the record under test, so any value the packer wrote there
    // passes.
    h.push_back(record[14]);
    h.push_back(record[15]);
    for (uint8_t v : {0x01, 0x00, 0x01, 0x00}) h.push_back(v);
    // Record type, little-endian at bytes 20-23, completing the 24 bytes.
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(type >> (8 * i)));
    return h;
}

Bytes Cat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Closing four bytes of every record; the room tests read the same value back as kRecordTrailer.
const Bytes kTrailer = {0x77, 0xEE, 0xEE, 0x77};

// Fixed time shared by every golden test; it packs to exactly kTimeBytes.
AuxTimeStamp SampleTime() {
    AuxTimeStamp t;
    t.year = 2024;
    t.month = 3;
    t.day = 15;
    t.hour = 12;
    t.minute = 34;
    t.second = 56;
    t.reserved = 0;
    t.microseconds = 123456;
    return t;
}

// SampleTime packed: year 2024 as E8 07; month, day, hour, minute, second and reserved as one byte
// each; then 123456 microseconds as 40 E2 01 00, little-endian.
const Bytes kTimeBytes = {0xE8, 0x07, 0x03, 0x0F, 0x0C, 0x22, 0x38, 0x00, 0x40, 0xE2, 0x01, 0x00};

// Sync is only header, time and trailer: 24 + 12 + 4 = 40 bytes.
TEST(Packers, SyncGoldenBytes) {
    uint8_t out[64];
    uint32_t room = sizeof out;
    ASSERT_EQ(PackSync(out, room, SampleTime()), 0);
    // Room is both input and output: on success it holds the record length (40), not the 24 bytes
    // left over from 64.
    EXPECT_EQ(room, 40u);
    const Bytes expected = Cat(Cat(ExpectedHeader(40, REC_SYNC, out), kTimeBytes), kTrailer);
    EXPECT_EQ(Bytes(out, out + 40), expected);
}

TEST(Packers, GnssGoldenBytes) {
    GnssFix fix;
    fix.time = SampleTime();
    fix.latitude = -12.5;
    fix.longitude = 100.25;
    fix.quality = 9;
    fix.satellites = 12;
    fix.dop = 1.5;
    fix.height = 10.0;
    fix.geoidSeparation = -2.5;
    uint8_t out[72];
    uint32_t room = 72;
    ASSERT_EQ(PackGnss(out, room, fix), 0);
    // After the time at 24-35 come two f64 at 36 and 44, four single bytes at 52-55, three f32 at
    // 56, 60 and 64, and the trailer at 68, for 72 bytes in all.
    const Bytes payload = {
        0, 0, 0, 0, 0, 0, 0x29, 0xC0,     // 36 f64 -12.5
        0, 0, 0, 0, 0, 0x10, 0x59, 0x40,  // 44 f64 100.25
        0x02, 0x0C, 0x09, 0x00,           // 52 quality 9 written as 2, satellites, quality as parsed, 0
        0, 0, 0xC0, 0x3F,                 // 56 f32 1.5
        0, 0, 0x20, 0x41,                 // 60 f32 10
        0, 0, 0x20, 0xC0,                 // 64 f32 -2.5
    };
    const Bytes expected = Cat(Cat(Cat(ExpectedHeader(72, REC_GNSS, out), kTimeBytes), payload), kTrailer);
    EXPECT_EQ(Bytes(out, out + 72), expected);

    fix.quality = 4;  // any other quality is written as it is
    room = 72;
    ASSERT_EQ(PackGnss(out, room, fix), 0);
    EXPECT_EQ(out[52], 4);
    EXPECT_EQ(out[54], 4);
}

// The two accelerations feed the 4-byte tail of the full attitude record; the heading of 270
// appears nowhere in the bytes either attitude test compares.
AttSample SampleAtt() {
    AttSample s;
    s.time = SampleTime();
    s.roll = 1.5f;
    s.pitch = -0.5f;
    s.heave = 0.25f;
    s.heading = 270.0f;
    s.vertAccel = 0.01f;   // / 0.000625 = 15.9999996 -> 15 (truncated)
    s.horzAccel = -0.1f;   // / 0.0383 = -2.61 -> -2 -> 0xFE
    return s;
}

const Bytes kAttValues = {0, 0, 0xC0, 0x3F, 0, 0, 0, 0xBF, 0, 0, 0x80, 0x3E};  // 1.5, -0.5, 0.25

TEST(Packers, AttitudeGoldenBytes) {
    uint8_t out[64];
    uint32_t room = 56;
    ASSERT_EQ(PackAtt(out, room, SampleAtt()), 0);
    EXPECT_EQ(room, 56u);
    // Acceleration codes: vertical as u16 at 48 (15 is 0x000F), horizontal as one byte at 50 (-2
    // is 0xFE), then a zero byte; 24 + 12 + 12 + 4 + 4 = 56.
    const Bytes tail = {0x0F, 0x00, 0xFE, 0x00};
    EXPECT_EQ(Bytes(out, out + 56),
              Cat(Cat(Cat(Cat(ExpectedHeader(56, REC_ATT, out), kTimeBytes), kAttValues), tail), kTrailer));

    // The short record drops that tail: the trailer follows the three floats directly, giving 52
    // bytes.
    room = 52;
    ASSERT_EQ(PackAttShort(out, room, SampleAtt()), 0);
    EXPECT_EQ(room, 52u);
    EXPECT_EQ(Bytes(out, out + 52),
              Cat(Cat(Cat(ExpectedHeader(52, REC_ATT_SHORT, out), kTimeBytes), kAttValues), kTrailer));
}

// Each row divides by the scale, truncates and keeps the low bits: -0.0125 / 0.000625 = -20 gives
// 0xFFEC; 20 / 0.0383 = 522.2 gives 522, whose low byte is 10; NaN, infinity and 1e30 all give 0.
TEST(Packers, AttitudeAccelerationCodes) {
    const struct {
        float vert, horz;
        uint16_t vertCode;
        uint8_t horzCode;
    } kCases[] = {
        {0.0f, 0.0f, 0, 0},
        {-0.0125f, 0.0766f, 0xFFEC, 2},          // -20, 2
        {30.0f, 20.0f, 48000 & 0xFFFF, 522 & 0xFF},  // beyond 16 and 8 bits: low bits
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0, 0},
        {1e30f, -1e30f, 0, 0},                   // outside int32: INT32_MIN, low bits 0
    };
    for (const auto& c : kCases) {
        AttSample s = SampleAtt();
        s.vertAccel = c.vert;
        s.horzAccel = c.horz;
        uint8_t out[56];
        uint32_t room = 56;
        ASSERT_EQ(PackAtt(out, room, s), 0);
        EXPECT_EQ(ReadU16LE(out + 48), c.vertCode) << c.vert;
        EXPECT_EQ(out[50], c.horzCode) << c.horz;
        // Byte 51 stays zero even when the horizontal code overflows its byte.
        EXPECT_EQ(out[51], 0);
    }
}

// Two f32 follow the time: 24 + 12 + 8 + 4 = 48 bytes.
TEST(Packers, SoundSpeedGoldenBytes) {
    SoundSpeedSample s;
    s.time = SampleTime();
    s.speed = 1500.0f;      // 0x44BB8000
    s.temperature = 20.0f;  // 0x41A00000
    uint8_t out[48];
    uint32_t room = 48;
    ASSERT_EQ(PackSoundSpeed(out, room, s), 0);
    const Bytes values = {0x00, 0x80, 0xBB, 0x44, 0x00, 0x00, 0xA0, 0x41};
    EXPECT_EQ(Bytes(out, out + 48),
              Cat(Cat(Cat(ExpectedHeader(48, REC_SOUNDSPEED, out), kTimeBytes), values), kTrailer));
}

// Gyro and PPS each carry one 4-byte value after the time, making 44 bytes: gyro an f32 (1500.0 is
// 00 80 BB 44) and PPS the integer as a little-endian u32.
TEST(Packers, GyroAndPpsGoldenBytes) {
    uint8_t gyro[44];
    uint32_t room = 44;
    ASSERT_EQ(PackGyro(gyro, room, SampleTime(), 1500.0f), 0);
    EXPECT_EQ(Bytes(gyro, gyro + 44), Cat(Cat(Cat(ExpectedHeader(44, REC_GYRO, gyro), kTimeBytes),
                                              Bytes{0x00, 0x80, 0xBB, 0x44}),
                                          kTrailer));
    uint8_t pps[44];
    room = 44;
    ASSERT_EQ(PackPps(pps, room, SampleTime(), 1), 0);
    EXPECT_EQ(Bytes(pps, pps + 44),
              Cat(Cat(Cat(ExpectedHeader(44, REC_PPS, pps), kTimeBytes), Bytes{0x01, 0x00, 0x00, 0x00}), kTrailer));
}

// Every packer must refuse rooms of 0, 23, 24 and one below its length; 24 is the header size, so
// even a room that fits the header gets no partial write.
TEST(Packers, SmallPackersRefuseAShortRoomAndWriteNothing) {
    CStatusBoard board;
    AlertConfig alert;
    const struct {
        const char* name;
        uint32_t total;
        // One signature for every row, so the QMV status packer, which needs a board and an alarm
        // configuration, fits the same table; the capture-free lambdas convert to this pointer
        // type.
        int32_t (*pack)(uint8_t*, uint32_t&, const CStatusBoard&, const AlertConfig&);
    } kCases[] = {
        {"sync", 40, [](uint8_t* o, uint32_t& r, const CStatusBoard&, const AlertConfig&) { return PackSync(o, r, SampleTime()); }},
        {"gnss", 72, [](uint8_t* o, uint32_t& r, const CStatusBoard&, const AlertConfig&) { return PackGnss(o, r, GnssFix{}); }},
        {"att short", 52, [](uint8_t* o, uint32_t& r, const CStatusBoard&, const AlertConfig&) { return PackAttShort(o, r, SampleAtt()); }},
        {"att", 56, [](uint8_t* o, uint32_t& r, const CStatusBoard&, const AlertConfig&) { return PackAtt(o, r, SampleAtt()); }},
        {"sound speed", 48, [](uint8_t* o, uint32_t& r, const CStatusBoard&, const AlertConfig&) { return PackSoundSpeed(o, r, SoundSpeedSample{}); }},
        {"gyro", 44, [](uint8_t* o, uint32_t& r, const CStatusBoard&, const AlertConfig&) { return PackGyro(o, r, SampleTime(), 1.0f); }},
        {"pps", 44, [](uint8_t* o, uint32_t& r, const CStatusBoard&, const AlertConfig&) { return PackPps(o, r, SampleTime(), 1); }},
        {"qmv status", 80, [](uint8_t* o, uint32_t& r, const CStatusBoard& b, const AlertConfig& a) { return PackQmvStatus(o, r, b, a); }},
    };
    for (const auto& c : kCases) {
        for (uint32_t room : {0u, 23u, 24u, c.total - 1}) {
            // Eight filler bytes past the record length let the test detect a write beyond the
            // room.
            Bytes out(c.total + 8, 0xAA);
            uint32_t r = room;
            EXPECT_EQ(c.pack(out.data(), r, board, alert), -1) << c.name << " room " << room;
            // A refused call still reports the length it needs, so a caller can grow its buffer
            // and call again.
            EXPECT_EQ(r, c.total) << c.name;
            EXPECT_EQ(out, Bytes(c.total + 8, 0xAA)) << c.name << ": nothing may be written";
        }
        Bytes out(c.total + 8, 0xAA);
        uint32_t r = c.total;
        EXPECT_EQ(c.pack(out.data(), r, board, alert), 0) << c.name;
        EXPECT_EQ(r, c.total);
        // The trailer must end exactly at the reported length, and the next byte must still be
        // filler.
        EXPECT_EQ(ReadU32LE(out.data() + c.total - 4), kRecordTrailer) << c.name;
        EXPECT_EQ(out[c.total], 0xAA) << c.name << ": nothing beyond the record";
    }
}

// ---- QMV status ----

void SetAll(CStatusBoard& b, int32_t state) {
    // SetState writes each entry silently; the status word depends only on the stored codes.
    for (int e = 0; e < SE_COUNT; ++e) b.Item(static_cast<StatusEntry>(e)).SetState(state);
}

// Packs a full 80-byte QMV status record and returns the u32 status word at offset 64.
uint32_t StatusWordOf(const CStatusBoard& b) {
    uint8_t out[80];
    uint32_t room = 80;
    EXPECT_EQ(PackQmvStatus(out, room, b, AlertConfig{}), 0);
    return ReadU32LE(out + 64);
}

// The word has four bytes. Byte 0 has one bit per listed code of roll, the three recorders and
// depth. Byte 1 has two bits each for SVS, PPS, UTC and heading (4 gives 1, 5 gives 2). Byte 2 has
// two bits of attitude, three of GNSS from bit 2 and three of sonar data from bit 5. Byte 3 has
// three bits of adapter code and one bit per abnormal link from bit 3.
TEST(Packers, QmvStatusWordForEveryListedStateAndUnlistedOnes) {
    const struct {
        StatusEntry e;
        int32_t state;
        uint32_t word;
    } kCases[] = {
        {SE_ROLL_STAB, 3, 0x01},
        {SE_NDF_SAVE, 1, 0x02}, {SE_NDF_SAVE, 3, 0x04},
        {SE_WATER_COLUMN_SAVE, 1, 0x08}, {SE_WATER_COLUMN_SAVE, 3, 0x10},
        {SE_IMAGE_SAVE, 1, 0x20}, {SE_IMAGE_SAVE, 3, 0x40},
        {SE_DEPTH, 1, 0x80},
        {SE_SVS, 4, 0x0100}, {SE_SVS, 5, 0x0200},
        {SE_PPS, 4, 0x0400}, {SE_PPS, 5, 0x0800},
        {SE_UTC, 4, 0x1000}, {SE_UTC, 5, 0x2000},
        {SE_HEADING, 4, 0x4000}, {SE_HEADING, 5, 0x8000},
        {SE_ATT, 4, 0x010000}, {SE_ATT, 5, 0x020000}, {SE_ATT, 6, 0x030000},
        {SE_GNSS, 4, 0x040000}, {SE_GNSS, 5, 0x080000}, {SE_GNSS, 7, 0x0C0000}, {SE_GNSS, 8, 0x100000},
        {SE_GNSS, 9, 0x140000}, {SE_GNSS, 10, 0x180000}, {SE_GNSS, 11, 0x1C0000},
        {SE_SONAR_DATA, 4, 0x200000}, {SE_SONAR_DATA, 5, 0x400000}, {SE_SONAR_DATA, 14, 0x600000},
        {SE_SONAR_DATA, 15, 0x800000}, {SE_SONAR_DATA, 16, 0xA00000}, {SE_SONAR_DATA, 17, 0xC00000},
        {SE_NET_CARD, 23, 0x01000000}, {SE_NET_CARD, 22, 0x02000000}, {SE_NET_CARD, 21, 0x03000000},
        {SE_NET_CARD, 18, 0x04000000}, {SE_NET_CARD, 19, 0x05000000},
        {SE_SONAR_NET, 1, 0x08000000}, {SE_AUX_NET, 1, 0x10000000}, {SE_CMD_NET, 1, 0x20000000},
        // States not listed for their entry set the whole byte.
        {SE_ROLL_STAB, 1, 0xFF}, {SE_NDF_SAVE, 0, 0xFF}, {SE_DEPTH, 3, 0xFF},
        {SE_SVS, 1, 0xFF00}, {SE_HEADING, 6, 0xFF00},
        {SE_ATT, 7, 0xFF0000}, {SE_GNSS, 2, 0xFF0000}, {SE_SONAR_DATA, 1, 0xFF0000},
        {SE_NET_CARD, 20, 0xFF000000}, {SE_SONAR_NET, 24, 0xFF000000}, {SE_CMD_NET, 24, 0xFF000000},
        // The two entries the word does not carry.
        {SE_EXT_CALL_NET, 1, 0}, {SE_SIM_CMD_NET, 99, 0},
    };
    for (const auto& c : kCases) {
        CStatusBoard b;
        SetAll(b, 2);  // the zero code of every entry but GNSS
        // GNSS quality 12 is that entry's zero code, so the word starts at 0 and each row then
        // shows the bits of a single entry alone.
        b.Item(SE_GNSS).SetState(12);
        ASSERT_EQ(StatusWordOf(b), 0u);
        b.Item(c.e).SetState(c.state);
        EXPECT_EQ(StatusWordOf(b), c.word) << "entry " << c.e << " state " << c.state;
    }

    // Codes of one byte are ORed; a fresh board has its start-up states.
    CStatusBoard fresh;
    // roll 3 (0x01), ndf/wc/img 3 (0x04|0x10|0x40), depth 1 (0x80); svs..heading 4;
    // att 4, gnss 4, sonar 4; net card 18, links 1.
    EXPECT_EQ(StatusWordOf(fresh), 0x01u | 0x04u | 0x10u | 0x40u | 0x80u | 0x5500u | (0x01u | 0x04u | 0x20u) << 16 |
                                       (0x04u | 0x08u | 0x10u | 0x20u) << 24);
}

// Layout: header, a u32 at 24, the alarm configuration at 28-63 as eight little-endian u32 fields
// followed by DepthLimit as an f32 (2.0 is 00 00 00 40), the status word at 64, eight zero bytes
// at 68-75, and the trailer at 76.
TEST(Packers, QmvStatusCarriesTheAlarmConfiguration) {
    CStatusBoard b;
    AlertConfig alert;
    alert.Gnss = 3;
    alert.Att = 1;
    alert.Gyro = 1;
    alert.PPS = 0;
    alert.UTC = 1;
    alert.SvsPresent = 1;
    alert.Svs = 1;
    alert.DepthOn = 1;
    alert.DepthLimit = 2.0f;
    Bytes out(80, 0xAA);
    uint32_t room = 80;
    ASSERT_EQ(PackQmvStatus(out.data(), room, b, alert), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 24), ExpectedHeader(80, REC_QMV_STATUS, out.data()));
    // Offset 24 reads zero here even though a fresh board's status word at 64 is nonzero.
    EXPECT_EQ(ReadU32LE(out.data() + 24), 0u);
    const Bytes alertBytes = {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                              1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40};
    EXPECT_EQ(Bytes(out.begin() + 28, out.begin() + 64), alertBytes);
    EXPECT_EQ(Bytes(out.begin() + 68, out.begin() + 76), Bytes(8, 0));
    EXPECT_EQ(Bytes(out.begin() + 76, out.end()), kTrailer);
}

// ---- bathymetry ----

PingParamHeader SampleHeader() {
    // Each field gets a value that can be recognised in the packed record; several change type or
    // width on the way, as BathymetryFixedFieldsAndScales checks.
    PingParamHeader h{};
    // Only the low 16 bits reach the record, at offset 76 (and 78 for beamModeIdx), so the high
    // halves set here must not appear.
    h.signalShape = 0x00010001;  // low 16 bits: 1
    h.beamModeIdx = 0x00020003;  // low 16 bits: 3
    // Stored at 64 as the float 400000.0, with no division by 1000.
    h.fb5E_x1000 = 400000;
    h.pulseWidthUs = 150;
    h.fb45 = 7;
    h.openArcDeg = 130;
    h.soundSpeed = 1500.0f;
    h.tvgGain = 20;
    h.tvgAbsorption = 35.5f;
    h.tvgSpreading = 20.25f;
    h.stabFlags = 0;
    h.tiltDeg = -15;
    h.beamCountMax = 640;
    h.rangeM = 100.0f;
    h.delaySamplesSss = -2;
    h.sampleRateSss = 48000.0f;
    h.samplesSss = 4096;
    h.sampleRateDet = 24000.0f;
    h.copyOf84 = 0xCAFEBABE;
    h.year = 2024;
    h.month = 3;
    h.day = 15;
    h.hour = 12;
    h.minute = 34;
    h.second = 56;
    h.reserved = 0;
    h.microseconds = 123456;
    h.fb28 = 0x11223344;
    h.fb2C = 0x55667788;
    h.pingNumber = 4711;
    h.pingRate = 7.5f;
    h.rollDeg = 5.0f;
    h.pitchDeg = -2.0f;
    std::memcpy(h.modelTag, "KX310A", 6);
    return h;
}

// Per-beam input arrays owned by the test; Input only points into them, so a Beams must outlive
// every Pack call that uses its input.
struct Beams {
    explicit Beams(uint32_t n) : angle(n), time(n), value(n), start(n), end(n), kind(n) {
        for (uint32_t i = 0; i < n; ++i) {
            // Angles are spread evenly from -60 to 60 degrees, so n = 3 gives -60, 0 and 60; a
            // single beam sits at 0, which keeps n - 1 from ever being a zero divisor.
            angle[i] = n > 1 ? -60.0f + 120.0f * static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            time[i] = 0.05f;
            value[i] = 100.0f;
            start[i] = 0.01f;
            end[i] = 0.1f;
            // Kinds cycle through 1, 2 and 3, so every kind byte differs from the zero padding
            // after it.
            kind[i] = static_cast<uint8_t>(i % 3 + 1);
        }
    }
    BathyPackInput Input(const PingParamHeader* h, float depth) const {
        BathyPackInput in;
        in.header = h;
        in.depthEstimate = depth;
        in.n = static_cast<uint32_t>(angle.size());
        in.angle = angle.data();
        in.beamTime = time.data();
        in.beamValue = value.data();
        in.gateStart = start.data();
        in.gateEnd = end.data();
        in.beamKind = kind.data();
        return in;
    }
    std::vector<float> angle, time, value, start, end;
    std::vector<uint8_t> kind;
};

// Exact bit pattern of a float, used to compare computed scales without a tolerance.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Length is 144 fixed bytes, five 16-bit arrays of w bytes each (2n rounded up to a multiple of
// 4), one-byte kinds padded to nb (n rounded up to 4), and the trailer. For example, n = 5 gives
// 144 + 5 * 12 + 8 + 4 = 216, and n = 0 gives 148.
TEST(Packers, BathymetryLengthAndLayoutForSeveralBeamCounts) {
    const PingParamHeader h = SampleHeader();
    const struct {
        uint32_t n, total, w, nb;
    } kCases[] = {{1, 172, 4, 4}, {3, 192, 8, 4}, {512, 5780, 1024, 512}, {0, 148, 0, 0}, {5, 216, 12, 8}};
    for (const auto& c : kCases) {
        EXPECT_EQ(BathymetryRecordBytes(c.n), c.total);
        Beams beams(c.n);
        CBathymetryPacker packer;
        // Fills the packer's whole buffer with 0xAA, so zero padding and the byte past the record
        // can be told apart from memory the packer never touched.
        std::memset(const_cast<uint8_t*>(packer.Record()), 0xAA, CBathymetryPacker::kBufferBytes);
        uint32_t room = c.total;
        ASSERT_EQ(packer.Pack(room, beams.Input(&h, 10.0f)), 0) << c.n;
        EXPECT_EQ(room, c.total);
        const uint8_t* r = packer.Record();
        EXPECT_EQ(Bytes(r, r + 24), ExpectedHeader(c.total, REC_BATHYMETRY, r));
        // Beam count as a u16 at offset 122.
        EXPECT_EQ(ReadU16LE(r + 122), c.n);
        EXPECT_EQ(ReadU32LE(r + c.total - 4), kRecordTrailer);
        EXPECT_EQ(r[c.total], 0xAA) << "nothing beyond the record";
        // Array positions and their zeroed padding.
        const uint8_t* arrays = r + 144;
        // Each of the five 16-bit arrays holds 2n bytes of data, then zeros up to w.
        for (int a = 0; a < 5; ++a)
            for (uint32_t k = 2 * c.n; k < c.w; ++k) EXPECT_EQ(arrays[a * c.w + k], 0) << "pad of array " << a;
        // The kind bytes follow the five arrays at 5w, one per beam, then zeros up to nb.
        for (uint32_t i = 0; i < c.n; ++i) EXPECT_EQ(arrays[5 * c.w + i], beams.kind[i]);
        for (uint32_t k = c.n; k < c.nb; ++k) EXPECT_EQ(arrays[5 * c.w + k], 0);
    }
}

// Three beams need 192 bytes; every shorter room, including exactly the 24-byte header, is refused
// before anything is written.
TEST(Packers, BathymetryRoomRule) {
    const PingParamHeader h = SampleHeader();
    Beams beams(3);
    for (uint32_t room : {0u, 23u, 24u, 191u}) {
        CBathymetryPacker packer;
        std::memset(const_cast<uint8_t*>(packer.Record()), 0xAA, 256);
        uint32_t r = room;
        EXPECT_EQ(packer.Pack(r, beams.Input(&h, 10.0f)), -1) << room;
        EXPECT_EQ(r, 192u);
        EXPECT_EQ(packer.Record()[0], 0xAA) << "nothing written";
    }
    uint32_t r = 192;
    const uint8_t* record = nullptr;
    // The free function packs into a buffer of its own and returns the record through the pointer
    // argument.
    ASSERT_EQ(PackBathymetry(record, r, beams.Input(&h, 10.0f)), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(r, 192u);
    EXPECT_EQ(ReadU32LE(record + 188), kRecordTrailer);

    // A beam count the 16-bit count field cannot carry.
    BathyPackInput huge = beams.Input(&h, 10.0f);
    // 70000 does not fit the u16 count at 122, so the call is refused even with the largest room,
    // and room still receives the length 70000 beams would need.
    huge.n = 70000;
    r = 0xFFFFFFFF;
    EXPECT_EQ(PackBathymetry(record, r, huge), -1);
    EXPECT_EQ(r, BathymetryRecordBytes(70000));
}

TEST(Packers, BathymetryFixedFieldsAndScales) {
    PingParamHeader h = SampleHeader();
    Beams beams(3);  // angles -60, 0, 60
    CBathymetryPacker packer;
    uint32_t room = 5780;
    ASSERT_EQ(packer.Pack(room, beams.Input(&h, 10.0f)), 0);
    const uint8_t* r = packer.Record();
    // Model tag at 24-31, padded with zeros to eight bytes.
    EXPECT_EQ(Bytes(r + 24, r + 32), (Bytes{'K', 'X', '3', '1', '0', 'A', 0, 0}));
    EXPECT_EQ(ReadU32LE(r + 32), 0x11223344u);
    EXPECT_EQ(ReadU32LE(r + 36), 0x55667788u);
    EXPECT_EQ(ReadU32LE(r + 40), 4711u);
    EXPECT_EQ(Bytes(r + 44, r + 56), kTimeBytes);
    EXPECT_EQ(ReadU32LE(r + 56), 0x3E088889u);  // 1 / 7.5 in double, as f32
    EXPECT_EQ(ReadF32LE(r + 60), 100.0f);
    // fb5E_x1000 is stored as a float without scaling, and fb45 follows at 68, also as a float.
    EXPECT_EQ(ReadF32LE(r + 64), 400000.0f);
    EXPECT_EQ(ReadF32LE(r + 68), 7.0f);
    EXPECT_EQ(ReadU32LE(r + 72), 150u);
    // Low halves of signalShape and beamModeIdx: 0x00010001 gives 1 and 0x00020003 gives 3.
    EXPECT_EQ(ReadU16LE(r + 76), 1);
    EXPECT_EQ(ReadU16LE(r + 78), 3);
    EXPECT_EQ(ReadF32LE(r + 80), 20.0f);
    EXPECT_EQ(ReadF32LE(r + 84), 20.25f);
    EXPECT_EQ(ReadF32LE(r + 88), 35.5f);
    EXPECT_EQ(ReadF32LE(r + 92), 1500.0f);
    EXPECT_EQ(ReadF32LE(r + 100), 24000.0f);
    // copyOf84 is copied bit for bit.
    EXPECT_EQ(ReadU32LE(r + 104), 0xCAFEBABEu);
    EXPECT_EQ(ReadF32LE(r + 108), 1.0f);
    EXPECT_EQ(ReadF32LE(r + 112), 1.0f);
    EXPECT_EQ(ReadF32LE(r + 124), -15.0f);
    EXPECT_EQ(ReadF32LE(r + 128), 130.0f);
    EXPECT_EQ(ReadU32LE(r + 132), 0x3608899Au);  // 2 * 100 / 1500 / 65534 in f32
    // Angle scale is the largest absolute angle over 32766: here 60 / 32766, so the outer beams
    // code to ±32766.
    EXPECT_EQ(ReadU32LE(r + 136), Bits(60.0f / 32766.0f));
    // Time code is the time divided by the scale, truncated: 0.05 * 65534 * 1500 / 200 = 24575.25
    // gives 24575.
    EXPECT_EQ(ReadU16LE(r + 144), 24575);  // 0.05 / tScale
    EXPECT_EQ(ReadU16LE(r + 144 + 8), 4915);  // 0.01 / tScale
    EXPECT_EQ(ReadU16LE(r + 144 + 16), 49150);  // 0.1 / tScale
    EXPECT_EQ(ReadI16LE(r + 144 + 24), -32766);
    EXPECT_EQ(ReadI16LE(r + 144 + 26), 0);
    EXPECT_EQ(ReadI16LE(r + 144 + 28), 32766);
    // Value scale is the depth estimate over 65535, so 100 at depth 10 codes to 655350, of which
    // 65526 remains in 16 bits.
    EXPECT_EQ(ReadU16LE(r + 144 + 32), 655350 & 0xFFFF);  // 100 / (10 / 65535), low 16 bits
}

// Roll is added to the angles only when bit 0 is set and bit 3 is not. In that case the roll field
// at 96 reads 5, bit 0 is cleared, and the angles -55, 5 and 65 give scale 65 / 32766 and a middle
// code of 5 * 32766 / 65 = 2520.5, truncated to 2520. Pitch at 116 is written only when bit 1 is
// set; otherwise it is 0.
TEST(Packers, BathymetryRollCorrectionAndStabilisationBits) {
    // stabFlags bit 0 roll stabilised, bit 1 pitch valid, bit 3 roll already applied.
    const struct {
        uint8_t stab;
        float roll;      // offset 96
        uint16_t flags;  // offset 120
        float pitch;     // offset 116
        int16_t firstAngleCode, midAngleCode, lastAngleCode;
    } kCases[] = {
        {0x00, 0.0f, 0x00, 0.0f, -32766, 0, 32766},
        {0x01, 5.0f, 0x00, 0.0f, -27725, 2520, 32766},  // roll added, bit 0 cleared
        {0x09, 0.0f, 0x09, 0.0f, -32766, 0, 32766},     // applied by the sonar: bit 0 stays
        {0x08, 0.0f, 0x08, 0.0f, -32766, 0, 32766},
        {0x02, 0.0f, 0x02, -2.0f, -32766, 0, 32766},
        {0x03, 5.0f, 0x02, -2.0f, -27725, 2520, 32766},
        {0x0B, 0.0f, 0x0B, -2.0f, -32766, 0, 32766},
        {0xF1, 5.0f, 0xF0, 0.0f, -27725, 2520, 32766},  // other bits pass through
    };
    for (const auto& c : kCases) {
        PingParamHeader h = SampleHeader();
        h.stabFlags = c.stab;
        Beams beams(3);
        CBathymetryPacker packer;
        uint32_t room = 5780;
        ASSERT_EQ(packer.Pack(room, beams.Input(&h, 10.0f)), 0);
        const uint8_t* r = packer.Record();
        EXPECT_EQ(ReadF32LE(r + 96), c.roll) << int(c.stab);
        EXPECT_EQ(ReadU16LE(r + 120), c.flags) << int(c.stab);
        EXPECT_EQ(ReadF32LE(r + 116), c.pitch) << int(c.stab);
        // With roll applied the largest angle becomes 65, and the angle scale follows it.
        EXPECT_EQ(ReadU32LE(r + 136), Bits((c.roll == 0.0f ? 60.0f : 65.0f) / 32766.0f)) << int(c.stab);
        EXPECT_EQ(ReadI16LE(r + 168), c.firstAngleCode) << int(c.stab);
        EXPECT_EQ(ReadI16LE(r + 170), c.midAngleCode) << int(c.stab);
        EXPECT_EQ(ReadI16LE(r + 172), c.lastAngleCode) << int(c.stab);
    }
}

TEST(Packers, BathymetryQuantisationTable) {
    // With sound speed 0 the time scale is 1.0, so a beam time's code is the
    // time itself truncated toward zero, low 16 bits.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value;
        uint16_t code;
    } kCases[] = {
        {1234.9f, 1234},
        {0.99f, 0},
        {-3.7f, 0xFFFD},                // -3
        {70000.5f, 70000 & 0xFFFF},     // beyond 16 bits: low bits
        {-70000.5f, static_cast<uint16_t>(-70000 & 0xFFFF)},
        {2147483520.0f, 0xFF80},        // largest f32 below 2^31
        {2147483648.0f, 0},             // 2^31: outside int32 -> INT32_MIN -> 0
        {-2147483648.0f, 0},            // INT32_MIN itself
        {1e20f, 0},
        {inf, 0},
        {-inf, 0},
        {nan, 0},
    };
    PingParamHeader h = SampleHeader();
    h.soundSpeed = 0.0f;
    // Twelve beams make w = 24, but only the time array at 144 is read here.
    Beams beams(static_cast<uint32_t>(std::size(kCases)));
    for (std::size_t i = 0; i < std::size(kCases); ++i) beams.time[i] = kCases[i].value;
    CBathymetryPacker packer;
    uint32_t room = 5780;
    ASSERT_EQ(packer.Pack(room, beams.Input(&h, 10.0f)), 0);
    const uint8_t* r = packer.Record();
    EXPECT_EQ(ReadF32LE(r + 132), 1.0f) << "sound speed 0 gives time scale 1.0";
    for (std::size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(ReadU16LE(r + 144 + 2 * i), kCases[i].code) << kCases[i].value;

    // Scale 0: all angles 0 give an angle scale of 0 and a depth of 0 a value
    // scale of 0; 0/0 and x/0 give code 0.
    Beams flat(4);
    for (auto& a : flat.angle) a = 0.0f;
    flat.value = {0.0f, 5.0f, -5.0f, 1.0f};
    h = SampleHeader();
    // A second packer, so its depth estimate starts from this call's depth of 0 and the value
    // scale is exactly 0.
    CBathymetryPacker fresh;
    room = 5780;
    ASSERT_EQ(fresh.Pack(room, flat.Input(&h, 0.0f)), 0);
    r = fresh.Record();
    EXPECT_EQ(ReadF32LE(r + 136), 0.0f);
    EXPECT_EQ(ReadF32LE(r + 140), 0.0f);
    // Four beams give w = 8, so angles start at 144 + 24 and values at 144 + 32.
    const uint32_t w = 8;
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ReadU16LE(r + 144 + 3 * w + 2 * i), 0) << "angle " << i;
        EXPECT_EQ(ReadU16LE(r + 144 + 4 * w + 2 * i), 0) << "value " << i;
    }
}

// The value scale at 140 is the packer's smoothed depth over 65535: the first call takes its depth
// as it is, and each later call moves the estimate a tenth of the way toward the new depth.
TEST(Packers, BathymetryValueScaleFollowsTheSmoothedDepth) {
    const PingParamHeader h = SampleHeader();
    Beams beams(2);
    // One packer for every call, because the estimate lives in the packer object.
    CBathymetryPacker packer;
    auto vScaleOf = [&](float depth) {
        uint32_t room = 5780;
        EXPECT_EQ(packer.Pack(room, beams.Input(&h, depth)), 0);
        return ReadF32LE(packer.Record() + 140);
    };
    EXPECT_EQ(vScaleOf(10.0f), 10.0f / 65535.0f);  // first call starts at its depth
    EXPECT_EQ(vScaleOf(20.0f), 11.0f / 65535.0f);  // 0.9 * 10 + 0.1 * 20
    // A refused call (room too small) leaves the estimate alone.
    uint32_t small = 10;
    // Room 10 is refused, and its depth of 1000 must stay out of the estimate, or the next scale
    // would move toward it.
    EXPECT_EQ(packer.Pack(small, beams.Input(&h, 1000.0f)), -1);
    // A depth that is not a number does not spoil later records.
    const float s3 = vScaleOf(std::numeric_limits<float>::quiet_NaN());
    // A NaN depth leaves the estimate at 11 rather than turning it, and every later scale, into
    // NaN.
    EXPECT_EQ(s3, 11.0f / 65535.0f);
    // 11 against an estimate of 11 stays 11: 0.9 * 11 + 0.1 * 11.
    EXPECT_EQ(vScaleOf(11.0f), 11.0f / 65535.0f);
}

// A side-scan record is 144 fixed bytes, 8 bytes per item and the trailer, so two items give 164.
TEST(Packers, SideScanLayout) {
    const PingParamHeader h = SampleHeader();
    // Each item is four 16-bit fields written little-endian in order; 0xFFFF, 32767 and -32768
    // show the raw bits are copied unchanged.
    const SideScanItem items[2] = {{0x1122, -3, 0x3344, 0x0102}, {0xFFFF, 32767, 0, -32768}};
    SideScanPackInput in;
    in.header = &h;
    in.n = 2;
    in.itemScale = 1.0f;
    in.angleScale = 9.5876726845745e-05f;
    in.items = items;
    in.currentDepth = 42.5f;

    // One byte short: the call is refused and reports the 164 bytes needed.
    uint32_t room = 163;
    const uint8_t* r = nullptr;
    EXPECT_EQ(PackSideScan(r, room, in), -1);
    EXPECT_EQ(room, 164u);
    EXPECT_EQ(SideScanRecordBytes(2), 164u);

    CSideScanPacker packer;
    room = 164;
    ASSERT_EQ(packer.Pack(room, in), 0);
    r = packer.Record();
    EXPECT_EQ(Bytes(r, r + 24), ExpectedHeader(164, REC_SIDESCAN, r));
    EXPECT_EQ(Bytes(r + 24, r + 32), (Bytes{'K', 'X', '3', '1', '0', 'A', 0, 0}));
    EXPECT_EQ(ReadU32LE(r + 40), 4711u);
    EXPECT_EQ(Bytes(r + 44, r + 56), kTimeBytes);
    EXPECT_EQ(ReadU32LE(r + 56), 0x3E088889u);
    EXPECT_EQ(ReadF32LE(r + 60), 100.0f);
    EXPECT_EQ(ReadU16LE(r + 76), 1);
    // Side scan puts the low 16 bits of delaySamplesSss here, where bathymetry puts beamModeIdx.
    EXPECT_EQ(ReadU16LE(r + 78), 0xFFFE);  // delaySamplesSss -2, low 16 bits
    EXPECT_EQ(ReadF32LE(r + 92), 1500.0f);
    // Roll reads 0 although the header holds 5, and offsets 100 and 104 take the side-scan sample
    // rate and sample count instead of the detection rate and copyOf84.
    EXPECT_EQ(ReadF32LE(r + 96), 0.0f);
    EXPECT_EQ(ReadF32LE(r + 100), 48000.0f);
    EXPECT_EQ(ReadU32LE(r + 104), 4096u);
    EXPECT_EQ(ReadF32LE(r + 108), 1.0f);
    EXPECT_EQ(ReadF32LE(r + 112), 1.0f);
    EXPECT_EQ(ReadF32LE(r + 116), 170.0f);
    EXPECT_EQ(ReadU16LE(r + 120), 0);
    // Offset 122 takes beamCountMax (640), not the item count as in bathymetry.
    EXPECT_EQ(ReadU16LE(r + 122), 640);
    EXPECT_EQ(ReadF32LE(r + 124), -15.0f);
    EXPECT_EQ(ReadF32LE(r + 128), 130.0f);
    // currentDepth, itemScale and angleScale pass straight into 132-143, with no smoothing.
    EXPECT_EQ(ReadF32LE(r + 132), 42.5f);
    EXPECT_EQ(ReadF32LE(r + 136), 1.0f);
    EXPECT_EQ(ReadF32LE(r + 140), 9.5876726845745e-05f);
    const Bytes itemBytes = {0x22, 0x11, 0xFD, 0xFF, 0x44, 0x33, 0x02, 0x01,
                             0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(Bytes(r + 144, r + 160), itemBytes);
    EXPECT_EQ(Bytes(r + 160, r + 164), kTrailer);

    // Stabilisation flags pass unchanged (no roll correction in side scan).
    PingParamHeader stab = h;
    stab.stabFlags = 0x0B;
    in.header = &stab;
    room = 164;
    ASSERT_EQ(packer.Pack(room, in), 0);
    EXPECT_EQ(ReadU16LE(packer.Record() + 120), 0x0B);

    // More items than the record buffer holds.
    in.n = CSideScanPacker::kBufferBytes / 8;
    room = 0xFFFFFFFF;
    EXPECT_EQ(packer.Pack(room, in), -1);
    EXPECT_EQ(room, SideScanRecordBytes(in.n));
}

}  // namespace
