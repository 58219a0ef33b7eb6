// Reading the framed records that the network output re-encodes: the sensor
// records (time, position, attitude, heading), the bathymetry record and the
// side-scan record. Offsets are record offsets (the 24-byte header included).
//
// A record's extent is its header's total length. The counts inside the two
// ping records (beams, side-scan samples) are clamped to what that length
// holds, so an encoder never reads past the record, whatever its count fields
// claim.
#pragma once

#include <cstdint>

#include "core/runtime/SensorSamples.h"

// The header's total length (u32 at offset 8).
uint32_t RecordTotalLength(const uint8_t* record);

// The 12-byte time stamp at p.
AuxTimeStamp ReadAuxTimeStamp(const uint8_t* p);

// Offsets of the sensor records' fields.
inline constexpr uint32_t kSensorRecordTimeOffset = 24;
inline constexpr uint32_t kGnssLatitudeOffset = 36;     // f64 degrees
inline constexpr uint32_t kGnssLongitudeOffset = 44;    // f64 degrees
inline constexpr uint32_t kGnssQualityOffset = 52;      // u8, 9 stored as 2
inline constexpr uint32_t kGnssSatellitesOffset = 53;   // u8
inline constexpr uint32_t kGnssHeightOffset = 60;       // f32 metres
inline constexpr uint32_t kGnssGeoidOffset = 64;        // f32 metres
inline constexpr uint32_t kAttRollOffset = 36;          // f32 degrees
inline constexpr uint32_t kAttPitchOffset = 40;         // f32 degrees
inline constexpr uint32_t kAttHeaveOffset = 44;         // f32 metres
inline constexpr uint32_t kGyroHeadingOffset = 36;      // f32 degrees

// Total lengths of the fixed-size sensor records.
inline constexpr uint32_t kSyncRecordLength = 40;
inline constexpr uint32_t kGnssRecordLength = 72;
inline constexpr uint32_t kAttRecordLength = 56;
inline constexpr uint32_t kGyroRecordLength = 44;

// The fields of a REC_BATHYMETRY record that the encoders use. The arrays are
// pointers into the record, laid out for `beams` beams.
struct BathymetryView {
    const uint8_t* statusWords = nullptr;  // 8 bytes at 32
    uint32_t pingNumber = 0;
    AuxTimeStamp time;
    float pingPeriod = 0;
    float range = 0;
    float frequency = 0;
    float power = 0;
    uint32_t pulseWidthUs = 0;
    uint16_t signalShape = 0;
    float gain = 0;
    float soundSpeed = 0;
    float rollApplied = 0;
    float sampleRate = 0;
    uint32_t beams = 0;       // the beam count, clamped to what the record holds
    float timeScale = 0;      // T
    float angleScale = 0;     // S
    float amplitudeScale = 0; // M
    const uint8_t* times = nullptr;      // A, u16
    const uint8_t* gateStarts = nullptr; // B, u16
    const uint8_t* gateEnds = nullptr;   // C, u16
    const uint8_t* angles = nullptr;     // i16
    const uint8_t* amplitudes = nullptr; // D, u16
    const uint8_t* kinds = nullptr;      // E, u8

    uint16_t Time(uint32_t i) const;
    uint16_t GateStart(uint32_t i) const;
    uint16_t GateEnd(uint32_t i) const;
    int16_t Angle(uint32_t i) const;
    uint16_t Amplitude(uint32_t i) const;
    uint8_t Kind(uint32_t i) const { return kinds[i]; }
};

// False when the record is too short for its fixed fields (148 bytes).
bool ReadBathymetry(const uint8_t* record, BathymetryView& out);

// The most beams a bathymetry record of `totalLength` bytes can hold.
uint32_t BathymetryBeamsHeld(uint32_t totalLength);

// The fields of a REC_SIDESCAN record that the encoders use.
struct SideScanView {
    uint32_t pingNumber = 0;
    AuxTimeStamp time;
    float pingPeriod = 0;
    float range = 0;
    float frequency = 0;
    float power = 0;
    uint32_t pulseWidthUs = 0;
    float gain = 0;
    float soundSpeed = 0;
    float field96 = 0;
    float sampleRate = 0;
    uint32_t samples = 0;  // the sample count, clamped to the items the record holds
    float angleUnit = 0;
    const uint8_t* items = nullptr;  // 8 bytes per sample
};

// False when the record is too short for its fixed fields (148 bytes).
bool ReadSideScan(const uint8_t* record, SideScanView& out);
