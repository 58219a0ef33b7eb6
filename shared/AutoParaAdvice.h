// The automatic parameter advice: 64 bytes that the bottom-detection library
// writes at the end of its output record, that the algorithm thread queues and
// records unchanged, and that the work-parameter panel applies.
//
// Layout: ten flag bytes, one per field (a field counts only when its flag is
// non-zero), then the values in the same order from offset 0x10:
//
//   flag byte  field                    value offset  type
//   0          range (centimetres)      0x10          u32
//   1          signal-shape selector    0x14          u32 (1 CW, 2 Chirp)
//   2          pulse width (us)         0x18          u16
//   3          power (dB)               0x1A          u16
//   4          spreading loss           0x1C          f32
//   5          absorption loss          0x20          f32
//   6          gain (dB)                0x24          u16
//   7          shallow gate (m)         0x28          f32
//   8          deep gate (m)            0x2C          f32
//   9          gate angle (degrees)     0x30          u32
//
// Bytes 0x0A..0x0F and 0x34..0x3F carry no field. All values are little-endian;
// the accessors below read and write them explicitly, at any alignment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ByteOrder.h"

namespace autopara {

inline constexpr std::size_t kSize = 64;

// Flag byte of each field.
enum Field : std::size_t {
    kRange = 0,
    kSignalShape = 1,
    kPulseWidth = 2,
    kPower = 3,
    kSpreading = 4,
    kAbsorption = 5,
    kGain = 6,
    kShallowGate = 7,
    kDeepGate = 8,
    kGateAngle = 9,
};

// Value offsets.
inline constexpr std::size_t kRangeOffset = 0x10;
inline constexpr std::size_t kSignalShapeOffset = 0x14;
inline constexpr std::size_t kPulseWidthOffset = 0x18;
inline constexpr std::size_t kPowerOffset = 0x1A;
inline constexpr std::size_t kSpreadingOffset = 0x1C;
inline constexpr std::size_t kAbsorptionOffset = 0x20;
inline constexpr std::size_t kGainOffset = 0x24;
inline constexpr std::size_t kShallowGateOffset = 0x28;
inline constexpr std::size_t kDeepGateOffset = 0x2C;
inline constexpr std::size_t kGateAngleOffset = 0x30;

}  // namespace autopara

// The 64 advice bytes with typed access to each field. The struct is the bytes
// themselves, so it can be copied into and out of records with memcpy.
struct AutoParaAdvice {
    std::array<std::uint8_t, autopara::kSize> bytes{};

    bool Flag(autopara::Field f) const { return bytes[f] != 0; }
    std::uint8_t FlagByte(autopara::Field f) const { return bytes[f]; }
    void SetFlag(autopara::Field f, std::uint8_t v) { bytes[f] = v; }

    std::uint32_t RangeCm() const { return platform::ReadU32LE(&bytes[autopara::kRangeOffset]); }
    std::uint32_t SignalShape() const { return platform::ReadU32LE(&bytes[autopara::kSignalShapeOffset]); }
    std::uint16_t PulseWidthUs() const { return platform::ReadU16LE(&bytes[autopara::kPulseWidthOffset]); }
    std::uint16_t Power() const { return platform::ReadU16LE(&bytes[autopara::kPowerOffset]); }
    float Spreading() const { return platform::ReadF32LE(&bytes[autopara::kSpreadingOffset]); }
    float Absorption() const { return platform::ReadF32LE(&bytes[autopara::kAbsorptionOffset]); }
    std::uint16_t Gain() const { return platform::ReadU16LE(&bytes[autopara::kGainOffset]); }
    float ShallowGateM() const { return platform::ReadF32LE(&bytes[autopara::kShallowGateOffset]); }
    float DeepGateM() const { return platform::ReadF32LE(&bytes[autopara::kDeepGateOffset]); }
    std::uint32_t GateAngleDeg() const { return platform::ReadU32LE(&bytes[autopara::kGateAngleOffset]); }

    void SetRangeCm(std::uint32_t v) { platform::WriteU32LE(&bytes[autopara::kRangeOffset], v); }
    void SetSignalShape(std::uint32_t v) { platform::WriteU32LE(&bytes[autopara::kSignalShapeOffset], v); }
    void SetPulseWidthUs(std::uint16_t v) { platform::WriteU16LE(&bytes[autopara::kPulseWidthOffset], v); }
    void SetPower(std::uint16_t v) { platform::WriteU16LE(&bytes[autopara::kPowerOffset], v); }
    void SetSpreading(float v) { platform::WriteF32LE(&bytes[autopara::kSpreadingOffset], v); }
    void SetAbsorption(float v) { platform::WriteF32LE(&bytes[autopara::kAbsorptionOffset], v); }
    void SetGain(std::uint16_t v) { platform::WriteU16LE(&bytes[autopara::kGainOffset], v); }
    void SetShallowGateM(float v) { platform::WriteF32LE(&bytes[autopara::kShallowGateOffset], v); }
    void SetDeepGateM(float v) { platform::WriteF32LE(&bytes[autopara::kDeepGateOffset], v); }
    void SetGateAngleDeg(std::uint32_t v) { platform::WriteU32LE(&bytes[autopara::kGateAngleOffset], v); }
};

static_assert(sizeof(AutoParaAdvice) == autopara::kSize);
