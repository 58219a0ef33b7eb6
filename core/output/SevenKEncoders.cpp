/*
 * Builds each 7k message in one pass into the caller's buffer. An encoder reads its source record
 * through the SourceRecords readers. EncodeMessage then checks the size, writes the network frame
 * and the record header, zeroes the data area, lets the encoder's lambda write its fields, and
 * appends the checksum. Fields that no lambda writes stay zero. The only state shared between
 * calls is the atomic transmission counter, taken once per message.
 */
#include "core/output/SevenKEncoders.h"

#include <atomic>
#include <cstring>

#include "core/output/SourceRecords.h"
#include "core/runtime/DateUtil.h"
#include "platform/ByteOrder.h"

using platform::ReadF32LE;
using platform::ReadF64LE;
using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteF64LE;
using platform::WriteU16LE;
using platform::WriteU32LE;

namespace {

// Degrees to radians (pi/180), always applied in double precision.
constexpr double kDegToRad = 0.0174532925199433;

// One counter for every 7k message of the program, whichever channel sends it.
std::atomic<uint16_t> g_7kTransmissionId{0};

// Maps the record's fix quality to the positioning-method byte at data offset 35; qualities 2 and
// 9 both give 1.
uint8_t PositioningMethod(uint8_t fixQuality) {
    switch (fixQuality) {
        case 2:
        case 9: return 1;
        case 4: return 15;
        case 5: return 16;
        default: return 0;  // 1 and every other quality
    }
}

// Widens to double before scaling so only the result is rounded to float; 90 degrees gives about
// 1.5707964.
float Radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * kDegToRad); }

// Writes one whole message: frames, the data that `fillData` writes at its
// pointer (zeroed before), checksum.
template <typename FillData>
bool EncodeMessage(uint32_t recordType, const AuxTimeStamp& time, uint32_t dataBytes, uint8_t* out, uint32_t size,
                   uint32_t& len, FillData fillData) {
    // Total is 36 + 64 + data + 4; the 12-byte attitude data gives 116, of which 80 are the record
    // frame and 76 are summed into the checksum.
    const uint32_t total = SevenKMessageBytes(dataBytes);
    // Checked before any byte is written, so a false return leaves the buffer untouched.
    if (size < total) return false;
    const uint32_t recordFrame = total - k7kNetworkFrameBytes;
    uint8_t* frame = out + k7kNetworkFrameBytes;
    uint8_t* data = frame + k7kRecordHeaderBytes;
    Build7kNetworkFrame(out, recordFrame);
    Build7kRecordFrame(frame, recordType, time, dataBytes);
    // Zeroing first lets each lambda write only its own fields; every other data byte stays 0.
    std::memset(data, 0, dataBytes);
    fillData(data);
    // The checksum covers the record header and data but not the network frame, and sits right
    // after the data, where the record header's size field counts it.
    WriteU32LE(data + dataBytes, Checksum7k(frame, k7kRecordHeaderBytes + dataBytes));
    len = total;
    return true;
}

}  // namespace

// Example: 2024-03-01 12:34:56.250000 gives seconds 56.25 and day 1 + 31 + 29 = 61; a month
// outside 1..12 leaves dayOfYear at its default 0.
Time7k Make7kTime(const AuxTimeStamp& t) {
    Time7k r;
    r.year = t.year;
    r.hours = t.hour;
    r.minutes = t.minute;
    r.seconds = static_cast<float>(t.second + t.microseconds / 1000000.0);
    if (t.month >= 1 && t.month <= 12) {
        int day = t.day;
        for (int m = 1; m < t.month; ++m) day += DaysInMonth(t.year, m);
        r.dayOfYear = static_cast<uint16_t>(day);
    }
    return r;
}

// Plain byte sum, wrapping modulo 2^32 on very long input.
uint32_t Checksum7k(const uint8_t* p, uint32_t bytes) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < bytes; ++i) sum += p[i];
    return sum;
}

void Build7kNetworkFrame(uint8_t* out, uint32_t recordFrameBytes) {
    std::memset(out, 0, k7kNetworkFrameBytes);
    WriteU16LE(out + 0, 5);
    WriteU16LE(out + 2, k7kNetworkFrameBytes);
    WriteU32LE(out + 4, 1);
    WriteU16LE(out + 8, 1);
    // fetch_add yields the value before the increment, so the first message carries 0, and the u16
    // counter wraps to 0 after 65535.
    WriteU16LE(out + 10, g_7kTransmissionId.fetch_add(1));
    // Offset 12 holds the whole message size, offset 16 the record frame alone (record header,
    // data and checksum).
    WriteU32LE(out + 12, k7kNetworkFrameBytes + recordFrameBytes);
    WriteU32LE(out + 16, recordFrameBytes);
}

void Build7kRecordFrame(uint8_t* out, uint32_t recordType, const AuxTimeStamp& time, uint32_t dataBytes) {
    std::memset(out, 0, k7kRecordHeaderBytes);
    const Time7k t = Make7kTime(time);
    WriteU16LE(out + 0, 5);
    WriteU16LE(out + 2, 60);
    WriteU32LE(out + 4, 0x0000FFFF);
    // Header, data and checksum: the same value the network frame holds at offset 16.
    WriteU32LE(out + 8, k7kRecordHeaderBytes + dataBytes + k7kChecksumBytes);
    WriteU16LE(out + 20, t.year);
    WriteU16LE(out + 22, t.dayOfYear);
    WriteF32LE(out + 24, t.seconds);
    out[28] = t.hours;
    out[29] = t.minutes;
    WriteU16LE(out + 30, 1);
    WriteU32LE(out + 32, recordType);
    WriteU32LE(out + 36, k7kDeviceId);
    WriteU16LE(out + 48, 1);
}

