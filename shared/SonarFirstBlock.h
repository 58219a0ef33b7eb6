// Byte offsets of fields in a ping's first sonar block (the 512-byte block
// that opens every ping on the sonar data connection and carries the ping's
// parameters). Offsets count from the start of the block; all multi-byte
// fields are little-endian and are read with platform/ByteOrder.h.
#pragma once

#include <cstddef>

namespace firstblock {

inline constexpr std::size_t kSize = 512;

inline constexpr std::size_t kSync = 0x00;            // "QJ"
inline constexpr std::size_t kKind = 0x02;            // "XK" in a first block
inline constexpr std::size_t kBlockBytes = 0x08;      // u32 512 in a first block
inline constexpr std::size_t kModelCode = 0x24;       // u32 device model code (10, 12, 16)
inline constexpr std::size_t kPingNumber = 0x30;      // u32
inline constexpr std::size_t kSignalMode = 0x40;      // u8 signal shape / mode
inline constexpr std::size_t kPulseWidthUs = 0x42;    // u16
inline constexpr std::size_t kGain = 0x45;            // u8 receiver gain code
inline constexpr std::size_t kRangeCm = 0x4C;         // u32 range x 100
inline constexpr std::size_t kTerrainLevel = 0x51;    // u8 terrain level x 100
inline constexpr std::size_t kPower = 0x55;           // u8 transmit power code
inline constexpr std::size_t kSoundSpeedX100 = 0x58;  // u32 sound speed x 100 (m/s)
inline constexpr std::size_t kSampleRate = 0x60;      // f32 samples per second
inline constexpr std::size_t kTvgStartUs = 0x64;      // u32 TVG time base start, microseconds
inline constexpr std::size_t kPingPeriodUs = 0x80;    // u32
inline constexpr std::size_t kYear = 0xC4;            // u16
inline constexpr std::size_t kMonth = 0xC6;           // u8
inline constexpr std::size_t kDay = 0xC7;             // u8
inline constexpr std::size_t kHour = 0xC8;            // u8
inline constexpr std::size_t kMinute = 0xC9;          // u8
inline constexpr std::size_t kSecond = 0xCA;          // u8
inline constexpr std::size_t kMicroseconds = 0xCC;    // u32
inline constexpr std::size_t kBeamCount = 0x104;      // u16 beams of the ping
inline constexpr std::size_t kDecimWc = 0x11C;        // u8 water-column decimation (sample-block divisor)
inline constexpr std::size_t kWcSampleBytes = 0x11E;  // u16 bytes per water-column sample record
inline constexpr std::size_t kWcSampleCount = 0x120;  // u32 water-column sample records in the ping
inline constexpr std::size_t kWcPresent = 0x124;      // u32 non-zero when water-column data is present

}  // namespace firstblock
