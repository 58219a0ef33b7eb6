// Fixture records for the network output tests, written field by field at the
// record offsets of their layouts, and a buffer of expected message bytes
// that a test fills from the offset table of a format.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/runtime/SensorSamples.h"
#include "platform/ByteOrder.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

namespace output_test {

using Bytes = std::vector<uint8_t>;

// 2024-03-01 12:34:56.250000: day 61 of a leap year, 1709296496 s since 1970.
inline AuxTimeStamp FixtureTime() {
    AuxTimeStamp t;
    t.year = 2024;
    t.month = 3;
    t.day = 1;
    t.hour = 12;
    t.minute = 34;
    t.second = 56;
    t.microseconds = 250000;
    return t;
}
inline constexpr uint32_t kFixtureUnixSeconds = 1709296496;

// A framed record of `total` bytes and `type`, payload zero.
inline Bytes FramedRecord(uint32_t total, uint32_t type) {
    Bytes r(total, 0);
    uint32_t room = total;
    BuildPacketHeader(r.data(), room, total, type);
    WriteRecordTrailer(r.data(), total);
    return r;
}

// REC_GYRO: time stamp and heading.
inline Bytes GyroRecord(const AuxTimeStamp& t, float heading) {
    Bytes r = FramedRecord(44, REC_GYRO);
    WriteAuxTimeStamp(r.data() + 24, t);
    platform::WriteF32LE(r.data() + 36, heading);
    return r;
}

// The beam values of a bathymetry fixture.
struct FixtureBeam {
    uint16_t time;       // A
    uint16_t gateStart;  // B
    uint16_t gateEnd;    // C
    int16_t angle;       // in units of the angle scale
    uint16_t amplitude;  // D
    uint8_t kind;        // E
};

// Scales and settings of the bathymetry and side-scan fixtures.
inline constexpr uint32_t kPingNumber = 4711;
inline constexpr float kPingPeriod = 0.125f;
inline constexpr float kRange = 150.0f;
inline constexpr float kFrequency = 400000.0f;
inline constexpr float kPower = 200.0f;
inline constexpr uint32_t kPulseUs = 250;
inline constexpr uint16_t kShape = 2;
inline constexpr float kGain = 30.0f;
inline constexpr float kSoundSpeed = 1500.0f;
inline constexpr float kRoll = 1.5f;
inline constexpr float kSampleRate = 50000.0f;
inline constexpr float kTimeScale = 0.5f;
inline constexpr float kAngleScale = 0.25f;
inline constexpr float kAmplitudeScale = 2.0f;
inline constexpr uint8_t kStatusWords[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// REC_BATHYMETRY for the beams given; `countField` is what the record's beam
// count says (the beams' number unless a test makes it lie).
inline Bytes BathymetryRecord(const std::vector<FixtureBeam>& beams, int countField = -1) {
    const uint32_t n = static_cast<uint32_t>(beams.size());
    const uint32_t w = 4 * ((n + 1) / 2);
    const uint32_t nb = (n + 3) / 4 * 4;
    const uint32_t total = 148 + 5 * w + nb;
    Bytes r = FramedRecord(total, REC_BATHYMETRY);
    uint8_t* p = r.data();
    using namespace platform;
    std::memcpy(p + 32, kStatusWords, 8);
    WriteU32LE(p + 40, kPingNumber);
    WriteAuxTimeStamp(p + 44, FixtureTime());
    WriteF32LE(p + 56, kPingPeriod);
    WriteF32LE(p + 60, kRange);
    WriteF32LE(p + 64, kFrequency);
    WriteF32LE(p + 68, kPower);
    WriteU32LE(p + 72, kPulseUs);
    WriteU16LE(p + 76, kShape);
    WriteF32LE(p + 80, kGain);
    WriteF32LE(p + 92, kSoundSpeed);
    WriteF32LE(p + 96, kRoll);
    WriteF32LE(p + 100, kSampleRate);
    WriteU16LE(p + 122, static_cast<uint16_t>(countField < 0 ? n : static_cast<uint32_t>(countField)));
    WriteF32LE(p + 132, kTimeScale);
    WriteF32LE(p + 136, kAngleScale);
    WriteF32LE(p + 140, kAmplitudeScale);
    for (uint32_t i = 0; i < n; ++i) {
        WriteU16LE(p + 144 + 2 * i, beams[i].time);
        WriteU16LE(p + 144 + w + 2 * i, beams[i].gateStart);
        WriteU16LE(p + 144 + 2 * w + 2 * i, beams[i].gateEnd);
        WriteI16LE(p + 144 + 3 * w + 2 * i, beams[i].angle);
        WriteU16LE(p + 144 + 4 * w + 2 * i, beams[i].amplitude);
        p[144 + 5 * w + i] = beams[i].kind;
    }
    return r;
}

// n beams with times growing across the swath and angles from -60 to +60
// degrees.
inline std::vector<FixtureBeam> SwathBeams(uint32_t n) {
    std::vector<FixtureBeam> beams(n);
    for (uint32_t i = 0; i < n; ++i) {
        const int angle = n > 1 ? -240 + static_cast<int>(480 * i / (n - 1)) : 0;
        beams[i] = {static_cast<uint16_t>(100 + i), static_cast<uint16_t>(50 + i), static_cast<uint16_t>(150 + i),
                    static_cast<int16_t>(angle), static_cast<uint16_t>(1000 + i), static_cast<uint8_t>(i % 3)};
    }
    return beams;
}

// Side-scan item i of the fixture: port value, port angle, starboard value,
// starboard angle.
inline std::array<int16_t, 4> SideScanItem(uint32_t i) {
    return {static_cast<int16_t>(i), static_cast<int16_t>(-static_cast<int32_t>(i)),
            static_cast<int16_t>(20000 + i), static_cast<int16_t>(-20000 - static_cast<int32_t>(i))};
}

inline constexpr float kAngleUnit = 3.14159265358979f / 32767.0f;

// REC_SIDESCAN with `items` items; its sample count says `countField`
// (the items' number unless a test makes it lie).
inline Bytes SideScanRecord(uint32_t items, int64_t countField = -1) {
    const uint32_t total = 148 + 8 * items;
    Bytes r = FramedRecord(total, REC_SIDESCAN);
    uint8_t* p = r.data();
    using namespace platform;
    WriteU32LE(p + 40, kPingNumber);
    WriteAuxTimeStamp(p + 44, FixtureTime());
    WriteF32LE(p + 56, kPingPeriod);
    WriteF32LE(p + 60, kRange);
    WriteF32LE(p + 64, kFrequency);
    WriteF32LE(p + 68, kPower);
    WriteU32LE(p + 72, kPulseUs);
    WriteF32LE(p + 80, kGain);
    WriteF32LE(p + 92, kSoundSpeed);
    WriteF32LE(p + 96, 0.0f);
    WriteF32LE(p + 100, kSampleRate);
    WriteU32LE(p + 104, static_cast<uint32_t>(countField < 0 ? items : countField));
    WriteF32LE(p + 140, kAngleUnit);
    for (uint32_t i = 0; i < items; ++i) {
        const auto item = SideScanItem(i);
        for (int f = 0; f < 4; ++f) WriteI16LE(p + 144 + 8 * i + 2 * f, item[f]);
    }
    return r;
}

// Expected message bytes: zero except where a test writes a field.
class Expected {
public:
    explicit Expected(std::size_t size) : m_bytes(size, 0) {}
    Expected& u8(std::size_t at, uint8_t v) { m_bytes.at(at) = v; return *this; }
    Expected& u16le(std::size_t at, uint16_t v) { platform::WriteU16LE(At(at, 2), v); return *this; }
    Expected& u32le(std::size_t at, uint32_t v) { platform::WriteU32LE(At(at, 4), v); return *this; }
    Expected& f32le(std::size_t at, float v) { platform::WriteF32LE(At(at, 4), v); return *this; }
    Expected& f64le(std::size_t at, double v) { platform::WriteF64LE(At(at, 8), v); return *this; }
    Expected& u16be(std::size_t at, uint16_t v) { platform::WriteU16BE(At(at, 2), v); return *this; }
    Expected& i16be(std::size_t at, int16_t v) { platform::WriteI16BE(At(at, 2), v); return *this; }
    Expected& u32be(std::size_t at, uint32_t v) { platform::WriteU32BE(At(at, 4), v); return *this; }
    Expected& f32be(std::size_t at, float v) { platform::WriteF32BE(At(at, 4), v); return *this; }
    Expected& text(std::size_t at, const std::string& s) { std::memcpy(At(at, s.size()), s.data(), s.size()); return *this; }
    Expected& bytes(std::size_t at, const uint8_t* p, std::size_t n) { std::memcpy(At(at, n), p, n); return *this; }
    const Bytes& Get() const { return m_bytes; }

private:
    uint8_t* At(std::size_t at, std::size_t n) {
        EXPECT_LE(at + n, m_bytes.size()) << "field at " << at << " lies outside the message";
        return m_bytes.data() + (at + n <= m_bytes.size() ? at : 0);
    }
    Bytes m_bytes;
};

// The offset of the first byte where two messages differ, or -1 when they
// are equal (length included), for failure messages that say where.
inline long FirstDifference(const Bytes& a, const Bytes& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

#define EXPECT_SAME_BYTES(expected, actual) \
    EXPECT_EQ(-1, ::output_test::FirstDifference(expected, actual)) << "first differing byte offset"

}  // namespace output_test
