// Encoders of the 7k data-format messages that survey software takes from the
// network output: position (1003), roll/pitch/heave (1012), heading (1013),
// sonar settings (7000) and detections (7027).
//
// A message is a 36-byte network frame followed by the record frame: a 64-byte
// record header, the record data and a u32 checksum, all little-endian. The
// program presents itself as device 7125.
//
// Every encoder takes its source record, the output buffer with its size and
// the message length (out): it returns true when the message was written, and
// false, writing nothing, when the source is unusable or the message does not
// fit the buffer.
#pragma once

#include <cstdint>

#include "core/runtime/SensorSamples.h"

inline constexpr uint32_t k7kNetworkFrameBytes = 36;
inline constexpr uint32_t k7kRecordHeaderBytes = 64;
inline constexpr uint32_t k7kChecksumBytes = 4;
inline constexpr uint32_t k7kDeviceId = 7125;

// Record data sizes.
inline constexpr uint32_t k7kPositionDataBytes = 37;
inline constexpr uint32_t k7kAttitudeDataBytes = 12;
inline constexpr uint32_t k7kHeadingDataBytes = 4;
inline constexpr uint32_t k7kSonarSettingsDataBytes = 156;
inline constexpr uint32_t k7kDetectionsHeaderBytes = 99;
inline constexpr uint32_t k7kDetectionBeamBytes = 34;

// Whole message for `dataBytes` of record data.
constexpr uint32_t SevenKMessageBytes(uint32_t dataBytes) {
    return k7kNetworkFrameBytes + k7kRecordHeaderBytes + dataBytes + k7kChecksumBytes;
}

// The record header's time: year, day of the year (1 is 1 January), seconds
// with their fraction, hours and minutes.
struct Time7k {
    uint16_t year = 0;
    uint16_t dayOfYear = 0;
    float seconds = 0;
    uint8_t hours = 0;
    uint8_t minutes = 0;
};

// The day of the year adds the day to the lengths of the months before it (a
// leap year's February has 29 days); a day beyond its month simply adds on. A
// month outside 1..12 gives day 0.
Time7k Make7kTime(const AuxTimeStamp& t);

// Unsigned 32-bit sum of `bytes` bytes.
uint32_t Checksum7k(const uint8_t* p, uint32_t bytes);

// Writes the network frame for one record frame of `recordFrameBytes` at out,
// with the next transmission identifier of the program-wide counter.
void Build7kNetworkFrame(uint8_t* out, uint32_t recordFrameBytes);
// Writes the 64-byte record header for `dataBytes` of record data at out.
void Build7kRecordFrame(uint8_t* out, uint32_t recordType, const AuxTimeStamp& time, uint32_t dataBytes);

bool Encode7kPosition(const uint8_t* gnssRecord, uint8_t* out, uint32_t size, uint32_t& len);
bool Encode7kAttitude(const uint8_t* attRecord, uint8_t* out, uint32_t size, uint32_t& len);
bool Encode7kHeading(const uint8_t* gyroRecord, uint8_t* out, uint32_t size, uint32_t& len);
bool Encode7kSonarSettings(const uint8_t* bathymetryRecord, uint8_t* out, uint32_t size, uint32_t& len);
bool Encode7kDetections(const uint8_t* bathymetryRecord, uint8_t* out, uint32_t size, uint32_t& len);