bool Encode7kPosition(const uint8_t* r, uint8_t* out, uint32_t size, uint32_t& len) {
    const AuxTimeStamp time = ReadAuxTimeStamp(r + kSensorRecordTimeOffset);
    return EncodeMessage(1003, time, k7kPositionDataBytes, out, size, len, [r](uint8_t* d) {
        // Latitude and longitude arrive in degrees and leave as radians; data bytes 0..7 stay
        // zero.
        WriteF64LE(d + 8, ReadF64LE(r + kGnssLatitudeOffset) * kDegToRad);
        WriteF64LE(d + 16, ReadF64LE(r + kGnssLongitudeOffset) * kDegToRad);
        // The height written is the record's height plus its geoid value, summed in double.
        WriteF64LE(d + 24, static_cast<double>(ReadF32LE(r + kGnssHeightOffset)) +
                               static_cast<double>(ReadF32LE(r + kGnssGeoidOffset)));
        d[35] = PositioningMethod(r[kGnssQualityOffset]);
        d[36] = r[kGnssSatellitesOffset];
    });
}

bool Encode7kAttitude(const uint8_t* r, uint8_t* out, uint32_t size, uint32_t& len) {
    const AuxTimeStamp time = ReadAuxTimeStamp(r + kSensorRecordTimeOffset);
    return EncodeMessage(1012, time, k7kAttitudeDataBytes, out, size, len, [r](uint8_t* d) {
        // Roll and pitch go to radians; heave is copied unconverted.
        WriteF32LE(d + 0, Radians(ReadF32LE(r + kAttRollOffset)));
        WriteF32LE(d + 4, Radians(ReadF32LE(r + kAttPitchOffset)));
        WriteF32LE(d + 8, ReadF32LE(r + kAttHeaveOffset));
    });
}

bool Encode7kHeading(const uint8_t* r, uint8_t* out, uint32_t size, uint32_t& len) {
    const AuxTimeStamp time = ReadAuxTimeStamp(r + kSensorRecordTimeOffset);
    return EncodeMessage(1013, time, k7kHeadingDataBytes, out, size, len,
                         [r](uint8_t* d) { WriteF32LE(d, Radians(ReadF32LE(r + kGyroHeadingOffset))); });
}

bool Encode7kSonarSettings(const uint8_t* r, uint8_t* out, uint32_t size, uint32_t& len) {
    BathymetryView b;
    // An unreadable bathymetry record ends the call before EncodeMessage, so nothing is written.
    if (!ReadBathymetry(r, b)) return false;
    return EncodeMessage(7000, b.time, k7kSonarSettingsDataBytes, out, size, len, [&b](uint8_t* d) {
        std::memcpy(d + 0, b.statusWords, 8);
        WriteU32LE(d + 8, b.pingNumber);
        WriteF32LE(d + 14, b.frequency);
        WriteF32LE(d + 18, b.sampleRate);
        // Microseconds to seconds: the fixture's 250 becomes 0.00025.
        WriteF32LE(d + 26, static_cast<float>(b.pulseWidthUs) / 1000000.0f);
        WriteU32LE(d + 30, b.signalShape);
        WriteF32LE(d + 46, 60.0f);
        WriteF32LE(d + 50, b.pingPeriod);
        WriteF32LE(d + 54, b.range);
        WriteF32LE(d + 58, b.power);
        WriteF32LE(d + 62, b.gain);
        WriteF32LE(d + 82, 0.0174532924f);  // transmit beam width, vertical: 1 degree
        WriteF32LE(d + 86, 3.1241393f);     // transmit beam width, horizontal: 179 degrees
        WriteF32LE(d + 90, 10000000.0f);    // focal point
        WriteF32LE(d + 122, 0.0174532924f); // receive beam width: 1 degree
        WriteF32LE(d + 142, 60.0f);         // absorption
        WriteF32LE(d + 146, b.soundSpeed);
        WriteF32LE(d + 150, 30.0f);         // spreading
    });
}

bool Encode7kDetections(const uint8_t* r, uint8_t* out, uint32_t size, uint32_t& len) {
    BathymetryView b;
    if (!ReadBathymetry(r, b)) return false;
    // beams is already clamped to what the record holds, so the loop below never reads past it; 3
    // beams give 99 + 102 = 201 data bytes and a 305-byte message.
    const uint32_t dataBytes = k7kDetectionsHeaderBytes + k7kDetectionBeamBytes * b.beams;
    return EncodeMessage(7027, b.time, dataBytes, out, size, len, [&b](uint8_t* d) {
        std::memcpy(d + 0, b.statusWords, 8);
        WriteU32LE(d + 8, b.pingNumber);
        WriteU32LE(d + 14, b.beams);
        WriteU32LE(d + 18, k7kDetectionBeamBytes);
        WriteF32LE(d + 27, b.sampleRate);
        uint8_t* beam = d + k7kDetectionsHeaderBytes;
        for (uint32_t i = 0; i < b.beams; ++i, beam += k7kDetectionBeamBytes) {
            // Raw time times its scale: 100 with scale 0.5 gives 50. The angle is scaled into
            // degrees, then radians: -240 * 0.25 is -60 degrees, about -1.0472.
            const float point = static_cast<float>(b.Time(i)) * b.timeScale;
            const float angle = static_cast<float>(static_cast<double>(b.Angle(i) * b.angleScale) * kDegToRad);
            WriteU16LE(beam + 0, static_cast<uint16_t>(i));
            WriteF32LE(beam + 2, point);
            WriteF32LE(beam + 6, angle);
            WriteU32LE(beam + 10, 5);
            // The value at beam offset 14 depends on whether the scaled point exceeds 10; exactly
            // 10 gives 0.
            WriteU32LE(beam + 14, point > 10.0f ? 3 : 0);
        }
    });
}
